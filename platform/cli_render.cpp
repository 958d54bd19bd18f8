// `kestomar render`: draws stored meshes with the render device on a headless window, and builds
// the visibility tables and bakes the lightmaps of a scene made of stored meshes.
#include "platform/cli.h"

#include "core/framestate.h"
#include "editor/illumination.h"
#include "editor/init.h"
#include "editor/probes.h"
#include "editor/sceneload.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/app.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"
#include "scene/lightmapworkers.h"
#include "scene/stencilframe.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"
#include "softrender/shot.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const RENDER_USAGE =
    "usage: kestomar render shot MESHFILE OUT.png [--from x|-x|y|-y|z|-z]\n"
    "       kestomar render soft MESHFILE OUT.png\n"
    "       kestomar render ray MESHFILE OUT.png [color|flat|depth|normals|mapping] [THREADS]\n"
    "       kestomar render pvs BASE OBJECT... [--light X,Y,Z,RANGE]... [--sun DX,DY,DZ]\n"
    "       kestomar render lightmaps OUTDIR OBJECT... [--light X,Y,Z,RANGE]... [--sun DX,DY,DZ]\n"
    "                                 [--threads N] [--size S]\n"
    "       kestomar render scene OUT.png OBJECT... [--light X,Y,Z,RANGE]... [--sun DX,DY,DZ]\n"
    "                             [--eye X,Y,Z] [--target X,Y,Z] [--size W,H] [--method M] [--no-shadows]\n"
    "                             [--carry K,RANGE]... [--spot K,RANGE]...\n"
    "       kestomar render probe SCENE X Y Z OUT.png [--reflection DX DY DZ] [--cross CROSS.png]\n";

// The side the camera looks from: a unit axis from "x", "-x", "y", "-y", "z" or "-z".
bool side_of(const char* text, CVector* side) {
    static const struct {
        const char* name;
        float x, y, z;
    } SIDES[] = {{"x", 1, 0, 0}, {"-x", -1, 0, 0}, {"y", 0, 1, 0}, {"-y", 0, -1, 0}, {"z", 0, 0, 1}, {"-z", 0, 0, -1}};
    for (const auto& s : SIDES)
        if (std::strcmp(text, s.name) == 0) {
            side->Init(s.x, s.y, s.z);
            return true;
        }
    return false;
}

// The stored object of a render command; null, said, when it cannot be read or has no face.
CObject3D* read_drawable(const char* meshPath) {
    CObject3D* o = cli_read_record(meshPath, "kestomar render");
    if (o && (o->nVertices < 1 || o->nFaces < 1)) {
        std::fprintf(stderr, "kestomar render: '%s' holds no face to draw\n", meshPath);
        o->Free();
        delete o;
        return nullptr;
    }
    return o;
}

int render_shot(const char* meshPath, const char* outPath, const CVector& side) {
    CObject3D* o = read_drawable(meshPath);
    if (!o) return 1;
    if (!OpenHeadlessWindow(SHOT_SIZE, SHOT_SIZE)) {
        std::fprintf(stderr, "kestomar render: no OpenGL context (EGL surfaceless Mesa)\n");
        o->Free();
        delete o;
        return 1;
    }
    C3DAPIBASE& R = Render;
    if (R.InitVideoWindowed(SHOT_SIZE, SHOT_SIZE, 0) != 1) {
        std::fprintf(stderr, "kestomar render: the render device could not start\n");
        o->Free();
        delete o;
        return 1;
    }

    ShotPlace(o);
    const ShotCamera cam = ShotCameraOf(o, side);
    const float radius = cam.radius;
    const CVector eye = cam.eye;

    CVertexBuffer* vb = new CVertexBuffer;
    vb->CreateFrom2(o, VB_POSITIONS | VB_TEXCOO0 | VB_NORMALS | VB_WORLD | VB_GL);  // vertex-lit layout 5

    CMatrix view = cam.view;
    R.Focal = cam.focal;
    R.Near = cam.znear;
    R.Far = cam.zfar;
    R.LoadViewMatrix(view);
    R.LoadWorldMatrixId();
    R.SetViewport(0, 0, SHOT_SIZE, SHOT_SIZE);
    R.SetProjection();

    R.SetParams(10, 1);  // vertex lighting
    R.SetParams(15, 0);  // no specular: the plain lit effect
    R.SetAmbient(SHOT_AMBIENT, SHOT_AMBIENT, SHOT_AMBIENT);
    R.SetLightPoint(0, eye, 1.0f, 1.0f, 1.0f, 1.0f, 100.0f * radius);
    R.EnableLight(0);
    R.NumberOfLights = 1;
    unsigned char white[16 * 16 * 4];
    std::memset(white, 255, sizeof(white));
    int tex = R.AddTexture(16, 16, white, 16, 16, 0);
    R.SetTexture(tex);

    R.BEGIN();
    const float* clear = SHOT_CLEAR;
    R.ClearVideoAndZBuffer(clear[0], clear[1], clear[2], 1.0f);
    R.SetVertexBuffer(vb);
    R.SetEffect(nullptr);
    R.DrawVertexBuffer();
    R.END();
    int triangles = R.Counters[1];
    const char* effect = "none";
    for (CBuiltinEffect* b = BUILTIN; b->effect; b++)
        if (b->effect == R.BoundEffect) effect = b->name;

    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    unsigned char* pixels = R.GetScreenRAW(&image);
    int status = 0;
    // Pixels the mesh covers: every pixel not of the clear colour (the lit surface is grey, the
    // clear colour bluish, so the two never meet).
    long visible = 0;
    if (pixels) {
        const int bpp = 4;  // the window is read as RGBA
        unsigned char bg[3];
        for (int c = 0; c < 3; c++) bg[c] = (unsigned char)std::lround(clear[c] * 255.0f);
        for (long i = 0; i < (long)image.X * image.Y; i++) {
            const unsigned char* p = pixels + i * bpp;
            if (std::abs(p[0] - bg[0]) > 1 || std::abs(p[1] - bg[1]) > 1 || std::abs(p[2] - bg[2]) > 1) visible++;
        }
    }
    if (!pixels) {
        std::fprintf(stderr, "kestomar render: the window could not be read back\n");
        status = 1;
    } else {
        // The writer replaces the file whole through a temporary one; its report tells a failure (a
        // folder of that name exists, and answered as the file).
        IMAGE_ClearReport();
        QUICKSAVE_PNG(outPath, &image, 1);
        std::free(pixels);
        if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN || !FichierExistant(outPath)) {
            std::fprintf(stderr, "kestomar render: cannot write '%s'\n", outPath);
            status = 1;
        }
    }
    if (status == 0) {
        std::printf("size %d %d\n", SHOT_SIZE, SHOT_SIZE);
        std::printf("triangles %d\n", triangles);
        std::printf("effect %s\n", effect);
        std::printf("visible %ld\n", visible);
    }
    FreeVB(vb);
    o->Free();
    delete o;
    return status;
}

// A whole number within lo..hi; false for anything else.
bool parse_count(const char* text, int lo, int hi, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < lo || v > hi) return false;
    *out = (int)v;
    return true;
}

// The stored object drawn by the processor rasteriser, as `render shot` sees it from -z.
int render_soft(const char* meshPath, const char* outPath) {
    CObject3D* o = read_drawable(meshPath);
    if (!o) return 1;
    ShotPlace(o);
    ShotDevice(Render, ShotCameraOf(o, vmake(0, 0, -1)));
    std::vector<unsigned char> pixels((size_t)SHOT_SIZE * SHOT_SIZE * 4);
    const SoftShotResult r = SoftShot(o, Render, pixels.data());
    Render.NumberOfLights = 0;
    o->Free();
    delete o;
    if (!cli_write_png_atomically(IMAGE_DATAS{pixels.data(), SHOT_SIZE, SHOT_SIZE, 0, 0}, outPath, "kestomar render"))
        return 1;
    std::printf("size %d %d\n", SHOT_SIZE, SHOT_SIZE);
    std::printf("triangles %d\n", r.triangles);
    std::printf("drawn %d\n", r.drawn);
    std::printf("covered %ld\n", r.covered);
    return 0;
}

// The stored object raytraced in one mode on the scene of `render shot` (RayShot).
int render_ray(int argc, char** argv) {
    static const struct {
        const char* name;
        bool (*render)(const char*);
    } MODES[] = {{"color", function_raytracing_rendering},        {"flat", function_raytracing_rendering_color_single},
                 {"depth", function_raytracing_rendering_zbuffer}, {"normals", function_raytracing_rendering_normals},
                 {"mapping", function_raytracing_rendering_mapping}};
    int mode = 0;
    if (argc >= 5) {
        mode = -1;
        for (int m = 0; m < 5; m++)
            if (std::strcmp(argv[4], MODES[m].name) == 0) mode = m;
        if (mode < 0) {
            std::fprintf(stderr, "kestomar render ray: unknown mode '%s' (color, flat, depth, normals or mapping)\n", argv[4]);
            return 2;
        }
    }
    int threads = std::min(getNumCores(), RAY_MAX_THREADS);
    if (argc == 6 && !parse_count(argv[5], 1, RAY_MAX_THREADS, &threads)) {
        std::fprintf(stderr, "kestomar render ray: bad THREADS '%s' (1 to %d)\n", argv[5], RAY_MAX_THREADS);
        return 1;
    }
    const char* meshPath = argv[2];
    CObject3D* o = read_drawable(meshPath);
    if (!o) return 1;
    bool ok = false;
    const auto start = std::chrono::steady_clock::now();
    {
        RAY_NBTH = threads;  // the shot's own passes run on the render's threads too
        RayShot scene(o);
        IMAGE_LogName as("kestomar render");
        ok = MODES[mode].render(argv[3]);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o->Free();
    delete o;
    if (!ok) {
        std::fprintf(stderr, "kestomar render: cannot write '%s'\n", argv[3]);
        return 1;
    }
    std::printf("size %d %d\n", SHOT_SIZE, SHOT_SIZE);
    std::printf("mode %s\n", MODES[mode].name);
    std::printf("threads %d\n", threads);
    std::printf("rays %ld\n", RAY_CAST_COUNT.load());
    std::printf("hits %ld\n", RAY_HIT_COUNT.load());
    std::printf("seconds %.3f\n", seconds);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Scenes of stored meshes, for the commands that build a scene's tables.

// The objects and lights of a scene given on the command line:
//   room=FILE, plain=FILE, ext=FILE   a world object of kind 0, 1 or 2: a stored object record whose
//                                     placement (as stored) gives its world positions; a room is
//                                     seen from inside (faces wound inwards), plain and exterior
//                                     objects from outside (wound outwards, as primitives are)
//   added=FILE@X,Y,Z                  an added object placed at X,Y,Z
//   --light X,Y,Z,RANGE               a white point light, attenuation 1, range above 0
//   --sun DX,DY,DZ                    the direction the day light travels
struct SceneArgs {
    struct Object {
        int kind;  // 0, 1, 2 world objects; -1 added
        std::string file;
        CVector at;
    };
    std::vector<Object> objects;
    std::vector<CVector> lights;
    std::vector<float> ranges;
    bool sun = false;
    CVector sunDirection;
};

// n numbers separated by commas, each a finite float.
bool parse_numbers(const char* text, int n, float* out) {
    std::string s = text;
    for (int i = 0; i < n; i++) {
        const size_t comma = s.find(',');
        if ((comma == std::string::npos) != (i == n - 1)) return false;
        if (!cli_parse_float(s.substr(0, comma).c_str(), &out[i])) return false;
        s = comma == std::string::npos ? "" : s.substr(comma + 1);
    }
    return true;
}

// Reads argv[first..argc): 0 when they describe a scene, 2 on wrong usage, 1 on a bad number
// (each with a message).
int parse_scene_args(int argc, char** argv, int first, SceneArgs& a) {
    for (int i = first; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--light" || arg == "--sun") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestomar render: %s needs its numbers\n", arg.c_str());
                return 2;
            }
            float v[4];
            const bool light = arg == "--light";
            if (!parse_numbers(argv[++i], light ? 4 : 3, v) || (light && !(v[3] > 0.0f)) ||
                (!light && v[0] == 0 && v[1] == 0 && v[2] == 0)) {
                std::fprintf(stderr, "kestomar render: bad %s '%s' (%s)\n", light ? "light" : "sun direction", argv[i],
                             light ? "X,Y,Z,RANGE with a range above 0" : "DX,DY,DZ, not all 0");
                return 1;
            }
            if (light) {
                a.lights.push_back(vmake(v[0], v[1], v[2]));
                a.ranges.push_back(v[3]);
            } else {
                a.sun = true;
                a.sunDirection = vmake(v[0], v[1], v[2]);
            }
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string kind = eq == std::string::npos ? arg : arg.substr(0, eq);
        static const char* const kinds[4] = {"room", "plain", "ext", "added"};
        int k = -1;
        for (int j = 0; j < 4; j++)
            if (kind == kinds[j]) k = j;
        if (k < 0 || eq == std::string::npos || eq + 1 >= arg.size()) {
            std::fprintf(stderr, "kestomar render: '%s' is no OBJECT (room=FILE, plain=FILE, ext=FILE or added=FILE@X,Y,Z)\n",
                         arg.c_str());
            return 2;
        }
        SceneArgs::Object o{k == 3 ? -1 : k, arg.substr(eq + 1), vmake(0, 0, 0)};
        if (k == 3) {
            const size_t at = o.file.rfind('@');
            if (at == std::string::npos || at == 0) {
                std::fprintf(stderr, "kestomar render: '%s' gives no place (added=FILE@X,Y,Z)\n", arg.c_str());
                return 2;
            }
            float v[3];
            if (!parse_numbers(o.file.substr(at + 1).c_str(), 3, v)) {
                std::fprintf(stderr, "kestomar render: bad place in '%s' (X,Y,Z)\n", arg.c_str());
                return 1;
            }
            o.at = vmake(v[0], v[1], v[2]);
            o.file.resize(at);
        }
        a.objects.push_back(o);
    }
    int world = 0, added = 0;
    for (const SceneArgs::Object& o : a.objects) (o.kind >= 0 ? world : added)++;
    if (world == 0) {
        std::fprintf(stderr, "kestomar render: no world object (room=FILE, plain=FILE or ext=FILE)\n");
        return 1;
    }
    if (world > SCENE_OBJECTS || added > SCENE_OBJECTS || (int)a.lights.size() > SCENE_LIGHT_BSPS) {
        std::fprintf(stderr, "kestomar render: at most %d world objects, %d added objects and %d lights\n", SCENE_OBJECTS,
                     SCENE_OBJECTS, SCENE_LIGHT_BSPS);
        return 1;
    }
    return 0;
}

// Fills the scene with the objects and the render device with the lights: 0, or 1 with a message
// when a record cannot be read. A world object's vertices become relative to the centre of its
// box in world positions, which becomes its position.
int load_scene(ZOR& z, const SceneArgs& a) {
    for (const SceneArgs::Object& s : a.objects) {
        CObject3D* o = cli_read_record(s.file.c_str(), "kestomar render");
        if (!o) return 1;
        if (o->nVertices < 1) {
            std::fprintf(stderr, "kestomar render: '%s' holds no vertex\n", s.file.c_str());
            o->Free();
            delete o;
            return 1;
        }
        if (s.kind < 0) {
            o->Coo = s.at;
            z.AddedObjects[z.NbAddedObjects++] = o;
            continue;
        }
        o->Calculate();
        CVector lo = o->Vertices[0].Calc, hi = lo;
        for (int i = 1; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            lo = vmake(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi = vmake(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        const CVector c = vmake(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z));
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            o->Vertices[i].Stok = vmake(p.x - c.x, p.y - c.y, p.z - c.z);
        }
        o->Coo = c;
        o->Rot = vmake(0, 0, 0);
        // A record holds an ordinary mesh, wound outwards; the scene keeps plain and exterior
        // world objects turned over, as its files store them.
        if (s.kind > 0) {
            CObject3D* turned = o->Inverse2();
            o->Free();
            delete o;
            o = turned;
        }
        o->CalculateNormals(-1);
        o->Status = s.kind;
        z.WorldObjects[z.NbWorldObjects++] = o;
    }
    for (size_t l = 0; l < a.lights.size(); l++) Render.SetLightPoint((int)l, a.lights[l], 1, 1, 1, 1, a.ranges[l]);
    Render.NumberOfLights = z.NbLights = (int)a.lights.size();
    if (a.sun) {
        z.DaylightPosition = a.sunDirection;
        z.DaylightPosition.Normalise();
    }
    return 0;
}

// Positions, links, partition and the shadow trees of the day light (with an exterior object) and
// of every light.
void prepare_scene(ZOR& z) {
    bool exterior = false;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        z.WorldObjects[i]->Calculate();
        exterior = exterior || z.WorldObjects[i]->Status == 2;
    }
    z.CalcLinks();
    z.Boxes(-1);
    if (exterior) z.CalculeBSPDayLight();
    for (int l = 0; l < Render.NumberOfLights; l++) z.CalculeBSPLight(l);
}

// A new scene on the render device of a 64 x 64 headless window; null, with a message, when there
// is no OpenGL context or the device does not start.
std::unique_ptr<ZOR> scene_on_device() {
    if (!OpenHeadlessWindow(64, 64)) {
        std::fprintf(stderr, "kestomar render: no OpenGL context (EGL surfaceless Mesa)\n");
        return nullptr;
    }
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    if (z->InitVideoWindowed(64, 64, 1.0f) != 1) {
        std::fprintf(stderr, "kestomar render: the render device could not start\n");
        return nullptr;
    }
    return z;
}

int render_pvs(int argc, char** argv) {
    SceneArgs args;
    const char* base = argv[2];
    int status = parse_scene_args(argc, argv, 3, args);
    if (status != 0) return status;
    std::unique_ptr<ZOR> z = scene_on_device();
    if (!z) return 1;
    status = load_scene(*z, args);
    if (status == 0) {
        prepare_scene(*z);
        z->CreatePVS(3, 100.0f);
        const int written = z->SavePVS(base);
        if ((written & 1) == 0) {
            std::fprintf(stderr, "kestomar render: the visibility files of '%s' could not be written\n", base);
            status = 1;
        } else if (!z->LoadPVS(base)) {
            std::fprintf(stderr, "kestomar render: the visibility files of '%s' could not be read back\n", base);
            status = 1;
        }
        if (status == 0) {
            int links = 0, visible = 0;
            for (int i = 0; i < z->NbWorldObjects; i++) links += z->ZoneNeighbours[i].NbNeighbours;
            for (long long e = 0; e < (long long)z->PVSSize * z->PVSSize; e++) visible += z->PVS[e] != 0;
            std::printf("world %d links %d\n", z->NbWorldObjects, links);
            std::printf("pvs %d visible %d\n", z->PVSSize, visible);
            if (z->ShadowGrid)
                std::printf("grid %d %d %d\n", z->ShadowGridSize[0], z->ShadowGridSize[1], z->ShadowGridSize[2]);
            else
                std::printf("grid none\n");
            char name[2048];
            if (PVSFileName(base, ".pvs", name, sizeof name)) std::printf("wrote %s\n", name);
            if ((written & 2) && PVSFileName(base, ".shd", name, sizeof name)) std::printf("wrote %s\n", name);
        }
    }
    Render.NumberOfLights = 0;
    z->RenderDevice = nullptr;
    z->Clean();
    return status;
}

// Bakes the lightmaps of the scene's world objects, reads every chart lightmap back from the cache
// and writes it as OUTDIR/lmNNNN.png.
int render_lightmaps(int argc, char** argv) {
    const std::string dir = argv[2];
    int threads = LightmapWorkerCount(getNumCores(), false), size = 16;
    std::vector<char*> rest(argv, argv + 3);
    for (int i = 3; i < argc; i++) {
        const bool t = std::strcmp(argv[i], "--threads") == 0, s = std::strcmp(argv[i], "--size") == 0;
        if (!t && !s) {
            rest.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kestomar render: %s needs its number\n", argv[i]);
            return 2;
        }
        if (t && !parse_count(argv[i + 1], 0, 1 << 20, &threads)) {
            std::fprintf(stderr, "kestomar render: bad --threads '%s' (0 or more)\n", argv[i + 1]);
            return 1;
        }
        if (s && !parse_count(argv[i + 1], 2, 256, &size)) {
            std::fprintf(stderr, "kestomar render: bad --size '%s' (2 to 256)\n", argv[i + 1]);
            return 1;
        }
        i++;
    }
    threads = std::min(threads, LM_MAX_THREADS);
    SceneArgs args;
    int status = parse_scene_args((int)rest.size(), rest.data(), 3, args);
    if (status != 0) return status;
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kestomar render: cannot make '%s': %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    std::unique_ptr<ZOR> z = scene_on_device();
    if (!z) return 1;
    z->LightmapSize = size;
    status = load_scene(*z, args);
    if (status == 0) {
        // The stored meshes are drawn flat: every world object takes lightmaps.
        for (int i = 0; i < z->NbWorldObjects; i++) {
            z->WorldSmoothing[i] = 0;
            z->WorldObjects[i]->Calculate();
        }
        z->CalcLinks();
        z->Boxes(-1);
        if (!z->CalculateLightmaps(threads)) status = 1;
    }
    if (status == 0) {
        const int count = Render.LightmapList->count;
        int pages = 0;
        LightmapAtlasReadback atlas;
        for (int n = 8; n < count && status == 0; n++) {
            int side = 0;
            unsigned char* texels = ReadLightmapTexels(&Render, n, &side, &atlas);
            if (!texels) continue;
            char name[32];
            std::snprintf(name, sizeof name, "/lm%04d.png", n);
            const std::string path = dir + name;
            IMAGE_DATAS image = {texels, side, side, 0, 0};
            IMAGE_ClearReport();
            QUICKSAVE_PNG(path.c_str(), &image, 1);
            std::free(texels);
            if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN || !FichierExistant(path.c_str())) {
                std::fprintf(stderr, "kestomar render: cannot write '%s'\n", path.c_str());
                status = 1;
            } else {
                pages++;
            }
        }
        if (status == 0) {
            std::printf("world %d charts %d lightmaps %d\n", z->NbWorldObjects, std::max(0, count - 8) / 8, count);
            std::printf("threads %d\n", threads);
            std::printf("pages %d\n", pages);
        }
    }
    Render.NumberOfLights = 0;
    Render.ReleaseLightmaps();
    z->RenderDevice = nullptr;
    z->Clean();
    return status;
}


// A light carried by added object K (--carry: a white point light, --spot: a spot along the
// object's local y axis), always on, half a unit above the top of the object's box.
struct CarriedArg {
    int object;
    float range;
    bool spot;
};

// Draws one view of the scene the way the editor's view pass does (shown objects marked, camera
// set, the scene's draw entry, then the lights carried by added objects and the flat objects) and
// writes the window as OUT.png; prints the frame's counts, one line per light pass in draw order
// and one per carried light drawn.
int render_scene(int argc, char** argv) {
    const std::string out = argv[2];
    int W = 512, H = 512, method = 0;
    bool shadows = true, eyeSet = false, targetSet = false;
    CVector eye = vmake(0, 0, 0), target = vmake(0, 0, 0);
    std::vector<CarriedArg> carried;
    std::vector<char*> rest(argv, argv + 3);
    for (int i = 3; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--no-shadows") {
            shadows = false;
            continue;
        }
        if (a != "--eye" && a != "--target" && a != "--size" && a != "--method" && a != "--carry" && a != "--spot") {
            rest.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "kestomar render: %s needs its value\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        float f[3];
        if (a == "--carry" || a == "--spot") {
            if (!parse_numbers(v, 2, f) || !(f[0] >= 0 && f[0] < SCENE_OBJECTS) || f[0] != std::floor(f[0]) || !(f[1] > 0)) {
                std::fprintf(stderr, "kestomar render: bad %s '%s' (K,RANGE: an added object's number from 0 and a range above 0)\n",
                             a.c_str(), v);
                return 1;
            }
            carried.push_back({(int)f[0], f[1], a == "--spot"});
        } else if (a == "--eye" || a == "--target") {
            if (!parse_numbers(v, 3, f)) {
                std::fprintf(stderr, "kestomar render: bad %s '%s' (X,Y,Z)\n", a.c_str(), v);
                return 1;
            }
            (a == "--eye" ? eye : target) = vmake(f[0], f[1], f[2]);
            (a == "--eye" ? eyeSet : targetSet) = true;
        } else if (a == "--size") {
            if (!parse_numbers(v, 2, f) || !(f[0] >= 16 && f[0] <= 4096 && f[1] >= 16 && f[1] <= 4096) ||
                f[0] != std::floor(f[0]) || f[1] != std::floor(f[1])) {
                std::fprintf(stderr, "kestomar render: bad --size '%s' (W,H, whole numbers 16 to 4096)\n", v);
                return 1;
            }
            W = (int)f[0];
            H = (int)f[1];
        } else if (!parse_count(v, 0, 3, &method)) {
            std::fprintf(stderr, "kestomar render: bad --method '%s' (0 stencil shadows, 1 single maps, 2 directional maps, 3 soft maps)\n", v);
            return 1;
        }
    }
    SceneArgs args;
    int status = parse_scene_args((int)rest.size(), rest.data(), 3, args);
    if (status != 0) return status;
    if (!OpenHeadlessWindow(W, H)) {
        std::fprintf(stderr, "kestomar render: no OpenGL context (EGL surfaceless Mesa)\n");
        return 1;
    }
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    if (z->InitVideoWindowed(W, H, 1.0f) != 1) {
        std::fprintf(stderr, "kestomar render: the render device could not start\n");
        return 1;
    }
    // The shadow-map frames draw their maps, reflections and blurs on the secondary surfaces,
    // sized for the window as the editor sizes them.
    int sizes[21][2];
    SecondarySurfaceSizes(W, H, sizes);
    const int surfaces = method != 0 ? 21 : 0;
    for (int k = 0; k < surfaces; k++)
        if (!Render.setupRenderTexture(k, sizes[k][0], sizes[k][1])) {
            std::fprintf(stderr, "kestomar render: the %d x %d surface %d could not be made\n", sizes[k][0], sizes[k][1],
                         SURFACE_SECONDARY + k);
            for (int j = 0; j < k; j++) Render.cleanRenderTexture(j);
            return 1;
        }
    status = load_scene(*z, args);
    // Each added object carries at most two lights, its first and its second.
    for (size_t c = 0; c < carried.size() && status == 0; c++) {
        const CarriedArg& k = carried[c];
        int before = 0;
        for (size_t d = 0; d < c; d++) before += carried[d].object == k.object;
        if (k.object >= z->NbAddedObjects) {
            std::fprintf(stderr, "kestomar render: --%s %d: the scene has no added object %d (%d added)\n",
                         k.spot ? "spot" : "carry", k.object, k.object, z->NbAddedObjects);
            status = 1;
        } else if (before >= 2) {
            std::fprintf(stderr, "kestomar render: added object %d carries at most two lights\n", k.object);
            status = 1;
        }
    }
    // The method's effects are built with the frame buffers; the maps are read at its level.
    z->shadowMethod = method;
    z->ShadowLevel = z->ShadowLevelMapPass = z->ShadowLevelLight = method == 0 ? z->ShadowLevel : method;
    // The carried lights' shadows the same way: stencil volumes, maps marked in the stencil, maps
    // sampled hard or soft (a spot's cone shows only with its map sampled).
    z->DynamicShadowMode = method;
    if (status == 0 && !Render.StencilAvailable && shadows) {
        std::fprintf(stderr, "kestomar render: the window has no stencil buffer for the shadows\n");
        status = 1;
    }
    if (status == 0) {
        prepare_scene(*z);
        PrepareFrameBuffers(*z);
        // The carried lights (after the buffers, whose build reads the objects' attribute text).
        for (size_t c = 0; c < carried.size(); c++) {
            const CarriedArg& k = carried[c];
            int before = 0;
            for (size_t d = 0; d < c; d++) before += carried[d].object == k.object;
            CObject3D* o = z->AddedObjects[k.object];
            CObjectLight& l = o->ObjectLights[before];
            l.Position = vmake(o->BoxCenter.x, o->BoxMin.y - 0.5f, o->BoxCenter.z);  // up is -y
            l.Color = CRGBA{1, 1, 1, 1};
            l.Attenuation = 1.0f;
            l.Range = k.range;
            l.Kind = k.spot ? 1 : 0;
            l.Quality = 8 + 1;  // always on (the first light), the medium map precision
        }
        // By default the camera stands above (the system's up is -y) and behind the world's centre.
        CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < z->NbWorldObjects; i++) {
            const float* b = z->WorldObjects[i]->Rare->BoxMinMax;
            lo = vmake(std::fmin(lo.x, b[0]), std::fmin(lo.y, b[2]), std::fmin(lo.z, b[4]));
            hi = vmake(std::fmax(hi.x, b[1]), std::fmax(hi.y, b[3]), std::fmax(hi.z, b[5]));
        }
        const CVector centre = vscale(vadd(lo, hi), 0.5f);
        const float radius = std::fmax(1.0f, 0.5f * std::sqrt(vdist2(lo, hi)));
        if (!targetSet) target = centre;
        if (!eyeSet) eye = vadd(centre, vmake(0, -0.9f * radius, -1.6f * radius));
        if (vdist2(eye, target) == 0) {
            std::fprintf(stderr, "kestomar render: the eye and the target are the same point\n");
            status = 1;
        }
        if (status == 0) {
            SetFrameView(*z, eye, target, W, H);
            for (int i = 0; i < z->NbWorldObjects; i++) {
                z->WorldShown[i] = z->WorldVisible[i];
                z->WorldFrame[i].FrameVisible = 1;
            }
            for (int n = 0; n < z->NbAddedObjects; n++) z->AddedShown[n] = z->AddedVisible[n];
            Render.BEGIN();
            Render.ClearVideoAndZBuffer(0.25f, 0.25f, 0.3f, 1.0f);
            Render.ClearStencilBuffer();
            // The exterior reflection first: the scene mirrored in an exterior object's plane.
            if (z->IsExteriorReflection()) {
                z->SetInverseCulling(true);
                z->Draw(eye, target, (float)W, (float)H, 0, false, false, false, false, 0, false);
                z->SetInverseCulling(false);
                CMatrix id;
                id.Id();
                Render.LoadReflectionMatrix(id);
                z->CloseGrugeReflection();
            }
            z->Draw(eye, target, (float)W, (float)H, 0, false, true, shadows, true, shadows ? 2 : 0, false);
            z->DrawDynamicLighting(shadows);
            z->DrawFlatAtEnd();
            Render.END();
            IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
            unsigned char* pixels = Render.GetScreenRAW(&image);
            if (!pixels) {
                std::fprintf(stderr, "kestomar render: the window could not be read back\n");
                status = 1;
            } else {
                if (!cli_write_png_atomically(image, out.c_str(), "kestomar render")) status = 1;
                std::free(pixels);
            }
        }
        if (status == 0) {
            int world = 0, added = 0;
            for (int i = 0; i < z->NbWorldObjects; i++) world += z->WorldFrame[i].FrameVisible != 0;
            for (int n = 0; n < z->NbAddedObjects; n++) added += z->AddedFrame[n].FrameVisible != 0;
            std::printf("size %d %d\n", W, H);
            std::printf("world %d added %d lights %d\n", z->NbWorldObjects, z->NbAddedObjects, (int)args.lights.size());
            std::printf("method %d\n", method);
            std::printf("drawn world %d added %d\n", world, added);
            for (const auto& pass : z->LightPassLog) std::printf("light %d shadowed %d\n", pass.first, pass.second);
            for (const auto& pass : z->DynamicPassLog) std::printf("dynamic %d shadowed %d\n", pass.first, pass.second);
        }
    }
    for (int k = 0; k < surfaces; k++) Render.cleanRenderTexture(k);
    Render.NumberOfLights = 0;
    z->RenderDevice = nullptr;
    z->Clean();
    return status;
}

// Three numbers from argv[at..at + 2]; false when one is not a finite number.
bool three_numbers(char** argv, int at, CVector* v) {
    float f[3];
    for (int k = 0; k < 3; k++) {
        char* end = nullptr;
        f[k] = std::strtof(argv[at + k], &end);
        if (end == argv[at + k] || *end || !std::isfinite(f[k])) return false;
    }
    *v = vmake(f[0], f[1], f[2]);
    return true;
}

// The probe or reflection texture of a scene read by the editor's loader on its headless window.
int render_probe(int argc, char** argv) {
    CVector pos, dir = vmake(0, 0, 0);
    bool reflection = false;
    const char* crossPath = nullptr;
    if (argc < 7 || !three_numbers(argv, 3, &pos)) {
        std::fputs(RENDER_USAGE, stderr);
        return 2;
    }
    for (int i = 7; i < argc; i++) {
        if (std::strcmp(argv[i], "--reflection") == 0 && i + 3 < argc && three_numbers(argv, i + 1, &dir)) {
            reflection = true;
            i += 3;
        } else if (std::strcmp(argv[i], "--cross") == 0 && i + 1 < argc) {
            crossPath = argv[++i];
        } else if (std::strcmp(argv[i], "--reflection") == 0) {
            std::fprintf(stderr, "kestomar render probe: --reflection takes three numbers DX DY DZ\n");
            return 2;
        } else if (std::strcmp(argv[i], "--cross") == 0) {
            std::fprintf(stderr, "kestomar render probe: --cross needs a value\n");
            return 2;
        } else {
            std::fprintf(stderr, "kestomar render probe: unexpected argument '%s'\n%s", argv[i], RENDER_USAGE);
            return 2;
        }
    }
    if (reflection && crossPath) {
        std::fprintf(stderr, "kestomar render probe: --cross goes with a probe, not --reflection\n");
        return 2;
    }
    if (reflection && !(dir.Norme2() > 0)) {
        std::fprintf(stderr, "kestomar render probe: the reflection's direction is zero\n");
        return 1;
    }
    // The start-up changes the current folder: the paths from the caller's.
    std::error_code e;
    const std::string scene = std::filesystem::absolute(argv[2], e).string(), out = std::filesystem::absolute(argv[6], e).string();
    const std::string cross = crossPath ? std::filesystem::absolute(crossPath, e).string() : std::string();
    struct stat st;
    FILE* f = stat(scene.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(scene.c_str(), "rb") : nullptr;
    if (!f) {
        std::fprintf(stderr, "kestomar render probe: cannot read %s\n", argv[2]);
        return 1;
    }
    std::fclose(f);
    EditRun run;
    run.headless = true;
    if (!AppStart(run) || !AppInit()) {
        AppKill();
        return 1;
    }
    if (!LoadSceneAction(scene.c_str())) {
        std::fprintf(stderr, "kestomar render probe: %s: %s\n", argv[2], LoadZORFailed.c_str());
        AppKill();
        return 1;
    }
    // The capture draws the lit view: a scene whose lighting was never computed would come out
    // black. Its lighting is computed first, as the rendered mode of a play computes it.
    if (Scene.RenderMode == 0) {
        ThreadDialog(nullptr);
        processing_world_illumination = 0;
        if (IlluminationResult == "Aborted.") {
            std::fprintf(stderr, "kestomar render probe: %s: the scene's lighting could not be computed\n", argv[2]);
            AppKill();
            return 1;
        }
        Scene.RenderMode = 1;
    }
    IMAGE_DATAS crossImage = {nullptr, 0, 0, 0, 0};
    const int slot = reflection ? CreateNewTextureReflection(-1, pos, dir, nullptr, 0)
                                : CreateNewTextureProbe(-1, pos, nullptr, 0, &crossImage);
    int status = 0;
    if (slot < 0) {
        std::fprintf(stderr, "kestomar render probe: no texture was made (no free texture slot or no capture surface)\n");
        status = 1;
    } else {
        const InfoTexture& t = Scene.Textures[slot];
        if (!reflection) std::printf("cross %d %d\n", crossImage.X, crossImage.Y);
        std::printf("size %d %d\n", t.width, t.height);
        if (!cli_write_png_atomically(IMAGE_DATAS{t.pixels, t.width, t.height, 0, 0}, out.c_str(), "kestomar render probe"))
            status = 1;
        crossImage.Alpha = 1;  // the cells beside the cross are transparent
        if (status == 0 && crossPath && !cli_write_png_atomically(crossImage, cross.c_str(), "kestomar render probe"))
            status = 1;
    }
    std::free(crossImage.data);
    AppKill();
    return status;
}
}  // namespace

int cli_render(int argc, char** argv) {
    if ((argc == 4 || argc == 6) && std::strcmp(argv[1], "shot") == 0) {
        CVector side;
        side.Init(0, 0, -1);
        if (argc == 6 && (std::strcmp(argv[4], "--from") != 0 || !side_of(argv[5], &side))) {
            std::fprintf(stderr, "kestomar render shot: expected --from x, -x, y, -y, z or -z, not '%s %s'\n", argv[4],
                         argv[5]);
            return 2;
        }
        return render_shot(argv[2], argv[3], side);
    }
    if (argc == 4 && std::strcmp(argv[1], "soft") == 0) return render_soft(argv[2], argv[3]);
    if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "ray") == 0) return render_ray(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "pvs") == 0) return render_pvs(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "lightmaps") == 0) return render_lightmaps(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "scene") == 0) return render_scene(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "probe") == 0) return render_probe(argc, argv);
    std::fputs(RENDER_USAGE, stderr);
    return 2;
}
