// The player's texts: rate label, zoom percentage and clip duration.
#include <cstdio>

#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/player.h"

// A sample size of 0 counts as 1, which also avoids a division by zero. So 25 over 1 reads "25
// fps", and 30000 over 1001 reads "29.97 fps".
std::string FormatRateLabel(std::int32_t rateScale, std::int32_t rateSampleSize) {
    char text[64];
    if (rateSampleSize == 1 || rateSampleSize == 0)
        std::snprintf(text, sizeof text, "%d fps", int(rateScale));
    else
        std::snprintf(text, sizeof text, "%0.2f fps", double(rateScale) / double(rateSampleSize));
    return text;
}

// Exactly 1 reads "100 %" without a decimal; 0.5 reads "50.0 %".
std::string FormatZoomPercent(double zoom) {
    char text[64];
    if (zoom == 1.0) std::snprintf(text, sizeof text, "%d %%", 100);
    else std::snprintf(text, sizeof text, "%0.1f %%", zoom * 100.0);
    return text;
}

std::string FormatDuration(std::int32_t clipLength, bool frames) {
    return frames ? std::to_string(clipLength) : FormatTimeCode(clipLength);
}
