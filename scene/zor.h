// The scene class. Its files kept inside the scene: copies of the files a scene's script uses,
// so that a saved scene is self-contained; the loading built-ins look a name up here first.
#pragma once

#include "core/list.h"

// A file kept inside a scene: its name as added, its bytes (malloc, owned) and their count.
struct ZORFile {
    char name[1024];
    char* data;
    int size;
};

class ZOR {
public:
    CList<ZORFile> InsideFiles;

    ~ZOR();
    // The first file whose file-name part (after the last '/' or '\' past the first character)
    // equals name exactly, or null.
    ZORFile* LoadingInsideFile(const char* name);
    bool IsInsideFile(const char* name);
    // Removes the first such file; true when one was removed.
    bool DeleteInsideFile(const char* name);
    // Replaces the file of that name by a copy of size bytes.
    void SavingInsideFile(const char* name, const char* data, int size);
    void DeleteAllInsideFiles();
};

// The scene being worked on.
extern ZOR* ActualScene;
