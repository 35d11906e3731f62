/*
 * Shrinks a picture by averaging whole source pixels in integer arithmetic, each of the four
 * channels by itself, with the fraction dropped.
 */
#include "host/host_image.h"

#include <algorithm>

THostImage ScaleImageDown(const THostImage& image, int width, int height) {
    THostImage out(width, height);
    for (int y = 0; y < height; ++y) {
        const int y0 = int(std::int64_t(y) * image.Height / height);
        // The max keeps at least one source row in the box, so n below is never zero; 5 rows
        // reduced to 2 average rows 0-1 and 2-4.
        const int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * image.Height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = int(std::int64_t(x) * image.Width / width);
            const int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * image.Width / width));
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += image.Row(sy)[sx * 4 + c];
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c)
                out.Row(y)[x * 4 + c] = std::uint8_t(sum[c] / n);
        }
    }
    return out;
}
