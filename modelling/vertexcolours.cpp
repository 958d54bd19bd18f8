// Vertex colours from textures and colour classes (see vertexcolours.h).
#include "modelling/vertexcolours.h"

#include "image/resample.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

// Lowest weighted lightness, on a scale of 0 to 255, that still counts as a colour; anything
// darker falls in class 7.
int COLOR_SS = 16;
// How many times stronger than another channel a channel must be to dominate it. Raising it sends
// more colours to class 0.
float COLOR_DD = 2.5f;

namespace {

// Stands in wherever no texel can be read. Being very light, it falls in class 0, so untextured
// faces do not count as coloured.
CRGBA white()
{
    CRGBA c;
    c.Init(1, 1, 1, 1);
    return c;
}

// The texel index of coordinate c over n texels; negative or past the end for none.
long long texelIndex(float c, int n)
{
    // For c >= 0 whole repeats are dropped: c = 1.25 over 4 texels gives 1, and c = 1 wraps to 0.
    // Infinite or undefined coordinates end up as -1, since converting them to an integer would be
    // undefined.
    const double t = std::trunc((double)c);
    double i = c >= 0 ? std::trunc((double)n * ((double)c - t)) : std::trunc((double)n * ((double)c + std::trunc(-(double)c)) + 1);
    if (!std::isfinite(i)) return -1;
    return (long long)i;
}

CRGBA sample(float u, float v, const unsigned char* px, int w, int h, bool ownAlpha)
{
    const long long x = texelIndex(u, w), y = texelIndex(v, h);
    // All bounds are tested before the pixel pointer is formed; an empty image fails them too,
    // since index 0 is not below a width of 0.
    if (!px || x < 0 || y < 0 || x >= w || y >= h) return white();
    // Four bytes per texel, rows one after another. The product is taken in size_t so that a large
    // image cannot overflow int.
    const unsigned char* p = px + ((size_t)y * (size_t)w + (size_t)x) * 4;
    CRGBA c;
    c.Init(p[0] * 0.003921569f, p[1] * 0.003921569f, p[2] * 0.003921569f, ownAlpha ? p[3] * 0.003921569f : 1.0f);
    return c;
}

// Null unless the slot is in range and holds pixels of a real size, so callers can pass a face's
// nT unchecked.
const InfoTexture* inUse(int slot)
{
    if (slot < 0 || slot >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& t = Scene.Textures[slot];
    return t.used && t.pixels && t.width > 0 && t.height > 0 ? &t : nullptr;
}

void setColour(CVertex& V, const CRGBA& c) { V.Diffuse = c; }

// Steps shared by the classifications: tags 0 and groups -1, then each face's three samples
// averaged into its vertices (tag 1).
template <class Sampler>
void faceAverages(CObject3D* o, Sampler at)
{
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].tag = 0;
        o->Vertices[v].group = -1;
    }
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        float r = 0, g = 0, b = 0, a = 0;
        for (int v : {F.v0, F.v1, F.v2}) {
            const CRGBA c = at(F, o->Vertices[v].Map);
            r += c.r;
            g += c.g;
            b += c.b;
            a += c.a;
        }
        CRGBA m;
        m.Init(r * 0.33333334f, g * 0.33333334f, b * 0.33333334f, a * 0.33333334f);
        for (int v : {F.v0, F.v1, F.v2}) {
            // A vertex shared by several faces keeps the average of the last one. Vertices that no
            // face uses keep tag 0 and group -1, and the classifications pass over them.
            setColour(o->Vertices[v], m);
            o->Vertices[v].tag = 1;
        }
    }
}

// Files each tagged vertex under its class and returns the most frequent one. On a tie the higher
// number wins: ten vertices each in classes 2 and 5 return 5. Without tagged vertices the result
// is 0.
int classify(CObject3D* o)
{
    int histogram[8] = {};
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& V = o->Vertices[v];
        if (!V.tag) continue;
        V.group = (short)ColourClass(V.Diffuse.r, V.Diffuse.g, V.Diffuse.b);
        histogram[V.group]++;
    }
    int best = 0;
    for (int k = 0; k < 8; k++)
        if (histogram[k] > 0 && histogram[k] >= histogram[best]) best = k;
    return best;
}

}  // namespace

int ColourClass(float rf, float gf, float bf) { return Colori((int)(255 * rf), (int)(255 * gf), (int)(255 * bf)); }

int Colori(int r, int g, int b)
{
    // Lightness weighted 3:6:1. (200, 40, 30) gives s = 870 and l = 87.
    const int s = 3 * r + 6 * g + b, l = s / 10;
    if (l < COLOR_SS) return 7;
    if (s > 2109) return 0;
    if (l <= 0) return 7;  // a darkness limit of 0 or less lets a black colour through
    // Dividing by the lightness makes dark and light shades comparable: (200, 40, 30) becomes 586,
    // 117, 87, and 586 exceeds 2.5 * 117, so class 1.
    const float R = (float)(255 * r / l), G = (float)(255 * g / l), B = (float)(255 * b / l);
    if (R <= 9 && G <= 9 && B <= 9) return 7;
    const float k = COLOR_DD;
    if (R > k * G && R > k * B) return 1;
    if (G > k * R && G > k * B) return 2;
    if (B > k * R && B > k * G) return 3;
    // Pairs come after single channels: (200, 200, 20) becomes 280, 280, 28, where neither strong
    // channel beats the other but both beat the third, so class 4. Colours with no such lead fall
    // through to 0.
    if (R > k * B && G > k * B) return 4;
    if (R > k * G && B > k * G) return 5;
    if (B > k * R && G > k * R) return 6;
    return 0;
}

CRGBA Couleur(float u, float v, int slot)
{
    const InfoTexture* t = inUse(slot);
    return t ? sample(u, v, t->pixels, t->width, t->height, false) : white();
}

CRGBA Couleur(float u, float v, const unsigned char* pixels, int w, int h) { return sample(u, v, pixels, w, h, true); }

// Halves twice and frees the intermediate image. The caller owns the result and releases it with
// free; null means a step failed.
unsigned char* ResizeDownColor2(const unsigned char* pixels, int w, int h)
{
    unsigned char* half = ResizeDownColor(pixels, w, h);
    if (!half) return nullptr;
    unsigned char* quarter = ResizeDownColor(half, w / 2, h / 2);
    free(half);
    return quarter;
}

// Each corner gets its own texel rather than a face average. Tags and groups are untouched, and a
// shared vertex keeps the colour from its last face.
void Colories(CObject3D* obj)
{
    for (int f = 0; f < obj->nFaces; f++) {
        const CFace& F = obj->Faces[f];
        for (int v : {F.v0, F.v1, F.v2}) setColour(obj->Vertices[v], Couleur(obj->Vertices[v].Map.x, obj->Vertices[v].Map.y, F.nT));
    }
}

int ColorieScale(CObject3D* obj, int resolution)
{
    struct Image {
        const unsigned char* px = nullptr;
        int w = 0, h = 0;
        // Set only for shrunken copies, which are freed at the end; at resolution 1 px borrows the
        // scene's pixels and own stays null.
        unsigned char* own = nullptr;
    };
    std::vector<Image> images(SCENE_TEXTURES);
    std::vector<char> ready(SCENE_TEXTURES, 0);
    for (int f = 0; f < obj->nFaces; f++) {
        const int t = obj->Faces[f].nT;
        const InfoTexture* T = inUse(t);
        if (!T || ready[(size_t)t]) continue;
        // Marked before the resize, so each texture is shrunk at most once, and a failed resize is
        // not retried: its px stays null and samples white.
        ready[(size_t)t] = 1;
        Image& im = images[(size_t)t];
        if (resolution == 1) {
            im.px = T->pixels;
            im.w = T->width;
            im.h = T->height;
        } else {
            im.own = resolution == 3 ? ResizeDownColor2(T->pixels, T->width, T->height) : ResizeDownColor(T->pixels, T->width, T->height);
            im.px = im.own;
            // Matches the halvings with integer division: a width of 7 becomes 3, then 1, and 7 /
            // 4 is also 1.
            const int d = resolution == 3 ? 4 : 2;
            im.w = T->width / d;
            im.h = T->height / d;
        }
    }
    faceAverages(obj, [&](const CFace& F, const CVector2& m) {
        const int t = F.nT;
        if (t < 0 || t >= SCENE_TEXTURES || !images[(size_t)t].px) return white();
        const Image& im = images[(size_t)t];
        return sample(m.x, m.y, im.px, im.w, im.h, true);
    });
    const int best = classify(obj);
    for (Image& im : images) free(im.own);
    return best;
}

int Colorie(CObject3D* obj)
{
    faceAverages(obj, [](const CFace& F, const CVector2& m) { return Couleur(m.x, m.y, F.nT); });
    return classify(obj);
}

int Intensity(CObject3D* obj)
{
    faceAverages(obj, [](const CFace& F, const CVector2& m) { return Couleur(m.x, m.y, F.nT); });
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& V = obj->Vertices[v];
        if (!V.tag) continue;
        const int r = (int)(255 * V.Diffuse.r), g = (int)(255 * V.Diffuse.g), b = (int)(255 * V.Diffuse.b);
        // Four lightness bands, 0 to 3: a grey of 128 gives 1280 / 640 = 2 and white gives 2550 /
        // 640 = 3. The result lies in the groups; the return value is always 0.
        V.group = (short)((3 * r + 6 * g + b) / 640);
    }
    return 0;
}
