// The file list of script dialogs (kind 8): one folder of the local file system, ".." and its
// sub-folders first, then the files whose extension matches one of the wildcard patterns, with a
// name line typed into like an edit field. Double clicks open folders and choose files. Folders
// are listed through their joined paths (the process's current directory is never changed); a
// folder, name or path longer than the control's buffers is refused.
#pragma once

#include "gui/dialog.h"

constexpr int FILECTRL_MAX_NAMES = 16384;
constexpr int FILECTRL_MAX_PATTERNS = 64;
constexpr int FILECTRL_PATH = 4096;

struct bwArrayString {
    char* strings[FILECTRL_MAX_NAMES] = {};
    int32_t count = 0;
    bwArrayString() = default;
    ~bwArrayString() { Free(); }
    bwArrayString(const bwArrayString&) = delete;
    bwArrayString& operator=(const bwArrayString&) = delete;
    void Free();
    bool Add(const char* text);
};

struct bwFileCtrl : bwControl {
    char wildcards[FILECTRL_MAX_PATTERNS][8] = {};
    int32_t wildcardCount = 0;
    char folder[FILECTRL_PATH] = "";
    bwArrayString folders;
    bwArrayString files;
    unsigned char selected[FILECTRL_MAX_NAMES] = {};
    int32_t firstColumn = 0;
    char path[FILECTRL_PATH] = "";
    char edit[FILECTRL_PATH] = "";
    int32_t editLength = 0;
    bool multiple = false;
    float scrollX = 0;
    char wildcardText[1024] = "";

    bwFileCtrl(DialogItem* parentOf, int idOf, bwPoint at, bwSize size, bool multi = false)
        : bwControl(DIALOG_FILES, parentOf, idOf, "", at, size), multiple(multi) {}

    // Lists a folder; false (the list unchanged) when the folder does not fit the buffers. A
    // folder that cannot be opened lists only "..".
    bool SetDirectory(const char* folder);
    // The description before "|" becomes the text, the rest splits at ";" into the patterns.
    void SetWildcard(const char* text);
    // The selected files' names, in file order.
    void GetFilenames(bwArrayString& names) const;
    // Opens entry `index` of the folders (0 is ".."); false when the joined path does not fit.
    bool OpenFolder(int index);
};
