// Files kept inside a scene (ZORFile, ZOR::InsideFiles): the free functions of the editor's
// commands. A record's file-name part is the text after the last '/' or '\' found at index 1 or
// later (the whole name when there is none); lookups compare it exactly with the name given,
// through a buffer of their own thread.
#pragma once

#include "scene/zor.h"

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
