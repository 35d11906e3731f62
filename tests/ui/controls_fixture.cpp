/*
 * The fixture gives each test a visible parent window whose procedure plays the owner of the
 * controls. A report arrives as a scroll or command message, the value is read from the reporting
 * control's state, a note is stored, and the value is set in the control again. Tests read the
 * notes through the fixture's reference. The user script is the other half: it hangs a driver into
 * the headless backend that runs one step for each wait of a modal loop.
 */
#include "tests/ui/controls_fixture.h"

#include "platform/gui/syscolors.h"
#include "ui/dialog/setup_classes.h"

#include <ostream>

namespace {

// Kept at file level because the window procedure is a plain function with no fixture to reach.
// The fixture empties it before and after each test.
std::vector<TControlNote> gNotes;

// What a parameter row does after each report: shows the value it stored
// back in the control, which must not disturb a gesture in progress.
void ShowValueAgain(HWindow control) {
    // Each getter is tried in turn, and the one that matches the control's class gives a state.
    // The other arguments are read back unchanged, so only the act of setting is tested.
    if (auto* s = GetSliderState(control)) SetSliderValue(control, s->Value, s->Minimum, s->Maximum, s->RealValued);
    if (auto* e = GetValueEditState(control)) SetEditValue(control, e->Value, e->Minimum, e->Maximum, e->Step, e->Mode);
    if (auto* r = GetRotorState(control)) SetRotorAngle(control, r->Angle);
    if (auto* c = GetChoiceBoxState(control)) SetChoiceSelection(control, c->Selection);
    if (auto* k = GetColorControlState(control)) SetColorControlColor(control, k->Color);
}

// What an owner does: read the value from the reporting control's state.
double ValueOf(HWindow control) {
    if (auto* s = GetSliderState(control)) return s->Value;
    if (auto* e = GetValueEditState(control)) return e->Value;
    if (auto* r = GetRotorState(control)) return r->Angle;
    if (auto* c = GetChoiceBoxState(control)) return c->Selection;
    if (auto* k = GetColorControlState(control)) return k->Color;
    return 0;
}

LResult ParentProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_HSCROLL) {
        auto control = reinterpret_cast<HWindow>(lp);
        // A scroll message has its code in the low word and no id, so the id is asked from the
        // control. A command has the id in the low word and the code in the high word. The note is
        // taken before the value is shown again.
        gNotes.push_back({msg, LoWord(wp), GetDlgCtrlID(control), ValueOf(control)});
        ShowValueAgain(control);
        return 0;
    }
    if (msg == WM_COMMAND) {
        auto control = reinterpret_cast<HWindow>(lp);
        gNotes.push_back({msg, HiWord(wp), LoWord(wp), ValueOf(control)});
        ShowValueAgain(control);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

} // namespace

std::ostream& operator<<(std::ostream& os, const TControlNote& n) {
    return os << "{" << (n.Message == WM_HSCROLL ? "scroll" : "command") << " code " << n.Code << " id " << n.Id
              << " value " << n.Value << "}";
}

ValueControls::ValueControls() : notes(gNotes) {}

void ValueControls::SetUp() {
    ASSERT_TRUE(RegisterSetupClasses());
    TWindowClass parentClass;
    parentClass.name = "Value Control Parent";
    parentClass.proc = ParentProc;
    RegisterWindowClass(parentClass);
    CreateDrawResources();
    parent = CreateWindowEx(0, "Value Control Parent", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 420, 300,
                            nullptr);
    PumpMessages();
    // Forgets anything noted while the parent was created.
    gNotes.clear();
}

void ValueControls::TearDown() {
    // The driver goes first, so no script step can run during the shutdown. Drawing resources and
    // classes are released only after the windows that use them.
    SetHeadlessDriver(nullptr);
    ShutdownGui();
    DeleteDrawResources();
    UnregisterSetupClasses();
    UnregisterWindowClass("Value Control Parent");
    gNotes.clear();
}

HWindow ValueControls::Make(const char* cls, TGuiRect r, int id) {
    HWindow w = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), parent, id);
    PumpMessages();
    return w;
}

void ValueControls::Release(HWindow hwnd, TPoint client) {
    // The injected button event takes screen coordinates.
    ClientToScreen(hwnd, &client);
    InjectMouseButton(MOUSE_LEFT, false, client);
    PumpMessages();
}

std::vector<unsigned> ValueControls::Codes() const {
    std::vector<unsigned> out;
    for (const TControlNote& n : notes) out.push_back(n.Code);
    return out;
}

TUserScript::TUserScript(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    SetHeadlessDriver([this] {
        // The index moves on before the step runs, so a step that itself opens a modal loop gets
        // the next step there and not itself again. Waits after the last step do nothing.
        if (next_ < steps_.size()) steps_[next_++]();
    });
}

// The driver holds a pointer to this object and must not outlive it.
TUserScript::~TUserScript() { SetHeadlessDriver(nullptr); }
