// `kestomar mesh weld|clean`: the modelling clean-ups on stored object records.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/artefacts.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/welding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A finite number a float holds, false otherwise.
bool parse_float(const char* text, float* value)
{
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(v) || std::fabs(v) >= 3.0e38) return false;
    *value = (float)v;
    return true;
}

int mesh_weld(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: kestomar mesh weld FILE POSITION MAPPING OUT\n", stderr);
        return 2;
    }
    float a, b;
    if (!parse_float(argv[3], &a) || !parse_float(argv[4], &b)) {
        std::fprintf(stderr, "kestomar mesh weld: the tolerances must be numbers, not '%s' and '%s'\n", argv[3], argv[4]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh weld");
    if (!o) return 1;
    const int nv = o->nVertices, nf = o->nFaces;
    CObject3D* r = ConvertLinear(o, a, b, 1);
    ReleaseObject(o);
    if (!r) {
        std::printf("empty\n");
        return 0;
    }
    std::printf("vertices %d -> %d\n", nv, r->nVertices);
    std::printf("faces %d -> %d\n", nf, r->nFaces);
    const bool ok = cli_write_record(r, argv[5]);
    ReleaseObject(r);
    return ok ? 0 : 1;
}

int mesh_clean(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: kestomar mesh clean degen|buggy|edges|normals FILE OUT\n", stderr);
        return 2;
    }
    const char* how = argv[2];
    const bool degen = std::strcmp(how, "degen") == 0, buggy = std::strcmp(how, "buggy") == 0,
               edges = std::strcmp(how, "edges") == 0, normals = std::strcmp(how, "normals") == 0;
    if (!degen && !buggy && !edges && !normals) {
        std::fprintf(stderr, "kestomar mesh clean: unknown clean-up '%s' (degen, buggy, edges or normals)\n", how);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[3], "kestomar mesh clean");
    if (!o) return 1;
    const int nf = o->nFaces;
    CObject3D* r = o;
    if (degen || buggy) {
        r = degen ? Degen(o) : EraseBuggyFacesObject(o);
        ReleaseObject(o);
    } else if (edges) {
        int before;
        do {
            before = o->nFaces;
            DeleteDoubleEdgesVoid(o);
        } while (o->nFaces != before);
    } else {
        DeleteDegenNormals(o);
    }
    if (!r || r->nFaces == 0) {
        std::printf("empty\n");
        if (r) ReleaseObject(r);
        return 0;
    }
    std::printf("faces %d -> %d\n", nf, r->nFaces);
    std::printf("open edges %d\n", CountOpenEdges(r));
    const bool ok = cli_write_record(r, argv[4]);
    ReleaseObject(r);
    return ok ? 0 : 1;
}

}  // namespace

bool cli_mesh_modelling_command(const char* name)
{
    return std::strcmp(name, "weld") == 0 || std::strcmp(name, "clean") == 0;
}

int cli_mesh_modelling(int argc, char** argv)
{
    if (std::strcmp(argv[1], "weld") == 0) return mesh_weld(argc, argv);
    return mesh_clean(argc, argv);
}
