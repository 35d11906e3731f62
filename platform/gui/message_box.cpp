/*
 * Builds a message box as an in-memory dialog template and runs it modally. The text is first
 * measured on a scratch canvas in pixels, then the size is converted to dialog units for the
 * template, and MessageBoxProc ends the dialog with the id of the chosen button.
 */
#include "platform/gui/backend.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"

#include <algorithm>

void MessageBeep(unsigned type) { GuiBackend().Beep(type); }

TColor GetScreenPixel(TPoint screen) { return GuiBackend().ScreenPixel(screen); }

namespace {

// Only the four known button ids end the box; other commands and messages return 0 and are left to
// the dialog's default handling.
LResult MessageBoxProc(HWindow dlg, unsigned msg, WParam wp, LParam) {
    if (msg == WM_INITDIALOG) return 1;
    if (msg == WM_COMMAND) {
        unsigned id = LoWord(wp);
        if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) {
            // A box without Cancel answers Escape with its only or negative button.
            if (id == IDCANCEL && !GetDlgItem(dlg, IDCANCEL)) id = GetDlgItem(dlg, IDNO) ? IDNO : IDOK;
            EndDialog(dlg, id);
            return 1;
        }
    }
    return 0;
}

} // namespace

int MessageBox(HWindow owner, const std::string& text, const std::string& caption, unsigned type) {
    TSize base = DialogBaseUnitsOf("MS Sans Serif", 8);
    HFont font = CreateFont("MS Sans Serif", -11);
    TBitmap scratch(1, 1);
    TCanvas c(&scratch);
    c.SelectFont(font);
    // Wrap at about 280 pixels; measure the wrapped block.
    int maxWidth = 280;
    int width = 0;
    // The bound is inclusive, so empty text still gets one pass and text that ends in a newline
    // gets a last, empty line.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        width = std::max(width, std::min(maxWidth, c.GetTextExtent(text.substr(start, end - start)).cx));
        // A word that cannot wrap (a long file path) widens the box, up to most of the screen.
        for (std::size_t w = start; w < end;) {
            std::size_t stop = text.find(' ', w);
            if (stop == std::string::npos || stop > end) stop = end;
            width = std::max(width, std::min(GetScreenSize().cx * 3 / 4, c.GetTextExtent(text.substr(w, stop - w)).cx));
            w = stop + 1;
        }
        start = end + 1;
    }
    int height = c.DrawText(text, {0, 0, std::max(1, width + 1), 10000}, DT_WORDBREAK | DT_CALCRECT);
    DeleteObject(font);
    // Both conversions round up so that the label is never narrower than the measured text. With
    // base.cx 7, 282 pixels give 162 units (283.5 pixels), while rounding down to 161 would leave
    // 281.75.
    auto toDluX = [&](int px) { return (px * 4 + base.cx - 1) / base.cx; };
    auto toDluY = [&](int px) { return (px * 8 + base.cy - 1) / base.cy; };
    std::vector<std::pair<int, std::string>> buttons;
    switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    const int buttonW = 50, buttonH = 14, gap = 6;
    int textW = toDluX(width + 2), textH = toDluY(height);
    int buttonsW = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * gap;
    // One button needs 74 units, so the minimum of 120 applies; two need 106 + 24 = 130 and then
    // start at x = 12 and x = 68.
    int cx = std::max({textW + 24, buttonsW + 24, 120});
    TDialogTemplate t;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = cx;
    t.cy = textH + 18 + buttonH + 12;
    t.items.push_back({kStaticClass, text, -1, 12, 10, cx - 24, textH + 2, WS_VISIBLE | SS_NOPREFIX});
    int x = (cx - buttonsW) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        std::uint32_t style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.items.push_back({kButtonClass, buttons[i].second, buttons[i].first, x, t.cy - buttonH - 8, buttonW, buttonH, style});
        x += buttonW + gap;
    }
    MessageBeep(type & 0xF0);
    LResult r = DialogBoxIndirectParam(t, owner, MessageBoxProc);
    // Zero or less means that the loop ended without a button id. A single-button box then reports
    // OK and the others report Cancel, even a Yes/No box.
    if (r <= 0) r = buttons.size() == 1 ? IDOK : IDCANCEL;
    return static_cast<int>(r);
}
