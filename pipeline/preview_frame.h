#pragma once
// The preview path: renders one frame of the clip at the player's size for
// the setup dialog, asking the host for the source frame first.
#include <cstdint>

#include "platform/host/video_record.h"

/// Message the player receives before and after a frame is handed over.
inline constexpr std::uint32_t kPlayerPrepareMessage = 0x402;

/// The player's side of the preview path.
struct TPreviewPlayerLink {
    void* Player = nullptr;
    /// Sends a player message (kPlayerPrepareMessage).
    void (*Notify)(void* player, std::uint32_t message) = nullptr;
    /// Hands over the frame to show: the rendered destination or, when the
    /// player shows the source, the source frame (blue, green, red, alpha).
    void (*TakeFrame)(void* player, const std::uint8_t* pixels, int width, int height, int rowBytes,
                      bool rendered) = nullptr;
    /// True when the player shows the effect, false for the plain source frame.
    bool ShowEffect = true;
};

/// Renders the dialog's current frame (CurrentFrame of the entry state) at
/// width x height through `record` (the dialog's video record). Returns false
/// when the host could not supply pixel buffers; the player is then not told.
bool RenderPreviewFrame(TVideoHandle record, int width, int height, const TPreviewPlayerLink& player);

/// As RenderPreviewFrame for `frame` instead of the dialog's current frame,
/// which stays as it is (the player's worker renders ahead this way).
bool RenderPreviewFrameAt(TVideoHandle record, std::int32_t frame, int width, int height,
                          const TPreviewPlayerLink& player);
