// Impostor shapes on every vertex of a mesh, gathered into one added object.
#include "textures/verteximpostors.h"

#include "core/framestate.h"
#include "fixtures.h"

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

}  // namespace
