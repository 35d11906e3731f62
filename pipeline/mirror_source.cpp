/*
 * Picks the pixels that mirrors show: the clip frame, a gradient bitmap loaded from disk, or a
 * blank picture of the frame's size when the gradient can't be had. The result owns the gradient
 * or blank buffer its Pixels points into, but only borrows the clip frame.
 */
#include "pipeline/mirror_source.h"

#include <cstring>

#include "params/catalogue.h"
#include "params/settings.h"
#include "pipeline/frame_params.h"

TMirrorSource PrepareMirror(const TLensSettings& s, double t, std::uint8_t* source, int width, int height,
                            int stride) {
    TMirrorSource m;
    m.Width = width, m.Height = height, m.Stride = 4 * width;
    const int kind = EvaluateParamInt(s, kSource, t);
    if (kind == 1) { // the clip frame itself, converted along with the source
        m.Pixels = source;
        m.Stride = stride;
    } else if (kind == kSourceGradient) {
        if (s.GradientLoaded == 1) {
            char path[kGradientPathSize + 1];
            // The stored path may fill its whole field without a terminator, so one is added in a
            // copy.
            std::memcpy(path, s.GradientPath, kGradientPathSize);
            path[kGradientPathSize] = '\0';
            m.Gradient = LoadGradientBitmap(path);
        }
        if (m.Gradient) {
            m.Pixels = m.Gradient.Pixels.get();
            // A gradient keeps its own size, independent of the frame's.
            m.Width = m.Gradient.Width, m.Height = m.Gradient.Height, m.Stride = 4 * m.Gradient.Width;
        } else {
            m.Blank = TPageBuffer<std::uint8_t>(static_cast<std::size_t>(width) * height * 4);
            m.Pixels = m.Blank.get();
            // False when the blank picture could not be allocated.
            m.Ready = static_cast<bool>(m.Blank);
        }
    }
    return m;
}
