/*
 * Bakes a textured reference object into one atlas for a target, by splitting the target's faces
 * into groups and software-rendering the reference into a flat rectangle framed round each group.
 * Both bakes tag a group's faces, measure its rectangle, render, write corner mappings relative to
 * that rectangle, then pass the images to atlasOf and finishTarget. A face's tag is 0 until a
 * group takes it, then the group's number, or -1 when the group gets no image. Until finishTarget
 * remaps the corners, nT of an imaged face is an index into the images, not a scene slot.
 */
#include "pointcloud/facegroupbake.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/normalgroups.h"
#include "pointcloud/bakeraster.h"
#include "pointcloud/patchatlas.h"
#include "render/softrenderer.h"
#include "scene/zor.h"
#include "textures/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int GROUP_LARGEST_SIDE = 2048;
constexpr float GROUP_CONE = 0.8f;

// The side of a group image: resolution x extent^1.17 + 1, the logarithm in double precision and
// the exponential in single, at most 2048.
int groupSide(int resolution, double extent)
{
    // An extent of 0 has logarithm minus infinity and power 0, so the side is still 1 texel. With
    // resolution 1024 and extent 0.5 the power is about 0.444 and the side 456.
    const float power = std::exp((float)(1.17 * std::log(extent)));
    const double side = (double)resolution * power + 1;
    // The clamp is done in double, before the conversion, so a huge side never reaches the cast to
    // int.
    return (int)std::min(std::max(side, 0.0), (double)GROUP_LARGEST_SIDE);
}

// A renderer's image as RGBA bytes: (v >> 16, v >> 8, v, v >> 24) of each value.
unsigned char* imageOf(const CSoftwareRenderer& r, int W, int H)
{
    unsigned char* px = static_cast<unsigned char*>(std::malloc((size_t)W * H * 4));
    if (!px) return nullptr;
    std::memset(px, 255, (size_t)W * H * 4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned v = r.GetValue(x, y);
            unsigned char* t = px + ((size_t)y * W + x) * 4;
            // For example 0x80FF4020 is stored as the bytes 255, 64, 32, 128.
            t[0] = (unsigned char)(v >> 16);
            t[1] = (unsigned char)(v >> 8);
            t[2] = (unsigned char)v;
            t[3] = (unsigned char)(v >> 24);
        }
    return px;
}

// Compares the triangle's bounding box with the image widened by 2 pixels on all sides. It may
// accept a triangle that misses the image but does not drop one that reaches it; a box ending at
// exactly x = -2 is rejected.
bool touches(const CVector& a, const CVector& b, const CVector& c, int W, int H)
{
    const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    return x1 > -2.0f && x0 < (float)W + 2.0f && y1 > -2.0f && y0 < (float)H + 2.0f;
}

int firstUntagged(const CObject3D* o, int from)
{
    while (from < o->nFaces && o->Faces[from].tag != 0) from++;
    // Equals nFaces when no untagged face is left, which ends the group loops. They can resume
    // from the last face found because the bakes do not set a tag back to 0 once grouping has
    // begun.
    return from;
}

// Packs the group images, pastes them into a colour atlas (and a second one of the images of
// `second`), records the places; the atlases are returned (malloc) with their size.
bool atlasOf(std::vector<Texs>& images, std::vector<Texs>* second, unsigned char*& atlas, unsigned char*& atlas2, int& W,
             int& H)
{
    atlas = atlas2 = nullptr;
    std::vector<PatchPlace> places;
    if (!PackPatches(images, second, true, false, W, H, places)) return false;
    // Zeroed memory, so texels that no image is pasted on stay 0 in all four channels.
    atlas = static_cast<unsigned char*>(std::calloc((size_t)W * H, 4));
    if (second) atlas2 = static_cast<unsigned char*>(std::calloc((size_t)W * H, 4));
    // Both atlases or neither: if one allocation fails, the other is released and both pointers go
    // back to null, leaving the caller nothing to free.
    if (!atlas || (second && !atlas2)) {
        std::free(atlas);
        std::free(atlas2);
        atlas = atlas2 = nullptr;
        return false;
    }
    for (size_t k = 0; k < images.size(); k++) {
        PastePatch(atlas, W, images[k].pixels, images[k].width, places[k], 4);
        // The second image goes to the same place as the first, so one set of mapping coordinates
        // addresses both atlases.
        if (second && (*second)[k].pixels) PastePatch(atlas2, W, (*second)[k].pixels, (*second)[k].width, places[k], 4);
    }
    RecordPatchPlaces(places, W, H);
    // The bakes reset this count to 0 on entry, so it stays 0 when they stop before or during
    // packing.
    COLORREF_PATCHES = (int)images.size();
    return true;
}

// The end of both bakes: the atlas in a new slot, faces of negative numbers on image 0, every
// corner's mapping moved into its group's rectangle, then the vertices split where the corners
// they serve differ (so that a vertex shared by two groups follows each of them).
int finishTarget(CObject3D* target, unsigned char* atlas, int W, int H)
{
    // On success the slot keeps the buffer; on failure it is still owned here and is freed before
    // returning.
    const int s = StoreAtlasSlot(atlas, W, H);
    if (s < 0) {
        std::free(atlas);
        return -1;
    }
    for (int f = 0; f < target->nFaces; f++)
        if (target->Faces[f].nT < 0) target->Faces[f].nT = 0;
    // The remap must come before the split: the split compares the corners' final mappings, and
    // the remap needs nT to be an image index still.
    PTTS_remapMps(target, s);
    target->SetMappingVerticesFromFaces();
    target->Modified = 1;
    return s;
}

int freeSlots()
{
    // Both bakes ask this before they touch the target, so a shortage of slots leaves it as it
    // was.
    int n = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) n += Scene.Textures[s].used == 0;
    return n;
}

}  // namespace

int GenerateTextureFromVerticesColorRefTotalBake(CObject3D* target, CObject3D* reference, int resolution)
{
    COLORREF_PATCHES = 0;
    if (!target || !reference || freeSlots() < 1) return -1;
    const float R = target->CalculateRadius();
    CVector bmin, bmax;
    Box(target, bmin, bmax);
    const float D = vsub(bmax, bmin).Norme();
    // The gathering of each group below walks the neighbour indices f01, f12 and f20, so they have
    // to be current before the first group.
    target->SetF012();
    for (int f = 0; f < target->nFaces; f++) target->Faces[f].tag = 0;
    for (int v = 0; v < target->nVertices; v++) target->Vertices[v].tag = 0;
    // m pads the depth range and e the sides of the rectangle. Without m a perfectly flat group
    // would have z1 equal to z0, and the depth scaling would divide by zero.
    const float m = 0.02f * R, e = SMALLF * m;
    const bool labels = TabKeys[329] != 0;
    // Every reference face is drawn; its sphere (centre, radius) tells which can reach a group's
    // image (views only turn and move, so radii hold).
    std::vector<CVector> centres((size_t)reference->nFaces);
    std::vector<float> radii((size_t)reference->nFaces);
    for (int j = 0; j < reference->nFaces; j++) {
        CFace& F = reference->Faces[j];
        F.tag = 1;
        for (CVertex* v : F.vp) v->tag = 1;
        const CVector c = vscale(vadd(vadd(F.p0->Stok, F.p1->Stok), F.p2->Stok), 1.0f / 3.0f);
        centres[(size_t)j] = c;
        // The distance to the farthest corner, so the sphere about the centroid encloses the whole
        // triangle.
        radii[(size_t)j] = std::sqrt(std::max({vdist2(c, F.p0->Stok), vdist2(c, F.p1->Stok), vdist2(c, F.p2->Stok)}));
    }
    // Holds, per reference vertex, the last group whose view its Calc was computed for. Groups
    // count from 1, so the initial 0 matches none, and a vertex shared by several faces is
    // transformed once per group.
    std::vector<int> stamp((size_t)reference->nVertices, 0);
    // These flags are not cleared between groups, because a face is gathered into a single group
    // during the bake.
    std::vector<unsigned char> gathered((size_t)target->nFaces, 0);
    std::vector<Texs> images;
    std::vector<int> faces;
    std::vector<CVertex*> verts;
    int g = 1;
    for (int f = firstUntagged(target, 0); f < target->nFaces; f = firstUntagged(target, f)) {
        // Faces turned from the group's first one by more than about 37 degrees start a group of
        // their own: a group wrapped round a smooth surface would be seen from one side only.
        TagCloseToCloseFacesNCone(target, f, g, 0.985f, GROUP_CONE);
        // The group's faces (the fill is connected through edge neighbours), in index order, and
        // their vertices once each (tagged with the group's number).
        faces.assign(1, f);
        gathered[(size_t)f] = 1;
        // The list grows while it is walked, hence the index: push_back may move the storage and
        // would invalidate an iterator. A face is flagged when it is queued, so one reached from
        // two neighbours is queued once.
        for (size_t k = 0; k < faces.size(); k++) {
            const CFace& F = target->Faces[faces[k]];
            for (int n : {F.f01, F.f12, F.f20})
                if (n >= 0 && n < target->nFaces && target->Faces[n].tag == g && !gathered[(size_t)n]) {
                    gathered[(size_t)n] = 1;
                    faces.push_back(n);
                }
        }
        // Sorting makes the floating-point sums below independent of the order in which the walk
        // reached the faces.
        std::sort(faces.begin(), faces.end());
        verts.clear();
        CVector C = vmake(0, 0, 0), N = vmake(0, 0, 0);
        for (int j : faces) {
            CFace& F = target->Faces[j];
            for (CVertex* v : F.vp) {
                // Added once per corner, so a vertex used by two faces counts twice, which matches
                // the division by three times the face count. C merely places the view; the
                // rectangle is measured from the transformed vertices.
                vaccum(C, v->Stok);
                if (v->tag != g) {
                    v->tag = g;
                    verts.push_back(v);
                }
            }
            vaccum(N, F.Norm);
        }
        C = vscale(C, 1.0f / (3.0f * (float)faces.size()));
        N.Normalise();
        CMatrix V;
        V.Id();
        // The eye stands at the mean point moved by N and looks back along -N, so the group is
        // seen from the side its normals point to.
        V.View(vadd(C, N), vscale(N, -1.0f), 0);
        CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
        for (CVertex* x : verts) {
            // Calc is borrowed for the view-space position. The corner mapping further down reads
            // it again, so it must not be recalculated in between.
            x->Calc = vmulPoint(x->Stok, V);
            lo.Init(std::min(lo.x, x->Calc.x), std::min(lo.y, x->Calc.y), std::min(lo.z, x->Calc.z));
            hi.Init(std::max(hi.x, x->Calc.x), std::max(hi.y, x->Calc.y), std::max(hi.z, x->Calc.z));
        }
        const float x0 = lo.x - e, x1 = hi.x + e, y0 = lo.y - e, y1 = hi.y + e, z0 = lo.z - m, z1 = hi.z + m;
        // Dividing by the box diagonal makes the image size independent of the target's scale: a
        // side of 3 on a diagonal of 10 gives 0.3, and a side as long as the diagonal gets
        // resolution + 1 texels.
        const double w = (x1 - x0) / D, h = (y1 - y0) / D;
        // No extent across, or no box to measure it by (a target of one point): degenerate.
        const bool usable = w > 0 && h >= 0 && std::isfinite(w) && std::isfinite(h);
        const int W = usable ? groupSide(resolution, w) : 0, H = usable ? groupSide(resolution, h) : 0;
        if (W < 1 || H < 1) {
            for (int j : faces) target->Faces[j].tag = -1;  // a degenerate group: no image, no number
            // g is not advanced here, so the next group's g - 1 still equals the index its image
            // will have in the list.
            continue;
        }
        CSoftwareRenderer A, B;
        SetUpBakeRenderer(A, W, H);
        if (labels) SetUpBakeRenderer(B, W, H);
        // Takes the rectangle to 0..W by 0..H and the depth range to 1..2. In a flat group at z =
        // 0 with m = 0.2, depths run from -0.2 to 0.2 and the plane itself lands on 1.5. The
        // corner mapping below uses the same x0, x1, y0 and y1 without a flip, so the two must
        // change together.
        auto screen = [&](const CVector& q) {
            return vmake((q.x - x0) * (float)W / (x1 - x0), (q.y - y0) * (float)H / (y1 - y0), (q.z - z0) / (z1 - z0) + 1);
        };
        // Two pixels expressed in view units, the same margin that touches applies in pixels. A
        // rectangle 4 wide at 200 texels gives 0.04.
        const float sx = 2 * (x1 - x0) / (float)W, sy = 2 * (y1 - y0) / (float)H;
        for (int j = 0; j < reference->nFaces; j++) {
            const CVector c = vmulPoint(centres[(size_t)j], V);
            const float r = radii[(size_t)j];
            // Rejects a face by its sphere before its vertices are transformed. Depth is not
            // tested here, so faces in front of or behind the group go on to the renderer.
            if (c.x + r < x0 - sx || c.x - r > x1 + sx || c.y + r < y0 - sy || c.y - r > y1 + sy) continue;
            const CFace& F = reference->Faces[j];
            for (CVertex* v : F.vp) {
                // The subtraction gives a vertex index, which relies on the face's pointers
                // pointing into the reference's own vertex array.
                const size_t k = (size_t)(v - reference->Vertices);
                if (stamp[k] != g) {
                    stamp[k] = g;
                    v->Calc = vmulPoint(v->Stok, V);
                }
            }
            CVector P0 = screen(F.p0->Calc), P1 = screen(F.p1->Calc), P2 = screen(F.p2->Calc);
            // The sphere is a loose bound, so the projected corners are tested again.
            if (!touches(P0, P1, P2, W, H)) continue;
            if (labels) {
                CVector2 a, b, c2;
                a.Init(P0.x, P0.y);
                b.Init(P1.x, P1.y);
                c2.Init(P2.x, P2.y);
                // The triangle is filled with the label of its first corner at its mean depth.
                // This comes before the texture lookup, so faces without a usable texture still
                // contribute labels.
                B.Flat(a, b, c2, (int)F.p0->Index[0], (P0.z + P1.z + P2.z) / 3);
            }
            const InfoTexture* t = BakeTextureSlot(F.nT);
            if (!t) continue;
            A.texture = t->pixels;
            A.texture_width = t->width;
            A.texture_height = t->height;
            DrawBakeTriangle(A, P0, P1, P2, F.p0->Map, F.p1->Map, F.p2->Map, BAKE_BLEND);
        }
        Texs image;
        image.width = W;
        image.height = H;
        // The pixels are copied out before A is freed.
        image.pixels = imageOf(A, W, H);
        A.Free();
        images.push_back(image);
        for (int j : faces) {
            CFace& F = target->Faces[j];
            F.nT = (short)(g - 1);
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            for (int k = 0; k < 3; k++) {
                const CVector& c = F.vp[k]->Calc;
                // Written per face corner and not per vertex, because a vertex on the border of
                // two groups needs a different mapping in each. With x0 = 1 and x1 = 4, a corner
                // at 2.5 gets 0.5.
                mp[k]->Init((c.x - x0) / (x1 - x0), (c.y - y0) / (y1 - y0));
                if (labels) {
                    // Values strictly between 0 and 1 pass unchanged, 1.25 becomes 0.25 and -0.25
                    // becomes 0.75. Exactly 0 becomes 1, which reads the last column or row.
                    auto frac = [](float t) { return t - (float)(int)t + (t <= 0 ? 1.0f : 0.0f); };
                    const float a = frac(mp[k]->x), b = frac(mp[k]->y);
                    // Scaling by W - 1 and H - 1 keeps the lookup inside the image even at 1. The
                    // low byte alone is kept, and a vertex used by several corners ends with the
                    // label written last.
                    F.vp[k]->Index[0] = (unsigned short)(B.GetValue((int)(a * (float)(W - 1)), (int)(b * (float)(H - 1))) & 255);
                }
            }
        }
        B.Free();
        g++;
    }
    if (images.empty()) return -1;  // every group degenerate: no image, no slot
    unsigned char *atlas, *unused;
    int AW = 0, AH = 0;
    const bool packed = atlasOf(images, nullptr, atlas, unused, AW, AH);
    // The atlas holds its own copy of the pixels, so the group images are released whether or not
    // the packing worked.
    FreePatches(images);
    if (!packed) return -1;
    const int s = finishTarget(target, atlas, AW, AH);
    // Done after finishTarget because splitting vertices can raise nVertices, and the new ones
    // need these values too.
    if (labels)
        for (int v = 0; v < target->nVertices; v++) {
            CVertex& x = target->Vertices[v];
            x.Index[1] = x.Index[2] = x.Index[3] = 0;
            x.Diffuse.Init(1, 0, 0, 0);
        }
    return s;
}

int GenerateTextureFromStackColorRefTotalBake(CObject3D* target, CObject3D* reference, int resolution, int layers,
                                          int withNormals)
{
    COLORREF_PATCHES = 0;
    if (!target || !reference || layers < 1 || freeSlots() < (withNormals ? 2 : 1)) return -1;
    CVector bmin, bmax;
    Box(target, bmin, bmax);
    const CVector ext = vsub(bmax, bmin);
    const float D = ext.Norme();
    const float across = std::sqrt(ext.x * ext.x + ext.z * ext.z);
    // Height over horizontal diagonal; extents of 3, 1 and 4 give 1 / 5 = 0.2. A target with no
    // horizontal extent takes 1 to avoid dividing by zero.
    const float ratio = across > 0 ? ext.y / across : 1.0f;
    target->SetF012Near();
    // Refreshes the Calc positions and NormCalc normals of both objects, which everything below
    // works from.
    target->Calculate();
    reference->Calculate();
    float ymin = 100000, ymax = -100000;
    for (int v = 0; v < target->nVertices; v++) {
        ymin = std::min(ymin, target->Vertices[v].Calc.y);
        ymax = std::max(ymax, target->Vertices[v].Calc.y);
    }
    // t is the thickness of one layer: a height of about 8 in 4 layers gives about 2. The SMALLF3
    // on both ends keeps Yr from being zero on a flat target.
    const float Y0 = ymin - SMALLF3, Yr = (ymax + SMALLF3) - Y0, t = Yr / (float)layers;
    auto Z = [&](float y) { return (y - Y0) / Yr + 1; };
    for (int f = 0; f < target->nFaces; f++) target->Faces[f].tag = 0;
    std::vector<Texs> images, normals;
    int g = 1;
    for (int f = firstUntagged(target, 0); f < target->nFaces; f = firstUntagged(target, f)) {
        TagCloseToCloseFacesN(target, f, g, 0.985f);
        // Here a vertex tag means membership of the current group, so it is cleared for each
        // group.
        for (int v = 0; v < target->nVertices; v++) target->Vertices[v].tag = 0;
        // One pass in index order spreads the group by its edge neighbours (a neighbour later in
        // the order spreads it further in the same pass).
        for (int j = 0; j < target->nFaces; j++) {
            CFace& F = target->Faces[j];
            if (F.tag != g) continue;
            for (CVertex* v : F.vp) v->tag = 1;
            for (int n : {F.f01, F.f12, F.f20}) {
                if (n < 0 || n >= target->nFaces) continue;
                CFace& G = target->Faces[n];
                // The neighbour is taken whatever its tag, so a face of an earlier group can move
                // to this one. Its nT and mapping are then rewritten with this group's.
                G.tag = g;
                for (CVertex* v : G.vp) v->tag = 1;
            }
        }
        CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
        for (int v = 0; v < target->nVertices; v++) {
            const CVertex& x = target->Vertices[v];
            if (!x.tag) continue;
            lo.Init(std::min(lo.x, x.Calc.x), std::min(lo.y, x.Calc.y), std::min(lo.z, x.Calc.z));
            hi.Init(std::max(hi.x, x.Calc.x), std::max(hi.y, x.Calc.y), std::max(hi.z, x.Calc.z));
        }
        // The rectangle gets a border one layer thickness wide on each side, and ym is the height
        // at which the reference is cut.
        const float x0 = lo.x - t, x1 = hi.x + t, z0 = lo.z - t, z1 = hi.z + t, ym = (lo.y + hi.y) / 2;
        for (int v = 0; v < reference->nVertices; v++) reference->Vertices[v].tag = 0;
        for (int j = 0; j < reference->nFaces; j++) {
            CFace& F = reference->Faces[j];
            const float a = F.p0->Calc.y, b = F.p1->Calc.y, c = F.p2->Calc.y;
            // Both tests are strict, so a face that just touches the middle height counts as
            // crossing: with ym = 1, corners at 0.2, 0.5 and 1 are kept, and so is a face lying
            // flat at 1.
            const bool below = a < ym && b < ym && c < ym, above = a > ym && b > ym && c > ym;
            F.tag = below || above ? 0 : 1;
            if (F.tag)
                for (CVertex* v : F.vp) v->tag = 1;
        }
        const double w = (x1 - x0) / D, h = (z1 - z0) / D;
        const bool usable = w > 0 && h >= 0 && std::isfinite(w) && std::isfinite(h);
        const int W = usable ? groupSide(resolution, w) : 0, H = usable ? groupSide(resolution, h) : 0;
        if (W < 1 || H < 1) {
            for (int j = 0; j < target->nFaces; j++)
                if (target->Faces[j].tag == g) target->Faces[j].tag = -1;
            continue;
        }
        CSoftwareRenderer A, B;
        SetUpBakeRenderer(A, W, H);
        if (withNormals) SetUpBakeRenderer(B, W, H);
        // The window is 32 / layers wide in the units of Z, where the target's whole height
        // measures 1: with 64 layers it spans 0.5, a quarter to either side of the middle.
        const float zlo = Z(ym - 16 * t), zhi = Z(ym + 16 * t);
        for (CSoftwareRenderer* r : {&A, &B}) {
            r->zmin = zlo;
            r->zmax = zhi;
        }
        // The largest shift in pixels. Yr / t is the number of layers, so this is 128 x layers x
        // min(ratio, 1) over the image's diagonal: 16 layers, a ratio of 1 and a 300 by 400 image
        // give about 4.1. Flatter targets shift less.
        const float d = 512.0f * std::min(ratio, 1.0f) * Yr / (4 * t * std::sqrt((float)W * W + (float)H * H));
        for (int p = 0; p < 4; p++) {
            // Pass 0 is unshifted, pass 1 shifts in x, pass 2 in z and pass 3 in both.
            const float dx = p == 1 || p == 3 ? d : 0, dz = p == 2 || p == 3 ? d : 0;
            for (int j = 0; j < reference->nFaces; j++) {
                const CFace& F = reference->Faces[j];
                if (F.tag != 1) continue;
                CVector P[3];
                const CVertex* c[3] = {F.p0, F.p1, F.p2};
                for (int k = 0; k < 3; k++)
                    P[k] = vmake((c[k]->Calc.x - x0) * (float)W / (x1 - x0), (c[k]->Calc.z - z0) * (float)H / (z1 - z0),
                                 Z(c[k]->Calc.y));
                const CVector n = F.NormCalc;
                const float a = vcross(vsub(P[1], P[0]), vsub(P[2], P[0])).Norme();
                // Faces looking mostly up or down take the full factor; steeper ones take less
                // when they are small. With D = 100 and a = 50 the factor is 64 x 50 / 10000 =
                // 0.32.
                const float factor = std::fabs(n.y) > 0.6f ? 1.0f : std::min(64 * a / (D * D), 1.0f);
                for (CVector& q : P) {
                    // The shift grows with height through the window: none at its bottom, half at
                    // ym, full at its top. Its direction is the horizontal part of the normal, so
                    // a level face does not move at all.
                    const float s = zhi > zlo ? (q.z - zlo) / (zhi - zlo) : 0.0f;
                    q.x += n.x * dx * s * factor;
                    q.y += n.z * dz * s * factor;
                }
                // Tested after the shift, since that can carry a triangle into or out of the
                // image.
                if (!touches(P[0], P[1], P[2], W, H)) continue;
                if (const InfoTexture* tex = BakeTextureSlot(F.nT)) {
                    A.texture = tex->pixels;
                    A.texture_width = tex->width;
                    A.texture_height = tex->height;
                    DrawBakeTriangle(A, P[0], P[1], P[2], F.p0->Map, F.p1->Map, F.p2->Map, BAKE_BLEND_WINDOW);
                    // The reversed winding swaps the mapping coordinates together with the
                    // corners, so both sides show the same texture.
                    DrawBakeTriangle(A, P[0], P[2], P[1], F.p0->Map, F.p2->Map, F.p1->Map, BAKE_BLEND_WINDOW);
                }
                if (withNormals) {
                    // Takes components from -1..1 to 0..1, so a normal pointing straight up
                    // becomes (0.5, 1, 0.5). Faces without a texture are drawn here too.
                    CVector c0 = vadd(vscale(F.p0->NormCalc, 0.5f), vmake(0.5f, 0.5f, 0.5f));
                    CVector c1 = vadd(vscale(F.p1->NormCalc, 0.5f), vmake(0.5f, 0.5f, 0.5f));
                    CVector c2 = vadd(vscale(F.p2->NormCalc, 0.5f), vmake(0.5f, 0.5f, 0.5f));
                    B.PrimitiveRGBBlendDZ(P[0], P[1], P[2], c0, c1, c2, -1);
                    B.PrimitiveRGBBlendDZ(P[0], P[2], P[1], c0, c2, c1, -1);
                }
            }
        }
        Texs image;
        image.width = W;
        image.height = H;
        image.pixels = imageOf(A, W, H);
        images.push_back(image);
        if (withNormals) {
            // Copies the size, then replaces the pixel pointer at once, so the two lists do not
            // share a buffer that would be freed twice.
            Texs n = image;
            n.pixels = imageOf(B, W, H);
            normals.push_back(n);
        }
        A.Free();
        B.Free();
        for (int j = 0; j < target->nFaces; j++) {
            CFace& F = target->Faces[j];
            if (F.tag != g) continue;
            F.nT = (short)(g - 1);
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            for (int k = 0; k < 3; k++) {
                const CVector& c = F.vp[k]->Calc;
                // The same x-z rectangle as in the projection above, with image rows following z.
                mp[k]->Init((c.x - x0) / (x1 - x0), (c.z - z0) / (z1 - z0));
            }
        }
        g++;
    }
    if (images.empty()) return -1;
    unsigned char *atlas, *atlas2;
    int AW = 0, AH = 0;
    const bool packed = atlasOf(images, withNormals ? &normals : nullptr, atlas, atlas2, AW, AH);
    FreePatches(images);
    FreePatches(normals);
    if (!packed) return -1;
    const int s1 = finishTarget(target, atlas, AW, AH);
    if (!withNormals) return s1;
    // Stored after the colour atlas, which finishTarget has already put in its slot and mapped the
    // faces to. If this store fails, just the normal atlas is freed.
    const int s2 = StoreAtlasSlot(atlas2, AW, AH);
    if (s2 < 0) std::free(atlas2);
    return s2;
}
