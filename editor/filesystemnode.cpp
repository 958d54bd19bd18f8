/*
 * Builds the tree of folders and files the browsers show, each node holding its own listed
 * children. NodeOnPath makes a starting node, NodeChildren fills its cache from the directory and,
 * for the home folder and volumes, from the mount table, and NodeTitle and NodeIcon turn a node
 * into what is displayed. A listing is reused until InvalidateChildren marks it dirty; a new
 * listing moves the old subtrees into the new nodes. References to children therefore hold only
 * until their parent is listed again.
 */
#include "editor/filesystemnode.h"

#include "core/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <dirent.h>

namespace {

// Only ASCII a to z change, so the bytes of UTF-8 characters pass through intact and the result
// does not depend on the locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    return s;
}
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return s;
}
// "a.tar.gz" gives "gz"; "name" and "name." both give an empty text.
std::string extensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}
// A trailing slash is cut off and the rest tried again: "/a/b/" gives "b", while "/" stays "/".
std::string lastPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    if (slash + 1 == path.size()) return path.size() == 1 ? path : lastPart(path.substr(0, slash));
    return path.substr(slash + 1);
}
std::string join(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The mount table's octal escapes (\040 a space) decoded.
std::string unescape(const char* s) {
    std::string out;
    for (; *s; s++) {
        // The tests run left to right and stop at the first mismatch, so a backslash near the end
        // of the text never reads past the terminating zero. "\040" gives 0*64 + 4*8 + 0 = 32, a
        // space.
        if (s[0] == '\\' && s[1] >= '0' && s[1] <= '7' && s[2] >= '0' && s[2] <= '7' && s[3] >= '0' && s[3] <= '7') {
            out += (char)((s[1] - '0') * 64 + (s[2] - '0') * 8 + (s[3] - '0'));
            // Three characters here and the loop's own step make the four of the escape.
            s += 3;
        } else {
            out += *s;
        }
    }
    return out;
}

// The whole type must match: "fuse.gvfsd-fuse" is left out, while "fuse.sshfs" still counts as a
// volume.
bool pseudoType(const std::string& type) {
    static const char* const pseudo[] = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2",
                                         "mqueue", "debugfs", "tracefs", "securityfs", "pstore", "bpf", "configfs",
                                         "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "rpc_pipefs", "nsfs",
                                         "efivarfs", "ramfs", "squashfs", "selinuxfs", "fuse.gvfsd-fuse", "overlay",
                                         "shm", "none"};
    for (const char* p : pseudo)
        if (type == p) return true;
    return false;
}

}  // namespace

std::string HomeFolder() {
    const char* h = std::getenv("HOME");
    std::string s = h ? h : "";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool ExtensionListed(const std::string& name, const std::vector<std::string>& extensions) {
    const size_t dot = name.rfind('.');
    // Points into name's own buffer, so nothing is copied. A name ending in a dot compares as
    // empty, like one without a dot.
    const char* e = dot == std::string::npos ? "" : name.c_str() + dot + 1;
    for (const std::string& x : extensions)
        if (strcasecmp(x.c_str(), e) == 0) return true;
    return false;
}

std::vector<std::string> MountedVolumes(const char* table) {
    std::vector<std::string> out;
    FILE* f = std::fopen(table, "r");
    // A table that cannot be opened gives no volumes, not an error.
    if (!f) return out;
    char line[8192];
    while (std::fgets(line, sizeof line, f)) {
        char source[4096], point[4096], type[256];
        // The widths are one less than the arrays, leaving room for the terminating zero.
        // Splitting at blanks works because blanks inside a path are still escaped here; unescape
        // must come after it.
        if (std::sscanf(line, "%4095s %4095s %255s", source, point, type) != 3) continue;
        const std::string p = unescape(point);
        // System folders mounted for the process (its own files, devices, run-time state) are
        // no volumes a user browses.
        if (pseudoType(type) || p.rfind("/proc", 0) == 0 || p.rfind("/sys", 0) == 0 || p.rfind("/dev", 0) == 0 ||
            p.rfind("/run", 0) == 0 || p.rfind("/snap", 0) == 0 || p == "/" || !IsFolder(p))
            continue;
        // A mount point that the table names twice is listed once.
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    std::fclose(f);
    return out;
}

FileSystemNode NodeOnPath(const std::string& given) {
    FileSystemNode n;
    n.path = given;
    while (n.path.size() > 1 && n.path.back() == '/') n.path.pop_back();
    n.name = lastPart(n.path);
    n.home = !n.path.empty() && n.path == HomeFolder();
    n.folder = n.home || IsFolder(n.path);
    // The mount table is read only for a folder other than home, because home is counted as a
    // volume below in any case.
    if (!n.home && n.folder) {
        const std::vector<std::string> v = MountedVolumes();
        n.volume = std::find(v.begin(), v.end(), n.path) != v.end();
    }
    n.volume = n.volume || n.home;
    return n;
}

namespace {

// Two results are equal only for the same flag and the same exact name, so "Readme" and "readme"
// still get a fixed order.
bool orderOfFolded(bool volumeA, const std::string& foldedA, const std::string& nameA, bool volumeB,
                   const std::string& foldedB, const std::string& nameB) {
    if (volumeA != volumeB) return volumeA;
    const int c = strverscmp(foldedA.c_str(), foldedB.c_str());
    if (c != 0) return c < 0;
    return strverscmp(nameA.c_str(), nameB.c_str()) < 0;
}

// Sorts by BrowserOrder with each name folded once (not at every comparison) and the records
// moved once (a sort of indices, not of the records with their strings and children).
void sortForBrowser(std::vector<FileSystemNode>& nodes) {
    std::vector<std::string> folded(nodes.size());
    std::vector<uint32_t> order(nodes.size());
    for (size_t i = 0; i < nodes.size(); i++) {
        folded[i] = lower(nodes[i].name);
        order[i] = (uint32_t)i;
    }
    // The comparison reads nodes and folded by index, so neither may change while sorting; the
    // records are moved only afterwards.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return orderOfFolded(nodes[a].volume, folded[a], nodes[a].name, nodes[b].volume, folded[b], nodes[b].name);
    });
    std::vector<FileSystemNode> sorted;
    sorted.reserve(nodes.size());
    for (uint32_t i : order) sorted.push_back(std::move(nodes[i]));
    nodes = std::move(sorted);
}

}  // namespace

// Folds both names at every call; sortForBrowser gives the same order for a whole list at less
// cost.
bool BrowserOrder(const FileSystemNode& a, const FileSystemNode& b) {
    return orderOfFolded(a.volume, lower(a.name), a.name, b.volume, lower(b.name), b.name);
}

const std::vector<FileSystemNode>& NodeChildren(FileSystemNode& node, const std::vector<std::string>& extensions) {
    // The filter is not remembered with the listing: a call with other extensions gets the old
    // children until InvalidateChildren has run.
    if (node.listed && !node.dirty) return node.cache;
    std::vector<FileSystemNode> fresh;
    // The old children by path: a new listing of a large folder finds each in one look-up.
    std::unordered_map<std::string, FileSystemNode*> previous;
    previous.reserve(node.cache.size());
    // These pointers stay good because node.cache is left alone until fresh replaces it at the
    // end.
    for (FileSystemNode& old : node.cache) previous.emplace(old.path, &old);
    // Moves the old child's listing and flags into the new node. A child that was dirty stays
    // dirty, so it is read again only when its own children are asked for.
    auto keep = [&](FileSystemNode n) {
        const auto it = previous.find(n.path);
        if (it != previous.end()) {
            n.cache = std::move(it->second->cache);
            n.listed = it->second->listed;
            n.dirty = it->second->dirty;
        }
        fresh.push_back(std::move(n));
    };
    // A folder that cannot be opened adds no entries but still ends up as listed, so it is not
    // tried again until it is invalidated.
    if (DIR* d = opendir(node.path.c_str())) {
        while (dirent* e = readdir(d)) {
            // This also drops "." and "..", which would make the tree contain itself.
            if (e->d_name[0] == '.') continue;
            FileSystemNode n;
            n.name = e->d_name;
            n.path = join(node.path, e->d_name);
            // The type in the directory entry spares a disk query for most entries; only links and
            // entries of unknown type are put to IsFolder.
            n.folder = e->d_type == DT_DIR || ((e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) && IsFolder(n.path));
            if (!n.folder && (extensions.empty() || !ExtensionListed(n.name, extensions))) continue;
            keep(std::move(n));
        }
        closedir(d);
    }
    if (node.home || node.volume) {
        const std::string home = HomeFolder();
        std::vector<std::string> volumes = MountedVolumes();
        if (!node.home && !home.empty()) volumes.insert(volumes.begin(), home);
        for (const std::string& v : volumes) {
            if (v == node.path) continue;
            FileSystemNode n;
            n.path = v;
            n.name = lastPart(v);
            n.folder = n.volume = true;
            n.home = v == home;
            // A volume inside the listed folder already appears as its folder.
            bool there = false;
            for (FileSystemNode& f : fresh)
                if (f.path == v) {
                    // The folder keeps its place in the tree and its listing, but the flag moves
                    // it to the front group, which is why sorting comes after this loop.
                    f.volume = true;
                    there = true;
                }
            if (!there) keep(std::move(n));
        }
    }
    sortForBrowser(fresh);
    node.cache = std::move(fresh);
    node.listed = true;
    node.dirty = false;
    return node.cache;
}

// Reads nothing from the disk. The marks go down the whole cached tree because NodeChildren hands
// kept children their old flags, and an unmarked one would go on showing its old listing.
void InvalidateChildren(FileSystemNode& node) {
    node.dirty = true;
    for (FileSystemNode& c : node.cache) InvalidateChildren(c);
}

std::string NodeTitle(const FileSystemNode& node) {
    if (node.home) return "Home";
    if (!node.folder && upper(extensionOf(node.name)) == "DATAANIM") return node.name.substr(0, node.name.rfind('.'));
    return node.name;
}

// The order of the tests matters: a home node also has its volume and folder flags set, and a
// volume is also a folder.
BrowserIcon NodeIcon(const FileSystemNode& node) {
    if (node.home) return ICONHOME;
    if (node.volume) return ICONVOLUMS;
    if (node.folder) return ICONDIR;
    const std::string e = upper(extensionOf(node.name));
    struct Row {
        const char* ext;
        BrowserIcon icon;
    };
    // The extensions must be in upper case here, as the file's own is raised before an exact
    // comparison.
    static const Row rows[] = {
        {"ZOR", ICONZOR},     {"ZORVR", ICONZORVR}, {"BANK", ICONBANK},       {"3D", ICONOTHER},   {"ERL", ICONOTHER},
        {"MD2", ICON3D},      {"MD3", ICON3D},      {"3DS", ICON3D},          {"MESH", ICON3D},    {"SKELETON", ICON3D},
        {"FBX", ICON3D},      {"OBJ", ICON3D},      {"PCB", ICON3D},          {"ZIP", ICONTEXT},   {"TXT", ICONTEXT},
        {"XML", ICONTEXT},    {"X", ICONTEXT},      {"SHD", ICONSHD},         {"OGG", ICONSOUND},  {"WAV", ICONSOUND},
        {"XM", ICONSOUND},    {"MOD", ICONSOUND},   {"ZIK", ICONSOUND},       {"VIDEO", ICONVIDEO}, {"MOVIE", ICONVIDEO},
        {"DATAANIM", ICONVIDEO}, {"PNG", ICONPIC},  {"LBM", ICONPIC},         {"PCX", ICONPIC},    {"DDS", ICONPIC},
        {"JPG", ICONPIC},     {"JP2", ICONPIC},     {"J2K", ICONPIC},         {"TIF", ICONPIC},    {"TIFF", ICONPIC},
        {"TGA", ICONPIC},     {"BMP", ICONPIC},
    };
    for (const Row& r : rows)
        if (e == r.ext) return r.icon;
    return ICONFICHIERS;
}
