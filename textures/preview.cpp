/*
 * Draws images into preview buffers, answers questions about slot transparency and colour, copies
 * object settings, and extends a face selection. The image and slot routines read raw pixels, four
 * bytes a texel except for grey images, and give a neutral result when there is nothing to read.
 * SelectDeeper works on the mesh: it reads the selection from tag2, uses tag as scratch for its
 * searches, and writes whole connected regions back to tag2.
 */
#include "textures/preview.h"

#include "animation/bones/marker.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "core/framestate.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Returns a calloc buffer of W x H RGBA pixels that the caller frees, or null when out of memory.
// An empty size still gives a small block, and a missing image gives the plain background. The low
// byte of colour is the first channel; DARK_MODE overrides it.
unsigned char* DrawImageVisionnage(IMAGE_DATAS* image, int W, int H, unsigned int colour)
{
    const size_t n = W > 0 && H > 0 ? (size_t)W * H : 0;
    unsigned char* out = (unsigned char*)std::calloc(n ? n : 1, 4);
    if (!out || !n) return out;
    const unsigned back = DARK_MODE ? 0x1F1F1Fu : (colour & 0xFFFFFFu);
    for (size_t p = 0; p < n; p++) {
        out[4 * p] = back & 0xFF;
        out[4 * p + 1] = (back >> 8) & 0xFF;
        out[4 * p + 2] = (back >> 16) & 0xFF;
        out[4 * p + 3] = 255;
    }
    if (!image || !image->data || image->X < 1 || image->Y < 1) return out;
    const int w = image->X, h = image->Y;
    const bool landscape = h < w;
    // Source texels per preview pixel, taken from the longer side; the other side is centred with
    // the same scale. A 201 x 101 image in a 100 x 100 preview has s = 2 and row = 2y - 49.5, so
    // rows 25 to 75 are drawn and the rest keeps the background.
    const float s = landscape ? (float)(w - 1) / (float)W : (float)(h - 1) / (float)H;
    for (int y = 0; y < H; y++) {
        const long long row =
            landscape ? (long long)((float)y * s + ((float)h - (float)H * s) / 2.0f) : (long long)y * (h - 1) / H;
        if (row < 0 || row >= h) continue;
        for (int x = 0; x < W; x++) {
            const long long col =
                landscape ? (long long)x * (w - 1) / W : (long long)((float)x * s + ((float)w - (float)W * s) / 2.0f);
            if (col < 0 || col >= w) continue;
            unsigned char* o = out + 4 * ((size_t)y * W + x);
            const size_t at = (size_t)row * w + col;
            if (image->Grey) {
                o[0] = o[1] = o[2] = image->data[at];
                o[3] = 255;
            } else if (image->Alpha) {
                const unsigned char* p = image->data + 4 * at;
                // Transparent images are blended over a chequerboard of 32-pixel squares in two
                // greys. A channel of 200 at alpha 128 over 100 gives 150; at alpha 0 the square
                // shows through unchanged.
                const float L = ((y >> 5) & 1) != ((x >> 5) & 1) ? 170.0f : 100.0f;
                for (int k = 0; k < 3; k++) o[k] = (unsigned char)(int)(((float)p[k] - L) * p[3] * 0.003921569f + L);
                o[3] = p[3];
            } else {
                std::memcpy(o, image->data + 4 * at, 4);
            }
        }
    }
    return out;
}

namespace {

bool SlotHasClearPixel(int n)
{
    const InfoTexture& t = Scene.Textures[n];
    if (!t.used || !t.pixels || t.width < 1 || t.height < 1) return false;
    const size_t count = (size_t)t.width * t.height;
    // Alpha 250 to 255 counts as opaque. The scan stops at the first clearer texel, so a fully
    // opaque slot costs a pass over the whole image.
    for (size_t p = 0; p < count; p++)
        if (t.pixels[4 * p + 3] < 250) return true;
    return false;
}

}  // namespace

bool TextureWithAlpha(int n) { return n >= 0 && n < SCENE_TEXTURES && SlotHasClearPixel(n); }

bool ObjectWithAlpha(CObject3D* object)
{
    if (!object || !object->Faces) return false;
    // Slots are marked first so that each is scanned at most once, however many faces share it.
    // Faces with a slot number out of range are ignored.
    std::vector<char> used(SCENE_TEXTURES, 0);
    for (int f = 0; f < object->nFaces; f++)
        if (object->Faces[f].nT >= 0 && object->Faces[f].nT < SCENE_TEXTURES) used[object->Faces[f].nT] = 1;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (used[s] && SlotHasClearPixel(s)) return true;
    return false;
}

int ColorMapping(int n, CVector2 uv)
{
    if (n < 0 || n >= SCENE_TEXTURES) return 0xFFFFFF;
    const InfoTexture& t = Scene.Textures[n];
    if (!t.used || !t.pixels || t.width < 1 || t.height < 1) return 0xFFFFFF;
    // Wraps a coordinate into one tile, also below zero: -0.25 becomes 0.75, which is column 192
    // of a 256-texel width.
    auto frac = [](float v) { return v - std::floor(v); };
    const long long x = (long long)((float)t.width * frac(uv.x)), y = (long long)((float)t.height * frac(uv.y));
    // A tiny negative coordinate can round to exactly 1 after wrapping and give x = width; this
    // test keeps the read inside the image and returns white.
    if (x < 0 || x >= t.width || y < 0 || y >= t.height) return 0xFFFFFF;
    const unsigned char* p = t.pixels + 4 * ((size_t)y * t.width + x);
    // The first channel sits in the low byte: 10, 20, 30 gives 10 + 5120 + 1966080 = 1971210.
    return p[0] + 256 * p[1] + 65536 * p[2];
}

void Attribs(CObject3D* target, CObject3D* source)
{
    // Both objects need a Rare block, which is used below without a test. Faces and vertices of
    // the target stay as they are.
    if (!target || !source || target == source) return;
    std::memcpy(target->Name, source->Name, sizeof target->Name);
    target->Coo = source->Coo;
    target->Rot = source->Rot;
    target->Env = source->Env;
    target->Rare->ParamsInt = source->Rare->ParamsInt;
    std::memcpy(target->Rare->Params, source->Rare->Params, sizeof target->Rare->Params);
    std::copy(source->Attribut.data(), source->Attribut.data() + 16, target->Attribut.data());
    target->Status = source->Status;
    target->Status2 = source->Status2;
    target->Status3 = source->Status3;
    target->Status4 = source->Status4;
    target->Group = source->Group;
    target->SceneGroup = source->SceneGroup;
}

// Finds the unselected regions that touch the selection and adds, whole, those that run away from
// the world origin along the main axis of the selection's surroundings. The same object is
// returned in every case; with no selection, no box or no neighbouring region, tag2 is unchanged.
CObject3D* SelectDeeper(CObject3D* object)
{
    if (!object || !object->Faces || !object->Vertices || object->nFaces < 1) return object;
    const int nf = object->nFaces;
    object->SetF012Near();
    bool any = false;
    for (int f = 0; f < nf; f++) {
        object->Faces[f].tag = object->Faces[f].tag2 ? 1 : 0;
        any |= object->Faces[f].tag2 != 0;
    }
    if (!any) return object;
    CPOBGenerator generator;
    CPOB* box = generator.POBFrom2(object, 1, 0);
    if (!box) return object;
    // Centre and axes are copied because the box is released two lines below.
    const CVector c = box->centre;
    const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
    object->Physic->FreePob(box);
    // Rings outward from the selection, kept per face (ring 0: not reached).
    std::vector<int> ring(nf, 0);
    std::vector<int> current;
    for (int f = 0; f < nf; f++)
        if (object->Faces[f].tag) ring[f] = 1, current.push_back(f);
    // Breadth-first search over the three edge neighbours; tag 0 means not reached yet. Selected
    // faces are ring 1, those sharing an edge with them ring 2. The rings live in their own array
    // because tag is reset next.
    for (int r = 1; !current.empty(); r++) {
        std::vector<int> next;
        for (int f : current)
            for (int g : {object->Faces[f].f01, object->Faces[f].f12, object->Faces[f].f20})
                if (g >= 0 && g < nf && object->Faces[g].tag == 0) {
                    object->Faces[g].tag = r + 1;
                    ring[g] = r + 1;
                    next.push_back(g);
                }
        current.swap(next);
    }
    // Selected faces get -1, which keeps them apart from the region numbers starting at 1. A ring
    // 2 face still at 0 starts a new region.
    for (int f = 0; f < nf; f++) object->Faces[f].tag = object->Faces[f].tag2 ? -1 : 0;
    int components = 0;
    for (int f = 0; f < nf; f++)
        if (ring[f] == 2 && object->Faces[f].tag == 0) TagCloseToClose(object, f, ++components);
    if (components == 0) return object;
    // Averages the face corners of region k, so a vertex counts once for each of its faces there.
    // With ringTwo only the faces next to the selection count; no face gives 0.
    auto mean = [&](int k, bool ringTwo) {
        double s[3] = {0, 0, 0};
        long count = 0;
        for (int f = 0; f < nf; f++) {
            const CFace& face = object->Faces[f];
            if (face.tag != k || (ringTwo && ring[f] != 2)) continue;
            for (int v : {face.v0, face.v1, face.v2}) {
                s[0] += object->Vertices[v].Stok.x;
                s[1] += object->Vertices[v].Stok.y;
                s[2] += object->Vertices[v].Stok.z;
                count++;
            }
        }
        CVector m;
        m.Init(count ? (float)(s[0] / count) : 0.0f, count ? (float)(s[1] / count) : 0.0f,
               count ? (float)(s[2] / count) : 0.0f);
        return m;
    };
    auto dot = [](const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    std::vector<CVector> centres(components + 1);
    float extent[3] = {0, 0, 0};
    for (int k = 1; k <= components; k++) {
        centres[k] = mean(k, false);
        CVector d;
        d.Init(centres[k].x - c.x, centres[k].y - c.y, centres[k].z - c.z);
        for (int a = 0; a < 3; a++) extent[a] = std::fmax(extent[a], std::fabs(dot(d, axes[a])));
    }
    CVector axis;
    // The axis along which a region's centre lies farthest from the box centre wins. It must be
    // strictly the largest: extents 3, 1, 1 choose the first axis, while 3, 3, 1 keep the default
    // (0, 1, 0).
    axis.Init(0, 1, 0);
    if (extent[0] > extent[1] && extent[0] > extent[2]) axis = axes[0];
    else if (extent[1] > extent[0] && extent[1] > extent[2]) axis = axes[1];
    else if (extent[2] > extent[0] && extent[2] > extent[1]) axis = axes[2];
    CVector origin;
    origin.Init(-c.x, -c.y, -c.z);
    // Turns the axis away from the world origin. With the centre at (0, 5, 0) and axis (0, 1, 0)
    // the product is -5 and the sign 1; with axis (0, -1, 0) it is -1, so the direction is +y both
    // times.
    const float sign = dot(origin, axis) <= 0.0f ? 1.0f : -1.0f;
    for (int k = 1; k <= components; k++) {
        const CVector r = mean(k, true);
        CVector d;
        d.Init(centres[k].x - r.x, centres[k].y - r.y, centres[k].z - r.z);
        // Compares the region's centre with that of its rim beside the selection. A region made
        // only of ring 2 faces has both centres equal, so the product is 0 and it is not selected.
        if (dot(d, axis) * sign <= 0.0f) continue;
        for (int f = 0; f < nf; f++)
            if (object->Faces[f].tag == k) object->Faces[f].tag2 = 1;
    }
    object->Modified = 1;
    return object;
}
