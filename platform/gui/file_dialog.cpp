// Open and save file dialogs: a folder line, the list of folders and of the
// files that match the chosen type, the name field and the type box, with an
// optional extra panel (a child dialog from the caller's template) whose
// procedure hears CDN_* notifications.
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFolderId = 1121;
constexpr int kPanelId = 1119;
// Serves both as the height of the plain dialog and as the top of the extra panel. The lowest
// standard controls end at 172, so it must grow if controls are added below them.
constexpr int kStandardHeight = 178; // dialog units of the standard part

// Lives on the stack of RunFileDialog, with its address in the window's user data; `ofn` points at
// the caller's structure, which is updated in place.
struct TFileDialog {
    TOpenFileName* ofn = nullptr;
    bool save = false;
    std::string folder;
    std::string wildcard; // typed into the name field; overrides the type's patterns
    HWindow panel = nullptr;
};

// Null until WM_INITDIALOG stores the pointer, so handlers that can run earlier have to check it.
TFileDialog* StateOf(HWindow dlg) { return reinterpret_cast<TFileDialog*>(GetWindowUserData(dlg)); }

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Blanks are dropped wherever they stand and empty parts are skipped: "*.vrl; *.wrl;" gives
// "*.vrl" and "*.wrl".
std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : patterns) {
        if (ch == ';') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else if (ch != ' ') {
            cur.push_back(ch);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A typed wildcard comes first, then the chosen type (filterIndex counts from 1), then "*" if the
// index fits no filter.
std::string CurrentPatterns(const TFileDialog* s) {
    if (!s->wildcard.empty()) return s->wildcard;
    const auto& filters = s->ofn->filters;
    int i = s->ofn->filterIndex - 1;
    if (i >= 0 && i < static_cast<int>(filters.size())) return filters[static_cast<std::size_t>(i)].patterns;
    return "*";
}

bool Matches(const std::string& name, const std::string& patterns) {
    for (const std::string& p : SplitPatterns(patterns)) {
        // "*.*" is taken as every file; fnmatch would demand a dot and leave out names such as
        // "README".
        if (p == "*.*" || p == "*") return true;
        if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

// The structure is on this stack frame, so the hook may use it during the call but must not keep
// the pointer. Without a panel there is nobody to tell.
void Notify(HWindow dlg, TFileDialog* s, unsigned code) {
    if (!s->panel) return;
    TOfNotify n;
    n.hdr.hwndFrom = dlg;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.ofn = s->ofn;
    SendMessage(s->panel, WM_NOTIFY, 0, reinterpret_cast<LParam>(&n));
}

// Item data records the kind of entry: 0 for a file, 1 for a folder, 2 for the parent folder.
// Other code treats non-zero as "open this folder", so the values and the bracketed text must stay
// in step with ItemName.
void FillList(HWindow dlg, TFileDialog* s) {
    HWindow list = GetDlgItem(dlg, kFileListId);
    SendMessage(list, LB_RESETCONTENT);
    std::vector<std::string> folders, files;
    std::error_code ec;
    std::string patterns = CurrentPatterns(s);
    // With the error_code overloads an unreadable folder gives an empty or shortened list instead
    // of an exception.
    for (fs::directory_iterator it(s->folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // A separate error code, so that one entry that cannot be examined does not end the loop;
        // it is then matched as a file.
        std::error_code e2;
        if (it->is_directory(e2)) folders.push_back(name);
        else if (Matches(name, patterns)) files.push_back(name);
    }
    auto byName = [](const std::string& a, const std::string& b) {
        std::string la = Lower(a), lb = Lower(b);
        // Names that differ just in case are ordered by their exact text, which keeps the order of
        // such pairs fixed.
        return la != lb ? la < lb : a < b;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    if (fs::path(s->folder).has_parent_path() && fs::path(s->folder) != fs::path(s->folder).root_path()) {
        SendMessage(list, LB_SETITEMDATA, static_cast<WParam>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>("[..]"))), 2);
    }
    for (const std::string& f : folders) {
        std::string shown = "[" + f + "]";
        auto i = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(shown.c_str()));
        SendMessage(list, LB_SETITEMDATA, static_cast<WParam>(i), 1);
    }
    for (const std::string& f : files) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(f.c_str()));
    SetDlgItemText(dlg, kFolderId, s->folder);
}

std::string ItemName(HWindow list, int index) {
    std::string text;
    SendMessage(list, LB_GETTEXT, static_cast<WParam>(index), reinterpret_cast<LParam>(&text));
    // Brackets are removed just from folder entries, so "[..]" becomes ".." while a file really
    // named "[x]" keeps its name.
    if (SendMessage(list, LB_GETITEMDATA, static_cast<WParam>(index)) != 0 && text.size() >= 2)
        text = text.substr(1, text.size() - 2);
    return text;
}

// Canonicalising resolves ".." and links, so going to "/a/b/.." shows "/a". On failure the folder
// and list stay as they were. The hook is told last, when the new folder can already be queried.
void ChangeFolder(HWindow dlg, TFileDialog* s, const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(folder), ec);
    if (ec || !fs::is_directory(p, ec)) return;
    s->folder = p.string();
    FillList(dlg, s);
    Notify(dlg, s, CDN_FOLDERCHANGE);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // A name that starts with a slash replaces the folder. The next test avoids a double slash
    // when the folder is the root.
    if (!name.empty() && name[0] == '/') return name;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string SelectedPath(HWindow dlg, TFileDialog* s) {
    HWindow list = GetDlgItem(dlg, kFileListId);
    int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL));
    // The list selection counts just while the list has the focus; otherwise the name field
    // decides. An empty name or a wildcard yields the folder itself. No default extension is added
    // here.
    if (sel >= 0 && GetFocus() == list) return JoinPath(s->folder, ItemName(list, sel));
    std::string typed = GetDlgItemText(dlg, kFileNameId);
    return typed.empty() || HasWildcard(typed) ? s->folder : JoinPath(s->folder, typed);
}

// Wildcards and folder names change what is listed and keep the dialog open. Other names get the
// default extension, pass the checks that the flags ask for, and end the dialog with 1.
void Accept(HWindow dlg, TFileDialog* s) {
    std::string name = GetDlgItemText(dlg, kFileNameId);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    TOpenFileName& ofn = *s->ofn;
    const std::string caption = GetWindowText(dlg);
    if (HasWildcard(name)) {
        // The pattern stays in force, across folder changes too, until another file type is
        // chosen.
        s->wildcard = name;
        FillList(dlg, s);
        return;
    }
    std::string path = JoinPath(s->folder, name);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        SetDlgItemText(dlg, kFileNameId, "");
        ChangeFolder(dlg, s, path);
        return;
    }
    std::string leaf = fs::path(path).filename().string();
    // "scene" with defExt "3ds" becomes "scene.3ds", while "scene.v2" is left alone. This comes
    // before the checks so that they test the final name.
    if (leaf.find('.') == std::string::npos && !ofn.defExt.empty()) path += "." + ofn.defExt;
    std::string parent = fs::path(path).parent_path().string();
    if ((ofn.flags & OFN_PATHMUSTEXIST) && !fs::is_directory(parent.empty() ? "/" : parent, ec)) {
        MessageBox(dlg, path + "\nThe path does not exist.\nCheck the path and try again.", caption, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!s->save && (ofn.flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(path, ec)) {
        MessageBox(dlg, path + "\nFile not found.\nCheck the file name and try again.", caption, MB_OK | MB_ICONWARNING);
        return;
    }
    if (s->save && (ofn.flags & OFN_OVERWRITEPROMPT) && fs::exists(path, ec)) {
        // Any answer but Yes goes back to the dialog with the typed name intact.
        if (MessageBox(dlg, path + " already exists.\nDo you want to replace it?", caption, MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }
    // The length is counted in bytes, so non-ASCII characters in UTF-8 use up more than one each;
    // a path of exactly maxFile bytes passes.
    if (path.size() > ofn.maxFile) {
        MessageBox(dlg, "The file name is too long.", caption, MB_OK | MB_ICONWARNING);
        return;
    }
    // Written just on success, so cancelling leaves the caller's file name untouched.
    ofn.file = path;
    EndDialog(dlg, 1);
}

// Used for a panel without a hook: it leaves messages other than WM_INITDIALOG to the default
// handling.
LResult EmptyPanelProc(HWindow, unsigned msg, WParam, LParam) { return msg == WM_INITDIALOG ? 1 : 0; }

LResult FileDialogProc(HWindow dlg, unsigned msg, WParam wp, LParam lp) {
    TFileDialog* s = StateOf(dlg);
    switch (msg) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<TFileDialog*>(lp);
        // Stored before the controls are filled, because the commands they send back look the
        // state up here.
        SetWindowUserData(dlg, lp);
        TOpenFileName& ofn = *s->ofn;
        HWindow types = GetDlgItem(dlg, kFileTypeId);
        for (const TFileFilter& f : ofn.filters)
            SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LParam>(f.description.c_str()));
        if (ofn.filters.empty()) SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LParam>("All files"));
        // The caller's index is corrected in place: with three filters, 0 becomes 1 and 9 becomes
        // 3.
        ofn.filterIndex = std::clamp(ofn.filterIndex, 1, std::max(1, static_cast<int>(ofn.filters.size())));
        SendMessage(types, CB_SETCURSEL, static_cast<WParam>(ofn.filterIndex - 1));
        std::error_code ec;
        std::string start = ofn.initialDir;
        fs::path given(ofn.file);
        // The start folder is initialDir if it exists, else the folder of the given file, else the
        // current directory.
        if ((start.empty() || !fs::is_directory(start, ec)) && given.has_parent_path() && fs::is_directory(given.parent_path(), ec))
            start = given.parent_path().string();
        if (start.empty() || !fs::is_directory(start, ec)) start = fs::current_path(ec).string();
        s->folder = fs::weakly_canonical(fs::path(start), ec).string();
        SetDlgItemText(dlg, kFileNameId, given.filename().string());
        FillList(dlg, s);
        // The extra panel: a child dialog below the standard controls.
        if (ofn.flags & (OFN_ENABLETEMPLATE | OFN_ENABLEHOOK)) {
            TDialogTemplate panel;
            // A hook without a template still gets a panel, empty and not visible, because
            // notifications are delivered through it.
            if ((ofn.flags & OFN_ENABLETEMPLATE) && ofn.tmpl) panel = *ofn.tmpl;
            // The frame styles go and the child styles come in, so a template written for a
            // top-level dialog can be embedded.
            panel.style = (panel.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD | DS_CONTROL;
            panel.x = 0;
            panel.y = kStandardHeight;
            bool hasTemplate = (ofn.flags & OFN_ENABLETEMPLATE) && ofn.tmpl;
            if (hasTemplate) panel.style |= WS_VISIBLE;
            TDlgProc proc = (ofn.flags & OFN_ENABLEHOOK) && ofn.hook ? ofn.hook : EmptyPanelProc;
            // The hook receives the TOpenFileName pointer as lParam of WM_INITDIALOG.
            s->panel = CreateDialogIndirectParam(panel, dlg, proc, reinterpret_cast<LParam>(&ofn));
        }
        // The first tab stop is the Up button, so the name field is focused by hand, and returning
        // 0 keeps that choice.
        SetFocus(GetDlgItem(dlg, kFileNameId));
        Notify(dlg, s, CDN_INITDONE);
        return 0;
    }
    case WM_COMMAND: {
        if (!s) return 0;
        unsigned id = LoWord(wp), code = HiWord(wp);
        HWindow list = GetDlgItem(dlg, kFileListId);
        if (id == IDOK) {
            int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL));
            // Enter on a folder in the focused list opens it instead of accepting the name field.
            if (GetFocus() == list && sel >= 0 && SendMessage(list, LB_GETITEMDATA, static_cast<WParam>(sel)) != 0) {
                ChangeFolder(dlg, s, JoinPath(s->folder, ItemName(list, sel)));
                return 1;
            }
            Accept(dlg, s);
            return 1;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, 0);
            return 1;
        }
        if (id == kFolderUpId && code == BN_CLICKED) {
            // The parent of the root is the root itself, so going up from there just lists it
            // again.
            ChangeFolder(dlg, s, fs::path(s->folder).parent_path().string());
            return 1;
        }
        if (id == kFileListId && code == LBN_SELCHANGE) {
            int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL));
            // Selecting a folder leaves the typed name alone. The hook is notified after the field
            // is updated, so a path query sees the new name.
            if (sel >= 0 && SendMessage(list, LB_GETITEMDATA, static_cast<WParam>(sel)) == 0)
                SetDlgItemText(dlg, kFileNameId, ItemName(list, sel));
            Notify(dlg, s, CDN_SELCHANGE);
            return 1;
        }
        if (id == kFileListId && code == LBN_DBLCLK) {
            int sel = static_cast<int>(SendMessage(list, LB_GETCURSEL));
            if (sel < 0) return 1;
            if (SendMessage(list, LB_GETITEMDATA, static_cast<WParam>(sel)) != 0)
                ChangeFolder(dlg, s, JoinPath(s->folder, ItemName(list, sel)));
            else
                Accept(dlg, s);
            return 1;
        }
        if (id == kFileTypeId && code == CBN_SELCHANGE) {
            s->ofn->filterIndex = static_cast<int>(SendMessage(GetDlgItem(dlg, kFileTypeId), CB_GETCURSEL)) + 1;
            // Dropping the typed wildcard lets the patterns of the new type take effect before the
            // list is refilled.
            s->wildcard.clear();
            FillList(dlg, s);
            Notify(dlg, s, CDN_TYPECHANGE);
            return 1;
        }
        return 0;
    }
    case CDM_GETFILEPATH:
        if (s && lp) *reinterpret_cast<std::string*>(lp) = SelectedPath(dlg, s);
        SetDialogMsgResult(dlg, 1);
        return 1;
    case CDM_GETFOLDERPATH:
        if (s && lp) *reinterpret_cast<std::string*>(lp) = s->folder;
        SetDialogMsgResult(dlg, 1);
        return 1;
    default:
        return 0;
    }
}

bool RunFileDialog(TOpenFileName& ofn, bool save) {
    TDialogTemplate t;
    t.caption = !ofn.title.empty() ? ofn.title : save ? "Save As" : "Open";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.cx = 280;
    t.cy = kStandardHeight;
    if ((ofn.flags & OFN_ENABLETEMPLATE) && ofn.tmpl) {
        // A 300 by 60 template gives a dialog of 300 by 238 units: the wider of the two widths,
        // and both heights added.
        t.cx = std::max(t.cx, ofn.tmpl->cx);
        t.cy += ofn.tmpl->cy;
    }
    const std::uint32_t vis = WS_VISIBLE;
    t.items = {
        {kStaticClass, "Look in:", -1, 7, 9, 40, 10, vis | SS_NOPREFIX},
        {kEditClass, "", kFolderId, 48, 7, 180, 13, vis | ES_READONLY | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {kButtonClass, "Up", kFolderUpId, 233, 6, 40, 14, vis | WS_TABSTOP},
        {kListBoxClass, "", kFileListId, 7, 26, 266, 108, vis | WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE},
        {kStaticClass, "File name:", -1, 7, 142, 45, 10, vis | SS_NOPREFIX},
        {kEditClass, "", kFileNameId, 56, 140, 160, 13, vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {kButtonClass, save ? "&Save" : "&Open", IDOK, 223, 139, 50, 14, vis | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {kStaticClass, "Files of type:", -1, 7, 161, 48, 10, vis | SS_NOPREFIX},
        {kComboBoxClass, "", kFileTypeId, 56, 159, 160, 13, vis | WS_TABSTOP | CBS_DROPDOWNLIST},
        {kButtonClass, "Cancel", IDCANCEL, 223, 158, 50, 14, vis | WS_TABSTOP},
    };
    // A local is enough, because the modal call returns after the window is gone.
    TFileDialog state;
    state.ofn = &ofn;
    state.save = save;
    // Accept ends with 1; cancelling gives 0 and a failed dialog -1, and both count as nothing
    // chosen.
    return DialogBoxIndirectParam(t, ofn.owner, FileDialogProc, reinterpret_cast<LParam>(&state)) == 1;
}

} // namespace

std::vector<TFileFilter> ParseFilterString(const std::string& text) {
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : text) {
        if (ch == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(ch);
        }
    }
    parts.push_back(cur);
    std::vector<TFileFilter> out;
    // Parts are taken in pairs and a last part without a partner is dropped: "A|*.a|B" gives one
    // filter, and an empty text gives none.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string desc = parts[i];
        while (!desc.empty() && desc.front() == ' ') desc.erase(desc.begin());
        out.push_back({desc, parts[i + 1]});
    }
    return out;
}

bool GetOpenFileName(TOpenFileName& ofn) { return RunFileDialog(ofn, false); }
bool GetSaveFileName(TOpenFileName& ofn) { return RunFileDialog(ofn, true); }
