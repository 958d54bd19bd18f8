// Texture-driven tessellation and mapping fixes (see alphatess.h).
#include "modelling/alphatess.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The scene's pixels of texture number t, or null when t names no slot holding pixels.
const InfoTexture* slotPixels(int t)
{
    if (t < 0 || t >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& s = Scene.Textures[t];
    // A slot needs a positive width and height as well as pixels, because alphaAt divides by both
    // sizes when it wraps.
    return s.pixels && s.width > 0 && s.height > 0 ? &s : nullptr;
}

// Alpha of the texel under (u, v): +100 wraps slightly negative coordinates, then modulo the size.
int alphaAt(const InfoTexture& s, float u, float v)
{
    // For a width of 64 and u = -0.25, 64 * 99.75 = 6384, whose remainder by 64 is column 48, the
    // same texel as u = 0.75.
    const double fx = std::trunc((double)s.width * ((double)u + 100)), fy = std::trunc((double)s.height * ((double)v + 100));
    if (!std::isfinite(fx) || !std::isfinite(fy)) return 255;  // no texel to read: kept
    long long x = (long long)std::fmod(fx, (double)s.width), y = (long long)std::fmod(fy, (double)s.height);
    // fmod keeps the sign of its dividend, so coordinates below -100 leave a negative remainder;
    // adding the size once brings it back into range.
    if (x < 0) x += s.width;
    if (y < 0) y += s.height;
    return s.pixels[((size_t)y * (size_t)s.width + (size_t)x) * 4 + 3];
}

// The four samples of face f (corners and centre) all transparent.
bool transparent(const CObject3D* o, const CFace& F)
{
    const InfoTexture* s = slotPixels(F.nT);
    // A face whose texture has no pixels counts as opaque, so it stays in the result.
    if (!s) return false;
    const CVector2 &a = o->Vertices[F.v0].Map, &b = o->Vertices[F.v1].Map, &c = o->Vertices[F.v2].Map;
    const float mu = (a.x + b.x + c.x) / 3, mv = (a.y + b.y + c.y) / 3;
    return alphaAt(*s, a.x, a.y) < ALPHATESS_OPAQUE && alphaAt(*s, b.x, b.y) < ALPHATESS_OPAQUE &&
           alphaAt(*s, c.x, c.y) < ALPHATESS_OPAQUE && alphaAt(*s, mu, mv) < ALPHATESS_OPAQUE;
}

// Corners in one line: the re-triangulation of the kept pieces leaves such slivers along the
// straight borders of its regions.
bool flat(const CObject3D* o, const CFace& F)
{
    const CVector &a = o->Vertices[F.v0].Stok, &b = o->Vertices[F.v1].Stok, &c = o->Vertices[F.v2].Stok;
    // The cross product's squared length grows with the fourth power of the size, as e2 * e2 does,
    // so the test is independent of scale. With a longest edge of 1 it catches heights up to about
    // 0.00001, with an edge of 100 heights up to about 0.001. Three coincident corners give 0 <= 0
    // and count as flat too.
    const CVector n = vcross(vsub(c, a), vsub(b, a));
    const float e2 = std::fmax(vdist2(a, b), std::fmax(vdist2(b, c), vdist2(c, a)));
    return vdot(n, n) <= 1e-10f * e2 * e2;
}

// Only reports: the caller has to release its own objects and return null.
void tooLarge(const char* who)
{
    char text[256];
    std::snprintf(text, sizeof text, "%s: the result would pass %d vertices or %d faces; nothing was done.", who,
                  ALPHATESS_MAX_VERTICES, ALPHATESS_MAX_FACES);
    POK_INFO(text);
}

// Returns a new object, or null after a message; the source stays with the caller, but its face
// tags are overwritten. The tag carries the state between steps: first 1 for selected faces, then
// 1 for transparent and 2 for opaque pieces, with 0 for faces outside the selection throughout.
CObject3D* alphaTess(CObject3D* source, int passes, const char* who)
{
    POK_WAIT();
    int selected = 0;
    for (int f = 0; f < source->nFaces; f++) {
        // tag2 holds the selection; reducing it to 0 or 1 lets the sum count the selected faces.
        source->Faces[f].tag = source->Faces[f].tag2 ? 1 : 0;
        selected += source->Faces[f].tag;
    }
    if (selected == 0) {
        POK_INFO("You can not apply such operation without selection of faces.");
        return nullptr;
    }
    // Each pass cuts a selected face in four; past this the pieces could not come back under the
    // builder's capacity whatever the culling, and would only cost memory.
    if ((long long)selected << (2 * passes) > 64LL * ALPHATESS_MAX_FACES) {
        // With 3 passes the shift multiplies by 64, so the limit is reached when more than
        // ALPHATESS_MAX_FACES faces are selected; with 4 passes it multiplies by 256 and a quarter
        // of that number is enough.
        tooLarge(who);
        return nullptr;
    }
    CObject3D* T = source;
    for (int k = 0; k < passes; k++) {
        CObject3D* next = T->TesselateSelected2(1);
        // In the first round T is the caller's object and must survive; later rounds release the
        // intermediate mesh.
        if (T != source) ReleaseObject(T);
        T = next;
    }
    for (int f = 0; f < T->nFaces; f++) {
        CFace& F = T->Faces[f];
        if (F.tag != 0) F.tag = transparent(T, F) ? 1 : 2;
    }
    CObject3D* U = T->DuplicateSelected2(0);
    CObject3D* K = T->DuplicateSelected2(2);
    if (!U || !K) {
        if (U) ReleaseObject(U);
        if (K) ReleaseObject(K);
        if (T->nVertices > ALPHATESS_MAX_VERTICES || T->nFaces > ALPHATESS_MAX_FACES) {
            ReleaseObject(T);
            tooLarge(who);
            return nullptr;
        }
        return T;
    }
    ReleaseObject(T);
    // The weld merges vertices only where position and mapping both agree, so texture seams stay
    // split. Each step returns a new object, which is why its input is released straight after.
    CObject3D* w1 = K->ConvertLinear(1.0f);
    ReleaseObject(K);
    CObject3D* w2 = w1->OptimizeMeshBoolean();
    ReleaseObject(w1);
    CObject3D* kept = w2->ConvertLinear(1.0f);
    ReleaseObject(w2);
    // The sizes are checked after the transparent pieces are gone and before the builder, whose
    // capacity is fixed, receives anything.
    if (U->nVertices + kept->nVertices > ALPHATESS_MAX_VERTICES || U->nFaces + kept->nFaces > ALPHATESS_MAX_FACES) {
        ReleaseObject(U);
        ReleaseObject(kept);
        tooLarge(who);
        return nullptr;
    }
    CObject3D* r;
    {
        // The inner scope destroys the builder before its two inputs are released.
        CGenerator gen(ALPHATESS_MAX_VERTICES, ALPHATESS_MAX_FACES);
        gen.Add(U);
        gen.Add(kept);
        r = gen.pResObjet();
    }
    ReleaseObject(U);
    ReleaseObject(kept);
    for (int f = 0; f < r->nFaces; f++) {
        CFace& F = r->Faces[f];
        // Tag 1 marks the faces to drop, since the extraction below takes those with tag 0.
        F.tag = F.v0 == F.v1 || F.v1 == F.v2 || F.v0 == F.v2 || flat(r, F) ? 1 : 0;
    }
    CObject3D* clean = r->DuplicateSelected2(0);
    // If the extraction yields nothing, an unfiltered copy is used, so r can be released either
    // way.
    if (!clean) clean = r->Duplicate2();
    ReleaseObject(r);
    clean->Coo = source->Coo;
    clean->Rot = source->Rot;
    clean->Mode = source->Mode;
    // Both tags are cleared so the result carries no selection and no leftover marks.
    for (int f = 0; f < clean->nFaces; f++) clean->Faces[f].tag2 = clean->Faces[f].tag = 0;
    return clean;
}

}  // namespace

// Three passes cut each selected face into 64 pieces.
CObject3D* AlphaTess(CObject3D* source) { return alphaTess(source, 3, "AlphaTess"); }

// Four passes cut each selected face into 256 pieces.
CObject3D* AlphaTess2(CObject3D* source) { return alphaTess(source, 4, "AlphaTess"); }

CObject3D* mappingcoo_tesselate(CObject3D* source)
{
    CObject3D* T1 = source->TesselateLength2(2.0f);
    CObject3D* T2 = T1->TesselateLength2(2.0f);
    ReleaseObject(T1);
    CObject3D* T3 = T2->TesselateLength2(2.0f);
    ReleaseObject(T2);
    // Every face is added with vertices of its own.
    if (T3->nFaces > ALPHATESS_MAX_FACES || 3LL * T3->nFaces > ALPHATESS_MAX_VERTICES) {
        ReleaseObject(T3);
        tooLarge("Tessellate mapping");
        return nullptr;
    }
    CObject3D* r;
    {
        CGenerator gen(ALPHATESS_MAX_VERTICES, ALPHATESS_MAX_FACES);
        gen.AddPlanarMod(T3);
        r = gen.pResObjet();
    }
    ReleaseObject(T3);
    r->Coo = source->Coo;
    r->Rot = source->Rot;
    r->Status = source->Status;
    r->Mode = source->Mode;
    return r;
}

// Changes the object in place and overwrites the tags of vertices used by faces. The remapping
// runs once per vertex, not per corner, so a shared vertex is not squeezed repeatedly; a second
// call would squeeze the mapping again.
void AdaptToClamp(CObject3D* object)
{
    bool used[SCENE_TEXTURES] = {};
    std::vector<char> touched((size_t)object->nVertices, 0);
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& F = object->Faces[f];
        for (int v : {F.v0, F.v1, F.v2}) {
            object->Vertices[v].tag = F.nT;
            touched[(size_t)v] = 1;
        }
        if (F.nT >= 0 && F.nT < SCENE_TEXTURES) used[F.nT] = true;
    }
    struct Rect {
        // The default rectangle is the whole texture, which leaves the mapping unchanged.
        float l = 0, t = 0, r = 1, b = 1;
    };
    std::vector<Rect> rect(SCENE_TEXTURES);
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        const InfoTexture* T = used[s] ? slotPixels(s) : nullptr;
        if (!T) continue;  // no pixels: all opaque, the mapping stays
        const int W = T->width, H = T->height;
        int x0 = W, y0 = H, x1 = 0, y1 = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // Any nonzero alpha counts here, not the ALPHATESS_OPAQUE threshold used for
                // culling.
                if (!T->pixels[((size_t)y * (size_t)W + (size_t)x) * 4 + 3]) continue;
                if (x < x0) x0 = x;
                if (x > x1) x1 = x;
                if (y < y0) y0 = y;
                if (y > y1) y1 = y;
            }
        Rect& R = rect[(size_t)s];
        // For W = 64 and opaque columns 16 to 47, l = 14.5 / 64 = 0.2266 and r = 48.5 / 64 =
        // 0.7578, so u = 0.5 becomes 0.4922. The clamps keep a box that touches the border within
        // 0 to 1.
        R.l = std::fmax(0.0f, ((float)x0 - 1.5f) / (float)W);
        R.t = std::fmax(0.0f, ((float)y0 - 1.5f) / (float)H);
        R.r = std::fmin(1.0f, ((float)x1 + 1.5f) / (float)W);
        R.b = std::fmin(1.0f, ((float)y1 + 1.5f) / (float)H);
    }
    for (int v = 0; v < object->nVertices; v++) {
        CVertex& V = object->Vertices[v];
        // An untouched vertex still holds an old tag that could pass for a texture number.
        if (!touched[(size_t)v] || V.tag < 0 || V.tag >= SCENE_TEXTURES) continue;
        const Rect& R = rect[(size_t)V.tag];
        V.Map.Init(R.l + V.Map.x * (R.r - R.l), R.t + V.Map.y * (R.b - R.t));
    }
}

CObject3D* ConvertMptoUV(CObject3D* source)
{
    // The transfer splits exactly as the conversion asks (a corner whose vertex already carries a
    // mapping further than SMALLF from the corner's gets a new copy), growing to the need.
    CObject3D* r = source->Duplicate2();
    // This has to precede the loop over the faces, which zeroes their corner mappings.
    r->SetMappingVerticesFromFaces();
    for (int v = 0; v < r->nVertices; v++) r->Vertices[v].tag = r->Vertices[v].tag2 = 0;
    for (int f = 0; f < r->nFaces; f++) {
        CFace& F = r->Faces[f];
        // Only the corners, both texture numbers and ref survive the wipe, so they are saved
        // first; the other face fields become zero.
        const int a = F.v0, b = F.v1, c = F.v2;
        const short t = F.nT, t2 = F.nT2;
        const unsigned char ref = F.ref;
        std::memset(static_cast<void*>(&F), 0, sizeof F);
        F.Init(a, b, c);
        F.nT = t;
        F.nT2 = t2;
        F.ref = ref;
    }
    // The wipe also cleared the face normals, so they are recomputed last.
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}
