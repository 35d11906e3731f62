/*
 * Converts between frame numbers and colon-separated time text. FormatTimecode splits a frame into
 * hours, minutes, seconds and frames, then joins the parts its style asks for through AppendPart.
 * ParseTimecode goes the other way, reading digits by fixed position through DigitAt, or a plain
 * signed integer when frames are displayed. Neither reports an error: an unusable rate or text
 * still yields a number.
 */
#include "params/timecode.h"

#include <cmath>

#include "params/settings.h"

namespace {

void AppendPart(std::string& out, int64_t v, bool pad) {
    if (!out.empty()) out += ':';
    if (pad && v < 10) out += '0';
    out += std::to_string(v);
}

int DigitAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return 0;
    return text[pos] - '0';
}

} // namespace

std::string FormatTimecode(int32_t frame, double fps, int style) {
    if (!(fps > 0) || !std::isfinite(fps)) return std::to_string(frame);
    const double a = frame, b = fps;
    // A tiny rate would make the seconds overflow the integer conversions.
    if (!(std::fabs(a / b) < 1e15)) return std::to_string(frame);
    // Frame 2010 at 25 fps is 80.4 seconds, so s is 80, h 0, m 1 and sec 20; f is 2010 - 25 * 80 =
    // 10, which gives 0:01:20:10.
    const int64_t s = int64_t(std::trunc(a / b));
    const int64_t h = s / 3600;
    const int64_t m = int64_t(std::trunc(a / b / 60 - 60 * double(h)));
    const int64_t sec = s % 3600 - 60 * m;
    const int64_t f = int64_t(std::trunc(a - b * double(s)));

    std::string out;
    switch (style) {
    case kTimecodeMSF:
        AppendPart(out, m, false);
        AppendPart(out, sec, true);
        AppendPart(out, f, true);
        break;
    case kTimecodeSF:
        AppendPart(out, sec, false);
        AppendPart(out, f, true);
        break;
    case kTimecodeF:
        AppendPart(out, f, false);
        break;
    default:
        AppendPart(out, h, false);
        AppendPart(out, m, true);
        AppendPart(out, sec, true);
        AppendPart(out, f, true);
        break;
    }
    return out;
}

int32_t ParseTimecode(std::string_view text, double fps, bool framesDisplay, int32_t lo, int32_t hi) {
    int64_t n = 0;
    if (framesDisplay) {
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            n = n * 10 + (text[i] - '0');
            if (n > (int64_t(1) << 40)) break; // far beyond any frame range; the clamp below decides
        }
        if (negative) n = -n;
    } else {
        // "1:02:03:04" at 25 fps is 3600 + 120 + 3 = 3723 seconds, or 93075 frames, plus 4 gives
        // 93079. Positions 1, 4 and 7 are not read, so the separator can be another character.
        const double seconds = 3600.0 * DigitAt(text, 0) + 600.0 * DigitAt(text, 2) +
                               60.0 * DigitAt(text, 3) + 10.0 * DigitAt(text, 5) + DigitAt(text, 6);
        n = int64_t(SaturateToInt32(std::trunc(seconds * fps))) + 10 * DigitAt(text, 8) + DigitAt(text, 9);
    }
    if (n < lo) n = lo;
    if (n > hi) n = hi;
    return int32_t(n);
}
