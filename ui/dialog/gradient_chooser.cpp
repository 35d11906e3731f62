// The gradient bitmap chooser: the open-file dialog with a panel that previews
// the selected bitmap and shows its width, height and brightest level. The
// chosen path becomes the mirror source through the settings record.
#include "ui/dialog/gradient_chooser.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "params/settings.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "ui/dialog/gradient_preview.h"
#include "ui/dialog/gradient_sample.h"
#include "ui/dialog/setup_state.h"

namespace {

enum : int {
    // The controls' ids link the template to the code: the hook compares them with the id in
    // WM_COMMAND, and the text fields are updated through them.
    kShowPreviewId = 667,
    kContainerId = 1392,
    kWidthId = 1393,
    kHeightId = 1394,
    kLevelsId = 1395,
    kNoteId = 1396,
};

constexpr const char* kTitle = "Open Gradient BitMap";

// Survives between openings of the chooser, off when the plug-in is loaded.
bool gPreviewSwitch = false;

// Borrowed pointers for the one open chooser, filled at WM_INITDIALOG and cleared at WM_DESTROY.
// Container belongs to the preview window, so the handlers test it for null before use.
struct THookState {
    TOpenFileName* Request = nullptr;
    TGradientPreviewState* Container = nullptr;
};
THookState gHook;

TDialogTemplate ChooserTemplate() {
    TDialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | WS_VISIBLE;
    t.cx = 280;
    t.cy = 130;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const std::uint32_t vis = WS_VISIBLE;
    t.items = {
        {kButtonClass, "Show Preview", kShowPreviewId, 210, 5, 70, 15, vis | BS_AUTOCHECKBOX | WS_TABSTOP},
        {kGradientPreviewClass, "", kContainerId, 5, 0, 200, 125, vis, WS_EX_CLIENTEDGE},
        {kEditClass, "Width: 0", kWidthId, 210, 25, 60, 15, vis | ES_READONLY},
        {kEditClass, "Height: 0", kHeightId, 210, 46, 60, 15, vis | ES_READONLY},
        {kEditClass, "Levels: 0", kLevelsId, 210, 65, 60, 15, vis | ES_READONLY},
        {kEditClass, "", kNoteId, 210, 110, 60, 15, vis | ES_READONLY},
    };
    return t;
}

// The panel is a child of the open-file dialog, so the question goes to its parent, which writes
// into the local string through the pointer. A path of more than 1024 bytes is dropped and counts
// as no selection.
std::string SelectedPath(HWindow panel) {
    std::string path;
    SendMessage(GetParent(panel), CDM_GETFILEPATH, 0, reinterpret_cast<LParam>(&path));
    return path.size() > 1024 ? std::string() : path;
}

void Repaint(HWindow panel) {
    if (HWindow container = GetDlgItem(panel, kContainerId)) InvalidateRect(container, nullptr, false);
}

// Measures the newly selected file, fills in the text fields and rebuilds the picture. The fields
// are updated even while the preview is switched off; only the picture depends on the switch.
void OnSelectionChanged(HWindow panel) {
    TGradientPreviewState* c = gHook.Container;
    if (!c) return;
    const std::string path = SelectedPath(panel);
    // The factor stays in the state because panning reads the file at the same one. A 1024 x 512
    // bitmap in a 200 x 125 container gives max(5, 4) = 5, hence a sample of 204 x 102, slightly
    // wider than the container.
    c->Factor = GradientReductionFactor(path, c->Width, c->Height);
    const TGradientSample sample = ReadGradientSample(path, c->Factor);
    // The size of the picture read at the reduction factor, as the preview shows it.
    const int width = sample.Rgb.empty() ? 0 : sample.Width;
    const int height = sample.Rgb.empty() ? 0 : sample.Height;
    SetDlgItemText(panel, kWidthId, "Width: " + std::to_string(width));
    SetDlgItemText(panel, kHeightId, "Height: " + std::to_string(height));
    SetDlgItemText(panel, kLevelsId, "Levels: " + std::to_string(sample.Levels));
    // A sample whose largest channel value is 0 also takes the other branch, although its width
    // and height are shown.
    if (!sample.Rgb.empty() && sample.Width && sample.Height && sample.Levels) {
        SetDlgItemText(panel, kNoteId, "");
        // Offsets left from the previous bitmap mean nothing in this one, so the view starts at
        // the top left.
        c->PanX = c->PanY = 0;
        c->CentreX = c->CentreY = 0;
        if (gPreviewSwitch) BuildGradientPreview(*c, sample);
    } else {
        SetDlgItemText(panel, kNoteId, "No Available");
        ClearGradientPreview(*c);
    }
    Repaint(panel);
}

void OnShowPreview(HWindow panel) {
    HWindow container = GetDlgItem(panel, kContainerId);
    if (IsDlgButtonChecked(panel, kShowPreviewId) == BST_CHECKED) {
        EnableWindow(container, true);
        // Has to be set before OnSelectionChanged, which builds the picture only when the switch
        // is on and repaints the container itself.
        gPreviewSwitch = true;
        OnSelectionChanged(panel);
    } else {
        EnableWindow(container, false);
        gPreviewSwitch = false;
        if (gHook.Container) ClearGradientPreview(*gHook.Container);
        Repaint(panel);
    }
}

// The container's view changed (panned): build the shown part again.
void OnContainerCommand(HWindow panel) {
    TGradientPreviewState* c = gHook.Container;
    if (!c) return;
    // Reads the file again on each pan, since the state keeps only the visible part. The factor
    // must be the one from the selection, because the pan offsets count pixels of that reduced
    // image.
    const TGradientSample sample = ReadGradientSample(SelectedPath(panel), c->Factor);
    if (!sample.Rgb.empty() && gPreviewSwitch) BuildGradientPreview(*c, sample);
    Repaint(panel);
}

// Receives the panel's messages from the open-file dialog. It returns 1 for those handled here and
// 0 for those left to the dialog.
LResult ChooserHook(HWindow panel, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_INITDIALOG:
        gHook.Request = reinterpret_cast<TOpenFileName*>(lp);
        // Null when the control is missing or is not a preview window; the selection and pan
        // handlers then do nothing.
        gHook.Container = GradientPreviewOf(GetDlgItem(panel, kContainerId));
        EnableWindow(GetDlgItem(panel, kContainerId), gPreviewSwitch);
        return 1;
    case WM_NOTIFY: {
        const auto* note = reinterpret_cast<const TOfNotify*>(lp);
        if (!note) return 0;
        switch (note->hdr.code) {
        case CDN_INITDONE:
            // Brings the check mark in line with the remembered switch; the picture itself is
            // built on a selection change.
            if (gPreviewSwitch) CheckDlgButton(panel, kShowPreviewId, BST_CHECKED);
            return 0;
        case CDN_SELCHANGE:
            OnSelectionChanged(panel);
            return 0;
        case CDN_FOLDERCHANGE:
        case CDN_TYPECHANGE:
            InvalidateRect(panel, nullptr, true);
            return 0;
        default:
            return 0;
        }
    }
    case WM_COMMAND:
        if (LoWord(wp) == kShowPreviewId && HiWord(wp) == BN_CLICKED) {
            OnShowPreview(panel);
            return 1;
        }
        // The preview window sends this command from Pan after storing new offsets.
        if (LoWord(wp) == kContainerId) {
            OnContainerCommand(panel);
            return 1;
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // Keys pressed in the panel are the open dialog's.
        if (HWindow dialog = GetParent(panel)) SendMessage(dialog, msg, wp, lp);
        return 1;
    case WM_DESTROY:
        gHook = {};
        return 0;
    default:
        return 0;
    }
}

// The error_code overload reports a failed lookup as false instead of throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Names without a three-letter extension get ".bmp", unless the name as chosen
// is the file and the one with ".bmp" is not: the renderer must find what was picked.
std::string StoredPath(const std::string& chosen) {
    const std::size_t n = chosen.size();
    // Only a dot in the fourth place from the end counts as an extension. "wave.bmp" stays as it
    // is, "wave" becomes "wave.bmp", and "wave.jpeg" becomes "wave.jpeg.bmp" unless the file check
    // below keeps it. Names under four characters are returned unchanged.
    if (n < 4 || chosen[n - 4] == '.') return chosen;
    const std::string withExtension = chosen + ".bmp";
    return IsFile(chosen) && !IsFile(withExtension) ? chosen : withExtension;
}

} // namespace

bool RunGradientChooser(HWindow owner) {
    TSetupState& setup = SetupState();
    if (!setup.Settings) return false;
    // The class must exist before the dialog creates the panel that uses it. The result is kept so
    // that the class is removed only if this call registered it.
    const bool registered = RegisterGradientPreviewClass();
    const TDialogTemplate panel = ChooserTemplate();
    TOpenFileName request;
    request.owner = owner;
    request.title = kTitle;
    request.filters = {{"Gradient BitMap", "*.bmp"}};
    request.file = "*.bmp";
    request.initialDir = setup.PresetFolder;
    request.maxFile = 1024;
    request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    // The request holds just the address, so the template has to outlive the GetOpenFileName call.
    request.tmpl = &panel;
    request.hook = ChooserHook;
    const bool chosen = GetOpenFileName(request);
    // Clears the pointers however the dialog ended, even if the panel never got its WM_DESTROY.
    gHook = {};
    if (registered) UnregisterGradientPreviewClass();

    TLensSettings& settings = *setup.Settings;
    if (!chosen) {
        std::lock_guard lock(HostEntryState().RenderLock); // the player's worker reads the record
        settings.GradientLoaded = 0; // the previous path stays but is no longer used
        return false;
    }
    const std::string path = StoredPath(request.file);
    const std::string name = std::filesystem::path(path).filename().string();
    // Equal length is refused too, because one byte is needed for the terminating zero. This
    // refusal and the next leave the stored path and flag untouched, unlike a cancel, which clears
    // the flag.
    if (path.size() >= static_cast<std::size_t>(kGradientPathSize)) {
        MessageBox(owner, "The path of \"" + name + "\" is too long to be kept.", kTitle, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (ReadGradientSample(path, GradientReductionFactor(path, 64, 64)).Rgb.empty()) {
        MessageBox(owner,
                   "\"" + name + "\" cannot be used as a gradient: it is not a readable bitmap of 24 or 8 bits per pixel.",
                   kTitle, MB_OK | MB_ICONWARNING);
        return false;
    }
    // One lock covers the flag and the path, so the worker cannot read a half-written name.
    std::lock_guard lock(HostEntryState().RenderLock);
    settings.GradientLoaded = 1;
    // Zeroing the whole array first supplies the terminator, as the copy below brings only the
    // characters.
    std::memset(settings.GradientPath, 0, sizeof settings.GradientPath);
    std::memcpy(settings.GradientPath, path.data(), path.size());
    return true;
}
