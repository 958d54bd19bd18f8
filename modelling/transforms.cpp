/*
 * Applies the editor's move, turn, scale, mirror and flip operations to whatever is being edited.
 * Where an operation knows several modes, the first that applies takes the call and ends it, even
 * without a target, so a drag meant for a light or a tree does not reach an object. Objects change
 * through their placement (Coo, Rot) or through their local vertices (Stok), using matrices built
 * by the small helpers. Vectors multiply from the left, so the leftmost factor of a product acts
 * first. In added-objects mode Scene.CurrentWorldObject indexes the added objects, so the object
 * paths guard tree and node work with !TOGGLE_ADDED.
 */
#include "modelling/transforms.h"

#include "animation/bones/tree.h"
#include "animation/objectlinks.h"
#include "animation/skinning.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "render/3d_api_base.h"
#include "scene/placement.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>

namespace {

// Radians to degrees, for the angles Eulers returns before they are stored in Rot, which is kept
// in degrees.
const float DEGREES = 57.2957763671875f;

void Mul(CVector& v, const CVector& s)
{
    v.x *= s.x;
    v.y *= s.y;
    v.z *= s.z;
}

// With e = 2 and d = 0.5 the factor is 1.25. The SMALLF2 test keeps a flat axis from dividing by
// about zero. A d of -e gives 0, which flattens the axis, and a d below -e gives a negative
// factor.
float grow(float e, float d) { return e > SMALLF2 ? (e + d) / e : 1.0f; }

bool metaball(const CObject3D* o) { return o->Status == 666 || o->Status == 667; }

CMatrix identity()
{
    CMatrix m;
    m.Id();
    return m;
}

CMatrix scaling(float x, float y, float z)
{
    CMatrix m;
    m.Id();
    m.Scaling(x, y, z);
    return m;
}

CMatrix rotation(CVector angles)
{
    CMatrix m;
    m.Id();
    m.RotationDegre(angles);
    return m;
}

CMatrix translation(CVector v)
{
    CMatrix m;
    m.Id();
    m.Translation(v);
    return m;
}

// T(-c) . RotationDegre(a, b, c) . T(c).
CMatrix turnAbout(CVector c, CVector angles)
{
    return translation(vscale(c, -1)) * rotation(angles) * translation(c);
}

// Positions by M, normals unchanged.
void applyPositions(CObject3D* o, CMatrix M)
{
    CMatrix I = identity();
    o->Apply(M, I);
}

// Largest absolute local coordinate per axis (0 without vertices).
CVector extents(const CObject3D* o)
{
    CVector e = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        e.x = std::fmax(e.x, std::fabs(p.x));
        e.y = std::fmax(e.y, std::fabs(p.y));
        e.z = std::fmax(e.z, std::fabs(p.z));
    }
    return e;
}

bool lightMode() { return TOGGLE_AMPOULES == 1; }

// The position of the current plant for changing in place, or null when the index is out of range,
// the slot is empty or no plant generator has set the VEGETAL_POSITION hook. Callers must test for
// null.
CVector* plantPosition()
{
    const int n = Scene.CurrentWorldObject;
    if (n < 0 || n >= SCENE_OBJECTS || !Scene.Vegetals) return nullptr;
    CVegetal* plant = Scene.Vegetals[n][0];
    if (!plant) return nullptr;
    if (!VEGETAL_POSITION) {
        std::fprintf(stderr, "modelling: moving a plant needs the plant generator, which is not linked\n");
        return nullptr;
    }
    return VEGETAL_POSITION(plant);
}

// Must hold before Render.Lights is indexed, because SelectedLight can lie outside the table.
bool validLight() { return SelectedLight >= 0 && SelectedLight < NUMBER_OF_LIGHTS; }

// The current world object's tree, null when there is none.
CTree* currentTree()
{
    if (!CurrentWorld()) return nullptr;
    return Scene.WorldTrees ? Scene.WorldTrees[Scene.CurrentWorldObject] : nullptr;
}

// Calls f on every node of the current world object's node table.
template <class F>
void forNodes(F f)
{
    // NbNodes is capped at 1024 entries per object here, and empty slots are skipped, so f gets a
    // valid node.
    if (!CurrentWorld() || !Scene.Nodes || !Scene.NbNodes) return;
    const int n = Scene.CurrentWorldObject;
    for (int k = 0; k < Scene.NbNodes[n] && k < 1024; k++)
        if (CNode* node = Scene.Nodes[n][k]) f(node);
}

void scaleNodePivots(CVector s)
{
    forNodes([&](CNode* node) { Mul(node->Pivot, s); });
}

// Keys are translations in the same space as the pivots, so both take the same factors; scaling
// the pivots alone would leave animated nodes moving by their former distances.
void scaleNodePivotsAndKeys(CVector s)
{
    forNodes([&](CNode* node) {
        Mul(node->Pivot, s);
        for (CVector& t : node->KeyTranslation) Mul(t, s);
    });
}

// The added objects linked under added object n (not n itself).
template <class F>
void forLinkedAdded(int n, F f)
{
    // TagAddedLink marks the linked objects through LinkDepth. Clearing the marks first keeps
    // those of an earlier call from counting, and testing one mark per object in the second loop
    // calls f once for each, however it is linked.
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Rare->LinkDepth = 0;
    Scene.TagAddedLink(0, n);
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        if (i != n && o && o->Rare->LinkDepth != 0) f(o);
    }
}

// 1 when s mirrors. (-1, 1, 1) gives 1 and turns faces inside out; (-1, -1, 1) gives 0, since two
// mirrors make a half turn and the winding stays right.
int oddNegatives(CVector s) { return ((s.x < 0) + (s.y < 0) + (s.z < 0)) % 2; }

// Mirror of the current object that keeps its look in the world (ScaleSelectedWOaC step 3).
void mirrorPlacement(CObject3D* o, CVector s, int withPosition)
{
    const CMatrix S = scaling(s.x, s.y, s.z);
    if (withPosition) o->Coo = vmulPoint(o->Coo, S);
    // With factors of 1 and -1, S * S is the identity. A vertex already mirrored by S and then
    // placed by S * R * S ends up at v * R * S, the mirror image of where it was. The two mirrors
    // cancel in handedness, so R is again a pure rotation and can be read back as angles.
    const CMatrix R = S * rotation(o->Rot) * S;
    float x, y, z;
    R.EulersDegrees(&x, &y, &z);
    o->Rot.Init(x, y, z);
}

}  // namespace

// 0.15915494 is 1 / (2 pi). For x = 7 the quotient is 1.11, so one turn, 6.2831855, is returned.
float basemodulo(float x) { return std::trunc(x * 0.15915494f) * 6.2831855f; }
// The sign of x is kept: 7 gives about 0.717 and -7 gives about -0.717, so the result is not
// confined to positive angles.
float modulo(float x) { return x - std::trunc(0.15915494f * x) * 6.2831855f; }

// The first two factors place the object in the world; the rest turns that placement about the
// pivot. The pivot is therefore in world coordinates, not in the object's own.
CMatrix CalcMatricePivot(CVector pivot, CObject3D* object, CMatrix m)
{
    return rotation(object->Rot) * translation(object->Coo) * translation(vscale(pivot, -1)) * m * translation(pivot);
}

void ApplyScalingOnlyTree(CObject3D* object, CTree* tree, CVector s)
{
    // recursSkinNode collects the tree into the shared REC_NODES list and counts in REC_NB_NODES,
    // so the count must be zero before each walk. When it reports failure, no node is touched.
    REC_NB_NODES = 0;
    if (!TabKeys[329] && tree && tree->Root && recursSkinNode(tree, tree->Root)) {
        for (int i = 0; i < REC_NB_NODES; i++) {
            CNode* n = REC_NODES[i];
            Mul(n->Pivot, s);
            Mul(n->Translation, s);
            for (CVector& t : n->KeyTranslation) Mul(t, s);
        }
    }
    if (!object) return;
    object->CalculateNormals(-1);
    object->Modified = 1;
}

void ApplyScalingTree(CObject3D* object, CTree* tree, CVector s)
{
    if (!object) return;
    // The null object limits this call to the nodes; the normals wait until the vertices are
    // scaled and the winding is settled below.
    ApplyScalingOnlyTree(nullptr, tree, s);
    for (int v = 0; v < object->nVertices; v++) Mul(object->Vertices[v].Stok, s);
    if (oddNegatives(s)) object->InverseOrientation();
    object->CalculateNormals(-1);
    object->Modified = 1;
}

void MoveSelectedWO(float dx, float dy, float dz)
{
    if (TabKeys[329] == 1) {
        dx *= 0.5f;
        dy *= 0.5f;
        dz *= 0.5f;
    }
    // The halving above comes before any mode test, so the slow drag works for plants, lights and
    // trees too.
    const CVector d = vmake(dx, dy, dz);
    if (TOGGLE_GREEN) {
        if (CVector* p = plantPosition()) vaccum(*p, d);
        return;
    }
    if (lightMode()) {
        if (validLight()) vaccum(Render.Lights[SelectedLight].Position, d);
        return;
    }
    if (TOGGLE_TREEEDIT) {
        if (CTree* t = currentTree()) t->Translate(dx, dy, dz);
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (metaball(o)) CALC_METABALLS = 1;
    vaccum(o->Coo, d);
    // The children hold their own world positions, so they get the same distance explicitly;
    // moving the parent alone would leave them behind.
    if (TOGGLE_ADDED) forLinkedAdded(Scene.CurrentWorldObject, [&](CObject3D* c) { vaccum(c->Coo, d); });
}

void RotSelectedWO(float a, float b, float c)
{
    const CVector angles = vmake(a, b, c);
    if (TOGGLE_TREEEDIT) {
        // The tree turns whatever the plant slot of the same index holds.
        if (CTree* t = currentTree()) vaccum(t->Shift, angles);
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (metaball(o)) CALC_METABALLS = 1;
    o->Modified = 1;
    // The selected vertices turn in local space about their mean. Without a selected vertex the
    // function returns before dividing by n.
    if (Scene.VertexSelection) {
        CVector centre = vmake(0, 0, 0);
        int n = 0;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2) {
                vaccum(centre, o->Vertices[i].Stok);
                n++;
            }
        if (!n) return;
        centre = vscale(centre, 1.0f / (float)n);
        const CMatrix M = turnAbout(centre, angles);
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, M);
        return;
    }
    if (!TOGGLE_ADDED) {
        vaccum(o->Rot, angles);
        return;
    }
    // Added objects: a rotation vector.
    const int current = Scene.CurrentWorldObject;
    // The length of the vector is the angle: (0, 30, 40) turns by 50 degrees about the axis (0,
    // 0.6, 0.8).
    const float angle = std::sqrt(vdot(angles, angles));
    CVector axis = angles;
    axis.Normalise();
    // An axis given in the object's frame is carried into world space here, because turn applies R
    // to world placements.
    if (!TabKeys[18]) axis = vmulDir(axis, rotation(o->Rot));
    CMatrix R = identity();
    R.RotationAngleVecteurDegre(axis, -angle);
    // P is a copy taken before anything moves. Object and children thus turn about one fixed
    // point, although turn(o) may change o->Coo before the children are handled.
    CVector P = o->Coo;
    const int parent = Ancestor(current);
    if (parent >= 0 && parent < Scene.NbAddedObjects && parent < SCENE_OBJECTS && Scene.AddedObjects[parent]) {
        const CObject3D* p = Scene.AddedObjects[parent];
        // The link's pivot is stored in the parent's frame: it is turned by the parent's rotation
        // and then added to the parent's position.
        P = vadd(p->Coo, vmulDir(Pivotfc(parent, current), rotation(p->Rot)));
    }
    // Builds the whole new placement as one matrix, then splits it back into position and angles.
    // Adding angles to Rot instead would not give a turn about an arbitrary axis.
    auto turn = [&](CObject3D* t) {
        const CMatrix M = CalcMatricePivot(P, t, R);
        t->Coo = M.getTranslation();
        float x, y, z;
        M.Eulers(&x, &y, &z);
        t->Rot.Init(x * DEGREES, y * DEGREES, z * DEGREES);
        t->Modified = 1;
    };
    turn(o);
    forLinkedAdded(current, turn);
}

namespace {

// Works in two passes: the first measures the common world box, the second turns each object about
// its centre. One pass would not do, since the centre depends on all the selected objects.
void rotateSelection(float a, float b, float c, bool gizmo)
{
    int count;
    CObject3D** objects = ModeObjects(count);
    // Both passes use this filter, so the objects that shape the box are the ones that turn. World
    // objects with a tree are left out.
    auto selected = [&](int i) -> CObject3D* {
        if (!WorldObjectSelected[i] || !objects[i]) return nullptr;
        if (!TOGGLE_ADDED && Scene.WorldTrees && Scene.WorldTrees[i]) return nullptr;
        return objects[i];
    };
    // The box starts inside out, so the first vertex sets both corners. If the selected objects
    // have no vertices, the two corners cancel and the centre is the origin.
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    for (int i = 0; i < count; i++) {
        CObject3D* o = selected(i);
        if (!o) continue;
        if (!gizmo && !TOGGLE_ADDED && metaball(o)) CALC_METABALLS = 1;
        // Refreshes the world positions in Calc, which the box needs now and the baking reads
        // again in the second pass.
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Calc;
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
    }
    const CVector angles = vmake(a, b, c);
    const CMatrix M = turnAbout(vscale(vadd(lo, hi), 0.5f), angles);
    const bool bake = !gizmo && TabKeys[13] == 1;
    for (int i = 0; i < count; i++) {
        CObject3D* o = selected(i);
        if (!o) continue;
        o->Modified = 1;
        o->Coo = vmulPoint(o->Coo, M);
        if (!bake) {
            vaccum(o->Rot, angles);
            continue;
        }
        o->Rot.Init(0, 0, 0);
        // Calc still holds the world positions from before the turn. They are turned by M, and the
        // new Coo is taken off to make them local. Coo must therefore be updated before this line,
        // and with Rot at zero the object looks turned.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(vmulPoint(o->Vertices[v].Calc, M), o->Coo);
        o->CalculateNormals(-1);
    }
}

}  // namespace

void RotSelectedWOs(float a, float b, float c) { rotateSelection(a, b, c, false); }
void RotSelectedWOs2(float a, float b, float c) { rotateSelection(a, b, c, true); }

namespace {

// True means light mode is on and the caller must stop, even when no valid light is selected. The
// three arguments act as factors here: 1.1 on each axis multiplies the attenuation by 1.331.
bool scaleLight(float dx, float dy, float dz)
{
    if (!lightMode()) return false;
    if (validLight()) {
        const CLightAPI& L = Render.Lights[SelectedLight];
        Render.SetLightPoint(SelectedLight, L.Position, L.Color[0], L.Color[1], L.Color[2], dx * dy * dz * L.Attenuation, 50);
    }
    return true;
}

// The uniform factor of a metaball object: that of the last axis, in the order x, y, z, whose
// extent exceeds SMALLF2; 1 when none does (a flat ball keeps its size).
float uniformGrow(CVector e, float dx, float dy, float dz)
{
    float s = 1.0f;
    // Later axes overwrite earlier ones: extents (2, 4, 0) with a drag of 1 on each axis give 1.5,
    // then 1.25, and the flat z leaves 1.25.
    if (e.x > SMALLF2) s = grow(e.x, dx);
    if (e.y > SMALLF2) s = grow(e.y, dy);
    if (e.z > SMALLF2) s = grow(e.z, dz);
    return s;
}

}  // namespace

void ScaleSelectedWO(float dx, float dy, float dz)
{
    if (scaleLight(dx, dy, dz)) return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (metaball(o)) CALC_METABALLS = 1;
    o->Modified = 1;
    // Measured before the vertices change. The attached object takes these same factors rather
    // than ones from its own size, so the two stay in proportion.
    const CVector e = extents(o);
    CVector s;
    if (o->Status >= 666) {
        const float u = uniformGrow(e, dx, dy, dz);
        s = vmake(u, u, u);
        applyPositions(o, scaling(u, u, u));
        CALC_METABALLS = 1;
    } else {
        s = vmake(grow(e.x, dx), grow(e.y, dy), grow(e.z, dz));
        applyPositions(o, scaling(s.x, s.y, s.z));
        if (o->SubObject) applyPositions(o->SubObject, scaling(s.x, s.y, s.z));
    }
    if (!TOGGLE_ADDED) {
        scaleNodePivots(s);
        if (CTree* t = currentTree()) ApplyScalingOnlyTree(o, t, s);
    }
}

void ScaleSelectedWOJacobi(float dx, float dy, float dz)
{
    CObject3D* o = CurrentObject();
    if (!o || (!TOGGLE_ADDED && currentTree())) return;
    CVector A[3] = {vmake(0, 0, 0), vmake(0, 0, 0), vmake(0, 0, 0)};
    CalcJacobiAxes(o, A[0], A[1], A[2]);
    float l[3];
    for (int k = 0; k < 3; k++) l[k] = std::sqrt(vdot(A[k], A[k]));
    // Only a clear second axis passes: lengths 2, 3, 2 do (3 > 2.4), while 2, 2.2, 2 are refused.
    // Written as a negated test, it also refuses lengths that are not numbers.
    if (!(l[1] > 1.2f * l[0] && l[1] > 1.2f * l[2])) return;
    for (CVector& a : A) a.Normalise();
    CMatrix B;
    B.Base(A[0], A[1], A[2]);
    CMatrix Binv;
    Binv.Inverse4x4(B);
    const CMatrix S = scaling(grow(l[0], dx), grow(l[1], dy), grow(l[2], dz)), I = identity();
    o->Modified = 1;
    for (CObject3D* t : {o, o->SubObject}) {
        if (!t) continue;
        CMatrix binv = Binv, s = S, i = I, b = B;
        // Into the principal frame, grow along its axes, and back. The normals make the same trip
        // but get the identity in the middle step, so the growth does not stretch them.
        t->Apply(binv, binv);
        t->Apply(s, i);
        t->Apply(b, b);
    }
}

namespace {

// Shared by both multi-object entry points. With own set, e is ignored and replaced by the
// object's extents; otherwise e is the size of the whole selection, so its objects all get the
// same factors.
void scaleMulti(float dx, float dy, float dz, CVector e, CVector centre, bool own)
{
    if (scaleLight(dx, dy, dz)) return;
    if (TOGGLE_TREEEDIT) {
        if (CTree* t = currentTree()) {
            float mx = 0, my = 0, mz = 0;
            t->GetScale_x(t->Root, &mx);
            t->GetScale_y(t->Root, &my);
            t->GetScale_z(t->Root, &mz);
            t->Scale(grow(mx, dx), grow(my, dy), grow(mz, dz));
        }
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o || (!TOGGLE_ADDED && currentTree())) return;
    if (metaball(o)) CALC_METABALLS = 1;
    o->Modified = 1;
    if (own) e = extents(o);
    if (own && o->Status >= 666) {
        const float u = uniformGrow(e, dx, dy, dz);
        applyPositions(o, scaling(u, u, u));
        if (!TOGGLE_ADDED) scaleNodePivots(vmake(u, u, u));
        return;
    }
    const CVector s = vmake(grow(e.x, dx), grow(e.y, dy), grow(e.z, dz));
    if (TabKeys[13] != 1) applyPositions(o, scaling(s.x, s.y, s.z));
    // The distance from the centre grows by the same factors: Coo.x = 3 with centre 1 and factor
    // 1.5 becomes 4, so gaps in a selection grow along with the objects.
    CVector p = vsub(o->Coo, centre);
    Mul(p, s);
    o->Coo = vadd(p, centre);
    if (!TOGGLE_ADDED) scaleNodePivots(s);
}

}  // namespace

void ScaleSelectedWOmultiXYZ(float dx, float dy, float dz, float ex, float ey, float ez, CVector centre)
{
    scaleMulti(dx, dy, dz, vmake(ex, ey, ez), centre, false);
}

void ScaleSelectedWOmulti(float dx, float dy, float dz, CVector centre)
{
    scaleMulti(dx, dy, dz, vmake(0, 0, 0), centre, true);
}

void ScaleSelectedWOraw(float x, float y, float z)
{
    const CVector s = vmake(x, y, z);
    if (TOGGLE_SELECTION) {
        int count;
        CObject3D** objects = ModeObjects(count);
        for (int i = 0; i < count; i++) {
            CObject3D* o = objects[i];
            if (!WorldObjectSelected[i] || !o) continue;
            o->Modified = 1;
            applyPositions(o, scaling(x, y, z));
            o->CalculateNormals(-1);
            if (oddNegatives(s)) o->InverseOrientation();
        }
        return;
    }
    if (TOGGLE_TREEEDIT || lightMode()) return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (!TOGGLE_ADDED) {
        if (CTree* t = currentTree()) {
            // ApplyScalingTree handles winding, normals and the changed flag itself, so going on
            // below would scale the object a second time.
            ApplyScalingTree(o, t, s);
            return;
        }
    }
    o->Modified = 1;
    applyPositions(o, scaling(x, y, z));
    if (oddNegatives(s)) o->InverseOrientation();
    o->CalculateNormals(-1);
    if (!TOGGLE_ADDED && !Scene.VertexSelection) scaleNodePivotsAndKeys(s);
}

namespace {

// Scales the selected vertices about their centroid; false when none is selected.
bool scaleSelectedVertices(CObject3D* o, CVector s)
{
    o->Radius = o->CalculateRadius();
    CVector c = vmake(0, 0, 0);
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) {
            vaccum(c, o->Vertices[i].Stok);
            n++;
        }
    if (!n) return false;
    // The centroid stays where it is: x values 1 and 3 scaled by 2 become 0 and 4, still around 2.
    c = vscale(c, 1.0f / (float)n);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (!v.tag2) continue;
        CVector d = vsub(v.Stok, c);
        Mul(d, s);
        v.Stok = vadd(c, d);
    }
    o->Modified = 1;
    return true;
}

}  // namespace

void ScaleSelectedWOa(float x, float y, float z)
{
    const CVector s = vmake(x, y, z);
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (!TOGGLE_ADDED) {
        if (CTree* t = currentTree()) {
            ApplyScalingTree(o, t, s);
            return;
        }
    }
    if (Scene.VertexSelection) {
        scaleSelectedVertices(o, s);
        return;
    }
    for (CObject3D* t : {o, o->SubObject}) {
        if (!t) continue;
        applyPositions(t, scaling(x, y, z));
        t->Modified = 1;
    }
    if (TOGGLE_ADDED) {
        if (o->Status == 88) {
            // Kind 88 keeps data in its normals: they follow the scaling, and the mapping reads them.
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                Mul(v.Norm, s);
                const float l = std::sqrt(vdot(v.Norm, v.Norm));
                // A normal of (0, 3, 4) has length 5 and gives the mapping (0, 0.6). A zero normal
                // keeps its old mapping instead of dividing by zero.
                if (l > 0) v.Map.Init(v.Norm.x / l, v.Norm.y / l);
            }
        }
        return;
    }
    if (!TabKeys[329]) scaleNodePivotsAndKeys(s);
    if (metaball(o)) CALC_METABALLS = 1;
}

void ScaleSelectedWOaC(float x, float y, float z, int withPosition)
{
    const CVector s = vmake(x, y, z);
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (!TOGGLE_ADDED) {
        if (CTree* t = currentTree()) {
            ApplyScalingTree(o, t, s);
            mirrorPlacement(o, s, withPosition);
            return;
        }
    }
    if (Scene.VertexSelection) {
        scaleSelectedVertices(o, s);
        return;
    }
    // Normals get the negated factors before InverseOrientation runs: in an x mirror, (1, 0, 0)
    // stays as it is and (0, 1, 0) becomes (0, -1, 0).
    const CMatrix N = scaling(-x, -y, -z);
    for (CObject3D* t : {o, o->SubObject}) {
        if (!t) continue;
        CMatrix S = scaling(x, y, z), n = N;
        t->Apply(S, n);
        t->Modified = 1;
        t->InverseOrientation();
    }
    // Must use the same s as the vertices, since the mirrored rotation only makes sense together
    // with the mirrored shape.
    mirrorPlacement(o, s, withPosition);
    if (!TOGGLE_ADDED && !TabKeys[329]) scaleNodePivotsAndKeys(s);
    if (metaball(o)) CALC_METABALLS = 1;
}

void RadialScaleSelectedWO(float, float, float)
{
    CObject3D* o = CurrentObject();
    if (!o) return;
    o->Modified = 1;
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        // (3, 1, 4) rises to y = 6. x and z stay, so each further call adds the same 5 again.
        p.y += std::sqrt(p.x * p.x + p.z * p.z);
    }
}

void InvSelectedWO()
{
    CObject3D* o = CurrentObject();
    if (!o) return;
    o->Modified = 1;
    bool any = false;
    for (int j = 0; j < o->nFaces && !any; j++) any = o->Faces[j].tag2 != 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        // Swapping the last two corners reverses the winding. SetFaces and the normals follow once
        // all the indices are final.
        if (!any || f.tag2) f.Init(f.v0, f.v2, f.v1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
}
