// BuildSetupWindows: the parameter tree, the timeline and the player of the
// opening setup dialog, and both trees' rows.
#include <new>

#include "params/catalogue.h"
#include "params/history.h"
#include "platform/gui/controls.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_dialog.h"
#include "ui/dialog/setup_row_table.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/dialog/setup_views.h"
#include "ui/dialog/tooltips.h"
#include "ui/timeline/param_row.h"

namespace {

constexpr std::int32_t kValueRowFlags = 0x26;  // enabled, resizable, box: starts closed
constexpr std::int32_t kSingleRowFlags = 0x21; // enabled, open
constexpr std::int32_t kGroupRowFlags = 0x3E;  // enabled, text, group, resizable, box: starts closed

// Rows of these kinds get a height of 4.0 when AddRows inserts them; the others get 1.0.
bool OpensToFourRows(int kind) {
    return kind == kKindNumber || kind == kKindInteger || kind == kKindAngle;
}

// The parameter index doubles as the window's control id and as the track the row is bound to. If
// the window has no row behind it, it is returned unbound.
HWindow CreateParamRow(TMyTree& tree, int index, int keyframeMode) {
    // A control parent: Tab walks into its value controls.
    HWindow window = CreateWindowEx(WS_EX_CONTROLPARENT, kParamRowClass, "", WS_CHILD, 0, 0, tree.Width, tree.RowHeight,
                                    tree.Window, index);
    if (TParamRow* row = ParamRowOf(window)) {
        SetRowMode(*row, keyframeMode);
        BindRowToTrack(index, *row);
    }
    return window;
}

void AddRows(TMyTree& tree, HWindow (&rows)[kSetupParamCount], int keyframeMode) {
    for (const TSetupRowDef& def : SetupRowTable()) {
        if (def.GroupName) {
            // A group has no window of its own and leaves `rows` untouched. Inserting at RowCount
            // appends, so the order of the table becomes the order on screen.
            tree.InsertRow(def.Parent, def.GroupName, nullptr, kGroupRowFlags, def.Tag, 1.0, tree.RowCount);
            continue;
        }
        const int index = def.Tag;
        HWindow window = CreateParamRow(tree, index, keyframeMode);
        rows[index] = window;
        const bool tall = OpensToFourRows(ParamInfo(index).Kind);
        tree.InsertRow(def.Parent, "", window, tall ? kValueRowFlags : kSingleRowFlags, index, tall ? 4.0 : 1.0,
                       tree.RowCount);
    }
}

// States are matched by row position, not by parameter, so reordering the row table would give
// saved states to the wrong rows. A saved 0 means nothing was stored: the row keeps its flags and
// they are written back into the record. This works because the flags given to new rows are never
// 0. Rows beyond the record's size keep their defaults.
void RestoreRowStates(TMyTree& tree, std::int32_t (&states)[kTreeStateCount]) {
    for (int i = 0; i < tree.RowCount && i < kTreeStateCount; ++i) {
        if (states[i] != 0) tree.SetRowFlags(states[i], i);
        else states[i] = tree.Items[i].Flags;
    }
}

constexpr const char* kGradientSourceName = "Gradient Bitmap";

void FillChoiceLists(HWindow (&rows)[kSetupParamCount]) {
    for (int index = 0; index < kSetupParamCount; ++index) {
        const TParamInfo& info = ParamInfo(index);
        // Rows that were not built are null, as all timeline rows are when there is no timeline.
        if (info.Kind != kKindChoice || !rows[index]) continue;
        HWindow box = GetDlgItem(rows[index], kRowChoiceId);
        for (const char* name : info.Choices) SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LParam>(name));
        // Source 2, the gradient bitmap, has no name in the catalogue; the box still has to show it.
        if (index == kSource) SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LParam>(kGradientSourceName));
        // The row was bound while its box was still empty, so it is refreshed now that there are
        // names to select.
        if (TParamRow* row = ParamRowOf(rows[index])) RefreshRow(*row);
    }
}

void SetRedraw(HWindow window, bool on) {
    if (window) SendMessage(window, WM_SETREDRAW, on ? 1 : 0, 0);
}

} // namespace

// Builds the dialog's contents in a fixed order: clear the old pointers, create the trees, fill in
// the rows, restore their saved flags, then add the player and paint. Each part may fail to
// appear, and the later steps then pass over it.
void BuildSetupWindows(HWindow dialog) {
    TSetupState& state = SetupState();
    const TSetupViewLinks& links = SetupViewLinks();
    // The state outlives the dialog, and the steps below decide by these pointers what exists.
    // They must not see windows from an earlier opening.
    state.Player = nullptr;
    state.Timeline = nullptr;
    state.History = nullptr;
    state.ParamTree = nullptr;
    state.TimelineTree = nullptr;
    for (int i = 0; i < kSetupParamCount; ++i) state.ParamRows[i] = state.TimelineRows[i] = nullptr;

    if (state.Settings) {
        // A record defaulted without a dialog height has an empty rectangle: stay centred then.
        const TIntRect& r = state.Settings->DialogRect;
        // Just the position is restored; SWP_NOSIZE makes the two zeros for the size ignored.
        if (r.Right > r.Left && r.Bottom > r.Top)
            SetWindowPos(dialog, HWND_TOP, r.Left, r.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    SetDialogButtonImages(dialog);

    HWindow treeWindow = CreateWindowEx(WS_EX_CONTROLPARENT, kMyTreeClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 290, 250, dialog);
    state.ParamTree = TreeOf(treeWindow);
    if (state.ParamTree) {
        state.ParamTree->Owner = dialog;
        state.ParamTree->ScrollBarFlag = 1;
    }
    // The bottom edge stays at 260, as 10 + 250 = 50 + 210; only the top moves down by 40.
    MoveWindow(treeWindow, 10, 50, 290, 210, true);

    if (links.CreateTimeline) state.Timeline = links.CreateTimeline(dialog);
    // Clearing these too keeps a half-built timeline from being filled or redrawn below.
    if (!state.Timeline) {
        state.TimelineTree = nullptr;
        state.TimelineWindow = nullptr;
    }
    HWindow timelineWindow = state.TimelineWindow;

    // Drawing is held back while the rows are added. The message works on one window at a time, so
    // each window switched off here has to be switched on again at the end.
    SetRedraw(dialog, false);
    if (state.ParamTree) SetRedraw(state.ParamTree->Window, false);
    if (state.TimelineTree) SetRedraw(state.TimelineTree->Window, false);
    SetRedraw(timelineWindow, false);

    // If memory runs out History stays null and the dialog opens all the same.
    state.History = new (std::nothrow) TEditHistory;
    UpdateUndoRedoButtons();

    if (state.ParamTree) AddRows(*state.ParamTree, state.ParamRows, 0);
    if (state.TimelineTree) AddRows(*state.TimelineTree, state.TimelineRows, 1);

    // Has to follow AddRows, since saved states can be applied only to rows that exist.
    if (state.Settings) {
        if (state.ParamTree) RestoreRowStates(*state.ParamTree, state.Settings->TreeItemState);
        if (state.TimelineTree) RestoreRowStates(*state.TimelineTree, state.Settings->TimelineItemState);
    }

    // Object Type loads a model; Source loads a gradient bitmap, which has no other way in.
    for (HWindow row : {state.ParamRows[kObjectType], state.TimelineRows[kObjectType], state.ParamRows[kSource],
                        state.TimelineRows[kSource]})
        if (row) ShowWindow(GetDlgItem(row, kRowLoadId), SW_SHOW);
    FillChoiceLists(state.ParamRows);
    FillChoiceLists(state.TimelineRows);

    UpdateRowVisibility();

    if (links.CreatePlayer) state.Player = links.CreatePlayer(dialog);
    if (state.Player) {
        if (state.PlayerWindow) ShowWindow(state.PlayerWindow, SW_SHOW);
        if (links.ShowFrame) links.ShowFrame(*state.Player, state.CurrentFrame);
    }

    CreateSetupToolTips(dialog);

    SetRedraw(dialog, true);
    if (state.ParamTree) SetRedraw(state.ParamTree->Window, true);
    if (state.TimelineTree) SetRedraw(state.TimelineTree->Window, true);
    SetRedraw(timelineWindow, true);
    // Whatever changed while drawing was off has not been painted, so everything is invalidated
    // and painted at once. The timeline window gets its own call after the dialog's.
    const unsigned all = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;
    RedrawWindow(dialog, nullptr, all);
    if (timelineWindow) RedrawWindow(timelineWindow, nullptr, all);
    if (state.Timeline && links.FinishTimelineLayout) links.FinishTimelineLayout(*state.Timeline);
}
