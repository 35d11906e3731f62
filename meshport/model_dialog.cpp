/*
 * Extends the platform's open dialog with a panel that lists a model's objects, merges the ticked
 * ones into a figure and previews it as a wire frame. Execute runs the dialog, and HookProc ties
 * the panel to this object and passes its messages to Handle. A new file goes through SelectFile,
 * which replaces Reader, then RebuildObjectList, which resets Ticked, then RebuildFigure, which
 * fills Merged and its scaled copy Preview. That order matters, because the merge reads Ticked
 * against Reader's meshes. Ticks and centring enter at RebuildFigure, while view options only
 * redraw.
 */
#include "meshport/model_dialog.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "meshport/file3ds.h"
#include "meshport/message.h"
#include "meshport/vrml_reader.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintptr_t kRotateTimer = 1;
// Each type names the patterns it lists.
constexpr const char* kFilter = "3DS files (*.3ds)|*.3ds|VRML files (*.vrl;*.wrl;*.vrml)|*.vrl;*.wrl;*.vrml";
// The order must follow the values of TCentring, because the combo box index is cast to that type
// and back.
constexpr const char* kCentringNames[] = {"Do not  Center", "MiniMax Center", "Average Center"};

// Layout of the extra area in pixels. It sits to the right of the file list,
// which grows downwards by kGrow so that the preview gets a square of its own.
constexpr int kGrow = 170;
constexpr int kGap = 8;
constexpr int kListColumn = 216; // statistics and object list
constexpr int kObjectListWidth = 200;
constexpr int kStatisticHeight = 116;
constexpr int kOptionHeight = 128;
// Box i starts at 2 + 20 * i, so the third one is at 42; with a height of 18 this leaves 2 pixels
// between boxes.
constexpr int kRowPitch = 20; // object check boxes, 20 pixels apart from top 2
constexpr int kScrollBarWidth = 17;

void Alert(const std::string& text) { MeshportAlert(TMeshportAlert::Plain, text, ""); }

// GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
// parent. Only the corner is converted, as the size stays the same: a 50 by 20 child at (300, 200)
// in a parent whose client area starts at (250, 150) gives (50, 50, 100, 70).
TGuiRect ChildRect(HWindow parent, HWindow child) {
    TGuiRect r;
    GetWindowRect(child, &r);
    TPoint corner{r.left, r.top};
    ScreenToClient(parent, &corner);
    return {corner.x, corner.y, corner.x + r.Width(), corner.y + r.Height()};
}

// Searches depth first, because most controls sit inside sub-panels and are not direct children of
// the panel. The first match wins, so an id must be unique within the whole panel.
HWindow FindControl(HWindow parent, int id) {
    for (HWindow child : GetChildren(parent)) {
        if (GetDlgCtrlID(child) == id) return child;
        if (HWindow inner = FindControl(child, id)) return inner;
    }
    return nullptr;
}

} // namespace

TOpen3DSDialog::TOpen3DSDialog() {
    // The extra area is sized in PlaceAroundFileList; the template only asks for it.
    Template.cx = 0;
    Template.cy = 0;
}

TOpen3DSDialog::~TOpen3DSDialog() {
    ReleaseFigure(Merged);
    ReleaseFigure(Preview);
}

// Returns false on cancel and leaves FileName as it was. Merged may still hold the figure last
// previewed, so a caller has to go by the result and not by the figure.
bool TOpen3DSDialog::Execute(HWindow owner) {
    Request = TOpenFileName{};
    Request.owner = owner;
    Request.filters = ParseFilterString(kFilter);
    Request.initialDir = InitialDir;
    Request.title = "Open Model";
    Request.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE |
                    OFN_ENABLEHOOK;
    Request.tmpl = &Template;
    Request.hook = HookProc;
    Request.custData = reinterpret_cast<LParam>(this);
    const bool chosen = GetOpenFileName(Request);
    // The windows went away with the dialog. Clearing the handles before the SelectFile below
    // makes it rebuild only the data: Control then answers null, and there are no old check boxes
    // left to destroy.
    PanelWindow = nullptr;
    ObjectChecks.clear();
    TimerOn = false;
    if (!chosen) return false;
    FileName = Request.file;
    // A name typed into the name field never changed the selection: read it now,
    // with every object ticked, rather than hand back the figure of another file.
    if (FileName != Loaded) SelectFile(FileName);
    return true;
}

HWindow TOpen3DSDialog::Control(int id) const { return PanelWindow ? FindControl(PanelWindow, id) : nullptr; }

// Numbers are 1-based, as in the check box ids and in the names given to unnamed objects.
HWindow TOpen3DSDialog::ObjectCheck(int number) const {
    return number >= 1 && number <= static_cast<int>(ObjectChecks.size()) ? ObjectChecks[static_cast<std::size_t>(number - 1)]
                                                                          : nullptr;
}

bool TOpen3DSDialog::Checked(int id) const {
    return SendMessage(Control(id), BM_GETCHECK) == BST_CHECKED;
}

// The platform calls this with a window and no object. The object's address arrives once, in the
// custData of the request that comes with WM_INITDIALOG, and is kept as the panel's user data for
// every later message.
LResult TOpen3DSDialog::HookProc(HWindow panel, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_INITDIALOG) {
        auto* request = reinterpret_cast<TOpenFileName*>(lp);
        auto* self = reinterpret_cast<TOpen3DSDialog*>(request->custData);
        SetWindowUserData(panel, reinterpret_cast<LParam>(self));
        // The order of these steps is fixed. Control searches PanelWindow, the layout needs the
        // controls to exist, the check boxes take their width from the placed scroll box, and the
        // preview draws into the placed image.
        self->PanelWindow = panel;
        self->CreateControls();
        self->PlaceAroundFileList();
        self->RebuildObjectList();
        self->RebuildFigure();
        return 1;
    }
    auto* self = reinterpret_cast<TOpen3DSDialog*>(GetWindowUserData(panel));
    // Messages that arrive before WM_INITDIALOG find no object, and those after Execute has
    // cleared PanelWindow no longer match; both are answered with 0.
    return self && self->PanelWindow == panel ? self->Handle(msg, wp, lp) : 0;
}

LResult TOpen3DSDialog::Handle(unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_NOTIFY: {
        const auto* note = reinterpret_cast<const TOfNotify*>(lp);
        if (note && note->hdr.code == CDN_SELCHANGE) {
            std::string path;
            // The question goes to the parent because the file list belongs to the dialog and not
            // to this panel. An empty answer or a folder is ignored by SelectFile.
            SendMessage(GetParent(PanelWindow), CDM_GETFILEPATH, 0, reinterpret_cast<LParam>(&path));
            SelectFile(path);
        }
        return 0;
    }
    case WM_COMMAND: {
        const int id = LoWord(wp);
        const unsigned code = HiWord(wp);
        // The check boxes are made at run time, so their ids are tested as a range before the
        // fixed ones. With 3 objects, base + 1 to base + 3 are accepted, and base + 2 belongs to
        // Ticked[1].
        if (id > kObjCheckBaseId && id <= kObjCheckBaseId + ObjectCount()) {
            if (code == BN_CLICKED) {
                Ticked[static_cast<std::size_t>(id - kObjCheckBaseId - 1)] = Checked(id);
                RebuildFigure();
            }
            return 1;
        }
        switch (id) {
        case kCheckPreviewId:
        case kNormAxisId:
            if (code == BN_CLICKED) {
                ShowPreview = Checked(kCheckPreviewId);
                NormalizeAxis = Checked(kNormAxisId);
                // These two options change only how the figure is drawn, so Merged and Preview can
                // stay as they are.
                DrawPreview();
            }
            return 1;
        case kRotateXId:
        case kRotateYId:
        case kRotateZId:
            if (code == BN_CLICKED) {
                // Relies on the ids for X, Y and Z being consecutive; CreateControls and the
                // numbering of the axes in Rotate do too.
                Rotate[id - kRotateXId] = Checked(id);
                UpdateTimer();
            }
            return 1;
        case kComboId:
            if (code == CBN_SELCHANGE) {
                const auto index = SendMessage(Control(kComboId), CB_GETCURSEL);
                // Clamping keeps the cast within the three modes: a negative index, as for no
                // selection, becomes 0.
                CentringMode = static_cast<TCentring>(std::clamp<LResult>(index, 0, 2));
                RebuildFigure();
            }
            return 1;
        case kSelAllId:
        case kDeSelAllId:
        case kInvAllId:
            if (code == BN_CLICKED) SetAllObjects(id);
            return 1;
        default:
            return 0;
        }
    }
    case WM_TIMER:
        if (wp != kRotateTimer) return 0;
        // The angles add up and are not reset when a box is cleared, so ticking it again goes on
        // from the same position. SelectFile sets them back to zero.
        if (Rotate[0]) PreviewAngles.X += kPreviewAngleStep;
        if (Rotate[1]) PreviewAngles.Y += kPreviewAngleStep;
        if (Rotate[2]) PreviewAngles.Z += kPreviewAngleStep;
        DrawPreview();
        return 1;
    case WM_DESTROY:
        if (TimerOn) KillTimer(PanelWindow, kRotateTimer);
        TimerOn = false;
        return 0;
    default:
        return 0;
    }
}

void TOpen3DSDialog::CreateControls() {
    HWindow panel = PanelWindow;
    HFont font = GetDialogFont(panel);
    // Each control starts at a placeholder position and size, which PlaceAroundFileList replaces.
    // The parent chosen here matters there, since a control's coordinates count from its parent's
    // corner.
    auto make = [&](HWindow parent, const char* cls, const std::string& text, std::uint32_t style, int id,
                    std::uint32_t exStyle = 0) {
        HWindow w = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent, id);
        SendMessage(w, WM_SETFONT, reinterpret_cast<WParam>(font), 0);
        return w;
    };
    HWindow stats = make(panel, kPanelClass, "", PNS_RAISED, kStatisticPanelId);
    make(stats, kLabelClass, "Statistics", 0, kStatisticTitleId);
    make(stats, kLabelClass, "", 0, kStatisticFileId);
    make(stats, kLabelClass, "", 0, kMeshCountLabelId);
    make(stats, kLabelClass, "", 0, kVertexCountLabelId);
    make(stats, kLabelClass, "", 0, kTriangleCountLabelId);

    make(panel, kScrollBoxClass, "", 0, kScrollBoxId, WS_EX_CLIENTEDGE);

    HWindow picture = make(panel, kPanelClass, "", PNS_LOWERED, kPicturePanelId);
    HWindow paint = make(picture, kPanelClass, "", 0, kPaintPanelId);
    make(paint, kImageClass, "", 0, kPaintImageId);

    HWindow options = make(panel, kPanelClass, "", PNS_RAISED, kOptionPanelId);
    make(options, kButtonClass, "Show Preview", BS_AUTOCHECKBOX | WS_TABSTOP, kCheckPreviewId);
    make(options, kButtonClass, "Normalize Axis", BS_AUTOCHECKBOX | WS_TABSTOP, kNormAxisId);
    make(options, kButtonClass, " Rotate Axis", BS_GROUPBOX, kRotateAxisBoxId);
    make(options, kButtonClass, "X", BS_AUTOCHECKBOX | WS_TABSTOP, kRotateXId);
    make(options, kButtonClass, "Y", BS_AUTOCHECKBOX | WS_TABSTOP, kRotateYId);
    make(options, kButtonClass, "Z", BS_AUTOCHECKBOX | WS_TABSTOP, kRotateZId);
    HWindow combo = make(options, kComboBoxClass, "", CBS_DROPDOWNLIST | WS_TABSTOP, kComboId);
    for (const char* name : kCentringNames) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LParam>(name));
    make(options, kButtonClass, "Select All", BS_PUSHBUTTON | WS_TABSTOP, kSelAllId);
    make(options, kButtonClass, "Deselect All", BS_PUSHBUTTON | WS_TABSTOP, kDeSelAllId);
    make(options, kButtonClass, "Invert Selection", BS_PUSHBUTTON | WS_TABSTOP, kInvAllId);

    // The options live in members that outlast a run of the dialog, so opening it again shows the
    // earlier choices.
    SendMessage(Control(kCheckPreviewId), BM_SETCHECK, ShowPreview ? BST_CHECKED : BST_UNCHECKED);
    SendMessage(Control(kNormAxisId), BM_SETCHECK, NormalizeAxis ? BST_CHECKED : BST_UNCHECKED);
    for (int axis = 0; axis < 3; ++axis)
        SendMessage(Control(kRotateXId + axis), BM_SETCHECK, Rotate[axis] ? BST_CHECKED : BST_UNCHECKED);
    SendMessage(combo, CB_SETCURSEL, static_cast<WParam>(CentringMode));
}

void TOpen3DSDialog::PlaceAroundFileList() {
    HWindow dialog = GetParent(PanelWindow);
    HWindow list = GetDlgItem(dialog, kFileListId);
    if (!dialog || !list) return;
    TGuiRect client;
    GetClientRect(dialog, &client);
    // Has to be read before the dialog is resized: the panel is later placed at this old right
    // edge.
    const int standardWidth = client.Width();
    const int height = client.Height() + kGrow;

    // The file list grows; the rows below it move down with the dialog's bottom.
    const TGuiRect listRect = ChildRect(dialog, list);
    // The list is measured before it grows, because its old bottom decides which controls move
    // down. Those that start above that bottom, such as the ones beside the list, stay put, and
    // the panel gets its own place at the end.
    for (HWindow child : GetChildren(dialog)) {
        if (child == PanelWindow || child == list) continue;
        const TGuiRect r = ChildRect(dialog, child);
        if (r.top >= listRect.bottom) MoveWindow(child, r.left, r.top + kGrow, r.Width(), r.Height(), false);
    }
    MoveWindow(list, listRect.left, listRect.top, listRect.Width(), listRect.Height() + kGrow, false);

    // Right of the file list: statistics over the object list, the preview over the options.
    const int preview = height - 3 * kGap - kOptionHeight;
    // The preview is a square with the height left over by the options and three gaps. A height of
    // 470 gives 470 - 24 - 128 = 318, and the panel is then 224 + 318 + 11 = 553 wide.
    const int previewLeft = kListColumn + kGap;
    const int width = previewLeft + preview + kGap + 3;
    auto place = [&](int id, int x, int y, int w, int h) { MoveWindow(Control(id), x, y, w, h, false); };
    place(kStatisticPanelId, 0, kGap, kListColumn, kStatisticHeight);
    place(kStatisticTitleId, 10, 10, kListColumn - 20, 18);
    place(kStatisticFileId, 10, 28, kListColumn - 20, 18);
    place(kMeshCountLabelId, 10, 50, kListColumn - 20, 18);
    place(kVertexCountLabelId, 10, 70, kListColumn - 20, 18);
    place(kTriangleCountLabelId, 10, 90, kListColumn - 20, 18);
    const int listTop = kGap + kStatisticHeight + kGap;
    place(kScrollBoxId, (kListColumn - kObjectListWidth) / 2, listTop, kObjectListWidth, height - listTop - kGap);
    place(kPicturePanelId, previewLeft, kGap, preview, preview);
    place(kPaintPanelId, 2, 2, preview - 4, preview - 4);
    place(kPaintImageId, 0, 0, preview - 4, preview - 4);
    place(kOptionPanelId, previewLeft, height - kGap - kOptionHeight, preview, kOptionHeight);
    // The right column is 130 wide and ends 12 pixels before the edge. For a preview of 318 it
    // starts at 176, which leaves the left check boxes 156 pixels, from 12 to 168.
    const int right = preview - 12 - 130;
    place(kCheckPreviewId, 12, 10, right - 20, 20);
    place(kNormAxisId, 12, 32, right - 20, 20);
    place(kRotateAxisBoxId, 10, 58, right - 20, 58);
    place(kRotateXId, 22, 82, 38, 20);
    place(kRotateYId, 64, 82, 38, 20);
    place(kRotateZId, 106, 82, 38, 20);
    place(kComboId, right, 10, 130, 22);
    place(kSelAllId, right, 38, 130, 24);
    place(kDeSelAllId, right, 66, 130, 24);
    place(kInvAllId, right, 94, 130, 24);
    MoveWindow(PanelWindow, standardWidth, 0, width, height, false);

    // The dialog takes its new size, centred where it was centred before.
    TGuiRect frame;
    GetWindowRect(dialog, &frame);
    const TGuiRect insets = GetNonClientInsets(dialog);
    const int frameWidth = standardWidth + width + insets.left + insets.right;
    const int frameHeight = height + insets.top + insets.bottom;
    const TSize screen = GetScreenSize();
    // Moving left by half the growth keeps the centre: a frame at 400 that grows from 600 to 1100
    // goes to 150. The inner max keeps the upper bound from falling below 0, which std::clamp
    // requires, so a frame larger than the screen starts at 0.
    const int x = std::clamp(frame.left - (frameWidth - frame.Width()) / 2, 0, std::max(0, screen.cx - frameWidth));
    const int y = std::clamp(frame.top - (frameHeight - frame.Height()) / 2, 0, std::max(0, screen.cy - frameHeight));
    MoveWindow(dialog, x, y, frameWidth, frameHeight, true);
}

void TOpen3DSDialog::SelectFile(const std::string& path) {
    std::error_code ec;
    // An empty path, a folder or a missing file leaves the current model in place. The error_code
    // overload reports a failed query without throwing.
    if (path.empty() || !fs::is_regular_file(path, ec)) return;
    Reader.reset();
    Kind = ModelKindOf(path);
    // Set before reading, so a file that fails still counts as loaded and Execute does not read it
    // and raise the alert a second time.
    Loaded = path;
    try {
        if (Kind == TModelKind::VRML) {
            auto vrml = std::make_unique<TFileVRML>(path);
            // The reader is kept despite the error, so the meshes it did deliver can still be
            // listed.
            if (vrml->ReadFailed()) Alert("Error File Read\n" + vrml->ReadError());
            Reader = std::move(vrml);
        } else if (Kind == TModelKind::File3DS) {
            Reader = std::make_unique<TFile3DS>(path);
        }
    } catch (const std::exception& e) {
        // A damaged file lists nothing: its objects are not known, and the
        // previous file's objects must not be taken for them.
        Reader.reset();
        Alert(std::string("Error File Read\n") + e.what());
    }
    // Clearing TimerOn along with the timer lets UpdateTimer, called from RebuildFigure, start it
    // afresh if an axis is still ticked.
    if (TimerOn && PanelWindow) KillTimer(PanelWindow, kRotateTimer);
    TimerOn = false;
    RebuildObjectList();
    // Reset before RebuildFigure, which draws at once, so the new model first appears unrotated.
    PreviewAngles = {};
    RebuildFigure();
}

// Asks for every mesh and so has each one built, which brings damage in a mesh to light here. The
// names are gathered before any window is touched: an error at the third mesh gives an empty list,
// not one with two entries.
void TOpen3DSDialog::RebuildObjectList() {
    std::vector<std::string> names;
    try {
        const int count = Reader ? Reader->MeshCount() : 0;
        for (int i = 0; i < count; ++i) {
            const TMesh3DS* mesh = Reader->Mesh(i);
            // An object without a name, or without a mesh, is shown by its 1-based number, so
            // index 2 becomes "Object 3".
            names.push_back(mesh && !mesh->MeshName.empty() ? mesh->MeshName : "Object " + std::to_string(i + 1));
        }
    } catch (const std::exception& e) {
        Reader.reset();
        names.clear();
        Alert(std::string("Error File Read\n") + e.what());
    }
    // Done before the window part, which returns early without a panel, so a typed file name also
    // gets one tick per mesh.
    Ticked.assign(names.size(), true);

    HWindow box = Control(kScrollBoxId);
    for (HWindow check : ObjectChecks) DestroyWindow(check);
    ObjectChecks.clear();
    if (!box) return;
    SendMessage(box, SBXM_UPDATE); // back to the top before the new boxes are placed
    TGuiRect area;
    GetClientRect(box, &area);
    HFont font = GetDialogFont(PanelWindow);
    // Room for the scroll bar is left whether or not it shows: a client width of 196 gives 196 - 5
    // - 17 - 2 = 172. A very narrow box still gets 20.
    const int width = std::max(20, area.Width() - 5 - kScrollBarWidth - 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        HWindow check = CreateWindowEx(0, kButtonClass, names[i], WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP,
                                       5, 2 + kRowPitch * static_cast<int>(i), width, 18, box, kObjCheckBaseId + number);
        SendMessage(check, WM_SETFONT, reinterpret_cast<WParam>(font), 0);
        SendMessage(check, BM_SETCHECK, BST_CHECKED);
        ObjectChecks.push_back(check);
    }
    SendMessage(box, SBXM_UPDATE);
    InvalidateRect(box, nullptr, true);
}

void TOpen3DSDialog::RebuildFigure() {
    bool built = false;
    if (Reader) {
        try {
            built = MergeTickedMeshes(*Reader, Ticked, Merged).Ok;
        } catch (const std::exception&) {
            built = false;
        }
    }
    // A failed merge must not leave the previous figure behind, or the statistics and the preview
    // would show objects that are no longer ticked.
    if (!built) ReleaseFigure(Merged);
    CentreFigure(Merged, CentringMode);
    // Centring comes before the copy so that both figures share it. Only the copy is scaled, which
    // leaves Merged in the model's own units.
    if (CopyFigure(Merged, Preview)) ScaleFigure(Preview, PreviewScale);
    UpdateTimer();
    UpdateStatistics();
    DrawPreview();
}

void TOpen3DSDialog::SetAllObjects(int action) {
    for (int number = 1; number <= ObjectCount(); ++number) {
        const std::size_t i = static_cast<std::size_t>(number - 1);
        const bool tick = action == kSelAllId ? true : action == kDeSelAllId ? false : !Ticked[i];
        Ticked[i] = tick;
        // Setting a check by message sends no BN_CLICKED, so Ticked is updated here by hand and
        // the figure is rebuilt once after the loop instead of once per object. Inverting on, off,
        // on gives off, on, off.
        SendMessage(ObjectCheck(number), BM_SETCHECK, tick ? BST_CHECKED : BST_UNCHECKED);
    }
    RebuildFigure();
}

// Compares what is wanted with what is running, so repeated calls neither restart a running timer
// nor stop one twice. Without a panel no timer is wanted.
void TOpen3DSDialog::UpdateTimer() {
    const bool wanted = (Rotate[0] || Rotate[1] || Rotate[2]) && PanelWindow;
    if (wanted && !TimerOn) SetTimer(PanelWindow, kRotateTimer, kPreviewTimerInterval);
    if (!wanted && TimerOn && PanelWindow) KillTimer(PanelWindow, kRotateTimer);
    TimerOn = wanted;
}

void TOpen3DSDialog::UpdateStatistics() {
    if (!PanelWindow) return;
    SetWindowText(Control(kStatisticFileId), Loaded.empty() ? "No model selected" : fs::path(Loaded).filename().string());
    SetWindowText(Control(kMeshCountLabelId), "Meshes Count.........." + std::to_string(ObjectCount()));
    // Both this count and the next come from Merged, so they cover the ticked objects only.
    SetWindowText(Control(kVertexCountLabelId), "Vertex Count............" + std::to_string(Merged.PointCount));
    SetWindowText(Control(kTriangleCountLabelId), "Triangles Count........" + std::to_string(Merged.TriangleCount));
}

void TOpen3DSDialog::DrawPreview() {
    HWindow image = Control(kPaintImageId);
    TBitmap* picture = image ? GetImageBitmap(image) : nullptr;
    if (!picture || picture->width <= 0 || picture->height <= 0) return;
    PreviewScale = PreviewScaleOf(picture->width, picture->height);
    DrawWireFrame(*picture, GetSysColor(COLOR_WINDOW), ShowPreview, Merged, Preview, PreviewAngles, NormalizeAxis);
    // The background is not erased, as the bitmap is repainted whole and erasing first would make
    // a rotating preview flicker.
    InvalidateRect(image, nullptr, false);
}
