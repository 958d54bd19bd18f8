// Script files: the table of 16 handles that scripts open files into (a handle is its slot
// number), the disk side of the handle, and the built-ins that open and close them. A name is
// resolved against the script's current folder ("current_path/name", backslashes made '/'), or
// taken as given; a file stored inside the scene of that bare name is read from memory. Paths
// over 1,023 characters, an open past the 16 slots and modes other than WRITE (1) and READ (2)
// are refused (-1); a missing file to read also raises "Error file "PATH"does not exist.". Disk
// files go through the path guard (scene/scriptpaths.h): outside the granted folders the open
// raises "Access denied: PATH." and gives -1.
#pragma once

#include "ai/perceptron.h"

#include <string>

class Variable;

constexpr int SCRIPT_FILES = 16;
extern WARPFILE* fs[SCRIPT_FILES];
extern int nfs;  // the slot the next open fills

// An open stream as a handle, its size measured (the handle owns it).
WARPFILE* WARPwrap(FILE* f);
// The handle of slot n, or null for an empty slot or a number outside 0..15.
WARPFILE* ScriptFile(int n);

int script_file_open(Variable* a);       // fileOpen(name, mode): the current folder's name
int script_file_open_path(Variable* a);  // fileOpenPath(path, mode): the path as given
// fileClose(handle): closes it and moves the later handles down one slot; an empty slot raises
// "Problem accessing file.".
int script_file_close(Variable* a);

// The named temporary folder: TEMPORARY_DIRECTORY_FOR_SAVING, the name and '/' once fileTemporary
// named it (empty until then: the temporary names are the current folder's). fileTemporary takes
// one plain name (no '/', not "." or ".."), makes the folder and grants it as the script's own
// data folder (SCRIPT_DATA_FOLDER, scene/scriptpaths.h); another name, a link or the user data
// folder itself raise "Access denied: PATH." and name no folder.
extern char TEMPORARY_DIRECTORY_FOR_SAVING_NAMED[4096];

// Lines and words read by fileGetS and fileScan hold at most 511 characters, the zero-ended
// strings of fileRead at most 65,535: a longer one is cut there and its rest is read next.
constexpr int SCRIPT_LINE_MAX = 511;
constexpr int SCRIPT_STRZ_MAX = 65535;
// The next line (CR and LF runs consumed), word (tab, LF, CR and space runs consumed) or
// zero-ended string of a handle.
std::string readstrln(WARPFILE* f);
std::string readstrlnspace(WARPFILE* f);
std::string readstrz(WARPFILE* f);
// Writes n bytes at the handle's position; false when the handle cannot take them (a memory file,
// a stream opened for reading, a full disk).
bool WARPfwrite(const void* src, long n, WARPFILE* f);
// A handle's position (disk: the stream's; memory: the field), and moving it from the start.
long WARPftell(WARPFILE* f);
void WARPfseek(WARPFILE* f, long pos);
// Moves a file's stream back over the bytes its text readers read ahead, for a caller that uses
// the stream itself.
void WARPsettle(WARPFILE* f);

int script_set_current_path(Variable* a);    // setCurrentPath(dir): inside the granted folders
int script_file_open_temp(Variable* a);      // fileOpenTemporary(name, mode)
int script_file_temp(Variable* a);           // fileTemporary(name): names and makes the folder
int script_filename_temporary(Variable* a);  // temporaryFilename(dest, name)
int script_file_exist(Variable* a);          // fileExists(name): size or -1
int script_file_temp_exist(Variable* a);     // temporaryFileExists(name)
int script_file_exist_full(Variable* a);     // fullPathFileExist(path)
int script_file_gets(Variable* a);           // fileGetS(handle, var)
int script_file_scan(Variable* a);           // fileScan(handle, var)
int script_file_puts(Variable* a);           // filePutS(handle, var): text, CR, LF
int script_file_read(Variable* a);           // fileRead(handle, var): by the variable's kind
int script_file_write(Variable* a);          // fileWrite(handle, var)
int script_file_block_read(Variable* a);     // blockRead(handle, var, size)
int script_file_block_write(Variable* a);    // blockWrite(handle, var, size)
int script_file_read_str(Variable* a);       // fileReadText(name, var): the file's size
int script_file_seek(Variable* a);           // fileSeek(handle, pos)
int script_file_size(Variable* a);           // fileSize(handle): the size measured at open
