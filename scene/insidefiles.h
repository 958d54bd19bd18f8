// Files kept inside a scene (ZORFile, ZOR::InsideFiles): the free functions of the editor's
// commands. A record's file-name part is the text after the last '/' or '\' found at index 1 or
// later (the whole name when there is none); lookups compare it exactly with the name given,
// through a buffer of their own thread.
#pragma once

#include "scene/zor.h"

#include <string>
#include <vector>

// Folder put directly before each name by ZOR::GetAllScriptInsideFiles; empty by default.
extern char directory_getall[1024];

// True when the file opens for reading.
bool ZORfexist(const char* path);
// Empties the inside files of Scene.
void ClearInsideFiles();
// Replaces the inside files of Scene by the files named between double quotes (names of at least
// two characters, "%s/%s" from current_path), shows "%d Files Included in ZOR File." and returns
// the count.
int LoadInsideFilesAllFromScript(const char* text);

// ------------------------------------------------------------------ the dialog's lists
// One display record of FilesIZOR: a path and its file-name part, each cut to 511 characters.
struct IZORFile {
    char path[512];
    char name[512];
};
// The names the embedded-files dialog shows, rebuilt from Scene.InsideFiles whenever it changes.
extern CList<IZORFile> FilesIZOR;
extern int nbfilezor;  // the count the dialog last showed
// Adds the file at path to Scene's inside files: false (nothing added) when a file of the same
// file-name part is embedded already or the file cannot be read; FilesIZOR is rebuilt on success.
bool AddFILE(const char* path);
// One display record for path: 1 (nothing added) when one of the same file-name part exists.
int IZORadd(const char* path);
void ReloadIZOR();

// A stored name that can be written as a file inside a folder: not empty, not "." or "..", no
// '/' or '\'.
bool InsideFileNameSafe(const char* name);
// Writes every inside file of z into folder under its file-name part (through a temporary file
// and a rename), in list order. Returns the count written (each in `written` when given); each
// one refused or failed gets a sentence in failures, and so does a file whose name an earlier
// one took (it is not written over it).
int DumpInsideFiles(const ZOR& z, const char* folder, std::vector<std::string>* failures,
                    std::vector<const ZORFile*>* written = nullptr);
