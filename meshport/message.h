#pragma once
// Every message box and beep of the model import library goes through
// MeshportAlert, so the readers never talk to a window system themselves.
// By default alerts become the platform's message boxes and beeps; a
// non-interactive import (TConsoleAlerts) writes them to stderr instead, and a
// test can install a hook to capture them.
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

/// While alive, default alerts go to stderr rather than to message boxes: the
/// import has no user in front of a window to answer them. An installed hook
/// still receives everything.
class TConsoleAlerts {
  public:
    TConsoleAlerts();
    ~TConsoleAlerts();
    TConsoleAlerts(const TConsoleAlerts&) = delete;
    TConsoleAlerts& operator=(const TConsoleAlerts&) = delete;

  private:
    bool Previous;
};
