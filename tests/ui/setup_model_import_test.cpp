// Model import from the open setup dialog, through a stand-in model library:
// the settings handle grows and carries points and triangles behind the
// record; no figure clears the model flag; Cancel keeps the grown handle.
#include "params/catalogue.h"
#include "setup_script.h"
#include "ui/dialog/model_import.h"
#include "ui/dialog/setup_state.h"

namespace {

// The stand-in library: a figure of `gPoints` / `gFaces`, released on request.
std::vector<float> gPoints;
// Three point indices per triangle, flat, just as gPoints holds three coordinates per point.
std::vector<std::int32_t> gFaces;
std::string gFolderAsked;
float gScaleAsked = 0;
// Counts releases over the whole run, so a test that checks it sets it to 0 first.
int gFreed = 0;

// Only records what was asked for; the figure is whatever the test put in gPoints and gFaces
// beforehand.
void FakeGetFigure(float scale, const char* folder) {
    gScaleAsked = scale;
    gFolderAsked = folder;
}
std::int32_t FakePointCount() {
    return std::int32_t(gPoints.size() / 3);
}
std::int32_t FakeFaceCount() {
    return std::int32_t(gFaces.size() / 3);
}
// Points straight into the vector, so gPoints must not be resized while an import is reading it.
float* FakePoints() {
    return gPoints.data();
}
std::int32_t* FakeFaces() {
    return gFaces.data();
}
std::int32_t FakeFree() {
    ++gFreed;
    return 0;
}

// The initialisers are positional and must stay in the member order of TFigureExports.
TFigureExports FakeLibrary() {
    return {FakeGetFigure, FakePointCount, FakeFaceCount, FakePoints, FakeFaces, FakeFree};
}

TEST(SetupModelImport, AFigureGrowsTheHandleAndFollowsTheRecord) {
    TSetupHost host;
    gPoints = {0, 0, 0, 70, 0, 0, 0, 70, 0, 0, 0, -70};
    // Two triangles sharing the edge from point 0 to point 2.
    gFaces = {0, 1, 2, 0, 2, 3};
    gFreed = 0;
    const THandle before = host.Session.Settings();
    bool attached = false;
    // The steps run during RunSetup, not here, so attached gets its value only then.
    TSetupScript script({
        [&] {
            ComputeSetupFolders();
            attached = ImportModelWith(FakeLibrary());
            // The dialog now edits the record in the new handle.
            EXPECT_EQ(SetupState().Settings, reinterpret_cast<TLensSettings*>(*host.Session.Settings()));
            // The track pointers must follow the record to its new place, or edits would go on
            // writing to the old one.
            EXPECT_EQ(SetupState().Tracks.Track[kSize], &TrackAt(*SetupState().Settings, kSize));
        },
        [&] { ClickDialogControl(SetupState().Dialog, IDOK); },
    });
    host.RunSetup();
    EXPECT_TRUE(attached);
    EXPECT_EQ(gScaleAsked, 70.0f);
    EXPECT_EQ(gFolderAsked, std::string(SetupState().PluginFolder) + "Geometry");
    EXPECT_EQ(std::string(SetupState().ImportLibraryPath), std::string(SetupState().PluginFolder) + "libmeshport.so");
    EXPECT_EQ(gFreed, 1);
    EXPECT_NE(host.Session.Settings(), before);
    // Four points of three 4-byte floats and two faces of three 4-byte indices add 48 + 24 = 72
    // bytes behind the record.
    ASSERT_EQ(THostSession::HandleSize(host.Session.Settings()), std::int32_t(kSettingsSize + 4 * 12 + 2 * 12));
    const TLensSettings& s = host.Settings();
    EXPECT_EQ(s.ModelLoaded, 1);
    EXPECT_EQ(s.ModelPointCount, 4);
    EXPECT_EQ(s.ModelFaceCount, 2);
    EXPECT_EQ(std::memcmp(ModelPoints(s), gPoints.data(), gPoints.size() * 4), 0);
    EXPECT_EQ(std::memcmp(ModelFaces(s), gFaces.data(), gFaces.size() * 4), 0);
}

TEST(SetupModelImport, CancelAfterImportRestoresTheRecordButKeepsTheGrownHandle) {
    TSetupHost host;
    gPoints = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    gFaces = {0, 1, 2};
    // A full copy is needed because host.Settings() refers to the live record, which the import
    // changes.
    const auto before = std::make_unique<TLensSettings>(host.Settings());
    TSetupScript script({
        [&] { ImportModelWith(FakeLibrary()); },
        [&] { ClickDialogControl(SetupState().Dialog, IDCANCEL); },
    });
    host.RunSetup();
    EXPECT_EQ(THostSession::HandleSize(host.Session.Settings()), std::int32_t(kSettingsSize + 36 + 12));
    // Compares the record alone; the 48 bytes of points and faces behind it stay after Cancel, but
    // with ModelLoaded at 0.
    EXPECT_EQ(std::memcmp(&host.Settings(), before.get(), kSettingsSize), 0);
    EXPECT_EQ(host.Settings().ModelLoaded, 0);
}

TEST(SetupModelImport, NoFigureClearsTheModelFlagAndKeepsTheHandle) {
    TSetupHost host;
    // Starts at 1 so that the 0 at the end can only come from the failed import.
    host.Settings().ModelLoaded = 1;
    gPoints.clear();
    gFaces.clear();
    gFreed = 0;
    const THandle before = host.Session.Settings();
    // Starts true, so the false expected below also proves that the step ran.
    bool attached = true;
    TSetupScript script({
        [&] { attached = ImportModelWith(FakeLibrary()); },
        [&] { ClickDialogControl(SetupState().Dialog, IDOK); },
    });
    host.RunSetup();
    EXPECT_FALSE(attached);
    // The library is released even when it delivers no figure.
    EXPECT_EQ(gFreed, 1);
    EXPECT_EQ(host.Session.Settings(), before);
    EXPECT_EQ(host.Settings().ModelLoaded, 0);
}

TEST(SetupModelImport, ARowLoadCommandReachesTheRealLibraryWhoseDialogCanBeCancelled) {
    // Command 46 with index 1 through the dialog: libmeshport.so beside the
    // plug-in runs its dialog, which nobody answers here, so no model comes.
    TSetupHost host;
    host.Settings().ModelLoaded = 1;
    // Neither flag value, so a step that never ran cannot pass for a cleared flag.
    int flagAfter = -1;
    TSetupScript script({[&] {
        SendMessage(SetupState().Dialog, WM_COMMAND, MakeWParam(46, 1));
        // Read while the step is still running, which ties the cleared flag to the command and not
        // to the closing of the dialog.
        flagAfter = SetupState().Settings->ModelLoaded;
    }});
    host.RunSetup();
    EXPECT_EQ(flagAfter, 0);
    EXPECT_EQ(THostSession::HandleSize(host.Session.Settings()), std::int32_t(kSettingsSize));
}

} // namespace
