// File-name and file helpers shared by the image readers, the command line, the editor and the file
// browsers.
#pragma once

#include <string>

// Upper-cased text after the last '.' of the path (the whole path when it has no dot), in a
// per-thread buffer valid until the next call on the same thread.
char* getExt(const char* path);

// 1 when the file can be opened for reading, else 0.
int fexist(const char* path);
// The path names a folder, or a regular file (links followed).
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// Of a folder walk's entry, its name taken relative to the working folder: 1 a folder, 0 anything
// else, -1 when its status cannot be read.
struct dirent;
int isDir(const dirent* entry);

// The path with every backslash made a slash, in a static buffer of 4,096 bytes valid until the
// next call; null for a path that does not fit (it is never cut: a cut path names another file).
char* clean_directory_string(const char* path);
