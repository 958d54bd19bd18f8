// The import browsers: models into the scene (AppImport) or into the current object bank
// (AppImportBank), an object of another scene file as the current added object's reference
// (AppImportVO), several OBJ files at once (AppImportObjs). Each reads the double-clicked file's
// objects into the import list (io/import.h), lists them in its table and imports on OK.
#include "platform/dialogs/dialogs.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/vector.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/modules.h"
#include "platform/shell/events.h"
#include "io/import.h"
#include "mesh/object3d.h"
#include "scene/attributetext.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


void restoreFolder() { std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path); }

// A browser with the table of the objects found in the double-clicked file, beside its column.
class ImportBrowser : public BrowserController {
public:
    ImportBrowser(const char* outlet, const char* title) : BrowserController(outlet, title, false) {
        Outlet("_browser")->w = 300;
        List("table", nullptr, nullptr, 316, 30, BROWSER_W - 324, BROWSER_H - 130, true);
    }
    bool read = false;  // the double-clicked file's objects are in the import list
    bool readTextures = false;  // and the readers made the pictures a loading import needs
    std::vector<std::string> entries;

    bwListBox* table() const { return static_cast<bwListBox*>(Outlet("table")); }
    // The table shows the import list again, nothing selected.
    void reloadTable() {
        bwListBox* t = table();
        entries.clear();
        for (int n = 0; n < getNumberSub() && n < LISTBOX_MAX_ROWS; n++) entries.emplace_back(getSubStringAt(n));
        std::memset(t->selection, 0, sizeof t->selection);
        t->rowCount = 0;
        t->selected = -1;
        t->firstShown = 0;
        for (const std::string& e : entries) t->AddRow(e.c_str());
    }
    void selectAll() {
        bwListBox* t = table();
        for (int n = 0; n < t->rowCount; n++) t->selection[n] = 1;
    }
    // A file read and one of its meshes selected; else the user is told what is missing and the
    // browser stays open.
    bool chosen() const {
        const bwListBox* t = table();
        for (int n = 0; read && n < t->rowCount; n++)
            if (t->selection[n]) return true;
        POK_INFO(read ? "No mesh is chosen: select the meshes to import in the list of the file's objects (All "
                        "takes them all)."
                      : "No mesh is chosen: double-click a file to list its objects, then select the meshes to "
                        "import.");
        return false;
    }
    // The import list's flags as the table's rows are selected.
    void markSelected() {
        const bwListBox* t = table();
        for (int n = 0; n < getNumberSub(); n++) selectSub(n, n < t->rowCount && t->selection[n] ? 1 : 0);
    }
    void reload() override {
        read = false;
        BrowserController::reload();
        reloadTable();
    }
    // Reads a file into the import list: false, the table emptied, for a path too long to keep.
    bool readFile(const std::string& path, bool (*reader)(const char*)) {
        read = false;
        readTextures = IMPORT_TEXTURES != 0;
        if (CopyPath(filename_import, sizeof filename_import, path)) read = reader(filename_import);
        if (!read) initLisBox();
        reloadTable();
        return read;
    }
    // A path answer: the file double-clicked, every object of it selected (a macro imports the
    // whole file), then OK.
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind != DialogAnswer::Values) return DialogController::Answer(answer);
        doubleClickPath(answer.text);
        selectAll();
        Act(okAction);
    }
};

class AppImport : public ImportBrowser {
public:
    AppImport() : ImportBrowser("import", "Import") {
        okAction = "doLoad";
        int* options[4] = {&PRESERVE_TEXTURE_INDEX, &IMPORT_TEXTURES, &IMPORT_MERGEALL, &IMPORT_TO_ADDED};
        static const char* const labels[4] = {"Keep texture numbers", "Import textures", "Merge all",
                                              "As added objects"};
        const int xs[4] = {8, 172, 336, 8}, ys[4] = {BROWSER_H - 64, BROWSER_H - 64, BROWSER_H - 64, BROWSER_H - 40};
        for (int i = 0; i < 4; i++) {
            int* flag = options[i];
            const std::string action = "doParam" + std::to_string(i + 1);
            Check(("option" + std::to_string(i + 1)).c_str(), labels[i], action.c_str(), [flag] { *flag = !*flag; },
                  xs[i], ys[i], 160, 20);
        }
        Check("option5", "Move the objects", "doParam5", [] { TRANSLATE_OBJ ^= 1; }, 172, BROWSER_H - 40, 120, 20);
        buttonAll = Button("All", "doAll", [this] { selectAll(); }, 300, BROWSER_H - 40, 60, 24);
        buttonImport = Button("Import", "doLoad", [this] { doLoad(); }, 368, BROWSER_H - 40, 70, 24);
        buttonCancel = Button("Cancel", "doForget", [this] {
            restoreFolder();
            CleanZIPtempDir();
            End();
        }, 444, BROWSER_H - 40, 68, 24);
    }
    DialogItem *buttonAll = nullptr, *buttonImport = nullptr, *buttonCancel = nullptr;
    // The options in two rows from their captions' widths, the second left of the buttons, which
    // stand at the right end; a third row when the two do not hold them.
    void Layout() override {
        std::vector<DialogItem*> buttons = {buttonAll, buttonImport, buttonCancel};
        int x = BROWSER_W - 8;
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            (*it)->w = CaptionWidth(this, *it);
            x -= (*it)->w;
            (*it)->x = x;
            x -= 6;
        }
        std::vector<DialogItem*> options;
        for (int i = 1; i <= 5; i++) options.push_back(Outlet("option" + std::to_string(i)));
        const bool three = FlowRow(this, options, 8, BROWSER_H - 64, 24, BROWSER_W - 8, x - 4, 2) < 0;
        if (three) FlowRow(this, options, 8, BROWSER_H - 64, 24, BROWSER_W - 8, x - 4, 3);
        dialog.h = BROWSER_H + (three ? 24 : 0);
        for (DialogItem* b : buttons) b->y = BROWSER_H - 40 + (three ? 24 : 0);
    }
    void reload() override {
        ImportBrowser::reload();
        const int values[5] = {PRESERVE_TEXTURE_INDEX, IMPORT_TEXTURES, IMPORT_MERGEALL, IMPORT_TO_ADDED, TRANSLATE_OBJ};
        for (int i = 0; i < 5; i++) Outlet("option" + std::to_string(i + 1))->value = values[i] != 0;
    }
    void fileDoubleClicked(const FileSystemNode& node) override {
        if (UpperExtension(node.path) != "ZIP") {
            readFile(node.path, PreLoadImport);
            return;
        }
        // An archive is browsed as the folder it is unpacked into.
        const std::string folder = SetupZIPTempDir(node.path.c_str());
        if (folder.size() >= sizeof urlstart) return;
        std::snprintf(urlstart, sizeof urlstart, "%s", folder.c_str());
        root = NodeOnPath(folder);
        openFolder(folder);
        SetText("FilePath", node.path);
    }
    void doLoad() {
        if (!chosen()) return;
        markSelected();
        // A file that no longer reads as it did imports nothing.
        if (!IMPORT_TEXTURES || readTextures || rereadWithTextures()) ImportSubClassFile(filename_import);
        read = false;
        const std::string folder = FolderOf(filename_import);
        if (!folder.empty()) std::snprintf(current_path, sizeof current_path, "%s", folder.c_str());
        CleanZIPtempDir();
        End();
    }
    // "Import textures" ticked after the file was read: the readers make some pictures (colours
    // without a map, embedded images) only for a loading import, so the file is read again with
    // the same rows selected.
    bool rereadWithTextures() {
        std::vector<char> chosen((size_t)getNumberSub());
        for (int n = 0; n < getNumberSub(); n++) chosen[(size_t)n] = getIndexSubSelected(n - 1) == n;
        if (!PreLoadImport(filename_import) || getNumberSub() != (int)chosen.size()) return false;
        for (int n = 0; n < getNumberSub(); n++) selectSub(n, chosen[(size_t)n]);
        readTextures = true;
        return true;
    }
};

class AppImportBank : public ImportBrowser {
public:
    AppImportBank() : ImportBrowser("importbank", "Import into the bank") {
        okAction = "doLoad";
        Button("All", "doAll", [this] { selectAll(); }, 300, BROWSER_H - 40, 60, 24);
        Button("Import", "doLoad", [this] {
            if (!chosen()) return;
            markSelected();
            IMPORT_MERGEALL = 1;
            ImportBankSubClassFile(filename_import);
            read = false;
            End();
        }, 368, BROWSER_H - 40, 70, 24);
        Button("Cancel", "doForget", [this] {
            restoreFolder();
            CleanZIPtempDir();
            End();
        }, 444, BROWSER_H - 40, 68, 24);
    }
    void fileDoubleClicked(const FileSystemNode& node) override { readFile(node.path, PreLoadImport); }
};

// The current added object becomes a reference to one object of another scene file.
class AppImportVO : public ImportBrowser {
public:
    AppImportVO() : ImportBrowser("importvo", "Object of a scene") {
        okAction = "doLoad";
        Button("OK", "doLoad", [this] { doLoad(); }, 368, BROWSER_H - 40, 70, 24);
        Button("Cancel", "doForget", [this] {
            restoreFolder();
            End();
        }, 444, BROWSER_H - 40, 68, 24);
    }
    void fileDoubleClicked(const FileSystemNode& node) override { readFile(node.path, PreLoadImportVO); }
    // A path answer: the scene file, and the first of its objects unless the answer ends with
    // " #N" (object N of the list).
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind != DialogAnswer::Values) return DialogController::Answer(answer);
        std::string path = answer.text;
        int row = 0;
        const size_t mark = path.rfind(" #");
        if (mark != std::string::npos) {
            row = std::atoi(path.c_str() + mark + 2);
            path.erase(mark);
        }
        doubleClickPath(path);
        if (row >= 0 && row < table()->rowCount) table()->selection[row] = 1;
        Act(okAction);
    }
    void doLoad() {
        const bwListBox* t = table();
        int chosen = -1, count = 0;
        for (int n = 0; n < t->rowCount; n++)
            if (t->selection[n]) {
                chosen = n;
                count++;
            }
        const int index = Scene.CurrentWorldObject;
        CObject3D* obj = index >= 0 && index < Scene.NbAddedObjects ? Scene.AddedObjects[index] : nullptr;
        if (!read || count != 1 || !obj) return End();
        const std::string entry = entries[(size_t)chosen];
        const char* slash = std::strrchr(filename_import, '/');
        const std::string file = slash ? slash + 1 : filename_import;
        // The scale of a reference to the same file is kept.
        float scale = 1;
        std::string referred;
        const char* text = obj->KeyNames;
        if (text && (GetFields(text, "ZOR", &referred) || GetFields(text, "SECONDARY", &referred) ||
                     GetFields(text, "SCENE", &referred)) && referred == file) {
            const float s = GetFieldf(text, "SCALE");
            if (std::fabs(s) > SMALLF) scale = s;
        }
        std::snprintf(str_directory_zor, sizeof str_directory_zor, "%s", current_path);
        char made[ATTRIBUTE_TEXT_MAX];
        const int n = std::snprintf(made, sizeof made, "ZOR \"%s\"\nREF \"%s\"\nSCALE %3.3f\n", file.c_str(),
                                    entry.c_str(), scale);
        if (n < 0 || n >= (int)sizeof made) return End();
        std::free(obj->KeyNames);
        obj->KeyNames = static_cast<char*>(std::malloc((size_t)n + 1));
        if (obj->KeyNames) std::memcpy(obj->KeyNames, made, (size_t)n + 1);
        End();
        AttributesC(1, index);
    }
};

// Several OBJ files at once: the selected rows of the column.
class AppImportObjs : public BrowserController {
public:
    AppImportObjs() : BrowserController("objs", "Import OBJ files", false) {
        column().multiple = true;
        Button("OK", "doOk", [this] { doOk(); }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            restoreFolder();
            End();
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    bwListBox& column() const { return *static_cast<bwListBox*>(Outlet("_browser")); }
    void doOk() {
        const bwListBox& l = column();
        for (int n = 0; n < l.rowCount && n < (int)rows.size(); n++) {
            if (!l.selection[n]) continue;
            // A folder, or a name without an extension, is no model (a dot in a folder above it
            // says nothing).
            const FileSystemNode node = NodeOnPath(rows[(size_t)n]);
            if (node.folder || node.name.find('.') == std::string::npos) continue;
            IMPORT_TEXTURES = 1;
            if (!CopyPath(filename_import, sizeof filename_import, node.path) || !PreLoadImport(filename_import))
                continue;
            for (int k = 0; k < getNumberSub(); k++) selectSub(k, 1);
            ImportSubClassFile(filename_import);
        }
        restoreFolder();
        End();
    }
    // The answer's words are the files to select in the start folder's column, then OK.
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind != DialogAnswer::Values) return DialogController::Answer(answer);
        bwListBox& l = column();
        for (const std::string& v : answer.values)
            for (size_t n = 0; n < rows.size() && n < (size_t)l.rowCount; n++)
                if (rows[n] == v || NodeOnPath(rows[n]).name == v) l.selection[n] = 1;
        Act(okAction);
    }
};

void importBrowser(const char* outlet, const std::vector<const char*>& extensions) {
    MainFrame = 0;
    auto* c = dynamic_cast<BrowserController*>(FindController(outlet));
    if (!c || !SetBrowser(extensions, current_path)) return ViewFocusC();
    c->reload();
    c->Present();
}

}  // namespace

void RegisterImportDialogs() {
    RegisterController(std::make_unique<AppImport>());
    RegisterController(std::make_unique<AppImportBank>());
    RegisterController(std::make_unique<AppImportVO>());
    RegisterController(std::make_unique<AppImportObjs>());
}

void SetImportDialogPointers() {
    ImporterC = [] {
        importBrowser("import", {"3ds", "xml", "md2", "md3", "3d", "pcb", "x", "mesh", "erl", "obj", "fbx", "dae",
                                 "blend", "gltf", "asc", "zor", "xyzuv", "ply", "zip", "splat"});
    };
    ImporterBankC = [] {
        importBrowser("importbank", {"3ds", "xml", "md2", "md3", "3d", "pcb", "x", "mesh", "erl", "obj", "fbx",
                                     "dae", "blend", "gltf", "asc", "zor", "xyzuv", "ply", "splat"});
    };
    ImporterVOC = [] { importBrowser("importvo", {"zor"}); };
    ImporterObjsC = [] { importBrowser("objs", {"obj"}); };
}
