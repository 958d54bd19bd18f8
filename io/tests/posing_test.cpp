// Posing of the intermediate model: hierarchy levels, key matrices, skinning and SetKeys.
#include "iofixtures.h"

using namespace iofix;

namespace {

BASIC3D_Mesh& AddMesh(BASIC3D& m, int key, int parent, bool object = true) {
    m.meshes.Add(key);
    BASIC3D_Mesh& mesh = m.meshes.last->data;
    mesh.parent = parent;
    if (object) mesh.object = Cube();
    return mesh;
}

void AddKey(BASIC3D_Mesh& mesh, int frame, float x, bool rotation = false, float angle = 0) {
    BASIC3D_Key* k = mesh.keys.InsertLast();
    k->frame = frame;
    k->position = new CVector;
    k->position->Init(x, 2 * x, 0);
    if (rotation) {
        k->rotation = new CQuaternion;
        k->rotation->AxisAngle({0, 0, 1}, angle);
    }
}

CVector Translation(const CMatrix& m) { return m.getTranslation(); }

}  // namespace

TEST(Posing, HierarchyLevels) {
    BASIC3D m;
    // A <- B <- C, a mesh of a missing parent, two meshes that name each other, and roots by 0 and -1.
    AddMesh(m, 1, -1).position.Init(1, 0, 0);
    AddMesh(m, 3, 2).position.Init(0, 0, 3);  // C before B in map order
    AddMesh(m, 2, 1).position.Init(0, 2, 0);
    AddMesh(m, 4, 99);
    AddMesh(m, 5, 6);
    AddMesh(m, 6, 5);
    AddMesh(m, 7, 0);
    m.ComputeFrame(-1, 0);
    const int levels[] = {1, 3, 2, 0, 0, 0, 1};
    int i = 0;
    for (BASIC3D_Mesh* mesh = m.meshes.GetFirst(); mesh; mesh = m.meshes.GetNext(), i++)
        EXPECT_EQ(mesh->level, levels[i]) << "mesh " << i;
    // At rest the result is the accumulated local matrix in the scene's axes (y and z negated).
    const CVector c = Translation(m.GetMeshByKey(3)->matrices[2]);
    EXPECT_FLOAT_EQ(c.x, 1);
    EXPECT_FLOAT_EQ(c.y, -2);
    EXPECT_FLOAT_EQ(c.z, -3);
    const CVector a = Translation(m.GetMeshByKey(1)->matrices[2]);
    EXPECT_FLOAT_EQ(a.x, 1);
    EXPECT_FLOAT_EQ(a.y, 0);
}

TEST(Posing, KeysAtAFrame) {
    BASIC3D m;
    BASIC3D_Mesh& keyed = AddMesh(m, 1, 0);
    for (int f = 0; f < 5; f++) AddKey(keyed, f, (float)(f * 10));
    BASIC3D_Mesh& single = AddMesh(m, 2, 0);
    AddKey(single, 0, 5);
    m.ComputeFrame(7, 0.5f);
    // Frame 7 of 5 keys is key 2, blended halfway toward key 3.
    EXPECT_FLOAT_EQ(Translation(keyed.matrices[0]).x, 25);
    EXPECT_FLOAT_EQ(Translation(keyed.matrices[0]).y, 50);
    EXPECT_FLOAT_EQ(Translation(keyed.matrices[2]).y, -50);
    // One key: keys are ignored.
    EXPECT_FLOAT_EQ(Translation(single.matrices[0]).x, 0);
    // Below frame 1 the model is at rest.
    m.ComputeFrame(0, 0.5f);
    EXPECT_FLOAT_EQ(Translation(keyed.matrices[0]).x, 0);
}

TEST(Posing, SkinnedVerticesFollowTheirMeshes) {
    BASIC3D m;
    // Two bone meshes moved by their keys (at frame 1: key 1 with no blend).
    BASIC3D_Mesh& boneA = AddMesh(m, 1, 0, false);
    BASIC3D_Mesh& boneB = AddMesh(m, 2, 0, false);
    AddKey(boneA, 0, 0);
    AddKey(boneA, 1, 10);
    AddKey(boneB, 0, 0);
    AddKey(boneB, 1, 20);
    BASIC3D_Mesh& skin = AddMesh(m, 3, 0);
    skin.flags = 4;
    CObject3D* o = skin.object;
    o->WeightRecords = new CVertexWeights[(size_t)o->nVertices];
    for (int i = 0; i < o->nVertices; i++) {
        CVertexWeights& w = o->WeightRecords[i];
        w.Count = 3;
        w.Influences[0] = {o->Vertices[i].Stok, 1.0f, 1, 0};
        w.Influences[1] = {o->Vertices[i].Stok, 3.0f, 2, 0};
        w.Influences[2] = {o->Vertices[i].Stok, 5.0f, 77, 0};  // a missing mesh: skipped
        o->Vertices[i].Calc.Init(-1, -1, -1);
    }
    o->WeightRecords[0].Count = 0;  // no weight: keeps its position
    m.ComputeFrame(1, 0);
    for (int i = 1; i < o->nVertices; i++) {
        const CVector& s = o->Vertices[i].Stok;
        EXPECT_FLOAT_EQ(o->Vertices[i].Calc.x, s.x + 17.5f) << i;
        EXPECT_FLOAT_EQ(o->Vertices[i].Calc.y, s.y + 35.0f) << i;
    }
    EXPECT_EQ(o->Vertices[0].Calc.x, -1.0f);
    EXPECT_EQ(skin.matrices[2].m[1][1], -1.0f);
    // A copy carries the records; Free releases them.
    CObject3D* copy = o->Duplicate2();
    ASSERT_NE(copy->WeightRecords, nullptr);
    EXPECT_EQ(copy->WeightRecords[1].Influences[1].Weight, 3.0f);
    Release(copy);
}

TEST(Posing, SetKeysFillsTheGaps) {
    CQuaternion a, b;
    a.AxisAngle({0, 0, 1}, 0.0f);
    b.AxisAngle({0, 0, 1}, 1.0f);
    CQuaternion mid;
    mid.Init((a.w + b.w) / 2, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    mid.Normalise();

    // Keys 0 and 4: keys 1, 2 and 3 appended; key 2 holds the normalised average.
    BASIC3D_Mesh mesh;
    AddKey(mesh, 0, 0, true, 0.0f);
    AddKey(mesh, 4, 8, true, 1.0f);
    mesh.SetKeys();
    ASSERT_EQ(mesh.keys.count, 5);
    for (int i = 0; i < 3; i++) EXPECT_EQ(mesh.keys.Get(2 + i)->frame, 1 + i);
    const BASIC3D_Key* k2 = mesh.keys.Get(3);
    EXPECT_FLOAT_EQ(k2->rotation->w, mid.w);
    EXPECT_FLOAT_EQ(k2->rotation->z, mid.z);
    EXPECT_FLOAT_EQ(k2->position->x, 4);
    EXPECT_FLOAT_EQ(mesh.keys.Get(2)->position->y, 4);
    mesh.FreeKeys();

    // A key between them already holding values gets new ones (the old ones are freed).
    AddKey(mesh, 0, 0, true, 0.0f);
    AddKey(mesh, 4, 8, true, 1.0f);
    AddKey(mesh, 2, 100, true, 3.0f);
    mesh.SetKeys();
    ASSERT_EQ(mesh.keys.count, 5);
    EXPECT_FLOAT_EQ(mesh.keys.Get(2)->rotation->w, mid.w);
    EXPECT_FLOAT_EQ(mesh.keys.Get(2)->position->x, 4);
    mesh.FreeKeys();

    // Adjacent or decreasing frames add nothing.
    AddKey(mesh, 5, 0, true);
    AddKey(mesh, 6, 0, true);
    AddKey(mesh, 1, 0, true);
    mesh.SetKeys();
    EXPECT_EQ(mesh.keys.count, 3);
    mesh.FreeKeys();
}

TEST(Posing, SetKeysIsBounded) {
    ShowRecorder recorder;
    BASIC3D_Mesh mesh;
    for (int f = 0; f < KEYS_COLLECTED + 5; f++) AddKey(mesh, 2 * f, (float)f);
    mesh.SetKeys();
    // Gaps are filled between the first 2048 keys only.
    EXPECT_EQ(mesh.keys.count, KEYS_COLLECTED + 5 + KEYS_COLLECTED - 1);
    EXPECT_EQ(ShownLines().size(), 1u);
    mesh.FreeKeys();
}
