// Transforms of what the editor works on: linked hierarchies, Shift halving, grow factors,
// mirrors keeping outward faces, baked rotations, plants, lights, trees and node tables.
#include "modelfixtures.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "modelling/transforms.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cmath>

using namespace mfix;

namespace {

struct TransformScene : ::testing::Test {
    void SetUp() override
    {
        Scene.Clean();
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = TOGGLE_TREEEDIT = 0;
        Scene.VertexSelection = 0;
        TabKeys[329] = TabKeys[13] = TabKeys[18] = 0;
        CALC_METABALLS = 0;
        SelectedLight = -1;
        for (int& s : WorldObjectSelected) s = 0;
    }
    void TearDown() override
    {
        Scene.Clean();
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = TOGGLE_TREEEDIT = 0;
        Scene.VertexSelection = 0;
        TabKeys[329] = TabKeys[13] = TabKeys[18] = 0;
        Scene.CurrentWorldObject = -1;
        for (int& s : WorldObjectSelected) s = 0;
    }
    // A cube of side 2 (coordinates reach +-1) at position p.
    static CObject3D* box(CVector p, CVector r = vmake(0, 0, 0))
    {
        CObject3D* o = cube(2);
        o->Coo = p;
        o->Rot = r;
        return o;
    }
    static int added(CObject3D* o)
    {
        const int n = Scene.NbAddedObjects++;
        Scene.AddedObjects[n] = o;
        return n;
    }
    static int world(CObject3D* o)
    {
        const int n = Scene.NbWorldObjects++;
        Scene.WorldObjects[n] = o;
        return n;
    }
};

// World positions of an object's vertices through its own placement.
std::vector<CVector> worldOf(CObject3D* o)
{
    o->Calculate();
    std::vector<CVector> w;
    for (int i = 0; i < o->nVertices; i++) w.push_back(o->Vertices[i].Calc);
    return w;
}

void expectNear(const std::vector<CVector>& a, const std::vector<CVector>& b, float eps)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) EXPECT_LE(vdist2(a[i], b[i]), eps * eps) << i;
}

std::vector<CVector> through(std::vector<CVector> p, const CMatrix& M)
{
    for (CVector& v : p) v = vmulPoint(v, M);
    return p;
}

}  // namespace

TEST_F(TransformScene, MoveCarriesTheLinkedHierarchyOnce)
{
    TOGGLE_ADDED = 1;
    const int a = added(box(vmake(0, 0, 0))), b = added(box(vmake(3, 0, 0))), c = added(box(vmake(6, 0, 0)));
    const int d = added(box(vmake(9, 0, 0)));
    Scene.setlink(a, b, vmake(1, 0, 0));
    Scene.setlink(b, c, vmake(1, 0, 0));
    Scene.setlink(c, a, vmake(1, 0, 0));  // a cycle back to the moved object
    Scene.CurrentWorldObject = a;
    MoveSelectedWO(1, 2, 3);
    for (int i : {a, b, c}) {
        EXPECT_FLOAT_EQ(Scene.AddedObjects[i]->Coo.x, 3.0f * i + 1) << i;
        EXPECT_FLOAT_EQ(Scene.AddedObjects[i]->Coo.z, 3.0f) << i;
    }
    EXPECT_FLOAT_EQ(Scene.AddedObjects[d]->Coo.x, 9.0f);
    EXPECT_EQ(Scene.AddedObjects[a]->Modified, 1);  // set by the fixture; a move does not need it
    // Left Shift halves every move.
    TabKeys[329] = 1;
    MoveSelectedWO(2, 0, 0);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[a]->Coo.x, 2.0f);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[c]->Coo.x, 8.0f);
    // No current object: nothing.
    Scene.CurrentWorldObject = 7;
    MoveSelectedWO(5, 5, 5);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[a]->Coo.x, 2.0f);
}

namespace {

CVector plant = {0, 0, 0};
CVector* plantPosition(CVegetal* p) { return reinterpret_cast<CVector*>(p); }

}  // namespace

TEST_F(TransformScene, PlantsLightsAndTrees)
{
    // Plants move through the plant generator's position hook.
    TOGGLE_GREEN = 1;
    Scene.CurrentWorldObject = 4;
    Scene.Vegetals[4][0] = reinterpret_cast<CVegetal*>(&plant);
    CVector* (*saved)(CVegetal*) = VEGETAL_POSITION;
    VEGETAL_POSITION = plantPosition;
    MoveSelectedWO(1, -2, 0.5f);
    EXPECT_FLOAT_EQ(plant.y, -2.0f);
    VEGETAL_POSITION = saved;
    Scene.Vegetals[4][0] = nullptr;
    TOGGLE_GREEN = 0;

    // The selected light.
    TOGGLE_AMPOULES = 1;
    SelectedLight = 3;
    Render.SetLightPoint(3, vmake(1, 1, 1), 1, 0.5f, 0.25f, 2.0f, 10);
    MoveSelectedWO(1, 0, 0);
    EXPECT_FLOAT_EQ(Render.Lights[3].Position.x, 2.0f);
    ScaleSelectedWO(2, 1, 1.5f);
    EXPECT_FLOAT_EQ(Render.Lights[3].Attenuation, 6.0f);
    EXPECT_FLOAT_EQ(Render.Lights[3].Color[1], 0.5f);
    SelectedLight = -1;
    ScaleSelectedWO(2, 2, 2);  // no light selected: nothing
    EXPECT_FLOAT_EQ(Render.Lights[3].Attenuation, 6.0f);
    TOGGLE_AMPOULES = 0;

    // The current world object's tree.
    CObject3D* o = box(vmake(0, 0, 0));
    const int w = world(o);
    Scene.CurrentWorldObject = w;
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* n = new CNode(t->Root, 1);
    t->Root->Add(n);
    t->Root->SetPivot(1, 0, 0);
    n->SetPivot(0, 3, 0);
    Scene.WorldTrees[w] = t;
    TOGGLE_TREEEDIT = 1;
    MoveSelectedWO(0, 1, 0);
    EXPECT_FLOAT_EQ(n->Pivot.y, 4.0f);
    EXPECT_FLOAT_EQ(o->Coo.y, 0.0f);
    RotSelectedWO(0, 30, 0);
    EXPECT_FLOAT_EQ(t->Shift.y, 30.0f);
    // Pivots reach 1 along x and 4 along y: growing by (1, 4, 0) doubles them.
    ScaleSelectedWOmultiXYZ(1, 4, 0, 0, 0, 0, vmake(0, 0, 0));
    EXPECT_FLOAT_EQ(t->Root->Pivot.x, 2.0f);
    EXPECT_FLOAT_EQ(n->Pivot.y, 8.0f);
    TOGGLE_TREEEDIT = 0;
}

TEST_F(TransformScene, RotationsOfWorldAndLinkedAddedObjects)
{
    CObject3D* o = box(vmake(1, 2, 3), vmake(10, 0, 0));
    const int w = world(o);
    Scene.CurrentWorldObject = w;
    const CVector before = o->Vertices[0].Stok;
    RotSelectedWO(5, 6, 7);
    EXPECT_FLOAT_EQ(o->Rot.x, 15.0f);
    EXPECT_FLOAT_EQ(o->Rot.z, 7.0f);
    EXPECT_EQ(o->Vertices[0].Stok.x, before.x);

    // An added child turns about the pivot its parent's link record stores; its own child goes
    // along about the same point.
    Scene.Clean();
    TOGGLE_ADDED = 1;
    const int p = added(box(vmake(0, 0, 0), vmake(0, 30, 0)));
    const int c = added(box(vmake(4, 0, 0), vmake(0, 10, 0)));
    const int g = added(box(vmake(8, 1, 0)));
    Scene.setlink(p, c, vmake(2, 0, 0));
    Scene.setlink(c, g, vmake(0, 0, 0));
    const std::vector<CVector> wc = worldOf(Scene.AddedObjects[c]), wg = worldOf(Scene.AddedObjects[g]);
    Scene.CurrentWorldObject = c;
    TabKeys[18] = 1;  // the axis in world space
    RotSelectedWO(0, 0, 90);
    // Pivot: parent position + (2, 0, 0) turned by the parent's 30 degrees.
    CMatrix pr;
    pr.Id();
    pr.RotationDegre(0, 30, 0);
    const CVector P = vmulDir(vmake(2, 0, 0), pr);
    CMatrix R;
    R.Id();
    R.RotationAngleVecteurDegre(vmake(0, 0, 1), -90);
    CMatrix M;
    M.Id();
    M.Translation(vscale(P, -1));
    M = M * R;
    M.Translation(P);
    expectNear(worldOf(Scene.AddedObjects[c]), through(wc, M), 1e-4f);
    expectNear(worldOf(Scene.AddedObjects[g]), through(wg, M), 1e-4f);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[p]->Coo.x, 0.0f);
}

TEST_F(TransformScene, SelectionTurnsAndBakedTurns)
{
    const int a = world(box(vmake(0, 0, 0), vmake(0, 20, 0))), b = world(box(vmake(4, 0, 0)));
    WorldObjectSelected[a] = WorldObjectSelected[b] = 1;
    TOGGLE_SELECTION = 1;
    const std::vector<CVector> wa = worldOf(Scene.WorldObjects[a]), wb = worldOf(Scene.WorldObjects[b]);
    // The box of both spans x -1.x to 5: its centre is the turning point.
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    for (const auto* w : {&wa, &wb})
        for (const CVector& p : *w) {
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
    const CVector C = vscale(vadd(lo, hi), 0.5f);
    CMatrix M;
    M.Id();
    M.Translation(vscale(C, -1));
    M.RotationDegre(0, 0, 40);
    M.Translation(C);
    TabKeys[13] = 1;  // Return: baked
    RotSelectedWOs(0, 0, 40);
    for (int i : {a, b}) {
        CObject3D* o = Scene.WorldObjects[i];
        EXPECT_EQ(o->Rot.x, 0.0f);
        EXPECT_EQ(o->Rot.y, 0.0f);
        EXPECT_EQ(o->Rot.z, 0.0f);
        expectNear(worldOf(o), through(i == a ? wa : wb, M), 1e-4f);
        closed(o);
    }
    // The gizmo's variant never bakes.
    RotSelectedWOs2(0, 0, 40);
    EXPECT_FLOAT_EQ(Scene.WorldObjects[a]->Rot.z, 40.0f);
    // A selected world object with a tree is left out.
    CTree* t = new CTree;
    t->MakeEmpty();
    Scene.WorldTrees[b] = t;
    const CVector pb = Scene.WorldObjects[b]->Coo;
    RotSelectedWOs2(10, 0, 0);
    EXPECT_EQ(Scene.WorldObjects[b]->Coo.x, pb.x);
    EXPECT_FLOAT_EQ(Scene.WorldObjects[a]->Rot.x, 10.0f);
}

TEST_F(TransformScene, GrowFactorsAndMetaballs)
{
    CObject3D* o = box(vmake(0, 0, 0));
    // Flatten it along z: that axis keeps its size.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.z = 0;
    const int w = world(o);
    Scene.CurrentWorldObject = w;
    Scene.NbNodes[w] = 1;
    CNode node(nullptr, 0);
    node.SetPivot(1, 1, 1);
    Scene.Nodes[w][0] = &node;
    ScaleSelectedWO(3, 1, 5);
    float mx = 0, my = 0, mz = 0;
    for (int i = 0; i < o->nVertices; i++) {
        mx = std::fmax(mx, std::fabs(o->Vertices[i].Stok.x));
        my = std::fmax(my, std::fabs(o->Vertices[i].Stok.y));
        mz = std::fmax(mz, std::fabs(o->Vertices[i].Stok.z));
    }
    EXPECT_FLOAT_EQ(mx, 4.0f);  // (1 + 3) / 1
    EXPECT_FLOAT_EQ(my, 2.0f);
    EXPECT_FLOAT_EQ(mz, 0.0f);
    EXPECT_FLOAT_EQ(node.Pivot.x, 4.0f);
    EXPECT_EQ(CALC_METABALLS, 0);

    // A metaball scales uniformly by the factor of the last axis that has an extent.
    CObject3D* m = box(vmake(0, 0, 0));
    m->Status = 666;
    Scene.WorldObjects[w] = m;
    node.SetPivot(1, 1, 1);
    ScaleSelectedWO(3, 1, 0);
    EXPECT_EQ(CALC_METABALLS, 1);
    EXPECT_FLOAT_EQ(m->Vertices[0].Stok.x * m->Vertices[0].Stok.x, 1.0f) << "z factor 1 wins";
    ScaleSelectedWO(0, 0, 1);
    for (int i = 0; i < m->nVertices; i++) EXPECT_FLOAT_EQ(std::fabs(m->Vertices[i].Stok.x), 2.0f);
    EXPECT_FLOAT_EQ(node.Pivot.y, 2.0f) << "the pivot by the same uniform factor";
    // A flat metaball keeps its size (no axis has an extent).
    CObject3D* flat = box(vmake(0, 0, 0));
    flat->Status = 667;
    for (int i = 0; i < flat->nVertices; i++) flat->Vertices[i].Stok.Init(0, 0, 0);
    Scene.WorldObjects[w] = flat;
    ScaleSelectedWO(1, 1, 1);
    EXPECT_EQ(flat->Vertices[0].Stok.x, 0.0f);
    Scene.Nodes[w][0] = nullptr;
    Scene.NbNodes[w] = 0;
    Scene.WorldObjects[w] = o;
    release(m);
    release(flat);
}

TEST_F(TransformScene, ElongatedObjectsAlone)
{
    const int w = world(box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = w;
    CObject3D* o = Scene.WorldObjects[w];
    const std::vector<CVector> before = worldOf(o);
    ScaleSelectedWOJacobi(1, 1, 1);
    expectNear(worldOf(o), before, 1e-6f);  // a cube: nothing
    CObject3D* s = sphere(1, 12);
    Scene.WorldObjects[w] = s;
    const std::vector<CVector> sb = worldOf(s);
    ScaleSelectedWOJacobi(1, 1, 1);
    expectNear(worldOf(s), sb, 1e-6f);
    // A box four times longer along z grows along its length by the middle distance.
    CObject3D* l = new CObject3D;
    l->Cube(1, 1, 4);
    placed(l);
    Scene.WorldObjects[w] = l;
    ScaleSelectedWOJacobi(0, 2, 0);
    float lz = 0, lx = 0;
    for (int i = 0; i < l->nVertices; i++) {
        lz = std::fmax(lz, std::fabs(l->Vertices[i].Stok.z));
        lx = std::fmax(lx, std::fabs(l->Vertices[i].Stok.x));
    }
    EXPECT_NEAR(lz, 4.0f, 1e-4f);
    EXPECT_NEAR(lx, 0.5f, 1e-4f);
    Scene.WorldObjects[w] = o;
    release(s);
    release(l);
}

TEST_F(TransformScene, MirrorsKeepOutwardFaces)
{
    CObject3D* o = sphere(1, 10);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.x += 0.3f * o->Vertices[i].Stok.y;
    const double v0 = volume(o);
    ASSERT_GT(v0, 0);
    const int w = world(o);
    Scene.CurrentWorldObject = w;
    ScaleSelectedWOraw(-1, 1, 1);
    EXPECT_NEAR(volume(o), v0, 1e-4);
    closed(o);
    // In selection mode every selected object.
    CObject3D* p = sphere(1, 10);
    const int w2 = world(p);
    WorldObjectSelected[w2] = 1;
    TOGGLE_SELECTION = 1;
    ScaleSelectedWOraw(1, 1, -1);
    EXPECT_NEAR(volume(p), v0 / 1.0, 0.1 * v0);
    EXPECT_GT(volume(p), 0);
    TOGGLE_SELECTION = 0;

    // The mirror that keeps the world look: world positions mirrored, faces outward in the world.
    CObject3D* q = box(vmake(2, 1, 0), vmake(10, 20, 30));
    q->Vertices[0].Stok.x += 0.2f;
    Scene.WorldObjects[w] = q;
    const std::vector<CVector> wq = worldOf(q);
    ScaleSelectedWOaC(-1, 1, 1, 1);
    CMatrix S;
    S.Id();
    S.Scaling(-1, 1, 1);
    expectNear(worldOf(q), through(wq, S), 1e-4f);
    EXPECT_GT(worldVolume(q), 0);
    Scene.WorldObjects[w] = o;
    release(q);
}

TEST_F(TransformScene, VertexSelectionScaleAndTurn)
{
    CObject3D* o = box(vmake(0, 0, 0));
    const int w = world(o);
    Scene.CurrentWorldObject = w;
    Scene.VertexSelection = 1;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = o->Vertices[i].Stok.x > 0 ? 1 : 0;
    ScaleSelectedWOa(1, 3, 3);  // about the centroid (1, 0, 0) of the selected side
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        EXPECT_FLOAT_EQ(std::fabs(p.y), p.x > 0 ? 3.0f : 1.0f);
    }
    RotSelectedWO(90, 0, 0);
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) {
            EXPECT_NEAR(std::fabs(o->Vertices[i].Stok.y), 3.0f, 1e-5f);
        }
    // No selected vertex: nothing moves.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
    const std::vector<CVector> before = worldOf(o);
    ScaleSelectedWOa(2, 2, 2);
    RotSelectedWO(10, 0, 0);
    expectNear(worldOf(o), before, 0);
}

TEST_F(TransformScene, ConeTurnOverAndAngles)
{
    CObject3D* d = new CObject3D;
    d->Disk(1, 1, 16);
    placed(d);
    const int w = world(d);
    Scene.CurrentWorldObject = w;
    RadialScaleSelectedWO(0, 0, 0);
    for (int i = 0; i < d->nVertices; i++) {
        const CVector& p = d->Vertices[i].Stok;
        EXPECT_NEAR(p.y, std::sqrt(p.x * p.x + p.z * p.z), 1e-5f);
    }
    // Turning over twice restores the faces; with a selection only the selected ones turn.
    CObject3D* o = sphere(1, 8);
    Scene.WorldObjects[w] = o;
    const std::vector<int> first = {o->Faces[0].v0, o->Faces[0].v1, o->Faces[0].v2};
    InvSelectedWO();
    EXPECT_LT(volume(o), 0);
    InvSelectedWO();
    EXPECT_GT(volume(o), 0);
    EXPECT_EQ(o->Faces[0].v1, first[1]);
    o->Faces[3].tag2 = 1;
    InvSelectedWO();
    EXPECT_EQ(o->Faces[0].v1, first[1]);
    EXPECT_NE(volume(o), 0);
    Scene.WorldObjects[w] = d;
    release(o);

    EXPECT_NEAR(modulo(7.0f), 7.0f - 6.2831855f, 1e-6f);
    EXPECT_NEAR(basemodulo(-7.0f), -6.2831855f, 1e-6f);
    EXPECT_EQ(basemodulo(3.0f), 0.0f);
}
