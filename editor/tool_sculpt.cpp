/*
 * Runs an interactive modelling tool on one reusable work object, held with the rest of the tool's
 * state in globals. InitSculpt empties that object or fills it from a world object, DoSculpt then
 * draws and handles input once per frame, and EndSculpt writes a copy back into the scene. Within
 * a frame a working plane is placed, the mouse ray is met with it, and clicks collect points that
 * become a triangle or a polygon. Each new face carries a marker that SculptUndoStroke uses to
 * roll back. Edits of the mesh finish with changed, which renews what depends on the faces.
 */
#include "editor/tool_sculpt.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/litarrows.h"
#include "editor/objectoverlays.h"
#include "editor/overlays.h"
#include "editor/vertexselection.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/split.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

CObject3D* SCULPT_OBJECT = nullptr;
// SCULPT_OBJECT_WO is the index of the world object being edited, -1 for a new one. SCULPT_ST is
// that object's Status; when nonzero, the winding is treated as reversed in fill and SculptCut.
// SCULPT_NT is the texture slot given to new faces, and it keeps its last value when a new object
// is started.
int SCULPT_OBJECT_WO = -1, SCULPT_ST = 0, SCULPT_NT = 0;
// SCULPT_BASE is the plane's current centre, which eases toward a target each frame. The target is
// the stroke's centre or SCULPT_BASE_COO, plus the keyboard offset SCULPT_DECAL. SCULPT_OBJECT_ROT
// holds the plane's angles in degrees.
CVector SCULPT_BASE_COO{0, 0, 0}, SCULPT_BASE{0, 0, 0}, SCULPT_DECAL{0, 0, 0}, SCULPT_OBJECT_ROT{0, -30, 0};
// KSX is half the side of the plane, adjusted every frame from the view distance and KS.
float KSX = 5.0f, KS = 8.0f;
int DOSCULPT_TEXTURE = 0;
CVector SCULPT_POINTS[SCULPT_STROKE];
// SCULPT_TRIANGULE is 1 from the first click made with left Shift down until Shift is released,
// when the points become a polygon.
int SCULPT_NUMPOINTS = 0, SCULPT_TRIANGULE = 0;

// The tool's own helpers (a named namespace: the editor is compiled in unity batches).
namespace sculpt {

constexpr int KEY_TAB = 9, KEY_RETURN = 13, KEY_SPACE = 32, KEY_BACKSPACE = 127, KEY_DELETE = 296;
constexpr int KEY_UP = 256, KEY_DOWN = 257, KEY_LEFT = 258, KEY_RIGHT = 259, KEY_PAGEUP = 300, KEY_PAGEDOWN = 301;
constexpr int KEY_LSHIFT = 329, KEY_LCOMMAND = 338;
const char* const FULL = "The sculpted object can hold no more than 60000 vertices and 20000 faces.";

// The plane of this frame: its corners, its normal (length 4 K squared), its two unit axes, the
// mouse point on it and its plane coordinates (u, v); no point for a ray parallel to the plane.
struct Plane {
    CVector r0, r1, c[4], n, e0, e1, I;
    bool hit = false;
    float u = -1, v = -1;
    bool over() const { return hit && u > 0 && u < 1 && v > 0 && v < 1; }
};

CVector row(const CMatrix& m, int r) { return vmake(m.m[r][0], m.m[r][1], m.m[r][2]); }

// The square is centred on SCULPT_BASE with half-side KSX, its corners running c0, c1, c2, c3
// around the loop. Drawing, picking and cutting in a frame all use the one result, so they agree
// on where the plane is.
Plane plane() {
    Plane p;
    CMatrix R;
    R.Id();
    R.RotationDegre(SCULPT_OBJECT_ROT);
    p.r0 = row(R, 0);
    p.r1 = row(R, 1);
    const CVector B = SCULPT_BASE;
    const float K = KSX;
    p.c[0] = vsub(vsub(B, vscale(p.r0, K)), vscale(p.r1, K));
    p.c[1] = vsub(vadd(B, vscale(p.r0, K)), vscale(p.r1, K));
    p.c[2] = vadd(vadd(B, vscale(p.r0, K)), vscale(p.r1, K));
    p.c[3] = vadd(vsub(B, vscale(p.r0, K)), vscale(p.r1, K));
    p.n = vcross(vscale(p.r0, 2 * K), vscale(p.r1, 2 * K));
    p.e0.Base(p.n, 0);
    p.e1.Base(p.n, 1);
    const CVector P = Render.PickVecteur((float)xMouse, (float)yMouse, RENDERX, RENDERY);
    const float den = vdot(p.n, Camera) - vdot(p.n, P);
    // A ray (almost) parallel to the plane meets it nowhere near: no point.
    const float scale = p.n.Norme() * vsub(P, Camera).Norme();
    // The comparison is relative to the lengths of n and of the ray, so it depends on the angle
    // alone. A fixed limit would change meaning with the plane's size, since n grows with the
    // square of KSX.
    if (std::isfinite(den) && std::fabs(den) > 1e-6f * scale) {
        const float t = (vdot(p.n, Camera) - vdot(p.n, p.c[0])) / den;
        p.I = vadd(Camera, vscale(vsub(P, Camera), t));
        if (std::isfinite(p.I.x) && std::isfinite(p.I.y) && std::isfinite(p.I.z) && K > 0) {
            p.hit = true;
            // Zero at c0 and one at c1. With K = 5 a point at the centre lies 5 along r0 from c0,
            // so u = 5 / 10 = 0.5.
            p.u = vdot(vsub(p.I, p.c[0]), p.r0) / (2 * K);
            p.v = vdot(vsub(p.I, p.c[0]), p.r1) / (2 * K);
        }
    }
    return p;
}

// A row vector times m, divided by its w.
CVector4 times(CVector4 v, const CMatrix& m) {
    CVector4 o;
    o.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    o.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    o.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    o.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    // With w at zero the division is skipped and the undivided values are returned.
    if (o.w != 0) o.x /= o.w, o.y /= o.w, o.z /= o.w, o.w = 1;
    return o;
}

// The result is in viewport pixels, the unit in which SelectVertex measures its distances. Vectors
// are rows here, so the matrices apply from left to right: view, projection, viewport.
CVector2 screen(CVector p) {
    CVector4 v{p.x, p.y, p.z, 1.0f};
    v = times(times(times(v, Render.View), Render.Projection), Render.Viewport);
    CVector2 s;
    s.Init(v.x, v.y);
    return s;
}

// The pointer is cleared after the delete, so repeated calls do nothing more.
void releaseEdges() {
    if (!SCULPT_OBJECT || !SCULPT_OBJECT->Buffer2) return;
    SCULPT_OBJECT->Buffer2->Release();
    delete SCULPT_OBJECT->Buffer2;
    SCULPT_OBJECT->Buffer2 = nullptr;
}

// Face pointers, normals and the edge buffer after every change of the work object.
void changed() {
    SCULPT_OBJECT->SetFaces();
    SCULPT_OBJECT->CalculateNormals(-1);
    releaseEdges();
}

// Appends without a capacity check, so callers go through room first. The marker is the vertex
// count from before the stroke and is stored in nL for SculptUndoStroke. The face holds only
// indices until changed sets its vertex pointers.
void newFace(int a, int b, int c, int marker) {
    CFace& f = SCULPT_OBJECT->Faces[SCULPT_OBJECT->nFaces++];
    f = CFace();
    f.Init(a, b, c);
    f.f01 = f.f12 = f.f20 = -1;
    f.tag = 0;
    f.tag2 = 0;
    f.nT = (short)SCULPT_NT;
    f.nT2 = 0;
    f.flag = 0;
    f.nL = marker;
}

// Callers ask for the worst case, as if no point were merged with an existing vertex, and ask
// before adding anything, so a refused stroke leaves the mesh untouched.
bool room(int vertices, int faces) {
    if (SCULPT_OBJECT->nVertices + vertices <= SCULPT_VERTICES && SCULPT_OBJECT->nFaces + faces <= SCULPT_FACES) return true;
    POK_INFO(FULL);
    return false;
}

void triangle() {
    CObject3D* o = SCULPT_OBJECT;
    // The points are given up before the capacity test, so a refused triangle does not leave a
    // full stroke behind.
    SCULPT_NUMPOINTS = 0;
    if (!room(3, 1)) return;
    // Must be read before AddVertex can raise the count. With 10 vertices and a triangle that
    // reuses one of them, the marker is 10 and the count becomes 12; undoing goes back to 10.
    const int marker = o->nVertices;
    const int a = AddVertex(SCULPT_POINTS[0]), b = AddVertex(SCULPT_POINTS[1]), c = AddVertex(SCULPT_POINTS[2]);
    newFace(a, b, c, marker);
    changed();
}

// Turns the collected outline into triangles, using n as the direction of its plane. The stroke is
// consumed whatever happens: fewer than three points, a failed triangulation or a lack of room
// just discard it.
void polygon(CVector n) {
    CObject3D* o = SCULPT_OBJECT;
    const int count = SCULPT_NUMPOINTS;
    SCULPT_NUMPOINTS = 0;
    if (count < 3) return;
    // Each outline point gives at most one output vertex and one triangle, with a margin.
    const size_t cap = (size_t)(2 * count + 8);
    std::vector<CVertex> in((size_t)count), outV(cap);
    std::vector<CShortFace> outF(cap);
    for (int i = 0; i < count; i++) in[(size_t)i].Stok = SCULPT_POINTS[i];
    CList<CFigure> figures;
    CFigure* figure = figures.InsertLast();
    // The outline is one figure listing the point indices in click order.
    for (int i = 0; i < count; i++) *figure->List.InsertLast() = i;
    int nv = 0, nf = 0;
    Triangularisation(in.data(), &figures, n, outV.data(), outF.data(), &nv, &nf, 0, 0, 0, 0);
    figures.Free();
    if (nv <= 0 || nf <= 0) return;
    if (!room(nv, nf)) return;
    const int marker = o->nVertices;
    // Translates triangulation indices to work object indices. AddVertex may return an existing
    // vertex, so the new ones need not be consecutive.
    std::vector<int> to((size_t)nv);
    for (int i = 0; i < nv; i++) to[(size_t)i] = AddVertex(outV[(size_t)i].Stok);
    for (int k = 0; k < nf; k++) {
        const CShortFace& s = outF[(size_t)k];
        // A triangle with an index outside the output is dropped rather than used to read past the
        // end of the table.
        if (s.v0 < 0 || s.v0 >= nv || s.v1 < 0 || s.v1 >= nv || s.v2 < 0 || s.v2 >= nv) continue;
        newFace(to[(size_t)s.v0], to[(size_t)s.v1], to[(size_t)s.v2], marker);
    }
    changed();
}

// Yellow on the front of each face and orange on its back (the other winding), multiplied over
// the scene: a face turned the wrong way shows at once.
void fill() {
    CObject3D* o = SCULPT_OBJECT;
    C3DAPIBASE& R = Render;
    const int F = o->nFaces;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_GL | VB_COLORS | VB_POSITIONS;
    // Each face is written twice, once per winding, which takes 6 vertices and 6 indices.
    vb->Init(6 * F, 6 * F);
    vb->LockVertices();
    vb->LockIndices();
    int n = 0, t = 0;
    for (int f = 0; f < F; f++) {
        const CFace& face = o->Faces[f];
        if (!face.p0 || !face.p1 || !face.p2) continue;
        const CVertex* v[3] = {face.p0, face.p1, face.p2};
        static const int orders[2][3] = {{0, 1, 2}, {0, 2, 1}};
        for (int side = 0; side < 2; side++) {
            // Side 0 is yellow and side 1 orange. A nonzero SCULPT_ST swaps the two windings, so
            // yellow still marks the front of an object whose faces are wound the other way.
            const int* order = orders[SCULPT_ST ? 1 - side : side];
            for (int k = 0; k < 3; k++) {
                vb->SetVertex(n + k, v[order[k]]->Calc);
                vb->SetColor(n + k, 1, side ? 0.5f : 1.0f, 0, 0);
            }
            vb->SetIndices(t++, n, n + 1, n + 2);
            n += 3;
        }
    }
    vb->UnlockVertices();
    vb->UnlockIndices();
    // Skipped faces leave the end of the buffer unwritten, so the counts come from what was
    // filled. With 10 faces and one skipped, that is 54 of 60.
    vb->nVerticesActif = n;
    vb->nIndicesActif = 3 * t;
    R.SetParams(6, 62);
    R.SetTexture(1023);
    R.SetParams(11, 8);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetVertexBuffer(nullptr);
    R.SetParams(11, 0);
    R.SetParams(6, 0);
    vb->Release();
    delete vb;
}

// A flat quad in space through a buffer of its own, in the current states.
void flatQuad(const CVector c[4], float r, float g, float b) {
    C3DAPIBASE& R = Render;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_GL | VB_COLORS | VB_POSITIONS;
    vb->Init(4, 6);
    vb->LockVertices();
    vb->LockIndices();
    for (int k = 0; k < 4; k++) {
        vb->SetVertex(k, c[k]);
        vb->SetColor(k, r, g, b, 1);
    }
    // The two triangles share the diagonal from corner 0 to corner 2, so the corners must come in
    // order around the quad.
    vb->SetIndices(0, 0, 1, 2);
    vb->SetIndices(1, 0, 2, 3);
    vb->UnlockVertices();
    vb->UnlockIndices();
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetVertexBuffer(nullptr);
    vb->Release();
    delete vb;
}

// The square (tinting the scene behind it, or showing the selected texture), its grid and the
// three arrows of its axes and normal. The square goes first: the arrows' lit drawing leaves
// states that a plain coloured buffer drawn after them does not reset.
void drawPlane(const Plane& p) {
    C3DAPIBASE& R = Render;
    R.LoadWorldMatrixId();
    R.SetParams(4, 0);
    R.SetParams(6, 62);
    R.SetParams(11, 0);
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetTexture(1023);
    CVector c[4];
    // Set back slightly along the normal so that the grid and guides, drawn on the true plane, do
    // not coincide with the square. The shift scales with n: at K = 5 it is 100 times SMALLF.
    for (int k = 0; k < 4; k++) c[k] = vsub(p.c[k], vscale(p.n, SMALLF));
    if (DOSCULPT_TEXTURE == 0) {
        flatQuad(c, 0.5f, 1.0f, 0.4f);
    } else {
        const int e = SELECTED_TEXTURE;
        // An index outside the table falls back to 1023, the slot the plain square uses.
        R.SetTexture(e >= 0 && e < 448 ? CORRESPONDACE_TEXTURE[e] : 1023);
        CVertex q[4];
        static const float map[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            q[k].Stok = c[k];
            q[k].Map.Init(map[k][0], map[k][1]);
        }
        Render.Quad_MappingStok(&q[0], &q[1], &q[2], &q[3], 1, 1, 1, 1);
        R.SetTexture(1023);
    }
    const CVector d03 = vsub(p.c[3], p.c[0]), d01 = vsub(p.c[1], p.c[0]);
    // Seventeen lines each way make 16 cells, the first and last lying on the square's edges.
    for (int i = 0; i <= 16; i++) {
        const float s = (float)i / 16.0f;
        R.Line(vadd(p.c[0], vscale(d03, s)), vadd(p.c[1], vscale(d03, s)), 0.3f, 0.3f, 0.3f);
        R.Line(vadd(p.c[0], vscale(d01, s)), vadd(p.c[3], vscale(d01, s)), 0.3f, 0.3f, 0.3f);
    }
    // Queued lines have to go out before the states change.
    R.Flush();
    R.SetParams(1, 1);
    R.SetParams(6, 0);
    const CVector B = SCULPT_BASE;
    DrawArrow(B, vadd(B, p.e0), 0.25f * KS, 0.7f * KSX, 1090);
    DrawArrow(B, vadd(B, p.e1), 0.25f * KS, 0.7f * KSX, 1091);
    DrawArrow(B, vadd(B, p.n), 0.25f * KS, 0.25f * KS, 1092);
    R.SetParams(15, 0);
    R.SetParams(4, 0);
    R.LoadWorldMatrixId();
    R.SetParams(6, 62);
}

// Each magenta line depends on its own coordinate only, so one still shows when the mouse has left
// the square in the other direction.
void guides(const Plane& p) {
    C3DAPIBASE& R = Render;
    R.SetParams(6, 0);
    R.LoadWorldMatrixId();
    if (!p.hit) return;
    const bool inU = p.u > 0 && p.u < 1, inV = p.v > 0 && p.v < 1;
    if (inU) Line(vadd(p.c[0], vscale(vsub(p.c[1], p.c[0]), p.u)), vadd(p.c[3], vscale(vsub(p.c[2], p.c[3]), p.u)), 1, 0, 1);
    if (inV) Line(vadd(p.c[0], vscale(vsub(p.c[3], p.c[0]), p.v)), vadd(p.c[1], vscale(vsub(p.c[2], p.c[1]), p.v)), 1, 0, 1);
    if (inU && inV) {
        const CVector q = vadd(vadd(p.c[0], vscale(vsub(p.c[1], p.c[0]), p.u)), vscale(vsub(p.c[3], p.c[0]), p.v));
        Line(vmake(q.x, q.y, -2), vmake(q.x, q.y, 2), 1, 1, 1);
    }
}

void markers(const Plane& p) {
    C3DAPIBASE& R = Render;
    CObject3D* o = SCULPT_OBJECT;
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    R.SetParams(1, 1);
    R.SetParams(21, 264);
    R.SetParams(21, 64);
    R.SetTexture(1022);
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        // The tag and colour were set by strokes in the previous frame, because DoSculpt draws the
        // markers before it handles the mouse.
        if (v.tag)
            Point2x(v.Calc, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b);
        else
            Point(v.Calc, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b);
    }
    if (p.hit) Point(p.I, 1, 0, 0);
    R.Flush();
    R.SetParams(21, 265);
    R.SetParams(1, 0);
    R.LoadWorldMatrixId();
    for (int i = 0; i < SCULPT_NUMPOINTS; i++) {
        Point2x(SCULPT_POINTS[i], 1, 1, 1);
        if (i > 0) Line(SCULPT_POINTS[i - 1], SCULPT_POINTS[i], 1, 1, 1);
    }
    if (p.over()) TextPoint(p.I);
    R.Flush();
}

// Reading a key also clears its flag, so one press triggers one action until the flag is set
// again. The plane's turning keys bypass this on purpose and read TabKeys directly.
bool key(int code) {
    if (!TabKeys[code]) return false;
    TabKeys[code] = 0;
    return true;
}

bool letter(char upper) {
    // Lower case letters lie 32 above upper case in ASCII: 'Z' is 90 and 'z' 122. Both flags are
    // cleared together, so neither is left to fire later.
    const int a = (unsigned char)upper, b = a + 32;
    if (!TabKeys[a] && !TabKeys[b]) return false;
    TabKeys[a] = TabKeys[b] = 0;
    return true;
}

// Hover, click, the triangle of three clicks and the polygon stroke.
void strokes(Plane& p) {
    CObject3D* o = SCULPT_OBJECT;
    // Wipes the previous frame's hover mark before a new one is looked for; alpha is kept.
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].Diffuse.Init(0, 0, 0, o->Vertices[i].Diffuse.a);
    }
    int k = -1;
    if (p.hit) {
        k = SelectVertex(p.I);
        if (k >= 0) {
            o->Vertices[k].tag = 1;
            o->Vertices[k].Diffuse.Init(1, 0, 0, o->Vertices[k].Diffuse.a);
            // Snaps the point to the hovered vertex, which may lie off the plane since the match
            // is made on screen. This frame's markers are already drawn, so the change affects
            // only the click below.
            p.I = o->Vertices[k].Stok;
        }
    }
    // A hovered vertex can be clicked even outside the square. Clearing the button keeps one click
    // from adding a point on every frame.
    if ((p.over() || k >= 0) && Bouton[0]) {
        Bouton[0] = 0;
        if (SCULPT_NUMPOINTS >= SCULPT_STROKE) {
            TooltipMessage("STROKE FULL");
        } else {
            SCULPT_POINTS[SCULPT_NUMPOINTS++] = p.I;
            // The plane's target becomes the centre of the stroke, so an earlier keyboard offset
            // no longer applies.
            SCULPT_DECAL = vmake(0, 0, 0);
            // With Shift down the stroke can grow past three points; without it, the third point
            // closes a triangle at once.
            if (TabKeys[KEY_LSHIFT])
                SCULPT_TRIANGULE = 1;
            else if (SCULPT_NUMPOINTS == 3)
                triangle();
        }
    }
    // Releasing Shift ends the stroke. With only one or two points, polygon clears them and adds
    // nothing.
    if (!TabKeys[KEY_LSHIFT] && SCULPT_TRIANGULE == 1) {
        SCULPT_TRIANGULE = 0;
        polygon(p.n);
    }
}

}  // namespace sculpt

using namespace sculpt;

// Returns the first vertex in index order within SMALLFSC pixels of p on screen, not the nearest
// one, or -1. Depth plays no part, so the answer changes with the view. It reads Stok as a world
// position, which holds because the work object's Coo and Rot stay zero.
int SelectVertex(CVector p) {
    CObject3D* o = SCULPT_OBJECT;
    if (!o) return -1;
    const CVector2 s = screen(p);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector2 q = screen(o->Vertices[i].Stok);
        if (std::hypot(q.x - s.x, q.y - s.y) < SMALLFSC) return i;
    }
    return -1;
}

// Returns the index of an existing vertex that appears at the same place on screen, or appends a
// new one. There is no capacity check here; room must have been asked first.
int AddVertex(CVector p) {
    const int k = SelectVertex(p);
    if (k >= 0) return k;
    CObject3D* o = SCULPT_OBJECT;
    // A cleared record: the reused work object's array holds the previous start's vertices.
    CVertex& v = o->Vertices[o->nVertices];
    v = CVertex();
    v.Stok = p;
    v.Diffuse.Init(0, 0, 0, 1);
    return o->nVertices++;
}

void InitSculpt(int wo) {
    DOSCULPT_TEXTURE = 0;
    if (!SCULPT_OBJECT) {
        // Allocated once at full capacity and reused by later starts, which is why a world object
        // is measured against the two limits before it is copied.
        SCULPT_OBJECT = new CObject3D;
        SCULPT_OBJECT->Init(SCULPT_VERTICES, SCULPT_FACES);
    }
    // A new object is named after the tool; one started from a world object keeps its name.
    std::snprintf(SCULPT_OBJECT->Name, sizeof SCULPT_OBJECT->Name, "SCULPT");
    CObject3D* o = SCULPT_OBJECT;
    KSX = 5.0f;
    o->nVertices = o->nFaces = 0;
    releaseEdges();
    if (wo < 0) {
        SCULPT_OBJECT_WO = -1;
        SCULPT_ST = 0;
    } else {
        ZOR& z = Scene;
        CObject3D* w = wo < z.NbWorldObjects ? z.WorldObjects[wo] : nullptr;
        if (!w) return;
        if (w->nFaces > SCULPT_FACES) {
            POK_INFO("Object contains too much faces");
            return;
        }
        if (w->nVertices > SCULPT_VERTICES) {
            POK_INFO("Object contains too much vertices");
            return;
        }
        w->Calculate();
        // New faces will take the texture slot of the object's first face.
        if (w->nFaces > 0) SCULPT_NT = w->Faces[0].nT;
        SCULPT_BASE_COO = w->Coo;
        for (int i = 0; i < w->nVertices; i++) {
            o->Vertices[i] = w->Vertices[i];
            // World positions are stored as the base positions, so the work object can have zero
            // Coo and Rot and clicked points can be added without conversion.
            o->Vertices[i].Stok = w->Vertices[i].Calc;
        }
        for (int f = 0; f < w->nFaces; f++) {
            o->Faces[f] = w->Faces[f];
            // A negative marker stops SculptUndoStroke, so the imported faces cannot be undone as
            // strokes.
            o->Faces[f].nL = -1;
        }
        o->nVertices = w->nVertices;
        o->nFaces = w->nFaces;
        changed();
        std::memcpy(o->Name, w->Name, sizeof o->Name);
        // Set only once the object has been accepted and copied, since EndSculpt replaces the
        // world object at this index.
        SCULPT_OBJECT_WO = wo;
        SCULPT_ST = w->Status;
        backup_undo(40150, 0);
    }
    SCULPT_DECAL = vmake(0, 0, 0);
    o->Coo = o->Rot = vmake(0, 0, 0);
    SCULPT_OBJECT_ROT = vmake(0, -30, 0);
    SCULPT_NUMPOINTS = 0;
    // Reached only on success: a missing or oversized world object returns earlier, with the work
    // object left empty.
    SCULPT_MANIA = 1;
}

void EndSculpt() {
    SCULPT_MANIA = 0;
    CObject3D* o = SCULPT_OBJECT;
    // An empty work object leaves the scene as it was, so nothing is replaced by an empty mesh.
    if (!o || o->nFaces <= 0) return;
    ZOR& z = Scene;
    int kind = 0;
    // Without a valid index a slot is appended, provided the scene has room.
    if (SCULPT_OBJECT_WO < 0 || SCULPT_OBJECT_WO >= z.NbWorldObjects) {
        if (z.NbWorldObjects >= SCENE_OBJECTS) {
            POK_INFO("The scene holds no more world objects.");
            return;
        }
        backup_undo(3666777, 0);
        SCULPT_OBJECT_WO = z.NbWorldObjects++;
        z.WorldObjects[SCULPT_OBJECT_WO] = nullptr;
    } else if (CObject3D* old = z.WorldObjects[SCULPT_OBJECT_WO]) {
        // The Status must be read before the old object is released, because the replacement
        // inherits it. A new object gets 0.
        kind = old->Status;
        ReleaseObject(old);
    }
    // The scene receives a duplicate, and the work object keeps its own arrays for the next start.
    CObject3D* copy = o->Duplicate2();
    releaseEdges();
    // The work object's edge buffer was just deleted, so the copy must not keep a pointer to it.
    copy->Buffer2 = nullptr;
    copy->Coo = copy->Centered();
    copy->Rot = vmake(0, 0, 0);
    copy->Status = kind;
    copy->Modified = 1;
    z.WorldObjects[SCULPT_OBJECT_WO] = copy;
}

void SculptUndoStroke() {
    CObject3D* o = SCULPT_OBJECT;
    SCULPT_NUMPOINTS = 0;
    if (!o || o->nFaces <= 0) return;
    // Every face of a stroke carries the vertex count from before that stroke. If a polygon added
    // 4 vertices and 2 faces to a mesh of 10 vertices, both faces hold 10: they are removed from
    // the end of the array and the vertex count returns to 10.
    const int marker = o->Faces[o->nFaces - 1].nL;
    if (marker < 0) return;
    while (o->nFaces > 0 && o->Faces[o->nFaces - 1].nL == marker) o->nFaces--;
    // Cutting the vertex array is possible because new vertices are only appended, so those below
    // the marker belong to earlier geometry.
    if (marker < o->nVertices) o->nVertices = marker;
    changed();
}

// Splits a copy of the work object by the plane through SCULPT_BASE with normal n and keeps the
// first part. If the plane leaves only one part, the work object stays as it is.
void SculptCut(CVector n) {
    CObject3D* o = SCULPT_OBJECT;
    if (!o) return;
    // An object with nonzero SCULPT_ST is reversed for the split, and the part kept is turned back
    // below.
    CObject3D* copy = SCULPT_ST ? o->Inverse2() : o->Duplicate2();
    // Both coefficients are raised for the split and set to 1 at the end. The branches between
    // contain no return, so the reset is always reached.
    COEF_MUL_OPTIMIZEFROM = 100;
    COEF_MUL_OPTIMIZEFROM_LOCAL = 100;
    if (POK_WAIT) POK_WAIT();
    CObject3D *first = nullptr, *second = nullptr;
    // The plane split with its caps; the sculpting variant of the split (SplitObjectPNTest) took
    // its whole cutting triangle for the cap on every closed mesh and so always failed.
    SplitObjectPlane(copy, n.x, n.y, n.z, -vdot(n, SCULPT_BASE), &first, &second);
    if (!first && !second) {
        POK_INFO("The mesh is not oriented correctly.");
    } else if (first && second) {
        if (SCULPT_ST) first->InverseOrientation();
        // The clean-up is kept when it has no more faces and opens no edge the part had closed
        // (on libcgal-demo's elephant it opened the section's rim).
        CObject3D* kept = DEGEN(first);
        if (!kept || kept->nFaces > first->nFaces || CountOpenEdges(kept) > CountOpenEdges(first)) {
            if (kept) ReleaseObject(kept);
            kept = first->Duplicate2();
        }
        // With shared corners, as the split commands write their parts: the split leaves the
        // section's and the cut faces' corners apart (the elephant's half through its centre had
        // 7,608 vertices for 3,242 faces). Welded by position within a millionth of the part's
        // size, whatever the mapping.
        CVector mn, mx;
        StokBox(kept, mn, mx);
        // A part 200 units across is welded within 0.0002. The fallback size of 1 keeps the
        // tolerance positive and finite for an empty or broken box.
        const float size = std::fmax(mx.x - mn.x, std::fmax(mx.y - mn.y, mx.z - mn.z));
        if (CObject3D* w = ConvertLinear(kept, 1e-6f * (size > 0 && std::isfinite(size) ? size : 1.0f), -1.0f)) {
            // The welded mesh needs the part's placement, because Calculate below uses it to find
            // the world positions.
            w->Coo = kept->Coo;
            w->Rot = kept->Rot;
            ReleaseObject(kept);
            kept = w;
        }
        // Tested before the first write to the work object, so a result that is too large leaves
        // the mesh unchanged.
        if (kept->nVertices > SCULPT_VERTICES || kept->nFaces > SCULPT_FACES) {
            POK_INFO(FULL);
        } else {
            // The parts come placed about their own centres: back to world positions.
            kept->Calculate();
            for (int i = 0; i < kept->nVertices; i++) {
                o->Vertices[i] = kept->Vertices[i];
                o->Vertices[i].Stok = kept->Vertices[i].Calc;
            }
            // The cut renumbers the vertices: no face keeps a stroke marker.
            for (int f = 0; f < kept->nFaces; f++) {
                o->Faces[f] = kept->Faces[f];
                o->Faces[f].nL = -1;
            }
            o->nVertices = kept->nVertices;
            o->nFaces = kept->nFaces;
            changed();
            // The plane's home point moves to the centre of what remains, with offset and rotation
            // cleared.
            SCULPT_BASE_COO = o->Center();
            SCULPT_DECAL = vmake(0, 0, 0);
            SCULPT_OBJECT_ROT = vmake(0, 0, 0);
        }
        ReleaseObject(kept);
    }
    if (first) ReleaseObject(first);
    if (second) ReleaseObject(second);
    COEF_MUL_OPTIMIZEFROM = 1.0f;
    COEF_MUL_OPTIMIZEFROM_LOCAL = 1.0f;
    ReleaseObject(copy);
}

// One frame of the tool: move the plane, draw, then read the input. Turns and nudges made here
// therefore show from the next frame on.
void DoSculpt() {
    C3DAPIBASE& R = Render;
    CObject3D* o = SCULPT_OBJECT;
    if (!o) return;
    // The picking radius is 1 percent of the width, 19.2 pixels on a view 1920 wide.
    SMALLFSC = (float)R.GetWidth() * 0.01f;
    // The plane glides toward the stroke's centre, or its home point.
    CVector target = vmake(0, 0, 0);
    if (SCULPT_NUMPOINTS > 0) {
        for (int i = 0; i < SCULPT_NUMPOINTS; i++) target = vadd(target, SCULPT_POINTS[i]);
        target = vscale(target, 1.0f / (float)SCULPT_NUMPOINTS);
    } else if (SCULPT_OBJECT_WO >= 0) {
        target = SCULPT_BASE_COO;
    }
    target = vadd(target, SCULPT_DECAL);
    // Covers a tenth of the remaining way each frame: a gap of 100 becomes 90, then 81.
    SCULPT_BASE = vadd(vscale(SCULPT_BASE, 0.9f), vscale(target, 0.1f));
    // Its size keeps still while the view zooms fast.
    const float blend = std::fabs(velZoom) <= 0.1f ? 0.05f : 0.0f;
    // With KS at 8 and a view distance of 15 the size tends to 8; starting from 5, the next frame
    // gives 0.95 * 5 + 0.05 * 8 = 5.15.
    KSX = (1 - blend) * KSX + blend * (Scene.ViewDistance * KS / 15.0f);

    o->Calculate();
    R.LoadWorldMatrixId();
    R.SetParams(6, 0);
    DrawEdgesObj(o, 0, 0, 0, 0);
    if (o->nFaces > 0) fill();
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    R.LoadWorldMatrixId();
    Plane p = plane();
    drawPlane(p);
    // The texture can be switched on only with one selected, but can be switched off at any time.
    if (key(KEY_TAB)) DOSCULPT_TEXTURE = DOSCULPT_TEXTURE == 1 ? 0 : SELECTED_TEXTURE >= 0 ? 1 : 0;
    R.SetParams(1, 1);
    guides(p);
    markers(p);
    R.SetParams(1, 1);
    R.SetParams(6, 0);

    strokes(p);
    // Turning is locked while a Shift stroke is open, because the whole outline is triangulated
    // with a single normal when Shift is released.
    if (!(SCULPT_NUMPOINTS > 0 && TabKeys[KEY_LSHIFT])) {
        // Held keys turn the plane every frame.
        if (TabKeys[KEY_UP]) SCULPT_OBJECT_ROT.x += 8;
        if (TabKeys[KEY_DOWN]) SCULPT_OBJECT_ROT.x -= 8;
        if (TabKeys[KEY_LEFT]) SCULPT_OBJECT_ROT.y += 8;
        if (TabKeys[KEY_RIGHT]) SCULPT_OBJECT_ROT.y -= 8;
        if (TabKeys[KEY_PAGEUP]) SCULPT_OBJECT_ROT.z += 8;
        if (TabKeys[KEY_PAGEDOWN]) SCULPT_OBJECT_ROT.z -= 8;
    }
    // With left Command held, Z undoes; the else keeps the same press from also resetting the
    // plane's rotation.
    if (TabKeys[KEY_LCOMMAND]) {
        if (letter('Z')) SculptUndoStroke();
    } else {
        if (letter('X')) SCULPT_OBJECT_ROT = vmake(0, -90, 0);
        if (letter('Y')) SCULPT_OBJECT_ROT = vmake(-90, 0, 0);
        if (letter('Z')) SCULPT_OBJECT_ROT = vmake(0, 0, 0);
    }
    // Uses the normal computed before this frame's key turns, so the cut follows the plane as it
    // was drawn.
    if (key(KEY_RETURN)) SculptCut(p.n);
    if (key(KEY_SPACE) && o->nFaces > 0) {
        CFace& f = o->Faces[o->nFaces - 1];
        // Swapping two corners reverses the winding of the newest face, so its front becomes its
        // back.
        const int t = f.v1;
        f.v1 = f.v2;
        f.v2 = t;
        changed();
    }
    if (key(KEY_DELETE)) SculptUndoStroke();
    // Backspace drops only the points not yet turned into faces; Delete also removes finished
    // faces.
    const bool dropped = key(KEY_BACKSPACE);
    if (dropped) SCULPT_NUMPOINTS = 0;
    // Along the plane's own axes with the left Shift key and no stroke point, else the world's.
    const bool own = TabKeys[KEY_LSHIFT] && SCULPT_NUMPOINTS == 0;
    // p.n is 4 K squared long, so a nudge along it unscaled would move 50 units at K = 5 instead
    // of half a unit.
    const CVector unit = vdirection(p.n);
    const struct {
        char minus, plus;
        CVector axis, world;
    } nudges[3] = {{'U', 'I', p.e0, vmake(1, 0, 0)}, {'O', 'P', unit, vmake(0, 1, 0)}, {'L', 'M', p.e1, vmake(0, 0, 1)}};
    for (const auto& k : nudges) {
        // Each press shifts the offset by half a unit, and the plane then eases toward the new
        // target.
        const CVector d = vscale(own ? k.axis : k.world, 0.5f);
        if (letter(k.minus)) SCULPT_DECAL = vsub(SCULPT_DECAL, d);
        if (letter(k.plus)) SCULPT_DECAL = vadd(SCULPT_DECAL, d);
    }
}
