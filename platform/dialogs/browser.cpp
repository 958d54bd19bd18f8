// The browser dialogs' common part: the column over the browser model, the double click, the
// path answers.
#include "platform/dialogs/dialogs.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/filesystemnode.h"

#include "gui/toolkit.h"

#include <cstdio>
#include <cstring>

// Keeps the file browser's state in globals and shows one folder at a time as a column of rows.
// SetBrowser stores the extension filter, the start folder and the kept path; reload then opens
// the start folder, and listColumn rebuilds the list box from whatever column names. Row clicks
// end in doubleClick, the buttons and the path line in goTo, and a typed path in either. An index
// in the list box is also an index into rows, so the two have to be refilled together.
char ExtBrowser[EXT_BROWSER][16] = {};
int nExtBrowser = 0;
char urlstart[4096] = "";
char tmp_current_path[BROWSER_PATH] = "";
char str_extension_save[256] = "";
int overwrite_param = 0, overwrite_result = 0;

std::vector<std::string> BrowserExtensions() {
    std::vector<std::string> out;
    for (int i = 0; i < nExtBrowser && i < EXT_BROWSER; i++) out.emplace_back(ExtBrowser[i]);
    return out;
}

// Both lengths are tested before anything is written, so a false return leaves the previous filter
// and paths in place. A null kept falls back to start, but start itself must not be null.
bool SetBrowser(const std::vector<const char*>& extensions, const char* start, const char* kept) {
    const char* keep = kept ? kept : start;
    if (std::strlen(start) >= sizeof urlstart || std::strlen(keep) >= sizeof tmp_current_path) return false;
    nExtBrowser = 0;
    // Extensions beyond EXT_BROWSER are dropped, and one longer than 15 characters is cut to fit
    // its 16-byte slot.
    for (const char* e : extensions)
        if (nExtBrowser < EXT_BROWSER) std::snprintf(ExtBrowser[nExtBrowser++], sizeof ExtBrowser[0], "%s", e);
    std::snprintf(urlstart, sizeof urlstart, "%s", start);
    std::snprintf(tmp_current_path, sizeof tmp_current_path, "%s", keep);
    return true;
}

// The dot counts only if it lies in the last path component: "/a.b/c" gives "", "/a/x.tar.gz"
// gives "GZ". Bytes other than a to z pass unchanged.
std::string UpperExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot + 1);
    for (char& c : e)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    return e;
}

std::string FolderOf(const std::string& path) {
    const size_t s = path.find_last_of("/\\");
    if (s == std::string::npos || s == 0) return "";
    return path.substr(0, s);
}

BrowserController::BrowserController(const char* name, const char* title, bool saving)
    : DialogController(name, title, BROWSER_W, BROWSER_H), save(saving) {
    Button("Home", "goHome", [this] { goTo(HomeFolder()); }, 8, 4, 50, 22);
    Button("Up", "goUp", [this] { goUp(); }, 62, 4, 36, 22);
    PathLine("FilePath", "_pathControlDoubleClick", [this] {
        auto* p = static_cast<bwPathControl*>(Outlet("FilePath"));
        const std::string folder = PathComponentPath(p->text, p->clicked);
        p->clicked = -1;
        if (!folder.empty()) goTo(folder);
    }, 104, 5, BROWSER_W - 112, 20);
    typedId = bind("_typedPath", [this] { typedPath(); });
    upId = bind("_parentFolder", [this] { goUp(); });
    List("_browser", "_browserDoubleClick", [this] {
        auto* l = static_cast<bwListBox*>(Outlet("_browser"));
        // listColumn leaves selected at -1, so the action does nothing until a row is picked.
        if (l->selected >= 0 && l->selected < (int)rows.size()) doubleClickPath(rows[(size_t)l->selected]);
    }, 8, 30, BROWSER_W - 16, BROWSER_H - 130);
    Field("FileName", "", 8, BROWSER_H - 92, BROWSER_W - 16, 22);
}

bool BrowserController::accepts(const std::string&) const { return true; }

// Paths come out in row order, not in the order of selection. Both bounds are needed because the
// list box can hold fewer rows than the rows vector.
std::vector<std::string> BrowserController::SelectedPaths() const {
    const auto* l = static_cast<const bwListBox*>(Outlet("_browser"));
    std::vector<std::string> paths;
    for (int r = 0; r < l->rowCount && r < (int)rows.size(); r++)
        if (l->selection[r]) paths.push_back(rows[(size_t)r]);
    return paths;
}

void BrowserController::listColumn() {
    auto* l = static_cast<bwListBox*>(Outlet("_browser"));
    rows.clear();
    FileSystemNode node = NodeOnPath(column);
    const std::vector<FileSystemNode>& children = NodeChildren(node, BrowserExtensions());
    titles.clear();
    for (const FileSystemNode& c : children) {
        rows.push_back(c.path);
        titles.push_back(NodeTitle(c) + (c.folder ? "/" : ""));
    }
    l->rowCount = 0;
    l->selected = -1;
    l->firstShown = 0;
    // Without this, SelectedPaths would report entries of the new folder at the indexes marked in
    // the old one.
    std::memset(l->selection, 0, sizeof l->selection);
    // When AddRow refuses a title the fill stops; the remaining paths stay in rows without a
    // visible row.
    for (const std::string& t : titles)
        if (!l->AddRow(t.c_str())) break;
    SetText("FilePath", column);
}

void BrowserController::openFolder(const std::string& folder) {
    column = folder;
    listColumn();
}

void BrowserController::reload() {
    root = NodeOnPath(urlstart);
    FileDoubleClicked.clear();
    SetText("FileName", urlstart);
    openFolder(urlstart);
}

// A false return changes nothing: when saving, both buffer sizes are checked before either buffer
// is written. Trailing slashes go first, so "/a/b//" becomes "/a/b", while a lone "/" stays.
bool BrowserController::goTo(const std::string& given) {
    std::string folder = given;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || !IsFolder(folder) || folder.size() >= sizeof urlstart) return false;
    if (save) {
        if (folder.size() >= sizeof current_path) return false;
        std::snprintf(current_path, sizeof current_path, "%s", folder.c_str());
    }
    // The folder becomes the new start, so a later reload opens here.
    std::snprintf(urlstart, sizeof urlstart, "%s", folder.c_str());
    root = NodeOnPath(folder);
    openFolder(folder);
    SetText("FileName", folder);
    return true;
}

bool BrowserController::goUp() {
    std::string folder = column;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (folder == "/" || slash == std::string::npos) return false;
    // A slash at 0 means the parent is the root: "/a" gives "/", where substr would give an empty
    // path that goTo refuses. "/a/b" gives "/a".
    return goTo(slash == 0 ? "/" : folder.substr(0, slash));
}

void BrowserController::typedPath() {
    std::string path = Text("FileName");
    while (!path.empty() && path.back() == ' ') path.pop_back();
    while (!path.empty() && path.front() == ' ') path.erase(0, 1);
    // substr(1) keeps the slash, so "~/x" becomes the home folder followed by "/x". "~name" is not
    // expanded and is dropped by the next test, as any path that is not absolute.
    if (path == "~" || path.rfind("~/", 0) == 0) path = HomeFolder() + path.substr(1);
    if (path.empty() || path[0] != '/') return;
    if (IsFolder(path))
        goTo(path);
    else if (!save && IsFile(path))
        doubleClickPath(path);
}

// Returns the id of a bound action, or -1 for none. The typed path is taken only while FileName
// has the focus.
int BrowserController::KeyAction() {
    const DialogItem* name = Outlet("FileName");
    if (TabKeys[13] && GI.focus && GI.focus == name) return typedId;
    // Backspace edits a focused field; elsewhere it goes up.
    if (TabKeys[127] && !GI.focus) {
        // Clearing the key keeps the same press from going up again at the next call.
        TabKeys[127] = 0;
        return upId;
    }
    return -1;
}

// When opening, a file goes on to fileDoubleClicked; when saving, current_path follows the clicked
// folder or the file's folder if it fits, and the file's path reaches the field only if accepts
// agrees. Unlike goTo, this leaves urlstart alone, so reload returns to the earlier start.
void BrowserController::doubleClick(const FileSystemNode& node) {
    FileDoubleClicked = node.path;
    if (!save) {
        SetText("FileName", node.path);
        if (node.folder)
            openFolder(node.path);
        else
            fileDoubleClicked(node);
        return;
    }
    if (node.folder) {
        if (node.path.size() < sizeof current_path) std::snprintf(current_path, sizeof current_path, "%s", node.path.c_str());
        openFolder(node.path);
        SetText("FileName", node.path);
        return;
    }
    const std::string folder = FolderOf(node.path);
    if (!folder.empty() && folder.size() < sizeof current_path)
        std::snprintf(current_path, sizeof current_path, "%s", folder.c_str());
    if (accepts(UpperExtension(node.path))) SetText("FileName", node.path);
}

// The path may be an element of rows: the node is made from it before listColumn clears them.
void BrowserController::doubleClickPath(const std::string& path) { doubleClick(NodeOnPath(path)); }

void BrowserController::Answer(const DialogAnswer& answer) {
    if (answer.kind != DialogAnswer::Values) {
        DialogController::Answer(answer);
        return;
    }
    std::string path = answer.text;
    if (save) {
        // "+PATH" may overwrite, "!PATH" keeps an existing file: the question that follows
        // takes the mark's answer.
        if (path[0] == '+' || path[0] == '!') {
            // Queued before Act, because the question can be presented, and take its answer, while
            // okAction is still running. "+/a/b.png" queues "ok" and leaves "/a/b.png".
            QueueFrontAnswer(path[0] == '+' ? "ok" : "cancel");
            path.erase(0, 1);
        }
        SetText("FileName", path);
    } else {
        doubleClickPath(path);
    }
    Act(okAction);
}
