// Impostor shapes on every vertex of a mesh, gathered into one added object.
#include "textures/verteximpostors.h"

#include "core/framestate.h"
#include "fixtures.h"
#include "scene/stream/datacontainer.h"

#include <cstdint>

namespace {

class VertexImpostors : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int i = 0; i < Scene.NbAddedObjects; i++) ObjectDeleter()(Scene.AddedObjects[i]), Scene.AddedObjects[i] = nullptr;
        Scene.NbAddedObjects = 0;
        TabKeys[329] = TabKeys[330] = TabKeys[332] = 0;
    }
};

// Two triangles sharing an edge (4 vertices), longest edges sqrt(2) and 2.
ObjectPtr Pair()
{
    ObjectPtr o(new CObject3D());
    o->Init(4, 2);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(1, 0, 0);
    o->Vertices[2].Stok.Init(0, 1, 0);
    o->Vertices[3].Stok.Init(2, 1, 0);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(1, 3, 2);
    o->SetFaces();
    o->Coo.Init(5, 6, 7);
    return o;
}

TEST_F(VertexImpostors, CountsPlacesAndSizes)
{
    const struct {
        int (*build)(CObject3D*, int);
        int v, f;
    } shapes[] = {{CreateAddedVertexImpostorStar, 24, 12},
                  {CreateAddedVertexImpostorVerticalStar, 16, 8},
                  {CreateAddedVertexImpostorQuad, 4, 2}};
    ObjectPtr o = Pair();
    const float size = (std::sqrt(2.0f) + 2.0f) / 2.0f;  // the faces' longest edges
    for (const auto& s : shapes) {
        const int i = s.build(o.get(), 0);
        ASSERT_GE(i, 0);
        CObject3D* imp = Scene.AddedObjects[i];
        EXPECT_STREQ(imp->Name, "IMPOSTORS");
        EXPECT_EQ(imp->nVertices, 4 * s.v);
        EXPECT_EQ(imp->nFaces, 4 * s.f);
        EXPECT_EQ(imp->Status, 2);
        EXPECT_FLOAT_EQ(imp->Coo.x, 5.0f);
        // Each copy's corners lie around its vertex, half a side away at most along each axis.
        for (int k = 0; k < 4; k++) {
            const CVector& c = o->Vertices[k].Stok;
            float reach = 0;
            for (int j = 0; j < s.v; j++) {
                const CVector& p = imp->Vertices[k * s.v + j].Stok;
                reach = std::fmax(reach, std::fmax(std::fabs(p.x - c.x), std::fmax(std::fabs(p.y - c.y), std::fabs(p.z - c.z))));
            }
            EXPECT_NEAR(reach, s.v == 4 ? 0.0f : 0.5f * size, 1e-5f) << s.v << " " << k;
        }
    }
    EXPECT_EQ(o->nVertices, 4);  // the source stays
    // Level 1 on one triangle works on the 6 vertices of the subdivided triangle.
    ObjectPtr one(new CObject3D());
    one->Init(3, 1);
    one->Vertices[0].Stok.Init(0, 0, 0);
    one->Vertices[1].Stok.Init(1, 0, 0);
    one->Vertices[2].Stok.Init(0, 1, 0);
    one->Faces[0].Init(0, 1, 2);
    one->SetFaces();
    const int q = CreateAddedVertexImpostorQuad(one.get(), 1);
    ASSERT_GE(q, 0);
    EXPECT_GE(Scene.AddedObjects[q]->nVertices, 4 * 6);
}

TEST_F(VertexImpostors, RightShiftEnlargesAndAFullTableRefuses)
{
    ObjectPtr o = Pair();
    TabKeys[330] = 1;
    const int i = CreateAddedVertexImpostorStar(o.get(), 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Scene.AddedObjects[i]->nVertices, 96);
    TabKeys[330] = 0;
    const int full = Scene.NbAddedObjects;
    Scene.NbAddedObjects = SCENE_OBJECTS;
    EXPECT_EQ(CreateAddedVertexImpostorQuad(o.get(), 0), -1);
    Scene.NbAddedObjects = full;
}

// The FNV-1a hash of the object's record bytes (every field an object record stores).
uint64_t recordHash(CObject3D* o)
{
    CDataContainer c;
    c.setRaw();
    o->store(&c);
    uint64_t h = 1469598103934665603ull;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(c.getData());
    for (size_t k = 0; k < (size_t)c.getLength(); k++) h = (h ^ b[k]) * 1099511628211ull;
    return h;
}

// The records of the built objects, every shape at levels 0 to 2, the star also widened by the
// left Control key (each copy placed by its own matrix): the bytes they had when a mesh builder
// gathered the copies.
TEST_F(VertexImpostors, RecordsKeepTheirBytes)
{
    const struct {
        int (*build)(CObject3D*, int);
        bool control;
        uint64_t hash[3];
    } cases[] = {
        {CreateAddedVertexImpostorStar, false, {0x0d73531bbac0f61cull, 0xa6c36d4ab0458b24ull, 0x557867d0e6ed8321ull}},
        {CreateAddedVertexImpostorStar, true, {0x83c09b2aebb2e208ull, 0x2d723816b230544cull, 0x4f425712a1ebc14dull}},
        {CreateAddedVertexImpostorVerticalStar, false, {0xbbe7927ef03e658cull, 0x9bb45c34d54e4aa8ull, 0xf5852d6fdb8be9afull}},
        {CreateAddedVertexImpostorQuad, false, {0x4f433949535ad77cull, 0x1d9d08f316256a84ull, 0x5098951f31dd9764ull}},
    };
    ObjectPtr o = Pair();
    for (const auto& c : cases)
        for (int level = 0; level < 3; level++) {
            TabKeys[332] = c.control ? 1 : 0;
            const int i = c.build(o.get(), level);
            ASSERT_GE(i, 0);
            const uint64_t h = recordHash(Scene.AddedObjects[i]);
            EXPECT_EQ(h, c.hash[level]) << level;
        }
}

}  // namespace
