// Progress bar: a sunken trough filled from the left in proportion to the
// position within the range; smooth or in blocks (the "msctls_progress32" class).
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <utility>
#include <algorithm>

namespace {

struct TProgress {
    int min = 0, max = 100, pos = 0, step = 10;
};

TProgress* Get(HWindow hwnd) { return reinterpret_cast<TProgress*>(GetWindowExtra(hwnd, 0)); }

// Stores a position clamped to the range and returns the former one, which is also the message
// result. The inner std::max keeps the upper bound from falling below the lower one, as std::clamp
// requires when a range is given in reverse.
int SetPos(HWindow hwnd, TProgress* p, int pos) {
    int old = p->pos;
    p->pos = std::clamp(pos, p->min, std::max(p->min, p->max));
    if (p->pos != old) InvalidateRect(hwnd, nullptr, false);
    return old;
}

LResult ProgressProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TProgress* p = Get(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TProgress()));
        return 0;
    case WM_NCDESTROY:
        delete p;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    if (!p) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        TBrush trough{RGBColor(230, 230, 230)};
        c->FillRect(r, &trough);
        TBrush frame{RGBColor(188, 188, 188)};
        c->FrameRect(r, &frame);
        // At least 1, so an empty range does not divide by zero.
        int span = std::max(1, p->max - p->min);
        TGuiRect inner = r.Inflate(-1, -1);
        // Multiplied as long long so that wide ranges do not overflow. With an inner width of 200
        // and position 25 in 0 to 100, w is 50.
        int w = static_cast<int>(static_cast<long long>(inner.Width()) * (p->pos - p->min) / span);
        TBrush bar{RGBColor(6, 176, 37)};
        if (GetWindowStyle(hwnd) & PBS_SMOOTH) {
            c->FillRect({inner.left, inner.top, inner.left + w, inner.bottom}, &bar);
        } else {
            // Blocks are two thirds as wide as the bar is high, with gaps of 2. For an inner
            // height of 18 and w of 50, they are 12 wide and start at 0, 14, 28 and 42; the last
            // is drawn whole to 54 and would be cut only at the inner right edge.
            int block = std::max(4, inner.Height() * 2 / 3);
            for (int x = inner.left; x + block <= inner.left + w + block - 1 && x < inner.left + w; x += block + 2)
                c->FillRect({x, inner.top, std::min(x + block, inner.right), inner.bottom}, &bar);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case PBM_SETRANGE: {
        LResult old = MakeLParam(p->min, p->max);
        p->min = XOfLParam(lp);
        p->max = YOfLParam(lp);
        // Fits the current position into the new range. The redraw below is still needed, because
        // the same position now fills a different share of the bar.
        SetPos(hwnd, p, p->pos);
        InvalidateRect(hwnd, nullptr, false);
        return old;
    }
    case PBM_SETPOS:
        return SetPos(hwnd, p, static_cast<int>(wp));
    case PBM_DELTAPOS:
        return SetPos(hwnd, p, p->pos + static_cast<int>(static_cast<std::intptr_t>(wp)));
    case PBM_SETSTEP:
        return std::exchange(p->step, static_cast<int>(wp));
    case PBM_STEPIT: {
        int next = p->pos + p->step;
        // Stepping past the end wraps by the excess: from 95 with step 10 in 0 to 100, next is 105
        // and becomes 5. Landing exactly on the maximum stays there.
        if (next > p->max) next = p->min + (next - p->max);
        return SetPos(hwnd, p, next);
    }
    case PBM_GETPOS:
        return p->pos;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterProgressBarClass() {
    TWindowClass cls;
    cls.name = kProgressBarClass;
    cls.proc = ProgressProc;
    cls.windowExtra = sizeof(LParam);
    RegisterWindowClass(cls);
}
