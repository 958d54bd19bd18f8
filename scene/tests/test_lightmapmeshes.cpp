// Light projectors: the meshes their light throws onto the other world objects (which objects get
// one, where its triangles lie) and the meshes blended over a frame (pixels read back).
#include "render/vertexbuffer.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"

#include <cstring>
#include <vector>

using namespace levels;

namespace {

constexpr int PROJECTOR_TEXTURE = 7;

// A 1 x 1 projector at y = -4 facing down (+y) onto the ground at y = 0: its light stands one unit
// above it, so its footprint on the ground is 5 x 5.
struct Projectors : SceneOnDevice {
    int ground = -1, projector = -1;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ground = AddWorld(*z, Ground(-10, 10, -10, 10, 0, 4));
        std::vector<Tri> t;
        Quad(t, vmake(-0.5f, -4, -0.5f), vmake(0.5f, -4, -0.5f), vmake(0.5f, -4, 0.5f), vmake(-0.5f, -4, 0.5f),
             vmake(0, 1, 0));
        CObject3D* p = Mesh(t, vmake(0, -4, 0), 55);
        for (int i = 0; i < p->nVertices; i++)
            p->Vertices[i].Map.Init(p->Vertices[i].Stok.x + 0.5f, p->Vertices[i].Stok.z + 0.5f);
        for (int f = 0; f < p->nFaces; f++) p->Faces[f].nT = PROJECTOR_TEXTURE;
        projector = AddWorld(*z, p);
        std::vector<unsigned char> red(4 * 4 * 4, 0);
        for (int i = 0; i < 16; i++) red[4 * i] = red[4 * i + 3] = 255;
        Render.CreateTexture(PROJECTOR_TEXTURE, 4, 4, red.data(), 4, 4, 1);
    }
    void TearDown() override {
        z->LightMapsKill();
        SceneOnDevice::TearDown();
    }
};

TEST_F(Projectors, MeshesForTheObjectsTheLightReaches) {
    const int named = AddWorld(*z, Ground(-10, 10, -10, 10, 0.5f, 1));
    std::strcpy(z->WorldObjects[named]->Name, "NOEMITANCE");
    const int namedLonger = AddWorld(*z, Ground(-10, 10, -10, 10, 0.5f, 1));
    std::strcpy(z->WorldObjects[namedLonger]->Name, "NOEMITANCEX");
    const int far = AddWorld(*z, Ground(100, 110, 100, 110, 0, 1));
    z->HighPrecision = 1;
    z->LightMapsInit();
    EXPECT_EQ(z->HighPrecision, 1);
    EXPECT_FLOAT_EQ(SMALLF, 1e-6f);
    EXPECT_EQ(z->LightMaps[projector], nullptr);
    EXPECT_EQ(z->LightMaps[named], nullptr);
    EXPECT_NE(z->LightMaps[namedLonger], nullptr);
    EXPECT_EQ(z->LightMaps[far], nullptr);
    const CVertexBuffer* vb = z->LightMaps[ground];
    ASSERT_NE(vb, nullptr);
    ASSERT_GT(vb->nIndicesActif, 0);
    // Every triangle lies on the ground inside the 5 x 5 footprint.
    for (int i = 0; i < vb->nVerticesActif; i++) {
        EXPECT_NEAR(vb->Positions[3 * i + 1], 0.0f, 1e-4f);
        EXPECT_LE(std::fabs(vb->Positions[3 * i]), 2.5f + 1e-3f);
        EXPECT_LE(std::fabs(vb->Positions[3 * i + 2]), 2.5f + 1e-3f);
    }
    z->LightMapsKill();
    for (int j = 0; j < z->NbWorldObjects; j++) EXPECT_EQ(z->LightMaps[j], nullptr);
}

TEST_F(Projectors, NoProjectorNoMeshAndThePrecisionComesBack) {
    z->WorldObjects[projector]->Status = 2;
    z->HighPrecision = 1;
    z->LightMapsInit();
    EXPECT_EQ(z->HighPrecision, 1);
    EXPECT_FLOAT_EQ(SMALLF, 1e-6f);
    for (int j = 0; j < z->NbWorldObjects; j++) EXPECT_EQ(z->LightMaps[j], nullptr);
    z->HighPrecision = 0;
    z->LightMapsInit();
    EXPECT_FLOAT_EQ(SMALLF, 1e-5f);
}

TEST_F(Projectors, MeshesBlendOverTheFrameWhereTheWalkReached) {
    z->shaders_init();
    z->LightMapsInit();
    ASSERT_NE(z->LightMaps[ground], nullptr);
    for (int visited : {1, 0}) {
        BeginView(vmake(0, -20, 0), vmake(0, 1, 0), GLTest::HEIGHT / 2.0f, 0.5f, 100.0f, 0.5f);
        z->WorldObjects[ground]->VisitMark = visited;
        z->DrawLightMaps();
        Render.END();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        auto at = [&](float x, float zz) {
            const CVector4 s = Render.Project(vmake(x, 0, zz));
            return &px[4 * ((GLTest::HEIGHT - 1 - (int)s.y) * GLTest::WIDTH + (int)s.x)];
        };
        // Inside the footprint the red light doubles the frame's red and clears the rest.
        const unsigned char* in = at(0.3f, -0.7f);
        const unsigned char* out = at(4, 4);
        if (visited) {
            EXPECT_GT(in[0], 240);
            EXPECT_LT(in[1], 16);
        } else {
            EXPECT_NEAR(in[0], 128, 2);
            EXPECT_NEAR(in[1], 128, 2);
        }
        EXPECT_NEAR(out[0], 128, 2);
        EXPECT_NEAR(out[1], 128, 2);
    }
}

}  // namespace
