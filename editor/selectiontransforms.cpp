// The macro language's selection transforms (editor/selectiontransforms.h).
#include "editor/selectiontransforms.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/editmodes.h"
#include "editor/pathkeys.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cmath>

// Results of CalculateAxisVertexCloud, kept until its next successful run; until the first one
// they are the coordinate axes.
CVector AxisX = {1, 0, 0}, AxisY = {0, 1, 0}, AxisZ = {0, 0, 1};

namespace {

bool finite(CVector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Turns an increment into a factor: an extent of 4 that should grow by 2 gives 6 / 4 = 1.5. An
// extent of SMALLF2 or less gives 1, which avoids dividing by almost nothing and leaves a flat
// axis as it is.
float grow(float e, float d) { return e > SMALLF2 ? (d + e) / e : 1.0f; }

CMatrix identity()
{
    CMatrix m;
    m.Id();
    return m;
}

// p' = (p - c) R + c with R the rotation of the angles (degrees).
CMatrix turnAbout(CVector c, CVector angles)
{
    CMatrix m;
    m.Id();
    // The steps apply in the order they are called: the centre goes to the origin, the turn
    // happens there, and the centre goes back. A point at c therefore stays where it is.
    m.Translation(vscale(c, -1));
    m.RotationDegre(angles);
    m.Translation(c);
    return m;
}

// The positions (and morph key positions) scaled by (sx, sy, sz), normals as they are: what
// CObject3D::Apply does with a scaling matrix and an identity for the normals, in one pass.
void scaleObject(CObject3D* o, float sx, float sy, float sz)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.x *= sx;
        p.y *= sy;
        p.z *= sz;
    }
    // A key holds six floats per vertex, position then normal, hence the stride of 6 with only the
    // first three scaled. Missing keys are skipped.
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        float* b = o->Keys[k];
        if (!b) continue;
        for (int i = 0; i < o->nVertices; i++) {
            b[6 * (size_t)i] *= sx;
            b[6 * (size_t)i + 1] *= sy;
            b[6 * (size_t)i + 2] *= sz;
        }
    }
    o->Modified = 1;
}

// Plain comparisons (the library's fmin and fmax are calls); a NaN coordinate is passed over.
inline void widen(CVector& lo, CVector& hi, const CVector& p)
{
    // No "else" between the two groups: the first point has to set both lo and hi, which callers
    // start the wrong way round.
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
}

// The world positions of the vertices (Calc) from the object's rotation and position, as
// CObject3D::Calculate computes them (the world normals are not needed here).
void worldPositions(CObject3D* o)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Calc = vmulPoint(o->Vertices[i].Stok, M);
}

CObject3D** activeList(ZOR* z, int& count)
{
    count = TOGGLE_ADDED ? z->NbAddedObjects : z->NbWorldObjects;
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    return TOGGLE_ADDED ? z->AddedObjects : z->WorldObjects;
}

// The current index looked up in whichever list is active; null for an index outside it or an
// empty slot.
CObject3D* currentOf(ZOR* z)
{
    int n = 0;
    CObject3D** list = activeList(z, n);
    const int i = z->CurrentWorldObject;
    return i >= 0 && i < n ? list[i] : nullptr;
}

// The current world object's tree (whatever the active list), null when there is none.
CTree* currentTree(ZOR* z)
{
    const int i = z->CurrentWorldObject;
    if (i < 0 || i >= z->NbWorldObjects || i >= SCENE_OBJECTS || !z->WorldObjects[i] || !z->WorldTrees) return nullptr;
    CTree* t = z->WorldTrees[i];
    return t && t->Root ? t : nullptr;
}

// False in added mode, where the index does not refer to a world object. The scaling functions
// that ask this leave an object with a rooted tree alone.
bool hasTree(ZOR* z, int i)
{
    return !TOGGLE_ADDED && z->WorldTrees && i >= 0 && i < SCENE_OBJECTS && z->WorldTrees[i] && z->WorldTrees[i]->Root;
}

CLightAPI* selectedLight()
{
    return SelectedLight >= 0 && SelectedLight < NUMBER_OF_LIGHTS ? &Render.Lights[SelectedLight] : nullptr;
}

// The current world object's node list, in order.
template <class F>
void forNodes(ZOR* z, F f)
{
    const int i = z->CurrentWorldObject;
    // Looks only at the world list, so callers check TOGGLE_ADDED themselves before using it.
    if (i < 0 || i >= z->NbWorldObjects || i >= SCENE_OBJECTS || !z->Nodes || !z->NbNodes) return;
    for (int k = 0; k < z->NbNodes[i] && k < 1024; k++)
        if (CNode* node = z->Nodes[i][k]) f(node);
}

void mul(CVector& v, CVector s)
{
    v.x *= s.x;
    v.y *= s.y;
    v.z *= s.z;
}

// Grows the tree by the increments of its pivots' extents.
void scaleTree(CTree* t, float x, float y, float z)
{
    // The extents are measured before the tree is changed, and an axis without extent keeps factor
    // 1 through grow().
    float ex = 0, ey = 0, ez = 0;
    t->GetScale_x(t->Root, &ex);
    t->GetScale_y(t->Root, &ey);
    t->GetScale_z(t->Root, &ez);
    t->Scale(grow(ex, x), grow(ey, y), grow(ez, z));
}

void scaleLight(float x, float y, float z)
{
    // Position and colour are passed back unchanged; only the attenuation takes the product of the
    // three values. They act as plain factors here, not as increments: 2, 1, 1 doubles it.
    if (CLightAPI* L = selectedLight())
        Render.SetLightPoint(SelectedLight, L->Position, L->Color[0], L->Color[1], L->Color[2], L->Attenuation * x * y * z,
                             50.0f);
}

// Largest absolute local coordinate per axis (0 without vertices).
CVector extents(const CObject3D* o)
{
    // Measured from the local origin, not across the object: x running from 1 to 3 gives 3, not 2.
    // That suits scaling, which also works from the origin.
    CVector e = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        const float x = std::fabs(p.x), y = std::fabs(p.y), z = std::fabs(p.z);
        if (x > e.x) e.x = x;
        if (y > e.y) e.y = y;
        if (z > e.z) e.z = z;
    }
    return e;
}

// The mean local position of the selected vertices; false when none is selected.
bool selectedCentroid(const CObject3D* o, CVector& c)
{
    // Set to zero even when the function returns false, so c is defined but must not be taken for
    // a centre then.
    c = vmake(0, 0, 0);
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) {
            vaccum(c, o->Vertices[i].Stok);
            n++;
        }
    if (!n) return false;
    c = vscale(c, 1.0f / (float)n);
    return true;
}

// A vertex's surface frame: two unit vectors across the normal and the unit normal.
struct Frame {
    // Lets a displacement be written relative to the surface and rebuilt on another normal, as
    // script_MoveVertices does for morph keys.
    CVector b0, b1, n;
    explicit Frame(CVector normal)
    {
        b0.Base(normal, 0);
        b1.Base(normal, 1);
        n = normal;
        b0.Normalise();
        n.Normalise();
        b1.Normalise();
    }
};

// With keyNormal, fixes the layout of a key record: three floats of position, then three of
// normal.
CVector keyPosition(const float* r) { return vmake(r[0], r[1], r[2]); }
CVector keyNormal(const float* r) { return vmake(r[3], r[4], r[5]); }

}  // namespace

// One target per call, in the order plant, light, tree, object. The first active mode takes the
// move and returns even when it has nothing to move, so the object behind it never shifts by
// accident. A negative current index stops all of them, lights included.
void script_MoveSelectedWO(ZOR* z, float x, float y, float zz)
{
    if (!z || z->CurrentWorldObject < 0 || !finite3(x, y, zz)) return;
    const CVector d = vmake(x, y, zz);
    if (TOGGLE_GREEN) {
        const int n = z->CurrentWorldObject;
        CVegetal* plant = n < SCENE_OBJECTS && z->Vegetals ? z->Vegetals[n][0] : nullptr;
        // The position comes through a hook that may not be installed, and the hook itself may
        // return null.
        if (plant && VEGETAL_POSITION)
            if (CVector* p = VEGETAL_POSITION(plant)) vaccum(*p, d);
        return;
    }
    if (TOGGLE_AMPOULES == 1) {
        if (CLightAPI* L = selectedLight()) vaccum(L->Position, d);
        return;
    }
    if (TOGGLE_TREEEDIT) {
        if (CTree* t = currentTree(z)) t->Translate(x, y, zz);
        return;
    }
    if (CObject3D* o = currentOf(z)) {
        o->Modified = 1;
        vaccum(o->Coo, d);
    }
}

// With vertex selection on, the mesh itself is altered: the selected vertices turn about their own
// centroid in local space. Otherwise only stored angles grow, the tree's Shift or the object's
// Rot, without being wrapped at 360.
void script_RotSelectedWO(ZOR* z, int a, int b, int c)
{
    if (!z || z->CurrentWorldObject < 0) return;
    const CVector angles = vmake((float)a, (float)b, (float)c);
    if (z->VertexSelection) {
        CObject3D* o = currentOf(z);
        CVector centre;
        if (!o || !selectedCentroid(o, centre) || !finite(centre)) return;
        const CMatrix M = turnAbout(centre, angles);
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, M);
        o->Modified = 1;
        return;
    }
    if (TOGGLE_TREEEDIT) {
        if (CTree* t = currentTree(z)) vaccum(t->Shift, angles);
        return;
    }
    if (CObject3D* o = currentOf(z)) {
        o->Modified = 1;
        vaccum(o->Rot, angles);
    }
}

// Turns all flagged objects as one group about the centre of their common world box. The first
// pass fills Calc and the box; the second needs both, so the loops cannot be merged.
void script_RotSelectedWOm(ZOR* z, float a, float b, float c)
{
    if (!z || !finite3(a, b, c)) return;
    int n = 0;
    CObject3D** list = activeList(z, n);
    // Starts inverted so that the first vertex sets both ends. If the flagged objects have no
    // vertices, the two ends cancel out and the centre is the origin.
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    bool any = false;
    for (int i = 0; i < n; i++) {
        CObject3D* o = WorldObjectSelected[i] ? list[i] : nullptr;
        if (!o) continue;
        any = true;
        worldPositions(o);
        for (int v = 0; v < o->nVertices; v++) widen(lo, hi, o->Vertices[v].Calc);
    }
    const CVector centre = vscale(vadd(lo, hi), 0.5f);
    if (!any || !finite(centre)) return;
    const CMatrix M = turnAbout(centre, vmake(a, b, c));
    for (int i = 0; i < n; i++) {
        CObject3D* o = WorldObjectSelected[i] ? list[i] : nullptr;
        if (!o) continue;
        o->Modified = 1;
        // The old rotation is already contained in Calc and the new one goes into the vertices, so
        // keeping Rot would apply it twice.
        o->Rot.Init(0, 0, 0);
        // Must precede the vertices, which are stored relative to the new position. A half turn
        // about z through the origin takes an object at x = 2 to -2 and its vertex at world x = 3
        // to -3, which is stored as -1.
        o->Coo = vmulPoint(o->Coo, M);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(vmulPoint(o->Vertices[v].Calc, M), o->Coo);
        o->CalculateNormals(-1);
    }
}

// For an object or tree, the arguments are increments of the extent, not factors: an x extent of 4
// with x = 2 is scaled by 1.5.
void script_ScaleSelectedWO(ZOR* z, float x, float y, float zz)
{
    if (!z || z->CurrentWorldObject < 0 || !finite3(x, y, zz)) return;
    if (TOGGLE_AMPOULES == 1) return scaleLight(x, y, zz);
    if (TOGGLE_TREEEDIT) {
        if (CTree* t = currentTree(z)) scaleTree(t, x, y, zz);
        return;
    }
    CObject3D* o = currentOf(z);
    if (!o) return;
    o->Modified = 1;
    const CVector e = extents(o);
    scaleObject(o, grow(e.x, x), grow(e.y, y), grow(e.z, zz));
}

// Takes the arguments as factors directly, unlike script_ScaleSelectedWO, and refuses an object
// with a rooted tree.
void script_ScaleSelectedWOa(ZOR* z, float x, float y, float zz)
{
    if (!z || !finite3(x, y, zz)) return;
    CObject3D* o = currentOf(z);
    if (!o || hasTree(z, z->CurrentWorldObject)) return;
    scaleObject(o, x, y, zz);
    o->Modified = 1;
    if (TOGGLE_ADDED || z->VertexSelection) return;
    const CVector s = vmake(x, y, zz);
    // Pivots and key translations are lengths in the object's space, so they scale with the mesh
    // or the nodes would no longer fit it. Skipped for added objects and while vertex selection is
    // on.
    forNodes(z, [&](CNode* node) {
        mul(node->Pivot, s);
        for (int k = 0; k < 256; k++) mul(node->KeyTranslation[k], s);
    });
}

void script_ScaleSelectedWOraw(ZOR* z, float x, float y, float zz)
{
    if (!z || !finite3(x, y, zz)) return;
    // In multi-selection each flagged object scales about its own local origin, so distances
    // between objects stay the same. The light and tree modes are looked at only for a single
    // object.
    if (TOGGLE_SELECTION) {
        int n = 0;
        CObject3D** list = activeList(z, n);
        for (int i = 0; i < n; i++)
            if (WorldObjectSelected[i] && list[i]) {
                list[i]->Modified = 1;
                scaleObject(list[i], x, y, zz);
            }
        return;
    }
    if (TOGGLE_AMPOULES || TOGGLE_TREEEDIT) return;
    if (CObject3D* o = currentOf(z)) {
        o->Modified = 1;
        scaleObject(o, x, y, zz);
    }
}

// Scales one object as part of a group: dx, dy, dz are the group's extents, x, y, zz their
// increments, and centre the point that stays put.
void script_ScaleSelectedWOmulti(ZOR* z, float x, float y, float zz, float dx, float dy, float dz, CVector centre,
                                 int positionsOnly)
{
    if (!z || !finite3(x, y, zz) || !finite3(dx, dy, dz) || !finite(centre)) return;
    if (TOGGLE_AMPOULES == 1) return scaleLight(x, y, zz);
    if (TOGGLE_TREEEDIT) {
        if (CTree* t = currentTree(z)) scaleTree(t, x, y, zz);
        return;
    }
    CObject3D* o = currentOf(z);
    if (!o || hasTree(z, z->CurrentWorldObject)) return;
    o->Modified = 1;
    CVector f;
    if (o->Status < 666) {
        // The distance from the centre scales along with the mesh. With dx = 8 and x = 4 the
        // factor is 1.5, so an object at x = 14 around a centre at 10 moves to 16. With
        // positionsOnly set, the mesh keeps its size.
        f = vmake(grow(dx, x), grow(dy, y), grow(dz, zz));
        if (!positionsOnly) scaleObject(o, f.x, f.y, f.z);
        CVector p = vsub(o->Coo, centre);
        mul(p, f);
        o->Coo = vadd(p, centre);
    } else {
        // From Status 666 up, one factor serves all axes: that of the last axis with a usable
        // extent. With dx = 4, x = 2 and dz = 2, zz = 0, the z axis wins and s is 1. The position
        // is not moved in this branch.
        float s = 1.0f;
        if (dx > SMALLF2) s = grow(dx, x);
        if (dy > SMALLF2) s = grow(dy, y);
        if (dz > SMALLF2) s = grow(dz, zz);
        scaleObject(o, s, s, s);
        CALC_METABALLS = 1;
        f = vmake(s, s, s);
    }
    if (!TOGGLE_ADDED) forNodes(z, [&](CNode* node) { mul(node->Pivot, f); });
}

// Shaping goes before path editing when both are on. False means that neither tool was active and
// the code has not been used.
bool StepToolAction(int code)
{
    if (SELECTSHAPE == 1 || TOGGLE_SELECTSHAPE == 1) {
        DoACTShaping(code);
        return true;
    }
    if (TOGGLE_SELECTPATHS == 1) {
        DoACTPaths(code, TOGGLE_SELECTPATHS_OBJECT);
        return true;
    }
    return false;
}

void InvSelectedWOaa(ZOR* z)
{
    if (!z) return;
    CObject3D* o = currentOf(z);
    if (!o) return;
    o->Modified = 1;
    // Searched first because the loop below depends on it: with no tagged face the whole object is
    // inverted, otherwise only the tagged ones.
    bool tagged = false;
    for (int f = 0; f < o->nFaces && !tagged; f++) tagged = o->Faces[f].tag2 != 0;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        // Swapping two corners reverses the winding, (0,1,2) becoming (0,2,1), which turns the
        // face's front round. The normals are rebuilt afterwards to follow it.
        if (!tagged || face.tag2) face.Init(face.v0, face.v2, face.v1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
}

// Finds the principal directions of the selected vertices from the covariance of their positions.
// With nothing selected, the three axes keep their previous values.
void CalculateAxisVertexCloud(CObject3D* o)
{
    if (!o) return;
    CVector m;
    if (!selectedCentroid(o, m)) return;
    int n = 0;
    float C[3][3] = {};
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag2) continue;
        n++;
        const CVector d = vsub(o->Vertices[i].Stok, m);
        const float q[3] = {d.x, d.y, d.z};
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 3; j++) C[k][j] += q[j] * q[k];
    }
    CMatrix cov = identity();
    // n is at least 1 here, since selectedCentroid has already found a selected vertex.
    for (int k = 0; k < 3; k++)
        for (int j = 0; j < 3; j++) cov.m[k][j] = C[k][j] / (float)n;
    CMatrix E;
    // The eigenvectors are read from the rows of the result and used in the order they come,
    // without sorting by spread.
    E.Jacobi(cov);
    AxisX = E.row(0);
    AxisY = E.row(1);
    AxisZ = E.row(2);
    AxisX.Normalise();
    AxisY.Normalise();
    AxisZ.Normalise();
}

void script_MoveVertices(CObject3D* o, CVector d)
{
    if (!o || !finite(d)) return;
    // A quarter of the given displacement is applied per call: d = (4,0,0) moves the vertices by
    // 1.
    const CVector step = vscale(d, 0.25f);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (!v.tag2) continue;
        vaccum(v.Stok, step);
        if (!o->nKeys) continue;
        // The step is split into its parts along the vertex's surface frame, then rebuilt in the
        // frame of each key's own normal. Where a key has turned the surface, the displacement
        // turns with it, so a push outwards stays outwards in every key.
        const Frame f(v.Norm);
        const float c0 = vdot(f.b0, step), c1 = vdot(f.b1, step), c2 = vdot(f.n, step);
        for (int k = 0; k < o->nKeys && k < 1024; k++) {
            float* r = o->Keys[k] ? o->Keys[k] + 6 * (size_t)i : nullptr;
            if (!r) continue;
            const Frame fk(keyNormal(r));
            const CVector add = vadd(vadd(vscale(fk.b0, c0), vscale(fk.b1, c1)), vscale(fk.n, c2));
            r[0] += add.x;
            r[1] += add.y;
            r[2] += add.z;
        }
    }
}

// Stretches the selected vertices along one axis about their centroid. The axis should have unit
// length, as its square enters the stretch. It is passed by value, so handing in AxisX uses its
// value from before this call recomputes the axes.
void script_ScaleVertices(CObject3D* o, CVector axis, float delta)
{
    if (!o || !finite(axis) || !std::isfinite(delta)) return;
    const float R = o->CalculateRadius();
    o->Radius = R;
    CalculateAxisVertexCloud(o);
    // Relative to the radius of the whole object, not of the selection: a radius of 10 and a delta
    // of 5 give 1.5.
    const float s = (delta + R) / R;
    CVector c;
    if (selectedCentroid(o, c)) {
        if (!finite(c)) {
            POK_INFO("Nan found in vertices, can not proceed. Clean the mesh.");
            return;
        }
        // A radius of 0 (every vertex at the origin) has no factor: the vertices stay.
        const bool stretch = std::isfinite(s);
        auto stretched = [&](CVector p) {
            // Only the part along the axis changes. With the centroid at the origin, the x axis
            // and s = 1.5, the point (2,3,0) becomes (3,3,0).
            const float t = vdot(vsub(p, c), axis);
            return vadd(vsub(p, vscale(axis, t)), vscale(axis, s * t));
        };
        for (int i = 0; i < o->nVertices && stretch; i++)
            if (o->Vertices[i].tag2) o->Vertices[i].Stok = stretched(o->Vertices[i].Stok);
        // While TabKeys[329] is set, only the selected morph key is stretched, otherwise all of
        // them; the base mesh is stretched in both cases. Rare is read only when it is set.
        const int only = TabKeys[329] ? o->Rare->KeySelected : -1;
        for (int k = 0; k < o->nKeys && k < 1024 && stretch; k++) {
            if (!o->Keys[k] || (TabKeys[329] && k != only)) continue;
            for (int i = 0; i < o->nVertices; i++) {
                if (!o->Vertices[i].tag2) continue;
                float* r = o->Keys[k] + 6 * (size_t)i;
                // Keys are stretched about the centroid of the base mesh, taken before its
                // vertices moved, so the base and its keys share one fixed point.
                const CVector p = stretched(keyPosition(r));
                r[0] = p.x;
                r[1] = p.y;
                r[2] = p.z;
            }
        }
    }
    o->CalculateNormals(-1);
    o->Modified = 1;
}
