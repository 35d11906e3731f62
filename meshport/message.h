#pragma once
// Every message box and beep of the model import library goes through
// MeshportAlert, so the readers never talk to a window system themselves.
// The default writes messages to stderr; the open dialog (or a test) installs
// its own hook to show or capture them.
#include <functional>
#include <string>

enum class TMeshportAlert {
    Beep,        ///< the system's error beep; text and caption are empty
    Plain,       ///< a message box without an icon
    Warning,     ///< a warning message box
    Error,       ///< an error message box
};

using TMeshportMessageHook =
    std::function<void(TMeshportAlert kind, const std::string& text, const std::string& caption)>;

/// Shows a message box (or sounds the beep) through the installed hook.
void MeshportAlert(TMeshportAlert kind, const std::string& text = {}, const std::string& caption = {});

/// Installs `hook` and returns the previous one; an empty hook restores the default.
TMeshportMessageHook SetMeshportMessageHook(TMeshportMessageHook hook);
