/*
 * Lays out the setup dialog as an in-memory template, runs it modally and routes its messages. The
 * host record travels through the dialog's creation parameter to WM_INITDIALOG, where the opening
 * code takes it over. After that, button presses go to the command functions, which work on the
 * shared setup state rather than on arguments. Drawing resources must exist before the dialog
 * runs, since colour changes and button pictures use them.
 */
#include "ui/dialog/setup_dialog.h"

#include "platform/gui/controls.h"
#include "ui/dialog/about_box.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_commands.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/window_snap.h"

namespace {

// WS_VISIBLE is added here, so the styles in the template's list leave it out.
TDialogItem Item(const char* className, const char* text, int id, int x, int y, int cx, int cy,
                 std::uint32_t style) {
    TDialogItem item;
    item.className = className;
    item.text = text;
    item.id = id;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = style | WS_VISIBLE;
    return item;
}

// RDW_UPDATENOW paints before the call returns, so whatever the windows draw with must be ready by
// then. A window that does not exist is skipped.
void RepaintToolWindows() {
    for (HWindow w : {SetupState().PlayerWindow, SetupState().TimelineWindow})
        if (w) RedrawWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

} // namespace

const TDialogTemplate& SetupDialogTemplate() {
    // Built once on the first call; later calls return the same object, so the reference stays
    // valid.
    static const TDialogTemplate tmpl = [] {
        TDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
        t.cx = 208;
        t.cy = 196;
        t.caption = kSetupCaption;
        t.fontFace = "Helv";
        t.pointSize = 8;
        const std::uint32_t push = BS_PUSHBUTTON | WS_TABSTOP;
        // These buttons show a bitmap, which SetDialogButtonImages supplies later. Without
        // WS_TABSTOP the Tab key passes over them.
        const std::uint32_t image = BS_PUSHBUTTON | BS_BITMAP | BS_FLAT;
        // Positions are in dialog units. Paired picture buttons touch: Save starts at 6 and is 24
        // wide, so Load starts at 30.
        t.items = {
            Item(kButtonClass, "OK", IDOK, 10, 175, 40, 15, BS_DEFPUSHBUTTON | WS_TABSTOP),
            Item(kButtonClass, "Cancel", IDCANCEL, 55, 175, 40, 15, push),
            Item(kButtonClass, "Help", kSetupHelpId, 114, 174, 40, 15, push | BS_CENTER),
            Item(kButtonClass, "About", kSetupAboutId, 158, 174, 40, 15, push | BS_CENTER),
            Item(kButtonClass, "Save", kSetupSaveId, 6, 6, 24, 18, image),
            Item(kButtonClass, "Load", kSetupLoadId, 30, 6, 24, 18, image),
            Item(kButtonClass, "Undo", kSetupUndoId, 60, 6, 24, 18, image),
            Item(kButtonClass, "Redo", kSetupRedoId, 84, 6, 24, 18, image),
            Item(kButtonClass, "Reset", kSetupResetId, 114, 8, 40, 15, push),
        };
        return t;
    }();
    return tmpl;
}

LResult SetupDialogProc(HWindow dialog, unsigned message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // A failed opening ends with 0, the same result as Cancel, so the caller sees no
        // difference.
        if (!OpenSetupDialog(dialog, reinterpret_cast<TVideoHandle>(lParam))) EndDialog(dialog, 0);
        return 1;
    case WM_COMMAND:
        switch (LoWord(wParam)) {
        case IDOK:
            ConfirmSetupDialog();
            return 1;
        case IDCANCEL:
            CancelSetupDialog();
            return 1;
        case kSetupAboutId:
            RunAboutBox(dialog);
            return 1;
        case kSetupResetId:
            ResetSetupDialog();
            return 1;
        case kSetupHelpId:
            OpenUserGuide();
            return 1;
        case kSetupSaveId:
            SavePresetFromDialog();
            return 1;
        case kSetupLoadId:
            LoadPresetIntoDialog();
            return 1;
        case kSetupUndoId:
            UndoSetupEdit();
            return 1;
        case kSetupRedoId:
            RedoSetupEdit();
            return 1;
        case kRowLoadCommand:
            // The low word selected this case and the high word carries the parameter: for index
            // 63, wParam is 63 * 65536 + 46 = 4128814.
            RunRowLoadCommand(HiWord(wParam));
            return 1;
        default:
            return 0;
        }
    case WM_ACTIVATE:
        RedrawWindow(dialog, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return 1;
    case WM_SYSCOLORCHANGE:
        // New pens and brushes come first, because the repaint that follows is immediate and would
        // otherwise still use the old colours.
        RecreatePensAndBrushes();
        RepaintToolWindows();
        return 1;
    case WM_LBUTTONDOWN:
        // A click on the dialog's bare surface takes the focus away from the control that had it.
        SetFocus(dialog);
        return 0;
    case WM_EXITSIZEMOVE:
        SnapDialogToPlayer();
        return 0;
    default:
        return 0;
    }
}

LResult RunSetupDialog(TVideoHandle record, HWindow owner) {
    return DialogBoxIndirectParam(SetupDialogTemplate(), owner, SetupDialogProc, reinterpret_cast<LParam>(record));
}

void SetDialogButtonImages(HWindow dialog) {
    const TDrawResources& r = DrawResources();
    const struct {
        int Id;
        HBitmap Image;
    } images[] = {{kSetupSaveId, r.SaveImage},
                  {kSetupLoadId, r.LoadImage},
                  {kSetupUndoId, r.UndoImage},
                  {kSetupRedoId, r.RedoImage}};
    // A picture that is missing leaves its button as it was.
    for (const auto& i : images)
        if (i.Image) SendDlgItemMessage(dialog, i.Id, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(i.Image));
}
