#include "pipeline/render_frame.h"

void ReversePixelBytes(std::uint8_t* buffer, int width, int height) {
    if (buffer == nullptr || width <= 0 || height <= 0) return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = buffer + i * 4;
        std::uint8_t b0 = p[0], b1 = p[1];
        p[0] = p[3], p[1] = p[2], p[2] = b1, p[3] = b0;
    }
}

void RenderFrame(TRenderContext&, const TRenderRequest&, std::uint8_t*, std::uint8_t*, int, int, int) {}
