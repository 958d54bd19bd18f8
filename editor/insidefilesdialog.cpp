// The embedded-files dialog's controller (see insidefilesdialog.h).
#include "editor/insidefilesdialog.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "scene/insidefiles.h"
#include "scene/stream/myfile.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace stdfs = std::filesystem;

namespace {

void Tell(const std::string& text) { POK_INFO(text.c_str()); }

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative char values, which accented bytes
    // can be.
    for (char& c : s) c = (char)tolower((unsigned char)c);
    return s;
}

}  // namespace

void AppInsideZOR::open(const std::vector<std::string>& filter) {
    extensions = filter;
    // doOk writes this copy back to current_path, so open has to run before either closing action.
    keptPath = current_path;
    urlstart = current_path;
    shown = true;
    reload();
}

void AppInsideZOR::reload() {
    // Rows are read from FilesIZOR while the actions change Scene.InsideFiles, so an action that
    // adds or removes files must end with a reload.
    ReloadIZOR();
    nbfilezor = Scene.InsideFiles.count;
}

int AppInsideZOR::numberOfRows() const { return FilesIZOR.count; }

std::string AppInsideZOR::row(int n) const {
    int k = 0;
    // A negative n or one past the end never matches, and the walk falls through to the empty
    // string.
    for (const CElement<IZORFile>* e = FilesIZOR.first; e; e = e->next, k++)
        if (k == n) return e->data.name;
    return "";
}

std::vector<FileSystemNode> AppInsideZOR::children(const std::string& folder) const {
    std::vector<FileSystemNode> folders, files;
    std::error_code ec;
    // The error_code forms make an unreadable folder end the loop with what was gathered so far
    // instead of throwing.
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        FileSystemNode n;
        n.name = it->path().filename().string();
        n.path = it->path().string();
        n.folder = it->is_directory(ec);
        if (n.folder) {
            folders.push_back(n);
            continue;
        }
        std::string ext = it->path().extension().string();
        // extension() keeps its dot, so "photo.PNG" becomes "png" before it meets the filter,
        // whose entries are lowered too.
        if (!ext.empty()) ext = Lower(ext.substr(1));
        bool pass = extensions.empty();
        for (const std::string& e : extensions) pass = pass || Lower(e) == ext;
        if (pass) files.push_back(n);
    }
    // Plain byte order: "Zoo" sorts before "apple".
    auto byName = [](const FileSystemNode& a, const FileSystemNode& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

void AppInsideZOR::doubleClick(const FileSystemNode& node) {
    fileDoubleClicked = node.path;
    // Only a folder moves the browser; a file is just remembered in fileDoubleClicked.
    if (node.folder) urlstart = node.path;
}

void AppInsideZOR::doAdd(const std::vector<std::string>& selectedPaths) {
    bool already = false;
    std::string unreadable;
    for (const std::string& path : selectedPaths) {
        std::error_code ec;
        if (path.find('.') == std::string::npos || stdfs::is_directory(path, ec)) continue;
        // A copy: the lookup's own TRUNK calls reuse the buffer TRUNK returns.
        const std::string name = TRUNK(path.c_str());
        if (Scene.LoadingInsideFile(name.c_str())) {
            already = true;
            continue;
        }
        if (!AddFILE(path.c_str())) unreadable += (unreadable.empty() ? "" : ", ") + path;
    }
    // Runs before the messages, so the rows are already up to date when they appear.
    reload();
    if (already) Tell("Some files are already in the list.");
    if (!unreadable.empty()) Tell("These files could not be read: " + unreadable + ".");
}

void AppInsideZOR::doSub(const std::set<int>& rows) {
    CList<ZORFile>& list = Scene.InsideFiles;
    list.current = list.first;
    // n counts original positions because it rises on deletions too. With files A, B, C, D and
    // rows 1 and 2, B goes at n = 1, the current element becomes C, and C goes at n = 2.
    for (int n = 0; list.current; n++) {
        if (rows.count(n)) {
            ZORFile& f = list.current->data;
            f.name[0] = 0;
            // The content buffer is released by hand before its element is deleted; f must not be
            // used after DeleteAndGetNext.
            free(f.data);
            f.data = nullptr;
            list.DeleteAndGetNext();
        } else {
            list.current = list.current->next;
        }
    }
    reload();
}

void AppInsideZOR::doDump() {
    std::vector<std::string> failures;
    const int written = DumpInsideFiles(Scene, current_path, &failures);
    char text[64];
    snprintf(text, sizeof text, "%d files dumped.", written);
    std::string message = text;
    for (const std::string& f : failures) message += " " + f + ".";
    Tell(message);
}

void AppInsideZOR::doUpdate(const std::set<int>& rows) {
    if (rows.empty()) {
        Tell("You must selected Files.");
        return;
    }
    int n = 0, updated = 0;
    for (CElement<ZORFile>* e = Scene.InsideFiles.first; e; e = e->next, n++) {
        if (!rows.count(n)) continue;
        const char* name = TRUNK(e->data.name);
        // A refused name is skipped before any disk path is built from it.
        if (!InsideFileNameSafe(name)) continue;
        // A file that cannot be read leaves the embedded copy as it was.
        ZORFile fresh{};
        if (!fresh.loadfromdisk((std::string(current_path) + "/" + name).c_str())) continue;
        // The old buffer goes only once the new one is loaded. The element then takes over
        // fresh.data itself, not a copy, so it must not be freed through fresh.
        free(e->data.data);
        e->data.data = fresh.data;
        e->data.size = fresh.size;
        updated++;
    }
    char text[64];
    // The second number is the selection size, so skipped rows show up: three selected with one
    // unreadable gives "2 files of 3 updated."
    snprintf(text, sizeof text, "%d files of %d updated.", updated, (int)rows.size());
    Tell(text);
}

void AppInsideZOR::doOk() {
    snprintf(current_path, sizeof current_path, "%s", keptPath.c_str());
    shown = false;
}

void AppInsideZOR::doForget() { doOk(); }
