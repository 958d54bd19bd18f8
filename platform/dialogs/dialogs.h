// The editor's dialogs, drawn by the GUI toolkit inside the program's window. A bridge (a function
// whose name ends in C) prepares the globals a dialog reads, shows its controller's window in
// front and returns at once; MainFrame is 0 until the dialog closes with ViewFocusC. Meanwhile the
// shell's Poll and ReadEvents end with the modal frame (platform/shell/events.h's ModalFrame),
// which draws the editor's last frame, kept, with the open dialogs above it and hands them the
// input. Results come back as each dialog gives them: a posted action (command_act,
// command_str), a result global a caller waits on (finish_loadsave, overwrite_result,
// LOADIMGLINK), or the dialog's own call into the editor.
//
// Where no user can answer (a macro run, a headless window, no window), a dialog takes the macro's queued
// answer (editor/macroanswers.h) as soon as it is shown and acts as its buttons would: "ok",
// "cancel", or values in the order of its fields (a browser: a path, double-clicked and
// confirmed); no answer is a Cancel.
//
// Main thread.
#pragma once

#include "core/vector.h"
#include "editor/filesystemnode.h"
#include "editor/macroanswers.h"
#include "gui/dialog.h"
#include "gui/filectrl.h"
#include "gui/textctrl.h"
#include "image/image.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Points the editor's dialog pointers (editor/dialogbridges.h) and the shell's modal frame here.
void DialogHooks();

// ---------------------------------------------------------------- browser globals
constexpr int EXT_BROWSER = 34;
constexpr int BROWSER_PATH = 1024;
extern char ExtBrowser[EXT_BROWSER][16];  // the browsers' extensions, lower case, without the dot
extern int nExtBrowser;
extern char urlstart[4096];               // the folder a browser opens at
extern char tmp_current_path[BROWSER_PATH];
extern char str_extension_save[256];
extern int overwrite_param, overwrite_result, LOADIMGLINK;
// The browsers' window size.
constexpr int BROWSER_W = 520, BROWSER_H = 400;
// A path's extension in capitals ("" without one); its folder: the text up to its last '/' or
// '\', empty when it holds none or only the first character is one.
std::string UpperExtension(const std::string& path);
std::string FolderOf(const std::string& path);
// The extension list as the browser model reads it.
std::vector<std::string> BrowserExtensions();
// Sets the filter (at most EXT_BROWSER entries) and the start folder (urlstart, and a copy into
// tmp_current_path unless keep is given): false, nothing changed, for a folder longer than the
// buffers.
bool SetBrowser(const std::vector<const char*>& extensions, const char* start, const char* kept = nullptr);

// ---------------------------------------------------------------- pictures
// A picture drawn over a dialog: width x height RGBA pixels in a GL texture of its own (no
// numbered slot, freed with the context), uploaded again after each change.
class DialogPicture {
public:
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    DialogPicture() = default;
    DialogPicture(const DialogPicture&) = delete;
    DialogPicture& operator=(const DialogPicture&) = delete;
    // w x h pixels of one byte value (every channel).
    void Fill(int w, int h, unsigned char byte);
    // Takes w x h RGBA pixels.
    void Set(std::vector<unsigned char> rgba, int w, int h);
    // Fitted into the rectangle (window pixels, top-left origin), its proportions kept, centred.
    void Draw(int x, int y, int w, int h);

private:
    bool dirty = false;
    unsigned texture = 0;
    unsigned window = 0;  // the window (platform/shell/window.h's WindowSerial) it was made in
};

// ---------------------------------------------------------------- controllers
// A dialog's controller: a toolkit dialog whose controls carry the outlet names and whose
// buttons run the named actions (doOk, doForget...). Controllers live for the whole run; a
// bridge shows one, its actions close it.
class DialogController {
public:
    DialogController(const char* outlet, const char* title, int width, int height);
    virtual ~DialogController();
    DialogController(const DialogController&) = delete;
    DialogController& operator=(const DialogController&) = delete;

    const std::string outlet;
    bwDialog dialog;
    bool shown = false;
    // The number a bridge hands the message it sends before showing (SetColorC's colour).
    int argument = 0;
    // The window's size its place was chosen for: the modal frame places it again at another.
    int placedWidth = 0, placedHeight = 0;

    // Controls, named by their outlet; an action's control runs it when activated.
    bwStaticText* Label(const char* name, const char* text, int x, int y, int w, int h);
    bwTextCtrl* Field(const char* name, const char* text, int x, int y, int w, int h);
    bwControl* Check(const char* name, const char* caption, const char* action, std::function<void()> run, int x,
                     int y, int w, int h);
    bwControl* Button(const char* caption, const char* action, std::function<void()> run, int x, int y, int w, int h);
    // A list (multiple: clicks select rows, a double click runs its action).
    bwListBox* List(const char* name, const char* action, std::function<void()> run, int x, int y, int w, int h,
                    bool multiple = false);
    // A slider (its control moves over SLIDER_STEPS whole steps; FloatSlider maps them).
    bwSlider* Slider(const char* name, const char* action, std::function<void()> run, int x, int y, int w, int h);
    // A path line (its double-clicked component in the control's `clicked`).
    bwPathControl* PathLine(const char* name, const char* action, std::function<void()> run, int x, int y, int w,
                            int h);
    DialogItem* Outlet(const std::string& name) const;
    std::string Text(const std::string& name) const;      // a field's or label's text
    void SetText(const std::string& name, const std::string& text);

    // Runs the action of that name; false when the controller has none.
    bool Act(const std::string& action);
    // The control of that id was activated (its action runs).
    void Activated(int id);
    // A macro's answer: Ok runs the OK action, Cancel the Cancel action; a controller with
    // fields reads the values first.
    virtual void Answer(const DialogAnswer& answer);
    // The OK and Cancel actions' names.
    std::string okAction = "doOk", cancelAction = "doForget";
    // Called before each drawing of the dialog, the toolkit's fonts made: controls placed from
    // their captions' measured widths.
    virtual void Layout() {}
    // The id of the action the frame's keys ask of the dialog on top (read before it is drawn,
    // run after it as a click's), -1 none.
    virtual int KeyAction() { return -1; }

    // Shows the window in front (the top of the open dialogs), centred; then, where no user can
    // answer, takes the queued answer.
    void Present();
    // Orders the window out.
    void Close();
    // Closes and gives the frame back (ViewFocusC).
    void End();
    // What the controller draws itself after its dialog (a picture): (x, y) is the top-left of
    // the dialog's content in window pixels.
    virtual void DrawOver(int, int) {}
    // The picture it draws there (null: none).
    virtual const DialogPicture* Picture() const { return nullptr; }

protected:
    // Keeps a control made on the dialog's panel (deleted as its own type T with the controller).
    template <class T>
    T* Own(T* control) {
        controls.push_back(std::shared_ptr<DialogItem>(control));
        return control;
    }
    // A new id whose activation runs the action (null: none, -1).
    int bind(const char* action, std::function<void()> run);

private:
    struct Action {
        int id;
        std::string name;
        std::function<void()> run;
    };
    std::vector<std::pair<std::string, DialogItem*>> outlets;
    std::vector<Action> actions;
    // Shared pointers made from each control's own type delete it as that type (the record has
    // no virtual destructor).
    std::vector<std::shared_ptr<DialogItem>> controls;
    int nextId = 1;
};

// A slider over lo..hi, its control in SLIDER_STEPS steps (whole: a step per unit). The value it
// was set to is kept exactly, even outside the range (its control at the nearer end), until the
// control moves: a dialog's OK does not round or clip what the user left alone. Move: as the
// user moves it, within the range.
constexpr int SLIDER_STEPS = 1000;
struct FloatSlider {
    bwSlider* control = nullptr;
    float lo = 0, hi = 1;
    bool whole = false;
    float value = 0;
    int shown = 0;  // the control's position when value was set
    void Range(float low, float high, bool wholeSteps = false);
    void Set(float v);
    void Move(float v);  // v kept within lo to hi; a NaN changes nothing
    float Get();
};

// The controller of an outlet ("loadzor", "appload"...); null when no issue registered it.
DialogController* FindController(const std::string& outlet);
// Registers a controller (the registry owns it); a second one of an outlet replaces the first.
void RegisterController(std::unique_ptr<DialogController> controller);
// Closes and removes the controller of an outlet (none: nothing).
void UnregisterController(const std::string& outlet);
// The open dialogs, bottom first.
const std::vector<DialogController*>& OpenDialogs();
// Whether no user answers the dialogs: a macro run, a headless window, or no window at all
// (a command that plays a scene without one), unless DialogsKeepOpen (for tests that act as the
// user) is set.
bool DialogsAnswerThemselves();
extern bool DialogsKeepOpen;
// An answer for the next dialog shown, before the macro's queue (a save's "+" or "!" mark answers
// the overwrite question that follows).
void QueueFrontAnswer(const std::string& answer);
// Copies text into a buffer of size bytes; false, with a message naming it, when it does not
// fit (a path is never cut: it would name another file).
bool CopyPath(char* buffer, size_t size, const std::string& text);

// The width a check box or button needs for its caption in the toolkit's dialog font (its box
// and margins included); its own width while the toolkit has no font.
int CaptionWidth(const DialogController* c, const DialogItem* item);
// Places the controls left to right from x on rows `step` apart from y, each as wide as its
// caption needs, `gap` between them; one that would pass `right` (or `lastRight` on the last
// of `rows` rows) starts the next row. Returns the number of rows used, or -1 when the last row
// runs past its end.
int FlowRow(const DialogController* c, const std::vector<DialogItem*>& items, int x, int y, int step, int right,
            int lastRight, int rows, int gap = 10);
// A list emptied (no row chosen) and given the rows; it keeps pointers to their texts, so rows
// must outlive its use (a controller's member).
void ShowRows(bwListBox* list, const std::vector<std::string>& rows);
// Each "KEY=VALUE" word of a macro's answer (words without '=' skipped), in order.
void EachKeyValue(const DialogAnswer& answer,
                  const std::function<void(const std::string& key, const std::string& value)>& each);

// A browser dialog: the Home and Up buttons and the path line (outlet "FilePath": a double click
// on a component opens that folder), one column of the browser ("_browser", the column of the
// folder last opened; the home folder's lists the mounted volumes first), the file-name field
// ("FileName"), and OK and Cancel. Return in the file-name field opens the folder typed there (an
// absolute path, or one from "~/"), or in a load dialog double-clicks the file typed; Backspace
// outside the fields opens the folder above.
class BrowserController : public DialogController {
public:
    BrowserController(const char* outlet, const char* title, bool save);
    const bool save;
    FileSystemNode root;       // _rootNode
    std::string column;        // the folder shown
    std::string FileDoubleClicked;
    std::vector<std::string> rows;  // the paths of the column's rows
    std::vector<std::string> titles;  // their texts (the list box keeps pointers to them)

    // Rebuilds the browser at urlstart; the file-name field shows it.
    virtual void reload();
    // Opens a folder into the column.
    void openFolder(const std::string& folder);
    // Makes a folder the browser's start and root (the path line's double click, Home, Up, a
    // typed folder): the column lists it, the file-name field shows it; in a save dialog it is
    // the current folder too, as a double-clicked folder is. False, nothing changed, for a path
    // that names no folder or does not fit.
    bool goTo(const std::string& folder);
    // The folder above the column's ("/" has none: false).
    bool goUp();
    // The file-name field's text as Return takes it (Algorithms above).
    void typedPath();
    int KeyAction() override;
    // The double click on a row's node: the browser's standard behaviour, then fileDoubleClicked
    // for a file of a load dialog, accepted for a save dialog.
    void doubleClick(const FileSystemNode& node);
    // A path double-clicked by its text (a folder or a file; what the list's row would give).
    void doubleClickPath(const std::string& path);
    // The load dialogs' own work on a double-clicked file.
    virtual void fileDoubleClicked(const FileSystemNode&) {}
    // The paths of the column's chosen rows (a browser of several rows), in row order.
    std::vector<std::string> SelectedPaths() const;
    // The upper-case extension a save dialog accepts on a double click ("" any file).
    virtual bool accepts(const std::string& ext) const;
    // A path answer: double-clicked (a load dialog) or typed (a save dialog), then OK.
    void Answer(const DialogAnswer& answer) override;

protected:
    void listColumn();

private:
    int typedId = -1, upId = -1;
};

// ---------------------------------------------------------------- parameter dialogs
// A dialog of rows: number fields with their labels, check boxes, sliders with their value
// labels, then OK and Cancel. A macro's values fill its fields in the order they were made, then
// set its check boxes (a box whose state differs is clicked: "1" or "on" on), then move its
// sliders (held to their ranges); "-" or a word that is no number keeps one; then OK.
class ParamDialog : public DialogController {
public:
    ParamDialog(const char* outlet, const char* title, int width = 320);
    std::vector<std::string> fields, checks, checkActions;
    struct SliderRow {
        FloatSlider slider;
        std::string name;
        std::function<void()> change;
    };
    std::vector<std::unique_ptr<SliderRow>> sliders;
    int y = 8;  // the next row's top

    bwTextCtrl* field(const char* name, const char* label, const char* text);
    // A box whose click runs flip (which changes its global and shows it in the box).
    bwControl* check(const char* name, const char* caption, const char* action, std::function<void()> flip);
    // A slider over lo..hi (whole steps when whole), its label `label` above it; its moves run change.
    FloatSlider* slider(const char* name, const char* label, float lo, float hi, bool whole, float start,
                        std::function<void()> change);
    FloatSlider* SliderOf(const std::string& name);
    // OK runs ok, Cancel forget; each then closes and gives the frame back. The dialog's height
    // follows its rows.
    void buttons(std::function<void()> ok, std::function<void()> forget, const char* okCaption = "OK");
    // A check box shown on or off.
    void showCheck(const char* check, int on);
    bwTextCtrl* Edit(const std::string& name) const { return static_cast<bwTextCtrl*>(Outlet(name)); }
    // A field read as getIntFromTextField reads it into *global, only when its text begins with
    // a number, a finite one for readFloat (else the global keeps its value); returns whether it
    // did.
    bool readInt(const char* name, int* global) const;
    bool readFloat(const char* name, float* global) const;
    void Answer(const DialogAnswer& answer) override;
};
// The globals of the parameter dialogs that no other library reads: the clouds dialog's (its
// fields' width, height, band and seed, its two boxes; the field generated and its displayed
// values, W x H bytes, from Generate until OK or Cancel), the formula surface being built (its
// formula in editor/init.h's string_function), the scene scaling's link box and options, the warp axis, the 3 x 3 cut's bounds and
// the procedural texture's script (PROCEDURAL_SCRIPT_BYTES with its end; the script field takes
// at most TEXTCTRL_MAX characters, so it always fits).
class CSurfaces;
extern int GC_W, GC_H, GC_Min, GC_Max, GC_Seed, GC_repeat, GC_frame;
extern unsigned char *GC_Raw, *GC_Img;
extern CSurfaces* SURF;
extern int LINK_XYZ, tag_preserveA, tag_preserveB;
extern int orientationnementwarp;
extern CVector mini_cut, maxi_cut;
constexpr int PROCEDURAL_SCRIPT_BYTES = 8192;
extern char string_procedural[PROCEDURAL_SCRIPT_BYTES];
extern const char* const PROCEDURAL_DEFAULT;
// The raw height browser (LoadRAWC) of the landscape and round tessellation dialogs, waited for:
// events pumped until RAW_LOAD clears (or a quit is asked).
void LoadRawAndWait();
// "%3.4f", "%3.3f", "%d" texts of the fields.
std::string Format(const char* format, double value);
std::string Format(int value);

// ---------------------------------------------------------------- shaping dialogs
// 1 from the flatten dialog's bridge (FlattenC) until the dialog closes.
extern unsigned char FlattenDialog;

// ---------------------------------------------------------------- image browsers
// RAW_LOAD: 1 while a raw height field is chosen (LoadRAWC, the landscape and tessellation
// dialogs), cleared when the texture or raw browser closes. texturemodifier: 1 while the texture
// list dialog is open (its controller sets it); the texture browsers then refresh it and leave it
// the focus. loadtexim: the picture read for a preview (its pixels freed after each).
extern int RAW_LOAD;
extern unsigned char texturemodifier;
extern IMAGE_DATAS loadtexim;

// An image browser (the texture, raw and picture browsers): the preview of the double-clicked
// picture, drawn over the dialog (previewSide x previewSide RGBA: 512 once a picture is read, in
// grey for a bump map or a height field in the texture and raw browsers, else the 16-pixel
// mid-grey square) and its description ("Desc": the path, the picture's width and height).
class ImageBrowser : public BrowserController {
public:
    ImageBrowser(const char* outlet, const char* title, bool slot, bool greyForHeights);
    const bool grey;
    std::string chosen;  // the file double-clicked last ("" none)
    DialogPicture preview;
    void reload() override;
    void fileDoubleClicked(const FileSystemNode& node) override;
    void DrawOver(int x, int y) override;
    const DialogPicture* Picture() const override { return &preview; }

protected:
    void placeholder();
    // The texture and raw browsers' end: the texture list keeps the focus while it is open.
    void finish();
};

// ---------------------------------------------------------------- the update notice
// DIALOGUPDATE: 1 once the notice is answered; UPDATE_FROM_WEB: 1 when its web page was chosen.
// UpdateAddress: the page (empty, the default: nothing opens), opened through DialogOpenURL
// (null: nothing opens).
extern int DIALOGUPDATE, UPDATE_FROM_WEB;
extern std::string UpdateAddress;
extern bool (*DialogOpenURL)(const char* url);
// Shows the notice and waits, pumping events, until it is answered; then saves the options
// (the box's choice) and closes it.
void UpdateNoticeC();

// ---------------------------------------------------------------- script dialogs
// A script's dialog (scriptlib/windowing.h) shown in a window of its own while an editor module
// plays: one control per item, made by the rules below, which writes back into the script's item
// and sends the item's message (ProcessMessageFromDialog with the dialog's slot and the item's
// id); update shows the items the script changed (their dirty flag) and clears the flag. Labels
// and fields, check boxes and buttons, sliders, boxes and lists: 64 of each at most, the rest not
// shown (said once); a single-line field is 24 high; kind 4 and kinds above 9 (the gauge) show
// nothing. The bitmap shows the last bitmap item's picture (16 x 16 white at first), opaque. The
// file control: its folder line, its label, a column of its folder (folders and the files of its
// patterns, 32 extensions at most) and the name field showing its chosen file.
//
// Where no user answers, each turn of the dialog's loop takes a queued answer: "#ID" uses the
// item of that id (a button or check box is clicked, a list's row 0 or a file control's chosen
// file sent again), "#ID=VALUE" gives it a value first (a field's text, a slider's value, a
// list's row, a file control's path), a label's text clicks the button or check box of that
// label, "ok" the button labelled OK; "cancel" or no answer closes the dialog without a message.
constexpr int APPDIALOGS_CONTROLS = 64;
constexpr int APPDIALOGS_EXTENSIONS = 32;
extern int offsetid;  // script dialogs shown one inside the other
class AppDialogs : public DialogController {
public:
    AppDialogs();
    bool loaded = false;
    bwDialog* dlg = nullptr;
    int ntexts = 0, nbutns = 0, nsliders = 0, nboxes = 0, ntables = 0;
    int num[1024];                                  // item index -> index among its kind's controls
    DialogItem* mirror[DIALOG_MAX_CHILDREN] = {};   // item index -> its control (null: none)
    int idfiles = -1;
    bwFileCtrl* files = nullptr;
    bwStaticText* FilePath = nullptr;
    bwStaticText* infos = nullptr;
    bwListBox* browser = nullptr;
    bwTextCtrl* FileName = nullptr;
    FileSystemNode rootNode;
    std::vector<std::string> browserRows, browserTitles;  // the column's paths and texts
    std::string FileDoubleClicked;
    std::vector<std::string> extensions;
    DialogItem* image = nullptr;                    // the bitmap's place
    DialogPicture picture;
    int offset = 0;

    void set(int offsetOf) { offset = offsetOf; }
    void run(bwDialog* dialog);
    void poll();
    void stop();
    void update();
    // The action of item i's control.
    void messaging(int i);
    void Answer(const DialogAnswer& answer) override;
    void DrawOver(int x, int y) override;
    const DialogPicture* Picture() const override { return image ? &picture : nullptr; }

private:
    void openFolder(const std::string& folder);
    void browserRow(int row);
    void listRow(int i, int row);
    void fileChosen(const std::string& path);
};
// Shows a script dialog in its own window and returns when it is closed: the dialogs the
// script opens meanwhile (windowing_dialogs' slots not shown yet) are shown one level deeper;
// a dialog the script freed (killDialogVar), once closed, is deleted.
void CreateDialogC(bwDialog* dialog);
// A script dialog about to be deleted, however (a handler's freeAllDialog, the message box's
// Ok, the loop's own deletion): the level showing it ends, its controls no longer drawn.
void ScriptDialogDeleted(bwDialog* dialog);

// ---------------------------------------------------------------- light dialogs
// The static light dialog (LightParamC): selectedlightcasting, the cast flag being edited, and
// lodlight, the level of detail. The dynamic light dialog of added object n's light 1
// (DynLightParam1C) or 2 (DynLightParam2C): it edits TMPL, a copy of the light; OK leaves the light's attribute line in
// str_return_from_light_parameter (Cancel: empty) and both raise ending_from_light_parameter,
// which the caller waits for.
struct CObjectLight;
class CObject3D;
extern int selectedlightcasting, lodlight;
extern CObjectLight TMPL;
extern char str_return_from_light_parameter[1024];
extern unsigned char ending_from_light_parameter;
void DynLightParam1C(int object);
void DynLightParam2C(int object);
// The attribute line of a dynamic light ("INIT : SELFSPOTMAP TOP 1.00 ...").
std::string DynLightLine(const CObjectLight& light);

// ---------------------------------------------------------------- scattering dialogs
// The generator's settings the grass and bank dialogs share (texture, the two percentages,
// density, passes, random seed, the two axes, under added objects, a grounded copy).
extern int CG_ntex, CG_pc, CG_pc2, CG_dens, CG_iter, CG_RANDOM, CG_X, CG_Z, CG_Under, ground_impostor;

// ---------------------------------------------------------------- text entry
// The one-line text entry (AppStr) in one of its APPSTR_MODES modes (0 replace the current
// texture's number, 1 select world objects by name, 2 by texture, 3 rename them, 4 to 6 the same
// of the added objects (6 with their impostors), 7 and 8 added objects with and without an
// attribute key, 9 sort the added objects by a texture, 10 its faces transparent, 11 tag the
// current object's faces of it, 12 break objects, 13 navigation meshes without a texture, 14
// append to attribute texts, 15 the base name, 16 added objects by exact name, 17 move the
// current texture to another slot, 18 move the current object to another index, 19 rename the
// selected pivot): end_str is 0 while it is open, 1 once closed; modes 0 and 17 (opened over
// the texture list) keep the frame as it was. The editor's bridges of the modes
// (editor/dialogbridges.h) open them; PokeVerticeC the vertex poke (a vertex number and a value:
// its first bone reference becomes 4 times the value).
constexpr int APPSTR_MODES = 20;
extern unsigned char end_str;
void TextEntryC(int mode);
// Every face of texture `from` (and the environment texture of added objects that have one) and
// every plant's texture and bump numbers renumbered to `to`.
void RenumberTexture(int from, int to);
// The object's attribute text replaced by a copy of text (no room: unchanged).
void SetAttributeText(CObject3D* object, const std::string& text);
// 1 when the added object, or the object it is the impostor of, has a face of the texture.
int ValueSort(const CObject3D* object, int texture);

// ---------------------------------------------------------------- movie generation
// The frame list of the movie dialog (GenerateMovieC), kept for the whole run: a frame's image
// path and its file name, no two of one name, in the byte order of the names (Superior: -1, 1,
// or 0 when one name begins with the other, bytes signed). MOVAddFILE: false, nothing added,
// for a name listed already or a path too long. MoviePath: the movie a name writes, in the user
// data folder's Movies ("NAME.movie" for a name without a '.').
struct PIC {
    char path[1024];
    char name[1024];
};
extern std::vector<PIC> AnimMovie;
int Superior(const char* a, const char* b);
bool MOVAddFILE(const char* path);
void SortMovieFrames();
std::string MoviePath(const std::string& name);

// ---------------------------------------------------------------- Android player export
// The game's files packed into the player (FilesApk, kept for the whole run: a file's path and
// its file name, no two of one name). APKadd: 1, nothing added, for a name listed already.
// getExtension: the text after the last '.', in capitals ("XXX" without one), in temp_str_ext.
// PlainFileName: a name without a folder part, quotes or '<', '>', '&', control bytes, at most
// APK_NAME_MAX bytes and not "." or "..".
constexpr int APK_NAME_MAX = 127, APK_FOLDER_MAX = 1024;
struct ItemAPK {
    char path[512];
    char name[512];
};
extern std::vector<ItemAPK> FilesApk;
extern char temp_str_ext[256];
extern char temp_str_renamefile[APK_NAME_MAX + 1];
int APKadd(const char* path);
const char* getExtension(const char* text);
bool PlainFileName(const std::string& name);
// The decoded tree's apktool.yml (22 lines) and AndroidManifest.xml (16 lines, the company's
// package, landscape or portrait), each through a temporary file and a rename.
bool VersionCodeFile(const char* path, int versionCode, const char* versionName);
bool ManifestFile(const char* path, const char* company, bool landscape);
// The renaming walk over folder: "ZORPlayerBuild" becomes the application's name and "Company"
// the company's in the text files (no NUL in their first 8 KiB; others keep their bytes) and in
// file names, and a folder named "ZORPlayerBuild" is renamed; links are not followed. A folder
// past APK_FOLDER_MAX entries, a name past APK_NAME_MAX bytes or a file that cannot be read or
// written stops it: false, the reason in *error.
bool function_renameapkproject(const char* folder, const char* applicationName, const char* companyName,
                               std::string* error);
// The source's bytes written to destination through a temporary file and a rename; false when
// the source is not a regular file or does not read, or the destination cannot be written.
bool CopyFilePath(const char* destination, const char* source);
// Runs the kit's script (a program of its own: its "#!" line and execute bit) in folder, its
// name its only argument, its output appended to folder/kit.log, for at most APKScriptSeconds
// (then it and what it started are stopped): its exit status, or -1 when it cannot be started,
// was stopped or ended by a signal; *error says why for anything but 0.
extern int APKScriptSeconds;
int RunKitScript(const char* folder, const char* script, std::string* error);
// The setting of the user data folder's android.cfg ("android_kit 1"; off without the file).
bool AndroidKitEnabled();
bool SetAndroidKitEnabled(bool on);
// The kit's template "GenerateAPK/ZORPlayerBuild-fat-release.apk" opens and begins with "PK".
bool AndroidKitInstalled();
struct ApkSettings {
    std::string name, company, start, splash, icon, versionName = "1.0";
    int versionCode = 1;
    bool portrait = false;
    std::vector<ItemAPK> assets;
};
// The message that refuses the settings ("" when they may be exported): a name or the version
// name that is not allowed, the kit disabled or not installed.
std::string ApkCheck(const ApkSettings& settings);
// The export: the kit's get.sh, the decoded tree rewritten, the game's files, the player's start
// file, the icons, the kit's set.sh, the package copied to the user data folder's APK folder
// (*package). False, with the message naming the step, at the first failure; nothing outside
// the kit's folder is changed then. progress: each step's caption and value (0 to 1).
bool GenerateAPK(const ApkSettings& settings, std::string* message, std::string* package,
                 const std::function<void(const char* caption, float value)>& progress);

// ---------------------------------------------------------------- texture list
// The texture list (TEXModifierC): settexturefrommodifier, 1 when its OK and Set Env give the
// chosen slot to the selection (the OK button then reads "Set"). TextureMemoryFigure: a size in
// bytes as the list writes it, "%3.2f Ko" up to 1,048,575 bytes, else "%3.2f Mo".
extern unsigned char settexturefrommodifier;
std::string TextureMemoryFigure(long long bytes);

// ---------------------------------------------------------------- settings
// The settings dialog (SettingsC): tagvegdefmeta, the scene's MetaballPlants when it opened (its
// OK rebuilds the plants when the switch changed since). RebuildPlants: every plant of the scene
// generated again from its record (the plant shadow maps made again in the rendered view).
extern int tagvegdefmeta;
void RebuildPlants();

// ---------------------------------------------------------------- scene tables
// The scene tables (GeneralViewC): table_view_WOADD, the table clicked last (0 world, 1 added, -1
// none); init_list_box_strings, the kind in use when the rows were made (-1 before), and
// init_list_box_stringsSelectedWO, the current object then: the rows marked "[*N]" are that
// kind's selected objects (multiple selection) or its current object. convertss: an attribute
// text as a row shows it, " ( a | b ) " (line feeds as " | ", carriage returns dropped; "" for
// none), in a buffer of its own that the next call reuses.
extern int table_view_WOADD, init_list_box_strings, init_list_box_stringsSelectedWO;
const char* convertss(const char* text);

// ---------------------------------------------------------------- field readers
// The number a field's text begins with ("%d", "%f"); 0 for a text without one (and for "nan" or
// "inf", or a whole number outside the int range).
int getIntFromTextField(const bwTextCtrl* field);
// The whole number a text begins with (blanks and a sign first, as "%d" reads) into *v; false,
// *v untouched, for a text without one or a number outside the int range ("%d" made
// 99999999999 into 1215752191).
bool ReadIntText(const char* text, int* v);
float getFloatFromTextField(const bwTextCtrl* field);

// ---------------------------------------------------------------- dialog registry
constexpr int DIALOGS_MAX = 32;
extern bwDialog* DIALOGS[DIALOGS_MAX];
extern int nDIALOGS;
// False, nothing stored, when the registry holds DIALOGS_MAX dialogs.
bool DIALOG_Register(bwDialog* dialog);
// Removes the last entry holding the dialog; nothing when it is not registered.
void DIALOG_Unregister(bwDialog* dialog);
bool DIALOG_Is(bwDialog* dialog);

// ---------------------------------------------------------------- export formats
extern char title_export_window[64];
// The browser's one extension and the window title of export_file_format (an index without a
// row keeps the previous ones).
void setExtensionExport();

// ---------------------------------------------------------------- bridges
// The overwrite questions: OK posts overwrite_param (46 OverwriteC, 47 OverwriteExportC);
// OverwriteSaveC answers overwrite_result (1 overwrite, -1 keep).
void OverwriteC();
void OverwriteExportC();
void OverwriteSaveC();

// ---------------------------------------------------------------- message, progress, tooltip
// The kept progress caption and the scene path of the load window; the mode of the bars.
extern char ssi[256];
extern char zorfname[4096];
extern bool loadzorprogress;
extern int TOOLTIP;
// What the windows show (for the tests and the frame's drawing).
struct ShellWindows {
    bool infosShown = false;
    std::string infos;              // the status field of the message window
    bool progressShown = false, progressLoadShown = false;
    int progressBar = 0, progressLoadBar = 0;  // value x 100, not clamped
    std::string progressTitle, progressLoadStatus;
    bool tooltipShown = false;
    std::string tooltip;
    int tooltipX = 0, tooltipY = 0;
};
extern ShellWindows Windows;
void InitInfosC(const char* text);
void InitProgressBarLoadC(const char* path);
void InitProgressBarC();
void SetProgressBarC(const char* text, float value);
void SetProgressBarFastC(const char* text, float value);
void CloseProgressBarC();
void InitProgressBarZOR(const char* path);
void SetValueProgressBarFast(float value);
void SetNameProgressBar(const char* text);
// The calculation window (its bars 1 to 3): redrawn only when a bar grows by more
// than 0.05 since it was last drawn, or passes 0.97.
extern float oldpg1, oldpg2, oldpg3;
extern int CalculateProceeded;
extern int CalculateRedraws;  // redraws since CalculateC
// The calculation window (AppProgressCalculate): the technique preselected from the scene,
// the bars at 0, ready for one Proceed. selectedrendering: the technique chosen (0 edge shadows,
// 1 shadow map, 2 full, 3 soft). CalculateApply shows what the computation posted (the window's
// drawing does it at each frame, on the main thread); CalculateBarShown: bar 1 to 3 as shown,
// x 100.
extern int selectedrendering;
void CalculateC();
void CalculateApply();
int CalculateBarShown(int bar);
void SetProgressBar1C(float value);
void SetProgressBar2C(float value);
void SetProgressBar3C(float value);

// The scene-load window's picture: the blurred THUMB_BLUR x THUMB_BLUR enlargement (RGBA) of the
// thumbnail of the scene file at path; false, out unchanged, for a file without one.
constexpr int THUMB_BLUR = 512;
bool BlurredThumbnail(const char* path, std::vector<unsigned char>* out);
// One pixel of the blurred enlargement of a width x height RGBA picture to targetWidth x
// targetHeight: the mean of 11 x 11 samples around it; returns nothing, the channels in *red,
// *green, *blue.
void CalcFlou(int x, int y, int targetWidth, int targetHeight, int width, int height, int* red, int* green,
              int* blue, const unsigned char* pixels);

// Draws the shell's windows (message, progress, tooltip) over the current frame.
void DrawShellWindows();
// The editor's last frame, kept at its end, over the view (nothing before the first frame or
// without a window); GL state kept.
void DrawKeptFrame();
// A full-window picture of a GL texture (the kept frame's drawing), GL state kept.
void DrawKeptFrameTexture(unsigned texture, int width, int height);
// A GL texture drawn into a rectangle of the window (top-left origin, window pixels), its first
// row at the top; GL state kept.
void DrawPicture(unsigned texture, int x, int y, int w, int h);
// The kept frame with the open dialogs and the shell's windows above it, presented now.
void PresentDialogFrame();
