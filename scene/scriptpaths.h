// The folders a script may use, and the one way its built-ins reach a file there. A script's
// path is outside input: every built-in that opens, lists, makes, copies or removes a file or a
// folder goes through these functions, which take the real path (links and ".." resolved) and
// grant it only inside the running scene's folder (`str_directory_zor`, or `SCRIPT_RUN_FOLDER`
// while `script run` plays a script without a scene), the script's own data folder
// (`SCRIPT_DATA_FOLDER`, named by fileTemporary) or a folder of `SCRIPT_ALLOWED_DIRS`, and for
// reading also in the user data folder (`parentdir`, once the shell set it). A script never writes
// in the user data folder, whatever folder grants it (but an --allow-dir folder): it holds what the
// program runs and trusts (the Android kit's scripts and its switch, modules, options, banks). The
// last part of the path then opens with O_NOFOLLOW in the folder already checked, so a link
// swapped in between cannot lead it out, and a file opened for writing loses its execute bits. A
// refusal raises "Access denied: PATH." for the built-in and answers its failure value; an
// existence test answers absent. Files stored inside the scene are read from memory as before,
// without a path. Main thread (the script's).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The folders `--allow-dir` adds for a run (as given; resolved at each check).
extern std::vector<std::string> SCRIPT_ALLOWED_DIRS;
// The script's folder while `script run` plays a script without a scene; empty otherwise.
extern std::string SCRIPT_RUN_FOLDER;
// The script's own data folder, whole, once fileTemporary made it; empty: none.
extern std::string SCRIPT_DATA_FOLDER;

enum ScriptPathVerdict {
    SCRIPT_PATH_GRANTED = 0,  // inside a granted folder; *folder is its real folder
    SCRIPT_PATH_DENIED = 1,   // outside every granted folder, or not a path a script may name
    SCRIPT_PATH_MISSING = 2,  // inside by its letters, but its folder does not exist
};

// What a built-in does with a path: reads it, or writes, makes or replaces it.
enum ScriptPathUse { SCRIPT_READS = 0, SCRIPT_WRITES = 1 };

// Where `path` (relative: to the working folder) would land. On SCRIPT_PATH_GRANTED, *folder is
// the real path of the folder that holds its last part and *last that part (never "", "." or
// "..").
ScriptPathVerdict ScriptPathCheck(const std::string& path, std::string* folder, std::string* last,
                                  ScriptPathUse use = SCRIPT_READS);
// Whether `folder` (a real path) may become the script's own data folder: a folder of its own,
// neither inside the user data folder nor holding it.
bool ScriptDataFolderAllowed(const std::string& folder);

// Opens `path` with the open(2) flags for a script's built-in `fn` (flags that write ask for a
// folder a script may write): a descriptor, or -1. Refused paths raise "Access denied: PATH." for `fn` (errno EACCES); anything but a regular file (a
// folder, a device, a pipe, a link in the last part) is refused so; a missing file gives -1 with
// errno ENOENT and no error raised (the caller words it).
int ScriptOpen(const char* fn, const std::string& path, int flags);
// The same as a stdio stream ("rb", "wb", "ab", "r+b"); null when refused or not opened.
FILE* ScriptFopen(const char* fn, const std::string& path, const char* mode);
// The whole file read through ScriptOpen into *bytes; false when refused, missing or unreadable.
bool ScriptReadFile(const char* fn, const std::string& path, std::string* bytes);
// For the readers that open by path themselves (images, sounds, songs, movies): true when `path`
// is granted and names a regular file that is no link; refused raises "Access denied: PATH." for
// `fn`; missing gives false without an error. The reader then opens the same path: a link made in
// between is the one gap, which the descriptor forms above do not have.
bool ScriptPathReadable(const char* fn, const std::string& path);
// An existence test: true only for a granted regular file that exists (never raises).
bool ScriptFileExists(const std::string& path);
// The message of a refusal, "Access denied: PATH." (the path cut to fit the error text).
std::string ScriptAccessDenied(const std::string& path);
