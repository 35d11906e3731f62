#pragma once
// The progress line of long renders (frames, percent, frames per second,
// time left), shown only when stderr is a terminal.
#include <chrono>

class TProgress {
  public:
    TProgress(long total, bool enabled);
    ~TProgress();
    /// `done` frames finished.
    void Update(long done);
    /// Clears the line.
    void Finish();

  private:
    long Total;
    bool Enabled;
    bool Shown = false;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastDraw;
};

/// Set by SIGINT and SIGTERM once InstallInterruptHandler ran; render loops stop on it.
bool InterruptRequested();
/// The signal that asked to stop (SIGINT or SIGTERM), 0 while none did.
int InterruptSignal();
void InstallInterruptHandler();
/// From then on the handler also writes a byte to `fd` (the write end of a
/// non-blocking pipe), so a thread waiting on the pipe learns of the signal;
/// -1 stops that.
void SetInterruptPipe(int fd);
