// The Android export dialog: the game's files chosen in its browser, the application's name,
// company, start scene, splash and icon pictures, version and orientation; its Generate runs the
// export (platform/dialogs/apkexport.cpp) behind the progress window.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "platform/shell/events.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Holds 1 for landscape and 0 for portrait. orient() writes it together with the two check boxes,
// and settings() reads it when the export starts.
int orientation_landscape = 1;
// Working copy of the start scene's name. add() and doSub() first refill it from the "start"
// field, so a name typed by hand counts, and write it back to the field when they are done.
char zor_start[4096] = "";

namespace {

const std::vector<const char*> ASSET_EXTENSIONS = {"ogg", "bank", "shd", "zor", "s3m", "mod", "xm",
                                                   "wav", "erl", "dat", "txt", "zik", "gif"};

// Files move from the browser selection through add() into the global FilesApk, and the table is
// only a view rebuilt from that list. The other values live in the fields until settings() gathers
// them for doGenerateAPK(). Scripted answers end in the same action as the button, so both ways
// share one path.
class AppGenerateAPK : public BrowserController {
public:
    std::vector<std::string> tableRows;

    AppGenerateAPK() : BrowserController("genapk", "Android player", false) {
        dialog.w = BROWSER_W + 280;
        dialog.h = BROWSER_H + 60;
        static_cast<bwListBox*>(Outlet("_browser"))->multiple = true;
        const int x = BROWSER_W, w = 272;
        List("table", nullptr, nullptr, x, 30, w, 150, true);
        Button("Add", "doAdd", [this] { doAdd(); }, x, 186, 130, 24);
        Button("Remove", "doSub", [this] { doSub(); }, x + 142, 186, 130, 24);
        struct Row {
            const char* label;
            const char* name;
            const char* text;
        } rows[] = {{"Name", "fileapk", ""},     {"Company", "apkCN", "KestomarProds"}, {"Start", "start", ""},
                    {"Splash", "splash", ""},   {"Icon", "icon", ""},                  {"Code", "vcode", "1"},
                    {"Version", "vname", "1.0"}};
        // Rows are 26 apart. Splash and Icon (i 3 and 4) get a field 140 wide, ending at x + 206,
        // which leaves room for the Search buttons at x + 210. Their heights must follow the rows:
        // 218 + 26 * 3 = 296 and 218 + 26 * 4 = 322.
        for (int i = 0; i < 7; i++) {
            Label(nullptr, rows[i].label, x, 220 + 26 * i, 64, 22);
            Field(rows[i].name, rows[i].text, x + 66, 218 + 26 * i, i == 3 || i == 4 ? 140 : 206, 22);
        }
        Button("Search", "doSearch", [this] { doSearch("splash"); }, x + 210, 296, 62, 24);
        Button("Search", "doSearchIcon", [this] { doSearch("icon"); }, x + 210, 322, 62, 24);
        Check("portrait", "Portrait", "doPortrait", [this] { orient(0); }, x, 404, 100, 20);
        Check("landscape", "Landscape", "doLandscape", [this] { orient(1); }, x + 110, 404, 110, 20);
        Button("Generate", "doGenerateAPK", [this] { doGenerateAPK(); }, x + 60, dialog.h - 64, 100, 24);
        // Cancelling still stores the folder reached in the browser as the current path, just as
        // Generate does. The file list is left as it is.
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
        }, x + 172, dialog.h - 64, 100, 24);
        okAction = "doGenerateAPK";
        orient(1);
        zor_start[0] = 0;
    }

    // Makes the two check boxes exclude each other: each click sets one and clears the other, so
    // clicking the box that is already on leaves it on.
    void orient(int landscape) {
        orientation_landscape = landscape;
        Outlet("portrait")->value = landscape == 0;
        Outlet("landscape")->value = landscape == 1;
    }
    void reloadTable() {
        tableRows.clear();
        for (const ItemAPK& i : FilesApk) tableRows.emplace_back(i.name);
        ShowRows(static_cast<bwListBox*>(Outlet("table")), tableRows);
    }
    void reload() override {
        BrowserController::reload();
        reloadTable();
    }
    void fileDoubleClicked(const FileSystemNode&) override { reloadTable(); }

    // The files given (folders skipped); the first scene file becomes the start scene unless one
    // is named.
    void add(const std::vector<std::string>& paths) {
        std::snprintf(zor_start, sizeof zor_start, "%s", Text("start").c_str());
        for (const std::string& p : paths) {
            // A path that would not fit ItemAPK::path with its final zero is skipped here, because
            // APKadd() would otherwise store it cut short.
            if (p.size() >= sizeof ItemAPK::path || NodeOnPath(p).folder) continue;
            APKadd(p.c_str());
            const std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
            // getExtension() returns upper case, so "intro.zor" and "INTRO.ZOR" both match. Once
            // zor_start is filled, later scenes in the same batch leave it alone.
            if (std::strcmp(getExtension(name.c_str()), "ZOR") == 0 && !zor_start[0])
                std::snprintf(zor_start, sizeof zor_start, "%s", name.c_str());
        }
        SetText("start", zor_start);
        reloadTable();
    }
    void doAdd() { add(SelectedPaths()); }
    // Relies on table row r showing FilesApk[r], which holds because reloadTable() builds the rows
    // in list order. Removing the start scene empties the start field; no other scene is picked in
    // its place.
    void doSub() {
        std::snprintf(zor_start, sizeof zor_start, "%s", Text("start").c_str());
        auto* t = static_cast<bwListBox*>(Outlet("table"));
        std::vector<ItemAPK> kept;
        for (size_t r = 0; r < FilesApk.size(); r++) {
            // The selection is consulted only for the first LISTBOX_MAX_ROWS rows; files beyond
            // that count as not selected and are kept.
            if (r < (size_t)LISTBOX_MAX_ROWS && t->selection[r]) {
                if (std::strcmp(FilesApk[r].name, zor_start) == 0) zor_start[0] = 0;
                continue;
            }
            kept.push_back(FilesApk[r]);
        }
        FilesApk.swap(kept);
        SetText("start", zor_start);
        reloadTable();
    }
    // A picture chosen in the PNG and JPEG 2000 browser, waited for; a Cancel keeps the field.
    void doSearch(const char* field) {
        // The browser's folder is saved before the picture search and handed back to SetBrowser()
        // with the asset extensions, so the user returns to the same place in the game's files.
        char kept[sizeof tmp_current_path];
        std::memcpy(kept, tmp_current_path, sizeof kept);
        // The value 1 means still waiting and must be set before the browser opens, or the loop
        // below would end at once. A negative value afterwards means a picture was chosen, with
        // its path in command_str.
        LOADIMGLINK = 1;
        LoadIMGC();
        // Events are read inside the loop, since the picture browser can only react while they are
        // handled. ShellQuit ends the wait when the program is closing.
        while (LOADIMGLINK == 1 && !ShellQuit.load()) {
            usleep(1000);
            ReadEvents();
        }
        if (LOADIMGLINK < 0) SetText(field, command_str);
        SetBrowser(ASSET_EXTENSIONS, kept);
        MainFrame = 0;  // this dialog keeps the focus the browser gave back
    }

    ApkSettings settings() {
        ApkSettings s;
        s.name = Text("fileapk");
        s.company = Text("apkCN");
        s.start = Text("start");
        s.splash = Text("splash");
        s.icon = Text("icon");
        s.versionName = Text("vname");
        int code = 0;
        // Text that does not read as a number gives version code 0 instead of stopping the export.
        s.versionCode = ReadIntText(Text("vcode").c_str(), &code) ? code : 0;
        s.portrait = orientation_landscape == 0;
        s.assets = FilesApk;
        return s;
    }

    void doGenerateAPK() {
        // The fields are read into a copy before the dialog ends, and the export works from that
        // copy alone.
        const ApkSettings s = settings();
        // Only the two empty fields are caught here, while the dialog is still open to be
        // corrected. The full check is made by GenerateAPK() after it has closed.
        if (s.name.empty() || s.start.empty()) {
            POK_INFO("You cannot compile with this configuration.");
            return;
        }
        std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
        End();
        InitProgressBarC();
        std::string message, package;
        const bool done = GenerateAPK(s, &message, &package, [](const char* caption, float value) {
            SetProgressBarC(caption, value);
        });
        CloseProgressBarC();
        if (!done) POK_INFO(message.c_str());
    }

    // Values, each "KEY=VALUE" (name, company, start, splash, icon, code, version; "portrait" or
    // "landscape"; add=PATH adds a file), then Generate.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        static const char* const keys[][2] = {{"name", "fileapk"}, {"company", "apkCN"}, {"start", "start"},
                                              {"splash", "splash"}, {"icon", "icon"},    {"code", "vcode"},
                                              {"version", "vname"}};
        // Values apply in the order given. With "add=/g/a.zor" then "start=b.zor" the start is
        // b.zor; with "start=b.zor" first, the add finds the field filled and keeps it.
        for (const std::string& v : a.values) {
            if (v == "portrait" || v == "landscape") {
                orient(v == "landscape");
                continue;
            }
            const size_t eq = v.find('=');
            // Only the first '=' splits, so a value may contain more of them: "add=/g/a=b.txt"
            // adds /g/a=b.txt. An entry without '=' that is not an orientation is ignored.
            if (eq == std::string::npos) continue;
            const std::string key = v.substr(0, eq), value = v.substr(eq + 1);
            if (key == "add") add({value});
            for (const auto& k : keys)
                if (key == k[0]) SetText(k[1], value);
        }
        Act("doGenerateAPK");
    }
};

void generateAPK() {
    // The kit is a program of the user's machine: nothing of it runs unless the setting allows.
    if (!AndroidKitEnabled() || !AndroidKitInstalled()) {
        // The dialog will not open, so the answer prepared for it is taken here instead of waiting
        // for the next dialog.
        if (DialogsAnswerThemselves()) TakeDialogAnswer();
        POK_INFO(!AndroidKitEnabled() ? "The Android build kit is disabled in the settings."
                                      : "You must install Build APK for Android compilation.");
        return;
    }
    MainFrame = 0;
    auto* c = dynamic_cast<AppGenerateAPK*>(FindController("genapk"));
    // Opening stops when the controller is not registered or the browser cannot show the folder,
    // and the focus is given back.
    if (!c || !SetBrowser(ASSET_EXTENSIONS, current_path)) {
        if (DialogsAnswerThemselves()) TakeDialogAnswer();
        return ViewFocusC();
    }
    // FilesApk outlives the dialog, so the table is filled from it before each showing and files
    // from an earlier opening are listed again.
    c->reload();
    c->Present();
}

}  // namespace

void RegisterApkDialog() { RegisterController(std::make_unique<AppGenerateAPK>()); }
// generateAPK() is local to this unit; the pointer is how code elsewhere reaches it.
void SetApkDialogPointer() { GenerateAPKC = generateAPK; }
