/*
 * Implements the pannable preview window and builds the picture it shows. The window owns a state
 * object, created at WM_CREATE and deleted at WM_NCDESTROY, which outside code reaches through
 * GradientPreviewOf. A drag or arrow key stores new pan offsets and sends a command to the parent,
 * which samples the file again and calls BuildGradientPreview. That function limits the offsets
 * and copies the visible part into Bits, which the next paint draws.
 */
#include "ui/dialog/gradient_preview.h"

#include <algorithm>

#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace {

// The press point and the pan offsets at that moment, the fixed base for every move of the drag.
struct TDrag {
    bool Active = false;
    TPoint From;
    int PanX = 0, PanY = 0;
};

// One drag at a time: the pointer is captured while it lasts.
TDrag gDrag;

TPoint PointOf(LParam lp) {
    // The casts to 16 signed bits matter during capture, when the pointer may be left of or above
    // the window: 0xFFFE must read as -2, not 65534.
    return {static_cast<std::int16_t>(LoWord(static_cast<WParam>(lp))), static_cast<std::int16_t>(HiWord(static_cast<WParam>(lp)))};
}

void Paint(HWindow window, TGradientPreviewState& s) {
    TPaintStruct ps;
    HCanvas c = BeginPaint(window, &ps);
    TGuiRect client;
    GetClientRect(window, &client);
    // Covers the whole client area, which is why WM_ERASEBKGND can report itself done without
    // drawing.
    c->FillRect(client, GetSysColorBrush(IsWindowEnabled(window) ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    if (s.HasBitmap()) c->SetDIBitsToDevice(s.CentreX, s.CentreY, s.Header, s.Bits.data());
    EndPaint(window, &ps);
}

void Pan(HWindow window, TGradientPreviewState& s, int panX, int panY) {
    // Stops here when nothing moved, which spares the parent from reading the file again.
    if (panX == s.PanX && panY == s.PanY) return;
    s.PanX = panX, s.PanY = panY;
    // The parent builds the shown part again and limits the offsets.
    SendMessage(GetParent(window), WM_COMMAND, MakeWParam(static_cast<unsigned>(GetDlgCtrlID(window)), 0),
                reinterpret_cast<LParam>(window));
}

LResult PreviewProc(HWindow window, unsigned msg, WParam wp, LParam lp) {
    // Null until WM_CREATE has stored the state and again after WM_NCDESTROY. Those two messages
    // are therefore handled first, and the rest only once a state exists.
    auto* s = GradientPreviewOf(window);
    switch (msg) {
    case WM_CREATE: {
        auto* state = new TGradientPreviewState();
        state->Window = window;
        SetWindowUserData(window, reinterpret_cast<LParam>(state));
        return 0;
    }
    case WM_NCDESTROY:
        delete s;
        SetWindowUserData(window, 0);
        return 0;
    default:
        break;
    }
    if (!s) return DefWindowProc(window, msg, wp, lp);
    switch (msg) {
    case WM_SIZE: {
        TGuiRect r;
        GetClientRect(window, &r);
        s->Width = r.Width(), s->Height = r.Height();
        return 0;
    }
    case WM_PAINT:
        Paint(window, *s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        TDrag& d = gDrag;
        // Moves are measured from the press, not from the previous move, so limiting the offsets
        // adds up no error. Pressed at x = 100 with PanX 30, a move to x = 120 asks for 30 - 20 =
        // 10.
        d = {true, PointOf(lp), s->PanX, s->PanY};
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE: {
        TDrag& d = gDrag;
        if (!d.Active || GetCapture() != window) return 0;
        const TPoint at = PointOf(lp);
        // The picture follows the pointer: dragging right shows more of the left.
        Pan(window, *s, d.PanX - (at.x - d.From.x), d.PanY - (at.y - d.From.y));
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // Cleared before the capture is released, so a WM_CAPTURECHANGED caused by the release
        // finds the drag already over.
        gDrag.Active = false;
        if (msg == WM_LBUTTONUP && GetCapture() == window) ReleaseCapture();
        return 0;
    case WM_KEYDOWN: {
        const int step = 16;
        switch (wp) {
        case VK_LEFT: Pan(window, *s, s->PanX - step, s->PanY); return 0;
        case VK_RIGHT: Pan(window, *s, s->PanX + step, s->PanY); return 0;
        case VK_UP: Pan(window, *s, s->PanX, s->PanY - step); return 0;
        case VK_DOWN: Pan(window, *s, s->PanX, s->PanY + step); return 0;
        default: return DefWindowProc(window, msg, wp, lp);
        }
    }
    default:
        return DefWindowProc(window, msg, wp, lp);
    }
}

} // namespace

bool RegisterGradientPreviewClass() {
    TWindowClass cls;
    cls.name = kGradientPreviewClass;
    cls.proc = PreviewProc;
    cls.cursor = LoadStandardCursor(TStandardCursor::Hand);
    return RegisterWindowClass(cls);
}

void UnregisterGradientPreviewClass() { UnregisterWindowClass(kGradientPreviewClass); }

TGradientPreviewState* GradientPreviewOf(HWindow window) {
    // The class check keeps another window's user data from being taken for a preview state.
    if (!window || GetWindowClassName(window) != kGradientPreviewClass) return nullptr;
    return reinterpret_cast<TGradientPreviewState*>(GetWindowUserData(window));
}

void BuildGradientPreview(TGradientPreviewState& s, const TGradientSample& sample) {
    const int iw = sample.Width, ih = sample.Height;
    // Rounded down so that rows need no padding: 203 columns become 200, or 600 bytes a row. An
    // image under 4 pixels wide gives 0 and so no picture.
    const int bw = std::min(s.Width, iw) / 4 * 4;
    const int bh = std::min(s.Height, ih);
    // A 120-pixel image in a 200-pixel container starts at 40; an image larger than the container
    // starts at 0.
    s.CentreX = std::max(0, (s.Width - iw) / 2);
    s.CentreY = std::max(0, (s.Height - ih) / 2);
    // The columns lost to rounding stay reachable by panning: an image 203 wide with 200 shown
    // allows offsets 0 to 3.
    s.PanX = std::clamp(s.PanX, 0, std::max(0, iw - bw));
    s.PanY = std::clamp(s.PanY, 0, std::max(0, ih - bh));
    // Comes before the size check, so an early return leaves no old picture behind.
    ClearGradientPreview(s);
    if (bw <= 0 || bh <= 0 || sample.Rgb.size() < static_cast<std::size_t>(iw) * ih * 3) return;
    s.Bits.resize(static_cast<std::size_t>(bw) * bh * 3); // 3·bw is a multiple of 4: no row padding
    for (int y = 0; y < bh; ++y) {
        const std::uint8_t* in = sample.Rgb.data() + (static_cast<std::size_t>(s.PanY + y) * iw + s.PanX) * 3;
        std::uint8_t* out = s.Bits.data() + static_cast<std::size_t>(y) * bw * 3;
        // The sample stores red first, the device bitmap blue first.
        for (int x = 0; x < bw; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
    s.Header = TBitmapInfoHeader{};
    s.Header.biWidth = bw;
    // A negative height marks the rows as top-down, the order in which they were copied.
    s.Header.biHeight = -bh;
    s.Header.biBitCount = 24;
}

void ClearGradientPreview(TGradientPreviewState& s) {
    s.Bits.clear();
    s.Header = TBitmapInfoHeader{};
    s.Header.biWidth = 0;
}
