// vitrelle setup end to end: headless pictures and cancel, the command line's
// errors, and on a private Xvfb a real dialog that Escape cancels and Enter
// confirms.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/host/program_driver.h"
#include "tests/support/png_image.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

// Runs the built vitrelle binary as a child process and judges it by exit status, stderr and the
// files it leaves. Each test gets its own temporary folder for settings, pictures and results. Run
// serves commands that end by themselves; tests that act on an open dialog call Start, find the
// window with xdotool, send a signal or input and only then wait. The expected statuses are 0 for
// confirmed, 1 for a missing input or display, 2 for bad usage and 3 for cancelled.
class VitrelleSetup : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("VITRELLE_BIN");
        ASSERT_NE(bin, nullptr) << "VITRELLE_BIN must point at the built products";
        Bin = std::string(bin) + "/vitrelle";
        // mkdtemp replaces the X's in place, so this must be a writable array, and Folder can be
        // filled only after the call.
        char pattern[] = "/tmp/vitrelle-setup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string Path(const std::string& name) const { return Folder + "/" + name; }

    // Takes args by value so that the program's path can go in front without touching the caller's
    // list. runs_ gives each call another name: run0, run1 and so on.
    int Run(std::vector<std::string> args, const std::map<std::string, std::string>& env, std::string* err = nullptr) {
        args.insert(args.begin(), Bin);
        TProcess p = Start(args, env, Folder, "run" + std::to_string(runs_++));
        const int status = p.Wait();
        if (err) *err = p.Err();
        return status;
    }
    // A settings file written by the program itself.
    std::string MakeSettings(const std::string& name) {
        const std::string path = Path(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot stand in a function that
        // returns a value. A failed run is reported, but the path is still returned.
        EXPECT_EQ(Run({"params", "--set", "Object Type=Diamond", "--save-settings", path}, {}), 0);
        return path;
    }

    std::string Bin, Folder;
    int runs_ = 0;
};

const std::map<std::string, std::string> kHeadless = {{"VITRELLE_GUI", "headless"}};

TEST_F(VitrelleSetup, ScreenshotPicturesTheDialogThenCancelsWritingNothing) {
    const std::string settings = MakeSettings("look.vts");
    const std::string before = ReadText(settings);
    std::string err;
    // Nobody confirms the headless dialog, so the status is 3 even though the picture was written.
    EXPECT_EQ(Run({"setup", "--settings", settings, "--screenshot", Path("shots"), "--size", "320x180", "--duration", "12"},
                  kHeadless, &err),
              3)
        << err;
    EXPECT_NE(err.find("cancelled"), std::string::npos) << err;
    EXPECT_EQ(ReadText(settings), before);
    TTestImage png;
    ASSERT_TRUE(LoadPngImage(Path("shots/setup.png"), png)) << err;
    // A bare 320x180 frame would fail the height check, so the picture has to show something
    // larger.
    EXPECT_GT(png.Width, 300);
    EXPECT_GT(png.Height, 300);
}

TEST_F(VitrelleSetup, CommandLineMistakesAndMissingDisplay) {
    // Says must turn up in stderr. --at 5 already lies outside a clip of --duration 5, so the end
    // is exclusive. The no display case blanks both variables by name, so a DISPLAY on the machine
    // running the tests does not count.
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        int Status;
        const char* Says;
    } const cases[] = {
        {"two inputs", {"setup", "a.png", "b.png"}, kHeadless, 2, "unexpected argument"},
        {"a render option", {"setup", "--frames", "1:2"}, kHeadless, 2, "--frames"},
        {"frame outside the clip", {"setup", "--duration", "5", "--at", "5"}, kHeadless, 2, "--at"},
        {"missing input", {"setup", "/nonexistent/clip.mp4"}, kHeadless, 1, "/nonexistent/clip.mp4"},
        {"no display", {"setup"}, {{"VITRELLE_GUI", ""}, {"DISPLAY", ""}}, 1, "DISPLAY"},
        {"unknown backend", {"setup"}, {{"VITRELLE_GUI", "wayland"}}, 2, "VITRELLE_GUI"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string err;
        EXPECT_EQ(Run(c.Args, c.Env, &err), c.Status) << err;
        EXPECT_NE(err.find(c.Says), std::string::npos) << err;
    }
}

TEST_F(VitrelleSetup, CtrlCAndSigtermEndTheOpenDialogWritingNothing) {
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    TXvfbServer x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not available";
    const std::map<std::string, std::string> env = {{"DISPLAY", x.Display()}, {"VITRELLE_GUI", "x11"}};
    // The status is 128 plus the signal number, as shells report it: SIGINT is 2 and gives 130,
    // SIGTERM is 15 and gives 143.
    const struct {
        int Signal;
        int Status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Signal);
        const std::string saved = Path("never.vts");
        TProcess setup = Start({Bin, "setup", "--save-settings", saved, "--size", "320x180", "--duration", "12"}, env,
                               Folder, "setup");
        // --sync makes xdotool wait for a visible window with exactly this title. Without the wait
        // the signal could arrive before the dialog is open.
        const std::string window =
            Xdotool(x.Display(), {"search", "--sync", "--onlyvisible", "--name", "^Orvanne Vitrelle$"}, Folder);
        ASSERT_FALSE(window.empty()) << setup.Err();
        ASSERT_EQ(kill(setup.Pid, c.Signal), 0);
        EXPECT_EQ(setup.Wait(20), c.Status) << setup.Err();
        // It ended by itself, saying so, rather than being killed by the signal.
        EXPECT_NE(setup.Err().find("nothing was written"), std::string::npos) << setup.Err();
        EXPECT_FALSE(fs::exists(saved));
    }
}

TEST_F(VitrelleSetup, RealWindowEscapeCancelsAndEnterConfirms) {
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    TXvfbServer x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not available";
    const std::map<std::string, std::string> env = {{"DISPLAY", x.Display()}, {"VITRELLE_GUI", "x11"}};
    const std::string settings = MakeSettings("look.vts");
    const std::string before = ReadText(settings);

    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Enter" : "Escape");
        const std::string saved = Path(confirm ? "ok.vts" : "cancel.vts");
        TProcess setup = Start({Bin, "setup", "--settings", settings, "--save-settings", saved, "--size", "320x180",
                                "--duration", "12"},
                               env, Folder, "setup");
        const std::string window =
            Xdotool(x.Display(), {"search", "--sync", "--onlyvisible", "--name", "^Orvanne Vitrelle$"}, Folder);
        ASSERT_FALSE(window.empty()) << setup.Err();
        EXPECT_EQ(Xdotool(x.Display(), {"getwindowname", window}, Folder), "Orvanne Vitrelle");
        Xdotool(x.Display(), {"key", "--window", window, confirm ? "Return" : "Escape"}, Folder);
        const int status = setup.Wait();
        if (confirm) {
            EXPECT_EQ(status, 0) << setup.Err();
            std::string err;
            EXPECT_EQ(Run({"params", "--settings", saved}, {}, &err), 0) << err;
        } else {
            EXPECT_EQ(status, 3) << setup.Err();
            EXPECT_FALSE(fs::exists(saved));
        }
        EXPECT_EQ(ReadText(settings), before);
    }

    // A value typed into a row: open the Position group by its box, click Center X's
    // value (client coordinates of the dialog: the tree sits at 10,50 with 20-pixel
    // rows, the value column near x 192), type, confirm the value and then the dialog.
    const std::string typed = Path("typed.vts");
    // The two earlier dialogs have ended by now, so the search by title below can only find this
    // one.
    TProcess setup = Start({Bin, "setup", "--settings", settings, "--save-settings", typed, "--size", "320x180",
                            "--duration", "12"},
                           env, Folder, "setup");
    const std::string window =
        Xdotool(x.Display(), {"search", "--sync", "--onlyvisible", "--name", "^Orvanne Vitrelle$"}, Folder);
    ASSERT_FALSE(window.empty()) << setup.Err();
    // Row 3 counted from 0: its top edge is 50 + 3 * 20 = 110, its middle 120. x 18 is 8 pixels
    // into the tree, on the box.
    Xdotool(x.Display(), {"mousemove", "--window", window, "18", "120", "click", "1"}, Folder);
    // One row lower, 140 is the middle of row 4. Center X is there only once the click before has
    // opened the group.
    Xdotool(x.Display(), {"mousemove", "--window", window, "192", "140", "click", "1"}, Folder);
    // Nothing clears the old value first, so the test counts on typing to replace it.
    Xdotool(x.Display(), {"type", "--window", window, "250"}, Folder);
    Xdotool(x.Display(), {"key", "--window", window, "Return"}, Folder);
    Xdotool(x.Display(), {"key", "--window", window, "Return"}, Folder);
    ASSERT_EQ(setup.Wait(), 0) << setup.Err();
    TProcess params = Start({Bin, "params", "--settings", typed, "--json"}, {}, Folder, "params");
    ASSERT_EQ(params.Wait(), 0) << params.Err();
    // Compares raw text, so spacing, key order and the index 7 must match as well as the value.
    EXPECT_NE(params.Out().find("{\"index\": 7, \"group\": \"Position\", \"name\": \"Center X\", \"kind\": \"number\", \"value\": 250}"), std::string::npos)
        << params.Out().substr(0, 600);
}

} // namespace
