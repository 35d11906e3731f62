/*
 * Runs modal message boxes and file and colour dialogs on a headless backend, with a script
 * playing the user. A dialog call does not return until the dialog closes, so the script is set up
 * first and its steps run while the dialog waits. Steps act on whichever window is active at that
 * moment and save what they see in local variables, which are checked after the call. The file
 * tests work in a temporary folder that the fixture fills before each test and removes afterwards.
 */
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/backend.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plays the user: each time a modal loop waits, the next step runs.
class TScript {
public:
    // The driver holds a pointer to this object, so the script has to stay where it is until the
    // modal call is over. The destructor then removes the driver.
    explicit TScript(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
        SetHeadlessDriver([this] {
            // The index moves on before the step runs. If a step opens a message box, that box's
            // own wait thus gets the following step rather than the same one again. Once the steps
            // are used up, a wait does nothing.
            if (next_ < steps_.size()) steps_[next_++]();
        });
    }
    ~TScript() { SetHeadlessDriver(nullptr); }
    // Tells whether each step was started, which shows up a dialog that closed early or a question
    // that was not asked.
    bool Finished() const { return next_ == steps_.size(); }

private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};

// Steps ask for this afresh, because a message box may have taken the place of the dialog.
HWindow Active() { return GetActiveWindow(); }

void ClickControl(HWindow dlg, int id) {
    HWindow c = GetDlgItem(dlg, id);
    // A failed assertion leaves this helper but not the step that called it, which goes on.
    ASSERT_TRUE(c) << "no control " << id;
    TGuiRect r;
    GetClientRect(c, &r);
    HeadlessClick(c, {r.Width() / 2, r.Height() / 2});
}

void TypeInto(HWindow dlg, int id, const std::string& text) {
    HWindow c = GetDlgItem(dlg, id);
    ASSERT_TRUE(c);
    SetFocus(c);
    // Selects the whole text, so typing replaces what the field held. The focus comes first
    // because typed keys are not addressed to a particular control.
    SendMessage(c, EM_SETSEL, 0, -1);
    HeadlessType(text);
}

std::vector<std::string> ListItems(HWindow dlg) {
    HWindow list = GetDlgItem(dlg, kFileListId);
    std::vector<std::string> out;
    auto n = SendMessage(list, LB_GETCOUNT);
    for (LResult i = 0; i < n; ++i) {
        std::string t;
        // The list writes each entry into the string whose address it is given.
        SendMessage(list, LB_GETTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(&t));
        out.push_back(t);
    }
    return out;
}

void SelectListItem(HWindow dlg, const std::string& text, bool dbl = false) {
    HWindow list = GetDlgItem(dlg, kFileListId);
    auto items = ListItems(dlg);
    auto it = std::find(items.begin(), items.end(), text);
    ASSERT_NE(it, items.end()) << text;
    int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT));
    int row = static_cast<int>(it - items.begin());
    // The row's middle is worked out from the item height: with rows 16 high, row 1 is clicked at
    // y = 24. This counts on the list being scrolled to its top and the row being in view.
    if (dbl) HeadlessDoubleClick(list, {10, row * h + h / 2});
    else HeadlessClick(list, {10, row * h + h / 2});
}

class GuiDialogs : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Anything left under that name is removed first.
        dir = fs::temp_directory_path() / ("vt_gui_dialogs_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Geometry");
        // The names mix upper and lower case extensions to test the filters, and notes.txt matches
        // none of the model types.
        for (const char* name : {"cube.3ds", "scene.WRL", "tree.vrml", "notes.txt", "Geometry/ring.3ds"})
            std::ofstream(dir / name) << "x";
    }
    void TearDown() override {
        ShutdownGui();
        SetHeadlessDriver(nullptr);
        // The folder goes after the GUI has been shut down, when no dialog is left to list it.
        fs::remove_all(dir);
    }
};

TEST_F(GuiDialogs, MessageBoxBeepsAndReturnsTheButton) {
    struct TCase {
        unsigned type;
        std::function<void()> act;
        int expected;
    };
    // Escape gives OK in a box with no other button, and Return picks Yes when nothing else has
    // been chosen.
    const TCase cases[] = {
        {MB_OK, [] { HeadlessKey(VK_RETURN); }, IDOK},
        {MB_OK, [] { HeadlessKey(VK_ESCAPE); }, IDOK},
        {MB_YESNO | MB_ICONWARNING, [] { ClickControl(Active(), IDNO); }, IDNO},
        {MB_YESNO, [] { HeadlessKey(VK_RETURN); }, IDYES},
        {MB_OKCANCEL, [] { HeadlessKey(VK_ESCAPE); }, IDCANCEL},
    };
    for (const TCase& c : cases) {
        // The beep count runs on from case to case, so each one compares with the value taken just
        // before.
        int beeps = HeadlessBeepCount();
        std::string caption, text;
        // Caption and text are read before the button is pressed, since the box is gone once the
        // call returns.
        TScript script({[&] {
            caption = GetWindowText(Active());
            for (HWindow k : GetChildren(Active()))
                if (GetWindowClassName(k) == kStaticClass) text = GetWindowText(k);
            c.act();
        }});
        EXPECT_EQ(MessageBox(nullptr, "Items[i].Tag != Tag", "TMyTree::ItemFromTag Error", c.type), c.expected);
        EXPECT_EQ(HeadlessBeepCount(), beeps + 1);
        EXPECT_EQ(caption, "TMyTree::ItemFromTag Error");
        EXPECT_EQ(text, "Items[i].Tag != Tag");
    }
}

TEST_F(GuiDialogs, OpenDialogFiltersByTypeAndReportsToItsHook) {
    // The hook has no captures, so it reports through statics, which are emptied before use.
    static std::vector<std::string> events;
    static std::string lastPath;
    events.clear();
    TDialogTemplate panel;
    panel.cx = 200;
    panel.cy = 40;
    panel.items = {{kButtonClass, "Show Preview", 667, 5, 5, 70, 15, WS_VISIBLE | BS_AUTOCHECKBOX}};
    TOpenFileName ofn;
    ofn.title = "Open Model";
    ofn.filters = ParseFilterString("3DS files (*.3ds)|*.3ds| VRML files (*.VRML)|*.vrl;*.wrl;*.vrml");
    ofn.initialDir = dir.string();
    ofn.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn.tmpl = &panel;
    // The hook is given the extra panel, not the dialog, so questions about the path and folder go
    // to the panel's parent.
    ofn.hook = [](HWindow panelWnd, unsigned msg, WParam, LParam lp) -> LResult {
        if (msg == WM_INITDIALOG) {
            // Looking up control 667 here proves that the panel's controls exist by the time the
            // hook is told to initialise.
            events.push_back(GetDlgItem(panelWnd, 667) ? "init+panel" : "init");
            return 1;
        }
        if (msg == WM_NOTIFY) {
            auto* n = reinterpret_cast<TOfNotify*>(lp);
            // Path and folder are asked for on each notification, so every event describes the
            // dialog as it stands at that moment.
            SendMessage(GetParent(panelWnd), CDM_GETFILEPATH, 0, reinterpret_cast<LParam>(&lastPath));
            std::string folder;
            SendMessage(GetParent(panelWnd), CDM_GETFOLDERPATH, 0, reinterpret_cast<LParam>(&folder));
            switch (n->hdr.code) {
            case CDN_INITDONE: events.push_back("initdone"); break;
            case CDN_SELCHANGE: events.push_back("sel:" + fs::path(lastPath).filename().string()); break;
            case CDN_FOLDERCHANGE: events.push_back("folder:" + fs::path(folder).filename().string()); break;
            // Filter numbers start at 1, so one Down key in the type list reports "type:2".
            case CDN_TYPECHANGE: events.push_back("type:" + std::to_string(n->ofn->filterIndex)); break;
            default: break;
            }
            return 1;
        }
        return 0;
    };
    std::vector<std::string> firstList, secondList;
    TScript script({
        [&] { firstList = ListItems(Active()); },
        [&] {
            // Second file type.
            HWindow types = GetDlgItem(Active(), kFileTypeId);
            SetFocus(types);
            HeadlessKey(VK_DOWN);
            secondList = ListItems(Active());
        },
        [&] { SelectListItem(Active(), "scene.WRL"); },
        [&] { SelectListItem(Active(), "[Geometry]", true); },
        [&] { SelectListItem(Active(), "[..]", true); },
        [&] { SelectListItem(Active(), "tree.vrml"); },
        [&] { ClickControl(Active(), IDOK); },
    });
    ASSERT_TRUE(GetOpenFileName(ofn));
    EXPECT_TRUE(script.Finished());
    // Folders come first, in brackets and whatever the filter. Extensions match without regard to
    // case, which is how scene.WRL gets into the second list.
    EXPECT_EQ(firstList, (std::vector<std::string>{"[..]", "[Geometry]", "cube.3ds"}));
    EXPECT_EQ(secondList, (std::vector<std::string>{"[..]", "[Geometry]", "scene.WRL", "tree.vrml"}));
    // A double click first selects, then enters, so "sel:" precedes "folder:". The starting folder
    // itself sends no folder event.
    EXPECT_EQ(events, (std::vector<std::string>{"init+panel", "initdone", "type:2", "sel:scene.WRL", "sel:Geometry",
                                                "folder:Geometry", "sel:..", "folder:" + dir.filename().string(),
                                                "sel:tree.vrml"}));
    // The dialog went into Geometry and back out, so the result must be built from the folder on
    // show at the end.
    EXPECT_EQ(ofn.file, (dir / "tree.vrml").string());
    EXPECT_EQ(ofn.filterIndex, 2);
}

TEST_F(GuiDialogs, OpenRequiresAnExistingFileAndCancelReturnsFalse) {
    TOpenFileName ofn;
    ofn.filters = {{"Gradient BitMap", "*.bmp"}};
    // A pattern in place of a file name is shown in the name box as it stands; the first step
    // checks this.
    ofn.file = "*.bmp";
    ofn.initialDir = dir.string();
    ofn.flags |= OFN_FILEMUSTEXIST;
    std::string warning;
    bool stillOpenAfterWarning = false;
    HWindow fileDialog = nullptr;
    TScript script({
        [&] {
            fileDialog = Active();
            EXPECT_EQ(GetDlgItemText(fileDialog, kFileNameId), "*.bmp");
            TypeInto(fileDialog, kFileNameId, "missing");
            // Return brings up the warning, whose wait runs the next step.
            HeadlessKey(VK_RETURN);
        },
        [&] {
            // Joins the caption with 1 or 0 for whether the active window is a different one, so a
            // single comparison checks both.
            warning = GetWindowText(Active()) + "|" + std::to_string(Active() != fileDialog);
            // The message text of the box is the control with id -1.
            EXPECT_NE(GetWindowText(GetDlgItem(Active(), -1)).find("missing"), std::string::npos);
            HeadlessKey(VK_RETURN);
        },
        [&] {
            // Closing the warning must return to the same dialog, still open, so that the user can
            // try another name.
            stillOpenAfterWarning = IsWindow(fileDialog) && Active() == fileDialog;
            HeadlessKey(VK_ESCAPE);
        },
    });
    EXPECT_FALSE(GetOpenFileName(ofn));
    EXPECT_EQ(warning, "Open|1") << "a message box over the dialog";
    EXPECT_TRUE(stillOpenAfterWarning);
}

TEST_F(GuiDialogs, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    std::ofstream(dir / "old.vt3") << "x";
    struct TCase {
        const char* typed;
        std::vector<std::function<void()>> answers; // after the name is entered
        bool chosen;
        const char* file;
    };
    // "new" becomes new.vt3, which does not exist, so nothing is asked. "old" becomes old.vt3,
    // which does exist, and Yes accepts it. No returns to the dialog, and Escape then cancels it.
    const TCase cases[] = {
        {"new", {}, true, "new.vt3"},
        {"old", {[] { ClickControl(Active(), IDYES); }}, true, "old.vt3"},
        {"old.vt3", {[] { ClickControl(Active(), IDNO); }, [] { HeadlessKey(VK_ESCAPE); }}, false, ""},
    };
    for (const TCase& c : cases) {
        TOpenFileName ofn;
        ofn.title = "Save Vitrelle 3.7 Parameters";
        ofn.filters = {{"Orvanne Vitrelle 3.7 (*.vt3)", "*.vt3"}, {"All files", "*.*"}};
        ofn.defExt = "vt3";
        ofn.initialDir = dir.string();
        ofn.flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        std::vector<std::function<void()>> steps{[&] {
            TypeInto(Active(), kFileNameId, c.typed);
            HeadlessKey(VK_RETURN);
        }};
        // The answers are separate steps because the question box waits in a loop of its own.
        steps.insert(steps.end(), c.answers.begin(), c.answers.end());
        TScript script(steps);
        EXPECT_EQ(GetSaveFileName(ofn), c.chosen) << c.typed;
        if (c.chosen) {
            EXPECT_EQ(ofn.file, (dir / c.file).string()) << c.typed;
        }
        // Also proves that the question came up: without it, the steps holding the answers would
        // not have run as listed.
        EXPECT_TRUE(script.Finished()) << c.typed;
    }
}

TEST_F(GuiDialogs, ColourChooserResultCustomColoursAndCancel) {
    TColor custom[16] = {};
    custom[3] = RGBColor(1, 2, 3);
    // Swatches lie in rows of 8, so 48 of them make 6 rows and 16 make 2. Index 8 is the first in
    // the second row: in a 160 x 120 control each cell is 20 x 20 and the click lands at (10, 30).
    auto clickSwatch = [](int partId, int index, int count) {
        HWindow part = GetDlgItem(Active(), partId);
        TGuiRect r;
        GetClientRect(part, &r);
        int cw = r.Width() / 8, ch = r.Height() / (count / 8);
        HeadlessClick(part, {(index % 8) * cw + cw / 2, (index / 8) * ch + ch / 2});
    };
    struct TCase {
        const char* name;
        std::vector<std::function<void()>> steps;
        bool chosen;
        TColor result;
    };
    // The typed 300 is limited to 255. Cancelling after choosing a swatch must leave the caller's
    // colour alone.
    const TCase cases[] = {
        {"a basic colour", {[&] { clickSwatch(kColorBasicId, 8, 48); HeadlessKey(VK_RETURN); }}, true, BasicColors()[8]},
        {"typed values",
         {[&] {
             TypeInto(Active(), kColorRedId, "10");
             TypeInto(Active(), kColorGreenId, "300");
             TypeInto(Active(), kColorBlueId, "40");
             ClickControl(Active(), IDOK);
         }},
         true, RGBColor(10, 255, 40)},
        {"a custom colour", {[&] { clickSwatch(kColorCustomId, 3, 16); ClickControl(Active(), IDOK); }}, true, RGBColor(1, 2, 3)},
        {"cancel", {[&] { clickSwatch(kColorBasicId, 0, 48); HeadlessKey(VK_ESCAPE); }}, false, RGBColor(9, 9, 9)},
    };
    for (const TCase& c : cases) {
        TChooseColor cc;
        // A starting colour that no accepted case returns, so an unchanged result can be told from
        // a chosen one.
        cc.rgbResult = RGBColor(9, 9, 9);
        cc.custColors = custom;
        cc.flags = CC_FULLOPEN | CC_RGBINIT;
        TScript script(c.steps);
        EXPECT_EQ(ChooseColor(cc), c.chosen) << c.name;
        EXPECT_EQ(cc.rgbResult, c.result) << c.name;
    }
    // The starting colour shows in the value boxes; "Add to Custom Colors" fills the selected slot.
    TChooseColor cc;
    cc.rgbResult = RGBColor(200, 100, 50);
    cc.custColors = custom;
    cc.flags = CC_FULLOPEN | CC_RGBINIT;
    std::string red;
    TScript script({[&] {
        red = GetDlgItemText(Active(), kColorRedId);
        // The order matters: the first click picks slot 5 as the target, the second picks the
        // colour, and the button then stores it there. Swatch 47, the last basic one, is white.
        clickSwatch(kColorCustomId, 5, 16);
        clickSwatch(kColorBasicId, 47, 48);
        ClickControl(Active(), kColorAddCustomId);
        ClickControl(Active(), IDOK);
    }});
    EXPECT_TRUE(ChooseColor(cc));
    EXPECT_EQ(red, "200");
    EXPECT_EQ(custom[5], RGBColor(255, 255, 255));
    // Filling slot 5 must not disturb the colour put into slot 3 at the start.
    EXPECT_EQ(custom[3], RGBColor(1, 2, 3));
}

TEST_F(GuiDialogs, ScreenPixelUnderTheWindow) {
    HWindow w = CreateWindowEx(0, kStaticClass, "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr);
    // The window has to be painted before its pixels can be read. It covers 10 to 59 both ways, so
    // (20, 20) shows its face colour and (500, 500) the desktop's.
    PumpMessages();
    EXPECT_EQ(GetScreenPixel({20, 20}), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetScreenPixel({500, 500}), GetSysColor(COLOR_BACKGROUND));
    DestroyWindow(w);
}

} // namespace
