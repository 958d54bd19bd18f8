/*
 * Renders the scene from a point into an off-screen surface and turns the result into a texture. A
 * probe takes six views, lays them out as a vertical cross in the shared probic, computes a square
 * map from it and stores that turned by 180 degrees; a reflection takes a single view and stores
 * it directly. CaptureView overwrites the global camera state, so a CaptureState must be built
 * before the first view. The picture goes to a free slot of Scene or over an existing one.
 */
#include "editor/probes.h"

#include "core/log.h"
#include "editor/globals.h"
#include "editor/renderscene.h"
#include "image/image.h"
#include "image/png.h"
#include "image/resample.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "scriptlib/probecross.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The view direction of one cube face, the tile it fills counted in tiles, and whether its columns
// and rows are reversed there.
struct FaceRow {
    CVector direction;
    int column, row, mirrorX, mirrorY;
};
// +z, -z, +x, -x, +y, -y: their tiles in the vertical cross; -z alone is mirrored both ways.
const FaceRow FACES[6] = {{{0, 0, 1}, 1, 1, 0, 0},  {{0, 0, -1}, 1, 3, 1, 1}, {{1, 0, 0}, 2, 1, 0, 0},
                          {{-1, 0, 0}, 0, 1, 0, 0}, {{0, 1, 0}, 1, 2, 0, 0},  {{0, -1, 0}, 1, 0, 0, 0}};
constexpr int MAP_SIZE = 2048;

// The capture surface's size; false when it does not exist.
bool surfaceSize(int* w, int* h) {
    // The renderer's secondary arrays count from 0, while surface numbers start at
    // SURFACE_SECONDARY.
    const int k = PROBE_SURFACE - SURFACE_SECONDARY;
    *w = Render.SecondaryWidth[k];
    *h = Render.SecondaryHeight[k];
    return *w > 0 && *h > 0 && Render.SecondaryTexture[k];
}

// The capture surface read back with alpha 255 (w x h); null when it cannot be.
unsigned char* readBack(int* w, int* h) {
    unsigned char* px = nullptr;
    Render.GetDataSecondary(PROBE_SURFACE, &px, w, h);
    if (!px) return nullptr;
    for (size_t i = 0; i < (size_t)*w * (size_t)*h; i++) px[4 * i + 3] = 255;
    return px;
}

// A new size x size block pre-filled with 255 holding src (size x size) turned by 180 degrees,
// its colour bytes only.
unsigned char* turned(const unsigned char* src, int size) {
    // Row k, column i goes to row size - 1 - k, column size - 1 - i: with size 4, row 0 column 1
    // lands at row 3 column 2. The caller frees the result, and src stays the caller's.
    const size_t n = (size_t)size * (size_t)size;
    unsigned char* out = (unsigned char*)std::malloc(n * 4);
    std::memset(out, 255, n * 4);
    for (int k = 0; k < size; k++)
        for (int i = 0; i < size; i++)
            std::memcpy(out + 4 * ((size_t)(size - 1 - k) * size + (size - 1 - i)), src + 4 * ((size_t)k * size + i), 3);
    return out;
}

void dumpPNG(const char* name, unsigned char* pixels, int w, int h) {
    char path[2048];
    std::snprintf(path, sizeof path, "%s/%s", ExecutablePath, name);
    IMAGE_DATAS image = {pixels, w, h, 0, 0};
    QUICKSAVE_PNG(path, &image, 2);
}

ZOR& textureScene() { return ActualTextureScene ? *ActualTextureScene : Scene; }

// An overwritable slot of the texture scene: in range, used, with pixels.
InfoTexture* slotOf(int slot) {
    // A negative slot is not tested here; captureTarget deals with it before calling.
    ZOR& z = textureScene();
    if (slot >= SCENE_TEXTURES || !z.Textures[slot].used || !z.Textures[slot].pixels || z.Textures[slot].width < 1 ||
        z.Textures[slot].height < 1)
        return nullptr;
    return &z.Textures[slot];
}


// The capture surface's size and the slot a capture fills: slot < 0 the first free slot of Scene
// (target null), else that slot of the texture scene when it holds a picture; false, said on
// stderr, when there is none of them.
bool captureTarget(const char* what, int* slot, InfoTexture** target, int* w, int* h) {
    if (!surfaceSize(w, h)) {
        std::fprintf(stderr, "kestomar: the probe's capture surface %d does not exist\n", PROBE_SURFACE);
        return false;
    }
    *target = nullptr;
    // The target left null tells the caller to create the picture with InitTexture; a set one is
    // overwritten in place at its own size.
    if (*slot < 0) {
        *slot = Scene.GetIndexTextureNotUsed();
        if (*slot >= 0) return true;
        std::fprintf(stderr, "kestomar: no free texture slot for the %s\n", what);
        return false;
    }
    if ((*target = slotOf(*slot))) return true;
    std::fprintf(stderr, "kestomar: texture slot %d holds no picture for the %s\n", *slot, what);
    return false;
}

}  // namespace

// The members take their values before the body changes retina and tagprobe, so the saved scale is
// the one from before the capture.
CaptureState::CaptureState(bool probe)
    : view(Render.View), surface(Render.States.getState(74)), focal(Render.Focal), roll(ROLL), scale(retina),
      camera(Camera), target(Target), probe(probe) {
    retina = 1;
    if (probe) tagprobe = 1;
}

// Puts back only what affects drawing, so a capture can end it early while the camera waits for
// restore. Calling it again writes the same values.
void CaptureState::endDrawing() {
    retina = scale;
    if (probe) tagprobe = 0;
}

// The done flag makes a second call do nothing, so a later camera change is not undone.
void CaptureState::restore() {
    if (done) return;
    done = true;
    endDrawing();
    ROLL = roll;
    Camera = camera;
    Target = target;
    Render.Focal = focal;
    Scene.BackToDrawingSurface(surface);
    Render.LoadViewMatrix(view);
}

void SelectCaptureSurface(int surface) {
    Render.SetParams(9, surface);
    Render.SetParams(8, 37);
    Render.SetParams(1, 1);
    Render.SetParams(6, 0);
}

// Leaves Camera, Target, ROLL, MVIEW and the focal length changed for the caller to deal with. A
// hook replaces RenderScene altogether, so it has to draw whatever the view should show.
void CaptureView(int surface, CVector pos, CVector dir, Fonction* hook, int w, int h, float focal) {
    C3DAPIBASE& R = Render;
    SelectCaptureSurface(surface);
    R.SetViewport(0, 0, w, h);
    R.ClearVideoAndZBuffer();
    R.SetViewport(0, 0, w, h);
    R.Focal = focal;
    R.SetProjection(w, h);
    Camera = pos;
    Target = vadd(pos, dir);
    Scene.SetCamera(Camera, Target);
    ROLL = 0;
    MVIEW.Id();
    MVIEW.View(Camera, vsub(Target, Camera), 0);
    R.LoadViewMatrix(MVIEW);
    if (hook) hook->intExecute(nullptr, nullptr);
    else RenderScene(true);
}

// Reads the same FACES table as the probe capture, so tiles placed from these results match its
// layout. A face outside 0 to 5 gives face 0.
void ProbeParams(CVector pos, CMatrix* view, int face, int* column, int* row, int* mirrorX, int* mirrorY, CVector* camera,
                 CVector* target) {
    const FaceRow& f = FACES[face >= 0 && face < 6 ? face : 0];
    view->Id();
    view->View(pos, f.direction, 0);
    *column = f.column;
    *row = f.row;
    *mirrorX = f.mirrorX;
    *mirrorY = f.mirrorY;
    *camera = pos;
    *target = vadd(pos, f.direction);
}

// Takes ownership of pixels, a tightly packed n x n block, and frees it even when nothing is
// written. The caller must keep column below 3 and row below 4, as the position is not checked.
void setDataToProbe(unsigned char* pixels, int column, int row, int mirrorX, int mirrorY) {
    const int n = size_probic, stride = probic.X;
    if (pixels && probic.data && n > 0)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                // With n 256, the -z face (column 1, row 3, both mirrors) sends its first pixel to
                // x 256 + 255 = 511, y 768 + 255 = 1023, the last corner of its tile.
                const int x = column * n + (mirrorX ? n - 1 - j : j), y = row * n + (mirrorY ? n - 1 - i : i);
                unsigned char* d = probic.data + 4 * ((size_t)y * stride + x);
                std::memcpy(d, pixels + 4 * ((size_t)i * n + j), 3);
                d[3] = 255;
            }
    std::free(pixels);
}

// The block passed in is freed, so the caller must go on with the returned one.
char* flippy(char* pixels, int size) {
    unsigned char* out = turned((const unsigned char*)pixels, size);
    std::free(pixels);
    return (char*)out;
}

int CreateNewTextureProbe(int slot, CVector pos, Fonction* hook, int dump, IMAGE_DATAS* cross) {
    int w = 0, h = 0;
    InfoTexture* target = nullptr;
    if (!captureTarget("probe", &slot, &target, &w, &h)) return -1;
    // Tiles of the surface's smaller side (a square surface: its width).
    const int n = std::min(w, h);
    // A cross a script made and kept (initProbe without freeProbe) gives way to the capture's.
    std::free(probic.data);
    // Three by four tiles of n x n pixels at 4 bytes make 48 * n * n: for n 256, 768 x 1024
    // pixels. Zero filling covers the tiles outside the cross and those of a failed read.
    probic = {(unsigned char*)std::calloc((size_t)48 * n * n, 1), 3 * n, 4 * n, 0, 0};
    size_probic = n;
    {
        CaptureState state(true);
        for (int f = 0; f < 6; f++) {
            // With the focal length in pixels, half the height spans 45 degrees to either side on
            // a square surface, the 90 degrees a cube face needs.
            CaptureView(PROBE_SURFACE, pos, FACES[f].direction, hook, w, h, (float)(h / 2));
            int rw = 0, rh = 0;
            unsigned char* px = readBack(&rw, &rh);
            if (px && rw != n) {  // the n x n corner of a wider capture
                // Packs the rows in place, first to last, so no row is overwritten before it has
                // moved. With n 256 and rw 300, row 1 moves from pixel 300 to pixel 256; such
                // ranges overlap, hence memmove.
                for (int i = 0; i < n; i++) std::memmove(px + 4 * (size_t)i * n, px + 4 * (size_t)i * rw, 4 * (size_t)n);
            }
            // A null px leaves this tile at zero and the other faces carry on.
            setDataToProbe(px, FACES[f].column, FACES[f].row, FACES[f].mirrorX, FACES[f].mirrorY);
        }
        state.endDrawing();
        if (!target) {
            unsigned char* map = CalculateEnvMapFromProbe(MAP_SIZE);
            unsigned char* image = turned(map, MAP_SIZE);
            std::free(map);
            if (dump) dumpPNG("probe_polaris.png", image, MAP_SIZE, MAP_SIZE);
            Scene.InitTexture(slot, image, MAP_SIZE, MAP_SIZE);
            if (dump) dumpPNG("probe_crux.png", probic.data, probic.X, probic.Y);
            std::free(image);
        } else {
            // The map is tw x tw, so the copy stops at the shorter of the two heights: a 512 x 256
            // target takes the first 256 rows, and a 256 x 512 one keeps its old lower half.
            const int tw = target->width, rows = std::min(target->height, tw);
            unsigned char* map = CalculateEnvMapFromProbe(tw);
            unsigned char* image = turned(map, tw);
            std::memcpy(target->pixels, image, (size_t)tw * rows * 4);
            textureScene().TextureUpdate[slot] = 1;
            std::free(map);
            std::free(image);
        }
        // A caller that passes cross receives the block and must free it. Clearing the pointer
        // afterwards keeps the next capture from freeing it again, and makes setDataToProbe write
        // nothing meanwhile.
        if (cross) *cross = probic;
        else std::free(probic.data);
        probic.data = nullptr;
    }
    return slot;
}

int CreateNewTextureProbe(int slot, CVector pos, Fonction* hook, int dump) {
    return CreateNewTextureProbe(slot, pos, hook, dump, nullptr);
}

int CreateNewTextureProbe(int slot, CVector pos, Fonction* hook) { return CreateNewTextureProbe(slot, pos, hook, 0); }

// Unlike the probe, the view is stored as read back, neither turned nor mirrored. A new slot takes
// the size of the capture, an existing one keeps its own.
int CreateNewTextureReflection(int slot, CVector pos, CVector dir, Fonction* hook, int dump) {
    int w = 0, h = 0;
    InfoTexture* target = nullptr;
    if (!captureTarget("reflection", &slot, &target, &w, &h)) return -1;
    CaptureState state(true);
    CaptureView(PROBE_SURFACE, pos, dir, hook, w, h, (float)(h / 2));
    int rw = 0, rh = 0;
    unsigned char* px = readBack(&rw, &rh);
    // Comes before the null test so that a failed read also gets retina and tagprobe back.
    state.endDrawing();
    if (!px) return -1;
    IMAGE_DATAS image = {px, rw, rh, 0, 0};
    if (!target) {
        if (dump) dumpPNG("probe_relfection.png", px, rw, rh);
        Scene.InitTexture(slot, px, rw, rh);
    } else {
        // The resample works on the image record, so the copy and the free below go through
        // image.data instead of px.
        RESAMPLEIMGWH(&image, target->width, target->height);
        std::memcpy(target->pixels, image.data, (size_t)target->width * target->height * 4);
        textureScene().TextureUpdate[slot] = 1;
    }
    std::free(image.data);
    return slot;
}
