/*
 * Turns the mouse position into painted texels once a frame. Spraymania chooses between picking a
 * colour, a straight stroke and a single dab; CalcSprayApply then finds the hit face, marks the
 * faces that take part and runs either the flood or one brush call per marked face. The steps talk
 * through globals: FACE and Pointer from the ray, tag2 and Tag3 on the faces, the
 * TAG_BUMP_COLOR_SPRAY values for the texel tests, and ListTEX for the slots touched. Old texels
 * are saved before a write; Spraymania records the new ones at the end of the frame.
 */
#include "editor/tool_spray.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/clickhandlers.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/shortcuts.h"
#include "editor/toolwindows.h"
#include "editor/undo.h"
#include "gui/textpanel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "textures/alphatests.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

unsigned char SPRAY_UPDATE = 0;
CList<int> ListTEX;
int K_ITER_SPRAY = 8;
// The brushes set the object and the size, CalcSprayApply sets the face and the base object, and
// the texel tests read them. They have to be current before faceTest or test_bound_single_face
// runs.
CObject3D* TAG_BUMP_COLOR_SPRAY_OBJ = nullptr;
int TAG_BUMP_COLOR_SPRAY_W = 0, TAG_BUMP_COLOR_SPRAY_H = 0, TAG_BUMP_COLOR_SPRAY_FACE = 0;
CObject3D* TAG_BUMP_COLOR_SPRAY_BASE_OBJECT = nullptr;
int NT_NUM_BUMPMAP = -1;

// The tool's own helpers (a named namespace: the editor is compiled in unity batches).
namespace spray {

constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329, KEY_LCONTROL = 332;

bool key(int k) { return TabKeys[k] != 0; }
// Takes a capital letter and accepts either case: for 'W' (87) it also looks at 87 - 65 + 97 =
// 119, which is 'w'.
bool letter(char c) { return TabKeys[(unsigned char)c] || TabKeys[(unsigned char)(c - 'A' + 'a')]; }
bool space() { return key(KEY_SPACE); }
bool shift() { return key(KEY_LSHIFT); }
bool control() { return key(KEY_LCONTROL); }

// The object at index `object` of the mode's array, or null.
CObject3D* objectAt(int object) {
    int count = 0;
    CObject3D** objects = ModeObjects(count);
    if (!objects || object < 0 || object >= count) return nullptr;
    return objects[object];
}

// Whether the object's faces look away from the camera where it is seen (a world object of
// non-zero volume kind is painted from the inside).
float facingSign(const CObject3D* o) {
    // pick keeps a face when its normal's dot product with the ray, times this sign, is positive.
    // With -1 those are the faces turned towards the camera, with 1 the ones turned away.
    if (TOGGLE_ADDED) return -1.0f;
    return o->Status != 0 ? 1.0f : -1.0f;
}

// The face under window pixel (x, y): FACE and Pointer, or null (FACE -1) without a hit.
CObject3D* pick(int object, int x, int y, bool pose) {
    C3DAPIBASE& R = Render;
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrixId();
    const CVector P = R.PickVecteur((float)x, (float)y, RENDERX, RENDERY);
    const CVector D = vsub(P, Camera);
    // The tested segment runs from the camera to 1000 times the distance of the picked point, so a
    // surface beyond that is not hit.
    CVector A = Camera, B = vadd(Camera, vscale(D, 1000.0f));
    // Cleared before the object is looked up, so a bad index leaves FACE at -1 just as a miss
    // does.
    FACE = -1;
    CObject3D* o = objectAt(object);
    if (!o) return nullptr;
    // The colour picker asks for this recalculation; CalcSprayApply passes false and tests the
    // positions as they stand.
    if (pose) o->Calculate();
    const float s = facingSign(o);
    // Hits at this distance or beyond are ignored. The comparison below is strict, so of two faces
    // at an equal distance the one with the lower index wins.
    float best = 50000.0f;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // A face seen exactly edge-on gives 0 and is skipped too.
        if (vdot(f.NormCalc, D) * s <= 0) continue;
        if (!o->IntersectFace(A, B, &f)) continue;
        if (o->Rare->HitDistance < best) {
            best = o->Rare->HitDistance;
            FACE = i;
            Pointer = o->Rare->HitPoint;
        }
    }
    return FACE < 0 ? nullptr : o;
}

// The height that shifts Pointer: the object's largest world y plus 1.
float shiftOf(const CObject3D* o) {
    // Vertex 0 seeds the maximum below, so an object without vertices has to leave first.
    if (o->nVertices <= 0) return -100000000.0f;
    float top = o->Vertices[0].Calc.y;
    for (int i = 1; i < o->nVertices; i++) top = std::max(top, o->Vertices[i].Calc.y);
    return top + 1.0f;
}

// The mapping point of the hit point p (unshifted) within face `face`.
CVector2 mappingPoint(const CObject3D* o, int face, CVector p) { return FaceMappingAt(o->Faces[face], p); }

// The neighbour tables the spreads walk, rebuilt when the object's mesh is another one. An object
// made where a freed one was (its faces too) has the same addresses: its own flag says whether its
// tables are built.
void neighbours(CObject3D* o) {
    static const CObject3D* object = nullptr;
    static const CFace* faces = nullptr;
    static int count = -1;
    // Only the last object is remembered. Painting two objects in turn therefore rebuilds the
    // tables at each change, and a changed face array or face count on the same object rebuilds
    // them as well.
    if (o->NeighboursValid && o == object && o->Faces == faces && o->nFaces == count) return;
    o->SetF012();
    object = o;
    faces = o->Faces;
    count = o->nFaces;
}

// A slot number appended to ListTEX once.
void listSlot(int n) {
    for (CElement<int>* e = ListTEX.first; e; e = e->next)
        if (e->data == n) return;
    ListTEX.Add(n);
    ListTEX.cached_index = -1;
}

// The fractional part as a repeated texture wraps it.
float wrap(float t) { return t >= 0 ? t - (float)(int)t : t + 1.0f - (float)(int)t; }

// The colour in 0 to 255 steps, with T holding the same hue scaled up by its luminance for the
// tint blend. T can go far above 255: pure red has L = 765 / 10 = 76 and T[0] = 65025 / 76 = 855.
struct Colour {
    int R, G, B, T[3];
};
Colour colour() {
    Colour c;
    c.R = (int)(255 * SPRAY_COLOR.r);
    c.G = (int)(255 * SPRAY_COLOR.g);
    c.B = (int)(255 * SPRAY_COLOR.b);
    // Integer luminance with weights 3, 6 and 1 out of 10. It is 0 for black and for a few nearly
    // black colours, hence the tests before the divisions.
    const int L = (3 * c.R + 6 * c.G + c.B) / 10;
    c.T[0] = L ? 255 * c.R / L : 0;
    c.T[1] = L ? 255 * c.G / L : 0;
    c.T[2] = L ? 255 * c.B / L : 0;
    return c;
}

// Blend results are clamped before the cast to unsigned char, which would otherwise wrap: 260
// would be stored as 4.
int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The brush radius; a radius below 1 would divide by zero in the falloff.
int radius() { return std::max(SPRAY_WIDTH, 1); }

// Linear from 1 at the centre to 0 at distance r and beyond. With r = 10, the offset (3, 4) is 5
// texels away and gives 0.5. r must not be 0, which radius() ensures.
float falloff(int dx, int dy, int r) {
    return 1.0f - std::min(std::sqrt((float)(dx * dx + dy * dy)) / (float)r, 1.0f);
}

// Twice the signed area of the triangle a, b, p: the sign tells on which side of the edge p lies,
// and 0 means on its line.
float edge(CVector2 a, CVector2 b, CVector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// The three edge functions of p against face f's mapping triangle.
void edges(const CFace& f, CVector2 p, float e[3]) {
    // For a point inside, the three values share a sign whichever way the mapping triangle winds,
    // so the callers compare products of pairs instead of testing for positive values.
    const CVector2 a = f.p0->Map, b = f.p1->Map, c = f.p2->Map;
    e[0] = edge(a, b, p);
    e[1] = edge(b, c, p);
    e[2] = edge(c, a, p);
}

// The face test of the painted face, its corners and the slot's size read once for a dab (the
// pixel writes would otherwise make the compiler read the globals again at every texel).
struct FaceTest {
    CVector2 a{}, b{}, c{};
    float W = 0, H = 0;
    // Stays false until faceTest has found a usable face, and pass then refuses every texel, so a
    // missing face paints nothing.
    bool valid = false;
    bool pass(int col, int row) const {
        if (!valid) return false;
        const float px = (float)col / W, py = (float)row / H;
        const float e0 = (b.x - a.x) * (px - a.x) + (b.y - a.y) * (py - a.y);
        const float e1 = (c.x - b.x) * (px - b.x) + (c.y - b.y) * (py - b.y);
        const float e2 = (a.x - c.x) * (px - c.x) + (a.y - c.y) * (py - c.y);
        return (e2 > -SMALLF2 && e0 > -SMALLF2 && e1 > -SMALLF2) || (e2 < SMALLF2 && e0 < SMALLF2 && e1 < SMALLF2);
    }
};
FaceTest faceTest() {
    // A snapshot of the globals: it has to be taken after the brush has stored its object and size
    // and after CalcSprayApply has stored the face.
    FaceTest t;
    const CObject3D* o = TAG_BUMP_COLOR_SPRAY_OBJ;
    // Refusing sizes of 0 or less here also keeps pass from dividing by zero.
    if (!o || TAG_BUMP_COLOR_SPRAY_FACE < 0 || TAG_BUMP_COLOR_SPRAY_FACE >= o->nFaces || TAG_BUMP_COLOR_SPRAY_W <= 0 ||
        TAG_BUMP_COLOR_SPRAY_H <= 0)
        return t;
    const CFace& f = o->Faces[TAG_BUMP_COLOR_SPRAY_FACE];
    t.a = f.p0->Map;
    t.b = f.p1->Map;
    t.c = f.p2->Map;
    t.W = (float)TAG_BUMP_COLOR_SPRAY_W;
    t.H = (float)TAG_BUMP_COLOR_SPRAY_H;
    t.valid = true;
    return t;
}

// Kind 0 is the slot's texture history, kind 1 its bump history. A history not yet tied to a slot,
// or made for another size or depth, is initialised from the current pixels, so the brushes call
// this before they write a texel.
undo_spray_mgr& history(int slot, int kind, const InfoTexture& t, int bpp) {
    undo_spray_mgr& h = undo_manager[slot][kind];
    if (h.slot < 0 || h.width != t.width || h.height != t.height || h.bpp != bpp) h.Init(slot, t.pixels, t.width, t.height, bpp);
    return h;
}

// A PNG compression job of the slot reads its pixels: it ends before the brush writes them.
void settle(int slot) {
    // The acquire load keeps the caller's later pixel writes from being moved ahead of the moment
    // the flag is seen clear.
    while (Scene.CompressionPending[slot].load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
    // The finished thread is still joinable, and a std::thread that is destroyed or assigned to in
    // that state ends the program, so it is joined here.
    if (Scene.CompressionThreads[slot].joinable()) Scene.CompressionThreads[slot].join();
}

void flagSlot(int slot) {
    if (TAG_BUMP_TEXTURE == 1) Scene.BumpUpdate[slot] = 1;
    else Scene.TextureUpdate[slot] = 1;
}

}  // namespace spray

CVector2 FaceMappingAt(const CFace& f, CVector p) {
    const CVector a = f.p0->Calc, b = f.p1->Calc, c = f.p2->Calc;
    // Each weight is twice the area of the triangle that p forms with the two other corners. At
    // corner a only w0 is left and the result is a's mapping; halfway along a-b, w0 equals w1, w2
    // is 0, and the result is the mean of the two mappings.
    const float w0 = vcross(vsub(b, p), vsub(c, p)).Norme();
    const float w1 = vcross(vsub(c, p), vsub(a, p)).Norme();
    const float w2 = vcross(vsub(a, p), vsub(b, p)).Norme();
    const float sum = w0 + w1 + w2;
    CVector2 uv;
    // Written as a negation so that a sum that is not a number also takes the first corner's
    // mapping.
    if (!(sum > 0)) {
        uv.Init(f.p0->Map.x, f.p0->Map.y);
        return uv;
    }
    uv.Init((w0 * f.p0->Map.x + w1 * f.p1->Map.x + w2 * f.p2->Map.x) / sum,
            (w0 * f.p0->Map.y + w1 * f.p1->Map.y + w2 * f.p2->Map.y) / sum);
    return uv;
}

// ------------------------------------------------------------------ brush

bool test_bound_face(int col, int row) { return spray::faceTest().pass(col, row); }

bool test_bound_single_face(int col, int row) {
    if (!spray::shift()) return true;
    const CObject3D* o = TAG_BUMP_COLOR_SPRAY_BASE_OBJECT;
    if (!o || TAG_BUMP_COLOR_SPRAY_W <= 0 || TAG_BUMP_COLOR_SPRAY_H <= 0) return false;
    CVector2 p;
    // Half a texel is added so that the centre of the texel is tested, not its corner.
    p.Init(((float)col + 0.5f) / (float)TAG_BUMP_COLOR_SPRAY_W, ((float)row + 0.5f) / (float)TAG_BUMP_COLOR_SPRAY_H);
    for (int i = 0; i < o->nFaces; i++) {
        // The marks come from SPRAYTagCoplanarFaces, which CalcSprayApply runs before the brush
        // when left Shift or space is down.
        if (!o->Faces[i].Tag3) continue;
        float e[3];
        spray::edges(o->Faces[i], p, e);
        // Zero products count as inside, so a texel centre on the border between two marked faces
        // is not lost: edge values 0, 2 and 3 pass.
        if (e[0] * e[1] >= 0 && e[1] * e[2] >= 0 && e[0] * e[2] >= 0) return true;
    }
    return false;
}

bool InsideTri(CObject3D* obj, int face, CVector2& p) {
    if (!spray::shift()) return true;
    if (!obj || face < 0 || face >= obj->nFaces) return false;
    float e[3];
    spray::edges(obj->Faces[face], p, e);
    // A point on an edge makes a product 0 and is refused here, unlike in the mask test above.
    return e[0] * e[1] > 0 && e[1] * e[2] > 0 && e[0] * e[2] > 0;
}

void PatchTexture(int slot, float u, float v, float, float, float, float, float, float) {
    const spray::Colour C = spray::colour();
    CObject3D* o = CurrentObject();
    if (!o || slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return;
    // Comes before the save and the blend, because a compression job of this slot reads the same
    // pixels.
    spray::settle(slot);
    const int W = t.width, H = t.height, r = spray::radius();
    // Stored before faceTest() below takes its snapshot; the mask test reads the size from here as
    // well.
    TAG_BUMP_COLOR_SPRAY_OBJ = o;
    TAG_BUMP_COLOR_SPRAY_W = W;
    TAG_BUMP_COLOR_SPRAY_H = H;
    // The centre wraps but the disc does not: with W = 256, u = 1.25 and u = -0.75 both give
    // column 64, while texels of the disc that fall past a border are dropped in the loop.
    const int cx = (int)((float)W * spray::wrap(u)), cy = (int)((float)H * spray::wrap(v));
    // The box is 2 * r wide although dx runs up to r: texels at distance r or more are skipped, so
    // the last painted column is cx + r - 1.
    spray::history(slot, 0, t, 4).save(cx - r, cy - r, 2 * r, 2 * r, t.pixels, W, H, 4);
    // k stretches opacity 0 to 1 into -1 to 1, so the additive and alpha blends take away below
    // one half. At opacity 0.75, k is 0.5 and a full red adds 255 * 0.5 / 32, just under 4.
    const float O = SPRAY_OPACITY, k = 2 * (O - 0.5f);
    const float add[3] = {C.R * k / 32, C.G * k / 32, C.B * k / 32};
    const int Cc[3] = {C.R, C.G, C.B};
    // W is also the straight-stroke key in Spraymania, so dabs laid along a stroke use the tint.
    // The blend below looks at Control first, then X, then W.
    const bool tint = spray::letter('W'), additive = spray::letter('X'), alpha = spray::control();
    const spray::FaceTest face = spray::faceTest();
    // Read once for the dab. test_bound_single_face walks the object's faces for each texel it is
    // asked about, so it is called only when the mask is on and the cheaper face test has passed.
    const bool mask = spray::shift();
    // Row by row (each texel is blended on its own, so the order changes nothing but the memory's
    // walk).
    for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++) {
            const int col = cx + dx, row = cy + dy;
            // From the radius on the falloff is 0: every blend gives the texel back unchanged.
            if (dx * dx + dy * dy >= r * r) continue;
            const float f = spray::falloff(dx, dy, r);
            float s;
            if (tint || additive) s = tint ? 0.1f * O * f : f;
            else s = alpha ? k * f : O * f;
            // Has to stand before the pixel address is formed, since the disc may reach over a
            // border of the image.
            if (col < 0 || col >= W || row < 0 || row >= H) continue;
            if (!face.pass(col, row) || (mask && !test_bound_single_face(col, row))) continue;
            unsigned char* p = t.pixels + ((size_t)row * W + col) * 4;
            if (alpha) {
                // At most 16 levels in one dab when Control is held alone: full opacity adds 16 at
                // the centre, opacity 0.25 takes 8 away.
                p[3] = (unsigned char)spray::clampByte((int)(p[3] + 16 * s));
            } else if (additive) {
                for (int ch = 0; ch < 3; ch++) {
                    const int tc = (int)(p[ch] + add[ch]);
                    p[ch] = (unsigned char)spray::clampByte((int)(tc * s + p[ch] * (1 - s)));
                }
            } else if (tint) {
                // Read before the loop overwrites the channels. The target keeps the texel's
                // brightness and takes the spray's hue: with M = 100 and pure red it is 100 * 855
                // / 255 = 335, and at strength 0.1 a red channel of 100 becomes 123.
                const int M = std::max(p[0], std::max(p[1], p[2]));
                for (int ch = 0; ch < 3; ch++) {
                    const int tc = M * C.T[ch] / 255;
                    p[ch] = (unsigned char)spray::clampByte((int)(tc * s + p[ch] * (1 - s)));
                }
            } else {
                for (int ch = 0; ch < 3; ch++)
                    p[ch] = (unsigned char)spray::clampByte((int)(p[ch] * (1 - s) + s * Cc[ch]));
            }
        }
    spray::flagSlot(slot);
}

// Returns 1 when the brush ran and 0 when the object or the bump slot was unusable. NT_NUM_BUMPMAP
// takes the slot in both cases.
int PatchBumpMap(int slot, float u, float v, float, float, float, float, float, float) {
    NT_NUM_BUMPMAP = slot;
    CObject3D* o = CurrentObject();
    if (!o || slot < 0 || slot >= SCENE_TEXTURES) return 0;
    InfoTexture& b = Scene.Bumps[slot];
    if (!b.used || !b.pixels || b.width <= 0 || b.height <= 0) return 0;
    const int W = b.width, H = b.height, r = spray::radius();
    TAG_BUMP_COLOR_SPRAY_OBJ = o;
    TAG_BUMP_COLOR_SPRAY_W = W;
    TAG_BUMP_COLOR_SPRAY_H = H;
    const int cx = (int)((float)W * spray::wrap(u)), cy = (int)((float)H * spray::wrap(v));
    // The red channel of the spray colour sets the largest height change of a dab: 24 levels at 1,
    // 12 at 0.5.
    const int D = (int)(24 * SPRAY_COLOR.r);
    spray::history(slot, 1, b, 1).save(cx - r, cy - r, 2 * r, 2 * r, b.pixels, W, H, 1);
    // Opacity only picks the direction here: up to one half the dab lowers the heights, above it
    // raises them by the same amount.
    const bool lower = SPRAY_OPACITY <= 0.5f;
    const spray::FaceTest face = spray::faceTest();
    const bool mask = spray::shift();
    for (int dy = -r; dy <= r; dy++) {
        const int row = cy + dy;
        for (int dx = -r; dx <= r; dx++) {
            const int col = cx + dx;
            if (col >= W || col < 0) continue;
            if (dx * dx + dy * dy >= r * r) continue;  // falloff 0: the height stays
            if (row < 0 || row >= H || !face.pass(col, row) || (mask && !test_bound_single_face(col, row))) continue;
            unsigned char& h = b.pixels[(size_t)row * W + col];
            const float f = spray::falloff(dx, dy, r);
            if (lower) {
                // The cast cuts the fraction off, so 100 - 0.4 becomes 99. Height 5 lowered by 12
                // ends at 0.
                const int n = (int)(h - f * D);
                h = (unsigned char)(n > 0 ? n : 0);
            } else {
                // Here 100 + 0.4 stays 100, and 250 raised by 12 stops at 255.
                const int n = (int)(h + f * D);
                h = (unsigned char)(n >= 255 ? 255 : n);
            }
        }
    }
    spray::flagSlot(slot);
    return 1;
}

// Only widens what the arrays hold, so the caller fills xmin with a high value and xmax with a low
// one, then passes the three edges of a triangle in any order.
void line(int x0, int y0, int x1, int y1, int* xmin, int* xmax, int rows) {
    const int n = std::abs(y1 - y0);
    // A level segment adds both of its ends to one row; it also has to be kept away from the
    // divisions by n below.
    if (n == 0) {
        if (y0 >= 0 && y0 < rows) {
            xmin[y0] = std::min(xmin[y0], std::min(x0, x1));
            xmax[y0] = std::max(xmax[y0], std::max(x0, x1));
        }
        return;
    }
    // One step per row, both ends included. From (0, 0) to (10, 4) the columns are 0, 2, 5, 7 and
    // 10.
    for (int i = 0; i <= n; i++) {
        const int row = y0 + i * (y1 - y0) / n, x = x0 + i * (x1 - x0) / n;
        if (row < 0 || row >= rows) continue;
        xmin[row] = std::min(xmin[row], x);
        xmax[row] = std::max(xmax[row], x);
    }
}

// Runs in two passes, since several faces may share a slot: the first saves one box per slot
// around its marked faces, the second fills. Upload flags are not set here; listing the slots
// leaves that to the end of Spraymania.
void FloodTexture(CObject3D* obj, float, float) {
    if (!obj) return;
    const spray::Colour C = spray::colour();
    // Starts inverted so that the first corner replaces the lower bounds.
    struct Box {
        float x0 = 100000, y0 = 100000, x1 = 0, y1 = 0;
        bool touched = false;
    };
    std::vector<Box> boxes(SCENE_TEXTURES);
    auto usable = [](int n) {
        return n >= 0 && n < SCENE_TEXTURES && Scene.Textures[n].used && Scene.Textures[n].pixels &&
               Scene.Textures[n].width > 0 && Scene.Textures[n].height > 0;
    };
    for (int i = 0; i < obj->nFaces; i++) {
        const CFace& f = obj->Faces[i];
        if (!f.Tag3 || f.nT < 0 || f.nT >= SCENE_TEXTURES) continue;
        Box& b = boxes[f.nT];
        b.touched = true;
        if (!usable(f.nT)) continue;
        const float W = (float)Scene.Textures[f.nT].width, H = (float)Scene.Textures[f.nT].height;
        for (const CVertex* v : f.vp) {
            b.x0 = std::min(b.x0, v->Map.x * W);
            b.y0 = std::min(b.y0, v->Map.y * H);
            b.x1 = std::max(b.x1, v->Map.x * W);
            b.y1 = std::max(b.y1, v->Map.y * H);
        }
        // Mappings may lie outside 0 to 1, and the saved box has to stay within the image.
        b.x0 = std::clamp(b.x0, 0.0f, W);
        b.x1 = std::clamp(b.x1, 0.0f, W);
        b.y0 = std::clamp(b.y0, 0.0f, H);
        b.y1 = std::clamp(b.y1, 0.0f, H);
    }
    for (int n = 0; n < SCENE_TEXTURES; n++) {
        const Box& b = boxes[n];
        if (!b.touched || !usable(n)) continue;
        InfoTexture& t = Scene.Textures[n];
        // Waits for a compression job of the slot before its pixels are saved and later
        // overwritten.
        spray::settle(n);
        spray::history(n, 0, t, 4).saveinstant((int)b.x0, (int)b.y0, (int)(b.x1 - b.x0), (int)(b.y1 - b.y0),
                                               t.pixels, t.width, t.height, 4);
        spray::listSlot(n);
    }
    for (int i = 0; i < obj->nFaces; i++) {
        const CFace& f = obj->Faces[i];
        if (!f.Tag3 || !usable(f.nT)) continue;
        InfoTexture& t = Scene.Textures[f.nT];
        const int W = t.width, H = t.height;
        // A row that no edge reaches keeps xmin = W and xmax = 0 and is skipped by the test below.
        std::vector<int> xmin((size_t)H, W), xmax((size_t)H, 0);
        int cx[3], cy[3];
        for (int k = 0; k < 3; k++) {
            // Unlike the brush centre, corners are not wrapped; whatever lies outside the image is
            // clipped by line and by the column limits.
            cx[k] = (int)(f.vp[k]->Map.x * (float)W);
            cy[k] = (int)(f.vp[k]->Map.y * (float)H);
        }
        for (int k = 0; k < 3; k++)
            line(cx[k], cy[k], cx[(k + 1) % 3], cy[(k + 1) % 3], xmin.data(), xmax.data(), H);
        for (int row = 0; row < H; row++) {
            if (xmax[row] <= xmin[row]) continue;
            // The right end is left out: extremes 3 and 6 fill columns 3, 4 and 5.
            for (int col = std::max(xmin[row], 0); col < std::min(xmax[row], W); col++) {
                unsigned char* p = t.pixels + ((size_t)row * W + col) * 4;
                p[0] = (unsigned char)C.R;
                p[1] = (unsigned char)C.G;
                p[2] = (unsigned char)C.B;
            }
        }
    }
}

void UpdateObjTextureSpray(CObject3D* obj) {
    if (!obj) return;
    for (int i = 0; i < obj->nFaces; i++) {
        const int n = obj->Faces[i].nT;
        if (n < 0 || n >= SCENE_TEXTURES) continue;
        InfoTexture& t = Scene.Textures[n];
        if (!t.used || !t.pixels) continue;
        Render.FreeTexture(n);
        Render.CreateTexture(n, t.width, t.height, t.pixels, t.width, t.height, 1);
    }
}

// ------------------------------------------------------------------ face spreading

void SPRAYTagNearToNearFaces(int depth, CObject3D* obj, int f, int passed, int value) {
    // Recurses over two edges and follows the third in the loop. tag2 must be 0 on the faces to be
    // reached, so the caller clears it. Marking is depth-first: a face first reached at the end of
    // a long path spreads no further, even if a shorter path leads to it too.
    while (f >= 0 && f < obj->nFaces && obj->Faces[f].tag2 == 0 && depth < K_ITER_SPRAY) {
        CFace& F = obj->Faces[f];
        F.tag2 = (short)value;
        if (F.f01 != -1) SPRAYTagNearToNearFaces(depth + 1, obj, F.f01, passed, value);
        if (F.f12 != -1) SPRAYTagNearToNearFaces(depth + 1, obj, F.f12, passed, value);
        f = F.f20;
        depth++;
    }
}

void SPRAYTagCoplanarFaces(int depth, CObject3D* obj, int f, int ref, int value) {
    if (ref < 0 || ref >= obj->nFaces) return;
    // Each face is compared with the reference, not with the face it was reached from, so small
    // bends cannot add up around a curved surface.
    const CVector N = obj->Faces[ref].Norm;
    while (f >= 0 && f < obj->nFaces && obj->Faces[f].Tag3 == 0 && depth < K_ITER_SPRAY) {
        CFace& F = obj->Faces[f];
        // A normal shorter than 0.1 belongs to a face too thin to have a direction; it is let
        // through so that it does not stop the spread.
        if (!(vdot(F.Norm, N) > 1 - SMALLF2 || vdot(F.Norm, F.Norm) < 0.01f)) return;
        F.Tag3 = (short)value;
        if (F.f01 != -1) SPRAYTagCoplanarFaces(depth + 1, obj, F.f01, ref, value);
        if (F.f12 != -1) SPRAYTagCoplanarFaces(depth + 1, obj, F.f12, ref, value);
        f = F.f20;
        depth++;
    }
}

// ------------------------------------------------------------------ the tool

int CalcSprayApply(int object, int x, int y) {
    // Emptied first, so a miss leaves no slots behind; a caller that applies the brush several
    // times has to collect them in between.
    ListTEX.Free();
    CObject3D* o = spray::pick(object, x, y, false);
    if (!o) return -1;
    // Kept before the shift below, because the mapping point is computed from the true position on
    // the face.
    const CVector hit = Pointer;
    Pointer.y -= spray::shiftOf(o);
    spray::neighbours(o);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 1;
    K_ITER_SPRAY = 8;
    const bool flood = spray::space();
    if (flood || spray::shift()) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].Tag3 = 0;
        // These marks serve two readers: FloodTexture fills the marked faces, and the Shift mask
        // limits the brush to them.
        SPRAYTagCoplanarFaces(0, o, FACE, FACE, 1);
    }
    if (!flood) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
        SPRAYTagNearToNearFaces(0, o, FACE, FACE, 1);
    }
    // One mapping point, taken on the hit face, is the brush centre for each marked face; the face
    // test then cuts out the share that face receives.
    const CVector2 uv = spray::mappingPoint(o, FACE, hit);
    TAG_BUMP_COLOR_SPRAY_BASE_OBJECT = o;
    const int n = o->Faces[FACE].nT;
    if (flood && TAG_BUMP_TEXTURE == 0) {
        FloodTexture(o);
        // The key entry is cleared so that the next frame does not flood again from the same
        // press.
        TabKeys[spray::KEY_SPACE] = 0;
    } else {
        for (int j = 0; j < o->nFaces; j++) {
            if (!o->Faces[j].tag2) continue;
            // Has to be set before the brush call, which reads it through faceTest().
            TAG_BUMP_COLOR_SPRAY_FACE = j;
            const int slot = o->Faces[j].nT;
            if (TAG_BUMP_TEXTURE == 1) PatchBumpMap(slot, uv.x, uv.y);
            else PatchTexture(slot, uv.x, uv.y);
            // Every slot the brush touched gets its record at the frame's end, so one undo step
            // takes back one frame on each of them.
            if (slot >= 0 && slot < SCENE_TEXTURES) spray::listSlot(slot);
        }
    }
    if (n >= 0 && n < SCENE_TEXTURES) spray::listSlot(n);
    return object;
}

void PickObjectRGB(int object, int x, int y) {
    CObject3D* o = spray::pick(object, x, y, true);
    if (!o) return;
    const CVector hit = Pointer;
    Pointer.y -= spray::shiftOf(o);
    const CVector2 uv = spray::mappingPoint(o, FACE, hit);
    const float u = UNMOD(uv.x), v = UNMOD(uv.y);
    const int n = o->Faces[FACE].nT;
    if (n >= 0 && n < SCENE_TEXTURES && Scene.Textures[n].pixels && Scene.Textures[n].width > 0 &&
        Scene.Textures[n].height > 0) {
        const InfoTexture& t = Scene.Textures[n];
        // UNMOD gives 1 for whole coordinates: the last column or row, not one past it.
        const int col = std::min((int)((float)t.width * u), t.width - 1);
        const int row = std::min((int)((float)t.height * v), t.height - 1);
        const unsigned char* p = t.pixels + ((size_t)row * t.width + col) * 4;
        PickColorRGB(p[0], p[1], p[2]);
    }
    // The button is cleared along with the key: with C gone and the button still down, the next
    // frame would start painting at the picked spot.
    Bouton[0] = 0;
    TabKeys['C'] = TabKeys['c'] = 0;
}

void Spraymania() {
    if (WhereIsItTheMouse() == 1) {
        const int current = Scene.CurrentWorldObject;
        if (Bouton[0] == 1) {
            SPRAY_UPDATE = 1;
            // The rectangle of the tool's own window, where a click must not paint: 29% of the
            // window width and 30% of its height. At a width of 1000 and x0 = 100 it ends at 390.
            const int x0 = (int)sprayeditmania[0], x1 = (int)(0.29f * (float)Render.WindowWidth + (float)x0);
            const float t = 1.3f * HEIGHT_PANEL_TITLEBAR;
            const int y0 = (int)(sprayeditmania[1] + t), y1 = (int)(0.3f * (float)Render.WindowHeight + (float)y0);
            // y0 lies below the title bar, so the test reaches up by t to cover the bar as well.
            const bool overWindow = x0 < xMouse && xMouse < x1 && yMouse < y1 && (float)yMouse > (float)y0 - t;
            if (!overWindow) {
                if (spray::letter('C')) {
                    PickObjectRGB(current, xMouse, yMouse);
                } else if (spray::letter('W')) {
                    // The first frame of a stroke only sets the anchor; dabs begin once a second
                    // position is known.
                    if (MAINTAIN_SPRAY_MANIA_X < 0) {
                        MAINTAIN_SPRAY_MANIA_X = xMouse;
                        MAINTAIN_SPRAY_MANIA_Y = yMouse;
                    } else {
                        const int ax = MAINTAIN_SPRAY_MANIA_X, ay = MAINTAIN_SPRAY_MANIA_Y;
                        const int n = std::max(std::abs(ax - xMouse), std::abs(ay - yMouse));
                        // ListTEX is emptied by every application: the slots of the whole
                        // segment are gathered for the frame's end.
                        std::vector<int> painted;
                        // One dab every 3 pixels of the longer axis. From (10, 10) to (22, 16) n
                        // is 12 and the dabs fall at (10, 10), (13, 11), (16, 13) and (19, 14).
                        // The end is left for the next segment to start from, and a resting mouse
                        // gives n = 0, so nothing is divided by it.
                        for (int i = 0; i < n; i += 3) {
                            CalcSprayApply(current, ax + (xMouse - ax) * i / n, ay + (yMouse - ay) * i / n);
                            for (CElement<int>* e = ListTEX.first; e; e = e->next) painted.push_back(e->data);
                        }
                        ListTEX.Free();
                        for (int s : painted) spray::listSlot(s);
                        MAINTAIN_SPRAY_MANIA_X = xMouse;
                        MAINTAIN_SPRAY_MANIA_Y = yMouse;
                    }
                } else {
                    MAINTAIN_SPRAY_MANIA_X = MAINTAIN_SPRAY_MANIA_Y = -1;
                    CalcSprayApply(current, xMouse, yMouse);
                }
            }
        } else if (!spray::letter('W')) {
            // With W held the anchor survives the release of the button, so the next click is
            // joined to the last point by a straight line.
            MAINTAIN_SPRAY_MANIA_X = MAINTAIN_SPRAY_MANIA_Y = -1;
        }
        if (ListTEX.count > 0) {
            std::vector<unsigned char> done(SCENE_TEXTURES, 0);
            for (CElement<int>* e = ListTEX.first; e; e = e->next) {
                const int n = e->data;
                if (n < 0 || n >= SCENE_TEXTURES || done[n]) continue;
                if (TAG_BUMP_TEXTURE) {
                    InfoTexture& b = Scene.Bumps[n];
                    // The reduced copy and the prepared normal map no longer match the heights.
                    std::free(b.pixels512);
                    std::free(b.normalMap);
                    b.pixels512 = b.normalMap = nullptr;
                    Scene.BumpUpdate[n] = 1;
                    // The brush handed its region to save before writing; the history now gets the
                    // finished pixels, once per slot however many dabs the frame laid.
                    if (SPRAY_UPDATE == 1) undo_manager[n][1].actual(n, b.pixels, b.width, b.height, 1);
                } else {
                    InfoTexture& t = Scene.Textures[n];
                    DropEncodedCopies(n);
                    Scene.TextureUpdate[n] = 1;
                    if (SPRAY_UPDATE == 1) undo_manager[n][0].actual(n, t.pixels, t.width, t.height, 4);
                }
                done[n] = 1;
            }
            ListTEX.Free();
            SPRAY_UPDATE = 0;
        }
        if (Bouton[1] == 1 && !MAINSEL) {
            activated = 1;
            OrbitView(8);
        }
    }
    // Updated wherever the mouse is, so that a later drag measures its movement from the last
    // frame.
    axMouse = xMouse;
    ayMouse = yMouse;
}

void DropEncodedCopies(int n) {
    if (n < 0 || n >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[n];
    // A job still running has to end before the copies are freed and their sizes cleared.
    spray::settle(n);
    std::free(t.png);
    std::free(t.jp2);
    t.png = t.jp2 = nullptr;
    t.pngSize = t.jp2Size = 0;
    // The slot is listed once, however many frames paint it.
    for (CElement<int>* u = ListUpdateTextures.first; u; u = u->next)
        if (u->data == n) return;
    ListUpdateTextures.Add(n);
}

// ------------------------------------------------------------------ undo key and release

void SprayUndoAll(bool bump) {
    // Goes through the whole slot range, so undo is also called on histories that were never
    // painted.
    for (int n = 0; n < SCENE_TEXTURES; n++) undo_manager[n][bump ? 1 : 0].undo(1);
}

void ReleaseSprayUndo() {
    for (auto& pair : undo_manager)
        for (undo_spray_mgr& h : pair) h.Free();
}
