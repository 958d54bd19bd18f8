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
#include "pointcloud/unseenfaces.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Exit codes here and in the commands below: 2 for a wrong argument count, 1 for a refused value,
// an unreadable input or a failed write, 0 otherwise, an empty result included.
int mesh_weld(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: kestomar mesh weld FILE POSITION MAPPING OUT\n", stderr);
        return 2;
    }
    float a, b;
    if (!cli_parse_float(argv[3], &a) || !cli_parse_float(argv[4], &b)) {
        std::fprintf(stderr, "kestomar mesh weld: the tolerances must be numbers, not '%s' and '%s'\n", argv[3], argv[4]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh weld");
    if (!o) return 1;
    // Read now, because the source object is released before the counts are printed.
    const int nv = o->nVertices, nf = o->nFaces;
    CObject3D* r = ConvertLinear(o, a, b, 1);
    ReleaseObject(o);
    // A null result counts as success: it prints "empty" and returns 0 with nothing written, so a
    // file already at OUT stays as it was.
    if (!r) {
        std::printf("empty\n");
        return 0;
    }
    std::printf("vertices %d -> %d\n", nv, r->nVertices);
    std::printf("faces %d -> %d\n", nf, r->nFaces);
    const bool ok = cli_write_record(r, argv[5], "kestomar mesh weld");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

// A part welded for writing (cli_welded); the part itself when the weld leaves nothing.
CObject3D* weldedPart(CObject3D* o)
{
    CObject3D* w = cli_welded(o);
    // Ownership passes through this function: the caller hands over o and must go on with the
    // returned pointer alone, since o is released whenever the weld gives a new object.
    if (!w) return o;
    ReleaseObject(o);
    return w;
}

// The clean-ups come in two kinds. Degen and EraseBuggyFacesObject return another object and the
// source is released; the other three edit the source in place. In both cases r ends up as the one
// object left to release.
int mesh_clean(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: kestomar mesh clean degen|buggy|edges|normals|unseen FILE OUT\n", stderr);
        return 2;
    }
    const char* how = argv[2];
    const bool degen = std::strcmp(how, "degen") == 0, buggy = std::strcmp(how, "buggy") == 0,
               edges = std::strcmp(how, "edges") == 0, normals = std::strcmp(how, "normals") == 0,
               unseen = std::strcmp(how, "unseen") == 0;
    if (!degen && !buggy && !edges && !normals && !unseen) {
        std::fprintf(stderr, "kestomar mesh clean: unknown clean-up '%s' (degen, buggy, edges, normals or unseen)\n",
                     how);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[3], "kestomar mesh clean");
    if (!o) return 1;
    // Kept before any clean-up runs, since the source is either released or has its faces changed
    // in place.
    const int nf = o->nFaces;
    CObject3D* r = o;
    if (degen || buggy) {
        r = degen ? Degen(o) : EraseBuggyFacesObject(o);
        ReleaseObject(o);
    } else if (edges) {
        int before;
        do {
            // One pass can leave work for the next, so passes repeat until the face count holds
            // still. With counts of 100, 96, 95 and 95 the third pass is the last; a mesh with
            // nothing to remove still gets one pass.
            before = o->nFaces;
            DeleteDoubleEdgesVoid(o);
        } while (o->nFaces != before);
    } else if (unseen) {
        OptimizeVerticalUpper360(o, 0, 0);
    } else {
        DeleteDegenNormals(o);
    }
    // Null can only come from the two clean-ups that return an object; the in-place ones show an
    // empty result as zero faces. Either way OUT is not written and the exit code is 0.
    if (!r || r->nFaces == 0) {
        std::printf("empty\n");
        if (r) ReleaseObject(r);
        return 0;
    }
    // The degenerate-face clean-up re-triangulates coplanar regions, each with corners of its
    // own: the result is written with shared corners, as its contract says it is welded. The
    // counts printed are those of the record written.
    if (degen) r = weldedPart(r);
    std::printf("faces %d -> %d\n", nf, r->nFaces);
    std::printf("open edges %d\n", cli_open_edges(r));
    const bool ok = cli_write_record(r, argv[4], "kestomar mesh clean");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

void print_part(const char* label, CObject3D* o)
{
    std::printf("%s vertices %d faces %d open edges %d\n", label, o->nVertices, o->nFaces, cli_open_edges(o));
}

int mesh_split(int argc, char** argv)
{
    if (argc != 9) {
        std::fputs("usage: kestomar mesh split FILE A B C D OUT_A OUT_B\n", stderr);
        return 2;
    }
    float k[4];
    for (int i = 0; i < 4; i++)
        if (!cli_parse_float(argv[3 + i], &k[i])) {
            std::fprintf(stderr, "kestomar mesh split: the plane coefficients must be numbers, not '%s'\n", argv[3 + i]);
            return 1;
        }
    // Summed in double so that large or small float coefficients keep a usable squared length:
    // 1e30 squared is 1e60, beyond the range of float but well within double.
    const double n2 = (double)k[0] * k[0] + (double)k[1] * k[1] + (double)k[2] * k[2];
    // Written as !(n2 > 0) rather than n2 <= 0 because a comparison with NaN is false, so a NaN
    // normal is refused here too. The second test refuses an infinite one.
    if (!(n2 > 0) || !std::isfinite(n2)) {
        std::fputs("kestomar mesh split: the plane needs a normal (A, B and C not all 0)\n", stderr);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh split");
    if (!o) return 1;
    CObject3D *a = nullptr, *b = nullptr;
    SplitObjectPlane(o, k[0], k[1], k[2], k[3], &a, &b);
    ReleaseObject(o);
    // The split counts only when both sides exist. A single side is released, nothing is written,
    // and "missed" is reported with exit code 0.
    if (!a || !b) {
        if (a) ReleaseObject(a);
        if (b) ReleaseObject(b);
        std::printf("missed\n");
        return 0;
    }
    // Welding comes before print_part so that the printed counts belong to the records that are
    // written.
    a = weldedPart(a);
    b = weldedPart(b);
    print_part("A", a);
    print_part("B", b);
    // B is not attempted when writing A fails; when only B fails, the record of A stays on disk
    // and the exit code is 1.
    const bool ok = cli_write_record(a, argv[7], "kestomar mesh split") && cli_write_record(b, argv[8], "kestomar mesh split");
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
    // No digits at all leaves end at t, and trailing text such as "3x" leaves it on a character
    // other than the terminator. A number too big for long comes back clamped, so the range test
    // catches it.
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
    // The 16 extra bytes hold the longest suffix exactly: a dash, up to ten digits of an int,
    // ".rec" and the terminator.
    std::vector<char> name(std::strlen(argv[4]) + 16);
    // A failed write stops further writing but not the loop: the remaining pieces are still
    // welded, counted and released, so the "closed" figure covers them all.
    for (size_t k = 0; k < pieces.size(); k++) {
        pieces[k] = weldedPart(pieces[k]);
        if (cli_open_edges(pieces[k]) == 0) closed++;
        // Numbering starts at 0 and is padded to four digits: the prefix "out" gives out-0000.rec,
        // then out-0001.rec.
        std::snprintf(name.data(), name.size(), "%s-%04d.rec", argv[4], (int)k);
        if (written) written = cli_write_record(pieces[k], name.data(), "kestomar mesh fracture");
        ReleaseObject(pieces[k]);
    }
    std::printf("workers %d\n", BrokenNBTH);
    std::printf("pieces %d\n", (int)pieces.size());
    std::printf("closed %d\n", closed);
    return written ? 0 : 1;
}

}  // namespace

// Must stay in step with cli_mesh_modelling, which has no branch for an unknown name: one accepted
// here but not tested there would run mesh_clean.
bool cli_mesh_modelling_command(const char* name)
{
    return std::strcmp(name, "weld") == 0 || std::strcmp(name, "clean") == 0 || std::strcmp(name, "split") == 0 ||
           std::strcmp(name, "fracture") == 0;
}

// argv[1] must be present and hold the command name; the command's own arguments start at argv[2],
// which is what the argc checks above count on.
int cli_mesh_modelling(int argc, char** argv)
{
    if (std::strcmp(argv[1], "weld") == 0) return mesh_weld(argc, argv);
    if (std::strcmp(argv[1], "split") == 0) return mesh_split(argc, argv);
    if (std::strcmp(argv[1], "fracture") == 0) return mesh_fracture(argc, argv);
    return mesh_clean(argc, argv);
}
