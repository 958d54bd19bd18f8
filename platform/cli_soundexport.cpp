// `kestomar sound export`: one object record as world object 0 of the edited scene, seen as
// `render shot` sees it, exported still or turning about y by the animation exports.
#include "platform/cli.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "io/exportfile.h"
#include "media/animexport.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"
#include "softrender/shot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr float EXPORT_RADIUS = 10.0f;  // the object's size: the exports cut faces nearer than 2

bool wholeNumber(const char* text, long lo, long hi, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = (int)v;
    return true;
}

}  // namespace

// The placed object about the origin at EXPORT_RADIUS, face normals from the new corners, and the
// camera of the shot on the device, the window W x H.
void cli_place_for_triangles(CObject3D* o, int width, int height) {
    ShotPlace(o);
    const ShotCamera placed = ShotCameraOf(o, vmake(0, 0, -1));
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok = vscale(vsub(o->Vertices[i].Calc, placed.centre), EXPORT_RADIUS / placed.radius);
        o->Vertices[i].Norm = o->Vertices[i].NormCalc;
    }
    for (int f = 0; f < o->nFaces; f++) FaceNormalePrecalcBase(&o->Faces[f], o);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Mode &= ~0x300;
    o->Calculate();
    const ShotCamera c = ShotCameraOf(o, vmake(0, 0, -1));
    Render.SecondaryActive = -1;  // the window is the surface: no device was opened
    Render.WindowWidth = width;
    Render.WindowHeight = height;
    Render.Focal = 0.4f * (float)width;  // the editor's focal length for its window width
    Render.Near = c.znear;
    Render.Far = c.zfar;
    Camera = c.eye;
    Target = c.centre;
    Scene.Clean();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
}

namespace {

// N keys of one turn about y at speed 100; the camera tracks hold the present camera.
void spin(int keys) {
    TAG_ANIM_CAMERA = 1;
    ANIM_SetNbFrames(keys);
    Anim.speed = 100;
    for (int k = 0; k <= keys; k++) {
        Anim.positionKeys[0][k] = vmake(0, 0, 0);
        Anim.rotationKeys[0][k] = vmake(0, 360.0f * (float)k / (float)keys, 0);
    }
}

long long fileBytes(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? (long long)st.st_size : -1;
}

}  // namespace

int cli_sound_export(int argc, char** argv) {
    // argv: export KIND MESH OUT [W H] [--spin N]
    std::vector<const char*> plain;
    int keys = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--spin") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kestomar sound export: --spin needs a key count N\n");
                return 2;
            }
            if (!wholeNumber(argv[++i], 2, 1000, &keys)) {
                std::fprintf(stderr, "kestomar sound export: N must be a whole number from 2 to 1000, not '%s'\n", argv[i]);
                return 1;
            }
        } else {
            plain.push_back(argv[i]);
        }
    }
    if (plain.size() != 3 && plain.size() != 5) {
        std::fprintf(stderr, "usage: kestomar sound export tri|swf|pack MESH OUT [W H] [--spin N]\n");
        return 2;
    }
    const std::string kind = plain[0];
    if (kind != "tri" && kind != "swf" && kind != "pack") {
        std::fprintf(stderr, "kestomar sound export: the kind must be tri, swf or pack, not '%s'\n", kind.c_str());
        return 2;
    }
    int width = 320, height = 200;
    if (plain.size() == 5 && (!wholeNumber(plain[3], 1, 4096, &width) || !wholeNumber(plain[4], 1, 4096, &height))) {
        std::fprintf(stderr, "kestomar sound export: W and H must be whole numbers from 1 to 4096, not '%s' '%s'\n",
                     plain[3], plain[4]);
        return 1;
    }
    CObject3D* o = cli_read_record(plain[1], "kestomar sound export");
    if (!o) return 1;
    std::unique_ptr<CObject3D> owned(o);
    if (o->nVertices < 1 || o->nFaces < 1) {
        std::fprintf(stderr, "kestomar sound export: '%s' holds no face to export\n", plain[1]);
        o->Free();
        return 1;
    }
    const char* out = plain[2];
    TAG_ANIM_EXECUTESCRIPT = 0;  // no scene script on the command line
    bool done;
    if (kind == "pack") {
        std::unique_ptr<RayShot> shot(new RayShot(o));
        TRI_screen_x = RENDERX = width;
        TRI_screen_y = RENDERY = height;
        // The editor's focal length for this width, as the triangle exports take it: the shot's,
        // for its 512-pixel window, narrowed a small export's view to its middle.
        Render.Focal = 0.4f * (float)width;
        Scene.WorldAnimated[0] = 1;
        if (keys) spin(keys);
        done = ANIM_ExportVIDEO(out, width, height, 0);
        ANIM_SetNbFrames(0);
    } else {
        cli_place_for_triangles(o, width, height);
        Scene.WorldAnimated[0] = 1;
        if (keys) spin(keys);
        done = kind == "tri" ? ANIM_ExportPretADrawing(out, width, height) : ANIM_ExportPretADrawingSWF(out, width, height);
        ANIM_SetNbFrames(0);
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
    }
    o->Free();
    if (!done) {
        std::fprintf(stderr, "kestomar sound export: could not write '%s'\n", out);
        return 1;
    }
    std::printf("frames %d\ntriangles %lld\nbytes %lld\n", ANIM_EXPORT_STATS.frames, ANIM_EXPORT_STATS.triangles,
                fileBytes(out));
    return 0;
}
