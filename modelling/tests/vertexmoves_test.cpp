// Node editing and vertex moves: quarter moves, the ring at half speed, moves along the face
// normal with seam copies following, morph keys following, the selection kept.
#include "modelfixtures.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "modelling/vertexmoves.h"
#include "scene/zor.h"

#include <cmath>

using namespace mfix;

namespace {

std::vector<int> selection(CObject3D* o)
{
    std::vector<int> s;
    for (int i = 0; i < o->nVertices; i++) s.push_back(o->Vertices[i].tag2);
    return s;
}

// A 4 x 4 grid of unit cells in y = 0 with its centre vertex selected.
CObject3D* grid()
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 4);
    placed(g);
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].tag2 = 0;
    g->Vertices[12].tag2 = 1;  // (0, 0, 0)
    return g;
}

void addKeys(CObject3D* o, int n)
{
    for (int k = 0; k < n; k++) {
        o->Keys[k] = new float[(size_t)o->nVertices * 6];
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            const float r[6] = {v.Stok.x, v.Stok.y + k, v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z};
            std::memcpy(o->Keys[k] + 6 * (size_t)i, r, sizeof r);
        }
    }
    o->nKeys = n;
}

}  // namespace

TEST(VertexMoves, QuarterMovesAndTheRing)
{
    CObject3D* g = grid();
    ASSERT_EQ(g->Vertices[12].Stok.x, 0.0f);
    const std::vector<int> sel = selection(g);
    MoveVertices(g, vmake(4, 0, 0));
    EXPECT_FLOAT_EQ(g->Vertices[12].Stok.x, 1.0f);
    EXPECT_FLOAT_EQ(g->Vertices[13].Stok.x, 1.0f) << "a neighbour stays without Shift";
    EXPECT_EQ(selection(g), sel);
    TabKeys[329] = 1;
    MoveVertices(g, vmake(4, 0, 0));
    TabKeys[329] = 0;
    EXPECT_FLOAT_EQ(g->Vertices[12].Stok.x, 2.0f);
    EXPECT_FLOAT_EQ(g->Vertices[13].Stok.x, 1.5f) << "the ring at half the distance";
    EXPECT_FLOAT_EQ(g->Vertices[0].Stok.x, -2.0f);
    EXPECT_EQ(selection(g), sel);
    release(g);

    // With morph keys the ring stays; every key follows in its own frame (normals (0, -1, 0)
    // or (0, 1, 0): a move along x stays along x).
    CObject3D* k = grid();
    addKeys(k, 3);
    TabKeys[329] = 1;
    k->Rare->KeySelected = 1;
    MoveVertices(k, vmake(4, 0, 0));
    TabKeys[329] = 0;
    EXPECT_FLOAT_EQ(k->Vertices[12].Stok.x, 1.0f);
    EXPECT_FLOAT_EQ(k->Vertices[13].Stok.x, 1.0f);
    EXPECT_FLOAT_EQ(k->Keys[1][6 * 12], 1.0f) << "the current key";
    EXPECT_FLOAT_EQ(k->Keys[0][6 * 12], 0.0f) << "Shift: only the current key";
    MoveVertices(k, vmake(0, 0, 4));
    for (int key = 0; key < 3; key++) EXPECT_NEAR(std::fabs(k->Keys[key][6 * 12 + 2]), 1.0f, 1e-5f);
    release(k);
}

TEST(VertexMoves, AlongTheFaceNormalWithSeamCopies)
{
    // A box of 24 vertices (each side its own): one side's faces and every vertex at its corners
    // (its own and the adjacent sides' copies) are selected.
    CObject3D* b = new CObject3D;
    b->Cube2(2, 2, 2);
    placed(b);
    b->CalculateNormals(-1);
    const CVector n = b->Faces[0].Norm;
    for (int j = 0; j < b->nFaces; j++) {
        const CFace& f = b->Faces[j];
        b->Faces[j].tag2 = vdot(f.Norm, n) > 0.99f ? 1 : 0;
    }
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].tag2 = 0;
    std::vector<CVector> corners;
    for (int j = 0; j < b->nFaces; j++)
        if (b->Faces[j].tag2)
            for (int v : {b->Faces[j].v0, b->Faces[j].v1, b->Faces[j].v2}) corners.push_back(b->Vertices[v].Stok);
    std::vector<CVector> before;
    for (int i = 0; i < b->nVertices; i++) {
        before.push_back(b->Vertices[i].Stok);
        for (const CVector& c : corners)
            if (vdist2(c, b->Vertices[i].Stok) < 1e-8f) b->Vertices[i].tag2 = 1;
    }
    const std::vector<int> sel = selection(b);
    MoveVerticesN(b, vmake(0, 4, 0));
    for (int i = 0; i < b->nVertices; i++) {
        const CVector want = b->Vertices[i].tag2 ? vadd(before[(size_t)i], n) : before[(size_t)i];
        EXPECT_LT(vdist2(b->Vertices[i].Stok, want), 1e-10f) << i;
    }
    EXPECT_EQ(selection(b), sel);
    closed(b);
    release(b);
}

TEST(VertexMoves, NodesOfTheCurrentWorldObject)
{
    Scene.Clean();
    CObject3D* o = cube();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    CNode a(nullptr, 0), b(nullptr, 1);
    a.SetPivot(1, 0, 0);
    b.SetPivot(3, 2, 0);
    b.KeyTranslation[5].Init(1, 1, 1);
    Scene.Nodes[0][0] = &a;
    Scene.Nodes[0][1] = &b;
    Scene.NbNodes[0] = 2;
    TOGGLE_ADDED = 0;
    TabKeys[329] = 1;
    EXPECT_EQ(NodingSelected(), 1);
    TOGGLE_ADDED = 1;
    EXPECT_EQ(NodingSelected(), 0) << "added-objects mode";
    TOGGLE_ADDED = 0;
    TabKeys[329] = 0;
    EXPECT_EQ(NodingSelected(), 0) << "Shift not held";

    MoveNoding(0, 0, 1);
    EXPECT_FLOAT_EQ(a.Pivot.z, 1.0f);
    EXPECT_FLOAT_EQ(b.KeyTranslation[5].z, 1.0f);
    RotateNoding(0, 90, 0);
    // (1, 0, 1) turned by -90 degrees about y.
    CMatrix R;
    R.Id();
    R.RotationAngleVecteurDegre(vmake(0, 1, 0), -90);
    const CVector want = vmulPoint(vmake(1, 0, 1), R);
    EXPECT_NEAR(a.Pivot.x, want.x, 1e-5f);
    EXPECT_NEAR(a.Pivot.z, want.z, 1e-5f);
    // The pivots' box grows by the distances; a level axis (here z after setting it) keeps 1.
    a.SetPivot(0, 0, 5);
    b.SetPivot(2, 4, 5);
    ScaleNoding(2, 4, 9);
    EXPECT_FLOAT_EQ(b.Pivot.x, 4.0f);
    EXPECT_FLOAT_EQ(b.Pivot.y, 8.0f);
    EXPECT_FLOAT_EQ(b.Pivot.z, 5.0f);
    EXPECT_FLOAT_EQ(b.KeyTranslation[5].x, 2.0f);
    Scene.Nodes[0][0] = Scene.Nodes[0][1] = nullptr;
    Scene.NbNodes[0] = 0;
    Scene.Clean();
}

TEST(VertexMoves, MeanNormalsOfMarkedVertices)
{
    CObject3D* o = sphere(1, 6);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok2 = o->Vertices[i].Stok;
        o->Vertices[i].group = 0;
    }
    // Vertex 5 alone at its place: its own normal.
    CVector n = NormalTemp777(o, 5);
    EXPECT_NEAR(n.x, o->Vertices[5].Norm.x, 1e-6f);
    // A marked copy at the same place wins.
    o->Vertices[6].Stok2 = o->Vertices[5].Stok2;
    o->Vertices[6].group = 777;
    n = NormalTemp777(o, 5);
    EXPECT_NEAR(n.y, o->Vertices[6].Norm.y, 1e-6f);
    addKeys(o, 2);
    n = NormalTemp777K(o, 1, 5);
    EXPECT_NEAR(n.z, o->Keys[1][6 * 6 + 5], 1e-6f);
    o->Vertices[6].group = 0;
    n = NormalTemp777K(o, 1, 5);
    EXPECT_EQ(n.x, 0.0f);
    release(o);
}
