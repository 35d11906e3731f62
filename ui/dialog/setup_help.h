#pragma once
// The user guide and the product's web site, opened with the desktop's
// default programs.
#include <functional>
#include <string>

/// File name of the user guide, shipped beside the plug-in.
inline constexpr const char kUserGuideName[] = "vitrellefx.html";
/// The product's web site (About box).
inline constexpr const char kProductWebAddress[] = "https://www.example.com/vitrelle";

/// Full path of the user guide beside the plug-in.
std::string UserGuidePath();
/// Folder of the plug-in file, ending in '/'.
std::string PluginFolder();

/// What opens a document or address; ShellOpen unless a test replaces it.
/// Failures are ignored by the callers.
std::function<bool(const std::string&)>& ShellOpenHandler();
