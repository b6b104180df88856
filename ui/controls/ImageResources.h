#pragma once
// The program's picture resources: the "VPNG" images (toolbar buttons, button pictures and
// icons) are PNG files named after their resource id ("439.png") in the "images" folder
// among the program's support files.

#include <string>

inline constexpr char kImageResourceTypePng[] = "VPNG";

// The file of the image resource, empty when there is none or the type is not one the
// program ships. An empty folder searches the program's support files; tests name their
// own.
std::wstring FindImageResource(int id, const std::string& resourceType, const std::wstring& folder = {});
