#pragma once
// Opening links: web addresses and "mailto:" links go to the user's browser or mail program.
// The launcher can be replaced, so that tests see what would have been opened.

#include <functional>

#include "platform/mfc/String.h"

// Opens the link; false when nothing could open it.
using UrlLauncher = std::function<bool(const CString& url)>;

// Through the current launcher, by default the system's browser.
bool LaunchUrl(const CString& url);
// Replaces the launcher; an empty function puts the system's back. Returns the previous one.
UrlLauncher SetUrlLauncher(UrlLauncher launcher);
