// `kestomar mesh smooth|reduce|thicken|remesh|bake`: subdivision smoothing, quadric reduction, the
// thickness of scanned surfaces, re-triangulation, the voxel remeshers and the texture bake from a
// reference on stored object records.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "modelling/simplify.h"
#include "modelling/subdivision.h"
#include "modelling/thickness.h"
#include "image/image.h"
#include "pointcloud/bakeerror.h"
#include "pointcloud/colorref.h"
#include "pointcloud/facegroupbake.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/meshdistance.h"
#include "pointcloud/retriangulate.h"
#include "pointcloud/voxelremesh.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Open edges counted by position, as the splitting commands count them: the operations leave
// copies of a corner with their own mapping.
int open_edges_by_position(CObject3D* o)
{
    // The count is taken on a welded object that is released again, while the caller's object
    // keeps its separate corners and is what gets written. When the weld leaves nothing, the count
    // is 0.
    CObject3D* w = cli_welded(o);
    if (!w) return 0;
    const int n = cli_open_edges(w);
    ReleaseObject(w);
    return n;
}

int mesh_smooth(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: kestomar mesh smooth FILE nine|four OUT\n", stderr);
        return 2;
    }
    const bool nine = std::strcmp(argv[3], "nine") == 0;
    // Anything that is neither word is refused before the file is read, so below this point a
    // false nine means "four".
    if (!nine && std::strcmp(argv[3], "four") != 0) {
        std::fprintf(stderr, "kestomar mesh smooth: unknown split '%s' (nine or four)\n", argv[3]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh smooth");
    if (!o) return 1;
    // Both counts are needed after the source is released, so they are copied first.
    const int nv = o->nVertices, nf = o->nFaces;
    for (int j = 0; j < nf; j++) o->Faces[j].tag2 = 0;  // the whole object
    CObject3D* r = nine ? nurbs(o) : nurbslow(o);
    ReleaseObject(o);
    // Unlike the weld command, which takes a null result as empty and successful, this one reports
    // it as an error and writes nothing.
    if (!r) {
        std::fprintf(stderr, "kestomar mesh smooth: the subdivision was cancelled\n");
        return 1;
    }
    std::printf("faces %d -> %d\n", nf, r->nFaces);
    std::printf("vertices %d -> %d\n", nv, r->nVertices);
    const bool ok = cli_write_record(r, argv[4], "kestomar mesh smooth");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

int mesh_reduce(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: kestomar mesh reduce FILE PERCENT OUT [aggressive|edges]\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const long percent = std::strtol(argv[3], &end, 10);
    // Both limits are allowed, so 0 and 100 pass. "50%" is refused because the percent sign
    // remains unparsed, and an empty argument because no digit was read.
    if (end == argv[3] || *end != 0 || percent < 0 || percent > 100) {
        std::fprintf(stderr, "kestomar mesh reduce: PERCENT is a whole number from 0 to 100, not '%s'\n", argv[3]);
        return 1;
    }
    // The three reducers share one signature, so the choice is made once, before the file is read,
    // and the call below is the same for each. Without a sixth argument the plain one stays
    // selected.
    CObject3D* (*front)(CObject3D*, int) = ReduceSimplyfier;
    if (argc == 6) {
        if (std::strcmp(argv[5], "aggressive") == 0) {
            front = ReduceSimplyfierAgressive;
        } else if (std::strcmp(argv[5], "edges") == 0) {
            front = ReduceSimplyfierEdges;
        } else {
            std::fprintf(stderr, "kestomar mesh reduce: unknown reduction '%s' (aggressive or edges)\n", argv[5]);
            return 1;
        }
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh reduce");
    if (!o) return 1;
    const int nf = o->nFaces;
    for (int j = 0; j < nf; j++) o->Faces[j].tag2 = 0;  // the whole object
    CObject3D* r = front(o, (int)percent);
    ReleaseObject(o);
    // Null and a mesh without faces are different outcomes: null is an error with exit code 1,
    // while a result reduced to zero faces prints "empty" and returns 0. Neither writes OUT.
    if (!r) {
        std::fprintf(stderr, "kestomar mesh reduce: '%s' has no face to reduce\n", argv[2]);
        return 1;
    }
    if (r->nFaces == 0) {
        std::printf("empty\n");
        ReleaseObject(r);
        return 0;
    }
    std::printf("faces %d -> %d\n", nf, r->nFaces);
    std::printf("open edges %d\n", open_edges_by_position(r));
    const bool ok = cli_write_record(r, argv[4], "kestomar mesh reduce");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

// Works in place: CompleteThickness changes the object that was read, so the same pointer is
// counted, written and released, and only the old face count has to be saved beforehand.
int mesh_thicken(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: kestomar mesh thicken FILE x|y|z OUT\n", stderr);
        return 2;
    }
    const char* axes[3] = {"x", "y", "z"};
    // The index of the matching letter is the axis number handed on, so "z" gives 2; -1 remains
    // when no letter matches.
    int axis = -1;
    for (int a = 0; a < 3; a++)
        if (std::strcmp(argv[3], axes[a]) == 0) axis = a;
    if (axis < 0) {
        std::fprintf(stderr, "kestomar mesh thicken: unknown axis '%s' (x, y or z)\n", argv[3]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh thicken");
    if (!o) return 1;
    const int nf = o->nFaces;
    if (!CompleteThickness(o, axis)) {
        std::fprintf(stderr, "kestomar mesh thicken: '%s' has no open edge: it is closed already, or has no face\n", argv[2]);
        ReleaseObject(o);
        return 1;
    }
    // The counts of the mesh written, as mesh info gives them.
    std::printf("faces %d -> %d\n", nf, o->nFaces);
    std::printf("open edges %d\n", cli_open_edges(o));
    const bool ok = cli_write_record(o, argv[4], "kestomar mesh thicken");
    ReleaseObject(o);
    return ok ? 0 : 1;
}

}  // namespace

// Re-triangulation by the face-search front over N cells across the thinnest extent, or the voxel
// remeshers: the surface with the texture carried (quality N), with a colour texture (mode N) or
// plain (N voxels a side).
int mesh_remesh(int argc, char** argv)
{
    // OUT comes before the method here, unlike in the other commands: argv[3] is the output,
    // argv[4] the method and argv[5] its N.
    if (argc != 6) {
        std::fputs("usage: kestomar mesh remesh FILE OUT delaunay|voxel|voxelcolor|voxelplain N\n", stderr);
        return 2;
    }
    // lo and hi are inclusive limits for N, whose meaning changes with the method: 4 is refused
    // for "voxel" but accepted for "voxelplain". The order of the entries matters, because the
    // code below recognises a method by its position in this table; moving a row would run a
    // different remesher under its name.
    struct Method {
        const char* name;
        int lo, hi;
    } const methods[] = {{"delaunay", 1, 4096}, {"voxel", 0, 3}, {"voxelcolor", 0, 3}, {"voxelplain", 2, 400}};
    const Method* m = nullptr;
    for (const Method& k : methods)
        if (std::strcmp(argv[4], k.name) == 0) m = &k;
    if (!m) {
        std::fprintf(stderr, "kestomar mesh remesh: unknown method '%s' (delaunay, voxel, voxelcolor or voxelplain)\n", argv[4]);
        return 1;
    }
    char* end = nullptr;
    const long n = std::strtol(argv[5], &end, 10);
    if (end == argv[5] || *end != 0 || n < m->lo || n > m->hi) {
        std::fprintf(stderr, "kestomar mesh remesh: N of %s must be a whole number from %d to %d, not '%s'\n", m->name, m->lo,
                     m->hi, argv[5]);
        return 1;
    }
    CObject3D* o = cli_read_mesh(argv[2], "kestomar mesh remesh");
    if (!o) return 1;
    // Only this method accepts an object without faces, since it can start from the vertices
    // alone; the voxel methods are turned away just below.
    const bool delaunay = m == &methods[0];
    if (!delaunay && o->nFaces == 0) {
        std::fprintf(stderr, "kestomar mesh remesh: '%s' has no face to remesh\n", argv[2]);
        ReleaseObject(o);
        return 1;
    }
    // The source positions are copied before a remesher receives the object, so the first distance
    // is measured from the points as they were read.
    std::vector<float> points;
    points.reserve((size_t)o->nVertices * 3);
    for (int i = 0; i < o->nVertices; i++) points.insert(points.end(), {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
    CObject3D* r = nullptr;
    if (delaunay) r = ReModelizeObjectTriangulateMesh(o, (int)n, 0, 0);
    else if (m == &methods[1]) r = ReModelizeObjectSurface(o, (int)n, 0);
    else if (m == &methods[2]) r = ReModelizeObject(o, (int)n);
    else r = ReModelizeObjectVoxel(o, (int)n);
    std::printf("vertices %d -> %d\n", o->nVertices, r->nVertices);
    std::printf("faces %d -> %d\n", o->nFaces, r->nFaces);
    // The voxel remeshers split vertices along mapping seams: edges are counted on positions.
    std::printf("open edges %d\n", r->nFaces ? (delaunay ? cli_open_edges(r) : open_edges_by_position(r)) : 0);
    const double rms = PointsToMeshRMS(points, r);
    // A negative result is no distance at all and is shown as 0.000000, so a printed zero does not
    // by itself prove an exact match.
    std::printf("rms %.6f\n", rms < 0 ? 0.0 : rms);
    // And the other way: the new vertices' distances to the source (a wall away from the source
    // shows here, not above).
    std::vector<float> back;
    back.reserve((size_t)r->nVertices * 3);
    for (int i = 0; i < r->nVertices; i++) back.insert(back.end(), {r->Vertices[i].Stok.x, r->Vertices[i].Stok.y, r->Vertices[i].Stok.z});
    // A source of bare points has no surface to measure against, so -1 stands in and prints as
    // zero. The source must stay alive up to here, which is why it is released only afterwards.
    const double rmsBack = o->nFaces ? PointsToMeshRMS(back, o) : -1.0;
    std::printf("rms back %.6f\n", rmsBack < 0 ? 0.0 : rmsBack);
    ReleaseObject(o);
    const bool ok = cli_write_record(r, argv[3], "kestomar mesh remesh");
    ReleaseObject(r);
    return ok ? 0 : 1;
}

// A texture for TARGET painted from REFERENCE, IMAGE the texture of every reference face: by
// patches painted on worker threads, or with RES by planar face groups.
static int mesh_bake(int argc, char** argv)
{
    const char* command = "kestomar mesh bake";
    if (argc != 6 && argc != 7) {
        std::fputs("usage: kestomar mesh bake TARGET REFERENCE IMAGE OUT_PREFIX [RES]\n", stderr);
        return 2;
    }
    // 0 means that no RES was given and later selects the painting by patches; the lower limit of
    // 1 keeps a typed value from being taken for that.
    long res = 0;
    if (argc == 7) {
        char* end = nullptr;
        res = std::strtol(argv[6], &end, 10);
        if (end == argv[6] || *end != 0 || res < 1 || res > 4096) {
            std::fprintf(stderr, "%s: RES must be a whole number from 1 to 4096, not '%s'\n", command, argv[6]);
            return 1;
        }
    }
    CObject3D* target = cli_read_mesh(argv[2], command);
    if (!target) return 1;
    CObject3D* reference = cli_read_mesh(argv[3], command);
    if (!reference) {
        ReleaseObject(target);
        return 1;
    }
    // Stays 1 until both output files are written. Failures from here on fall through the nested
    // branches instead of returning, so they all reach the clean-up at the end.
    int status = 1;
    IMAGE_DATAS im;
    Scene.Clean();
    if (target->nFaces < 1 || reference->nFaces < 1) {
        std::fprintf(stderr, "%s: '%s' has no face\n", command, target->nFaces < 1 ? argv[2] : argv[3]);
    } else if (!cli_read_image(argv[4], &im)) {
        // cli_read_image said why.
    } else {
        // A grey image is refused before any load is tried. Otherwise the image goes into texture
        // slot 0, with a return of 0 meaning success, and the decoded pixels are freed on the next
        // line whatever the outcome.
        const bool usable = !im.Grey && LoadTextureIM(0, &im, 100, 0, 0, 0, 0) == 0;
        std::free(im.data);
        if (!usable) {
            std::fprintf(stderr, "%s: '%s' cannot be a texture (give a colour image)\n", command, argv[4]);
        } else {
            // Every reference face is pointed at slot 0, where the image was just loaded; texture
            // numbers stored in the file would refer to slots that were not filled here.
            for (int f = 0; f < reference->nFaces; f++) reference->Faces[f].nT = 0;
            // Works through its lifetime, so it has to remain a named variable: a temporary would
            // be destroyed at the end of its own statement, before the bake runs.
            MessagesToStderr quiet;
            CalculateBumpMapColorRef = 0;  // no height map is written
            // The two bakes report differently. With RES the return value is already the slot;
            // without it the return value only says whether it worked, and the slot is read from
            // the first face of the target. A successful patch bake whose first face has nT 3
            // gives slot 3, a failed one gives -1.
            const int slot = res ? GenerateTextureFromVerticesColorRefTotalBake(target, reference, (int)res)
                                 : GenerateTextureFromVerticesColorRef(target, reference, 0, 0) ? target->Faces[0].nT : -1;
            const std::string out = argv[5];
            // The range is tested before the slot is used as an index, and a slot without pixels
            // counts as a failure too.
            if (slot < 0 || slot >= SCENE_TEXTURES || !Scene.Textures[slot].pixels) {
                std::fprintf(stderr, "%s: no texture could be made for '%s'\n", command, argv[2]);
            } else {
                const InfoTexture& a = Scene.Textures[slot];
                // The record is written first, and the picture is tried only if that worked;
                // should the picture fail, the record stays on disk. The image passed here borrows
                // the pixels of the scene's texture and does not own them.
                if (cli_write_record(target, (out + ".rec").c_str(), command) &&
                    cli_write_png_atomically(IMAGE_DATAS{a.pixels, a.width, a.height, 1, 0}, (out + ".png").c_str(), command)) {
                    std::printf("patches %d\n", COLORREF_PATCHES);
                    std::printf("atlas %d %d\n", a.width, a.height);
                    // The figures are printed while the scene still holds the textures: a refers
                    // into Scene.Textures and must not be used after the Clean below.
                    std::printf("error %.2f\n", BakeColourError(target, reference, 10000, 1));
                    status = 0;
                }
            }
        }
    }
    // Reached by success and failure alike once both meshes are read, so the textures loaded or
    // made here do not stay in the global scene.
    Scene.Clean();
    ReleaseObject(target);
    ReleaseObject(reference);
    return status;
}

// A name added here needs its own test in cli_mesh_ops as well; otherwise it would end up in
// mesh_smooth, the fallback there.
bool cli_mesh_ops_command(const char* name)
{
    return std::strcmp(name, "smooth") == 0 || std::strcmp(name, "reduce") == 0 || std::strcmp(name, "thicken") == 0 ||
           std::strcmp(name, "remesh") == 0 || std::strcmp(name, "bake") == 0;
}

// Expects a name that cli_mesh_ops_command has accepted in argv[1]. "smooth" has no test of its
// own and is reached as the last case.
int cli_mesh_ops(int argc, char** argv)
{
    if (std::strcmp(argv[1], "reduce") == 0) return mesh_reduce(argc, argv);
    if (std::strcmp(argv[1], "thicken") == 0) return mesh_thicken(argc, argv);
    if (std::strcmp(argv[1], "remesh") == 0) return mesh_remesh(argc, argv);
    if (std::strcmp(argv[1], "bake") == 0) return mesh_bake(argc, argv);
    return mesh_smooth(argc, argv);
}
