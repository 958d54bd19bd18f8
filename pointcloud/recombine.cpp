/*
 * Bakes an object's old colours into a copy of a chosen texture under a new mapping. The two
 * public Remodelize functions differ only in the mapping they ask combine for. It saves the old
 * mapping in Map2, builds the new one in Map, has ColorMapping2 read each corner's old colour and
 * TriMapColor paint the face, then loads the finished copy into a free slot. The old mapping must
 * be saved before the new one overwrites it.
 */
#include "pointcloud/recombine.h"

#include "image/image.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Passing this test also guarantees a width and height above zero, which the modulo in texel
// depends on.
bool slotReady(int slot)
{
    return slot >= 0 && slot < SCENE_TEXTURES && Scene.Textures[slot].used && Scene.Textures[slot].pixels &&
           Scene.Textures[slot].width > 0 && Scene.Textures[slot].height > 0;
}

float wrapped(float c)
{
    if (!std::isfinite(c)) return 0.0f;
    // 1.25 and -0.75 both give 0.25. Zero and negative whole numbers give 1 rather than 0, and the
    // modulo in texel folds that back to column or row 0.
    return c > 0 ? c - std::trunc(c) : (c + 1) - std::trunc(c);
}

// The texel index of uv in a w x h texture.
size_t texel(CVector2 uv, int w, int h)
{
    const long long x = (long long)(wrapped(uv.x) * (float)w) % w, y = (long long)(wrapped(uv.y) * (float)h) % h;
    return (size_t)y * (size_t)w + (size_t)x;
}

int clampByte(float v)
{
    // Written as a negation so that NaN also gives 0 and never reaches the cast.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : (int)v;
}

struct RGB {
    int r, g, b;
};

RGB unpack(unsigned c) { return {(int)(c & 255), (int)((c >> 8) & 255), (int)((c >> 16) & 255)}; }

// a + s (b - a) per channel, truncated and clamped.
RGB lerp(const RGB& a, const RGB& b, float s)
{
    return {clampByte((float)a.r + s * (float)(b.r - a.r)), clampByte((float)a.g + s * (float)(b.g - a.g)),
            clampByte((float)a.b + s * (float)(b.b - a.b))};
}

// Pixel position of a texture coordinate, bounded to 1,000 images on either side.
long long pixel(float c, int size)
{
    // The bound keeps the cast to long long defined, and NaN fails the first comparison and takes
    // the lower bound. A coordinate of 1.5 in a 256 texel side gives 384, which wrapPixel later
    // brings to 128.
    const float v = c * (float)size, bound = 1000.0f * (float)size;
    if (!(v > -bound)) return -(long long)bound;
    if (!(v < bound)) return (long long)bound;
    return (long long)v;
}

// The second modulo handles negative positions: -1 in a side of 256 gives -1 + 256 = 255.
long long wrapPixel(long long p, int size) { return ((p % size) + size) % size; }

// The planar mapping from above: u along x, v along z over the box of the local positions.
void planarFromAbove(CObject3D* o)
{
    float minx = 10000000.0f, minz = 10000000.0f, maxx = -10000000.0f, maxz = -10000000.0f;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        minx = std::fmin(minx, p.x);
        maxx = std::fmax(maxx, p.x);
        minz = std::fmin(minz, p.z);
        maxz = std::fmax(maxz, p.z);
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        // The box's ends map to 0 and 1: with x from -2 to 6, a vertex at x = 0 gets u = 0.25.
        // Height plays no part, so faces above one another share texels and the one painted last
        // shows.
        v.Map.x = (v.Stok.x - minx) / (maxx - minx);
        v.Map.y = (v.Stok.z - minz) / (maxz - minz);
    }
}

void combine(CObject3D* object, int slot, int mode, bool cylindrical)
{
    if (object->nFaces <= 0 || !slotReady(slot)) return;
    // The slot, the source picture and the buffer are all secured before the object is touched, so
    // each early return leaves it unchanged.
    const int n = Scene.GetIndexTextureNotUsed();
    if (n < 0) return;
    const InfoTexture& mix = Scene.Textures[slot];
    const int W = mix.width, H = mix.height;
    const size_t bytes = (size_t)W * (size_t)H * 4;
    unsigned char* target = (unsigned char*)std::malloc(bytes);
    if (!target) return;
    std::memcpy(target, mix.pixels, bytes);
    // The first face's texture stands for the whole object, and it has to be read before the loop
    // gives the faces their new slot.
    const int source = object->Faces[0].nT;
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].Map2 = object->Vertices[i].Map;
    if (cylindrical) object->CylindricalMappingOrtho();
    else planarFromAbove(object);
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        // A face with a vertex index out of range is neither painted nor moved to the new slot.
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= object->nVertices || f.v1 >= object->nVertices ||
            f.v2 >= object->nVertices)
            continue;
        CVertex &a = object->Vertices[f.v0], &b = object->Vertices[f.v1], &c = object->Vertices[f.v2];
        // Reads come from the chosen texture and writes go to the copy, so where faces overlap the
        // later one replaces the earlier instead of mixing with it again.
        TriMapColor((char*)target, (char*)mix.pixels, W, H, a.Map, b.Map, c.Map, ColorMapping2(source, a.Map2),
                    ColorMapping2(source, b.Map2), ColorMapping2(source, c.Map2), mode);
        f.nT = (short)n;
    }
    object->Modified = 1;
    IMAGE_DATAS image{target, W, H, 1, 0};
    LoadTextureIM(n, &image, 100, 0, 0, 0, 0);
    // The painted buffer belongs to this function, which frees it once the load has returned.
    std::free(target);
}

}  // namespace

unsigned ColorMapping2(int slot, CVector2 uv)
{
    // The 0 has alpha 0 as well, while a texel that was read has alpha 255, so the two can be told
    // apart even for black.
    if (!slotReady(slot)) return 0;
    const InfoTexture& t = Scene.Textures[slot];
    const unsigned char* p = t.pixels + 4 * texel(uv, t.width, t.height);
    return (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) | (255u << 24);
}

unsigned mixcol(unsigned a, unsigned b, float t)
{
    unsigned out = 0;
    for (int k = 0; k < 4; k++) {
        const float ca = (float)((a >> (8 * k)) & 255), cb = (float)((b >> (8 * k)) & 255);
        out |= (unsigned)clampByte(std::trunc((cb - ca) * t + ca)) << (8 * k);
    }
    return out;
}

void TriMapColor(char* target, char* source, int width, int height, CVector2& uvA, CVector2& uvB, CVector2& uvC,
                 unsigned colourA, unsigned colourB, unsigned colourC, int mode)
{
    if (width <= 0 || height <= 0) return;
    const CVector2* P[3];
    unsigned C[3];
    // Rotates the corners so that the one with the smallest v comes first, each colour moving with
    // its corner and the cyclic order kept. On a tie C goes before B, and B before A.
    if (uvC.y <= uvA.y && uvC.y <= uvB.y) {
        P[0] = &uvC, P[1] = &uvA, P[2] = &uvB, C[0] = colourC, C[1] = colourA, C[2] = colourB;
    } else if (uvB.y <= uvA.y && uvB.y <= uvC.y) {
        P[0] = &uvB, P[1] = &uvC, P[2] = &uvA, C[0] = colourB, C[1] = colourC, C[2] = colourA;
    } else {
        P[0] = &uvA, P[1] = &uvB, P[2] = &uvC, C[0] = colourA, C[1] = colourB, C[2] = colourC;
    }
    long long x[3], y[3];
    for (int k = 0; k < 3; k++) {
        x[k] = pixel(P[k]->x, width);
        y[k] = pixel(P[k]->y, height);
    }
    // Extents are measured from the first corner only, and doubling covers the opposite edge: with
    // corners at (0, 0), (-10, 5) and (10, 5), D is 20, enough for the 20 pixels between the last
    // two.
    long long D = 2 * std::max({std::llabs(x[1] - x[0]), std::llabs(x[2] - x[0]), std::llabs(y[1] - y[0]),
                                std::llabs(y[2] - y[0])});
    // The loops below take (D + 1) squared samples, so this cap limits the work: 2048 steps a side
    // for a 256 x 256 image.
    D = std::min(D, 8LL * std::max(width, height));
    const RGB c0 = unpack(C[0]), c1 = unpack(C[1]), c2 = unpack(C[2]);
    unsigned char* out = (unsigned char*)target;
    const unsigned char* in = (const unsigned char*)source;
    auto paint = [&](long long px, long long py, const RGB& c) {
        const size_t at = 4 * ((size_t)wrapPixel(py, height) * (size_t)width + (size_t)wrapPixel(px, width));
        // The texel is read from source, not from out, so the many samples that land on one pixel
        // do not mix into it repeatedly.
        const unsigned char* t = in + at;
        RGB o;
        if (mode == 0) {
            o = {clampByte((float)(c.r - t[0]) * 0.5f + t[0]), clampByte((float)(c.g - t[1]) * 0.5f + t[1]),
                 clampByte((float)(c.b - t[2]) * 0.5f + t[2])};
        } else {
            // Brightness from 0 to 1: a white texel keeps the colour, and a grey of 102 scales it
            // by 0.4, taking 200 to about 80.
            const float l = (0.3f * t[0] + 0.6f * t[1] + 0.1f * t[2]) * 0.003921569f;
            o = {clampByte((float)c.r * l), clampByte((float)c.g * l), clampByte((float)c.b * l)};
        }
        // If any one channel comes out 0, the pixel keeps what target already held, so a pure red
        // is not written.
        if (o.r && o.g && o.b) {
            out[at] = (unsigned char)o.r;
            out[at + 1] = (unsigned char)o.g;
            out[at + 2] = (unsigned char)o.b;
            out[at + 3] = 255;
        }
    };
    if (D == 0) {
        // One texel: the fractions i / D are undefined, the texel under P0 is painted.
        paint(x[0], y[0], c0);
        return;
    }
    // Step i moves along both edges from the first corner, and j crosses between the two points
    // reached. At i = 0 all the samples fall on that corner; at i = D they run along the opposite
    // edge.
    for (long long i = 0; i <= D; i++) {
        const float s = (float)i / (float)D;
        const RGB c01 = lerp(c0, c1, s), c02 = lerp(c0, c2, s);
        const float x01 = std::trunc((float)x[0] + s * (float)(x[1] - x[0])),
                    y01 = std::trunc((float)y[0] + s * (float)(y[1] - y[0]));
        const float x02 = std::trunc((float)x[0] + s * (float)(x[2] - x[0])),
                    y02 = std::trunc((float)y[0] + s * (float)(y[2] - y[0]));
        for (long long j = 0; j <= D; j++) {
            const float r = (float)j / (float)D;
            paint((long long)(x01 + r * (x02 - x01)), (long long)(y01 + r * (y02 - y01)), lerp(c01, c02, r));
        }
    }
}

void RemodelizeCombineTex(CObject3D* object, int slot, int mode) { combine(object, slot, mode, true); }

void RemodelizeCombineTex2(CObject3D* object, int slot, int mode) { combine(object, slot, mode, false); }
