// The options file and the recent files.
#include "editor/options.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/str.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/menuhooks.h"
#include "editor/panels.h"
#include "editor/init.h"
#include "editor/messages.h"
#include "gui/panel.h"
#include "gui/textpanel.h"
#include "net/http.h"
#include "platform/shell/userfolder.h"
#include "platform/shell/window.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Keeps the editor's settings in globals and moves them to and from a text file of positional "key
// = [value]" lines. LINES ties each line to three functions, which write it, read it and supply
// its default, so saving and loading walk the same table in the same order. LoadLEVELEDITConfig
// fills the globals, or writes a file of defaults through savecfginit when none can be opened.
// SaveLEVELEDITConfig builds the whole text from the globals and writeFile swaps it into place.
// AddRecentFiles reorders the recent entries and then saves, so that change reaches the disk at
// once.
int FIRST_INIT = 0, KESTOMAR_FULL_ON_RETINA = 1, DISABLE_WEBUPDATE_KESTOMAR = 0;
char OBJECTS_DIRECTORY[OPTIONS_TEXT_SIZE] = "", TEXTURES_DIRECTORY[OPTIONS_TEXT_SIZE] = "";
int CONGRUENCE_VERTICES_MODIF_COUNTER = 32, MODE_ECONOMIC = 0, TREE_SHADOWS = 1, LEVELEDIT_MORE_ADVISES = 0;
int VALUE_CENTERPIXEL_TEXTURE = 1, MAXIMIZED_KESTOMAR = 0, delay_www = 0;
float TEXT_EDITOR_SCALE = 1.0f;
char recent_file_1[OPTIONS_TEXT_SIZE] = "", recent_file_2[OPTIONS_TEXT_SIZE] = "", recent_file_3[OPTIONS_TEXT_SIZE] = "",
     recent_file_4[OPTIONS_TEXT_SIZE] = "", recent_file_5[OPTIONS_TEXT_SIZE] = "", recent_file_6[OPTIONS_TEXT_SIZE] = "",
     recent_file_7[OPTIONS_TEXT_SIZE] = "", recent_file_8[OPTIONS_TEXT_SIZE] = "", recent_file_9[OPTIONS_TEXT_SIZE] = "",
     recent_file_10[OPTIONS_TEXT_SIZE] = "";
// Index k is recent_file_(k + 1), so RecentFiles[0] is the most recent. The pointers are fixed;
// reordering the list copies text between the buffers.
char* const RecentFiles[RECENT_FILES] = {recent_file_1, recent_file_2, recent_file_3, recent_file_4, recent_file_5,
                                         recent_file_6, recent_file_7, recent_file_8, recent_file_9, recent_file_10};

namespace {

// The destination must hold OPTIONS_TEXT_SIZE bytes: longer text is cut to 1023 characters plus
// the terminator, and a null source gives an empty text.
void copyText(char* to, const char* from) { std::snprintf(to, OPTIONS_TEXT_SIZE, "%s", from ? from : ""); }

// The readers compare with exactly "on", so any other spelling in the file, "On" or "1" included,
// reads as off.
const char* onOff(bool on) { return on ? "on" : "off"; }

// Text that does not start with a number gives 0, and no range is applied here; a reader that
// needs limits sets them itself.
int integer(const char* value) { return std::atoi(value); }

// A percent of the right panel or the script editor: 0 when unreadable, then 100 to 200.
float percent(const char* value) {
    int v = std::atoi(value);
    // Unreadable text gives 0 and so ends at 100: "abc" becomes 1.0, "150" becomes 1.5 and "900"
    // becomes 2.0.
    if (v < 100) v = 100;
    if (v > 200) v = 200;
    return (float)v * 0.01f;
}

// The user's home: parentdir with its last four components removed ("/" when it has fewer).
std::string homeFolder() {
    std::string home = parentdir;
    // Trailing slashes go first in each round, so that a final "/" does not count as a component.
    // "/home/u/a/b/c/d" loses d, c, b and a and gives "/home/u".
    for (int k = 0; k < 4; k++) {
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        const size_t slash = home.rfind('/');
        // No slash, or only the leading one, means that nothing would be left after the cut, so
        // the root is returned.
        if (slash == std::string::npos || slash == 0) return "/";
        home.erase(slash);
    }
    return home;
}

// The value of the frame-delay item of the viewer's options, or what the file gave while that
// panel does not exist (the user's value is not lost).
int frameDelay() {
    // Once the panel exists its item holds the live value, because delay_www is cleared after
    // being moved there; saving delay_www then would write 0. A panel without item 18 also falls
    // through to delay_www.
    if (WPanel* panel = GetPanelByName("Options Viewer"))
        for (int k = 0; k < panel->item_count; k++)
            if (panel->items[k].index == 18) return panel->items[k].value;
    return delay_www;
}

// One line of the file: its text from the globals, the reading of its bracketed value, and the
// in-memory default the reader takes when the file lacks it.
struct OptionLine {
    // Plain function pointers, so the lambdas in LINES can capture nothing and work on globals
    // only.
    std::string (*write)();
    // The loader calls this only with a value it has found, so the readers do not test for null.
    void (*read)(const char* value);
    // An empty fallback leaves the global with whatever it held before the load.
    void (*fallback)();
};

// The newline belongs to the format: SaveLEVELEDITConfig joins the lines with nothing between
// them.
std::string format(const char* key, const char* value) { return std::string(key) + " = [" + value + "]\n"; }
std::string format(const char* key, int value) { return format(key, std::to_string(value).c_str()); }

void recentRead(int k, const char* v) { copyText(RecentFiles[k], v); }

// The argument must be a literal number, since #k pastes it into the key. RECENT_LINE(3) writes
// "recent_file_3" from RecentFiles[2].
#define RECENT_LINE(k)                                                                         \
    OptionLine {                                                                               \
        [] { return format("recent_file_" #k, RecentFiles[k - 1]); },                          \
            [](const char* v) { recentRead(k - 1, v); }, [] { RecentFiles[k - 1][0] = 0; }      \
    }

// The position in this table is the position in the file. Moving or inserting an entry changes the
// meaning of files already saved, and savecfginit spells out the same order by hand. The array
// must have exactly OPTIONS_LINES entries: with fewer, the remaining function pointers would be
// null and the loops would call them.
const OptionLine LINES[OPTIONS_LINES] = {
    {[] { return format("texture_directory", TEXTURES_DIRECTORY); }, [](const char* v) { copyText(TEXTURES_DIRECTORY, v); },
     [] { copyText(TEXTURES_DIRECTORY, homeFolder().c_str()); }},
    {[] { return format("objects_directory", OBJECTS_DIRECTORY); }, [](const char* v) { copyText(OBJECTS_DIRECTORY, v); },
     [] { copyText(OBJECTS_DIRECTORY, homeFolder().c_str()); }},
    // Only the presence of its value is checked.
    {[] { return format("high_precision", onOff(Scene.HighPrecision != 0)); }, [](const char*) {}, [] {}},
    {[] { return format("backups_frequency", CONGRUENCE_VERTICES_MODIF_COUNTER); },
     [](const char* v) {
         CONGRUENCE_VERTICES_MODIF_COUNTER = integer(v);
         // Zero, negative or unreadable values become 16, whereas a line without a bracketed value
         // takes 32 from the fallback.
         if (CONGRUENCE_VERTICES_MODIF_COUNTER <= 0) CONGRUENCE_VERTICES_MODIF_COUNTER = 16;
     },
     [] { CONGRUENCE_VERTICES_MODIF_COUNTER = 32; }},
    {[] { return format("economic_mode", onOff(MODE_ECONOMIC != 0)); }, [](const char* v) { MODE_ECONOMIC = !std::strcmp(v, "on"); },
     [] { MODE_ECONOMIC = 0; }},
    {[] { return format("panels_color_r", COLOR_PANELS_R); }, [](const char* v) { COLOR_PANELS_R = integer(v); },
     [] { COLOR_PANELS_R = 100; }},
    {[] { return format("panels_color_g", COLOR_PANELS_G); }, [](const char* v) { COLOR_PANELS_G = integer(v); },
     [] { COLOR_PANELS_G = 100; }},
    {[] { return format("panels_color_b", COLOR_PANELS_B); }, [](const char* v) { COLOR_PANELS_B = integer(v); },
     [] { COLOR_PANELS_B = 100; }},
    RECENT_LINE(1), RECENT_LINE(2), RECENT_LINE(3), RECENT_LINE(4), RECENT_LINE(5),
    RECENT_LINE(6), RECENT_LINE(7), RECENT_LINE(8), RECENT_LINE(9), RECENT_LINE(10),
    {[] { return format("shadows_in_lightmap", onOff(Scene.ShadowsInLightmap != 0)); },
     [](const char* v) { Scene.ShadowsInLightmap = !std::strcmp(v, "on"); }, [] { Scene.ShadowsInLightmap = 0; }},
    {[] { return format("tree_shadows", onOff(TREE_SHADOWS != 0)); }, [](const char* v) { TREE_SHADOWS = !std::strcmp(v, "on"); },
     [] { TREE_SHADOWS = 1; }},
    {[] { return format("anim_tri_screen_x", TRI_screen_x); }, [](const char* v) { TRI_screen_x = integer(v); }, [] {}},
    {[] { return format("anim_tri_screen_y", TRI_screen_y); }, [](const char* v) { TRI_screen_y = integer(v); }, [] {}},
    {[] { return format("size_window_x", SIZE_MAINWINDOW_X); }, [](const char* v) { SIZE_MAINWINDOW_X = integer(v); },
     [] { SIZE_MAINWINDOW_X = 1600; }},
    {[] { return format("size_window_y", SIZE_MAINWINDOW_Y); }, [](const char* v) { SIZE_MAINWINDOW_Y = integer(v); },
     [] { SIZE_MAINWINDOW_Y = 900; }},
    {[] { return LEVELEDIT_MORE_ADVISES < 0 ? format("advises", "off") : format("advises", LEVELEDIT_MORE_ADVISES); },
     [](const char* v) { LEVELEDIT_MORE_ADVISES = !std::strcmp(v, "off") ? -1 : 0; }, [] { LEVELEDIT_MORE_ADVISES = 0; }},
    {[] { return format("icons", params_icons_family); }, [](const char* v) { params_icons_family = integer(v); },
     [] { params_icons_family = 1; }},
    // Read, then set back to 0; reading it also chooses shadow mapping.
    {[] { return format("alternate_pixel_center", VALUE_CENTERPIXEL_TEXTURE); },
     [](const char* v) {
         VALUE_CENTERPIXEL_TEXTURE = integer(v);
         // Whatever number the file holds, the global ends at 0, just as in the fallback, so the
         // next save writes [0].
         VALUE_CENTERPIXEL_TEXTURE = 0;
         Scene.shadowMethod = 1;
     },
     [] {
         VALUE_CENTERPIXEL_TEXTURE = 0;
         Scene.shadowMethod = 1;
     }},
    {[] {
         // The built-in image is stored as the word "default" instead of its name, and reading
         // that word leaves the current name alone.
         return std::strcmp(NameOfBackGroundImage, DefaultNameOfBackGroundImage) == 0
                    ? format("wallpaper", "default")
                    : format("wallpaper", NameOfBackGroundImage);
     },
     [](const char* v) {
         if (std::strcmp(v, "default") != 0) std::snprintf(NameOfBackGroundImage, sizeof NameOfBackGroundImage, "%s", v);
     },
     [] {}},
    {[] { return format("maximized", onOff(MAXIMIZED_KESTOMAR != 0)); }, [](const char* v) { MAXIMIZED_KESTOMAR = !std::strcmp(v, "on"); },
     [] { MAXIMIZED_KESTOMAR = 1; }},
    {[] { return format("rightmenu", (int)(100.0f * FONT_SCALING)); }, [](const char* v) { FONT_SCALING = percent(v); },
     [] { FONT_SCALING = 1.0f; }},
    {[] { return format("editor", (int)(100.0f * TEXT_EDITOR_SCALE)); }, [](const char* v) { TEXT_EDITOR_SCALE = percent(v); },
     [] { TEXT_EDITOR_SCALE = 1.0f; }},
    {[] { return format("disablewebupdate", onOff(DISABLE_WEBUPDATE_KESTOMAR != 0)); },
     [](const char* v) { DISABLE_WEBUPDATE_KESTOMAR = !std::strcmp(v, "on"); }, [] { DISABLE_WEBUPDATE_KESTOMAR = 0; }},
    {[] { return format("dayofthemonth", (int)dayofthemonth); },
     [](const char* v) {
         // The file's day is taken only while the global is still 0, so a day already set in this
         // run is not overwritten by a load.
         if (dayofthemonth == 0) dayofthemonth = integer(v);
     },
     [] {}},
    {[] { return format("retina", onOff(KESTOMAR_FULL_ON_RETINA != 0)); },
     [](const char* v) { KESTOMAR_FULL_ON_RETINA = !std::strcmp(v, "on"); }, [] { KESTOMAR_FULL_ON_RETINA = 0; }},
    {[] { return format("delay", frameDelay()); }, [](const char* v) { delay_www = integer(v); }, [] { delay_www = 0; }},
};

#undef RECENT_LINE

// The file's text: the defaults when `defaults`, else the globals.
bool writeFile(const std::string& text) {
    char path[OPTIONS_TEXT_SIZE + 64];
    if (!OptionsFilePath(path, sizeof path)) {
        std::fprintf(stderr, "kestomar: the options file's path is too long\n");
        return false;
    }
    // The temporary file sits in the same folder, which keeps the rename within one file system,
    // and the process id in its name keeps two running editors from writing to the same one.
    const std::string temporary = std::string(path) + ".tmp" + std::to_string((long)getpid());
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "kestomar: the options file '%s' could not be written\n", path);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before "&& ok" so that it runs even after a failed write; the same order
    // below makes sure the file is closed. Both results count, because buffered data may fail to
    // reach the disk only at this point.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // The old file is replaced only after every byte was written and the file closed without
    // error; otherwise the temporary file is removed.
    if (ok) ok = std::rename(temporary.c_str(), path) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "kestomar: the options file '%s' could not be written\n", path);
    }
    return ok;
}

// One line of any length without its line end; false at the end of the file.
bool readLine(FILE* f, std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        // Set before the newline test, so an empty line still counts as a line and keeps its
        // position. A last line without a newline is returned too.
        any = true;
        if (c == '\n') break;
        line->push_back((char)c);
    }
    // Drops the carriage return of a file saved with Windows line ends.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

}  // namespace

bool OptionsFilePath(char* out, int size) {
    // snprintf returns the length the full path needs without its terminator, so a result equal to
    // size already means that the text was cut.
    return std::snprintf(out, (size_t)size, "%s/3d_kestomar.cfg", parentdir) < size;
}

bool SaveLEVELEDITConfig() {
    // The current window replaces the loaded size, including the -1 left by a first start. With WX
    // 1600, WY 840 and ViewTop 60 the file gets 1600 and 900.
    SIZE_MAINWINDOW_X = WX;
    // The window's height: the view's and the rows above it (the menu bar and the toolbar).
    SIZE_MAINWINDOW_Y = WY + ViewTop;
    std::string text;
    for (const OptionLine& line : LINES) text += line.write();
    return writeFile(text);
}

void savecfginit() {
    COLOR_PANELS_R = COLOR_PANELS_G = COLOR_PANELS_B = 100;
    KESTOMAR_FULL_ON_RETINA = 0;
    SIZE_MAINWINDOW_X = 1600;
    SIZE_MAINWINDOW_Y = 900;
    VALUE_CENTERPIXEL_TEXTURE = 0;
    Scene.shadowMethod = 1;
    const std::string home = homeFolder();
    // These lines must stay in the order of LINES and number OPTIONS_LINES, since the loader goes
    // by position. The two anim_tri sizes come from the globals because they have no fixed
    // default.
    std::string text = format("texture_directory", home.c_str()) + format("objects_directory", home.c_str()) +
                       "high_precision = [off]\nbackups_frequency = [32]\neconomic_mode = [off]\n"
                       "panels_color_r = [100]\npanels_color_g = [100]\npanels_color_b = [100]\n";
    for (int k = 1; k <= RECENT_FILES; k++) text += "recent_file_" + std::to_string(k) + " = []\n";
    text += "shadows_in_lightmap = [off]\ntree_shadows = [on]\n" + format("anim_tri_screen_x", TRI_screen_x) +
            format("anim_tri_screen_y", TRI_screen_y) +
            "size_window_x = [1600]\nsize_window_y = [900]\nadvises = [0]\nicons = [1]\n"
            "alternate_pixel_center = [0]\nwallpaper = [default]\nmaximized = [on]\nrightmenu = [100]\n"
            "editor = [100]\ndisablewebupdate = [off]\ndayofthemonth = [0]\nretina = [off]\ndelay = [0]\n";
    writeFile(text);
}

void LoadLEVELEDITConfig() {
    for (char* entry : RecentFiles) entry[0] = 0;
    char path[OPTIONS_TEXT_SIZE + 64];
    // A path that does not fit is handled like a file that cannot be opened.
    FILE* f = OptionsFilePath(path, sizeof path) ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        FIRST_INIT = 1;
        savecfginit();
        // Must follow savecfginit, which sets 1600 by 900.
        SIZE_MAINWINDOW_X = SIZE_MAINWINDOW_Y = -1;
        // parentdir leaves room for the names (the shell refuses longer user folders).
        std::snprintf(TEXTURES_DIRECTORY, sizeof TEXTURES_DIRECTORY, "%.1000s/textures", parentdir);
        // At most 1000 characters of parentdir, 13 of "/modelisation" and the terminator make
        // 1014, within the 1024 of the buffer. The file just written names the home folder
        // instead; the next save replaces it with these folders.
        std::snprintf(OBJECTS_DIRECTORY, sizeof OBJECTS_DIRECTORY, "%.1000s/modelisation", parentdir);
    } else {
        delay_www = 0;
        std::string line;
        int k = 0;
        for (; k < OPTIONS_LINES; k++) {
            if (!readLine(f, &line)) break;
            const char* value = str_return_crochets(line.c_str());
            // A line without its bracketed value costs that option alone: its default.
            if (!value) {
                LINES[k].fallback();
                std::fprintf(stderr, "kestomar: the options file '%s' has no [value] at line %d: its default taken\n", path,
                             k + 1);
                // The line still counts, so the following ones keep their own options.
                continue;
            }
            // The line's number alone picks the reader: if the first line were deleted, the
            // objects folder would land in TEXTURES_DIRECTORY.
            LINES[k].read(value);
        }
        std::fclose(f);
        // The delay line may be missing; a file that ends early takes the defaults for the rest.
        if (k < OPTIONS_LINES) {
            for (int rest = k; rest < OPTIONS_LINES; rest++) LINES[rest].fallback();
            if (k < OPTIONS_LINES - 1)
                std::fprintf(stderr, "kestomar: the options file '%s' ends at line %d: defaults taken from there\n", path,
                             k + 1);
        }
        // Gives loaded entries the same slashes as the names AddRecentFiles compares them with, so
        // that one file is not listed twice.
        for (char* entry : RecentFiles) cnvpathfile(entry);
    }
    // Placed after both branches, so the browsers' folders follow the file or the first-start
    // folders alike.
    std::snprintf(current_path, sizeof current_path, "%s", OBJECTS_DIRECTORY);
    std::snprintf(current_path_textures, sizeof current_path_textures, "%s", TEXTURES_DIRECTORY);
}

void AddRecentFiles(const char* path) {
    char name[OPTIONS_TEXT_SIZE];
    // A local copy is needed because path may point into one of the entries, which the shift below
    // overwrites.
    copyText(name, path);
    cnvpathfile(name);
    int found = RECENT_FILES - 1;  // none: the tenth is dropped
    for (int k = 0; k < RECENT_FILES; k++)
        if (std::strcmp(RecentFiles[k], name) == 0) {
            found = k;
            break;
        }
    // Runs from the found place down to 1, so each entry is copied before it is overwritten. With
    // A, B, C, D and C reopened, found is 2: B moves to 2, A to 1, C goes to 0, and D stays.
    for (int k = found; k > 0; k--) std::memcpy(RecentFiles[k], RecentFiles[k - 1], OPTIONS_TEXT_SIZE);
    copyText(RecentFiles[0], name);
    // The result is not used: the list in memory and the menus are updated even when the file
    // could not be written.
    SaveLEVELEDITConfig();
    UpdateMainMenuC();
    UpdateDirectoryC();
}

void cnvpathfile(char* path) {
    // One character replaces another, so the length stays the same and an empty text is left as it
    // is. The text must be writable and not null.
    for (char* c = path; *c; c++)
        if (*c == '\\') *c = '/';
}
