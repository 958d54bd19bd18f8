// The intermediate model: lookups, bounds, release, and the hand-over of readers' objects.
#include "iofixtures.h"

#include "animation/bones/tree.h"

using namespace iofix;

namespace {

std::vector<std::string>& Shown = ShownLines();

char* Text(const char* s) {
    char* c = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(c, s);
    return c;
}

}  // namespace

TEST(Basic3D, LookupsTakeTheRuleOfEachList) {
    BASIC3D m;
    for (int k = 0; k < 3; k++) {
        BASIC3D_MATERIAL* mat = m.materials.InsertLast();
        mat->id = k == 2 ? 7 : 7 + k;  // ids 7, 8, 7
        mat->diffuse[0] = (float)k;
        BASIC3D_TEXTURE* t = m.textures.InsertLast();
        t->id = k == 2 ? 3 : 3 + k;
        t->number = 100 + k;
    }
    // Repeated ids: the later material and texture.
    EXPECT_EQ(m.GetMaterial(7)->diffuse[0], 2.0f);
    EXPECT_EQ(m.GetTexture(3)->number, 102);
    EXPECT_EQ(m.GetMaterial(9), nullptr);

    // Repeated names: the mesh added first.
    m.meshes.Add(1);
    m.meshes.last->data.name = Text("same");
    m.meshes.Add(2);
    m.meshes.last->data.name = Text("same");
    EXPECT_EQ(m.meshes.first->key, 1);
    EXPECT_EQ(m.GetMesh("same"), &m.meshes.first->data);
    EXPECT_EQ(m.GetMesh("other"), nullptr);

    // Limbs without ids answer id 0 with the first one; limb names are found on meshes.
    BASIC3D_Limb* a = m.limbs.InsertLast();
    std::strcpy(a->name, "hip");
    BASIC3D_Limb* b = m.limbs.InsertLast();
    EXPECT_EQ(m.GetLimbById(0), a);
    EXPECT_EQ(m.GetLimb(""), b);
    m.meshes.last->data.limbRefs.Add(b);
    EXPECT_EQ(m.GetMeshFromLimb(""), &m.meshes.last->data);  // b's name is empty
    EXPECT_EQ(m.GetMeshFromLimb("hip"), nullptr);
    m.meshes.first->data.limbRefs.Add(a);
    EXPECT_EQ(m.GetMeshFromLimb("hip"), &m.meshes.first->data);
    BASIC3D_Cluster* c = m.meshes.first->data.clusters.InsertLast();
    std::strcpy(c->name, "skin");
    c->id = 42;
    EXPECT_EQ(m.meshes.first->data.GetClusterById(42), c);
    EXPECT_EQ(m.meshes.first->data.GetCluster("skin"), c);
    EXPECT_EQ(m.meshes.first->data.GetLimbById(0), a);
}

// Free releases everything the model owns (the leak checker sees the rest) and may run twice;
// the options survive it.
TEST(Basic3D, FreeReleasesEverythingAndRunsTwice) {
    BASIC3D m;
    m.SetFlag(1, 0);
    m.SetFlag(9, 5);  // ignored
    m.meshes.Add(4);
    BASIC3D_Mesh& mesh = m.meshes.last->data;
    mesh.name = Text("mesh");
    mesh.object = Cube();
    BASIC3D_Key* k = mesh.keys.InsertLast();
    k->rotation = new CQuaternion;
    k->position = new CVector;
    mesh.frameKeys = new BASIC3D_FrameKey[3];
    mesh.frameKeyCount = 3;
    mesh.clusters.InsertLast();
    mesh.tree = new CTree;
    mesh.tree->MakeEmpty();
    mesh.tree->Root = new CNode(nullptr, 0);
    mesh.tree->Root->Add(new CNode(mesh.tree->Root, 1));
    mesh.tree->Palette = new CMatrix[2];
    mesh.limbRefs.Add(m.limbs.InsertLast());
    m.limbs.InsertLast()->channels[3][5].InsertLast()->value = 2;
    m.textures.InsertLast()->name = Text("wood.jpg");
    m.materials.InsertLast();
    EXPECT_EQ(m.Free(), nullptr);
    EXPECT_EQ(m.meshes.count, 0);
    EXPECT_EQ(m.limbs.count, 0);
    EXPECT_EQ(m.textures.count, 0);
    EXPECT_EQ(m.materials.count, 0);
    m.Free();
    EXPECT_EQ(m.meshes.count, 0);
    EXPECT_EQ(m.options[1], 0);
    EXPECT_EQ(m.options[0], 1);
}

TEST(Basic3D, FixedArraysStopAndSaySo) {
    ShowRecorder shown;
    BASIC3D_Limb parent, child;
    std::strcpy(parent.name, "spine");
    for (int i = 0; i < LIMB_CHILDREN; i++) ASSERT_TRUE(parent.AddChild(&child));
    EXPECT_TRUE(Shown.empty());
    EXPECT_FALSE(parent.AddChild(&child));
    EXPECT_FALSE(parent.AddChild(&child));
    ASSERT_EQ(Shown.size(), 1u);  // said once
    EXPECT_NE(Shown[0].find("spine"), std::string::npos);
    EXPECT_EQ(parent.childCount, LIMB_CHILDREN);  // walks read children[0 .. childCount - 1]

    BASIC3D_Mesh mesh;
    CNode node(nullptr, 0);
    EXPECT_TRUE(mesh.SetNode(1023, &node));
    EXPECT_EQ(mesh.nodes[1023], &node);
    EXPECT_FALSE(mesh.SetNode(1024, &node));
    EXPECT_FALSE(mesh.SetNode(-1, &node));
    EXPECT_EQ(Shown.size(), 3u);
}

TEST(Add2Basic3D, CopiesWithTheTransformAndReusesKeys) {
    BASIC3D m;
    CObject3D* o = Cube();
    CMatrix t = Identity();
    t.Translation(10, 0, 0);
    BASIC3D_Mesh* e = ADD2BASIC3D(&m, 5, "first", o, t);
    ASSERT_EQ(m.meshes.count, 1);
    EXPECT_EQ(e->flags, 1);
    EXPECT_EQ(e->parent, 0);
    EXPECT_STREQ(e->name, "first");
    EXPECT_EQ(e->position.x, 0.0f);
    EXPECT_EQ(e->rotation.w, 1.0f);
    EXPECT_EQ(e->scale.y, 1.0f);
    for (int i = 0; i < o->nVertices; i++) {
        EXPECT_FLOAT_EQ(e->object->Vertices[i].Stok.x, o->Vertices[i].Stok.x + 10);
        EXPECT_FLOAT_EQ(e->object->Vertices[i].Norm.x, o->Vertices[i].Norm.x);
    }
    // The caller's object stays its own: changing it changes nothing stored.
    o->Vertices[0].Stok.x = 1000;
    EXPECT_LT(e->object->Vertices[0].Stok.x, 100.0f);

    // The same key again: one entry with the second object and name, its keys kept (the first
    // object and name are released).
    e->keys.InsertLast()->frame = 9;
    BASIC3D_Mesh* again = ADD2BASIC3D(&m, 5, "second", o, Identity());
    EXPECT_EQ(again, e);
    EXPECT_EQ(m.meshes.count, 1);
    EXPECT_STREQ(e->name, "second");
    EXPECT_EQ(e->object->Vertices[0].Stok.x, 1000.0f);
    EXPECT_EQ(e->keys.count, 1);

    // Two entries of one key made by other code: the first is used.
    m.meshes.Add(5);
    ADD2BASIC3D(&m, 5, "third", o, Identity());
    EXPECT_STREQ(m.meshes.first->data.name, "third");
    EXPECT_EQ(m.meshes.last->data.object, nullptr);
    Release(o);
}

// An object as the readers build theirs before the hand-over, with a corner at -0 (the transform
// makes it +0 in the copy; the taken object must end the same); `full` adds what the FBX reader's
// objects carry: a name, a status, two morph keys (the second never filled) and weight records.
CObject3D* ReadersObject(bool full) {
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float xyz[4][3] = {{-0.0f, 0, 0}, {1, 0, 0}, {1, 1, -0.0f}, {0, 1, 0.5f}};
    for (int i = 0; i < 4; i++) {
        o->Vertices[i].Stok.Init(xyz[i][0], xyz[i][1], xyz[i][2]);
        o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    }
    o->Faces[0].Init(0, 2, 1);
    o->Faces[1].Init(0, 3, 2);
    o->SetFaces();
    o->CalculateNormals(-1);
    if (!full) return o;
    std::snprintf(o->Name, sizeof o->Name, "Body");
    o->Status = 7;
    o->nKeys = 2;
    o->Keys[0] = new float[4 * 6];
    for (int i = 0; i < 24; i++) o->Keys[0][i] = (float)i - 0.5f;
    o->WeightRecords = new CVertexWeights[4]();
    o->WeightRecords[2].Count = 1;
    return o;
}

TEST(Add2Basic3D, TakingGivesWhatCopyingGives) {
    for (const int kind : {0, 1, 2}) {
        const bool moved = kind > 0, full = kind == 2;
        SCOPED_TRACE(kind);
        CMatrix t = Identity();
        if (moved) t.Translation(3, -2, 0.5f);
        BASIC3D copied, taken;
        CObject3D* source = ReadersObject(full);
        CObject3D* a = ADD2BASIC3D(&copied, 2, "mesh", source, t)->object;
        Release(source);
        CObject3D* own = ReadersObject(full);
        const CVertex* arrays = own->Vertices;
        BASIC3D_Mesh* e = ADD2BASIC3DTAKE(&taken, 2, "mesh", own, t);
        EXPECT_EQ(e->object->Vertices, arrays);  // moved, not copied
        EXPECT_STREQ(e->name, "mesh");
        EXPECT_EQ(e->flags, 1);
        const CObject3D* b = e->object;
        ASSERT_EQ(b->nVertices, a->nVertices);
        ASSERT_EQ(b->nFaces, a->nFaces);
        EXPECT_EQ(std::memcmp(a->Vertices, b->Vertices, sizeof(CVertex) * 4), 0);
        for (int j = 0; j < 2; j++) {
            CFace fa = a->Faces[j], fb = b->Faces[j];
            EXPECT_EQ(fb.p0, &b->Vertices[fb.v0]);
            EXPECT_EQ(fb.p2, &b->Vertices[fb.v2]);
            fa.p0 = fa.p1 = fa.p2 = fb.p0 = fb.p1 = fb.p2 = nullptr;
            EXPECT_EQ(std::memcmp(&fa, &fb, sizeof(CFace)), 0) << j;
        }
        EXPECT_EQ(std::memcmp(a->Name, b->Name, sizeof a->Name), 0);
        EXPECT_EQ(b->Status, a->Status);
        EXPECT_EQ(b->Modified, a->Modified);
        ASSERT_EQ(b->nKeys, a->nKeys);
        CObject3D* c = e->object;
        for (int k = 0; k < a->nKeys; k++) {
            ASSERT_NE(c->Keys[k], nullptr);
            EXPECT_EQ(std::memcmp(a->Keys[k], c->Keys[k], sizeof(float) * 24), 0) << k;
        }
        ASSERT_EQ(b->WeightRecords != nullptr, a->WeightRecords != nullptr);
        if (a->WeightRecords) {
            EXPECT_EQ(b->WeightRecords[2].Count, 1);
        }
        copied.Free();
        taken.Free();
    }
}

TEST(Add2Basic3D, TagPlaceholderAndMaterials) {
    BASIC3D m;
    CObject3D* o = Cube();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = i < 4 ? 2 : 0;
    BASIC3D_Mesh* e = ADD2BASIC3DTAG(&m, 1, "tagged", o, Identity(), 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->object->nFaces, 4);
    // No face of the tag: nothing is added.
    EXPECT_EQ(ADD2BASIC3DTAG(&m, 2, "none", o, Identity(), 7), nullptr);
    EXPECT_EQ(m.meshes.count, 1);
    Release(o);

    BASIC3D_Mesh* v = ADD2BASICVOID(&m, 3, SCAN_ENTRY, "/data/scan.obj");
    EXPECT_EQ(v->object->nVertices, 0);
    EXPECT_EQ(v->object->nFaces, 0);
    EXPECT_STREQ(v->object->KeyNames, "/data/scan.obj");

    for (int k = 0; k < 3; k++) m.textures.InsertLast()->name = Text("x");
    ADD2BASIC3DMATERIAL(&m, 3, "wood.jpg");
    ASSERT_EQ(m.textures.count, 4);
    const BASIC3D_TEXTURE* t = m.textures.Get(3);
    EXPECT_EQ(t->id, 3);
    EXPECT_STREQ(t->name, "wood.jpg");
    EXPECT_EQ(t->tiling[0], 8);
    EXPECT_EQ(t->mapping[2], 1.0f);
    const BASIC3D_MATERIAL* mat = m.materials.last ? &m.materials.last->data : nullptr;
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->id, 3);
    EXPECT_EQ(mat->textureIndex, 3);
    EXPECT_EQ(mat->textureIndex2, -1);
    EXPECT_EQ(mat->diffuse[1], 1.0f);
    ADD2BASIC3DMATERIAL(&m, 3, "later.jpg");
    EXPECT_STREQ(m.GetTexture(3)->name, "later.jpg");
}
