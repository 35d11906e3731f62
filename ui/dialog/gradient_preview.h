#pragma once
// The "GradientPreview" window: the gradient chooser's preview container. It
// shows the part of the sampled bitmap that fits, centred when the bitmap is
// smaller; dragging it pans the view and tells the parent (command with the
// container's id) so that the shown part is built again.
#include <cstdint>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/window.h"
#include "ui/dialog/gradient_sample.h"

inline constexpr const char* kGradientPreviewClass = "GradientPreview";

/// The container's state, kept in its user-data slot.
struct TGradientPreviewState {
    HWindow Window = nullptr;
    int Width = 0, Height = 0;     ///< client size
    int PanX = 0, PanY = 0;        ///< top-left of the shown part inside the sampled image
    int CentreX = 0, CentreY = 0;  ///< where the shown part starts inside the container
    int Factor = 1;                ///< reduction factor of the sampled image
    TBitmapInfoHeader Header;      ///< describes Bits: 24 bits, top-down; width 0 when there is no bitmap
    std::vector<std::uint8_t> Bits; ///< the preview bitmap, blue, green, red
    bool HasBitmap() const { return Header.biWidth > 0 && !Bits.empty(); }
};

/// Registers the class (false when it already is).
bool RegisterGradientPreviewClass();
void UnregisterGradientPreviewClass();

/// The state of a "GradientPreview" window; null for any other window.
TGradientPreviewState* GradientPreviewOf(HWindow window);

/// Builds the preview bitmap from `sample`: min(container, image) in size, the
/// width rounded down to a multiple of 4; centring offsets for a smaller image;
/// the pan offsets limited so that the shown part stays inside the image.
void BuildGradientPreview(TGradientPreviewState& state, const TGradientSample& sample);

/// Deletes the preview bitmap.
void ClearGradientPreview(TGradientPreviewState& state);
