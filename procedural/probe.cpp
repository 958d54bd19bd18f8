/*
 * Cuts a cross-shaped picture of an environment cube into six square faces and brings them into
 * the edited scene, either as textures on an inward-facing box or resampled into one
 * latitude-longitude picture. Both routes start in probeFaces, which reads the file, finds the
 * layout and copies out the tiles; the caller then owns six malloc blocks and must free them.
 * Cube2 serves both, as the scene object and as a scratch box that ProbePanorama shoots rays at.
 * Picture and geometry are tied by the face order: face k belongs to box faces 2k and 2k + 1,
 * through their nT.
 */
#include "procedural/probe.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "mesh/facemapping.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Corner signs of the six sides (side s, corner t), and the tile (column, row) and turn of face k
// in each layout.
const signed char SIDES[6][4][3] = {
    {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
    {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
};
struct Tile {
    int column, row;
    bool turned;
};
// Faces 0 to 2 lie side by side in the middle row of both layouts. Face 3 is fourth in that row in
// the horizontal cross, but hangs at the foot of the vertical one, upside down against its
// neighbours, so only there is it turned.
const Tile VERTICAL[6] = {{0, 1, false}, {1, 1, false}, {2, 1, false}, {1, 3, true}, {1, 2, true}, {1, 0, false}};
const Tile HORIZONTAL[6] = {{0, 1, false}, {1, 1, false}, {2, 1, false}, {3, 1, false}, {1, 2, true}, {1, 0, false}};

// The first slot after the highest slot in use (0 when none is used).
int firstFreeSlot()
{
    // Scanning downwards stops at the highest used slot and ignores gaps below it, so every slot
    // from the result up is free. With slots 0, 1 and 5 in use the result is 6; with the last slot
    // in use it is SCENE_TEXTURES, which callers must test for.
    for (int s = SCENE_TEXTURES - 1; s >= 0; s--)
        if (Scene.Textures[s].used) return s + 1;
    return 0;
}

// Reads the probe as four-byte pixels; false (nothing held) when the file gives no image.
bool readProbe(const char* path, IMAGE_DATAS& im)
{
    im = IMAGE_DATAS{nullptr, 0, 0, 0, 0};
    // The test also covers data without a width or height, so the buffer is released whatever
    // failed; free accepts a null pointer.
    if (!path || !READ_IMAGE(path, &im, 0) || !im.data || im.X < 1 || im.Y < 1) {
        std::free(im.data);
        im.data = nullptr;
        return false;
    }
    // The cutters step four bytes a pixel and would run past the end of one-byte grey data. A grey
    // value of 80 becomes 80, 80, 80, 255.
    if (im.Grey) {
        const size_t n = (size_t)im.X * im.Y;
        unsigned char* rgba = (unsigned char*)std::malloc(n * 4);
        for (size_t i = 0; i < n; i++) {
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = im.data[i];
            rgba[4 * i + 3] = 255;
        }
        std::free(im.data);
        im.data = rgba;
        im.Grey = 0;
    }
    return true;
}

}  // namespace

int ProbeLayout(int width, int height, int* face)
{
    int layout = 0;
    *face = 0;
    // Integer division tolerates spare pixels: 1538 x 2050 gives 512 and 512, a vertical cross of
    // 512-pixel faces. Without the test against 0, a picture too small for any face would match
    // with 0 == 0.
    if (width / 3 == height / 4 && width / 3 > 0) {
        layout = 1;
        *face = width / 3;
    }
    // Tiny pictures can pass both tests: at 5 x 5 every quotient is 1, and this later result
    // replaces the first.
    if (width / 4 == height / 3 && width / 4 > 0) {
        layout = 2;
        *face = width / 4;
    }
    return layout;
}

// The tile must lie wholly inside the image, as nothing is checked here. ProbeLayout rounds the
// face size down, which keeps every tile of its layouts inside.
char* CutXxX(char* pixels, int column, int row, int w, int h, int imageWidth)
{
    char* out = (char*)std::malloc((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        std::memcpy(out + (size_t)y * w * 4, pixels + (((size_t)row * h + y) * imageWidth + (size_t)column * w) * 4, (size_t)w * 4);
    return out;
}

char* CutXxXi(char* pixels, int column, int row, int w, int h, int imageWidth)
{
    char* out = (char*)std::malloc((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        std::memcpy(out + (size_t)(h - 1 - y) * w * 4, pixels + (((size_t)row * h + y) * imageWidth + (size_t)column * w) * 4,
                    (size_t)w * 4);
    return out;
}

char* CutXxXf(char* pixels, int column, int row, int w, int h, int imageWidth)
{
    // The fourth byte is never read (the faces load without alpha); it is cleared rather than left
    // uninitialised.
    char* out = (char*)std::calloc((size_t)w * h, 4);
    // Pixel n of the tile lands at last - n, which reverses rows and columns at once: in a 2 x 2
    // tile the top-left pixel 0 goes to place 3, the bottom right.
    const size_t last = (size_t)w * h - 1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const char* s = pixels + (((size_t)row * h + y) * imageWidth + (size_t)column * w + x) * 4;
            std::memcpy(out + (last - ((size_t)y * w + x)) * 4, s, 3);
        }
    return out;
}

CObject3D* Cube2(float a, float b, float c)
{
    CObject3D* o = new CObject3D;
    // Four vertices a side, not eight shared ones, because a vertex holds a single mapping
    // position and each side shows a whole picture.
    o->Init(24, 12);
    std::strcpy(o->Name, "PROBE");
    const float d = SMALLF2;
    const float map[4][2] = {{d, d}, {1 - d, d}, {1 - d, 1 - d}, {d, 1 - d}};
    for (int s = 0; s < 6; s++) {
        for (int t = 0; t < 4; t++) {
            CVertex& v = o->Vertices[4 * s + t];
            v.Stok.Init(SIDES[s][t][0] * a * 0.5f, SIDES[s][t][1] * b * 0.5f, SIDES[s][t][2] * c * 0.5f);
            v.Map.Init(map[t][0], map[t][1]);
        }
        o->Carre(2 * s, 4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int f = 0; f < 12; f++) {
        o->Faces[f].tag = 0;
        o->Faces[f].nL = 0;
        o->Faces[f].nT = 0;
    }
    o->SetRefTexture();
    // The corners in SIDES run so that the right-hand rule points out of the box; this reversal is
    // what turns the sides inward.
    o->InverseOrientation();
    return o;
}

bool CutProbeFaces(const IMAGE_DATAS& probe, IMAGE_DATAS faces[6])
{
    int f;
    // f is set only when there is pixel data; otherwise the layout is 0 and the return below comes
    // before any use of f.
    const int layout = probe.data ? ProbeLayout(probe.X, probe.Y, &f) : 0;
    if (layout == 0) return false;
    const Tile* tiles = layout == 1 ? VERTICAL : HORIZONTAL;
    char* px = (char*)probe.data;
    for (int k = 0; k < 6; k++) {
        const Tile& t = tiles[k];
        faces[k].data = (unsigned char*)(t.turned ? CutXxXf(px, t.column, t.row, f, f, probe.X)
                                                  : CutXxX(px, t.column, t.row, f, f, probe.X));
        faces[k].X = faces[k].Y = f;
        faces[k].Alpha = faces[k].Grey = 0;
    }
    return true;
}

namespace {

// The six faces of the probe file; false (nothing held) when it is unreadable or of neither layout.
bool probeFaces(const char* path, IMAGE_DATAS faces[6])
{
    IMAGE_DATAS probe;
    if (!readProbe(path, probe)) return false;
    const bool cut = CutProbeFaces(probe, faces);
    // The faces are copies, so the probe's pixels can go whether or not the cut succeeded.
    std::free(probe.data);
    return cut;
}

}  // namespace

void ProbePanorama(const IMAGE_DATAS faces[6], int width, int height, unsigned char* out)
{
    CObject3D* box = Cube2(1, 1, 1);
    // Here nT is an index into faces, not a texture slot as in GenerateFromProbe.
    for (int k = 0; k < 6; k++) box->Faces[2 * k].nT = box->Faces[2 * k + 1].nT = (short)k;
    // The scratch box has no placement, so its transformed positions and normals are simply the
    // stored ones.
    for (int i = 0; i < box->nVertices; i++) {
        box->Vertices[i].Calc = box->Vertices[i].Stok;
        box->Vertices[i].NormCalc = box->Vertices[i].Norm;
    }
    for (int i = 0; i < box->nFaces; i++) box->Faces[i].NormCalc = box->Faces[i].Norm;
    // Each ray's texel comes from the face it meets: the faces' own part of the mapping once.
    std::vector<FaceMapping> mappings((size_t)box->nFaces);
    for (int i = 0; i < box->nFaces; i++) mappings[(size_t)i] = MappingOfFace(*box, i);
    const float PI = 3.14159265f;
    CVector origin = vmake(0, 0, 0);
    for (int j = 0; j < height; j++) {
        // Row 0 gives -90 degrees and the last row stops one step short of +90. At 2048 x 1536,
        // row 768 looks along +x in column 0 (side 2) and along +z in column 512 (side 1).
        const float phi = (float)j * PI / (float)height - PI / 2.0f;
        for (int i = 0; i < width; i++) {
            const float theta = (float)i * 2.0f * PI / (float)width;
            // A length of 4 ends well outside the unit box, whose corners are about 0.87 from the
            // centre, so the segment crosses a side in every direction.
            CVector E = vmake(4.0f * std::cos(theta) * std::cos(phi), 4.0f * std::sin(phi), 4.0f * std::cos(phi) * std::sin(theta));
            CVector hit = origin;
            unsigned char* p = out + ((size_t)j * width + i) * 4;
            // Opaque black stays where no face is met; a hit overwrites three bytes and leaves the
            // alpha.
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
            if (!box->IntersectObjet(origin, E, hit)) continue;
            const int face = box->Rare->HitFace;
            CVector2 uv = MapPointOnFace(mappings[(size_t)face], box->Rare->HitPoint);
            const IMAGE_DATAS& im = faces[box->Faces[face].nT];
            const int f = im.X;
            // A mapping position of 1 would give column f, one past the last, so both indices are
            // held within 0 to f - 1.
            const int x = std::min(std::max((int)((float)f * uv.x), 0), f - 1);
            const int y = std::min(std::max((int)((float)f * uv.y), 0), f - 1);
            std::memcpy(p, im.data + ((size_t)y * f + x) * 4, 3);
        }
    }
    ReleaseObject(box);
}

int GenerateFromProbe(const char* path)
{
    IMAGE_DATAS faces[6];
    if (!probeFaces(path, faces)) return 0;
    const int first = firstFreeSlot();
    const char* refusal = nullptr;
    // Both limits are tested before the first load, so a refusal leaves the scene's textures and
    // objects as they were.
    if (first + 6 > SCENE_TEXTURES)
        refusal = "Fewer than six texture slots are free above the last one used: the probe was not loaded.";
    else if (Scene.NbWorldObjects >= SCENE_OBJECTS)
        refusal = "The scene cannot hold more than 8192 world objects: the probe was not loaded.";
    // The loop also runs after a refusal, because the six blocks still have to be freed.
    for (int k = 0; k < 6; k++) {
        if (!refusal) LoadTextureIM(first + k, &faces[k], 100, 0, 0, 0, 0);
        std::free(faces[k].data);
    }
    if (refusal) {
        POK_INFO(refusal);
        return -1;
    }
    CObject3D* box = Cube2(100, 100, 100);
    for (int k = 0; k < 6; k++) box->Faces[2 * k].nT = box->Faces[2 * k + 1].nT = (short)(first + k);
    box->SceneGroup = Scene.SceneId;
    resetobjecttags(box);
    box->Status = 2;
    // Taken before the count grows, so the new box becomes the current object.
    Scene.CurrentWorldObject = Scene.NbWorldObjects;
    Scene.WorldObjects[Scene.NbWorldObjects++] = box;
    return 1;
}

int GenerateFromProbeCyl(const char* path)
{
    IMAGE_DATAS faces[6];
    if (!probeFaces(path, faces)) return 0;
    const int first = firstFreeSlot();
    int result = -1;
    if (first < SCENE_TEXTURES) {
        IMAGE_DATAS pano{(unsigned char*)std::malloc((size_t)PROBE_PANORAMA_WIDTH * PROBE_PANORAMA_HEIGHT * 4),
                         PROBE_PANORAMA_WIDTH, PROBE_PANORAMA_HEIGHT, 0, 0};
        ProbePanorama(faces, PROBE_PANORAMA_WIDTH, PROBE_PANORAMA_HEIGHT, pano.data);
        LoadTextureIM(first, &pano, 100, 0, 0, 0, 0);
        std::free(pano.data);
        result = 1;
    } else {
        POK_INFO("No texture slot is free above the last one used: the panorama was not loaded.");
    }
    for (int k = 0; k < 6; k++) std::free(faces[k].data);
    return result;
}

bool ProbeCommand(int id, const char* path)
{
    if (id != 15727 && id != 16076) return false;
    const int r = id == 15727 ? GenerateFromProbe(path) : GenerateFromProbeCyl(path);
    // Only 0 needs a message here, as -1 has already shown its own. The ID counts as handled even
    // when nothing was added.
    if (r == 0) POK_INFO("Sizes not matching for Probe Image Load");
    return true;
}
