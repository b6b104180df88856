#pragma once
// Opening links: web addresses and "mailto:" links go to the user's browser or mail program,
// through the launcher the application installs (OpenWithSystem); tests install their own, to
// see what would have been opened.

#include <functional>

#include "platform/mfc/String.h"

// Opens the link; false when nothing could open it.
using UrlLauncher = std::function<bool(const CString& url)>;

// Through the installed launcher; false without one.
bool LaunchUrl(const CString& url);
// Installs a launcher (an empty function for none); returns the previous one.
UrlLauncher SetUrlLauncher(UrlLauncher launcher);
// The system's launcher: the user's browser, or mail program for a mail link.
bool OpenWithSystem(const CString& url);
