// The user data folder and the program's bundle. The bundle is the folder of the executable, with
// the data folders in its data/ sub-folder (the build copies them there); the user data folder
// is parentdir (core/framestate.h): $XDG_DATA_HOME/QVX/Kestomar, else ~/.local/share/QVX/Kestomar.
// At start the bundle's ten data folders are copied into it, file by file when missing, of another
// size or older. Main thread.
#pragma once

// The bundle's folders copied into the user data folder, in order.
extern const char* const BUNDLE_DATA_FOLDERS[10];

// The executable's folder; the folder above the user data folder followed by '/' (the maker's
// folder, where fileTemporary makes the scripts' own data folders: never among other programs'
// data, which they might run); the editor's wallpaper and its default (files of the bundle, not
// necessarily present).
extern char bundleurl[1024];
extern char TEMPORARY_DIRECTORY_FOR_SAVING[1024];
extern char NameOfBackGroundImage[1024];
extern char DefaultNameOfBackGroundImage[1024];
// 2 AZERTY, 1 QWERTZ, 0 another layout (the keyboard handlers detect it; 0 until then).
extern int KEYBOARD_LAYOUT;
// Files CopyFileIfChanged copied since start (tests and the start-up's report).
extern int FilesCopiedFromBundle;

// Prepares the paths and the user data folder: parentdir, its "temporary" folder (mode 0700, the
// slept meshes' folder TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK), the working directory, then the
// copies of the ten data folders. False, with a message on stderr, when a path would not fit its
// 1,024-byte buffer or the folder cannot be made; an unreadable bundle file is skipped, logged.
bool InitWindowC();

// Creates dst/name (mode 0700; an existing folder is no error) and copies the folder src/name
// into it: each regular file through CopyFileIfChanged, each folder walked the same way. Links,
// devices and pipes are skipped (a link may loop; a pipe would block the start), so is a path
// longer than 1,023 bytes; each skip is logged on stderr. Nothing is ever deleted.
void CopyDirectoryIfChanged(const char* src, const char* dst, const char* name);
// Copies src/name to dst/name whole when the destination is missing, of another size, or older
// (whole seconds) than the source; through a temporary file and a rename, so a failed copy leaves
// the old file. An unreadable source is skipped and logged.
void CopyFileIfChanged(const char* src, const char* dst, const char* name);
