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
