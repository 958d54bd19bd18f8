// File-name and file helpers shared by the image readers, the command line and the editor.
#pragma once

// Upper-cased text after the last '.' of the path (the whole path when it has no dot), in a
// per-thread buffer valid until the next call on the same thread.
char* getExt(const char* path);

// 1 when the file can be opened for reading, else 0.
int fexist(const char* path);
