/*
 * Sends each alert to an installed hook or, without one, to DefaultAlert, which picks between the
 * platform's boxes and stderr. The hook and the console flag are shared by the whole process, and
 * the flag is looked at only when no hook is installed.
 */
#include "meshport/message.h"

#include <cstdio>
#include <unistd.h>

#ifndef MESHPORT_CONSOLE_ONLY
#include "platform/gui/dialogs.h"
#endif

namespace {

bool gConsoleAlerts = false;

void ConsoleAlert(TMeshportAlert kind, const std::string& text, const std::string& caption) {
    if (kind == TMeshportAlert::Beep) {
        // A bell only makes sense on a terminal; piped logs stay clean.
        if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
        return;
    }
    std::fprintf(stderr, "meshport: %s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

// Every case returns, so the console call at the end runs only with the flag set or in a build
// without the window code.
void DefaultAlert(TMeshportAlert kind, const std::string& text, const std::string& caption) {
#ifndef MESHPORT_CONSOLE_ONLY
    if (!gConsoleAlerts) {
        switch (kind) {
        case TMeshportAlert::Beep:
            MessageBeep(0);
            return;
        case TMeshportAlert::Plain:
            MessageBox(nullptr, text, caption, MB_OK);
            return;
        case TMeshportAlert::Warning:
            MessageBox(nullptr, text, caption, MB_OK | MB_ICONWARNING);
            return;
        case TMeshportAlert::Error:
            MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR);
            return;
        }
    }
#endif
    ConsoleAlert(kind, text, caption);
}

// A local static is built on first use, so even an alert raised during static initialisation finds
// a valid hook.
TMeshportMessageHook& Hook() {
    static TMeshportMessageHook hook;
    return hook;
}

} // namespace

void MeshportAlert(TMeshportAlert kind, const std::string& text, const std::string& caption) {
    if (Hook())
        Hook()(kind, text, caption);
    else
        DefaultAlert(kind, text, caption);
}

TMeshportMessageHook SetMeshportMessageHook(TMeshportMessageHook hook) {
    TMeshportMessageHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

// Saving the earlier value lets these objects nest: when an inner one ends, the outer one still
// has its alerts on stderr.
TConsoleAlerts::TConsoleAlerts() : Previous(gConsoleAlerts) { gConsoleAlerts = true; }
TConsoleAlerts::~TConsoleAlerts() { gConsoleAlerts = Previous; }
