// The node of the file browsers: one folder or file of the disk with its listed children,
// filtered by the browser's extensions and sorted by name as people count (volumes first).
// Hidden entries (a name starting with '.') never appear; extensions compare without case; a
// file without extension is listed only when the filter holds an empty entry; an empty filter
// lists folders only. The home folder's column, and a mounted file system's, also list the mount
// table's file systems (pseudo ones left out), never the node itself. Main thread.
#pragma once

#include <string>
#include <vector>

struct FileSystemNode {
    std::string name;         // the entry's name (the last part of its path)
    std::string path;
    bool folder = false;
    bool volume = false;      // the home folder or a mounted file system
    bool home = false;
    std::vector<FileSystemNode> cache;  // the children of the last listing
    bool listed = false;
    bool dirty = false;       // list again on the next request
};

// $HOME without its trailing slashes ("" when it is not set).
std::string HomeFolder();
// A node on a path (its folder, home and volume flags read from the disk and the mount table).
FileSystemNode NodeOnPath(const std::string& path);
// The children: listed on the first request and again after InvalidateChildren; a new listing
// keeps the old child nodes (with their own listings) that are still there.
const std::vector<FileSystemNode>& NodeChildren(FileSystemNode& node, const std::vector<std::string>& extensions);
// Marks the node and every listed descendant to be listed again.
void InvalidateChildren(FileSystemNode& node);
// The title a browser shows: "Home" for the home folder, the name without its extension for a
// DATAANIM file, else the name.
std::string NodeTitle(const FileSystemNode& node);

enum BrowserIcon {
    ICONHOME, ICONVOLUMS, ICONDIR, ICONZOR, ICONZORVR, ICONBANK, ICONOTHER, ICON3D, ICONTEXT, ICONSHD,
    ICONSOUND, ICONVIDEO, ICONPIC, ICONFICHIERS
};
BrowserIcon NodeIcon(const FileSystemNode& node);

// Whether a file's name passes the filter (the text after its last '.', '' without one).
bool ExtensionListed(const std::string& name, const std::vector<std::string>& extensions);
// The mount points of the real file systems of a mount table (/proc/self/mounts' format).
std::vector<std::string> MountedVolumes(const char* table = "/proc/self/mounts");
// The order of the browsers: volumes first, then names compared without case as strverscmp does
// ("file9" before "file10"), ties by the exact names.
bool BrowserOrder(const FileSystemNode& a, const FileSystemNode& b);
