// Mesh scripts: the stroke built-ins and the stroke's bounds, the builders on the edited scene,
// the refusals of scripts that do not fit, and "basic.mesh" over a drawn stroke.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "animation/keyframes.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/list.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/script_meshes.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const TranslationVars& row(const char* name) {
    for (const TranslationVars& t : TranslateMesh) {
        if (t.kind != Proc || !t.text) continue;
        const char* open = std::strchr(t.text, '(');
        const char* space = std::strchr(t.text, ' ');
        if (space && open && (size_t)(open - space - 1) == std::strlen(name) && std::strncmp(space + 1, name, open - space - 1) == 0)
            return t;
    }
    ADD_FAILURE() << "no row " << name;
    return TranslateMesh[0];
}
int callInt(const char* name, std::vector<int> ints = {}) {
    Variable v[8];
    for (size_t k = 0; k < ints.size(); k++) {
        v[k].type = VAR_INT;
        v[k].intValue = ints[k];
    }
    return row(name).intEntry(v);
}
float callFloat(const char* name, int n) {
    Variable v[1];
    v[0].type = VAR_INT;
    v[0].intValue = n;
    return row(name).floatEntry(v);
}

void stroke(const std::vector<std::pair<int, int>>& points) {
    shape_artistmesh.Free();
    for (const auto& p : points) *shape_artistmesh.InsertLast() = ArtistPoint{p.first, p.second};
}
std::vector<std::pair<int, int>> strokePoints() {
    std::vector<std::pair<int, int>> r;
    for (CElement<ArtistPoint>* e = shape_artistmesh.first; e; e = e->next) r.push_back({e->data.x, e->data.y});
    return r;
}

struct MeshScripts : ::testing::Test {
    int world = 0;
    void SetUp() override {
        world = Scene.NbWorldObjects;
        TOGGLE_ADDED = 0;
    }
    void TearDown() override {
        for (int i = world; i < Scene.NbWorldObjects; i++) {
            ReleaseObject(Scene.WorldObjects[i]);
            Scene.WorldObjects[i] = nullptr;
        }
        Scene.NbWorldObjects = world;
        shape_artistmesh.Free();
        FreeMeshScripts();
    }
    CObject3D* made(int k) { return world + k < Scene.NbWorldObjects ? Scene.WorldObjects[world + k] : nullptr; }
    int run(const char* text, float r = 1.0f) {
        std::vector<std::string> m;
        EXPECT_TRUE(CompileMeshScript(text, &m)) << (m.empty() ? "" : m[0]);
        return DoMeshScript(r);
    }
};

TEST_F(MeshScripts, SmoothShapeCutsCorners) {
    const struct {
        std::vector<std::pair<int, int>> in, out;
    } cases[] = {
        {{{0, 0}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}}},
        {{{0, 0}, {-2, 0}}, {{0, 0}, {-1, 0}, {-2, 0}}},  // -2/3 truncates to 0, -4/3 to -1
        {{{5, 7}}, {{5, 7}}},                              // fewer than two points: unchanged
        {{}, {}},
    };
    for (const auto& c : cases) {
        stroke(c.in);
        callInt("SmoothShape");
        EXPECT_EQ(strokePoints(), c.out);
    }
    for (int n = 2; n < 9; n++) {
        std::vector<std::pair<int, int>> p;
        for (int k = 0; k < n; k++) p.push_back({60 * k, 7 * k * k});
        stroke(p);
        callInt("SmoothShape");
        callInt("SmoothShape");
        EXPECT_EQ(shape_artistmesh.count, 4 * n - 3);
    }
}

TEST_F(MeshScripts, StrokeBoundsAndAccess) {
    // Empty stroke: the smallest values stay at 100000 and the largest at 0.
    run("");
    EXPECT_EQ(OBJECT_X0, 100000);
    EXPECT_EQ(OBJECT_Y0, 100000);
    EXPECT_EQ(OBJECT_X1, 0);
    EXPECT_EQ(OBJECT_Y1, 0);
    EXPECT_EQ(OBJECT_MAXX, -100000);
    EXPECT_EQ(OBJECT_MAXY, -100000);
    EXPECT_EQ(callInt("GetValueShapeX", {3}), 0);  // an empty stroke reads 0
    // Negative x: the largest x stays 0.
    stroke({{-5, 10}, {-20, 40}});
    DoMeshScript(2.0f);
    EXPECT_EQ(VAR_R, 2.0f);
    EXPECT_EQ(OBJECT_X0, -20);
    EXPECT_EQ(OBJECT_X1, 0);
    EXPECT_EQ(OBJECT_Y0, 10);
    EXPECT_EQ(OBJECT_Y1, 40);
    EXPECT_EQ(callInt("GetValueX0"), -20);
    EXPECT_EQ(callInt("GetValueShapeMaxY"), 30);
    std::vector<std::pair<int, int>> p;
    for (int k = 0; k < 20; k++) p.push_back({k * 3, k});
    stroke(p);
    EXPECT_EQ(callInt("GetShapeLength"), 20);
    EXPECT_EQ(callInt("GetValueShapeX", {-5}), 0);
    EXPECT_EQ(callInt("GetValueShapeX", {10000}), 57);
    EXPECT_EQ(callInt("GetValueShapeY", {4}), 4);
    EXPECT_EQ(callInt("impair", {-3}), 1);
    EXPECT_EQ(callInt("pair", {-3}), 0);
    EXPECT_EQ(callInt("rand", {0}), 0);
    // The shaping path is read modulo its length.
    SHAPING.Free();
    for (int k = 0; k < 36; k++) *SHAPING.InsertLast() = CVector{(float)k, 2.0f * k, -1.0f * k};
    EXPECT_EQ(callInt("nbGetPathCoo"), 36);
    EXPECT_EQ(callFloat("xGetPathCoo", 5), callFloat("xGetPathCoo", 41));
    EXPECT_EQ(callFloat("yGetPathCoo", 7), 14.0f);
    EXPECT_EQ(callFloat("zGetPathCoo", -1), 0.0f);  // a negative remainder gives the first point
    SHAPING.Free();
    EXPECT_EQ(callFloat("xGetPathCoo", 3), 0.0f);
}

TEST_F(MeshScripts, BuildersActOnTheNewestPrimitive) {
    run("SetVertices(0,1,2,3);\r\nTesselate();\r\nOptimize();\r\nSetName(\"none\");\r\n");  // before any primitive
    EXPECT_EQ(Scene.NbWorldObjects, world);
    run("Cube(1,2,3);\r\nSetName(\"first\");\r\nSphere(1,8);\r\nSetName(\"second\");\r\nPosition(1,2,3);\r\n"
        "Sphere(1,8);\r\nSphereTriangle(1,8);\r\n");
    ASSERT_EQ(Scene.NbWorldObjects, world + 4);
    EXPECT_STREQ(made(0)->Name, "first");
    EXPECT_STREQ(made(1)->Name, "second");
    EXPECT_EQ(made(1)->Coo.x, 1.0f);
    ASSERT_EQ(made(2)->nVertices, made(3)->nVertices);
    ASSERT_EQ(made(2)->nFaces, made(3)->nFaces);
    for (int i = 0; i < made(2)->nVertices; i++) EXPECT_EQ(std::memcmp(&made(2)->Vertices[i].Stok, &made(3)->Vertices[i].Stok, 12), 0);
    // Indices outside the mesh change nothing; a face is built from the indices given.
    run("Init(3,2);\r\nSetVertices(0,0,0,0);\r\nSetVertices(1,1,0,0);\r\nSetVertices(2,0,1,0);\r\nSetVertices(7,5,5,5);\r\n"
        "SetFaces(0,0,1,2);\r\nSetFaces(1,0,1,9);\r\nSetFaces(4,0,1,2);\r\nSetFacesTag(-1,3);\r\nSetVerticesColor(3,1,1,1);\r\n"
        "InitVerticesKeys(0,5);\r\nInitVerticesKeys(1,3);\r\nInitVerticesKeys(0,3);\r\nInitVerticesKeys(1,3);\r\n"
        "SetKeyVertices(1,2,4,5,6);\r\nSetKeyVertices(1,3,4,5,6);\r\nSetKeys(3);\r\nInitVerticesKeys(2,3);\r\nSetKeys(2);\r\n");
    CObject3D* o = made(4);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Faces[0].v2, 2);
    EXPECT_EQ(o->Faces[1].v2, 0);  // refused: vertex 9 is outside
    // Key 0 of 5 records for 3 vertices and key 1 before key 0 were refused; a count past the keys
    // too; the lower count freed key 2.
    EXPECT_EQ(o->nKeys, 2);
    ASSERT_NE(o->Keys[1], nullptr);
    EXPECT_EQ(o->Keys[1][12], 4.0f);
    EXPECT_EQ(o->Keys[2], nullptr);
    // Refinements replace the newest mesh in its slot; Optimize keeps the name, clears the tags.
    run("Cube(1,1,1);\r\nSetName(\"box\");\r\nSetFacesTag(0,5);\r\nTesselate();\r\nOptimize();\r\nTesselateRound(500);\r\n");
    ASSERT_EQ(Scene.NbWorldObjects, world + 6);
    EXPECT_STREQ(made(5)->Name, "box");
    EXPECT_GT(made(5)->nFaces, 12);
}

TEST_F(MeshScripts, ScriptsThatDoNotFitAreRefused) {
    ASSERT_TRUE(CompileMeshScript("Cube(1,1,1);\r\n", nullptr));
    std::vector<std::string> m;
    EXPECT_FALSE(CompileMeshScript("Cube(1,1,1;\r\n", &m));
    EXPECT_FALSE(m.empty());
    std::string many;
    for (int k = 0; k < 65; k++) many += "int v" + std::to_string(k) + ";\r\n";
    m.clear();
    EXPECT_FALSE(CompileMeshScript(many.c_str(), &m));
    ASSERT_FALSE(m.empty());
    EXPECT_NE(m[0].find("Maximum number of variables."), std::string::npos);
    const std::string huge(70000, ' ');
    m.clear();
    EXPECT_FALSE(CompileMeshScript(huge.c_str(), &m));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_TRUE(VerifyErrorsScript2(huge.c_str()));
    // The scene table's built-ins do not exist for a mesh script.
    EXPECT_TRUE(VerifyErrorsScript2("newCube(1,1,1);\r\n"));
    EXPECT_FALSE(VerifyErrorsScript2(""));
    // The previous script stays: it still builds its cube.
    DoMeshScript(1.0f);
    ASSERT_EQ(Scene.NbWorldObjects, world + 1);
    EXPECT_EQ(made(0)->nFaces, 12);
    // A file of the data folder that cannot be read changes nothing either.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadMeshScripts("../basic.mesh"));
    EXPECT_FALSE(LoadMeshScripts("no such file.mesh"));
    testing::internal::GetCapturedStdout();
    DoMeshScript(1.0f);
    EXPECT_EQ(Scene.NbWorldObjects, world + 2);
}

// The shipped script turns a stroke of five points 60 pixels apart into one closed-at-the-axis
// lathe of R units high.
TEST_F(MeshScripts, BasicScriptTurnsTheStroke) {
    std::ifstream f(std::string(KESTOMAR_SOURCE_DIR) + "/data/Scripts/basic.mesh", std::ios::binary);
    ASSERT_TRUE(f.good());
    std::stringstream text;
    text << f.rdbuf();
    stroke({{100, 100}, {160, 100}, {220, 100}, {280, 100}, {340, 100}});
    // A horizontal stroke: no height, so it scales by its width.
    EXPECT_EQ(run(text.str().c_str(), 4.0f), 0);
    ASSERT_EQ(Scene.NbWorldObjects, world + 1);
    CObject3D* o = made(0);
    EXPECT_STREQ(o->Name, "Artist");
    EXPECT_EQ(o->nVertices, 9 * 12);
    EXPECT_EQ(o->nFaces, 8 * 12 * 2);
    stroke({{100, 100}, {160, 160}, {130, 220}, {190, 280}, {100, 340}});
    run(text.str().c_str(), 4.0f);
    o = made(1);
    ASSERT_NE(o, nullptr);
    o->Bounds();
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < o->nVertices; i++) {
        lo = std::min(lo, o->Vertices[i].Stok.y);
        hi = std::max(hi, o->Vertices[i].Stok.y);
    }
    // The smoothed stroke starts a third of the way along its first segment (y 120).
    EXPECT_NEAR(hi - lo, 4.0f * (340 - 120) / 240.0f, 1e-4f);
}

}  // namespace
