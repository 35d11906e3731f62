// vitrelle setup: the plug-in's setup dialog over a clip, run through the
// entry point as a host runs it, on a real display (or headless for tests).
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/progress.h"
#include "host/settings_io.h"
#include "host/setup_frames.h"
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/window.h"

namespace {

constexpr const char kDialogCaption[] = "Orvanne Vitrelle";

// The backend the user asked for, checked before any window exists.
void ChooseBackend() {
    const char* gui = std::getenv("VITRELLE_GUI");
    const char* display = std::getenv("DISPLAY");
    const std::string wanted = gui && *gui ? gui : "x11";
    if (wanted != "x11" && wanted != "headless")
        UsageError("VITRELLE_GUI is '" + wanted + "'; use x11 or headless");
    if (wanted == "x11" && !(display && *display))
        Failure("setup needs a display: DISPLAY is not set (VITRELLE_GUI=headless runs without one)");
    if (wanted != GuiBackendName())
        Failure("cannot open the display '" + std::string(display ? display : "") + "' for the setup dialog");
}

HWindow FindWindowTitled(const std::string& title) {
    for (HWindow w : TopLevelWindows())
        if (IsWindowVisible(w) && GetWindowText(w) == title) return w;
    return nullptr;
}

// Pictures of the setup windows, then Cancel, as the first thing the "user" does.
void ScreenshotThenCancel(const std::string& folder, bool& done, std::string& failure) {
    if (done) return;
    done = true;
    HWindow dialog = FindWindowTitled(kDialogCaption);
    if (!dialog) {
        failure = "the setup dialog did not open";
        return;
    }
    const struct {
        const char* Suffix;
        const char* File;
    } shots[] = {{"", "setup.png"}, {" - Timeline", "timeline.png"}, {" - Preview", "player.png"}};
    for (const auto& shot : shots)
        if (HWindow w = FindWindowTitled(std::string(kDialogCaption) + shot.Suffix))
            if (!SaveWindowPng(w, folder + "/" + shot.File) && failure.empty())
                failure = "cannot write '" + folder + "/" + shot.File + "'";
    PostMessage(dialog, WM_COMMAND, MakeWParam(2, 0));
}

// Ctrl-C and SIGTERM end the dialog as Cancel does. The signal handler only
// writes to a pipe; this thread waits on it and posts a quit message, which
// ends every modal loop of the window thread (dialog, message box, menu).
class TInterruptWatch {
  public:
    TInterruptWatch() {
        // The pipe lives as long as the program, so a handler that is still
        // running never writes to a descriptor closed and reused meanwhile.
        static const int* const fds = [] {
            static int pair[2] = {-1, -1};
            if (pipe2(pair, O_CLOEXEC | O_NONBLOCK) != 0)
                Failure(std::string("cannot create a pipe for signals: ") + std::strerror(errno));
            return pair;
        }();
        ReadFd = fds[0];
        WriteFd = fds[1];
        SetInterruptPipe(WriteFd);
        if (InterruptSignal() != 0) Poke(); // it came while the clip and settings were read
        Thread = std::thread([this] { Watch(); });
    }
    ~TInterruptWatch() {
        SetInterruptPipe(-1);
        Stopping = true;
        Poke();
        Thread.join();
    }
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

  private:
    void Poke() const {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(WriteFd, &byte, 1);
    }
    void Watch() {
        for (;;) {
            pollfd wait{ReadFd, POLLIN, 0};
            if (poll(&wait, 1, -1) < 0 && errno != EINTR) return;
            char drain[32];
            while (read(ReadFd, drain, sizeof drain) > 0) {
            }
            if (Stopping) return;
            if (InterruptSignal() != 0) {
                PostMessage(nullptr, WM_QUIT, 0);
                return;
            }
        }
    }

    int ReadFd = -1, WriteFd = -1;
    std::atomic<bool> Stopping{false};
    std::thread Thread;
};

} // namespace

int RunSetupCommand(const TOptions& options) {
    const TSourceOptions sourceOptions = SourceOptionsFrom(options);
    const std::string target = !options.SaveSettings.empty() ? options.SaveSettings : options.SettingsFile;

    TSetupFrames frames(sourceOptions);
    TFrameSource& source = frames.Source();
    if (source.IsVideo && options.Duration > 0)
        UsageError("--duration applies to stills and the sample clip, not '" + options.Input + "'");
    if (source.IsVideo && options.RateNum > 0)
        UsageError("--fps applies to stills, sequences and the sample clip, not '" + options.Input + "'");
    const long clipLength = source.FrameCount;
    if (clipLength > 0x7FFFFFFF / std::max(1, source.RateDen)) Failure("'" + source.Description + "' is too long");
    const long at = options.HasAt ? options.At : 0;
    if (at < 0 || at >= clipLength)
        UsageError("--at " + std::to_string(at) + " is outside the clip's frames 0.." + std::to_string(clipLength - 1));
    ChooseBackend();
    if (!options.ScreenshotDir.empty() && std::string(GuiBackendName()) != "headless")
        UsageError("--screenshot works with VITRELLE_GUI=headless only");
    TPlugin plugin;
    THostSession session;
    session.SetTimebase(source.RateNum, source.RateDen);
    BuildSettings(session, options, int(clipLength), at);
    CheckPixelFormat(plugin, session);

    // The record carries a frame of the clip's size, so the dialog knows the output size.
    THostImage still(source.Width, source.Height), output(source.Width, source.Height);
    session.SetFrames(still.Pixels.data(), output.Pixels.data(), source.Width, source.Height, still.Stride());
    session.SetFrameTime(std::int32_t(at), std::int32_t(clipLength));
    const long rateDen = std::max(1, source.RateDen);
    session.FrameProvider = [&frames, rateDen](std::int32_t time, TPixelBuffer& buffer) {
        return frames.Fill(time / rateDen, buffer);
    };

    bool shot = false;
    std::string failure;
    if (!options.ScreenshotDir.empty())
        SetHeadlessDriver([&] { ScreenshotThenCancel(options.ScreenshotDir, shot, failure); });
    {
        const TInterruptWatch watch;
        plugin.Call(kSelectorSetup, session.Handle());
    }
    SetHeadlessDriver(nullptr);
    if (const int stopSignal = InterruptSignal(); stopSignal != 0) {
        std::fprintf(stderr, "vitrelle: setup %s; nothing was written\n",
                     stopSignal == SIGTERM ? "terminated (SIGTERM)" : "interrupted (SIGINT)");
        return kExitSignalBase + stopSignal;
    }
    if (!failure.empty()) Failure(failure);

    const std::int32_t* outcome = plugin.SetupOutcome();
    if (!outcome || *outcome != 1) {
        std::fprintf(stderr, "vitrelle: setup cancelled; nothing was written\n");
        return kExitCancelled;
    }
    if (target.empty()) {
        std::fprintf(stderr, "vitrelle: setup confirmed; no settings file named (--save-settings FILE)\n");
        return 0;
    }
    SaveSettingsFile(target, session.Settings());
    if (!options.Quiet) std::fprintf(stderr, "wrote %s\n", target.c_str());
    return 0;
}
