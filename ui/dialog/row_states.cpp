// Row states of the two trees kept in the settings, so that a reopened dialog
// shows the same groups and rows open.
#include <algorithm>

#include "params/settings.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_commands.h"
#include "ui/dialog/setup_state.h"

namespace {

void StoreTree(const TMyTree* tree, std::int32_t* states) {
    if (!tree) return;
    // Never past the rows a tree holds, whatever its count says.
    const int rows = std::clamp(tree->RowCount, 0, std::min(kTreeMaxRows, kTreeStateCount));
    for (int i = 0; i < rows; ++i) states[i] = tree->Items[i].Flags;
}

} // namespace

void StoreRowStates(TLensSettings& settings) {
    StoreTree(SetupState().ParamTree, settings.TreeItemState);
    StoreTree(SetupState().TimelineTree, settings.TimelineItemState);
}
