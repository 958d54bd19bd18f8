// The embedded-files dialog without its window: the files embedded in the edited scene (Scene)
// as table rows, a folder model over the disk for picking files, and the six actions (add,
// remove, export to disk, refresh from disk, OK, Forget). Files are exported to and refreshed
// from current_path; messages go through POK_INFO. The window that shows it comes with the GUI.
#pragma once

#include "editor/filesystemnode.h"

#include <set>
#include <string>
#include <vector>


class AppInsideZOR {
public:
    std::string urlstart;           // the folder the browser shows
    std::string fileDoubleClicked;  // the last double-clicked path
    std::vector<std::string> extensions;  // the browser's filter (without dots); empty: all files
    bool shown = false;

    // What InsideZORC does: the filter, the current folder kept aside and shown, then reload.
    void open(const std::vector<std::string>& filter);
    // The display list rebuilt from the scene's files; nbfilezor set.
    void reload();
    int numberOfRows() const;
    // The file-name part shown in row n ("" outside the rows).
    std::string row(int n) const;
    // The folders and the files the filter lets through, folders first, each group by name.
    std::vector<FileSystemNode> children(const std::string& folder) const;
    // A double-clicked entry: kept; a folder becomes the browsed folder.
    void doubleClick(const FileSystemNode& node);

    // Adds the selected files whose path holds a '.', skipping folders; one message when some
    // were embedded already, one naming the files that could not be read.
    void doAdd(const std::vector<std::string>& selectedPaths);
    // Removes the embedded files of the selected rows (row numbers as before the removal).
    void doSub(const std::set<int>& rows);
    // Writes every embedded file into current_path under its file-name part; shows
    // "%d files dumped." with the count written, and names the files refused or not written.
    void doDump();
    // Reads the selected rows' files again from current_path; "%d files of %d updated.".
    void doUpdate(const std::set<int>& rows);
    // Both close the dialog and give current_path back; neither undoes what was done.
    void doOk();
    void doForget();

private:
    std::string keptPath;  // tmp_current_path
};
