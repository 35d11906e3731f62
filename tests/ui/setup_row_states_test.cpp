// Row states: OK keeps each tree's open and closed rows in the settings, so the
// next opening shows them the same; Cancel keeps the old ones.
#include "setup_script.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"

namespace {

constexpr int kPositionGroupRow = 3;

TEST(SetupRowStates, OkStoresTheRowsAndTheNextOpeningShowsThem) {
    TSetupHost host;
    int opened = 0;
    TSetupScript script({[&] {
        TMyTree* tree = SetupState().ParamTree;
        ASSERT_TRUE(tree);
        opened = tree->Items[kPositionGroupRow].Flags | kRowOpen;
        tree->SetRowFlags(opened, kPositionGroupRow);
        ClickDialogControl(SetupState().Dialog, IDOK);
    }});
    host.RunSetup();
    const TLensSettings& s = host.Settings();
    EXPECT_EQ(s.TreeItemState[kPositionGroupRow], opened);
    EXPECT_NE(s.TreeItemState[0], 0); // every row of the tree has its state
    EXPECT_EQ(s.TreeItemState[kTreeMaxRows], 0);

    int reopened = 0;
    TSetupScript again({
        [&] {
            reopened = SetupState().ParamTree->Items[kPositionGroupRow].Flags;
            SetupState().ParamTree->SetRowFlags(reopened & ~kRowOpen, kPositionGroupRow);
            ClickDialogControl(SetupState().Dialog, IDCANCEL);
        },
    });
    host.RunSetup();
    EXPECT_EQ(reopened, opened);
    EXPECT_EQ(host.Settings().TreeItemState[kPositionGroupRow], opened); // Cancel keeps the stored state
}

TEST(SetupRowStates, ACountBeyondTheRowsStoresOnlyTheRowsThere) {
    TSetupHost host;
    host.Settings().TreeItemState[kTreeStateCount - 1] = 12345;
    TSetupScript script({[&] {
        SetupState().ParamTree->RowCount = 300; // more than the 150 rows and the 222 states
        ClickDialogControl(SetupState().Dialog, IDOK);
        SetupState().ParamTree->RowCount = kTreeMaxRows;
    }});
    host.RunSetup();
    EXPECT_EQ(host.Settings().TreeItemState[kTreeStateCount - 1], 12345);
}

} // namespace
