#include "tests/ui/controls_fixture.h"

#include "platform/gui/syscolors.h"

#include <ostream>

namespace {

std::vector<TControlNote> gNotes;

// What a parameter row does after each report: shows the value it stored
// back in the control, which must not disturb a gesture in progress.
void ShowValueAgain(HWindow control) {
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

TColor LightFace() {
    TColor f = GetSysColor(COLOR_BTNFACE);
    return RGBColor((RedOf(f) + 255) / 2, (GreenOf(f) + 255) / 2, (BlueOf(f) + 255) / 2);
}

// The eyedropper's 19 x 10 picture: a pipette, white where it is see-through.
HBitmap DropImage(TColor ink) {
    HBitmap b = CreateBitmap(19, 10, RGBColor(255, 0, 255));
    TCanvas c(b);
    TPen pen{PS_SOLID, 1, ink};
    c.SelectPen(&pen);
    for (int i = 0; i < 6; ++i) {
        c.MoveTo(5 + i, 8 - i);
        c.LineTo(7 + i, 8 - i);
    }
    TBrush tip{ink};
    c.FillRect({11, 1, 14, 4}, &tip);
    return b;
}

void FillResources() {
    TDrawResources& r = DrawResources();
    r.ControlFont = CreateFont("Tahoma", 12);
    r.RowFont = CreateFont("Tahoma", 13);
    r.GroupFont = CreateFont("Tahoma", 13, FW_BOLD);
    r.UnderlineFont = CreateFont("Tahoma", 13, FW_NORMAL, true);
    r.FaceColor = GetSysColor(COLOR_BTNFACE);
    r.LightFaceColor = LightFace();
    r.WhitePen = CreatePen(PS_SOLID, 1, RGBColor(255, 255, 255));
    r.DarkBluePen = CreatePen(PS_SOLID, 1, RGBColor(0, 0, 128));
    r.ButtonTextPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    r.GrayTextPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    r.LightFacePen = CreatePen(PS_SOLID, 1, r.LightFaceColor);
    r.FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    r.LightFaceBrush = CreateSolidBrush(r.LightFaceColor);
    r.WhiteBrush = CreateSolidBrush(RGBColor(255, 255, 255));
    r.PaleLavenderBrush = CreateSolidBrush(RGBColor(221, 220, 255));
    r.LightBlueBrush = CreateSolidBrush(RGBColor(128, 128, 255));
    r.VeryLightBlueBrush = CreateSolidBrush(RGBColor(240, 240, 255));
    r.ColorDropImage = DropImage(RGBColor(0, 0, 0));
    r.ColorDropDisabledImage = DropImage(GetSysColor(COLOR_GRAYTEXT));
    r.ColorCursor = LoadStandardCursor(TStandardCursor::Cross);
    r.EditCursor = LoadStandardCursor(TStandardCursor::SizeWE);
}

void ClearResources() {
    TDrawResources& r = DrawResources();
    for (HFont f : {r.ControlFont, r.RowFont, r.GroupFont, r.UnderlineFont}) DeleteObject(f);
    for (HPen p : {r.WhitePen, r.DarkBluePen, r.ButtonTextPen, r.GrayTextPen, r.LightFacePen}) DeleteObject(p);
    for (HBrush b : {r.LightFaceBrush, r.WhiteBrush, r.PaleLavenderBrush, r.LightBlueBrush, r.VeryLightBlueBrush})
        DeleteObject(b);
    DeleteObject(r.ColorDropImage);
    DeleteObject(r.ColorDropDisabledImage);
    r = TDrawResources{};
}

} // namespace

// Until the dialog's resource set exists this one stands in for it.
__attribute__((weak)) TDrawResources& DrawResources() {
    static TDrawResources resources;
    return resources;
}

std::ostream& operator<<(std::ostream& os, const TControlNote& n) {
    return os << "{" << (n.Message == WM_HSCROLL ? "scroll" : "command") << " code " << n.Code << " id " << n.Id
              << " value " << n.Value << "}";
}

ValueControls::ValueControls() : notes(gNotes) {}

void ValueControls::SetUp() {
    for (const TWindowClass& cls : {SliderWindowClass(), ValueEditWindowClass(), ChoiceBoxWindowClass(),
                                    ColorControlWindowClass(), RotorWindowClass()})
        ASSERT_TRUE(RegisterWindowClass(cls)) << cls.name;
    TWindowClass parentClass;
    parentClass.name = "Value Control Parent";
    parentClass.proc = ParentProc;
    RegisterWindowClass(parentClass);
    FillResources();
    parent = CreateWindowEx(0, "Value Control Parent", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 420, 300,
                            nullptr);
    PumpMessages();
    gNotes.clear();
}

void ValueControls::TearDown() {
    SetHeadlessDriver(nullptr);
    ShutdownGui();
    ClearResources();
    for (const char* name : {kSliderClass, kValueEditClass, kChoiceBoxClass, kColorControlClass, kRotorClass,
                             "Value Control Parent"})
        UnregisterWindowClass(name);
    gNotes.clear();
}

HWindow ValueControls::Make(const char* cls, TGuiRect r, int id) {
    HWindow w = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), parent, id);
    PumpMessages();
    return w;
}

void ValueControls::Release(HWindow hwnd, TPoint client) {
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
        if (next_ < steps_.size()) steps_[next_++]();
    });
}

TUserScript::~TUserScript() { SetHeadlessDriver(nullptr); }
