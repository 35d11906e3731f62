// End to end: a model picked in the model open dialog of the real import
// library, imported from the setup dialog's Object Type row, renders the same
// pixels as `vitrelle render --model` of the same file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "params/catalogue.h"
#include "platform/gui/dialogs.h"
#include "setup_script.h"
#include "tests/support/png_image.h"
#include "ui/dialog/setup_state.h"

namespace fs = std::filesystem;

namespace {

std::string BinFolder() {
    // The environment variable wins; the fallback is relative, so it works only when the test is
    // started from the folder that contains build/.
    const char* bin = std::getenv("VITRELLE_BIN");
    return bin ? bin : "build/bin";
}

void SaveHandle(THandle handle, const fs::path& path) {
    // Dereferencing the handle gives its data, and the session knows the length. The temporary
    // stream closes at the end of the statement, so the separate render process finds the complete
    // file.
    std::ofstream(path, std::ios::binary).write(*handle, THostSession::HandleSize(handle));
}

std::vector<char> ReadBytes(const fs::path& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `vitrelle render` on the coffee picture with the given settings options.
void Render(const fs::path& out, const std::string& options) {
    // Single quotes let the paths contain spaces; `options` is appended as it stands, so callers
    // quote their own paths.
    const std::string command = "'" + BinFolder() + "/vitrelle' render '" + TestDataPath("pictures/coffee.png") +
                                "' -o '" + out.string() + "' -q --set 'Object Type=3D Object' " + options;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void Click(HWindow control) {
    ASSERT_TRUE(control);
    // Clicks near the left edge at half height, at most 8 pixels in: a control 75 x 23 is hit at
    // (8, 11), one 10 wide at x = 5.
    TGuiRect r;
    GetClientRect(control, &r);
    HeadlessClick(control, {std::min(8, r.Width() / 2), r.Height() / 2});
}

} // namespace

TEST(ModelImportEndToEnd, TickedModelRendersAsTheCommandLineImport) {
    const std::string model = TestDataPath("models/RotatingCube.3DS");
    const fs::path dir = fs::temp_directory_path() / ("vt_model_e2e_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TSetupHost host;
    // Saved before the setup dialog runs, so this record is the state without the picked model.
    // Both the command line import and the render without a model start from it.
    SaveHandle(host.Session.Settings(), dir / "base.vts");

    bool opened = false;
    TSetupScript script({
        // The Object Type row's "Load..." button: the library's dialog runs inside.
        [&] { SendMessage(SetupState().Dialog, WM_COMMAND, MakeWParam(46, kObjectType)); },
        [&] {
            HWindow files = GetActiveWindow();
            opened = GetWindowText(files) == "Open Model";
            // To the model folder, then the file from the list.
            HWindow name = GetDlgItem(files, kFileNameId);
            SetFocus(name);
            SendMessage(name, EM_SETSEL, 0, -1);
            HeadlessType(fs::path(model).parent_path().string());
            // With a folder typed as the name, Return changes to that folder and leaves the dialog
            // open.
            HeadlessKey(VK_RETURN);
            HWindow list = GetDlgItem(files, kFileListId);
            const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT));
            for (LResult i = 0, n = SendMessage(list, LB_GETCOUNT); i < n; ++i) {
                std::string text;
                SendMessage(list, LB_GETTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(&text));
                if (text == "RotatingCube.3DS") HeadlessClick(list, {10, static_cast<int>(i) * h + h / 2});
            }
            // Confirms that the click hit the right row; it also fails if the file was not in the
            // list at all.
            EXPECT_EQ(GetDlgItemText(files, kFileNameId), "RotatingCube.3DS");
            Click(GetDlgItem(files, IDOK));
        },
        [&] { ClickDialogControl(SetupState().Dialog, IDOK); },
    });
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    ASSERT_TRUE(opened);
    ASSERT_EQ(host.Settings().ModelLoaded, 1);
    // Taken after OK closed the setup dialog, when the session holds the imported model.
    SaveHandle(host.Session.Settings(), dir / "imported.vts");

    // Three pictures from the same starting settings: the model through the dialog, the model
    // through the command line, and no model.
    Render(dir / "dialog.png", "--settings '" + (dir / "imported.vts").string() + "'");
    Render(dir / "cli.png", "--settings '" + (dir / "base.vts").string() + "' --model '" + model +
                                "' --save-settings '" + (dir / "cli.vts").string() + "'");
    Render(dir / "none.png", "--settings '" + (dir / "base.vts").string() + "'");

    // The same model behind the record, byte for byte.
    const std::vector<char> imported = ReadBytes(dir / "imported.vts"), cli = ReadBytes(dir / "cli.vts");
    // The sizes must match first, because this form of std::equal takes the second range's length
    // on trust. The comparison skips the leading kSettingsSize bytes and covers only what follows
    // the settings record.
    ASSERT_EQ(imported.size(), cli.size());
    EXPECT_TRUE(std::equal(imported.begin() + kSettingsSize, imported.end(), cli.begin() + kSettingsSize));

    TTestImage fromDialog, fromCli, withoutModel;
    ASSERT_TRUE(LoadPngImage((dir / "dialog.png").string(), fromDialog));
    ASSERT_TRUE(LoadPngImage((dir / "cli.png").string(), fromCli));
    ASSERT_TRUE(LoadPngImage((dir / "none.png").string(), withoutModel));
    EXPECT_EQ(fromDialog.Pixels, fromCli.Pixels);
    // Without this check the test would also pass if both renders ignored the model.
    EXPECT_NE(fromDialog.Pixels, withoutModel.Pixels) << "the model shows";
    fs::remove_all(dir);
}
