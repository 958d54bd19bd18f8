// `kestomar nav`: navigation meshes and hulls of a mesh, and paths over its walkable faces.
#include "platform/cli.h"

#include "ai/navmesh.h"
#include "ai/navpath.h"
#include "ai/pobnav.h"
#include "ai/voxelnav.h"
#include "ai/waypoints.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Ties a method word of the command line to whether RES must follow it. navBuild refuses a missing
// RES where needsRes is true and an extra one where it is false. A new method needs a row here and
// its own branch in navBuild's chain, whose final else takes any name not tested before it.
struct Method {
    const char* name;
    bool needsRes;
};
const Method METHODS[] = {{"box", false},  {"walk", false}, {"voxel", true}, {"hvoxel", true},
                          {"pob0", false}, {"pob1", false}, {"meta", false}};

// Messages of the builders (full arrays, refused grids) go to stderr here.
std::string lastMessage;
// Matches the signature of POK_INFO, so it can be installed there. Each call overwrites the text,
// which leaves only the last message for navBuild to report.
void keepMessage(const char* text) { lastMessage = text; }

// RES as the voxel builders take it: a whole number of cells from 4 to 48.
bool parseRes(const char* text, int* res)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // "12x" fails because parsing stops at the x, an empty text fails on its first character, and
    // 3 and 49 fall outside the range. *res is written only on success.
    if (!*text || *end || v < 4 || v > 48) return false;
    *res = (int)v;
    return true;
}

int navBuild(int argc, char** argv)
{
    const char* C = "kestomar nav build";
    const char* mesh = argv[2];
    const char* out = argv[3];
    const std::string method = argv[4];
    const Method* m = nullptr;
    for (const Method& k : METHODS)
        if (method == k.name) m = &k;
    if (!m) {
        std::fprintf(stderr, "%s: unknown method '%s' (box, walk, voxel, hvoxel, pob0, pob1, meta)\n", C,
                     method.c_str());
        return 1;
    }
    int res = 0;
    // A missing or surplus RES is a usage error and returns 2; a RES that is present but malformed
    // returns 1.
    if (m->needsRes) {
        if (argc < 6) {
            std::fprintf(stderr, "%s: the method %s needs RES (4 to 48 cells)\n", C, m->name);
            return 2;
        }
        if (!parseRes(argv[5], &res)) {
            std::fprintf(stderr, "%s: RES '%s' is not a whole number from 4 to 48\n", C, argv[5]);
            return 1;
        }
    } else if (argc > 5) {
        std::fprintf(stderr, "%s: the method %s takes no RES\n", C, m->name);
        return 2;
    }
    CObject3D* o = cli_read_mesh(mesh, C);
    if (!o) return 1;
    if (o->nFaces == 0) {
        std::fprintf(stderr, "%s: %s has no faces\n", C, mesh);
        // The object is in no scene yet, so it must be released here. Once it is stored in
        // WorldObjects below, the closing Scene.Clean() is the only cleanup.
        ReleaseObject(o);
        return 1;
    }

    // The mesh as world object 0 of a fresh scene, selected, in world mode.
    Scene.Clean();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    // The handler is a global: it is saved here and put back right after the builder returns, so
    // later messages take their usual way.
    void (*keep)(const char*) = POK_INFO;
    POK_INFO = keepMessage;
    lastMessage.clear();
    // The counts before the build are how the result is recognised: with 1 world object before and
    // 2 after, the result is WorldObjects[1]. They must be taken after the mesh is placed, or the
    // input itself would pass for the result.
    const int worlds = Scene.NbWorldObjects, addeds = Scene.NbAddedObjects;
    if (method == "box") NavMesh(0, 0, -666);
    else if (method == "walk") NavMesh(0, 0, -777);
    else if (method == "voxel") CreateVoxelNavMesh(res, 0);
    else if (method == "hvoxel") CreateHorizontalVoxelNavMesh(res, 0);
    else if (method == "pob0") CreateNavMeshPOB(0, o, 0, 0);
    else if (method == "pob1") CreateNavMeshPOB(0, o, 1, 0);
    else CreateNavMeshPOB(0, o, 2, 0);
    POK_INFO = keep;

    CObject3D* r = nullptr;
    if (Scene.NbWorldObjects > worlds) r = Scene.WorldObjects[Scene.NbWorldObjects - 1];
    else if (Scene.NbAddedObjects > addeds) r = Scene.AddedObjects[Scene.NbAddedObjects - 1];
    int status = 1;
    if (!r) {
        // With no new object in either array, the builder's last message explains the failure; the
        // fixed text covers a builder that said nothing.
        std::fprintf(stderr, "%s: %s\n", C, lastMessage.empty() ? "the method built nothing" : lastMessage.c_str());
    } else {
        std::printf("name %s\nvertices %d\nfaces %d\nopen edges %d\n", r->Name, r->nVertices, r->nFaces,
                    cli_open_edges(r));
        // r is still an entry of the scene's arrays, so it has to be written out before
        // Scene.Clean().
        status = cli_write_record(r, out, C) ? 0 : 1;
    }
    Scene.Clean();
    return status;
}

int navPath(char** argv)
{
    const char* C = "kestomar nav path";
    float v[6];
    // argv[3] to argv[8] fill v[0] to v[5]: the first three are one end of the path, the last
    // three (v + 3) the other. They are checked before the mesh is read, so this return has
    // nothing to release.
    for (int i = 0; i < 6; i++)
        if (!cli_parse_float(argv[3 + i], &v[i])) {
            std::fprintf(stderr, "%s: '%s' is not a number\n", C, argv[3 + i]);
            return 1;
        }
    CObject3D* o = cli_read_mesh(argv[2], C);
    if (!o) return 1;
    o->Calculate();
    NavGraph g;
    const bool built = BuildNavGraph(o, g);
    // Everything below works from the graph alone, so the mesh goes on both outcomes, before the
    // result is tested.
    ReleaseObject(o);
    if (!built) {
        std::fprintf(stderr, "%s: graph too large (%d points, %d links; at most %d and %d)\n", C, g.npoints, g.nlinks,
                     NAV_GRAPH_MAX_POINTS, NAV_GRAPH_MAX_LINKS);
        return 1;
    }
    std::vector<CVector> way;
    float length = 0.0f;
    const bool found = NavGraphPath(g, v, v + 3, way, &length);
    std::string text;
    NavPathLines(g, found, way, length, text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The lines are printed whether or not a path exists; the exit status tells the two apart.
    return found ? 0 : 1;
}

}  // namespace

int cli_nav(int argc, char** argv)
{
    const std::string sub = argc > 1 ? argv[1] : "";
    if (sub == "build" && argc >= 5) return navBuild(argc, argv);
    // Nine arguments are the command word, "path", the mesh and six coordinates.
    if (sub == "path" && argc == 9) return navPath(argv);
    if (sub == "path" && argc > 9) {
        std::fprintf(stderr, "kestomar nav path: too many arguments\n");
        return 2;
    }
    std::fprintf(stderr, "kestomar nav: unknown subcommand '%s' (build, path)\n", sub.c_str());
    return 2;
}
