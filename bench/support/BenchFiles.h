#pragma once
// Files a benchmark writes for the programs it times.

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes the bytes to the file; a benchmark that cannot write its input ends with a message.
void SaveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
