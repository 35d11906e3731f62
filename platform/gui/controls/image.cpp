// Image: shows a picture that the owner draws into; the picture follows the
// control's size (the "Image" class).
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace {

// The bitmap belongs to the window through slot 0; the result is null before WM_CREATE and after
// WM_NCDESTROY.
TBitmap* Get(HWindow hwnd) { return reinterpret_cast<TBitmap*>(GetWindowExtra(hwnd, 0)); }

LResult ImageProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TBitmap()));
        return 0;
    case WM_NCDESTROY:
        delete Get(hwnd);
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    case WM_SIZE:
        if (TBitmap* b = Get(hwnd)) {
            TGuiRect r;
            GetClientRect(hwnd, &r);
            // Resizing only on a real change leaves the drawn picture alone when WM_SIZE repeats
            // the same size.
            if (b->width != r.Width() || b->height != r.Height())
                b->Resize(r.Width(), r.Height(), ColorToPixel(GetSysColor(COLOR_WINDOW)));
        }
        return 0;
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        if (TBitmap* b = Get(hwnd)) c->DrawBitmap(0, 0, *b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

// The class check matters because other classes keep different data in slot 0; an edit box has its
// TEdit there. The pointer stays owned by the control and dies with it. Drawing into the bitmap
// does not repaint the window, so the caller must invalidate it.
TBitmap* GetImageBitmap(HWindow image) {
    if (GetWindowClassName(image) != kImageClass) return nullptr;
    return Get(image);
}

void RegisterImageClass() {
    TWindowClass cls;
    cls.name = kImageClass;
    cls.proc = ImageProc;
    cls.windowExtra = sizeof(LParam);
    RegisterWindowClass(cls);
}
