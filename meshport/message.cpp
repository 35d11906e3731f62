#include "meshport/message.h"

#include <cstdio>
#include <unistd.h>

namespace {

void DefaultAlert(TMeshportAlert kind, const std::string& text, const std::string& caption) {
    if (kind == TMeshportAlert::Beep) {
        // A bell only makes sense on a terminal; piped logs stay clean.
        if (isatty(STDERR_FILENO)) std::fputc('\a', stderr);
        return;
    }
    std::fprintf(stderr, "meshport: %s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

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
