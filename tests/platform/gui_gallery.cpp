// Opens a dialog with every standard control on the headless backend and saves
// its picture (default build/screens/gallery.png, or the path given).
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// GalleryTemplate gives these ids to its items, and kImage goes to a child window that main
// creates. main finds the controls again by the same numbers, so two controls in the dialog must
// not share one. Static labels get -1 because nothing looks them up.
enum : int {
    kOk = IDOK,
    kCancel = IDCANCEL,
    kSave = 1438,
    kLoad = 1439,
    kUndo = 1440,
    kRedo = 1441,
    kReset = 1017,
    kStopwatch = 34,
    kShowSource = 16,
    kAutoUpdate = 18,
    kPreview = 667,
    kNormalize = 668,
    kDisabledBox = 669,
    kValueEdit = 100,
    kReadOnlyEdit = 101,
    kCentredEdit = 102,
    kCombo = 110,
    kScroll = 120,
    kProgress = 130,
    kObjects = 140,
    kPanel = 150,
    kImage = 151,
    kStatus = 160,
    kButtonsGroup = 170,
    kOptionsGroup = 171,
    kValuesGroup = 172,
};

// Pixels an icon leaves unpainted keep this colour. No pen or brush of the icons may use exactly
// this value, or its strokes would vanish with the background.
constexpr TColor kKey = RGBColor(255, 0, 255); // transparent key of the button pictures

// The bitmap starts out filled with the key colour, so an icon only paints its shape. The handle
// passes through the icon functions to main, which deletes it at the end.
HBitmap NewIcon() { return CreateBitmap(24, 23, kKey); }

// Body, label and shutter overlap and are painted in that order, each covering part of the one
// before.
HBitmap SaveIcon() {
    HBitmap b = NewIcon();
    TCanvas c(b);
    TPen pen{PS_SOLID, 1, RGBColor(30, 60, 110)};
    TBrush body{RGBColor(70, 120, 190)}, label{RGBColor(245, 245, 245)}, shutter{RGBColor(200, 205, 215)};
    c.SelectPen(&pen);
    c.SelectBrush(&body);
    c.RoundRect(4, 3, 21, 20, 3, 3);
    c.SelectBrush(&label);
    c.Rectangle(7, 3, 18, 10);
    c.SelectBrush(&shutter);
    c.Rectangle(8, 13, 17, 20);
    return b;
}

HBitmap LoadIcon() {
    HBitmap b = NewIcon();
    TCanvas c(b);
    TPen pen{PS_SOLID, 1, RGBColor(160, 110, 20)};
    TBrush back{RGBColor(235, 180, 60)}, front{RGBColor(250, 210, 100)};
    c.SelectPen(&pen);
    c.SelectBrush(&back);
    // The outline runs along y 6 to x 9, then slopes down to y 8 at x 11. That step forms the
    // folder's tab.
    TPoint tab[] = {{3, 6}, {9, 6}, {11, 8}, {20, 8}, {20, 18}, {3, 18}};
    c.Polygon(tab, 6);
    c.SelectBrush(&front);
    // The flap shares the bottom edge of the back, x 3 to 20 at y 18, but its top edge is shifted
    // right, which makes the folder look open.
    TPoint flap[] = {{3, 18}, {6, 11}, {22, 11}, {20, 18}};
    c.Polygon(flap, 4);
    return b;
}

// One drawing serves both directions: redo negates the cosine, which mirrors the arc about x 12,
// and moves the head to the other side.
HBitmap ArrowIcon(bool redo) {
    HBitmap b = NewIcon();
    TCanvas c(b);
    TPen pen{PS_SOLID, 2, RGBColor(40, 120, 60)};
    c.SelectPen(&pen);
    c.SelectBrush(GetStockBrush(TStockBrush::Null));
    // A half ring with an arrow head.
    for (int a = 0; a <= 180; a += 12) {
        // Sixteen points, 12 degrees apart, approximate the half ring. For undo the arc starts at
        // (18, 13) and ends at (6, 13); for redo it runs the other way. The sine is subtracted
        // because y grows downwards.
        double r = a * 3.14159265358979 / 180.0;
        int x = 12 + static_cast<int>(std::lround(6 * std::cos(r) * (redo ? -1 : 1)));
        int y = 13 - static_cast<int>(std::lround(6 * std::sin(r)));
        if (a == 0) c.MoveTo(x, y);
        else c.LineTo(x, y);
    }
    TBrush head{RGBColor(40, 120, 60)};
    TPen thin{PS_SOLID, 1, RGBColor(40, 120, 60)};
    c.SelectPen(&thin);
    c.SelectBrush(&head);
    // The head sits where the arc ended, x 6 for undo and x 18 for redo, and points down from y 13
    // to y 18.
    int x = redo ? 18 : 6;
    TPoint tip[] = {{x - 4, 13}, {x + 4, 13}, {x, 18}};
    c.Polygon(tip, 3);
    return b;
}

HBitmap SourceIcon() {
    // This picture goes on a smaller button than the tool bar icons, so it makes its own 16 by 11
    // bitmap with the same key colour instead of calling NewIcon.
    HBitmap b = CreateBitmap(16, 11, kKey);
    TCanvas c(b);
    TPen pen{PS_SOLID, 1, RGBColor(60, 60, 60)};
    TBrush film{RGBColor(90, 150, 210)};
    c.SelectPen(&pen);
    c.SelectBrush(&film);
    c.Rectangle(1, 1, 15, 10);
    TBrush sun{RGBColor(250, 220, 80)};
    c.SelectBrush(&sun);
    c.Ellipse(9, 2, 13, 6);
    return b;
}

// Draws the owner-drawn button and accepts WM_INITDIALOG; other messages return 0, meaning not
// handled. The control id is not checked for WM_DRAWITEM, because kStopwatch is the one item with
// BS_OWNERDRAW. A second such button would get a stopwatch too.
LResult GalleryProc(HWindow dlg, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_DRAWITEM) {
        // The owner-drawn "Keyframing" button: a stopwatch.
        auto* dis = reinterpret_cast<TDrawItemStruct*>(lp);
        TCanvas& c = *dis->hdc;
        TGuiRect r = dis->rcItem;
        c.DrawFrameControl(r, DFCS_BUTTONPUSH | ((dis->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
        // The centre is moved one pixel down to leave room for the crown above the face.
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2 + 1;
        TPen pen{PS_SOLID, 1, RGBColor(40, 40, 40)};
        TBrush face{RGBColor(255, 255, 255)};
        c.SelectPen(&pen);
        c.SelectBrush(&face);
        // The extents are uneven, -6 and +7, because the right and bottom edges are exclusive: the
        // face is 13 pixels across with (cx, cy) in the middle.
        c.Ellipse(cx - 6, cy - 6, cx + 7, cy + 7);
        c.MoveTo(cx, cy);
        c.LineTo(cx, cy - 5);
        // LineTo left the current position at the tip of the first hand, so the second must start
        // from the centre again.
        c.MoveTo(cx, cy);
        c.LineTo(cx + 4, cy);
        TBrush crown{RGBColor(40, 40, 40)};
        c.FillRect({cx - 1, cy - 9, cx + 2, cy - 6}, &crown);
        return 1;
    }
    (void)dlg;
    (void)wp;
    return msg == WM_INITDIALOG ? 1 : 0;
}

// Positions and sizes are in dialog units, which the dialog font scales to pixels. The order of
// the items is also the Tab order, so moving a line changes keyboard navigation.
TDialogTemplate GalleryTemplate() {
    // Labels, groups and display-only controls take v; controls that the Tab key should stop at
    // take tab.
    const std::uint32_t v = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP;
    TDialogTemplate t;
    t.caption = "Orvanne Vitrelle - Control Gallery";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.x = 20;
    t.y = 12;
    t.cx = 330;
    t.cy = 236;
    t.fontFace = "Helv";
    t.items = {
        // Tool bar row.
        {kButtonClass, "Save", kSave, 6, 6, 24, 18, tab | BS_BITMAP | BS_FLAT},
        {kButtonClass, "Load", kLoad, 30, 6, 24, 18, tab | BS_BITMAP | BS_FLAT},
        {kButtonClass, "Undo", kUndo, 60, 6, 24, 18, tab | BS_BITMAP | BS_FLAT},
        {kButtonClass, "Redo", kRedo, 84, 6, 24, 18, tab | BS_BITMAP | BS_FLAT | WS_DISABLED},
        {kButtonClass, "Reset", kReset, 114, 8, 40, 15, tab},
        {kButtonClass, "", kStopwatch, 160, 8, 16, 15, tab | BS_OWNERDRAW},
        {kButtonClass, "", kShowSource, 180, 8, 22, 15, tab | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP},
        {kComboBoxClass, "", kCombo, 210, 9, 112, 13, tab | CBS_DROPDOWNLIST},

        // Options.
        {kButtonClass, "Options", kOptionsGroup, 6, 30, 150, 70, v | BS_GROUPBOX},
        {kButtonClass, "Show Preview", kPreview, 14, 43, 110, 12, tab | BS_AUTOCHECKBOX},
        {kButtonClass, "Normalize Axis", kNormalize, 14, 57, 110, 12, tab | BS_AUTOCHECKBOX},
        {kButtonClass, "Auto Update", kAutoUpdate, 14, 71, 110, 12, tab | BS_AUTOCHECKBOX},
        {kButtonClass, "Rose Type 2 (not available)", kDisabledBox, 14, 85, 130, 12, tab | BS_AUTOCHECKBOX | WS_DISABLED},

        // Values.
        {kButtonClass, "Values", kValuesGroup, 164, 30, 158, 70, v | BS_GROUPBOX},
        {kStaticClass, "Refraction:", -1, 172, 45, 50, 10, v | SS_NOPREFIX},
        {kEditClass, "12.50", kValueEdit, 226, 43, 60, 13, tab | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {kStaticClass, "Width:", -1, 172, 61, 50, 10, v | SS_NOPREFIX},
        {kEditClass, "Width: 1000", kReadOnlyEdit, 226, 59, 60, 13, tab | ES_READONLY, WS_EX_CLIENTEDGE},
        {kStaticClass, "Frame:", -1, 172, 77, 50, 10, v | SS_NOPREFIX},
        {kEditClass, "0:01:05:07", kCentredEdit, 226, 75, 60, 13, tab | ES_CENTER, WS_EX_CLIENTEDGE},
        {kScrollBarClass, "", kScroll, 296, 41, 10, 50, v | SBS_VERT},

        // Objects and preview.
        {kStaticClass, "Objects:", -1, 6, 106, 80, 10, v | SS_NOPREFIX},
        {kScrollBoxClass, "", kObjects, 6, 117, 110, 70, v, WS_EX_CLIENTEDGE},
        {kPanelClass, "", kPanel, 124, 106, 198, 81, v | PNS_LOWERED},

        // Progress and the command buttons.
        {kStaticClass, "Rendering preview frame 42 of 120...", -1, 6, 194, 200, 10, v | SS_NOPREFIX | SS_ENDELLIPSIS},
        {kProgressBarClass, "", kProgress, 6, 205, 150, 8, v | PBS_SMOOTH},
        {kButtonClass, "OK", kOk, 222, 200, 48, 15, tab | BS_DEFPUSHBUTTON},
        {kButtonClass, "Cancel", kCancel, 274, 200, 48, 15, tab},
        {kStatusBarClass, "", kStatus, 0, 0, 10, 10, v | SBARS_SIZEGRIP},
    };
    return t;
}

// Turns the cube about the vertical axis, then about the horizontal one, and drops the depth, so
// there is no perspective. It paints the bitmap only; the caller has to invalidate the window that
// shows it.
void DrawWireFrame(TBitmap& picture) {
    TCanvas c(&picture);
    TBrush bg{RGBColor(255, 255, 255)};
    c.FillRect({0, 0, picture.width, picture.height}, &bg);
    // A rotated cube in wire frame, as the model preview draws it.
    const double pts[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Four edges of the face at z -1, four of the face at z 1, then the four that join them.
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    double ay = 0.6, ax = 0.45;
    // A corner lies at most the square root of 3, about 1.73, from the centre. Times 0.28 that is
    // 0.485 of the shorter side, so the cube stays inside the picture at any angle.
    double scale = std::min(picture.width, picture.height) * 0.28;
    TPoint screen[8];
    for (int i = 0; i < 8; ++i) {
        double x = pts[i][0], y = pts[i][1], z = pts[i][2];
        // In a 100 by 100 picture the scale is 28. Corner (-1, -1, -1) gives x1 = -1.39, z1 =
        // -0.26 and y1 = -0.79, which lands at pixel (11, 72).
        double x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
        double y1 = y * std::cos(ax) - z1 * std::sin(ax);
        screen[i] = {picture.width / 2 + static_cast<int>(std::lround(x1 * scale)),
                     picture.height / 2 - static_cast<int>(std::lround(y1 * scale))};
    }
    TPen pen{PS_SOLID, 1, RGBColor(0, 0, 0)};
    c.SelectPen(&pen);
    for (auto& e : edges) {
        c.MoveTo(screen[e[0]].x, screen[e[0]].y);
        c.LineTo(screen[e[1]].x, screen[e[1]].y);
    }
}

} // namespace

int main(int argc, char** argv) {
    // This comes before the first window system call, and the final 1 replaces a value already in
    // the environment.
    setenv("VITRELLE_GUI", "headless", 1);
    std::string out = argc > 1 ? argv[1] : "build/screens/gallery.png";
    // The order matters: the BM_SETIMAGE calls below pick the icons by index. The handles stay
    // with main and must live as long as the buttons show them.
    HBitmap icons[] = {SaveIcon(), LoadIcon(), ArrowIcon(false), ArrowIcon(true), SourceIcon()};
    HWindow dlg = CreateDialogIndirectParam(GalleryTemplate(), nullptr, GalleryProc);
    if (!dlg) return 1;
    SendDlgItemMessage(dlg, kSave, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(icons[0]));
    SendDlgItemMessage(dlg, kLoad, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(icons[1]));
    SendDlgItemMessage(dlg, kUndo, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(icons[2]));
    SendDlgItemMessage(dlg, kRedo, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(icons[3]));
    SendDlgItemMessage(dlg, kShowSource, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(icons[4]));
    CheckDlgButton(dlg, kPreview, BST_CHECKED);
    CheckDlgButton(dlg, kAutoUpdate, BST_CHECKED);
    // Checked although disabled, so that the picture shows that combination; Normalize Axis stays
    // clear to show an empty box.
    CheckDlgButton(dlg, kDisabledBox, BST_CHECKED);
    for (const char* s : {"Ellipse", "Square", "Torus", "Frame", "Droplet", "3D Object"})
        SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
    // The index counts from zero, so 5 selects "3D Object", the last of the six strings just
    // added.
    SendDlgItemMessage(dlg, kCombo, CB_SETCURSEL, 5);
    // Range 0 to 99 with a page of 25 lets the position go up to 99 - 25 + 1 = 75, so 30 is valid.
    SetScrollInfo(GetDlgItem(dlg, kScroll), {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 25, 30, 0});
    SendDlgItemMessage(dlg, kProgress, PBM_SETRANGE, 0, MakeLParam(0, 100));
    SendDlgItemMessage(dlg, kProgress, PBM_SETPOS, 35);

    HWindow objects = GetDlgItem(dlg, kObjects);
    HFont font = GetDialogFont(dlg);
    const char* names[] = {"Cube", "Pyramid", "Object 3", "Wheel", "Spokes", "Hub"};
    for (int i = 0; i < 6; ++i) {
        // These coordinates are pixels, unlike the template's. Rows are 20 apart and 18 high, so
        // the last box covers y 102 to 120.
        HWindow box = CreateWindowEx(0, kButtonClass, names[i], WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 2 + 20 * i, 120,
                                     18, objects, 1000 + i);
        SendMessage(box, WM_SETFONT, reinterpret_cast<WParam>(font), 0);
        // "Object 3" stays unchecked so that the list shows both states.
        if (i != 2) SendMessage(box, BM_SETCHECK, BST_CHECKED);
    }
    // Sent once, after all the boxes exist, so the scroll box can take them all into account.
    SendMessage(objects, SBXM_UPDATE);

    // The panel holds labels and the preview image, as the model dialog does.
    HWindow panel = GetDlgItem(dlg, kPanel);
    TGuiRect pr;
    GetClientRect(panel, &pr);
    const char* stats[] = {"Meshes Count..........  6", "Vertex Count............  1432", "Triangles Count........  2860"};
    for (int i = 0; i < 3; ++i) {
        HWindow label = CreateWindowEx(0, kLabelClass, stats[i], WS_CHILD | WS_VISIBLE, 8, 10 + 20 * i, 200, 16, panel, 0);
        SendMessage(label, WM_SETFONT, reinterpret_cast<WParam>(font), 0);
    }
    // Starting 130 from the right with a width of 124 leaves 6 pixels free there, matching the 6
    // above and below.
    HWindow image = CreateWindowEx(WS_EX_STATICEDGE, kImageClass, "", WS_CHILD | WS_VISIBLE, pr.right - 130, 6, 124,
                                   pr.Height() - 12, panel, kImage);
    // The drawing goes straight into the control's bitmap, which the window does not notice by
    // itself; hence the InvalidateRect that follows.
    DrawWireFrame(*GetImageBitmap(image));
    InvalidateRect(image, nullptr, false);

    HWindow status = GetDlgItem(dlg, kStatus);
    SendMessage(status, WM_SETFONT, reinterpret_cast<WParam>(font), 0);
    TGuiRect sr;
    GetClientRect(status, &sr);
    // These are right edges, not widths, and -1 extends the last part to the end. A bar 500 wide
    // gets edges 200, 310 and 390, so parts of 200, 110, 80 and 110.
    const int edges[] = {sr.right - 300, sr.right - 190, sr.right - 110, -1};
    SendMessage(status, SB_SETPARTS, 4, reinterpret_cast<LParam>(edges));
    SendMessage(status, SB_SETTEXT, 1, reinterpret_cast<LParam>("Mem Load: 42 %"));
    SendMessage(status, SB_SETTEXT, 2, reinterpret_cast<LParam>("320 x 240"));
    SendMessage(status, SB_SETTEXT, 3, reinterpret_cast<LParam>("62.5 %"));
    SendMessage(status, SB_SETTEXT, 0, reinterpret_cast<LParam>("Ready"));

    // A tooltip over the Save button, and the focus in the value field.
    HWindow tip = CreateWindowEx(WS_EX_TOPMOST, kToolTipClass, "", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, dlg);
    SendMessage(tip, WM_SETFONT, reinterpret_cast<WParam>(font), 0);
    TToolInfo ti;
    ti.hwnd = dlg;
    // The tool is identified by the Reset button's window handle; the mouse is moved over that
    // same button below.
    ti.id = reinterpret_cast<std::uintptr_t>(GetDlgItem(dlg, kReset));
    ti.text = "Reset all parameters";
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LParam>(&ti));
    SetFocus(GetDlgItem(dlg, kValueEdit));
    // 0 to -1 selects the whole text, so the picture shows the highlight.
    SendDlgItemMessage(dlg, kValueEdit, EM_SETSEL, 0, -1);
    PumpMessages();
    HeadlessMouseMove(GetDlgItem(dlg, kReset), {40, 4});
    // The delay is virtual time, so nothing waits. The move must come first to start the delay,
    // and the pump afterwards delivers the timer that has fallen due.
    HeadlessAdvanceClock(kToolTipDelay);
    PumpMessages();

    // The dialog with its tooltip, cut from the screen.
    TBitmap screen = CaptureScreenImage();
    TGuiRect wr;
    GetWindowRect(dlg, &wr);
    // The 12 pixel border keeps what sticks out of the dialog, such as the tooltip. The
    // intersection keeps the copy below inside the screen bitmap: a left edge at 5 would become -7
    // and is cut to 0.
    TGuiRect cut = wr.Inflate(12, 12).Intersect({0, 0, screen.width, screen.height});
    TBitmap picture(cut.Width(), cut.Height());
    for (int y = 0; y < cut.Height(); ++y)
        for (int x = 0; x < cut.Width(); ++x) picture.Row(y)[x] = screen.At(cut.left + x, cut.top + y);
    bool ok = SaveBitmapPng(out, picture);
    std::printf("%s %s\n", ok ? "saved" : "could not save", out.c_str());
    // The windows go first, so no button still refers to an icon when it is deleted.
    ShutdownGui();
    for (HBitmap b : icons) DeleteObject(b);
    return ok ? 0 : 1;
}
