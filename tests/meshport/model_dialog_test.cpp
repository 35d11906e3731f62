// The model open dialog on the headless backend: the object list, the
// selection buttons, centring, the rotating preview and damaged files, played
// through the file dialog as a user would; and Get3DSFigure on top of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <fnmatch.h>
#include <unistd.h>

#include "meshport/figure_export.h"
#include "meshport/file3ds.h"
#include "meshport/meshport_api.h"
#include "meshport/model_dialog.h"
#include "meshport/vrml_reader.h"
#include "meshport/wire_frame.h"
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "tests/meshport/meshport_test_support.h"

namespace fs = std::filesystem;

namespace {

// Depth-first search: a child is compared before its own children are entered, so the first match
// in that order wins, and root itself is not compared. The result is null when no descendant has
// the id. The Get3DSFigure tests need it because they hold no dialog object whose Control() could
// be asked.
HWindow FindControl(HWindow root, int id) {
    for (HWindow child : GetChildren(root)) {
        if (GetDlgCtrlID(child) == id) return child;
        if (HWindow inner = FindControl(child, id)) return inner;
    }
    return nullptr;
}

// The ASSERT leaves only this helper. With a missing control the failure is recorded, nothing is
// clicked and the calling test goes on.
void Click(HWindow control) {
    ASSERT_TRUE(control);
    TGuiRect r;
    GetClientRect(control, &r);
    // The point is at most 8 pixels in from the left edge and halfway down. A control 200 by 20 is
    // clicked at (8, 10), one 10 by 20 at (5, 10), so a narrow control is still hit.
    HeadlessClick(control, {std::min(8, r.Width() / 2), r.Height() / 2});
}

// The file dialog shows every file once "*" is typed as the name.
void ShowAllFiles(HWindow fileDialog) {
    HWindow name = GetDlgItem(fileDialog, kFileNameId);
    SetFocus(name);
    // Selecting the whole text first makes the typed "*" replace a name already in the box instead
    // of being added to it.
    SendMessage(name, EM_SETSEL, 0, -1);
    HeadlessType("*");
    HeadlessKey(VK_RETURN);
}

// Finds the row by its text but selects it by a real click, so the dialog gets the same
// notifications as from a user. The row's place is worked out from index and item height alone,
// which holds only while the list is not scrolled. As in Click, a failure here returns to the
// caller and does not stop the test.
void SelectInList(HWindow fileDialog, const std::string& file) {
    HWindow list = GetDlgItem(fileDialog, kFileListId);
    const auto n = SendMessage(list, LB_GETCOUNT);
    const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT));
    for (LResult i = 0; i < n; ++i) {
        std::string text;
        // LParam carries the address of a std::string that receives the text, not a character
        // buffer as in plain Win32 code.
        SendMessage(list, LB_GETTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(&text));
        if (text != file) continue;
        TGuiRect r;
        GetClientRect(list, &r);
        // Rows are laid out from the top; the test folders are short enough to fit.
        ASSERT_LT((i + 1) * h, r.Height()) << file;
        // The middle of row i: with rows 16 high, row 3 is clicked at y = 3 * 16 + 8 = 56.
        HeadlessClick(list, {10, static_cast<int>(i) * h + h / 2});
        return;
    }
    FAIL() << "no " << file << " in the file list";
}

// A missing control gives a text that no expected label equals, so the comparison fails with a
// readable value.
std::string Text(HWindow control) { return control ? GetWindowText(control) : "<missing>"; }

/// Runs `dialog` with `act` playing the user once it shows. When `act` does not
/// end the dialog, it is cancelled.
bool RunDialog(TOpen3DSDialog& dialog, const std::function<void(HWindow fileDialog)>& act) {
    // The driver can be called more than once while the dialog is up. The flag is set before `act`
    // runs, so a call that arrives while `act` is still busy returns at once instead of playing
    // the user again.
    bool acted = false;
    SetHeadlessDriver([&] {
        if (acted) return;
        acted = true;
        // The panel is a child of the file dialog, and the parent is looked up here, inside the
        // driver, because the window exists only while Execute is running.
        act(GetParent(dialog.Panel()));
    });
    const bool chosen = dialog.Execute();
    // The driver holds references to this function's locals, so it has to be taken away before
    // they go out of scope.
    SetHeadlessDriver(nullptr);
    return chosen;
}

/// Runs Get3DSFigure with `act` playing the user in its dialog.
void RunGet3DSFigure(const std::string& folder, const std::function<void(HWindow fileDialog)>& act) {
    // Same one-shot guard as in RunDialog. There is no dialog object to ask here, so the window
    // active at the first driver call is taken as the file dialog.
    bool acted = false;
    SetHeadlessDriver([&] {
        if (acted) return;
        acted = true;
        act(GetActiveWindow());
    });
    // The call's result is read afterwards through Get3DSNP and ExportedFigure. 70 is also the
    // scale the tests pass to Get3DSFigureFromFile, which makes the two figures comparable.
    Get3DSFigure(70.0f, folder.c_str());
    SetHeadlessDriver(nullptr);
}

// Owns copies of a figure's arrays, so that they can still be compared after Free3DSFigure or
// after another figure has been exported.
struct TFigureCopy {
    std::vector<float> Points;
    std::vector<std::int32_t> Faces;
};
TFigureCopy CopyOf(const TFigure& f) {
    TFigureCopy c;
    // There are three floats to a point and three indices to a triangle. With a count of 0 the
    // pointer is not touched and the vector stays empty.
    if (f.PointCount > 0) c.Points.assign(f.Points, f.Points + 3 * f.PointCount);
    if (f.TriangleCount > 0 && f.Faces) c.Faces.assign(f.Faces, f.Faces + 3 * f.TriangleCount);
    return c;
}

// Everything the preview picture shows besides the background.
int InkPixels(const TBitmap& picture) {
    // The system colour is turned into the bitmap's own pixel form first, because the raw pixel
    // values are compared. A preview drawn in exactly this colour would count as empty.
    const std::uint32_t background = ColorToPixel(GetSysColor(COLOR_WINDOW));
    int n = 0;
    for (std::uint32_t p : picture.pixels) n += p != background;
    return n;
}

// The reference is to the picture held by the dialog's image control, not to a snapshot. A test
// that compares before and after must copy it, as the timer test does. The static empty bitmap
// gives the reference something to bind to when the control has no picture.
const TBitmap& PreviewPicture(const TOpen3DSDialog& dialog) {
    static const TBitmap none;
    const TBitmap* b = GetImageBitmap(dialog.Control(kPaintImageId));
    return b ? *b : none;
}

void SaveScreen(HWindow fileDialog, const std::string& name) {
    EXPECT_TRUE(SaveWindowPng(fileDialog, std::string(VT_SCREENS_DIR) + "/" + name));
}

// Gives each test a fresh folder of model files and takes the GUI down afterwards, so no window,
// driver or file carries over into the next test.
class ModelDialog : public ::testing::Test {
  protected:
    fs::path Dir;
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Within one process the tests run one after another and can share the name, since the
        // folder is emptied before and removed after each.
        Dir = fs::temp_directory_path() / ("vt_model_dialog_" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        for (const char* name : {"RotatingCube.3DS", "test1.3ds", "fels.3ds", "HelloWorld.wrl"})
            fs::copy_file(TestData(std::string("models/") + name), Dir / name);
        // Both spellings of VRML extensions open with the VRML reader.
        fs::copy_file(TestData("models/Wuson.wrl"), Dir / "WUSON.WRL");
        fs::copy_file(TestData("models/HelloWorld.wrl"), Dir / "hello.vrml");
        TBytes damaged = ReadFileBytes(TestData("models/RotatingCube.3DS"));
        // The first half is genuine 3DS data and the rest is missing, so the reader starts
        // normally and then runs out of bytes.
        damaged.resize(damaged.size() / 2);
        Write("damaged.3ds", damaged);
        // Tri is complete. Broken has a point list but no coordIndex after it, so the read fails
        // only after one mesh has been finished.
        const std::string vrml = "#VRML V2.0 utf8\n"
                                 "DEF Tri Shape { geometry IndexedFaceSet { coord Coordinate {\n"
                                 "  point [ 0 0 0, 2 0 0, 0 2 0 ] }\n"
                                 "  coordIndex [ 0 1 2 -1 ] } }\n"
                                 "DEF Broken Shape { coord Coordinate { point [ 1 1 1 ] } }\n";
        Write("broken.wrl", TBytes(vrml.begin(), vrml.end()));
        Write("notes.txt", TBytes{'x'});
    }
    void TearDown() override {
        // A test that ends early may leave a driver behind that refers to its dead locals. It is
        // removed before ShutdownGui so that it cannot be called during the shutdown.
        SetHeadlessDriver(nullptr);
        ShutdownGui();
        fs::remove_all(Dir);
    }
    void Write(const std::string& name, const TBytes& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and complete before a dialog opens it. Binary mode keeps the bytes from being
        // translated.
        std::ofstream(Dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
};

} // namespace

// Each file is also read directly with OpenModelReader, and the dialog's boxes, labels and figure
// are compared with that. One dialog goes through all the files in turn, so leftovers of the
// previous file would show up as wrong counts.
TEST_F(ModelDialog, ObjectListShowsEveryMeshOfTheSelectedFile) {
    struct TCase {
        const char* File;
        TModelKind Kind;
        std::size_t Alerts;
    };
    const TCase cases[] = {
        {"RotatingCube.3DS", TModelKind::File3DS, 0}, {"test1.3ds", TModelKind::File3DS, 0},
        {"WUSON.WRL", TModelKind::VRML, 0},           {"hello.vrml", TModelKind::VRML, 0},
        {"notes.txt", TModelKind::None, 0},
    };
    TMessageCapture alerts;
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    RunDialog(dialog, [&](HWindow fileDialog) {
        // The list starts with the 3DS type, which would hide the VRML files and notes.txt.
        ShowAllFiles(fileDialog);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.File);
            // Cleared for each file, so the count below covers only the messages of this
            // selection.
            alerts.Entries.clear();
            SelectInList(fileDialog, c.File);
            EXPECT_EQ(alerts.Entries.size(), c.Alerts);
            EXPECT_EQ(dialog.LoadedFile(), Path(c.File));
            EXPECT_EQ(dialog.ReaderKind(), c.Kind);

            std::unique_ptr<TFile3DS> reader = OpenModelReader(Path(c.File), c.Kind);
            // With no reader, as for notes.txt, the expected number of boxes is 0 and the loop
            // below is skipped.
            const int meshes = reader ? reader->MeshCount() : 0;
            ASSERT_EQ(dialog.ObjectCount(), meshes);
            int points = 0, faces = 0;
            for (int i = 0; i < meshes; ++i) {
                const TMesh3DS* mesh = reader->Mesh(i);
                // Meshes count from 0 but the dialog's objects from 1: mesh 0 belongs to
                // ObjectCheck(1), whose id is kObjCheckBaseId + 1. A mesh without a name is
                // labelled by the same number, "Object 1".
                HWindow check = dialog.ObjectCheck(i + 1);
                ASSERT_TRUE(check);
                EXPECT_EQ(GetDlgCtrlID(check), kObjCheckBaseId + i + 1);
                EXPECT_EQ(GetWindowText(check), mesh->MeshName.empty() ? "Object " + std::to_string(i + 1) : mesh->MeshName);
                EXPECT_EQ(SendMessage(check, BM_GETCHECK), BST_CHECKED);
                TGuiRect r;
                GetWindowRect(check, &r);
                TPoint at{r.left, r.top};
                // GetWindowRect gives screen coordinates, while the layout is defined inside the
                // scroll box. There the third box, i = 2, has to be at y = 2 + 20 * 2 = 42.
                ScreenToClient(dialog.Control(kScrollBoxId), &at);
                if (i < 10) {
                    EXPECT_EQ(at.y, 2 + 20 * i) << "20 pixels apart from the top";
                }
                EXPECT_EQ(at.x, 5);
                points += mesh->MeshPointCount;
                faces += mesh->MeshFaceCount;
            }
            EXPECT_EQ(Text(dialog.Control(kMeshCountLabelId)), "Meshes Count.........." + std::to_string(meshes));
            EXPECT_EQ(Text(dialog.Control(kVertexCountLabelId)), "Vertex Count............" + std::to_string(points));
            EXPECT_EQ(Text(dialog.Control(kTriangleCountLabelId)), "Triangles Count........" + std::to_string(faces));
            // Every object starts ticked, so the merged figure must hold the points of all meshes
            // together.
            EXPECT_EQ(dialog.MergedFigure().PointCount, points);
            // Compares two yes-or-no answers: there is ink exactly when the file has faces. A file
            // with points but no triangles must leave the preview blank.
            EXPECT_EQ(InkPixels(PreviewPicture(dialog)) > 0, faces > 0);
            if (std::string(c.File) == "test1.3ds") SaveScreen(fileDialog, "model-3ds-objects.png");
            if (std::string(c.File) == "WUSON.WRL") {
                SendMessage(dialog.Control(kNormAxisId), BM_CLICK);
                SaveScreen(fileDialog, "model-vrml.png");
                // The second click puts the box back, so the files that follow are drawn with the
                // same axis setting as those before.
                SendMessage(dialog.Control(kNormAxisId), BM_CLICK);
            }
        }
    });
}

// The patterns are taken from each label and applied to the folder independently with fnmatch,
// then compared with what the list shows. A label that promises more or less than its filter lists
// fails.
TEST_F(ModelDialog, EachFileTypeNamesThePatternsItLists) {
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    std::vector<std::string> labels;
    RunDialog(dialog, [&](HWindow fileDialog) {
        HWindow types = GetDlgItem(fileDialog, kFileTypeId);
        HWindow list = GetDlgItem(fileDialog, kFileListId);
        const auto count = SendMessage(types, CB_GETCOUNT);
        for (LResult t = 0; t < count; ++t) {
            std::string label;
            SendMessage(types, CB_GETLBTEXT, static_cast<WParam>(t), reinterpret_cast<LParam>(&label));
            labels.push_back(label);
            SCOPED_TRACE(label);
            SendMessage(types, CB_SETCURSEL, static_cast<WParam>(t));
            // As in Win32, CB_SETCURSEL changes the selection without notifying the parent. The
            // message is sent by hand, or the file list would keep the previous type's files.
            SendMessage(fileDialog, WM_COMMAND, MakeWParam(kFileTypeId, CBN_SELCHANGE), reinterpret_cast<LParam>(types));
            // The patterns named in brackets, matched as the list matches them.
            const auto open = label.find('('), close = label.rfind(')');
            ASSERT_TRUE(open != std::string::npos && close > open);
            std::vector<std::string> patterns;
            // The text between the brackets is split at the semicolons: "*.vrl;*.wrl;*.vrml" gives
            // three patterns.
            std::istringstream named(label.substr(open + 1, close - open - 1));
            for (std::string p; std::getline(named, p, ';');) patterns.push_back(p);
            // Sets make the comparison independent of the list's order, and a name that matches
            // several patterns is wanted only once.
            std::set<std::string> want, shown;
            for (const auto& entry : fs::directory_iterator(Dir)) {
                const std::string name = entry.path().filename().string();
                for (const std::string& p : patterns)
                    if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) want.insert(name);
            }
            for (LResult i = 0; i < SendMessage(list, LB_GETCOUNT); ++i) {
                std::string text;
                SendMessage(list, LB_GETTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(&text));
                if (SendMessage(list, LB_GETITEMDATA, static_cast<WParam>(i)) == 0) shown.insert(text); // not a folder
            }
            // Without this, two empty sets would count as a match.
            EXPECT_FALSE(shown.empty());
            EXPECT_EQ(shown, want);
        }
    });
    // Also fixes the number and order of the types. The loop alone would pass if the box had no
    // entries.
    EXPECT_EQ(labels, (std::vector<std::string>{"3DS files (*.3ds)", "VRML files (*.vrl;*.wrl;*.vrml)"}));
}

TEST_F(ModelDialog, SelectionButtonsTickUntickAndInvert) {
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    RunDialog(dialog, [&](HWindow fileDialog) {
        SelectInList(fileDialog, "test1.3ds");
        const int n = dialog.ObjectCount();
        // The expected string further down contains n - 2 dots, so n must not be below 2, and
        // clicking box 2 says more when it has neighbours on both sides.
        ASSERT_GT(n, 2);
        // Taken while everything is still ticked, as it is after loading, so it is the total for
        // the whole file.
        const int all = dialog.MergedFigure().PointCount;
        // One character per object, 'x' for ticked: three objects with only the second ticked give
        // ".x.". On the way it checks that the dialog's own state and the visible check box agree.
        auto ticks = [&] {
            std::string s;
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(dialog.ObjectTicked(i), SendMessage(dialog.ObjectCheck(i), BM_GETCHECK) == BST_CHECKED);
                s += dialog.ObjectTicked(i) ? 'x' : '.';
            }
            return s;
        };
        const std::string none(static_cast<std::size_t>(n), '.'), every(static_cast<std::size_t>(n), 'x');

        Click(dialog.Control(kDeSelAllId));
        EXPECT_EQ(ticks(), none);
        EXPECT_EQ(dialog.MergedFigure().PointCount, 0);
        EXPECT_EQ(Text(dialog.Control(kVertexCountLabelId)), "Vertex Count............0");
        EXPECT_EQ(Text(dialog.Control(kTriangleCountLabelId)), "Triangles Count........0");
        EXPECT_EQ(InkPixels(PreviewPicture(dialog)), 0) << "an empty preview";

        Click(dialog.Control(kInvAllId)); // with none ticked: all
        EXPECT_EQ(ticks(), every);
        EXPECT_EQ(dialog.MergedFigure().PointCount, all);

        Click(dialog.ObjectCheck(2)); // a click on one box rebuilds too
        // all / n stands for the points of one object, so the expectation relies on object 2 of
        // test1.3ds having exactly that share. With 3 objects and 24 points in all, 16 would be
        // left.
        EXPECT_EQ(dialog.MergedFigure().PointCount, all - all / n);
        // Only box 2 was unticked, so inverting leaves it as the only ticked one.
        Click(dialog.Control(kInvAllId));
        EXPECT_EQ(ticks(), "." + std::string("x") + std::string(static_cast<std::size_t>(n - 2), '.'));
        EXPECT_EQ(dialog.MergedFigure().PointCount, all / n);
        SaveScreen(fileDialog, "model-one-object.png");

        Click(dialog.Control(kSelAllId));
        EXPECT_EQ(ticks(), every);
        EXPECT_EQ(dialog.MergedFigure().PointCount, all);
    });
}

TEST_F(ModelDialog, PreviewTurnsOnItsTimerWhileARotateBoxIsTicked) {
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    RunDialog(dialog, [&](HWindow fileDialog) {
        SelectInList(fileDialog, "fels.3ds");
        EXPECT_FALSE(dialog.TimerRunning());
        // A copy, not a reference: the dialog's picture may be redrawn while the clock moves on,
        // and a reference would then compare the picture with itself.
        const TBitmap still = PreviewPicture(dialog);
        // Time passes only on the simulated clock, so the test does not wait. Timer messages that
        // have come due are delivered by PumpMessages.
        HeadlessAdvanceClock(500);
        PumpMessages();
        EXPECT_EQ(PreviewPicture(dialog).pixels, still.pixels) << "no turning without a rotate box";

        Click(dialog.Control(kRotateYId));
        Click(dialog.Control(kNormAxisId));
        EXPECT_TRUE(dialog.TimerRunning());
        double expected = 0;
        // The clock moves one interval per pump, so each tick is handled before the next is due.
        // The expected angle is built up by repeated addition, giving five steps in total.
        for (int tick = 0; tick < 5; ++tick) {
            HeadlessAdvanceClock(kPreviewTimerInterval);
            PumpMessages();
            expected += kPreviewAngleStep;
        }
        EXPECT_DOUBLE_EQ(dialog.Angles().Y, expected);
        EXPECT_EQ(dialog.Angles().X, 0.0);
        EXPECT_EQ(dialog.Angles().Z, 0.0);
        EXPECT_NE(PreviewPicture(dialog).pixels, still.pixels);
        SaveScreen(fileDialog, "model-rotating.png");

        // A new selection starts the turn again from 0; the ticked box keeps it turning.
        SelectInList(fileDialog, "RotatingCube.3DS");
        EXPECT_EQ(dialog.Angles().Y, 0.0);
        EXPECT_TRUE(dialog.TimerRunning());

        Click(dialog.Control(kRotateYId));
        EXPECT_FALSE(dialog.TimerRunning());
        // The preview may already have turned since the new selection, so the value to hold is the
        // one read after the stop, not 0.
        const double stopped = dialog.Angles().Y;
        HeadlessAdvanceClock(500);
        PumpMessages();
        EXPECT_EQ(dialog.Angles().Y, stopped);

        Click(dialog.Control(kCheckPreviewId)); // preview off: only the background
        EXPECT_EQ(InkPixels(PreviewPicture(dialog)), 0);
    });
}

TEST_F(ModelDialog, DamagedFilesShowTheReadersMessageAndKeepTheDialogUsable) {
    TMessageCapture alerts;
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    const bool chosen = RunDialog(dialog, [&](HWindow fileDialog) {
        ShowAllFiles(fileDialog);
        // A good file comes first, so the zeros after the damaged one show that its objects were
        // really cleared and not just never loaded.
        SelectInList(fileDialog, "test1.3ds");
        ASSERT_GT(dialog.ObjectCount(), 0);

        SelectInList(fileDialog, "damaged.3ds");
        EXPECT_EQ(dialog.ObjectCount(), 0) << "the previous file's objects are gone";
        EXPECT_EQ(dialog.MergedFigure().PointCount, 0);
        EXPECT_EQ(Text(dialog.Control(kMeshCountLabelId)), "Meshes Count..........0");
        EXPECT_EQ(InkPixels(PreviewPicture(dialog)), 0);
        SaveScreen(fileDialog, "model-damaged.png");

        // VRML keeps the meshes read before the failure.
        SelectInList(fileDialog, "broken.wrl");
        EXPECT_EQ(dialog.ObjectCount(), 1);
        EXPECT_EQ(GetWindowText(dialog.ObjectCheck(1)), "Tri");
        EXPECT_EQ(dialog.MergedFigure().TriangleCount, 1);

        SelectInList(fileDialog, "RotatingCube.3DS");
        EXPECT_GT(dialog.ObjectCount(), 0);
        Click(GetDlgItem(fileDialog, IDOK));
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName, Path("RotatingCube.3DS"));
    std::vector<std::string> boxes;
    for (const auto& e : alerts.Entries)
        if (e.Kind != TMeshportAlert::Beep) {
            // Keeps the first line only. If there is no newline, find gives npos and substr
            // returns the whole text.
            boxes.push_back(e.Text.substr(0, e.Text.find('\n')));
            EXPECT_EQ(e.Caption, "");
            // The heading and its newline are 16 characters, so a longer text has at least one
            // character of the reader's own explanation.
            EXPECT_GT(e.Text.size(), std::string("Error File Read\n").size()) << "the reader says what is wrong";
        }
    // One box each for damaged.3ds and broken.wrl, though the latter kept a mesh. The two good
    // files add none.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error File Read", "Error File Read"}));
}

TEST_F(ModelDialog, ErrorFileReadIsAMessageBoxOverTheDialog) {
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    std::string text, caption;
    // Counts driver calls. It is raised before the case body runs, because SelectInList in case 0
    // has not returned when the message box calls the driver again, and that nested call must
    // reach case 1.
    int step = 0;
    SetHeadlessDriver([&] {
        switch (step++) {
        case 0: SelectInList(GetParent(dialog.Panel()), "damaged.3ds"); break; // the box opens inside
        case 1: {
            HWindow box = GetActiveWindow();
            caption = GetWindowText(box);
            // The message may be spread over several static controls, so their texts are joined in
            // child order.
            for (HWindow k : GetChildren(box))
                if (GetWindowClassName(k) == kStaticClass) text += GetWindowText(k);
            EXPECT_TRUE(SaveScreenPng(std::string(VT_SCREENS_DIR) + "/model-error.png"));
            HeadlessKey(VK_RETURN);
            break;
        }
        case 2: Click(GetDlgItem(GetParent(dialog.Panel()), IDCANCEL)); break;
        default: break;
        }
    });
    EXPECT_FALSE(dialog.Execute());
    SetHeadlessDriver(nullptr);
    // One call for the selection, one inside the box and one to cancel. Another value means that
    // the box did not appear or that the driver was called at another time.
    EXPECT_EQ(step, 3);
    EXPECT_EQ(caption, "");
    // rfind with position 0 can match only at the start, which makes this a "begins with" test.
    // The reader's explanation may follow.
    EXPECT_EQ(text.rfind("Error File Read", 0), 0u) << text;
}

// The same file goes through the import without a dialog and through the dialog, and both must
// export the same figure for each centring.
TEST_F(ModelDialog, Get3DSFigureGivesTheFigureOfTheFileImportForEachCentring) {
    struct TCase {
        int Centring;
        unsigned Key; // from the default "MiniMax Center"
    };
    // The keys follow from the order in the combo box: none, minimax, average. From the default in
    // the middle, Up gives the first and Down the last, and 0 presses nothing.
    const TCase cases[] = {{MESHPORT_CENTRE_NONE, VK_UP}, {MESHPORT_CENTRE_MINIMAX, 0}, {MESHPORT_CENTRE_AVERAGE, VK_DOWN}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Centring);
        ASSERT_EQ(Get3DSFigureFromFile(Path("fels.3ds").c_str(), 70.0f, c.Centring), MESHPORT_OK);
        const TFigureCopy fromFile = CopyOf(ExportedFigure());
        // The copy is taken before this call. Freeing the reference figure also means that the
        // point count checked below can come only from the dialog run.
        Free3DSFigure();
        RunGet3DSFigure(Dir.string(), [&](HWindow fileDialog) {
            SelectInList(fileDialog, "fels.3ds");
            if (c.Key) {
                // The combo box is looked up through all levels of child windows, and it needs the
                // focus because the key goes to the focused control.
                SetFocus(FindControl(fileDialog, kComboId));
                HeadlessKey(c.Key);
            }
            Click(GetDlgItem(fileDialog, IDOK));
        });
        ASSERT_GT(Get3DSNP(), 0);
        const TFigureCopy interactive = CopyOf(ExportedFigure());
        // Plain vector comparison without a tolerance: both ways must do the same arithmetic on
        // the coordinates, not merely come close.
        EXPECT_EQ(interactive.Points, fromFile.Points);
        EXPECT_EQ(interactive.Faces, fromFile.Faces);
        EXPECT_EQ(ExportedFigure().Scale, 70.0);
        Free3DSFigure();
    }
}

TEST_F(ModelDialog, Get3DSFigureGivesNoFigureWithoutTickedObjectsOrOnCancel) {
    const std::vector<std::pair<const char*, std::function<void(HWindow)>>> cases = {
        {"nothing ticked",
         [](HWindow d) {
             SelectInList(d, "test1.3ds");
             Click(FindControl(d, kDeSelAllId));
             Click(GetDlgItem(d, IDOK));
         }},
        {"cancelled", [](HWindow d) {
             SelectInList(d, "test1.3ds");
             Click(GetDlgItem(d, IDCANCEL));
         }},
        {"damaged file", [&](HWindow d) {
             ShowAllFiles(d);
             SelectInList(d, "damaged.3ds");
             Click(GetDlgItem(d, IDOK));
         }},
    };
    TMessageCapture alerts; // the damaged file's message
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        // A figure is loaded before each case, so the zero count and null pointer below show that
        // Get3DSFigure drops the old figure even when it delivers no new one.
        ASSERT_EQ(Get3DSFigureFromFile(Path("fels.3ds").c_str(), 70.0f, MESHPORT_CENTRE_NONE), MESHPORT_OK);
        RunGet3DSFigure(Dir.string(), act);
        EXPECT_EQ(Get3DSNP(), 0);
        EXPECT_EQ(Get3DSPointPtr(), nullptr);
    }
}

// The typed name differs from the selected file, so opening has to read a second file instead of
// returning the one already loaded.
TEST_F(ModelDialog, TypedFileNameIsReadOnOpen) {
    TOpen3DSDialog dialog;
    dialog.InitialDir = Dir.string();
    const bool chosen = RunDialog(dialog, [&](HWindow fileDialog) {
        SelectInList(fileDialog, "test1.3ds");
        // Unticks the objects of the first file, so the last check can tell whether the typed file
        // starts with its own ticks.
        Click(dialog.Control(kDeSelAllId));
        HWindow name = GetDlgItem(fileDialog, kFileNameId);
        SetFocus(name);
        SendMessage(name, EM_SETSEL, 0, -1);
        HeadlessType("fels.3ds");
        HeadlessKey(VK_RETURN);
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(dialog.LoadedFile(), Path("fels.3ds"));
    TFile3DS fels(Path("fels.3ds"));
    EXPECT_EQ(dialog.ObjectCount(), fels.MeshCount());
    EXPECT_GT(dialog.MergedFigure().PointCount, 0) << "every object of the typed file is ticked";
}

// The projection and the turning of the preview on a flat triangle in the
// x-y plane: seen with z up it is a line through the centre.
TEST(WireFrame, ProjectionAndTurns) {
    const float points[] = {-1, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::int32_t faces[] = {0, 1, 2};
    TFigure merged;
    merged.PointCount = 3;
    merged.TriangleCount = 1;
    // TFigure's pointers are not const, hence the casts. `merged` only borrows these stack arrays
    // and must not be passed to ReleaseFigure.
    merged.Points = const_cast<float*>(points);
    merged.Faces = const_cast<std::int32_t*>(faces);

    struct TCase {
        const char* What;
        bool Show;
        bool NormAxis;
        TPreviewAngles Angles;
        // Ink is counted in rows 0 to 49, in row 50 and in rows 51 to 99 of the 100-pixel picture.
        int InkAbove, InkOnCentre, InkBelow; // -1: any positive count
    };
    // acos(-1) is pi, so this is 90 degrees in radians.
    const double quarter = std::acos(-1.0) / 2;
    // With y up, the base from (-1, 0, 0) to (1, 0, 0) lies on the centre row and the tip (0, 1,
    // 0) above it. A quarter turn about z stands the base upright, which puts ink on both sides of
    // the centre.
    const TCase cases[] = {
        {"hidden", false, false, {}, 0, 0, 0},
        {"y up", true, false, {}, -1, -1, 0},
        {"z up", true, true, {}, 0, -1, 0},
        {"z up, x turned a quarter", true, true, {quarter, 0, 0}, -1, -1, 0},
        {"negative angles are not turned", true, true, {-quarter, -quarter, -quarter}, 0, -1, 0},
        {"y up, z turned a quarter", true, false, {0, 0, quarter}, -1, -1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBitmap picture(100, 100);
        TFigure preview;
        ASSERT_TRUE(DrawWireFrame(picture, RGBColor(255, 255, 255), c.Show, merged, preview, c.Angles, c.NormAxis));
        int above = 0, centre = 0, below = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (picture.At(x, y) != 0xFFFFFF) {
                    EXPECT_EQ(picture.At(x, y), 0u) << "black outlines";
                    (y < 50 ? above : y == 50 ? centre : below)++;
                }
        auto check = [](int expected, int got) {
            if (expected < 0) {
                EXPECT_GT(got, 0);
            } else {
                EXPECT_EQ(got, expected);
            }
        };
        check(c.InkAbove, above);
        check(c.InkOnCentre, centre);
        check(c.InkBelow, below);
        if (std::string(c.What) == "z up") {
            // Scaled to min(100 / 2, 100 / 2) - 20 = 30: the line runs from x 20 to 80, ends included.
            EXPECT_EQ(centre, 61);
            EXPECT_EQ(picture.At(20, 50), 0u);
            EXPECT_EQ(picture.At(80, 50), 0u);
        }
        // DrawWireFrame fills `preview` anew for each case, so it is released at the end of each
        // round.
        ReleaseFigure(preview);
    }
}
