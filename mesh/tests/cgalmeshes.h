// The OFF meshes of Debian's libcgal-demo data archive (data/meshes/*.off: scans, CAD parts,
// meshes with voids and holes) read into mesh objects, for property checks over real data.
//
// The archive is unpacked once per test program into its scratch folder (KESTOMAR_TEST_SCRATCH,
// which every test source has from the shared precompiled header). Each polygon becomes a
// fan of triangles wound the mesh code's way (OFF lists the corners counter-clockwise seen from
// outside; a face normal here is (v2 - v0) x (v1 - v0)); a closed mesh whose volume comes out
// negative (listed inside out) is turned over, so every closed mesh encloses a positive volume.
// The reading and checking are compiled once, optimised, in the test-support library cgalmeshes
// (mesh/tests/support/cgalmeshes.cpp): a test program that includes this links it.
#pragma once

#include "cmake/test_paths.h"
#include "mesh/object3d.h"
#include "mesh/tests/shapecheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cgalmesh {

// Heavy sweeps over the large meshes run on fewer or smaller ones under the sanitizers.
const bool SANITIZED = KESTOMAR_SANITIZED;

// The closed meshes of the archive: every edge met once in each direction, faces of positive
// area, enclosing a positive volume once turned outwards, with their face counts after the
// polygons are cut into triangles. Parametrised tests take their names from here (the list must
// be known before a test runs); the Fixture test checks it against the archive.
struct Closed {
    const char* name;
    int faces;
    // Some of its faces cross others (parts pushed into each other: a skeleton's touching bones,
    // a scan's folds): closed, but no solid, so booleans with it have no well-defined result.
    bool crossing = false;
};
const std::vector<Closed>& ClosedMeshes();

// The closed meshes of at most maxFaces faces (every step'th of them; with solidsOnly, not those
// whose faces cross) dealt into `count` groups
// of about equal face counts (largest first into the lightest group), for sweeps of one test per
// group: a test per mesh would pay a test process's start for each (seconds under the
// sanitizers).
std::vector<std::vector<std::string>> ClosedGroups(int maxFaces, int count, int step = 1, bool solidsOnly = false);

// The folder holding data/meshes/*.off, unpacked on first use into the build folder and shared by
// the test processes of all its programs (unpacked into a folder of its own, then renamed into
// place: a process that loses the race uses the winner's); empty, with a test failure, when the
// archive is missing or cannot be unpacked.
inline const std::string& Folder()
{
    static std::string folder;
    static bool tried = false;
    if (tried) {
        if (folder.empty()) ADD_FAILURE() << "the libcgal-demo meshes are not available";
        return folder;
    }
    tried = true;
    const std::string archive = "/usr/share/doc/libcgal-dev/data.tar.gz";
    const std::string root = std::string(KESTOMAR_BINARY_DIR) + "/cgal_meshes";
    const std::string meshes = root + "/data/meshes/";
    if (FILE* f = std::fopen((meshes + "cube.off").c_str(), "rb")) {
        std::fclose(f);
        return folder = meshes;
    }
    if (FILE* f = std::fopen(archive.c_str(), "rb")) {
        std::fclose(f);
    } else {
        ADD_FAILURE() << archive << " is missing: install libcgal-demo (scripts/install-deps)";
        return folder;
    }
    char tmp[] = "cgal_meshes_XXXXXX";
    if (!mkdtemp(tmp)) {
        ADD_FAILURE() << "cannot make a folder to unpack " << archive;
        return folder;
    }
    const std::string own = std::string(tmp);
    const std::string cmd = "tar -xzf " + archive + " -C " + own + " --wildcards 'data/meshes/*.off'";
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "cannot unpack data/meshes of " << archive;
        return folder;
    }
    if (std::rename(own.c_str(), root.c_str()) != 0) std::system(("rm -rf " + own).c_str());
    if (FILE* f = std::fopen((meshes + "cube.off").c_str(), "rb")) {
        std::fclose(f);
        folder = meshes;
    } else {
        ADD_FAILURE() << "cannot place the meshes of " << archive << " in " << root;
    }
    return folder;
}

// Every OFF file of the archive's meshes folder, by name without ".off".
inline std::vector<std::string> AllNames()
{
    std::vector<std::string> names;
    const std::string& dir = Folder();
    if (dir.empty()) return names;
    FILE* p = popen(("ls " + dir).c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".off") == 0) names.push_back(s.substr(0, s.size() - 4));
    }
    pclose(p);
    std::sort(names.begin(), names.end());
    return names;
}

// Signed volume of the faces (positive for the mesh code's outward winding), from local positions.
double Volume(const CObject3D* o);

// Whether every directed edge is met exactly once and its reverse exactly once, vertices compared
// by exact position, and no face has two corners at one point.
bool ClosedByPosition(const CObject3D* o);

// Edges by exact position that no edge runs back along: each pair of points counts the edges one
// way less those the other way, so the faces of no area that a triangulation leaves where an
// outline passes one point twice cancel out. 0 for a mesh closed by position.
int OpenByPosition(const CObject3D* o);

// Edges by exact position, either way round, that more than two faces share (a point's copies
// welded onto the faces of a neighbour leave edges of three and four faces). By sorting: a map of
// the ends' coordinates took most of a subdivision sweep's time.
int EdgesOfMoreThanTwoFaces(const CObject3D* o);

// The mesh NAME of the OFF file FOLDER + NAME + ".off" (Load), read once a process: a later call
// makes a new object of what the first read.
CObject3D* LoadFrom(const std::string& folder, const std::string& name);

// The mesh NAME of the archive as a mesh object at the origin (name set, normals computed, world
// positions calculated); null with a test failure when it cannot be read.
inline CObject3D* Load(const std::string& name)
{
    const std::string& dir = Folder();
    return dir.empty() ? nullptr : LoadFrom(dir, name);
}

// The polygon count of the OFF file FOLDER + NAME + ".off" as its header gives it, without reading
// the rest; -1 when the header cannot be read.
int PolygonsFrom(const std::string& folder, const std::string& name);

// Whether the mesh NAME has more than `faces` triangles, known from its header alone (each polygon
// gives at least one): a sweep that leaves the large meshes to the release build skips them
// without reading them (under the sanitizers the reading of the archive's largest meshes took most
// of such a sweep's time). False when that needs the mesh itself.
inline bool MoreFacesThan(const std::string& name, int faces)
{
    const std::string& dir = Folder();
    return !dir.empty() && PolygonsFrom(dir, name) > faces;
}

// Frees a mesh of Load (it has no physics trees).
void Release(CObject3D* o);

// Whether any vertex position or normal is not a finite number.
bool HasNaN(const CObject3D* o);

// Open edges by vertex index, as `mesh info` counts them: directed edges without a face running
// back along them.
int OpenEdgesByIndex(CObject3D* o);

}  // namespace cgalmesh
