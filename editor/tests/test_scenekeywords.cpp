// The whole-scene keywords of the macro language: the displacement of objects, stored placements
// and lights, the links of added objects, the light colours and daylight; the cloud layer.
#include "editor/tests/meshcommandtests.h"

#include "editor/guitextures.h"
#include "modelling/clouds.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct SceneKeywords : MeshCommandTest {
    C3DAPIBASE* savedDevice = Scene.RenderDevice;
    int savedLights = Render.NumberOfLights;
    CLightAPI lights[2] = {Render.Lights[0], Render.Lights[1]};
    float daylight[3] = {Scene.DaylightColor[0], Scene.DaylightColor[1], Scene.DaylightColor[2]};
    CVector direction = Scene.DaylightPosition;
    CRGBA ambient = Scene.Ambient, interior = Scene.AmbientSecond, colour = LIGHTCOLOR;
    void TearDown() override
    {
        for (int i = 0; i < SCENE_OBJECTS; i++)
            for (AddedTransform*& t : Scene.AddedTransforms[i]) {
                delete t;
                t = nullptr;
            }
        Scene.NbLinks = 0;
        Scene.RenderDevice = savedDevice;
        Render.NumberOfLights = savedLights;
        Render.Lights[0] = lights[0];
        Render.Lights[1] = lights[1];
        std::memcpy(Scene.DaylightColor, daylight, sizeof daylight);
        Scene.DaylightPosition = direction;
        Scene.Ambient = ambient;
        Scene.AmbientSecond = interior;
        LIGHTCOLOR = colour;
        MeshCommandTest::TearDown();
    }
    // Two world cubes, two added cubes (the first with its second stored placement) and two lights.
    void scene()
    {
        World(Box(vmake(0, 0, 0)));
        World(Box(vmake(0, 5, 0)));
        Added(Box(vmake(2, 0, 0)));
        Added(Box(vmake(2, 0, 7)));
        Scene.AddedTransforms[0][1] = new AddedTransform{vmake(3, 4, 5), vmake(0, 0, 0), vmake(1, 1, 1)};
        Scene.CurrentWorldObject = 0;
        Scene.RenderDevice = &Render;
        Render.NumberOfLights = 2;
        Render.SetLightPoint(0, vmake(10, 0, 0), 1, 0.5f, 0.25f, 0.2f, 40);
        Render.SetLightPoint(1, vmake(0, 10, 0), 0.5f, 0.5f, 0.5f, 0.4f, 16);
    }
    static std::vector<float> xs()
    {
        return {world(0)->Coo.x, world(1)->Coo.x, added(0)->Coo.x, added(1)->Coo.x, Scene.AddedTransforms[0][1]->Position.x};
    }
};

// d = (1, 0, 0): with L = 0 and F = 1 every object and stored placement moves by 1 in x and the
// lights stay; with F = 0 the lights move too; with L = 1 only the lights move, keeping their
// colours and factors, whatever F holds; a line short of a needed number moves nothing.
TEST_F(SceneKeywords, SceneDisplace)
{
    scene();
    ASSERT_TRUE(RunLine("SCENEDISPLACE 1 0 0 TAG 0 1"));
    EXPECT_EQ(xs(), (std::vector<float>{1, 1, 3, 3, 4}));
    EXPECT_EQ(Render.Lights[0].Position.x, 10.0f);
    EXPECT_EQ(Scene.AddedTransforms[0][1]->Position.y, 4.0f);
    ASSERT_TRUE(RunLine("SCENEDISPLACE 1 0 0 TAG 0 0"));
    EXPECT_EQ(xs(), (std::vector<float>{2, 2, 4, 4, 5}));
    EXPECT_EQ(Render.Lights[0].Position.x, 11.0f);
    EXPECT_EQ(Render.Lights[1].Position.x, 1.0f);
    for (const char* line : {"SCENEDISPLACE 0 2 0 TAG 1 0", "SCENEDISPLACE 0 2 0 TAG 1 1"})
        ASSERT_TRUE(RunLine(line)) << line;
    EXPECT_EQ(xs(), (std::vector<float>{2, 2, 4, 4, 5}));
    EXPECT_EQ(world(1)->Coo.y, 5.0f);
    EXPECT_EQ(Render.Lights[0].Position.y, 4.0f);
    EXPECT_EQ(Render.Lights[1].Position.y, 14.0f);
    EXPECT_EQ(Render.Lights[0].Color[1], 0.5f);
    EXPECT_EQ(Render.Lights[0].Attenuation, 0.2f);
    EXPECT_EQ(Render.Lights[1].Range, 16.0f);
    ASSERT_TRUE(RunLine("SCENEDISPLACE 1 0"));
    ASSERT_TRUE(RunLine("SCENEDISPLACE 1 0 0 TAG 0"));
    EXPECT_EQ(xs(), (std::vector<float>{2, 2, 4, 4, 5}));
}

// The colour and direction keywords read each component from its word: "DAYLIGHT" with two
// numbers changes red and green and keeps blue.
TEST_F(SceneKeywords, ColoursAndDaylight)
{
    scene();
    Scene.DaylightColor[0] = Scene.DaylightColor[1] = Scene.DaylightColor[2] = 0.9f;
    ASSERT_TRUE(RunLine("DAYLIGHT 0.5 0.25"));
    EXPECT_EQ(Scene.DaylightColor[0], 0.5f);
    EXPECT_EQ(Scene.DaylightColor[1], 0.25f);
    EXPECT_EQ(Scene.DaylightColor[2], 0.9f);
    ASSERT_TRUE(RunLine("DAYLIGHTVECTOR 0 -0.6 0.8"));
    EXPECT_EQ(Scene.DaylightPosition.y, -0.6f);
    EXPECT_EQ(Scene.DaylightPosition.z, 0.8f);
    ASSERT_TRUE(RunLine("LIGHTCOLOR 0.1 0.2 0.3"));
    EXPECT_EQ(LIGHTCOLOR.b, 0.3f);
    ASSERT_TRUE(RunLine("AMBIENTINTERIOR 0.4 x 0.6"));
    EXPECT_EQ(Scene.AmbientSecond.r, 0.4f);
    EXPECT_EQ(Scene.AmbientSecond.g, interior.g);
    EXPECT_EQ(Scene.AmbientSecond.b, 0.6f);
    ASSERT_TRUE(RunLine("AMBIENT 0.7 0.8 0.9"));
    EXPECT_EQ(Scene.Ambient.g, 0.8f);
}

// "LINK" "OBJS" 2 5 "VECTOR" 0 1 0 records added object 5 under added object 2 with the offset
// (0, 1, 0); "UNLINK" takes it away; a pair naming no added object, one object twice or a pair
// linked the other way round links nothing.
TEST_F(SceneKeywords, LinkAndUnlink)
{
    for (int i = 0; i < 6; i++) Added(Box(vmake((float)i, 0, 0)));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    ASSERT_TRUE(RunLine("LINK OBJS 2 5 VECTOR 0 1 0"));
    ASSERT_EQ(Scene.NbLinks, 1);
    EXPECT_EQ(Scene.Links[0].Parent, 2);
    ASSERT_EQ(Scene.Links[0].NbChildren, 1);
    EXPECT_EQ(Scene.Links[0].Children[0], 5);
    EXPECT_EQ(Scene.Links[0].Offsets[0].y, 1.0f);
    for (const char* line : {"LINK OBJS 2 6 VECTOR 0 1 0", "LINK OBJS -1 3 VECTOR 0 1 0", "LINK OBJS 3 3 VECTOR 0 0 0",
                             "LINK OBJS 5 2 VECTOR 0 0 0", "LINK OBJS 2 4 VECTOR 0 1"})
        ASSERT_TRUE(RunLine(line)) << line;
    EXPECT_EQ(Scene.NbLinks, 1);
    EXPECT_EQ(Scene.Links[0].NbChildren, 1);
    ASSERT_TRUE(RunLine("UNLINK OBJS 2 5"));
    EXPECT_TRUE(Scene.NbLinks == 0 || Scene.Links[0].NbChildren == 0);
}

CObject3D* lastWorld() { return Scene.WorldObjects[Scene.NbWorldObjects - 1]; }

// The same vertex count, positions and normals.
bool sameVertices(const CObject3D* a, const CObject3D* b)
{
    if (a->nVertices != b->nVertices) return false;
    for (int v = 0; v < a->nVertices; v++) {
        const CVertex &p = a->Vertices[v], &q = b->Vertices[v];
        if (std::memcmp(&p.Stok, &q.Stok, sizeof p.Stok) != 0 || std::memcmp(&p.Norm, &q.Norm, sizeof p.Norm) != 0)
            return false;
    }
    return true;
}

// The same "CLOUDS" line twice gives two identical meshes, each a new current world object; a band
// that no value reaches and a width of 1 add nothing; a side above 8,192 makes the line false.
TEST_F(SceneKeywords, Clouds)
{
    ASSERT_TRUE(RunLine("CLOUDS DIM 64 48 70 130 PARAMS 12 0 1"));
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    ASSERT_TRUE(RunLine("CLOUDS DIM 64 48 70 130 PARAMS 12 0 1"));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    const CObject3D *a = world(0), *b = world(1);
    ASSERT_EQ(a->nVertices, b->nVertices);
    ASSERT_EQ(a->nFaces, b->nFaces);
    EXPECT_GT(a->nFaces, 0);
    EXPECT_TRUE(sameVertices(a, b));
    EXPECT_EQ(b->Status, 0);
    EXPECT_TRUE(SoundObject(b));
    // Another seed, another field.
    ASSERT_TRUE(RunLine("CLOUDS DIM 64 48 70 130 PARAMS 13 0 1"));
    EXPECT_FALSE(sameVertices(lastWorld(), a));
    const int n = Scene.NbWorldObjects;
    for (const char* line : {"CLOUDS DIM 33 33 255 256 PARAMS 666 0 1", "CLOUDS DIM 1 64 70 130 PARAMS 666 0 1"})
        EXPECT_TRUE(RunLine(line)) << line;
    EXPECT_EQ(Scene.NbWorldObjects, n);
    for (const char* line : {"CLOUDS DIM 8193 2 70 130 PARAMS 666 0 1", "CLOUDS DIM 2 8193 70 130 PARAMS 666 0 1",
                             "CLOUDS DIM 0 8 70 130 PARAMS 666 0 1"})
        EXPECT_FALSE(RunLine(line)) << line;
    EXPECT_EQ(Scene.NbWorldObjects, n);
    // The defaults of every word.
    ASSERT_TRUE(RunLine("CLOUDS"));
    EXPECT_EQ(Scene.NbWorldObjects, n + 1);
}

// The field: REPEAT 1 makes it mirror-symmetric across both middle lines; W = 1 subdivides
// nothing; with H above W the rows that the subdivision does not reach stay 0. A quad whose three tested cells are 0 is not built
// even when its fourth corner is not.
TEST_F(SceneKeywords, CloudsField)
{
    CloudsSettings s;
    s.width = 32;
    s.height = 20;
    s.repeat = 1;
    unsigned char* f = CloudsField(s);
    ASSERT_TRUE(f);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            EXPECT_EQ(f[x + 32 * y], f[(31 - x) + 32 * y]) << x << " " << y;
            EXPECT_EQ(f[x + 32 * y], f[x + 32 * (19 - y)]) << x << " " << y;
        }
    std::free(f);
    unsigned char one[5] = {0, 0, 0, 0, 0};
    sc_genereclouds(one, 1, 0, 0, 0, 4);
    for (unsigned char c : one) EXPECT_EQ(c, 0);
    CloudsSettings tall;
    tall.width = 5;
    tall.height = 9;
    unsigned char* t = CloudsField(tall);
    ASSERT_TRUE(t);
    for (int x = 0; x < 5; x++) EXPECT_EQ(t[x + 5 * 1], 0) << x;  // row 1 lies between the subdivided rows
    std::free(t);
    CloudsSettings plain;
    plain.width = plain.height = 2;
    plain.frame = 0;
    unsigned char corner[4] = {0, 9, 0, 0};  // only (x, y - 1) of the quad at (1, 1)
    EXPECT_EQ(CloudsMesh(plain, corner), nullptr);
    unsigned char left[4] = {0, 9, 7, 0};  // (x - 1, y) too
    CObject3D* q = CloudsMesh(plain, left);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->nVertices, 4);
    EXPECT_EQ(q->nFaces, 2);
    FreeObject(q);
}

}  // namespace
