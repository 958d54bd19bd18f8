// `kestomar mesh weld|clean`: the modelling clean-ups on stored object records.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/artefacts.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/fracture.h"
#include "modelling/split.h"
#include "modelling/welding.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Open edges of o by position: its vertices welded on a copy within 1e-5 of its box size (the
// cuts weld in the object's unit box, so copies of a section vertex may lie that far apart).
int open_edges(CObject3D* o)
{
    float size = 0;
    if (o->nVertices > 0) {
        CVector mn = o->Vertices[0].Stok, mx = mn;
        for (int i = 1; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            mn.Init(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx.Init(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
        size = std::fmax(mx.x - mn.x, std::fmax(mx.y - mn.y, mx.z - mn.z));
    }
    CObject3D* copy = o->Duplicate2();
    CObject3D* w = ConvertLinear(copy, 1e-5f * (size > 1 ? size : 1), -1);
    const int open = w ? CountOpenEdges(w) : 0;
    if (w) ReleaseObject(w);
    ReleaseObject(copy);
    return open;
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
    std::printf("open edges %d\n", open_edges(r));
    const bool ok = cli_write_record(r, argv[4]);
    ReleaseObject(r);
    return ok ? 0 : 1;
}

void print_part(const char* label, CObject3D* o)
{
    std::printf("%s vertices %d faces %d open edges %d\n", label, o->nVertices, o->nFaces, open_edges(o));
}

int mesh_split(int argc, char** argv)
{
    if (argc != 9) {
        std::fputs("usage: kestomar mesh split FILE A B C D OUT_A OUT_B\n", stderr);
        return 2;
    }
    float k[4];
    for (int i = 0; i < 4; i++)
        if (!parse_float(argv[3 + i], &k[i])) {
            std::fprintf(stderr, "kestomar mesh split: the plane coefficients must be numbers, not '%s'\n", argv[3 + i]);
            return 1;
        }
    const double n2 = (double)k[0] * k[0] + (double)k[1] * k[1] + (double)k[2] * k[2];
    if (!(n2 > 0) || !std::isfinite(n2)) {
        std::fputs("kestomar mesh split: the plane needs a normal (A, B and C not all 0)\n", stderr);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh split");
    if (!o) return 1;
    // The plane is given in local units: the object is cut where it stands at the origin.
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    CVector mn, mx;
    mn.Init(1e7f, 1e7f, 1e7f);
    mx.Init(-1e7f, -1e7f, -1e7f);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        mn.Init(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
        mx.Init(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
    }
    CObject3D *a = nullptr, *b = nullptr;
    if (o->nFaces > 0) {
        // The point of the plane nearest the box centre, and the normal carried into the unit
        // box (axis by axis times the box size; a flat axis keeps size 1).
        CVector c;
        c.Init((mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f);
        const float t = (float)(((double)k[0] * c.x + (double)k[1] * c.y + (double)k[2] * c.z + k[3]) / n2);
        CVector p, n;
        p.Init(c.x - t * k[0], c.y - t * k[1], c.z - t * k[2]);
        auto size = [](float lo, float hi) { return hi - lo > 0 ? hi - lo : 1.0f; };
        n.Init(k[0] * size(mn.x, mx.x), k[1] * size(mn.y, mx.y), k[2] * size(mn.z, mx.z));
        // The first part lies behind the cutting plane's normal: the side where the plane value
        // is 0 or less.
        SplitObjectPN(o, p, n, 1.0f, &a, &b);
    }
    ReleaseObject(o);
    if (!a || !b) {
        if (a) ReleaseObject(a);
        if (b) ReleaseObject(b);
        std::printf("missed\n");
        return 0;
    }
    print_part("A", a);
    print_part("B", b);
    const bool ok = cli_write_record(a, argv[7]) && cli_write_record(b, argv[8]);
    ReleaseObject(a);
    ReleaseObject(b);
    return ok ? 0 : 1;
}

int mesh_fracture(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: kestomar mesh fracture FILE ITERATIONS OUT_PREFIX\n", stderr);
        return 2;
    }
    const char* t = argv[3];
    char* end = nullptr;
    const long n = std::strtol(t, &end, 10);
    if (end == t || *end != 0 || n < 0 || n > 9) {
        std::fprintf(stderr, "kestomar mesh fracture: ITERATIONS is a whole number from 0 to 9, not '%s'\n", t);
        return 1;
    }
    if (std::strlen(argv[4]) > 4000) {
        std::fputs("kestomar mesh fracture: OUT_PREFIX is too long\n", stderr);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh fracture");
    if (!o) return 1;
    std::vector<CObject3D*> pieces;
    const bool ok = BrokenPieces(o, (int)n, 0, pieces);
    ReleaseObject(o);
    if (!ok) {
        std::fprintf(stderr, "kestomar mesh fracture: '%s' cannot be broken (it has no face)\n", argv[2]);
        return 1;
    }
    int closed = 0;
    bool written = true;
    std::vector<char> name(std::strlen(argv[4]) + 16);
    for (size_t k = 0; k < pieces.size(); k++) {
        if (open_edges(pieces[k]) == 0) closed++;
        std::snprintf(name.data(), name.size(), "%s-%04d.rec", argv[4], (int)k);
        if (written) written = cli_write_record(pieces[k], name.data());
        ReleaseObject(pieces[k]);
    }
    std::printf("workers %d\n", BrokenNBTH);
    std::printf("pieces %d\n", (int)pieces.size());
    std::printf("closed %d\n", closed);
    return written ? 0 : 1;
}

}  // namespace

bool cli_mesh_modelling_command(const char* name)
{
    return std::strcmp(name, "weld") == 0 || std::strcmp(name, "clean") == 0 || std::strcmp(name, "split") == 0 ||
           std::strcmp(name, "fracture") == 0;
}

int cli_mesh_modelling(int argc, char** argv)
{
    if (std::strcmp(argv[1], "weld") == 0) return mesh_weld(argc, argv);
    if (std::strcmp(argv[1], "split") == 0) return mesh_split(argc, argv);
    if (std::strcmp(argv[1], "fracture") == 0) return mesh_fracture(argc, argv);
    return mesh_clean(argc, argv);
}
