// Added-object buffers: point clouds and splats, the "TAG" object without textures, the edge
// buffers of the stencil method shared by a copy and released once, and none with another method.
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cstring>
#include <memory>

using namespace levels;

namespace {

struct Added : SceneOnDevice {
    int Box(float x) { return AddAdded(*z, Solid(vmake(x - 1, -1, -1), vmake(x + 1, 1, 1), 1)); }
};

}  // namespace

TEST_F(Added, PointCloudsAndSplatsGetTheirCornerPairs) {
    CObject3D* cloud = new CObject3D;
    cloud->Init(7, 2);
    for (int v = 0; v < 7; v++) {
        cloud->Vertices[v].Stok = vmake((float)v, 0, 0);
        cloud->Vertices[v].Map2.Init(9, 9);
    }
    cloud->Faces[0].Init(0, 1, 2);
    cloud->Faces[1].Init(3, 4, 5);
    cloud->Faces[0].nT2 = cloud->Faces[1].nT2 = 7;
    cloud->SetFaces();
    cloud->Status = 88;
    const int n = AddAdded(*z, cloud);
    z->CreateVertexBufferAdded(n);
    ASSERT_NE(z->AddedVB[n], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[n], nullptr);
    EXPECT_EQ(z->AddedVB[n]->Program, nullptr);  // no effect bound
    const float want[3][2] = {{0, -2}, {1.7320508f, 1}, {-1.7320508f, 1}};
    for (int v = 0; v < 6; v++) {
        EXPECT_FLOAT_EQ(cloud->Vertices[v].Map2.x, want[v % 3][0]);
        EXPECT_FLOAT_EQ(cloud->Vertices[v].Map2.y, want[v % 3][1]);
    }
    EXPECT_FLOAT_EQ(cloud->Vertices[6].Map2.x, 9);  // the seventh keeps its pair
    EXPECT_EQ(cloud->Faces[0].nT2, 0);
}

TEST_F(Added, TagObjectsDrawWithoutTextureAndEdgeBuffersFollowTheMethod) {
    const int a = Box(0);
    strcpy(z->AddedObjects[a]->Name, "TAG");
    z->CreateVertexBufferAdded(a);
    for (int i = 0; i < z->AddedObjects[a]->nFaces; i++) {
        EXPECT_EQ(z->AddedObjects[a]->Faces[i].nT, 1023);
        EXPECT_EQ(z->AddedObjects[a]->Faces[i].nT2, 1023);
    }
    ASSERT_NE(z->AddedEdgesVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesOwner[a], z->AddedObjects[a]);
    // Two edges per side quad: 12 faces, 18 edges.
    EXPECT_EQ(z->AddedEdgesVB[a]->SideTriangles, 2 * 18);
    z->KillAddedVB(a);
    EXPECT_EQ(z->AddedVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
    // Another method: no edge buffer.
    z->shadowMethod = 2;
    z->CreateVertexBufferAdded(a);
    EXPECT_NE(z->AddedVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
    z->shadowMethod = 0;
    // A non-caster gets none.
    z->KillAddedVB(a);
    z->AddedObjects[a]->Status2 |= 8;
    z->CreateVertexBufferAdded(a);
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesOwner[a], nullptr);
}

TEST_F(Added, ACopySharesItsSourcesEdgeBufferAndKillingItReleasesNothing) {
    const int a = Box(0), b = Box(5);
    z->CreateVertexBufferAdded(a);
    z->AddedObjects[b]->ImpostorIndex = a;
    z->CreateVertexBufferAdded(b);
    ASSERT_NE(z->AddedEdgesVB[a], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[b], z->AddedEdgesVB[a]);
    EXPECT_EQ(z->AddedEdgesOwner[b], nullptr);
    // The copy shares the main buffer too, as the partition pass gives it.
    ReleaseSceneBuffer(z->AddedVB[b]);
    z->AddedVB[b] = z->AddedVB[a];
    CVertexBuffer* edges = z->AddedEdgesVB[a];
    z->KillAdded(b);
    EXPECT_EQ(z->AddedObjects[b], nullptr);
    EXPECT_EQ(z->AddedEdgesVB[a], edges);
    EXPECT_GT(z->AddedEdgesVB[a]->nIndices, 0);  // still a live buffer
    z->KillAdded(a);
    EXPECT_EQ(z->AddedEdgesVB[a], nullptr);
    // At or above the count the buffers go without the sharing test.
    const int c = Box(0);
    z->CreateVertexBufferAdded(c);
    z->NbAddedObjects = c;
    z->KillAddedVB(c);
    EXPECT_EQ(z->AddedVB[c], nullptr);
    z->NbAddedObjects = c + 1;
}

// With objects downgraded to their levels of detail, an added object's buffers are made from its
// level's records, which take the place of its own (the own ones freed as they were allocated:
// the sanitizer's check of matching frees).
TEST_F(Added, ADowngradedObjectTakesItsLevelsRecords) {
    const int a = Box(0);
    CObject3D* o = z->AddedObjects[a];
    CObject3D* lod = Solid(vmake(-2, -1, -1), vmake(2, 1, 1), 1);
    const int nv = lod->nVertices, nf = lod->nFaces;
    const CFace* faces = lod->Faces;
    o->Lod = lod;
    DOWNGRADEOBJECTSTOLODS = 1;
    z->CreateVertexBufferAdded(a);
    DOWNGRADEOBJECTSTOLODS = 0;
    EXPECT_EQ(o->Lod, nullptr);
    EXPECT_EQ(o->nVertices, nv);
    EXPECT_EQ(o->nFaces, nf);
    EXPECT_EQ(o->Faces, faces);
    EXPECT_EQ(o->Faces[0].p0, &o->Vertices[o->Faces[0].v0]);
    EXPECT_NE(z->AddedVB[a], nullptr);
}
