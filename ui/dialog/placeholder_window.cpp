/*
 * Fills the client area with the button face color on WM_PAINT and leaves all other messages to
 * the default handling, keeping no state.
 */
#include "ui/dialog/placeholder_window.h"

#include "platform/gui/syscolors.h"

LResult PlaceholderWindowProc(HWindow hwnd, unsigned message, WParam wParam, LParam lParam) {
    if (message == WM_PAINT) {
        TPaintStruct ps;
        HCanvas canvas = BeginPaint(hwnd, &ps);
        TGuiRect r;
        GetClientRect(hwnd, &r);
        if (canvas) canvas->FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
