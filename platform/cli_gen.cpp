// `kestomar gen`: the procedural generators from the command line.
#include "platform/cli.h"

#include "mesh/object3d.h"
#include "image/image.h"
#include "image/dispatch.h"
#include "image/png.h"
#include "procedural/landscape.h"
#include "procedural/marching2d.h"
#include "procedural/metaballs.h"
#include "procedural/population.h"
#include "procedural/probe.h"
#include "procedural/surfaces.h"
#include "procedural/volum.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "collision/bspvolumic.h"
#include "core/random.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed alone when no subcommand matches, and after the specific message for a malformed
// metaballs item or a wrong last word of probe; all these cases exit with status 2.
const char* const GEN_USAGE =
    "usage: kestomar gen metaballs LEVEL CELL OUT ITEM...\n"
    "         ITEM: ball X Y Z R | hole X Y Z R | tube AX AY AZ BX BY BZ RA RB\n"
    "       kestomar gen volume FILE N LEVEL STEP OUT\n"
    "       kestomar gen surface FORMULA LEVEL CELL OUT\n"
    "       kestomar gen outline MASK.png GRID TYPE OUT\n"
    "       kestomar gen terrain HEIGHTS.png OUT [COLOUR.png]\n"
    "       kestomar gen populate TARGET COPY OUT\n"
    "       kestomar gen probe PROBE.png OUT [panorama]\n";

// Largest terrain side, and the largest one of a terrain with a colour map (8 x 8 pixels of four
// bytes for each height pixel).
constexpr int TERRAIN_SIDE = 4096, COLOURED_TERRAIN_SIDE = 1024;

// Prints the counts of the built mesh and writes it to OUT; a mesh without faces is not written.
int report(CObject3D* o, const char* out, const char* command)
{
    // Open edges are counted only when there are faces, and an empty mesh prints 0 for them. An
    // empty mesh is an answer and not an error: the command says so, writes nothing and still
    // exits with status 0. Only a failed write gives 1.
    std::printf("vertices %d\nfaces %d\nopen edges %d\n", o->nVertices, o->nFaces, o->nFaces ? cli_open_edges(o) : 0);
    if (o->nFaces == 0) {
        std::printf("empty (nothing written)\n");
        return 0;
    }
    return cli_write_record(o, out, command) ? 0 : 1;
}

// Parses n words into out and stops at the first bad one, leaving the floats after it unset, so
// callers must give up on false. The caller also guarantees that n words exist: gen_metaballs
// checks the argument count itself, the other commands have a fixed one from cli_gen.
bool numbers(char** text, int n, float* out, const char* what)
{
    for (int i = 0; i < n; i++)
        if (!cli_parse_float(text[i], &out[i])) {
            std::fprintf(stderr, "kestomar gen %s: '%s' is not a number\n", what, text[i]);
            return false;
        }
    return true;
}

// Reads the PNG image at path into rgba, four bytes a pixel whose first holds the image's first
// byte a pixel (grey or red); im keeps the size. False, with the reason printed, when it cannot.
bool firstBytes(const char* path, const char* what, IMAGE_DATAS& im, std::vector<char>& rgba)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar gen %s: cannot read '%s'\n", what, path);
        return false;
    }
    std::vector<char> file;
    char buf[65536];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + k);
    std::fclose(f);
    // The reader's return value decides, not the presence of pixels: a refused file may still
    // leave a buffer in im.data, which is why the failure path frees it too.
    if (file.empty() || !_READ_PNG_FROM_MEM(file.data(), (int)file.size(), &im, 0, 255)) {
        std::free(im.data);
        im.data = nullptr;
        std::fprintf(stderr, "kestomar gen %s: '%s' is not a PNG image\n", what, path);
        return false;
    }
    // The buffer starts zeroed, so the second to fourth bytes of each pixel stay 0 unless the
    // caller fills them. The size is computed in size_t, since X * Y * 4 can pass the range of an
    // int.
    rgba.assign((size_t)im.X * im.Y * 4, 0);
    // A grey image has one byte a pixel and any other has four, hence the two source indices.
    // Pixel 5 of a grey image comes from byte 5, that of a colour image from byte 20; both land in
    // rgba[20].
    for (size_t i = 0; i < (size_t)im.X * im.Y; i++) rgba[4 * i] = (char)im.data[im.Grey ? i : 4 * i];
    std::free(im.data);
    im.data = nullptr;
    return true;
}

// Items are read left to right and added to one field, and the first bad item ends the loop with
// its status: 2 for a malformed item, 1 for a bad number or a full table. The mesh is calculated
// only when the whole list was accepted, and each way out after the allocation passes the delete
// at the end.
int gen_metaballs(int argc, char** argv)
{
    // argv: metaballs LEVEL CELL OUT ITEM...
    float lc[2];
    if (!numbers(argv + 1, 2, lc, "metaballs")) return 1;
    const char* out = argv[3];
    CMetaballs* m = new CMetaballs;
    m->VertexBuffer = 0;
    m->SetEquipotentielle(lc[0], 1.0f);
    m->cell = lc[1];
    int status = 0;
    for (int i = 4; i < argc && status == 0;) {
        const bool ball = std::strcmp(argv[i], "ball") == 0, hole = std::strcmp(argv[i], "hole") == 0,
                   tube = std::strcmp(argv[i], "tube") == 0;
        // A tube takes two end points and two radii, 8 numbers; a ball or hole takes a centre and
        // a radius, 4.
        const int count = tube ? 8 : 4;
        // The last number of the item sits at i + count and must lie inside argv. For a ball at
        // index 4 the numbers are at 5 to 8, so argc must be at least 9. This test has to come
        // before numbers(), which does not know where argv ends.
        if ((!ball && !hole && !tube) || i + count >= argc) {
            std::fprintf(stderr, "kestomar gen metaballs: '%s' is not an item (ball X Y Z R, hole X Y Z R, tube AX AY AZ BX BY BZ RA RB)\n%s",
                         argv[i], GEN_USAGE);
            status = 2;
            break;
        }
        float v[8];
        if (!numbers(argv + i + 1, count, v, "metaballs")) {
            status = 1;
            break;
        }
        bool added;
        if (tube)
            added = m->AddMetaballTube(CVector{v[0], v[1], v[2]}, CVector{v[3], v[4], v[5]}, v[6], v[7]);
        else if (ball)
            added = m->AddMetaball(CVector{v[0], v[1], v[2]}, v[3]);
        else
            added = m->SubMetaball(CVector{v[0], v[1], v[2]}, v[3]);
        if (!added) {
            std::fprintf(stderr, "kestomar gen metaballs: more than %d balls or tubes\n", CMetaballs::MAX_PRIMITIVES);
            status = 1;
        }
        // Steps over the keyword and its numbers: a ball at index 4 is followed by the next item
        // at 9, a tube by one at 13.
        i += count + 1;
    }
    if (status == 0) {
        if (m->nBalls == 0 && m->nTubes == 0) {
            std::fprintf(stderr, "kestomar gen metaballs: no ball, hole or tube given\n");
            // The comparisons are negated so that a NaN, which compares false with everything, is
            // refused along with zero and negative values.
            status = 2;
        } else if (!(m->level > 0.0f) || !(m->cell > 0.0f)) {
            std::fprintf(stderr, "kestomar gen metaballs: LEVEL and CELL must be above 0\n");
            status = 1;
        } else {
            // A result of 0 cells means that the grid was refused as too large, not that the
            // surface is empty. An empty surface is handled by report().
            const int cells = m->Calculate();
            if (cells == 0) {
                std::fprintf(stderr, "kestomar gen metaballs: the grid of CELL %g around these balls is too large\n", m->cell);
                status = 1;
            } else {
                std::printf("cells %d\n", cells);
                // The mesh is a member of the generator, so report() must run before Free() and
                // the object is not deleted on its own.
                status = report(&m->Object, out, "kestomar gen metaballs");
            }
            m->Free();
        }
    }
    delete m;
    return status;
}

// Polygonises a cube of N x N x N bytes read raw from FILE. All arguments are checked before the
// file is opened, because the cube can take about two gigabytes.
int gen_volume(char** argv)
{
    // argv: volume FILE N LEVEL STEP OUT
    const char* path = argv[1];
    char* end = nullptr;
    const long n = std::strtol(argv[2], &end, 10);
    // An empty word and trailing characters are refused, and a number too long for strtol
    // saturates and fails the range test. At the upper limit, 1290 cubed is 2,146,689,000, which
    // still fits a signed 32-bit int; 1291 cubed does not.
    if (!*argv[2] || *end || n < 3 || n > 1290) {
        std::fprintf(stderr, "kestomar gen volume: N must be a whole number from 3 to 1290, not '%s'\n", argv[2]);
        return 1;
    }
    float ls[2];
    if (!numbers(argv + 3, 2, ls, "volume")) return 1;
    if (!(ls[1] > 0.0f)) {
        std::fprintf(stderr, "kestomar gen volume: STEP must be above 0\n");
        return 1;
    }
    // The grid's samples along a side, as the polygoniser counts them (checked before the file is
    // read, which may be gigabytes).
    const double side = std::trunc((float)(n - 2) / ls[1]) + 1.0;
    // With N 66 and STEP 0.5, side is 64 / 0.5 + 1 = 129, or 2,146,689 samples. The product is
    // taken in double, so a tiny STEP gives a huge value that fails the test instead of an integer
    // overflow.
    if (side * side * side > (double)CVolum::MAX_SAMPLES) {
        std::fprintf(stderr, "kestomar gen volume: a grid of STEP %g over %ld voxels is too large (%.0f samples a side)\n",
                     ls[1], n, side);
        return 1;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kestomar gen volume: cannot read '%s'\n", path);
        return 1;
    }
    const size_t size = (size_t)n * (size_t)n * (size_t)n;
    std::vector<unsigned char> data(size);
    const size_t got = std::fread(data.data(), 1, size, f);
    // Reading one byte past the expected size tells a longer file from an exact one, so a wrong N
    // is refused in both directions.
    const bool longer = std::fgetc(f) != EOF;
    std::fclose(f);
    if (got != size || longer) {
        std::fprintf(stderr, "kestomar gen volume: '%s' does not hold %ld x %ld x %ld bytes\n", path, n, n, n);
        return 1;
    }
    CVolum v;
    // The vector is declared before v and so outlives it; the voxels stay valid through Init and
    // Calculate.
    v.SetVolum(data.data(), (int)n);
    v.SetEquipotentielle(ls[0], 0.0f);
    v.step = ls[1];
    v.Init();
    std::printf("cells %d\n", v.Calculate());
    const int status = report(&v.Object, argv[5], "kestomar gen volume");
    v.Free();
    return status;
}

int gen_surface(char** argv)
{
    // argv: surface FORMULA LEVEL CELL OUT
    float lc[2];
    if (!numbers(argv + 2, 2, lc, "surface")) return 1;
    const long long side = CSurfaces::SamplesPerAxis(lc[1]);
    // At least two samples are needed along an axis to form a cell. The factors are converted to
    // double first, since the cube of a long long side could overflow.
    if (side < 2 || (double)side * (double)side * (double)side > (double)CSurfaces::MAX_SAMPLES) {
        // The smallest usable CELL is worked out from the limit: the cube root of 2^27 is 512, and
        // 32 / 511 gives about 0.0626.
        std::fprintf(stderr, "kestomar gen surface: a grid of CELL %g is too large (at most 2^27 samples: CELL from about %.4f on)\n",
                     lc[1], 32.0 / (std::cbrt((double)CSurfaces::MAX_SAMPLES) - 1));
        return 1;
    }
    CSurfaces* s = new CSurfaces;
    s->SetEquipotentielle(lc[0], 0.01f);
    s->cell = lc[1];
    std::vector<std::string> messages;
    // Init compiles the formula; the compiler's messages are printed one a line.
    if (!s->Init(argv[1], "", &messages)) {
        std::fprintf(stderr, "kestomar gen surface: the formula does not compile:\n");
        for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
        delete s;
        return 1;
    }
    s->VertexBuffer = 0;
    const int cells = s->Calculate();
    int status;
    // A formula can compile and still stop while it is evaluated, which shows only after
    // Calculate. The mesh is then dropped without a report, and the error is cleared after its
    // text has been printed so that it does not remain set.
    if (const char* e = SCRIPT_RUNTIME_ERROR.load()) {
        std::fprintf(stderr, "kestomar gen surface: the formula stopped: %s\n", e);
        ClearScriptRuntimeError();
        status = 1;
    } else {
        std::printf("cells %d\n", cells);
        status = report(&s->Object, argv[4], "kestomar gen surface");
    }
    s->Free();
    delete s;
    return status;
}

int gen_outline(char** argv)
{
    // argv: outline MASK.png GRID TYPE OUT
    char* end = nullptr;
    const long grid = std::strtol(argv[2], &end, 10);
    // This result must be saved before the next strtol, which overwrites end.
    const bool gridOk = *argv[2] && !*end;
    const long type = std::strtol(argv[3], &end, 10);
    if (!gridOk || !*argv[3] || *end || type < 0 || type > 7) {
        std::fprintf(stderr, "kestomar gen outline: GRID must be a whole number and TYPE one from 0 to 7\n");
        return 1;
    }
    IMAGE_DATAS im{};
    std::vector<char> rgba;
    if (!firstBytes(argv[1], "outline", im, rgba)) return 1;
    // A grid that is not positive or is wider than the mask counts as an empty outline with status
    // 0. The test also ensures that the cast of grid to int below loses nothing.
    if (grid < 1 || grid > im.X || grid > im.Y) {
        std::printf("empty\n");
        return 0;
    }
    CObject3D* o = Marching2D(rgba.data(), im.X, im.Y, (int)grid, 0, (int)type);
    if (!o) {
        std::printf("empty\n");
        return 0;
    }
    const int status = report(o, argv[4], "kestomar gen outline");
    // Unlike the other generators' meshes, this one is handed over as a separate object, so its
    // contents are freed and then the object itself.
    o->Free();
    delete o;
    return status;
}

int gen_terrain(int argc, char** argv)
{
    // argv: terrain HEIGHTS.png OUT [COLOUR.png]
    IMAGE_DATAS im{};
    std::vector<char> rgba;
    if (!firstBytes(argv[1], "terrain", im, rgba)) return 1;
    const bool coloured = argc == 4;
    // With 8 x 8 pixels of four bytes a height pixel, a side of 1024 gives a map of 8192 x 8192,
    // or 268,435,456 bytes. A side of 4096 would need 2^32 bytes.
    const int side = coloured ? COLOURED_TERRAIN_SIDE : TERRAIN_SIDE;
    if (im.X > side || im.Y > side) {
        std::fprintf(stderr, "kestomar gen terrain: '%s' is %d x %d pixels; at most %d x %d%s\n", argv[1], im.X, im.Y, side,
                     side, coloured ? " with a colour map" : "");
        return 1;
    }
    // The grey value in red, green and blue, alpha 255, as the land command prepares it.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i + 1] = rgba[i + 2] = rgba[i];
        rgba[i + 3] = (char)255;
    }
    landscape_generator g;
    // The generator is given the vector's own memory, so rgba must stay alive and unresized until
    // generate() returns, and it is not to be freed through g.image.
    g.image.data = (unsigned char*)rgba.data();
    g.image.X = im.X;
    g.image.Y = im.Y;
    CObject3D* o = coloured ? g.generate(0, 0, 0, 1) : g.generate(0, 1, 2, 0);
    int status = report(o, argv[2], "kestomar gen terrain");
    if (coloured) {
        // SAVE_PNG's outcome is taken from the shared image report, which is cleared first so that
        // an older failure is not mistaken for this one. A failed map gives status 1 even when the
        // mesh was written.
        IMAGE_ClearReport();
        SAVE_PNG(argv[3], &g.colourmap, 2);
        if (IMAGE_LastReport().kind != IMAGE_FINE) {
            std::fprintf(stderr, "kestomar gen terrain: cannot write '%s'\n", argv[3]);
            status = 1;
        }
        std::free(g.colourmap.data);
    }
    o->Free();
    delete o;
    return status;
}

// Borrows the global Scene to run the editor's populate command on two meshes from files. Both
// meshes stay owned by this function, while the result belongs to the scene and must be written
// before the scene is cleaned.
int gen_populate(char** argv)
{
    // argv: populate TARGET COPY OUT
    CObject3D* target = cli_read_record(argv[1], "kestomar gen populate");
    if (!target) return 1;
    CObject3D* copy = cli_read_record(argv[2], "kestomar gen populate");
    if (!copy) {
        ReleaseObject(target);
        return 1;
    }
    // A scene holding the target as world object 0; the table starts where a fresh editor's does.
    Scene.Clean();
    Scene.WorldObjects[0] = target;
    Scene.NbWorldObjects = 1;
    initrandom();
    // Failure is the default; only a completed write sets 0, so the branches that refuse just
    // print their reason.
    int status = 1;
    if (copy->nFaces == 0 || target->nFaces == 0) {
        std::fprintf(stderr, "kestomar gen populate: '%s' has no faces\n", copy->nFaces == 0 ? argv[2] : argv[1]);
    } else if (GeneratePopulated(0, 0, copy) != 1 || Scene.AddedObjects[Scene.NbAddedObjects - 1]->nFaces == 0) {
        // No grid point met the target (a copy wider than it): an empty object is no result.
        std::fprintf(stderr, "kestomar gen populate: nothing was placed\n");
    } else {
        CObject3D* r = Scene.AddedObjects[Scene.NbAddedObjects - 1];
        // The result holds whole copies, so dividing the faces gives their number: 120 faces from
        // a 12-face copy are 10 copies. The first branch has already ruled out a copy without
        // faces, hence no division by zero.
        std::printf("copies %d\nfaces %d\n", r->nFaces / copy->nFaces, r->nFaces);
        status = cli_write_record(r, argv[3], "kestomar gen populate") ? 0 : 1;
    }
    // The target is taken out of its slot before Clean, so that it is released once, by
    // ReleaseObject below.
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.Clean();
    ReleaseObject(target);
    ReleaseObject(copy);
    return status;
}

int gen_probe(int argc, char** argv)
{
    // argv: probe PROBE.png OUT [panorama]
    const bool panorama = argc == 4;
    if (panorama && std::strcmp(argv[3], "panorama") != 0) {
        std::fprintf(stderr, "kestomar gen probe: '%s' is not 'panorama'\n%s", argv[3], GEN_USAGE);
        return 2;
    }
    // The layout from the image's sizes; the generators read the file again themselves. A file
    // that is no image is named so (the PNG reader's substitute picture was measured instead).
    IMAGE_DATAS im{nullptr, 0, 0, 0, 0};
    int face = 0, layout = 0;
    if (!cli_read_image(argv[1], &im)) return 1;
    layout = ProbeLayout(im.X, im.Y, &face);
    std::free(im.data);
    if (layout == 0) {
        std::fprintf(stderr, "Sizes not matching for Probe Image Load\n");
        return 1;
    }
    std::printf("layout %s\nface %d\n", layout == 1 ? "vertical" : "horizontal", face);
    const std::string out = argv[2];
    Scene.Clean();
    // The generators put their results in Scene, which is why it is cleaned before the call and
    // again after the files are written.
    const int r = panorama ? GenerateFromProbeCyl(argv[1]) : GenerateFromProbe(argv[1]);
    int status = r == 1 ? 0 : 1;
    if (r == 0) std::fprintf(stderr, "Sizes not matching for Probe Image Load\n");
    // The scene was empty: the faces are in slots 0 to 5, the panorama in slot 0.
    for (int k = 0; r == 1 && status == 0 && k < (panorama ? 1 : 6); k++) {
        const InfoTexture& t = Scene.Textures[k];
        // With OUT "sky" the faces become sky-0.png to sky-5.png and the mesh sky.rec; the
        // panorama is the single file sky.png.
        const std::string name = panorama ? out + ".png" : out + "-" + std::to_string(k) + ".png";
        // The image borrows the texture's pixels from the scene and must not free them. The first
        // failed write ends the loop and also skips the mesh.
        if (!cli_write_png_atomically(IMAGE_DATAS{t.pixels, t.width, t.height, 0, 0}, name.c_str(), "kestomar gen probe"))
            status = 1;
    }
    if (r == 1 && status == 0 && !panorama &&
        !cli_write_record(Scene.WorldObjects[Scene.NbWorldObjects - 1], (out + ".rec").c_str(), "kestomar gen probe"))
        status = 1;
    Scene.Clean();
    return status;
}

}  // namespace

int cli_gen(int argc, char** argv)
{
    // Here argv[0] is "gen" and argv[1] the generator. Handlers get argv moved on by one, so their
    // argv[0] is the generator's name, and those with optional words get argc reduced to match:
    // terrain with a colour map arrives as 5 and is passed on as 4. A wrong number of words falls
    // through to the usage text.
    if (argc >= 5 && std::strcmp(argv[1], "metaballs") == 0) return gen_metaballs(argc - 1, argv + 1);
    if (argc == 7 && std::strcmp(argv[1], "volume") == 0) return gen_volume(argv + 1);
    if (argc == 6 && std::strcmp(argv[1], "surface") == 0) return gen_surface(argv + 1);
    if (argc == 6 && std::strcmp(argv[1], "outline") == 0) return gen_outline(argv + 1);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "terrain") == 0) return gen_terrain(argc - 1, argv + 1);
    if (argc == 5 && std::strcmp(argv[1], "populate") == 0) return gen_populate(argv + 1);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "probe") == 0) return gen_probe(argc - 1, argv + 1);
    std::fputs(GEN_USAGE, stderr);
    return 2;
}
