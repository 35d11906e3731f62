// The colour chooser: 48 basic colours, 16 custom colours and, fully open, a
// hue-saturation field, a luminance bar, the chosen colour and its red, green
// and blue values. Hue, saturation and luminance run 0..240 as on the classic
// desktop.
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Runs a modal dialog in which custom-painted child windows and three number boxes edit one colour
// held in a state struct on ChooseColor's stack. ChooseColor passes the struct's address as the
// creation parameter, WM_INITDIALOG stores it in the dialog's user data, and the parts fetch it
// from there through their parent. Mouse input and typed values change the state and then
// invalidate the parts, whose painting just reads it. The caller's structure receives results when
// OK is pressed, so Cancel leaves it as it was.
constexpr const char* kPartClass = "ColorChooserPart";
constexpr int kSampleId = 709;
constexpr int kHlsMax = 240;

// The position in this table is also the position in the grid, row by row with eight to a row, and
// basicSel is an index into it. The count 48 is repeated as a literal in painting, hit testing and
// the initial lookup, so a change of size must reach those places too.
const std::array<TColor, 48> kBasic = {
    RGBColor(255, 128, 128), RGBColor(255, 255, 128), RGBColor(128, 255, 128), RGBColor(0, 255, 128),
    RGBColor(128, 255, 255), RGBColor(0, 128, 255),   RGBColor(255, 128, 192), RGBColor(255, 128, 255),
    RGBColor(255, 0, 0),     RGBColor(255, 255, 0),   RGBColor(128, 255, 0),   RGBColor(0, 255, 64),
    RGBColor(0, 255, 255),   RGBColor(0, 128, 192),   RGBColor(128, 128, 192), RGBColor(255, 0, 255),
    RGBColor(128, 64, 64),   RGBColor(255, 128, 64),  RGBColor(0, 255, 0),     RGBColor(0, 128, 128),
    RGBColor(0, 64, 128),    RGBColor(128, 128, 255), RGBColor(128, 0, 64),    RGBColor(255, 0, 128),
    RGBColor(128, 0, 0),     RGBColor(255, 128, 0),   RGBColor(0, 128, 0),     RGBColor(0, 128, 64),
    RGBColor(0, 0, 255),     RGBColor(0, 0, 160),     RGBColor(128, 0, 128),   RGBColor(128, 0, 255),
    RGBColor(64, 0, 0),      RGBColor(128, 64, 0),    RGBColor(0, 64, 0),      RGBColor(0, 64, 64),
    RGBColor(0, 0, 128),     RGBColor(0, 0, 64),      RGBColor(64, 0, 64),     RGBColor(64, 0, 128),
    RGBColor(0, 0, 0),       RGBColor(128, 128, 0),   RGBColor(128, 128, 64),  RGBColor(128, 128, 128),
    RGBColor(64, 128, 128),  RGBColor(192, 192, 192), RGBColor(64, 64, 64),    RGBColor(255, 255, 255),
};

// Hue is circular and stays in 0..239, while l and s reach 240. The member order h, l, s matters
// because callers build values with plain braces.
struct THls {
    int h = 0, l = 0, s = 0;
};

// Integer conversion that adds half the divisor before each division to round. For (255, 128, 64):
// l = 76815 / 510 = 150, d = 191, s = 45935 / 191 = 240, and the hue is bd - gd = 40 - 27 = 13.
THls ToHls(TColor c) {
    int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THls out;
    out.l = ((mx + mn) * kHlsMax + 255) / (2 * 255);
    // Greys must leave here, because d would be 0 and is a divisor below.
    if (mx == mn) {
        out.s = 0;
        out.h = 160; // undefined hue: the classic dialog shows 160
        return out;
    }
    int d = mx - mn;
    // The divisor is the largest spread possible at this lightness, which keeps s within 0..240.
    // It cannot be 0, since the channels differ at this point.
    if (out.l <= kHlsMax / 2) out.s = (d * kHlsMax + (mx + mn) / 2) / (mx + mn);
    else out.s = (d * kHlsMax + (2 * 255 - mx - mn) / 2) / (2 * 255 - mx - mn);
    // Each value is a channel's distance below the largest one, scaled to 0..40, where 40 is a
    // sixth of the hue circle.
    int rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    int gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    int bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    int h;
    // The largest channel picks the base hue: 0 for red, 80 for green, 160 for blue. The other two
    // shift it by up to 40 either way. Ties go to red first, so yellow (255, 255, 0) gives 40 - 0
    // = 40.
    if (r == mx) h = bd - gd;
    else if (g == mx) h = kHlsMax / 3 + rd - bd;
    else h = 2 * kHlsMax / 3 + gd - rd;
    // Reds with more blue than green come out negative: magenta (255, 0, 255) gives 0 - 40 = -40,
    // which wraps to 200.
    if (h < 0) h += kHlsMax;
    if (h >= kHlsMax) h -= kHlsMax;
    out.h = h;
    return out;
}

// Gives one channel from the hue as a fraction of a turn: it climbs from m1 to m2 in the first
// sixth, holds m2 up to a half, falls back by two thirds and then stays at m1. One wrap each way
// is enough because the caller shifts a hue in 0..1 by at most a third.
double HueToRgb(double m1, double m2, double h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
    if (2 * h < 1) return m2;
    if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return m1;
}

// Finds the highest and lowest channel levels m2 and m1, then samples the same curve three times,
// a third of a turn apart. For h 0, l 120, s 240 they are 1 and 0, so red samples 1/3 and gets 255
// while green and blue get 0.
TColor FromHls(const THls& v) {
    double h = v.h / double(kHlsMax), l = v.l / double(kHlsMax), s = v.s / double(kHlsMax);
    if (s == 0) {
        int g = static_cast<int>(l * 255 + 0.5);
        return RGBColor(g, g, g);
    }
    double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    double m1 = 2 * l - m2;
    auto ch = [&](double hh) { return std::clamp(static_cast<int>(HueToRgb(m1, m2, hh) * 255 + 0.5), 0, 255); };
    return RGBColor(ch(h + 1.0 / 3), ch(h), ch(h - 1.0 / 3));
}

// Lives for one ChooseColor call. The hls member is stored beside current rather than derived from
// it on demand, because a grey, black or white colour no longer carries the hue and saturation the
// user picked.
struct TColorDialog {
    TChooseColor* cc = nullptr;
    TColor current = 0;
    THls hls;
    std::array<TColor, 16> custom{};
    // Both the ringed custom swatch and the slot that the next "Add to Custom Colors" overwrites.
    int customSel = 0;
    // Index into kBasic, or -1 when no basic swatch is ringed.
    int basicSel = -1;
    bool updating = false;
};

// Callers test the result for null, since messages can arrive before WM_INITDIALOG has stored the
// pointer.
TColorDialog* StateOf(HWindow dlg) { return reinterpret_cast<TColorDialog*>(GetWindowUserData(dlg)); }

// Repaints the parts and, if edits is set, rewrites the three number boxes. Pass false when the
// boxes are the source of the change or the colour is unchanged, so that text being typed is not
// replaced.
void Refresh(HWindow dlg, TColorDialog* s, bool edits) {
    for (int id : {kColorBasicId, kColorCustomId, kColorSpectrumId, kColorLuminanceId, kSampleId})
        InvalidateRect(GetDlgItem(dlg, id), nullptr, false);
    if (edits) {
        // Filling a box can raise EN_CHANGE. Without this flag the handler would run after the
        // first box is set and build a colour from the new red and the old green and blue,
        // overwriting current before the other two boxes are filled from it.
        s->updating = true;
        SetDlgItemInt(dlg, kColorRedId, RedOf(s->current));
        SetDlgItemInt(dlg, kColorGreenId, GreenOf(s->current));
        SetDlgItemInt(dlg, kColorBlueId, BlueOf(s->current));
        s->updating = false;
    }
}

// Pass fromHls when the colour was computed from s->hls. Converting back would lose information:
// with luminance dragged to 240 the colour is white, and ToHls would reset the hue to 160 and
// saturation to 0, so dragging down again would give greys.
void SetCurrent(HWindow dlg, TColorDialog* s, TColor c, bool fromHls = false) {
    s->current = c;
    if (!fromHls) s->hls = ToHls(c);
    Refresh(dlg, s, true);
}

// Swatch grids: 8 columns.
TGuiRect SwatchRect(HWindow part, int index, int count) {
    TGuiRect r;
    GetClientRect(part, &r);
    int rows = count / 8;
    // Whole-pixel cells, so any remainder stays unused at the right and bottom. With a client
    // width of 140 a cell is 17 wide, and index 10 (column 2, row 1) spans x 36 to 49 after the
    // margin of 2.
    int cw = r.Width() / 8, ch = r.Height() / rows;
    int col = index % 8, row = index / 8;
    return {col * cw + 2, row * ch + 2, col * cw + cw - 2, row * ch + ch - 2};
}

// Draws whichever part the control id names. It fills the whole background first because PartProc
// suppresses the separate erase step.
void PaintPart(HWindow part, TColorDialog* s, TCanvas& c) {
    TGuiRect r;
    GetClientRect(part, &r);
    c.FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
    int id = GetDlgCtrlID(part);
    if (id == kColorBasicId || id == kColorCustomId) {
        bool basic = id == kColorBasicId;
        int count = basic ? 48 : 16;
        int sel = basic ? s->basicSel : s->customSel;
        for (int i = 0; i < count; ++i) {
            TGuiRect sw = SwatchRect(part, i, count);
            // Growing the swatch by 2 gives back exactly its cell, so the ring stays clear of the
            // neighbouring swatches.
            if (i == sel) {
                TBrush ring{RGBColor(0, 0, 0)};
                c.FrameRect(sw.Inflate(2, 2), &ring);
            }
            TBrush frame{RGBColor(128, 128, 128)};
            c.FrameRect(sw, &frame);
            TBrush fill{basic ? kBasic[static_cast<std::size_t>(i)] : s->custom[static_cast<std::size_t>(i)]};
            c.FillRect(sw.Inflate(-1, -1), &fill);
        }
        if (GetFocus() == part && sel >= 0) c.DrawFocusRect(SwatchRect(part, sel, count).Inflate(3, 3));
    }
    if (id == kColorSpectrumId) {
        TGuiRect in = r.Inflate(-1, -1);
        // Hue runs 0..239 from left to right and saturation 240..0 from top to bottom, at a fixed
        // luminance of 120. PartMouse repeats these formulas, so both must change together or a
        // click would pick a colour other than the one under the pointer.
        for (int y = in.top; y < in.bottom; ++y)
            for (int x = in.left; x < in.right; ++x) {
                int h = (x - in.left) * (kHlsMax - 1) / std::max(1, in.Width() - 1);
                int sat = kHlsMax - (y - in.top) * kHlsMax / std::max(1, in.Height() - 1);
                c.SetPixel(x, y, FromHls({h, kHlsMax / 2, sat}));
            }
        TBrush frame{RGBColor(128, 128, 128)};
        c.FrameRect(r, &frame);
        // The inverse of the mapping above, placing the marker at the stored hue and saturation.
        // With an inner width of 240, hue 160 lands 160 pixels in.
        int cx = in.left + s->hls.h * (in.Width() - 1) / (kHlsMax - 1);
        int cy = in.top + (kHlsMax - s->hls.s) * (in.Height() - 1) / kHlsMax;
        TBrush ink{RGBColor(0, 0, 0)};
        // The four bars stop short of the centre, so the chosen point itself stays visible.
        c.FillRect({cx - 7, cy - 1, cx - 2, cy + 1}, &ink);
        c.FillRect({cx + 3, cy - 1, cx + 8, cy + 1}, &ink);
        c.FillRect({cx - 1, cy - 7, cx + 1, cy - 2}, &ink);
        c.FillRect({cx - 1, cy + 3, cx + 1, cy + 8}, &ink);
    }
    if (id == kColorLuminanceId) {
        // The strip kept free on the right holds the triangular pointer, whose tip faces the bar.
        TGuiRect bar{r.left + 1, r.top + 1, r.right - 8, r.bottom - 1};
        for (int y = bar.top; y < bar.bottom; ++y) {
            int l = kHlsMax - (y - bar.top) * kHlsMax / std::max(1, bar.Height() - 1);
            TBrush b{FromHls({s->hls.h, l, s->hls.s})};
            c.FillRect({bar.left, y, bar.right, y + 1}, &b);
        }
        TBrush frame{RGBColor(128, 128, 128)};
        c.FrameRect(bar.Inflate(1, 1), &frame);
        int y = bar.top + (kHlsMax - s->hls.l) * (bar.Height() - 1) / kHlsMax;
        TPoint tri[3] = {{r.right - 1, y - 4}, {r.right - 1, y + 4}, {r.right - 6, y}};
        TBrush ink{RGBColor(0, 0, 0)};
        HBrush ob = c.SelectBrush(&ink);
        c.Polygon(tri, 3);
        // The brush is a local object, so the canvas must get its former brush back before this
        // block ends.
        c.SelectBrush(ob);
    }
    if (id == kSampleId) {
        TBrush fill{s->current};
        c.FillRect(r, &fill);
        TBrush frame{RGBColor(128, 128, 128)};
        c.FrameRect(r, &frame);
    }
}

void PartMouse(HWindow part, TColorDialog* s, TPoint p) {
    HWindow dlg = GetParent(part);
    TGuiRect r;
    GetClientRect(part, &r);
    int id = GetDlgCtrlID(part);
    if (id == kColorBasicId || id == kColorCustomId) {
        bool basic = id == kColorBasicId;
        int count = basic ? 48 : 16;
        for (int i = 0; i < count; ++i) {
            // Growing by 2 makes the whole cell clickable, including the margin around the swatch.
            if (!SwatchRect(part, i, count).Inflate(2, 2).Contains(p)) continue;
            if (basic) {
                s->basicSel = i;
                SetCurrent(dlg, s, kBasic[static_cast<std::size_t>(i)]);
            } else {
                s->customSel = i;
                SetCurrent(dlg, s, s->custom[static_cast<std::size_t>(i)]);
            }
            return;
        }
    } else if (id == kColorSpectrumId) {
        TGuiRect in = r.Inflate(-1, -1);
        // While the mouse is captured the pointer can leave the part; clamping holds the value at
        // the nearest edge.
        int x = std::clamp(p.x, in.left, in.right - 1), y = std::clamp(p.y, in.top, in.bottom - 1);
        s->hls.h = (x - in.left) * (kHlsMax - 1) / std::max(1, in.Width() - 1);
        s->hls.s = kHlsMax - (y - in.top) * kHlsMax / std::max(1, in.Height() - 1);
        SetCurrent(dlg, s, FromHls(s->hls), true);
    } else if (id == kColorLuminanceId) {
        // These must match the bar's top and height in PaintPart. With a height of 101, a click 50
        // pixels down gives 240 - 50 * 240 / 100 = 120.
        int top = r.top + 1, h = r.Height() - 2;
        int y = std::clamp(p.y, top, top + h - 1);
        s->hls.l = kHlsMax - (y - top) * kHlsMax / std::max(1, h - 1);
        SetCurrent(dlg, s, FromHls(s->hls), true);
    }
}

LResult PartProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TColorDialog* s = StateOf(GetParent(hwnd));
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        if (s) PaintPart(hwnd, s, *c);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as this message and
    // must act as a press too.
    case WM_LBUTTONDBLCLK:
        if (!s) return 0;
        SetFocus(hwnd);
        SetCapture(hwnd);
        PartMouse(hwnd, s, LParamToPoint(lp));
        return 0;
    case WM_MOUSEMOVE:
        if (s && (wp & MK_LBUTTON) && GetCapture() == hwnd) {
            int id = GetDlgCtrlID(hwnd);
            // The field and the bar follow a drag; swatches and the sample do not.
            if (id == kColorSpectrumId || id == kColorLuminanceId) PartMouse(hwnd, s, LParamToPoint(lp));
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The swatch grids draw a focus rectangle, which has to appear or vanish with the focus.
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

void RegisterParts() {
    static bool done = false;
    if (done) return;
    done = true;
    TWindowClass cls;
    cls.name = kPartClass;
    cls.style = CS_DBLCLKS;
    cls.proc = PartProc;
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}

void ShowFullPart(HWindow dlg, bool full) {
    // 730, 731 and 732 are the captions of the red, green and blue boxes in ChooseColor's
    // template.
    for (int id : {kColorSpectrumId, kColorLuminanceId, kSampleId, kColorRedId, kColorGreenId, kColorBlueId,
                   kColorAddCustomId, 730, 731, 732})
        ShowWindow(GetDlgItem(dlg, id), full ? SW_SHOWNA : SW_HIDE);
}

LResult ColorDialogProc(HWindow dlg, unsigned msg, WParam wp, LParam lp) {
    TColorDialog* s = StateOf(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        // The stored pointer is not set yet, so the state comes from lParam. It must be stored
        // before SetCurrent fills the boxes, whose notifications look it up.
        s = reinterpret_cast<TColorDialog*>(lp);
        SetWindowUserData(dlg, lp);
        TChooseColor& cc = *s->cc;
        bool full = (cc.flags & CC_FULLOPEN) && !(cc.flags & CC_PREVENTFULLOPEN);
        if (full) {
            EnableWindow(GetDlgItem(dlg, kColorDefineId), false);
        } else {
            ShowFullPart(dlg, false);
            TGuiRect wr;
            GetWindowRect(dlg, &wr);
            // The template is laid out 300 dialog units wide and its left half ends at 150.
            // MapDialogRect turns that into pixels, and the frame insets are added because
            // MoveWindow takes the outer size.
            TGuiRect half{0, 0, 150, 0};
            MapDialogRect(dlg, &half);
            TGuiRect in = GetNonClientInsets(dlg);
            MoveWindow(dlg, wr.left, wr.top, half.right + in.left + in.right, wr.Height(), false);
            if (cc.flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(dlg, kColorDefineId), false);
        }
        for (int id : {kColorRedId, kColorGreenId, kColorBlueId}) SendDlgItemMessage(dlg, id, EM_LIMITTEXT, 3);
        SetCurrent(dlg, s, (cc.flags & CC_RGBINIT) ? cc.rgbResult : RGBColor(0, 0, 0));
        // Needs s->current, so it follows SetCurrent. Without a match basicSel stays -1 and no
        // basic swatch is ringed.
        for (int i = 0; i < 48; ++i)
            if (kBasic[static_cast<std::size_t>(i)] == s->current) s->basicSel = i;
        return 1;
    }
    case WM_COMMAND: {
        if (!s) return 0;
        unsigned id = LoWord(wp), code = HiWord(wp);
        if (id == IDOK) {
            s->cc->rgbResult = s->current;
            if (s->cc->custColors) std::copy(s->custom.begin(), s->custom.end(), s->cc->custColors);
            EndDialog(dlg, 1);
            return 1;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, 0);
            return 1;
        }
        if (id == kColorAddCustomId && code == BN_CLICKED) {
            s->custom[static_cast<std::size_t>(s->customSel)] = s->current;
            // After slot 15 the next addition goes to slot 0 and replaces what is there.
            s->customSel = (s->customSel + 1) % 16;
            Refresh(dlg, s, false);
            return 1;
        }
        // Widens the window to the full template and shows the right half. The button is then
        // disabled, as there is no way back to the narrow form.
        if (id == kColorDefineId && code == BN_CLICKED) {
            TGuiRect wr;
            GetWindowRect(dlg, &wr);
            TGuiRect whole{0, 0, 300, 0};
            MapDialogRect(dlg, &whole);
            TGuiRect in = GetNonClientInsets(dlg);
            MoveWindow(dlg, wr.left, wr.top, whole.right + in.left + in.right, wr.Height(), true);
            ShowFullPart(dlg, true);
            EnableWindow(GetDlgItem(dlg, kColorDefineId), false);
            return 1;
        }
        if ((id == kColorRedId || id == kColorGreenId || id == kColorBlueId) && code == EN_CHANGE && !s->updating) {
            // Three digits allow up to 999, so 300 counts as 255.
            auto value = [&](int cid) { return std::clamp(GetDlgItemInt(dlg, cid), 0, 255); };
            s->current = RGBColor(value(kColorRedId), value(kColorGreenId), value(kColorBlueId));
            s->hls = ToHls(s->current);
            Refresh(dlg, s, false);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

const TColor* BasicColors() { return kBasic.data(); }

// Returns true when the dialog ends with OK. A non-null custColors must point to 16 entries, which
// are copied in here and copied back on OK. The state can live on the stack because the modal call
// does not return until the dialog has ended.
bool ChooseColor(TChooseColor& cc) {
    RegisterParts();
    TColorDialog state;
    state.cc = &cc;
    if (cc.custColors) std::copy(cc.custColors, cc.custColors + 16, state.custom.begin());
    TDialogTemplate t;
    t.caption = "Color";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 300;
    t.cy = 190;
    const std::uint32_t vis = WS_VISIBLE;
    // Items starting at x 152 or beyond form the right half that ShowFullPart toggles. A control
    // added there needs its id in that list, or the narrow form will not hide it.
    t.items = {
        {kStaticClass, "Basic colors:", -1, 6, 6, 140, 9, vis | SS_NOPREFIX},
        {kPartClass, "", kColorBasicId, 4, 16, 140, 84, vis | WS_TABSTOP},
        {kStaticClass, "Custom colors:", -1, 6, 106, 140, 9, vis | SS_NOPREFIX},
        {kPartClass, "", kColorCustomId, 4, 116, 140, 28, vis | WS_TABSTOP},
        {kButtonClass, "Define Custom Colors >>", kColorDefineId, 6, 150, 138, 14, vis | WS_TABSTOP},
        {kButtonClass, "OK", IDOK, 6, 170, 44, 14, vis | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {kButtonClass, "Cancel", IDCANCEL, 56, 170, 44, 14, vis | WS_TABSTOP},
        {kPartClass, "", kColorSpectrumId, 152, 6, 118, 100, vis},
        {kPartClass, "", kColorLuminanceId, 276, 4, 18, 104, vis},
        {kPartClass, "", kSampleId, 152, 112, 50, 40, vis},
        {kStaticClass, "Red:", 730, 210, 114, 30, 9, vis | SS_NOPREFIX},
        {kEditClass, "", kColorRedId, 244, 112, 30, 12, vis | WS_TABSTOP, WS_EX_CLIENTEDGE},
        {kStaticClass, "Green:", 731, 210, 128, 30, 9, vis | SS_NOPREFIX},
        {kEditClass, "", kColorGreenId, 244, 126, 30, 12, vis | WS_TABSTOP, WS_EX_CLIENTEDGE},
        {kStaticClass, "Blue:", 732, 210, 142, 30, 9, vis | SS_NOPREFIX},
        {kEditClass, "", kColorBlueId, 244, 140, 30, 12, vis | WS_TABSTOP, WS_EX_CLIENTEDGE},
        {kButtonClass, "Add to Custom Colors", kColorAddCustomId, 152, 170, 142, 14, vis | WS_TABSTOP},
    };
    return DialogBoxIndirectParam(t, cc.owner, ColorDialogProc, reinterpret_cast<LParam>(&state)) == 1;
}
