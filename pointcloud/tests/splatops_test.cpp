// Gaussian-splat operations on the edited scene's slots: the decimation keeping 8 of 10 units,
// quadrants (the centre goes to quarter 4), size classes, the conversion and the vertex copy.
#include "pointcloud/splatops.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

CVector vec(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A splat object of the importers' form: three vertices and one face per splat, `extra` loose
// vertices after them. Unit u (three splats) sits at centres[u] with size terms sizes[u].
CObject3D* splats(const std::vector<CVector>& centres, const std::vector<float>& sizes, int extra = 0)
{
    const int U = (int)centres.size();
    CObject3D* o = new CObject3D;
    o->Init(9 * U + extra, 3 * U);
    for (int u = 0; u < U; u++)
        for (int k = 0; k < 9; k++) {
            CVertex& v = o->Vertices[9 * u + k];
            v.Stok = centres[u];
            v.Norm = vec(sizes[u], 0.5f * sizes[u], 0);
            v.Diffuse.Init(1, 1, 1);
            v.tag = 0;
        }
    for (int i = 9 * U; i < 9 * U + extra; i++) {
        o->Vertices[i].Stok = vec(100, 100, 100);
        o->Vertices[i].Norm = vec(1, 0, 0);
        o->Vertices[i].tag = 0;
    }
    for (int f = 0; f < 3 * U; f++) o->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
    o->SetFaces();
    std::strcpy(o->Name, "splats");
    o->Status = 88;
    return o;
}

// Puts o in added slot 0 of an empty scene; clears the slots used afterwards.
struct AddedScene {
    explicit AddedScene(CObject3D* o)
    {
        Scene.AddedObjects[0] = o;
        Scene.NbAddedObjects = 1;
    }
    ~AddedScene()
    {
        for (int i = 0; i < Scene.NbAddedObjects; i++) {
            if (Scene.AddedObjects[i]) ReleaseObject(Scene.AddedObjects[i]);
            Scene.AddedObjects[i] = nullptr;
        }
        Scene.NbAddedObjects = 0;
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            if (Scene.WorldObjects[i]) ReleaseObject(Scene.WorldObjects[i]);
            Scene.WorldObjects[i] = nullptr;
        }
        Scene.NbWorldObjects = 0;
    }
};

}  // namespace

TEST(SplatOps, DecimationKeepsTheLargest)
{
    struct Case {
        int percent, units;
    } cases[] = {{20, 8}, {0, 10}, {100, 0}, {150, 0}};
    for (const Case& c : cases) {
        std::vector<CVector> centres;
        std::vector<float> sizes;
        for (int u = 0; u < 10; u++) {
            centres.push_back(vec((float)u, 0, 0));
            sizes.push_back((float)((u * 7) % 10 + 1));  // distinct keys in shuffled order
        }
        AddedScene s(splats(centres, sizes));
        DecimateSplats(0, c.percent);
        CObject3D* d = Scene.AddedObjects[0];
        EXPECT_EQ(d->nFaces, 3 * c.units) << c.percent;
        EXPECT_EQ(d->nVertices, 9 * c.units) << c.percent;
        EXPECT_EQ(d->Modified, 1);
        // Only units of size above the (10 - kept) smallest stay.
        for (int i = 0; i < d->nVertices; i++) EXPECT_GT(d->Vertices[i].Norm.x, (float)(10 - c.units)) << c.percent;
    }
}

TEST(SplatOps, QuadrantsAndSizeClasses)
{
    // Units at the four quadrants of the box [0, 2] x [0, 2], one at its centre.
    const std::vector<CVector> centres = {vec(0, 0, 0), vec(2, 0, 0), vec(0, 0, 2), vec(2, 0, 2), vec(1, 0, 1)};
    {
        AddedScene s(splats(centres, {1, 1, 1, 1, 1}));
        int a, b, c;
        SplitQuarter(0, a, b, c);
        ASSERT_EQ(Scene.NbAddedObjects, 4);
        EXPECT_EQ(a, 1);
        EXPECT_EQ(c, 3);
        const int faces[4] = {3, 3, 3, 6};  // the centre unit joins quarter 4
        for (int k = 0; k < 4; k++) EXPECT_EQ(Scene.AddedObjects[k]->nFaces, faces[k]) << k;
    }
    {
        AddedScene s(splats(centres, {0.8f, 0.5f, 0.3f, 0.1f, 0.15f}));
        int a, b, c;
        SplitScale(0, a, b, c, 0.2f, 0.37f);
        ASSERT_EQ(Scene.NbAddedObjects, 4);
        const int faces[4] = {3, 3, 3, 6};  // 0.8, 0.5, 0.3; 0.1 and 0.15 in class 4
        for (int k = 0; k < 4; k++) EXPECT_EQ(Scene.AddedObjects[k]->nFaces, faces[k]) << k;
    }
    {
        // Without three free slots nothing changes.
        CObject3D* o = splats(centres, {1, 1, 1, 1, 1});
        AddedScene s(o);
        Scene.NbAddedObjects = SCENE_OBJECTS - 2;
        int a = 0, b = 0, c = 0;
        SplitQuarter(0, a, b, c);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(Scene.AddedObjects[0], o);
        EXPECT_EQ(Scene.NbAddedObjects, SCENE_OBJECTS - 2);
        Scene.NbAddedObjects = 1;
    }
}

TEST(SplatOps, ConversionAndVertexCopies)
{
    CObject3D* o = splats({vec(0, 0, 0), vec(5, 0, 0)}, {1, 2}, 2);
    AddedScene s(o);
    ConvertSplatsToPointCloud(o);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    CObject3D* p = Scene.WorldObjects[0];
    EXPECT_EQ(p->nVertices, o->nVertices);
    EXPECT_EQ(p->nFaces, 0);
    EXPECT_STREQ(p->Name, "POINT CLOUD");
    EXPECT_EQ(p->Status, 0);
    // Unit 1: vertex 0 = centre + 0.65 x its normal (2, 1, 0); the loose vertices stay.
    EXPECT_FLOAT_EQ(p->Vertices[9].Stok.x, 5 + 1.3f);
    EXPECT_FLOAT_EQ(p->Vertices[10].Stok.x, 5 - 1.3f);
    EXPECT_FLOAT_EQ(p->Vertices[18].Stok.x, 100);
    EXPECT_EQ(o->Vertices[9].Stok.x, 5.0f) << "the source is unchanged";

    // Vertex copies and the world quadrants.
    for (int i = 0; i < p->nVertices; i++) p->Vertices[i].tag = i % 3;
    CObject3D* none = DupSelVertices(p, 7);
    EXPECT_EQ(none->nVertices, 0);
    EXPECT_STREQ(none->Name, "POINT CLOUD7");
    ReleaseObject(none);
    int a, b, c;
    SplitQuarterPointCloud(0, a, b, c);
    ASSERT_EQ(Scene.NbWorldObjects, 4);
    int total = 0;
    for (int k = 0; k < 4; k++) total += Scene.WorldObjects[k]->nVertices;
    EXPECT_EQ(total, o->nVertices);
    EXPECT_STREQ(Scene.WorldObjects[3]->Name, "POINT CLOUD4");
}
