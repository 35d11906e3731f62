#pragma once
// "My Player": the setup dialog's preview tool window. It shows the dialog's
// current frame rendered through the preview path, steps and plays through
// the clip and keeps rendered frames in a cache per frame number.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/gui/window.h"
#include "ui/dialog/player_cache.h"

inline constexpr const char* kPlayerClass = "My Player";

// Child ids.
inline constexpr int kPlayerFirstId = 2;
inline constexpr int kPlayerPreviousId = 3;
inline constexpr int kPlayerPlayId = 4;
inline constexpr int kPlayerNextId = 5;
inline constexpr int kPlayerLastId = 6;
inline constexpr int kPlayerFrameEditId = 7;
inline constexpr int kPlayerDurationId = 8;
inline constexpr int kPlayerRateId = 8; // the rate label shares the duration label's id
inline constexpr int kPlayerStyleId = 10;
inline constexpr int kPlayerStopId = 11;
inline constexpr int kPlayerSourceId = 16;
inline constexpr int kPlayerSliderId = 17;
inline constexpr int kPlayerAutoUpdateId = 18;
inline constexpr int kPlayerUpdateId = 19;

inline constexpr std::uintptr_t kPlayerTimerId = 20;
inline constexpr unsigned kPlayerTimerMs = 500;

/// Posted by the play worker after each step: wParam = the frame it shows,
/// lParam = the serial number of the worker (a step of an earlier one is dropped).
inline constexpr unsigned kPlayerStepMessage = WM_USER + 0x120;

inline constexpr int kPlayerMinWidth = 310;
inline constexpr int kPlayerMinHeight = 192;

/// Display modes.
inline constexpr int kPlayerNoPicture = 0;
inline constexpr int kPlayerRendered = 1;
inline constexpr int kPlayerSource = 2;

struct TValueEditState;
struct TSliderState;
struct TChoiceBoxState;

/// The play worker's shared part; see player_worker.cpp for which lock guards what.
struct TPlayWorker {
    std::thread Thread;
    std::mutex Mutex;               ///< guards StopRequested and StepShown
    std::condition_variable Wake;   ///< Stop and each shown step wake the waiting worker
    bool StopRequested = false;
    bool StepShown = true;          ///< the window thread has handled the last step posted
    std::uint32_t Serial = 0;       ///< tells this worker's steps from an earlier one's
    std::int32_t RangeStart = 0;    ///< read when playing starts
    std::int32_t RangeEnd = 0;
    double FrameMs = 40;            ///< 1000 / frames per second
};

struct TPlayerState {
    HWindow Window = nullptr;
    HWindow ToolTip = nullptr;
    HWindow FirstButton = nullptr, PreviousButton = nullptr, PlayButton = nullptr, StopButton = nullptr,
            NextButton = nullptr, LastButton = nullptr;
    HWindow AutoUpdateBox = nullptr, UpdateButton = nullptr, SourceButton = nullptr;
    HWindow FrameEdit = nullptr, FrameSlider = nullptr, StyleBox = nullptr;
    HWindow DurationLabel = nullptr, RateLabel = nullptr;
    HWindow StatusBar = nullptr, ProgressBar = nullptr;

    std::int32_t ClientWidth = kPlayerMinWidth;
    std::int32_t ClientHeight = kPlayerMinHeight;
    std::int32_t MinWidth = kPlayerMinWidth;
    std::int32_t MinHeight = kPlayerMinHeight;
    TGuiRect View;
    std::int32_t DisplayWidth = 0;
    std::int32_t DisplayHeight = 0;
    TGuiRect Display;
    double Zoom = 1;
    std::int32_t ButtonWidth = 32;
    std::int32_t ButtonHeight = 20;
    HFont Font = nullptr;
    std::int32_t Mode = kPlayerRendered;
    std::int32_t ModeBeforeMove = kPlayerRendered;
    std::uint8_t Busy = 1;
    bool InSizeMove = false;
    bool PaintRendering = false; ///< a paint found no frame and renders once
    int ShownMemoryLoad = -1;

    /// Frames, the source frame and the last rendered frame (own lock inside).
    TPlayerFrameCache Cache;

    /// Playing: from Play until Stop; the window thread alone reads and writes it.
    bool Playing = false;
    std::unique_ptr<TPlayWorker> Worker;

    /// System memory load in percent; tests replace it.
    int (*MemoryLoad)() = nullptr;
};
using TPreviewPlayer = TPlayerState;

LResult PlayerWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
TPlayerState* PlayerOf(HWindow window);

/// Creates the player for the setup dialog at the stored player rectangle
/// (hidden, busy); fills SetupState().PlayerWindow.
TPlayerState* CreatePlayer(HWindow dialog);
/// Fills the player's entries of SetupViewLinks().
void InstallPlayerLinks();

// Layout and painting (player_window.cpp).
void LayoutPlayer(TPlayerState& player);
void PaintPlayer(TPlayerState& player);

// Frames (player_display.cpp).
/// Display when Auto Update is on or the mode is source; otherwise only the frame controls follow.
void ShowCurrentFrame(TPlayerState& player);
/// Renders when needed, repaints the view at once and sets the frame controls.
void DisplayFrame(TPlayerState& player);
/// Renders CurrentFrame through the preview path in the current mode; false when no frame came.
bool RenderPlayerFrame(TPlayerState& player);
/// Frame edit, slider and the slider's marked range follow CurrentFrame and the play range.
void SetFrameControls(TPlayerState& player);
void DropAllFrames(TPlayerState& player);
void DropFrames(TPlayerState& player, int first, int last);
/// Empties least recently used slots other than CurrentFrame while memory load is above 90 %.
void RelieveMemory(TPlayerState& player);

// Commands (player_commands.cpp).
void OnPlayerCommand(TPlayerState& player, int id, unsigned code);
/// Keys of the player and the timeline: Space plays or stops, Home and End go to the play
/// range's ends, Left and Right step one frame. False for other keys.
bool OnPlayerKey(TPlayerState& player, unsigned key);
void OnPlayerScroll(TPlayerState& player, HWindow control);
/// The first, previous, next and last frame commands: the frame they go to from `current`.
std::int32_t SteppedFrame(int id, std::int32_t current, std::int32_t clipLength);

// Playing (player_worker.cpp).
void StartPlaying(TPlayerState& player);
/// The worker's step arrived on the window thread: `frame` becomes the current frame and is shown,
/// then the worker may go on. A step of another worker than the playing one (`serial`) is dropped.
void OnPlayerStep(TPlayerState& player, std::int32_t frame, std::uint32_t serial);
/// Ends the worker after the step in progress; safe when not playing. Never called with the render lock held.
void StopPlaying(TPlayerState& player);
/// The frame after `current` while playing the range start .. end.
std::int32_t NextPlayFrame(std::int32_t current, std::int32_t start, std::int32_t end);
/// Milliseconds between frames at RateScale / RateSampleSize frames per second.
double PlayFrameInterval(std::int32_t rateScale, std::int32_t rateSampleSize);

// Texts (player_texts.cpp).
/// "25 fps", "29.97 fps".
std::string FormatRateLabel(std::int32_t rateScale, std::int32_t rateSampleSize);
/// "100 %" at exactly 1, else "%0.1f %" ("62.5 %").
std::string FormatZoomPercent(double zoom);
/// The clip length as frames or as a time code.
std::string FormatDuration(std::int32_t clipLength, bool frames);
