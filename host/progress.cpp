/*
 * Tracks a long render for the user: a signal handler records a request to stop, and a progress
 * line is redrawn in place on stderr. The handler shares only a flag and a pipe descriptor with
 * the program. TProgress has no lock of its own, so RunRenderJob calls Update under a mutex.
 */
#include "host/progress.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gInterrupted = 0; // the signal's number
std::atomic<int> gInterruptPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

// Only async-signal-safe work here: a flag and a write(2).
void OnSignal(int signal) {
    gInterrupted = signal;
    const int fd = gInterruptPipe.load();
    if (fd >= 0) {
        // write may change errno under the interrupted code, which could be about to read it.
        const int saved = errno;
        const char byte = 1;
        // A failed write to a full pipe is harmless: unread bytes already wake the reader.
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
        errno = saved;
    }
}
} // namespace

bool InterruptRequested() {
    return gInterrupted != 0;
}

int InterruptSignal() {
    return gInterrupted;
}

void SetInterruptPipe(int fd) {
    gInterruptPipe.store(fd);
}

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

TProgress::TProgress(long total, bool enabled)
    : Total(total), Enabled(enabled && ::isatty(STDERR_FILENO)), Start(std::chrono::steady_clock::now()),
      LastDraw(Start) {}

TProgress::~TProgress() {
    Finish();
}

void TProgress::Update(long done) {
    if (!Enabled || Total <= 0) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 200 ms, but the last frame is always drawn.
    if (done < Total && now - LastDraw < std::chrono::milliseconds(200)) return;
    LastDraw = now;
    const double seconds = std::chrono::duration<double>(now - Start).count();
    const double fps = seconds > 0 ? done / seconds : 0;
    // Rounded to whole seconds: 50 of 200 frames in 10 s is 5 fps, leaving 150 / 5 = 30, shown as
    // 0:30.
    const long left = fps > 0 ? long((Total - done) / fps + 0.5) : 0;
    std::fprintf(stderr, "\rframe %ld/%ld  %3ld%%  %.1f fps  %ld:%02ld left  ", done, Total,
                 done * 100 / Total, fps, left / 60, left % 60);
    std::fflush(stderr);
    Shown = true;
}

void TProgress::Finish() {
    // Makes the destructor's call do nothing after an explicit Finish.
    if (!Shown) return;
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
    Shown = false;
}
