// The editor's options file "3d_kestomar.cfg" in the user data folder (parentdir): 35 lines in a
// fixed order, each "key = [value]", read by position (the keys are not compared), and the ten
// most recently opened scene files kept in it.
//
// The file is the user's: a read never rewrites it. A line without a bracketed value, or a file
// that ends before its "retina" line, keeps the options read before it and takes the defaults for
// the rest, and the file stays as it is until the next normal save. Saves write a temporary file
// beside it and rename it over the old one, so that a failed save leaves the old file whole.
#pragma once

constexpr int OPTIONS_LINES = 35;
constexpr int OPTIONS_TEXT_SIZE = 1024;
constexpr int RECENT_FILES = 10;

// Globals of the options (the others live with their subsystems: the panel colours and icon set
// in gui/panel.h, the panel scale in gui/textpanel.h, the triangle-animation size in
// softrender/raytrace.h, the wallpaper in platform/shell/userfolder.h, the day of the last update
// check in net/http.h, the scene's flags in Scene).
extern int FIRST_INIT;                       // 1 after a start without options file
extern int KESTOMAR_FULL_ON_RETINA;          // full-resolution rendering (1 at start)
extern int DISABLE_WEBUPDATE_KESTOMAR;       // no update check at start-up
extern char OBJECTS_DIRECTORY[OPTIONS_TEXT_SIZE], TEXTURES_DIRECTORY[OPTIONS_TEXT_SIZE];
extern int CONGRUENCE_VERTICES_MODIF_COUNTER;  // backup interval (32 at start)
extern int MODE_ECONOMIC;                    // economic display mode
extern int TREE_SHADOWS;                     // plants cast shadows (1 at start)
extern int LEVELEDIT_MORE_ADVISES;           // 0 advice shown, -1 off
extern int VALUE_CENTERPIXEL_TEXTURE;        // texture pixel-centre option (1 at start)
extern int MAXIMIZED_KESTOMAR;               // the window starts maximised
extern float TEXT_EDITOR_SCALE;              // the script editor's text scale (1.0 at start)
// The frame delay read from the file, moved by the frame into the "Options Viewer" panel's item
// 18 and then cleared; written back as it stands while that panel does not exist.
extern int delay_www;
// recent_file_1 (the most recent) to recent_file_10; an empty text is a free entry.
extern char recent_file_1[OPTIONS_TEXT_SIZE], recent_file_2[OPTIONS_TEXT_SIZE], recent_file_3[OPTIONS_TEXT_SIZE],
    recent_file_4[OPTIONS_TEXT_SIZE], recent_file_5[OPTIONS_TEXT_SIZE], recent_file_6[OPTIONS_TEXT_SIZE],
    recent_file_7[OPTIONS_TEXT_SIZE], recent_file_8[OPTIONS_TEXT_SIZE], recent_file_9[OPTIONS_TEXT_SIZE],
    recent_file_10[OPTIONS_TEXT_SIZE];
// The ten entries in order.
extern char* const RecentFiles[RECENT_FILES];

// "PARENTDIR/3d_kestomar.cfg" into out (false when it does not fit).
bool OptionsFilePath(char* out, int size);
// Writes the whole file from the globals (the window size WX, WY first copied into
// SIZE_MAINWINDOW_X, SIZE_MAINWINDOW_Y); false, with a message on stderr, when it could not be
// written (the old file is then left as it was).
bool SaveLEVELEDITConfig();
// Sets the in-memory defaults and writes the file of defaults.
void savecfginit();
// Reads the file into the globals; without a file, writes the file of defaults (FIRST_INIT 1, the
// window size left to the platform: -1, the folders "textures" and "modelisation" in parentdir).
// Then the browsers' folders current_path and current_path_textures take the two folders.
void LoadLEVELEDITConfig();
// Puts path (backslashes made slashes) at the top of the recent files, saves the options and
// refreshes the main menu and the browsers' start folder.
void AddRecentFiles(const char* path);
// Every backslash of path made a slash, in place.
void cnvpathfile(char* path);
