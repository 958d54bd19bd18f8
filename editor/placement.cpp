// The placing tools' previews and the corner marks of the selected object's box.
#include "editor/viewaids.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/editmodes.h"
#include "editor/overlays.h"
#include "editor/picking.h"
#include "editor/thumbnails.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/vegetal.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws the previews that follow the mouse while an object or a plant is being placed, and the
// corner marks around a selected box. PoseAddedDraw leads the object path: it applies slot and
// turn keys, picks a point under the mouse into the shared Pointer, refreshes the cached preview
// buffer, stacks and snaps Pointer against the added objects, then draws. The order matters,
// because the stacking step uses the radius that the buffer step stores. Heights grow downward, so
// a smaller y is higher up. CubeMarks builds the segments that both CubeEng versions draw.
constexpr float FAR_BOUND = 100000.0f;

// The x-key (or z-key) snap of p against the neighbour's range [lo, hi] for a copy spanning
// [plo, phi] about its point: beside the range when outside it, pushed inside it when over an end.
float snapped(float p, float lo, float hi, float plo, float phi) {
    // With a neighbour on [10, 20] and a copy spanning [-2, 3], p = 8 gives 7, so the copy covers
    // 5 to 10 and touches the edge. Inside the range, p = 11 becomes 12 and p = 19 becomes 17. For
    // a copy wider than the neighbour the last test decides, aligning the upper ends.
    if (lo > p) return lo - phi;
    if (p > hi) return hi - plo;
    if (p + plo < lo) p = lo - plo;
    if (p + phi > hi) p = hi - phi;
    return p;
}

// Clearing the entry consumes the press, so it acts once until the table is set to 1 again.
bool keyOnce(int code) {
    if (TabKeys[code] != 1) return false;
    TabKeys[code] = 0;
    return true;
}

// An empty slot is ignored, so a swap can't leave ReplicateAdded null. The object swapped out
// stays in the slot and the same key brings it back.
void swapWith(CObject3D*& other) {
    if (other) std::swap(ReplicateAdded, other);
}

}  // namespace

void ReplicateSlotKeys() {
    if (keyOnce(50)) swapWith(ReplicateAdded2);
    if (keyOnce(51)) swapWith(ReplicateAdded3);
    if (keyOnce(52)) swapWith(ReplicateAdded4);
}

void ReplicateThumbnails() {
    C3DAPIBASE& R = Render;
    // All sizes are fractions of the screen width, vertical offsets included, which keeps the
    // thumbnails square. At a width of 1000 each is 50 wide and the rows are 55 apart, leaving
    // gaps of 5.
    const float W = (float)RENDERX, s = 0.05f * W;
    CObject3D* slots[4] = {ReplicateAdded, ReplicateAdded2, ReplicateAdded3, ReplicateAdded4};
    const float rows[4] = {0.22f, 0.165f, 0.11f, 0.055f};
    for (int k = 0; k < 4; k++) {
        if (!slots[k]) continue;
        ReplicateDrawSecondary(slots[k]);
        R.SetParams(6, 1);
        R.SetParams(1, 0);
        R.SetParams(21, 264);
        R.SetTexture(-1);
        R.Quad((float)RENDERX - 0.055f * W, (float)RENDERY - rows[k] * W, s, s, 0, 0, 1, 1, 1, 1, 1);
        R.Flush();  // drawn with these states, before the next preview overwrites the surface
        R.SetParams(6, 0);
        R.SetParams(1, 1);
        R.SetParams(21, 265);
    }
}

void ReplicatePreviewBuffer(CObject3D* O, CObject3D* shaded) {
    // The buffer is reused while the object, its face count and its first face's texture number
    // are unchanged. Colours written to the vertices reach the buffer only on a rebuild. The
    // object needs at least one face, since Faces[0] is read.
    if (O->nFaces == NFACESREP && O->Faces[0].nT == NTREP && O == replicate_used) return;
    O->Radius = shaded->CalculateRadius();
    if (vb_poseadded) {
        vb_poseadded->Release();
        delete vb_poseadded;
    }
    NTREP = O->Faces[0].nT;
    NFACESREP = O->nFaces;
    vb_poseadded = Render.CreateMultiGroupFrom(shaded, 0xa00087);
    replicate_used = O;
}

namespace {

void cornerMarks(CVector mini, CVector maxi, void (*line)(CVector, CVector)) {
    CVector marks[48];
    CubeMarks(mini, maxi, marks);
    for (int k = 0; k < 24; k++) line(marks[2 * k], marks[2 * k + 1]);
}

}  // namespace

// The extents are relative to the object's pivot and ignore its own Rot. The turn must be the one
// used for drawing, or the snapped edges would not match the preview.
PlacingFootprint PlacingFootprintOf(const CObject3D* source, int rotation) {
    CMatrix turn;
    turn.Id();
    turn.RotationDegre(0, (float)rotation, 0);
    PlacingFootprint f;
    for (int i = 0; i < source->nVertices; i++) {
        const CVector p = vmulPoint(source->Vertices[i].Stok, turn);
        f.minX = std::min(f.minX, p.x);
        f.maxX = std::max(f.maxX, p.x);
        f.minZ = std::min(f.minZ, p.z);
        f.maxZ = std::max(f.maxZ, p.z);
    }
    return f;
}

void PlacingStackAndSnap(CVector& pointer, float radius, const PlacingFootprint& own) {
    ZOR& z = Scene;
    // The vertical test segment is fixed before the loop, so snapping to one object doesn't change
    // which column is tested against the next ones.
    CVector A = vmake(pointer.x, pointer.y - 4 * radius, pointer.z);
    CVector B = vmake(pointer.x, pointer.y + 4 * radius, pointer.z);
    // These keys are read without being cleared, so snapping stays on as long as their entries are
    // 1.
    const bool snapX = TabKeys[120] == 1 || TabKeys[88] == 1;
    const bool snapZ = TabKeys[122] == 1 || TabKeys[90] == 1;
    for (int e = 0; e < z.NbAddedObjects && e < SCENE_OBJECTS; e++) {
        CObject3D* E = z.AddedObjects[e];
        if (!E) continue;
        // A negative radius means it has not been computed yet; the result is kept on the object.
        if (E->Radius < 0) E->Radius = E->CalculateRadius();
        const float dx = A.x - E->Coo.x, dz = A.z - E->Coo.z;
        if (std::sqrt(dx * dx + dz * dz) >= 2 * E->Radius) continue;
        // The bounds below read Calc, the placed vertex positions, so these must be brought up to
        // date first.
        E->Calculate();
        for (int f = 0; f < E->nFaces; f++)
            if (E->IntersectFace(A, B, &E->Faces[f]) && E->Rare->HitPoint.y < pointer.y)
                pointer.y = E->Rare->HitPoint.y;
        PlacingFootprint box;
        for (int i = 0; i < E->nVertices; i++) {
            const CVector& p = E->Vertices[i].Calc;
            box.minX = std::min(box.minX, p.x);
            box.maxX = std::max(box.maxX, p.x);
            box.minZ = std::min(box.minZ, p.z);
            box.maxZ = std::max(box.maxZ, p.z);
        }
        // Each neighbour works on the pointer as the previous one left it, so the last one in the
        // list has the final say.
        if (snapX) pointer.x = snapped(pointer.x, box.minX, box.maxX, own.minX, own.maxX);
        if (snapZ) pointer.z = snapped(pointer.z, box.minZ, box.maxZ, own.minZ, own.maxZ);
    }
}

void PoseAddedDraw() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    if (!ReplicateAdded) return;
    // The slot swap comes before ReplicateAdded is copied into O below, so the newly chosen object
    // is drawn in the same frame.
    ReplicateSlotKeys();
    if (TabKeys[121] == 1 || TabKeys[89] == 1) {
        TabKeys[121] = TabKeys[89] = 0;
        // The angle runs 0, 90, 180, 270 and then 360, which exceeds 359 and returns to 0.
        ROTATION_POZADDED += 90;
        if (ROTATION_POZADDED > 359) ROTATION_POZADDED = 0;
    }
    const int hit = POZADDED_SELECTMODE ? GetObjectMouseCloserPOZNOADD() : GetObjectMouseCloserPOZ();
    CObject3D* O = ReplicateAdded;
    if (hit >= 0 && O->nFaces > 0) {
        // The position is cut to tenths toward zero: 12.37 becomes 12.3 and -12.37 becomes -12.3.
        Pointer.x = std::trunc(10.0f * Pointer.x) * 0.1f;
        Pointer.z = std::trunc(10.0f * Pointer.z) * 0.1f;
        float ymax = -FAR_BOUND;
        for (int i = 0; i < O->nVertices; i++) {
            CVertex& v = O->Vertices[i];
            const float d = vdot(v.Norm, z.DaylightPosition);
            // Brightness is the negated dot product held between 0.3 and 1: a product of -0.8
            // gives 0.8, while 0.5 gives the floor of 0.3.
            const float g = std::min(1.0f, std::max(-d, 0.3f));
            v.Diffuse.Init(0.5f * g, g, g, 0.5f);
            ymax = std::max(ymax, v.Stok.y);
        }
        for (int f = 0; f < O->nFaces; f++) O->Faces[f].nL = 0;
        ReplicatePreviewBuffer(O, O);
        CMatrix turn;
        turn.Id();
        turn.RotationDegre(0, (float)ROTATION_POZADDED, 0);
        if (POZADDED_SELECTMODE == 0) PlacingStackAndSnap(Pointer, O->Radius, PlacingFootprintOf(O, ROTATION_POZADDED));
        // ymax is the object's lowest point, so this rests it on the picked height. With a hit at
        // -5 and ymax 2, the pivot goes to -7 and the lowest point to -5. A turn about y leaves
        // heights alone, so the unturned vertices suffice.
        Pointer.y -= ymax;
        CMatrix M = turn;
        M.Translation(Pointer.x, Pointer.y, Pointer.z);
        R.SetParams(4, 5);
        R.SetParams(1, 1);
        R.SetParams(11, 8);
        R.SetParams(21, 264);
        R.SetParams(21, 32);
        R.LoadWorldMatrix(M);
        if (vb_poseadded) {
            R.SetVertexBuffer(vb_poseadded);
            R.DrawVertexBuffer();
        }
        R.SetParams(21, 265);
        R.SetParams(11, 0);
    }
    ReplicateThumbnails();
}

void PoseGreenVegetalsDraw() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    if (VEGETAL_SELECTED < 0 || VEGETAL_SELECTED >= z.NbVegetals || !z.Vegetals) return;
    CVegetal* plant = z.Vegetals[VEGETAL_SELECTED][0];
    if (!plant || GetObjectMouseCloserPOZ() < 0) return;
    CMatrix M;
    M.Id();
    M.Translation(Pointer.x, Pointer.y, Pointer.z);
    R.LoadWorldMatrix(M);
    R.SetParams(4, 5);
    plant->draw(Camera, z.DaylightPosition);
}

// Each of the 8 corners gives 3 segments pointing into the box, as 24 pairs of points that fill
// the 48 entries. Their lengths are the components of the normalised diagonal: a 2 by 3 by 6 box
// has a diagonal of 7 and marks of about 0.29, 0.43 and 0.86. A box of zero size gives marks of
// zero length.
void CubeMarks(CVector mini, CVector maxi, CVector marks[48]) {
    CVector len = vsub(maxi, mini);
    const float n = len.Norme();
    len = n > 0 ? vscale(len, 1.0f / n) : vmake(0, 0, 0);
    static const int corners[8][3] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1},
                                      {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 1, 1}};
    int k = 0;
    for (const auto& c : corners) {
        const CVector p = vmake(c[0] ? maxi.x : mini.x, c[1] ? maxi.y : mini.y, c[2] ? maxi.z : mini.z);
        const float sx = c[0] ? -1.0f : 1.0f, sy = c[1] ? -1.0f : 1.0f, sz = c[2] ? -1.0f : 1.0f;
        const CVector ends[3] = {vmake(p.x + sx * len.x, p.y, p.z), vmake(p.x, p.y + sy * len.y, p.z),
                                 vmake(p.x, p.y, p.z + sz * len.z)};
        for (const CVector& e : ends) {
            marks[k++] = p;
            marks[k++] = e;
        }
    }
}

void CubeEng(CVegetal* plant) {
    C3DAPIBASE& R = Render;
    if (!plant) return;
    const CVector P = plant->position;
    // Starting from the plant's position keeps the bounds valid even when no level has a mesh.
    CVector mini = P, maxi = P;
    const int L = plant->lastLevel();
    for (int i = 0; i <= L; i++) {
        const CObject3D* o = plant->Levels[i];
        for (int v = 0; o && v < o->nVertices; v++) {
            const CVector q = vadd(P, vscale(o->Vertices[v].Stok, 1.05f));
            mini = vmake(std::min(mini.x, q.x), std::min(mini.y, q.y), std::min(mini.z, q.z));
            maxi = vmake(std::max(maxi.x, q.x), std::max(maxi.y, q.y), std::max(maxi.z, q.z));
        }
    }
    R.SetParams(5, 0);
    // The lambda must capture nothing to convert to the function pointer cornerMarks takes, hence
    // the global Render instead of R.
    cornerMarks(mini, maxi, [](CVector a, CVector b) { Render.Line(a, b, 1, 1, 0); });
    R.SetParams(5, 1);
}

void CubeEng(CObject3D* o) {
    C3DAPIBASE& R = Render;
    if (!o) return;
    // The box corners are computed in scene space, so the marks need the identity matrix.
    R.LoadWorldMatrixId();
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    float* b = o->Rare->BoxMinMax;
    // The array alternates minimum and maximum for x, y and z. Starting inverted lets the first
    // vertex set all bounds. The result, enlarged by 5 percent about the pivot, stays in the
    // object's Rare data after drawing.
    b[0] = b[2] = b[4] = FAR_BOUND;
    b[1] = b[3] = b[5] = -FAR_BOUND;
    for (int v = 0; v < o->nVertices; v++)
        GrowBox(b, vadd(vscale(vmulPoint(o->Vertices[v].Stok, M), 1.05f), o->Coo));
    R.SetParams(10, 0);
    R.SetParams(5, 0);
    R.SetParams(1, 1);
    // An object without vertices has no box: its inverted bounds would span the whole world.
    if (o->nVertices > 0)
        cornerMarks(vmake(b[0], b[2], b[4]), vmake(b[1], b[3], b[5]),
                    [](CVector a, CVector e) { DrawStrongLine(a, e, 1, 1, 0); });
    R.SetParams(5, 1);
}
