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
void InstallInterruptHandler();
