// The clothing fit: a prepared clothing mesh (ZOR::MakeObjectDoingLikeClothe) pinned to the nearest
// bone of its posed body, falling and kept at its edge lengths, pushed out of the body through
// two depth images of the body made on the processor, then drawn flat.
#include "editor/clothing.h"

#include "animation/bones/tree.h"
#include "editor/globals.h"
#include "editor/overlays.h"
#include "editor/renderscene.h"
#include "mesh/edges.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/softrenderer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CSoftwareRenderer SoftRender;

namespace {

constexpr float GRAVITY = 0.1962f, STEP = 0.1f, GAIN = 3.0f, STEEP = 0.1f;
constexpr int STEPS = 4, PASSES = 4;
constexpr int FRONT = 0, BACK = 1;

// The images' size: the view's, bounded.
constexpr int IMAGE_LARGEST = 2048;

struct Body {
    CObject3D* mesh = nullptr;
    CTree* tree = nullptr;
    CVector min, max;
    float sx = 0, sy = 0;  // pixels per unit
    // The rasteriser keeps positive depths only: the images hold z - min.z + 1.
    float shift = 0;
    float depthAt(int side, int x, int y) const {
        SoftRender.SetRenderTarget(side);
        return SoftRender.GetZ(x, y) - shift;
    }
    CVector2 project(const CVector& p) const {
        CVector2 q;
        q.Init((p.x - min.x) * sx, (p.y - min.y) * sy);
        return q;
    }
};

// The body of the clothing: a world object with a skinned tree; null mesh for none (an index
// outside the world objects counts as none).
Body bodyOf(const CObject3D* cloth) {
    ZOR& z = Scene;
    Body b;
    const int i = cloth->RefObject;
    if (i < 0 || i >= z.NbWorldObjects || !z.WorldObjects[i] || !z.WorldTrees || !z.WorldTrees[i]) return b;
    CTree* t = z.WorldTrees[i];
    if (t->Skinned != 1 || !t->Root || !t->Palette) return b;
    b.mesh = z.WorldObjects[i];
    b.tree = t;
    return b;
}

// The images' surfaces, made once for the view's size (bounded) and kept from call to call.
bool imagesReady() {
    const int w = std::max(1, std::min(RENDERX, IMAGE_LARGEST)), h = std::max(1, std::min(RENDERY, IMAGE_LARGEST));
    if (SoftRender.width == w && SoftRender.height == h && SoftRender.surfaces[FRONT] && SoftRender.surfaces[BACK])
        return true;
    SoftRender.Free();
    SoftRender.SetScreen(w, h);
    return SoftRender.AddSurface() == FRONT && SoftRender.AddSurface() == BACK;
}

// The body posed by its palette (two bones a vertex), its face normals pointing out, and its
// nearest and farthest faces rasterised along z over its box.
bool poseBody(Body& b) {
    CObject3D* o = b.mesh;
    CTree* T = b.tree;
    T->MatrixPalette();
    int entries = 0;
    T->GetNbEntries(T->Root, &entries);
    b.min = vmake(1e6f, 1e6f, 1e6f);
    b.max = vmake(-1e6f, -1e6f, -1e6f);
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        const int b1 = std::min<int>(x.Index[0], entries - 1), b2 = std::min<int>(x.Index[1], entries - 1);
        const float w1 = x.Weights[0], w2 = x.Weights[1];
        const CMatrix &P1 = T->Palette[std::max(b1, 0)], &P2 = T->Palette[std::max(b2, 0)];
        x.Calc = vadd(vscale(vmulPoint(x.Stok, P1), w1), vscale(vmulPoint(x.Stok, P2), w2));
        x.NormCalc = vadd(vscale(vmulDir(x.Norm, P1), w1), vscale(vmulDir(x.Norm, P2), w2));
        b.min = vmake(std::min(b.min.x, x.Calc.x), std::min(b.min.y, x.Calc.y), std::min(b.min.z, x.Calc.z));
        b.max = vmake(std::max(b.max.x, x.Calc.x), std::max(b.max.y, x.Calc.y), std::max(b.max.z, x.Calc.z));
    }
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        CVector n = vadd(vadd(F.p0->NormCalc, F.p1->NormCalc), F.p2->NormCalc);
        n.Normalise();
        F.NormCalc = vscale(n, -1.0f);
    }
    // A flat body (or none) has no box to rasterise over.
    if (!(b.max.x > b.min.x) || !(b.max.y > b.min.y) || !imagesReady()) return false;
    b.sx = (float)SoftRender.width / (b.max.x - b.min.x);
    b.sy = (float)SoftRender.height / (b.max.y - b.min.y);
    b.shift = 1.0f - b.min.z;
    for (int side = FRONT; side <= BACK; side++) {
        SoftRender.SetParams(1, side);
        SoftRender.SetRenderTarget(side);
        SoftRender.Clear(0, side == FRONT ? 100000.0f : -100000.0f);
        // Every face in the order the rasteriser takes (it draws one turn only): the images hold
        // the nearest and the farthest face whichever way the body's faces are wound.
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            CVector2 A = b.project(F.p0->Calc), B = b.project(F.p1->Calc), C = b.project(F.p2->Calc);
            const float depth = (F.p0->Calc.z + F.p1->Calc.z + F.p2->Calc.z) / 3 + b.shift;
            if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) >= 0) SoftRender.Flat(A, B, C, f, depth);
            else SoftRender.Flat(A, C, B, f, depth);
        }
    }
    return true;
}

// The palette matrix of the bone whose posed pivot is nearest to the pinned vertices' centre.
CMatrix pinningMatrix(const Body& b, const CObject3D* cloth) {
    CMatrix B;
    B.Id();
    if (!b.mesh) return B;
    CVector c = vmake(0, 0, 0);
    int pinned = 0;
    for (int v = 0; v < cloth->nVertices; v++)
        if (cloth->Vertices[v].tag2) c = vadd(c, cloth->Vertices[v].Stok), pinned++;
    if (pinned) c = vscale(c, 1.0f / (float)pinned);
    int entries = 0;
    b.tree->GetNbEntries(b.tree->Root, &entries);
    float best = 1e8f;
    CVector at = vmake(0, 0, 0);
    for (int k = 0; k < entries; k++) {
        CNode* node = nullptr;
        b.tree->GetNodeById(b.tree->Root, &node, k);
        if (!node) continue;
        const CVector p = vmulPoint(node->Pivot, b.tree->Palette[k]);
        const float d = vsub(p, c).Norme();
        if (d < best) {
            best = d;
            B = b.tree->Palette[k];
            at = p;
        }
    }
    Render.SetParams(1, 0);
    DrawPoint(at, 0, 1, 1);
    Render.SetParams(1, 1);
    return B;
}

void pin(CObject3D* cloth, const CMatrix& B) {
    for (int v = 0; v < cloth->nVertices; v++) {
        CVertex& x = cloth->Vertices[v];
        if (x.tag2) x.Stok = vmulPoint(x.Stok2, B);
    }
}

// Free vertices inside the body pushed to its surface along z, on the image the clothing face
// looks at; a face that meets a part of the body too steep for that is marked.
void collide(const Body& b, CObject3D* cloth) {
    const CObject3D* body = b.mesh;
    for (int f = 0; f < cloth->nFaces; f++) {
        CFace& F = cloth->Faces[f];
        CVertex* corners[3] = {F.p0, F.p1, F.p2};
        const CVector2 A = b.project(F.p0->Stok), B = b.project(F.p1->Stok), C = b.project(F.p2->Stok);
        const bool back = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < 0;
        F.tag = 0;
        for (int k = 0; k < 3; k++) {
            CVertex& x = *corners[k];
            const CVector2 q = b.project(x.Stok);
            const int px = (int)q.x, py = (int)q.y;
            const float zf = b.depthAt(FRONT, px, py), zb = b.depthAt(BACK, px, py);
            if (!(zf < x.Stok.z && x.Stok.z < zb) || x.tag2) continue;
            SoftRender.SetRenderTarget(back ? BACK : FRONT);
            const unsigned face = SoftRender.GetValue(px, py);
            if (face >= (unsigned)body->nFaces) continue;
            const bool steep = std::fabs(body->Faces[face].NormCalc.z) < STEEP;
            if (steep) F.tag = 1;
            if (steep && k < 2) continue;
            cloth->Cloth[&x - cloth->Vertices] = vmake(0, 0, 0);
            x.Stok.z = back ? zb : zf;
        }
    }
}

// Edge lengths restored, four passes; pinned ends pulled halfway back to their pinned place.
void constrain(CObject3D* cloth, const CMatrix& B) {
    EdgeList* edges = cloth->Edges;
    if (!edges) return;
    const int nv = cloth->nVertices;
    for (int pass = 0; pass < PASSES; pass++)
        for (int e = 0; e < edges->nList; e++) {
            const EDGE& E = edges->List[e];
            if (E.a < 0 || E.b < 0 || E.a >= nv || E.b >= nv) continue;  // not the cloth's: skipped
            CVertex& a = cloth->Vertices[E.a];
            CVertex& b = cloth->Vertices[E.b];
            const CVector d = vsub(b.Stok, a.Stok);
            const float len = d.Norme(), L = E.length;
            if (!(std::fabs(len - L) > SMALLF) || len <= 0) continue;
            const CVector m = vscale(vadd(a.Stok, b.Stok), 0.5f);
            const CVector u = vscale(d, 1.0f / len);
            const CVector half = vscale(u, L * 0.5f);
            auto move = [&](CVertex& x, int index, CVector target) {
                if (x.tag2) {
                    x.Stok = vscale(vadd(vmulPoint(x.Stok2, B), x.Stok), 0.5f);
                    return;
                }
                const CVector p = vscale(vadd(target, x.Stok), 0.5f);
                cloth->Cloth[index] = vadd(cloth->Cloth[index], vscale(vsub(p, x.Stok), GAIN));
                x.Stok = p;
            };
            move(a, E.a, vsub(m, half));
            move(b, E.b, vadd(m, half));
        }
}

void drawCloth(CObject3D* cloth) {
    C3DAPI& R = Render;
    Mobj.Id();
    Mobj.Translation(cloth->Coo.x, cloth->Coo.y, cloth->Coo.z);
    R.LoadWorldMatrix(Mobj);
    R.SetParams(10, 0);
    R.SetParams(6, 1);
    R.SetParams(11, 8);
    cloth->CalculateNormals(-1);
    R.SetTexture(0);
    for (int f = 0; f < cloth->nFaces; f++) {
        CFace& F = cloth->Faces[f];
        R.SetParams(4, 0);  // each effect draw ends with culling on: both sides of every face shown
        const float s = std::min(1.0f, std::max(0.3f, F.Norm.x + 0.3f * F.Norm.y + 0.5f * F.Norm.z));
        CRGBA c;
        c.Init(s, F.tag ? 0.0f : s, F.tag ? 0.0f : s, 1.0f);
        SetFaceColour(&F, c);
        R.Tri_MappingStok(&F);
    }
    R.SetParams(11, 0);
}

}  // namespace

void do_clothing(CObject3D* cloth) {
    if (!cloth || cloth->nVertices <= 0) return;
    if (!cloth->Cloth || !cloth->Cloth2) {
        std::fprintf(stderr, "kestomar: %.64s has no cloth arrays (not prepared as clothing): no fit\n", cloth->Name);
        return;
    }
    Render.SetParams(4, 0);
    Body body = bodyOf(cloth);
    if (body.mesh && !poseBody(body)) body = Body{};
    const CVector fall = vmake(0, GRAVITY, 0), still = vmake(0, 0, 0);
    for (int step = 0; step < STEPS; step++) {
        for (int v = 0; v < cloth->nVertices; v++) cloth->Cloth2[v] = cloth->Vertices[v].tag2 ? still : fall;
        const CMatrix B = pinningMatrix(body, cloth);
        pin(cloth, B);
        if (body.mesh) collide(body, cloth);
        for (int v = 0; v < cloth->nVertices; v++) {
            CVector& vel = cloth->Cloth[v];
            vel = vadd(vel, vscale(cloth->Cloth2[v], STEP));
            cloth->Vertices[v].Stok = vadd(cloth->Vertices[v].Stok, vscale(vel, STEP));
        }
        constrain(cloth, B);
        pin(cloth, B);
    }
    drawCloth(cloth);
}
