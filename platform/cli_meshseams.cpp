// `kestomar mesh seams`: an object cut into groups by its normals, each group mapped by itself and
// given a checkerboard tile of one new packed texture; `kestomar mesh trim`: an object's faces
// cut where they pass through a second object; `kestomar mesh impostors`: a textured shape on
// every vertex of an object, gathered into one object.
#include "platform/cli.h"

#include "collision/bspvolumic.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "modelling/overlapcut.h"
#include "modelling/seams.h"
#include "scene/zor.h"
#include "textures/verteximpostors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each command here reads one or two object records, hands them to a modelling routine and writes
// the outcome, returning 2 for wrong usage, 1 for a failure and 0 once the output is written. The
// seams and impostors commands pass through the global Scene: it is cleaned, lent the loaded
// object as world object 0, read for the result, then cleaned again after the object is taken
// back. Trimming leaves Scene alone and works on the two loaded objects directly. The dispatcher
// at the end picks the command by argv[1].
int mesh_seams(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: kestomar mesh seams FILE THRESHOLD OUT PNG\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const float x = std::strtof(argv[3], &end);
    // An empty argument leaves end at its start, trailing text as in "0.5x" leaves end on the x,
    // and "nan", "inf" or an overflowing "1e99" parse but are not finite; all are refused before
    // the file is read.
    if (end == argv[3] || *end != 0 || !std::isfinite(x)) {
        std::fprintf(stderr, "kestomar mesh seams: the threshold '%s' is not a number\n", argv[3]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh seams");
    if (!o) return 1;
    if (o->nFaces == 0) {
        std::fprintf(stderr, "kestomar mesh seams: '%s' has no faces\n", argv[2]);
        ReleaseObject(o);
        return 1;
    }
    // A scene holding this one object, whose first free texture slot takes the atlas.
    Scene.Clean();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    // Asked for before the mapping, because a slot that has been filled no longer counts as
    // unused; the same index is then used to find the pixels.
    const int slot = Scene.GetIndexTextureNotUsed();
    const int groups = MappingCoordsSeams(o, x, false);
    bool ok = groups > 0 && slot >= 0 && Scene.Textures[slot].pixels;
    if (!ok) std::fprintf(stderr, "kestomar mesh seams: '%s' could not be mapped\n", argv[2]);
    // The && makes the PNG wait for the record: when the record cannot be written, no picture is
    // attempted.
    if (ok) ok = cli_write_record(o, argv[4], "kestomar mesh seams") &&
                 cli_write_png_atomically(IMAGE_DATAS{Scene.Textures[slot].pixels, Scene.Textures[slot].width, Scene.Textures[slot].height, 0, 0}, argv[5], "kestomar mesh seams");
    if (ok) {
        std::printf("groups %d\n", groups);
        std::printf("texture %d %d\n", Scene.Textures[slot].width, Scene.Textures[slot].height);
    }
    // The object is taken out of the scene before the clean-up, so that it is released once, by
    // ReleaseObject below. The texture's size has to be printed before this point, while the slot
    // still holds it.
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.Clean();
    ReleaseObject(o);
    return ok ? 0 : 1;
}

int mesh_trim(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: kestomar mesh trim FILE CUTTER OUT\n", stderr);
        return 2;
    }
    CObject3D* o = cli_read_record(argv[2], "kestomar mesh trim");
    if (!o) return 1;
    CObject3D* cutter = cli_read_record(argv[3], "kestomar mesh trim");
    if (!cutter) {
        ReleaseObject(o);
        return 1;
    }
    // Taken before the cut, so the printed line compares the input's own count with the result's.
    const int before = o->nFaces;
    CObject3D* r = TreatmentFacesOverlap(o, cutter);
    const bool ok = cli_write_record(r, argv[4], "kestomar mesh trim");
    if (ok) std::printf("faces %d -> %d\n", before, r->nFaces);
    ReleaseObject(r);
    ReleaseObject(cutter);
    ReleaseObject(o);
    return ok ? 0 : 1;
}

int mesh_impostors(int argc, char** argv)
{
    const char* command = "kestomar mesh impostors";
    if (argc != 6) {
        std::fputs("usage: kestomar mesh impostors FILE star|vertical|quad LEVEL OUT\n", stderr);
        return 2;
    }
    // An unknown shape leaves the pointer null, which is refused as wrong usage before any file is
    // read.
    int (*build)(CObject3D*, int) = std::strcmp(argv[3], "star") == 0       ? CreateAddedVertexImpostorStar
                                    : std::strcmp(argv[3], "vertical") == 0 ? CreateAddedVertexImpostorVerticalStar
                                    : std::strcmp(argv[3], "quad") == 0     ? CreateAddedVertexImpostorQuad
                                                                            : nullptr;
    if (!build) {
        std::fprintf(stderr, "%s: the shape is star, vertical or quad, not '%s'\n", command, argv[3]);
        return 2;
    }
    // Whole strings are compared, so "02" or "1x" is refused. This is what lets the build call
    // below use the first character alone: '2' - '0' gives 2.
    if (std::strcmp(argv[4], "0") != 0 && std::strcmp(argv[4], "1") != 0 && std::strcmp(argv[4], "2") != 0) {
        std::fprintf(stderr, "%s: the level '%s' is not 0, 1 or 2\n", command, argv[4]);
        return 1;
    }
    CObject3D* o = cli_read_record(argv[2], command);
    if (!o) return 1;
    if (o->nVertices == 0) {
        std::fprintf(stderr, "%s: '%s' has no vertices\n", command, argv[2]);
        ReleaseObject(o);
        return 1;
    }
    // A scene holding this one object; the impostors become its first added object.
    Scene.Clean();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    const int made = build(o, argv[4][0] - '0');
    // The builder returns an index into Scene.AddedObjects; a negative one means failure and must
    // not be used as an index.
    bool ok = made >= 0;
    if (!ok) std::fprintf(stderr, "%s: no impostors could be built on '%s'\n", command, argv[2]);
    if (ok) ok = cli_write_record(Scene.AddedObjects[made], argv[5], command);
    if (ok) {
        std::printf("vertices %d\n", Scene.AddedObjects[made]->nVertices);
        std::printf("faces %d\n", Scene.AddedObjects[made]->nFaces);
    }
    // Only the loaded object is detached; the impostors stay with the scene, so they are written
    // and counted before Clean.
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.Clean();
    ReleaseObject(o);
    return ok ? 0 : 1;
}

}  // namespace

bool cli_mesh_seams_command(const char* name)
{
    return std::strcmp(name, "seams") == 0 || std::strcmp(name, "trim") == 0 || std::strcmp(name, "impostors") == 0;
}

int cli_mesh_seams(int argc, char** argv)
{
    // Needs argv[1] to be a name accepted above: whatever is neither "impostors" nor "trim" runs
    // as seams.
    if (std::strcmp(argv[1], "impostors") == 0) return mesh_impostors(argc, argv);
    return std::strcmp(argv[1], "trim") == 0 ? mesh_trim(argc, argv) : mesh_seams(argc, argv);
}
