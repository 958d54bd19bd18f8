// The file dialogs and their bridges: the scene load, save and new-scene dialogs, the overwrite
// questions, the generic load and save browsers, the export browsers with their formats.
#include "platform/dialogs/dialogs.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/rendu.h"
#include "editor/scenefilecommands.h"
#include "editor/sceneload.h"
#include "editor/scripttexts.h"
#include "editor/unsaved.h"
#include "image/resample.h"
#include "io/exportfile.h"
#include "platform/shell/events.h"
#include "scene/insidefiles.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {


// Where a bridge finds its controller: null (the bridge answers "cancelled") until it is built.
template <class T>
T* controller(const char* outlet) {
    // The cast also gives null when the name belongs to a controller of another type, so callers
    // have one test for both cases.
    return dynamic_cast<T*>(FindController(outlet));
}

// ---------------------------------------------------------------- the scene dialogs
class AppLoadZOR : public BrowserController {
public:
    // The dialog loads nothing itself: its boxes set global flags, and Load leaves a path in
    // command_str and a number in command_act.
    AppLoadZOR() : BrowserController("loadzor", "Open a scene", false) {
        okAction = "doLoad";
        // The file list gives up 224 units of width, the preview's 200 and its margins, which is
        // where DrawOver puts the picture.
        Outlet("_browser")->w = BROWSER_W - THUMB - 24;
        Image.Fill(16, 16, 64);
        Label("Desc", "", 8, BROWSER_H - 64, BROWSER_W - 16, 20);
        // The flag is flipped first and then copied to the box, so the box shows the flag's real
        // state.
        Check("loadopt1", "Without textures", "doParam1", [this] {
            dont_load_textures = !dont_load_textures;
            Outlet("loadopt1")->value = dont_load_textures;
        }, 8, BROWSER_H - 40, 150, 20);
        Check("loadopt2", "Add the objects", "doParam2", [this] {
            add_objects_to_the_scene = !add_objects_to_the_scene;
            Outlet("loadopt2")->value = add_objects_to_the_scene;
        }, 162, BROWSER_H - 40, 150, 20);
        Button("Load", "doLoad", [this] { doLoad(); }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        // Browsing moves current_path; tmp_current_path holds the folder the dialog was opened at,
        // and Cancel goes back to it.
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    // Boxes and flags are cleared together at each opening, so the options of one load do not
    // carry over to the next.
    void reset() {
        Outlet("loadopt1")->value = Outlet("loadopt2")->value = 0;
        add_objects_to_the_scene = dont_load_textures = 0;
    }
    // The preview: the description and the stored thumbnail (a grey square without one),
    // resampled to sides of multiples of 128, opaque.
    void fileDoubleClicked(const FileSystemNode& node) override {
        // The description is a malloc block that belongs to the caller and may be null, which free
        // accepts. The pixels arrive separately, in the global im_thumb.
        char* text = ReadPreviewZOR(node.path.c_str());
        SetText("Desc", text ? text : "");
        std::free(text);
        RESAMPLEIMG(&im_thumb);
        if (im_thumb.data && im_thumb.X > 0 && im_thumb.Y > 0) {
            // The sides are widened before the multiplication so that the pixel count is not
            // computed in int.
            const size_t n = (size_t)im_thumb.X * (size_t)im_thumb.Y;
            const int bytes = im_thumb.Grey ? 1 : 4;
            std::vector<unsigned char> rgba(n * 4);
            for (size_t i = 0; i < n; i++) {
                const unsigned char* in = im_thumb.data + i * (size_t)bytes;
                // A grey image has one byte a pixel, used for all three colours: 90 becomes 90,
                // 90, 90, 255. A colour image has four, of which the fourth is ignored.
                rgba[i * 4] = in[0];
                rgba[i * 4 + 1] = in[bytes == 1 ? 0 : 1];
                rgba[i * 4 + 2] = in[bytes == 1 ? 0 : 2];
                rgba[i * 4 + 3] = 255;
            }
            Image.Set(std::move(rgba), im_thumb.X, im_thumb.Y);
        }
        // Image has its own copy by now. The global is set to null after the free so that nothing
        // uses or frees the block again.
        std::free(im_thumb.data);
        im_thumb.data = nullptr;
    }
    void DrawOver(int x, int y) override { Image.Draw(x + BROWSER_W - THUMB - 8, y + 30, THUMB, THUMB); }
    const DialogPicture* Picture() const override { return &Image; }
    static constexpr int THUMB = 200;  // the preview's side in the window
    DialogPicture Image;
    void doLoad() {
        // A file must have been chosen and its path must fit command_str whole; otherwise the
        // dialog closes and no command is posted.
        if (!FileDoubleClicked.empty() && CopyPath(command_str, sizeof command_str, FileDoubleClicked)) {
            command_act = 41;
            // Loading without textures or adding to the scene puts the folder back to where it was
            // at opening. A plain load stays in the folder browsed to.
            if (dont_load_textures || add_objects_to_the_scene)
                std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
        }
        End();
    }
};

// The save options are globals that the boxes flip directly. doSave() fills command_str and the
// thumbnail's name, then either posts command 46 or hands over to the overwrite question, which
// posts it on OK.
class AppSaveZOR : public BrowserController {
public:
    AppSaveZOR() : BrowserController("savezor", "Save the scene", true) {
        okAction = "doSave";
        // The window is 76 higher than the common browser, to make room under it for two rows of
        // options and the thumbnail row.
        dialog.h = BROWSER_H + 76;
        struct Option {
            const char* caption;
            const char* action;
            int* flag;
        } options[] = {{"JPEG 2000 textures", "doParam2", &savezor_compresswithjpeg2000},
                       {"High compression", "doParam5", &savezor_sethighcompression},
                       {"No lightmaps", "doParam6", &savezor_dontsavelightmaps},
                       {"16-bit indices", "doParam7", &savezor_packindex16},
                       {"32-bit indices", "doParam8", &savezor_packindex32},
                       {"Raw textures", "doParam9", &savezor_rawtexture}};
        for (int i = 0; i < 6; i++) {
            // The pointer is copied out of the table because the table is local to the
            // constructor, while the action is called later. What it points to is a global and
            // stays valid.
            int* flag = options[i].flag;
            Check(nullptr, options[i].caption, options[i].action, [flag] { *flag = !*flag; }, 8 + 170 * (i % 3),
                  BROWSER_H - 12 + 24 * (i / 3), 166, 20);
        }
        Label(nullptr, "Thumbnail", 8, BROWSER_H + 38, 80, 22);
        Field("splash", "", 90, BROWSER_H + 38, 200, 22);
        Button("Search", "doSplash", [this] { doSplash(); }, 296, BROWSER_H + 38, 70, 24);
        Button("Save with files", "doSaveWithFiles", [this] { doSave(true); }, BROWSER_W - 136, BROWSER_H + 38, 128, 24);
        Check("light", "Lighting and shadows", "doParam1", [] {
            savezor_savelightingandshadows = !savezor_savelightingandshadows;
        }, 8, BROWSER_H - 64, 170, 20);
        // The box means the opposite of thumbnailoption, so it takes the old value before the
        // flip. From option 1 and box off, a click gives box on and option 0, and the next click
        // goes back.
        Check("thumb", "No thumbnail", "doThumb", [this] {
            Outlet("thumb")->value = thumbnailoption;
            thumbnailoption = !thumbnailoption;
        }, 182, BROWSER_H - 64, 130, 20);
        Check(nullptr, "Objects only", "doParam4", [] { savezor_objectsonly = !savezor_objectsonly; }, 8, BROWSER_H - 40, 120, 20);
        Check(nullptr, "Texture bank", "doParam3", [] { savezor_texturebank = !savezor_texturebank; }, 132, BROWSER_H - 40,
              120, 20);
        Button("Save", "doSave", [this] { doSave(false); }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        // A question about unsaved changes may be waiting for this save, so Cancel reports that
        // none took place, after the window is closed.
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
            UnsavedSaveEnded(false);
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    // The comparison is with capitals only, so the extension has to be passed in upper case.
    bool accepts(const std::string& ext) const override { return ext == "ZOR" || ext == "ZORVR" || ext == "BANK"; }
    // Called at each opening: the thumbnail option goes back on and a picture chosen earlier is
    // forgotten. The old block is freed and its pointer and size cleared before makeThumbnail
    // receives their addresses, so the previous picture cannot linger.
    void setthumb() {
        thumbnailoption = 1;
        Outlet("thumb")->value = 0;
        SetText("splash", "");
        thumbnails_filename[0] = 0;
        std::free(image_thumbnail);
        image_thumbnail = nullptr;
        size_thumbnail = 0;
        makeThumbnail(&image_thumbnail, &size_thumbnail);
    }
    // The lighting box is set again from its global, as the flag outlives the window.
    void reload() override {
        BrowserController::reload();
        Outlet("light")->value = savezor_savelightingandshadows;
    }
    // The thumbnail's picture: chosen in the PNG and JPEG 2000 browser, waited for; a Cancel
    // keeps the text. The browser's filter and folder are the save dialog's again afterwards.
    void doSplash() {
        char kept[sizeof current_path], keptStart[sizeof tmp_current_path];
        std::memcpy(kept, current_path, sizeof kept);
        // The image browser takes the start folder for its own: the save dialog's Cancel still
        // goes back to the scene folder it was opened at.
        std::memcpy(keptStart, tmp_current_path, sizeof keptStart);
        // LOADIMGLINK is 1 while the image browser is open and has to be set before it is shown.
        // It turns to -1 when a picture was chosen, with the path in command_str; another value
        // ends the wait and leaves the field alone.
        LOADIMGLINK = 1;
        LoadIMGC();
        while (LOADIMGLINK == 1 && !ShellQuit.load()) {
            usleep(1000);
            ReadEvents();
        }
        if (LOADIMGLINK == -1) SetText("splash", command_str);
        // The image browser works on the same globals as this one. current_path is restored first
        // because the two calls after it read it.
        std::memcpy(current_path, kept, sizeof kept);
        SetBrowser({"zor", "zorvr", "bank"}, current_path, keptStart);
        SetLoadURLC(current_path);
        MainFrame = 0;  // the save dialog keeps the focus the browser gave back
    }
    // withFiles: the script files the scene's script names and the scene lacks are read from
    // the saved scene's folder into it first.
    // The browser ends without a save (a question about changes not saved waits for it).
    void endUnsaved() {
        End();
        UnsavedSaveEnded(false);
    }
    void doSave(bool withFiles) {
        const std::string name = Text("FileName");
        // An empty name, or one too long for command_str, ends the dialog as a Cancel of the save
        // would, so a waiting question gets its answer.
        if (name.empty() || !CopyPath(command_str, sizeof command_str, name)) return endUnsaved();
        if (!CopyPath(thumbnails_filename, sizeof thumbnails_filename, Text("splash"))) return endUnsaved();
        if (withFiles) {
            // The slash is kept in the folder: "/a/b.zor" gives "/a/". A name without a slash
            // gives an empty folder.
            const size_t slash = name.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
            if (!CopyPath(directory_getall, sizeof directory_getall, folder)) return endUnsaved();
            // This runs before any save command is posted, so the files are already in the scene
            // when it is written.
            Scene.GetAllScriptInsideFiles(GetScriptFromMainScene(0));
        }
        // The file DoSaveZOR will write: the name with ".zor" unless it has its extension.
        char path[1024];
        // The test for an existing file needs the final name, so it is worked out on a copy and
        // command_str stays as typed. "/a/town" is looked up as "/a/town.zor".
        std::snprintf(path, sizeof path, "%s", command_str);
        format_file_directory(path);
        std::string target = path;
        const char* e = getExt(path);
        if (std::strcmp(e, "ZOR") != 0 && std::strcmp(e, "ZORVR") != 0) target += ".zor";
        End();
        // Command 46 is not posted on this path: OverwriteC stores it in overwrite_param, and the
        // question's OK posts it.
        if (fexist(target.c_str())) {
            OverwriteC();
            return;
        }
        command_act = 46;
    }
};

// Each box flips one of seven global flags, and OK posts command 42. newScene() shows the dialog
// without resetting the flags.
class AppNewZOR : public DialogController {
public:
    AppNewZOR() : DialogController("newzor", "New scene", 320, 230) {
        int* keep[7] = {&tag_preserve1, &tag_preserve2, &tag_preserve3, &tag_preserve4,
                        &tag_preserve5, &tag_preserve6, &tag_preserve7};
        static const char* const labels[7] = {"Keep the world objects", "Keep the added objects", "Keep the plants",
                                              "Keep the textures",      "Keep the lights",        "Keep the scripts",
                                              "Keep the embedded files"};
        for (int i = 0; i < 7; i++) {
            const std::string action = "doParam" + std::to_string(i + 1);
            int* flag = keep[i];
            Check(nullptr, labels[i], action.c_str(), [flag] { *flag = !*flag; }, 10, 6 + 24 * i, 280, 20);
        }
        // The brush mode and the mini play are stopped before the command is posted, so neither is
        // still active when the new scene is carried out.
        Button("OK", "doOk", [this] {
            BRUSH_MANIA = 0;
            StopMiniPlay();
            command_act = 42;
            End();
        }, 140, 180, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 228, 180, 80, 24);
    }
};

// The overwrite question: OK posts overwrite_param; its generic form answers overwrite_result.
class AppOverwrite : public DialogController {
public:
    // The one class is registered twice. As "overwrite" its OK posts a stored command and nobody
    // waits; as "overwritesave" it sets overwrite_result to 1 or -1, which ends the wait in
    // AppSave::doSave.
    AppOverwrite(const char* outlet, bool generic)
        : DialogController(outlet, "The file exists", 320, 90) {
        Label(nullptr, "The file exists. Overwrite it?", 10, 8, 300, 20);
        Button("OK", "doOk", [this, generic] {
            if (generic)
                overwrite_result = 1;
            else
                command_act = overwrite_param;
            End();
        }, 140, 46, 80, 24);
        Button("Cancel", "doForget", [this, generic] {
            if (generic) overwrite_result = -1;
            End();
            // Only a scene save, 46, can have an unsaved changes question behind it; cancelling
            // the overwrite of an export, 47, reports nothing.
            if (!generic && overwrite_param == 46) UnsavedSaveEnded(false);
        }, 228, 46, 80, 24);
    }
};

// The question before a quit or a load drops changes not saved: Save, Discard or Cancel (a macro's
// answer "save" or "ok", "discard", "cancel"; with none the request is refused, said so).
class AppUnsaved : public DialogController {
public:
    // The buttons answer 1 for Save, 0 for Discard and -1 for Cancel, and all go through answer().
    AppUnsaved() : DialogController("unsaved", "Changes not saved", 380, 90) {
        Label(nullptr, UNSAVED_QUESTION, 10, 8, 360, 20);
        Button("Save", "doOk", [this] { answer(1); }, 112, 46, 80, 24);
        Button("Discard", "doDiscard", [this] { answer(0); }, 200, 46, 80, 24);
        Button("Cancel", "doForget", [this] { answer(-1); }, 288, 46, 80, 24);
    }
    void Answer(const DialogAnswer& a) override {
        if (a.kind == DialogAnswer::Values && a.text == "save") return answer(1);
        if (a.kind == DialogAnswer::Values && a.text == "discard") return answer(0);
        if (a.kind == DialogAnswer::Ok) return answer(1);
        // The order of the tests matters: an Ok was taken above, so an empty text here means that
        // there was no answer. Any other word that was not recognised counts as Cancel.
        if (a.text.empty()) {
            // Nobody answered: refused, and said so.
            Close();
            UnsavedRefused();
            return;
        }
        answer(-1);
    }

private:
    void answer(int value) {
        // The question is closed before its answer is acted on, so it is no longer up if the
        // answer leads to another dialog.
        End();
        UnsavedAnswered(value);
    }
};

// ---------------------------------------------------------------- generic browsers
class AppLoad : public BrowserController {
public:
    AppLoad() : BrowserController("appload", "Open", false) {
        okAction = "doLoad";
        // The result is read by whoever opened the browser: finish_loadsave is 0 while it is open,
        // 1 once a file is chosen and -1 for none.
        Button("Open", "doLoad", [this] {
            End();
            finish_loadsave = FileDoubleClicked.empty() ? -1 : 1;
        }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
            finish_loadsave = -1;
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    void fileDoubleClicked(const FileSystemNode& node) override {
        // The path is copied when the file is picked and not when Open is pressed. One that does
        // not fit clears the choice, so Open then reports -1 instead of passing on a cut name.
        if (!CopyPath(filename_load, sizeof filename_load, node.path)) FileDoubleClicked.clear();
    }
};

// The counterpart of the generic load browser, with the same results in finish_loadsave. It asks
// about an existing file itself and waits, so the caller learns only the final outcome.
class AppSave : public BrowserController {
public:
    AppSave() : BrowserController("appsave", "Save", true) {
        okAction = "doSave";
        Button("Save", "doSave", [this] { doSave(); }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
            finish_loadsave = -1;
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    bool accepts(const std::string& ext) const override {
        // A copy is put in capitals to match the form `ext` comes in: "anim" becomes "ANIM". Only
        // the letters a to z change, so digits and other characters pass as they are.
        std::string e = str_extension_save;
        for (char& c : e)
            if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        return ext == e;
    }
    void doSave() {
        if (!CopyPath(filename_save, sizeof filename_save, Text("FileName"))) {
            End();
            finish_loadsave = -1;
            return;
        }
        if (filename_save[0] && fexist(filename_save)) {
            // The result has to be cleared before the question is shown, as 0 is what the loop
            // waits on. If the question has no controller, OverwriteSaveC sets -1 at once and the
            // loop is not entered.
            overwrite_result = 0;
            OverwriteSaveC();
            const AnswerWait waiting;
            while (overwrite_result == 0) {
                Poll();
                ReadEvents();
            }
            // The browser stays open under the question until it is answered. Any result but 1 is
            // passed on as a cancelled save.
            End();
            if (overwrite_result != 1) {
                finish_loadsave = -1;
                return;
            }
        } else {
            End();
        }
        finish_loadsave = 1;
    }
};

// ---------------------------------------------------------------- export browsers
class AppExport : public BrowserController {
public:
    // One class serves three outlets; the format comes from the global export settings, not from
    // the object.
    explicit AppExport(const char* outlet) : BrowserController(outlet, "Export", true) {
        okAction = "doSave";
        Button("Save", "doSave", [this] {
            if (!CopyPath(command_str, sizeof command_str, Text("FileName"))) {
                End();
                return;
            }
            End();
            // The writer adds the format's extension when the name lacks it.
            ExportPath target;
            const char* ext = GetExtensionExport();
            // The question is asked about the completed path, extension included, since that is
            // the file the export would replace. command_str itself keeps the name as typed.
            if (ext && MakeExportPath(command_str, ext, target) && fexist(target.path)) {
                OverwriteExportC();
                return;
            }
            command_act = 47;
        }, BROWSER_W - 176, BROWSER_H - 40, 80, 24);
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path, sizeof current_path, "%s", tmp_current_path);
            End();
        }, BROWSER_W - 88, BROWSER_H - 40, 80, 24);
    }
    // The filter follows the export format chosen at the time of the call. A null extension counts
    // as empty and so matches only files without one.
    bool accepts(const std::string& ext) const override {
        const char* e = GetExtensionExport();
        std::string u = e ? e : "";
        for (char& c : u)
            if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        return ext == u;
    }
};

// A generic browser opened with its filter at a start folder, the result cleared.
void genericBrowser(const char* outlet, std::vector<const char*> extensions, const char* saveExtension,
                    const char* start, const char* kept) {
    MainFrame = 0;
    // 0 tells the caller to wait. When the browser cannot be opened the result becomes -1 right
    // away and the view gets the focus back, so the caller does not wait for a window that never
    // appears.
    finish_loadsave = 0;
    auto* c = controller<BrowserController>(outlet);
    if (!c || !SetBrowser(extensions, start, kept)) {
        finish_loadsave = -1;
        ViewFocusC();
        return;
    }
    // This comes before reload() because AppSave::accepts() filters by str_extension_save; set
    // later, the list could be filtered by the extension of the save before.
    if (saveExtension) std::snprintf(str_extension_save, sizeof str_extension_save, "%s", saveExtension);
    c->reload();
    c->Present();
}

std::string mixamo() { return std::string(ExecutablePath) + "/Mixamo"; }

void loadANIM() { genericBrowser("appload", {"anim"}, nullptr, current_path, nullptr); }
void saveANIM() { genericBrowser("appsave", {"anim"}, "anim", current_path, nullptr); }
void loadTREE() { genericBrowser("appload", {"xml", "xanm"}, nullptr, current_path, nullptr); }
void saveTREE() { genericBrowser("appsave", {"xml"}, "xml", current_path, nullptr); }
// These two start in a folder under ExecutablePath and pass current_path as the folder to keep.
// The string behind c_str() lives only until the call returns.
void loadTREEDA() { genericBrowser("appload", {"dataanim"}, nullptr, mixamo().c_str(), current_path); }
void saveTREEDA() { genericBrowser("appsave", {"dataanim"}, "dataanim", mixamo().c_str(), current_path); }

void setLoadURL(const char* path) {
    // A null path, or one that does not fit, is ignored and the previous start folder stays; a cut
    // path would name another folder.
    if (path && std::strlen(path) < sizeof urlstart) std::snprintf(urlstart, sizeof urlstart, "%s", path);
}

void loadScene() {
    MainFrame = 0;
    auto* c = controller<AppLoadZOR>("loadzor");
    if (!c || !SetBrowser({"zor", "zorvr", "bank"}, current_path)) return ViewFocusC();
    // The options are cleared and the list is read before the window is shown, so it opens in its
    // final state.
    c->reset();
    c->reload();
    c->Present();
}

void saveScene() {
    MainFrame = 0;
    auto* c = controller<AppSaveZOR>("savezor");
    if (!c || !SetBrowser({"zor", "zorvr", "bank"}, current_path)) return ViewFocusC();
    // The thumbnail is made at opening, before the dialog is shown. The scene's file name is set
    // after reload(), which writes the folder into the same field.
    c->setthumb();
    c->reload();
    c->SetText("FileName", ZOR_FILENAME);
    c->Present();
}

void newScene() {
    MainFrame = 0;
    if (DialogController* c = FindController("newzor")) return c->Present();
    ViewFocusC();
}

// A dialog whose controller another issue builds: shown once registered, after the message it
// takes before showing (null: none) with its argument; else cancelled (false).
bool parameterDialog(const char* outlet, const char* message, int argument = 0) {
    DialogController* c = FindController(outlet);
    if (!c) {
        // Cancelled: the queued answer meant for it is used up all the same.
        if (DialogsAnswerThemselves()) TakeDialogAnswer();
        return false;
    }
    MainFrame = 0;
    // The argument is stored before the message is sent, so that the message's action can already
    // use it.
    c->argument = argument;
    if (message) c->Act(message);
    c->Present();
    return true;
}

// The row's globals are set whether its controller is there or not; without it the waiting
// caller gets the Cancel's answer.
void oneWindowDialog(const OneWindowDialog& d, int argument) {
    if (d.before) d.before();
    // The cancel callback runs only if the dialog could not be shown and the row has one; a dialog
    // that is shown gives its own answer later.
    if (!parameterDialog(d.outlet, d.message, argument) && d.cancelled) d.cancelled();
}

struct ExportRow {
    int index;
    const char* extension;
    const char* title;
};
// The browser's extension and title by export index; indices 8, 19, 30 and 31 have none. The
// scene's OBJ export with its material file (34) is titled for what it writes.
const ExportRow EXPORT_ROWS[] = {
    {0, "3d", ".3D Export"},        {1, "asc", ".ASC Export"},
    {2, "3ds", ".3DS Export"},      {3, "pcb", ".PCB Export"},
    {4, "erl", ".ERL Export"},      {5, "tri", ".TRI Export"},
    {6, "swf", ".SWF Export"},      {7, "tree", ".TREE Export"},
    {9, "txt", ".TXT Export"},      {10, "png", "Colors Export"},
    {11, "png", "ZBuffer Export"},  {12, "png", "Normals Export"},
    {13, "", "Mapping Export"},     {14, "png", "Render Export"},
    {15, "movie", ".MOVIE Export"}, {16, "x", ".X Export"},
    {17, "movie", ".MOVIE Export"}, {18, "anim", ".ANIM Export"},
    {20, "png", "Color Stereo Export"}, {21, "png", "Color Stereo Export"},
    {22, "xml", ".XML Export"},     {23, "mesh", ".MESH Export"},
    {24, "scn", ".SCN Export"},     {25, "stl", ".STL Export"},
    {26, "agam", ".AGAM Export"},   {27, "obj", ".OBJ Export"},
    {28, "gltf", ".GLTF Export"},   {29, "fbx", ".FBX Export"},
    {32, "ply", ".PLY Export"},     {33, "ply", ".PLY Point Cloud Export"},
    {34, "obj", ".OBJ Export with materials"},
};

void exportBrowser(const char* outlet) {
    MainFrame = 0;
    // This has to come first: it sets the title used below and the extension for the chosen
    // export_file_format.
    setExtensionExport();
    auto* c = controller<BrowserController>(outlet);
    // The length is checked before anything is copied, so urlstart and tmp_current_path are either
    // both set to the current folder or both left alone. The second is what the export's Cancel
    // returns to.
    if (!c || std::strlen(current_path) >= sizeof urlstart) return ViewFocusC();
    std::snprintf(urlstart, sizeof urlstart, "%s", current_path);
    std::snprintf(tmp_current_path, sizeof tmp_current_path, "%s", current_path);
    c->SetText("FileName", "");
    c->dialog.SetText(title_export_window);
    c->reload();
    // The browser's reload shows its folder in the name field; an export starts without a name.
    c->SetText("FileName", "");
    c->Present();
}

}  // namespace

// Written by setExtensionExport() from the table's row and shown as the caption of the export
// browsers.
char title_export_window[64] = "";

void setExtensionExport() {
    nExtBrowser = 1;
    // Format 25 gives "stl" and ".STL Export". A format without a row, such as 8, leaves the
    // extension and the title of the export before in place.
    for (const ExportRow& r : EXPORT_ROWS)
        if (r.index == export_file_format) {
            std::snprintf(ExtBrowser[0], sizeof ExtBrowser[0], "%s", r.extension);
            std::snprintf(title_export_window, sizeof title_export_window, "%s", r.title);
            return;
        }
}

void OverwriteC() {
    MainFrame = 0;
    // The number has to be in place before the question is shown: its OK posts it, and its Cancel
    // tests it to know whether a scene save was dropped.
    overwrite_param = 46;
    if (DialogController* c = FindController("overwrite")) c->Present();
}
void OverwriteExportC() {
    MainFrame = 0;
    // The same question as for the scene, but its OK posts 47, the export.
    overwrite_param = 47;
    if (DialogController* c = FindController("overwrite")) c->Present();
}
void OverwriteSaveC() {
    MainFrame = 0;
    if (DialogController* c = FindController("overwritesave"))
        c->Present();
    else
        overwrite_result = -1;
}
static void loadSHADERS() { genericBrowser("appload", {"shd"}, nullptr, current_path, nullptr); }

// The outlet names are the link to the functions above, which look the dialogs up by name each
// time. The two overwrite questions and the three export browsers differ only by what is passed
// here.
void RegisterFileDialogs() {
    RegisterController(std::make_unique<AppLoadZOR>());
    RegisterController(std::make_unique<AppSaveZOR>());
    RegisterController(std::make_unique<AppNewZOR>());
    RegisterController(std::make_unique<AppOverwrite>("overwrite", false));
    RegisterController(std::make_unique<AppOverwrite>("overwritesave", true));
    RegisterController(std::make_unique<AppUnsaved>());
    RegisterController(std::make_unique<AppLoad>());
    RegisterController(std::make_unique<AppSave>());
    RegisterController(std::make_unique<AppExport>("export0"));
    RegisterController(std::make_unique<AppExport>("export1"));
    RegisterController(std::make_unique<AppExport>("export2"));
}

// The editor calls the dialogs through these pointers, so it needs no knowledge of the classes.
// Those set to a function look their controller up when called, not here.
void SetFileDialogPointers() {
    LoadANIMC = loadANIM;
    LoadSHADERSC = loadSHADERS;
    SaveANIMC = saveANIM;
    LoadTREEC = loadTREE;
    SaveTREEC = saveTREE;
    LoadTREEDAC = loadTREEDA;
    SaveTREEDAC = saveTREEDA;
    SetLoadURLC = setLoadURL;
    UpdateDirectoryC = [] { setLoadURL(current_path); };
    LoadC = loadScene;
    SaveC = saveScene;
    NewC = newScene;
    UnsavedChangesC = [] {
        MainFrame = 0;
        if (DialogController* c = FindController("unsaved"))
            c->Present();
        else
            UnsavedRefused();
    };
    Export0C = [] { exportBrowser("export0"); };
    Export1C = [] { exportBrowser("export1"); };
    Export2C = [] { exportBrowser("export2"); };
    OpenOneWindowDialog = oneWindowDialog;
    // CG_BANK is read at each call, not when the pointer is set: a negative value opens the plain
    // import dialog, 0 or more the bank's. The import opened from the second pointer differs only
    // in its bank dialog.
    MeshImpC = [] { parameterDialog(CG_BANK < 0 ? "imp" : "impbank", nullptr); };
    MeshImpSC = [] { parameterDialog(CG_BANK < 0 ? "imp" : "impbankS", nullptr); };
}
