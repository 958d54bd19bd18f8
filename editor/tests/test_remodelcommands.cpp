// The remodelling commands run as the frame runs them (RunCommand(666, id, 0)) on scenes built in
// memory: the reductions and re-texturing rows with their refusals, shares and warnings, the dome,
// the depth-thickness copies, the dissociated mapping, the fillings of empty texels; the undo
// record the executor opens before a case; the macro keywords that bake from a reference; and the
// viewer's point size that the colour transfer follows.
#include "cmake/test_paths.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/bakekeywords.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/tests/memoryscene.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "pointcloud/colorref.h"
#include "pointcloud/facegroupbake.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "scene/texturefill.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

const std::string NOTHING = "There is nothing to do with your selection.";

// The sanitizers run fewer of the heavier cases (their code paths stay covered).
const bool SANITIZED = KESTOMAR_SANITIZED;

std::vector<std::string> Told;  // what POK_INFO showed

bool Logged(const std::string& line)
{
    const std::vector<std::string> log = EditorServiceLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// A slot holding a w x h picture of colour bands; its number.
int PictureSlot(int w = 32, int h = 16)
{
    const int s = Scene.GetIndexTextureNotUsed();
    std::vector<unsigned char> px((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = &px[4 * ((size_t)y * w + x)];
            p[0] = (unsigned char)(40 + 200 * x / w);
            p[1] = (unsigned char)(40 + 200 * y / h);
            p[2] = 120;
            p[3] = 255;
        }
    IMAGE_DATAS im{px.data(), w, h, 1, 0};
    LoadTextureIM(s, &im, 100, 0, 0, 0, 0);
    return s;
}

// A sphere of radius 1 (12 rings, 264 faces) mapped spherically onto slot, at p. With whiskers,
// two tiny triangles 40 units away on either side along x, faces 264 and 265: they stretch the box
// whose diagonal scales the patches (re-applying a texture sizes them from a large budget), also
// for each half of the object split at its origin.
CObject3D* Ball(int slot, CVector p = vmake(0, 0, 0), bool whiskers = false)
{
    CObject3D s;
    s.Sphere(1.0f, 12);
    s.SphericalMapping();
    CObject3D* o = new CObject3D;
    const int extra = whiskers ? 2 : 0;
    o->Init(s.nVertices + 3 * extra, s.nFaces + extra);
    for (int v = 0; v < s.nVertices; v++) o->Vertices[v] = s.Vertices[v];
    for (int f = 0; f < s.nFaces; f++) o->Faces[f].Init(s.Faces[f].v0, s.Faces[f].v1, s.Faces[f].v2);
    for (int w = 0; w < extra; w++) {
        const float x = w == 0 ? -40.0f : 40.0f;
        const int v = s.nVertices + 3 * w;
        o->Vertices[v].Stok.Init(x, 0, 0);
        o->Vertices[v + 1].Stok.Init(x, 0.01f, 0);
        o->Vertices[v + 2].Stok.Init(x, 0, 0.01f);
        o->Faces[s.nFaces + w].Init(v, v + 1, v + 2);
    }
    s.Free();
    o->SetFaces();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)slot;
    o->CalculateNormals(-1);
    o->Coo = p;
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "SCAN");
    return o;
}

// A cloud of n points along x.
CObject3D* Cloud(int n = 8)
{
    CObject3D* o = new CObject3D;
    o->Init(n, 0);
    for (int v = 0; v < n; v++) o->Vertices[v].Stok.Init((float)v, 0, 0);
    return o;
}

// Whether every face of o uses slot s.
bool AllOnSlot(const CObject3D* o, int s)
{
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].nT != s) return false;
    return o->nFaces > 0;
}

struct RemodelRows : ::testing::Test {
    void SetUp() override
    {
        Clear();
        device = Scene.RenderDevice;
        Scene.RenderDevice = nullptr;  // the slots are filled, not uploaded
        info = POK_INFO;
        POK_INFO = [](const char* t) { Told.push_back(t); };
        Told.clear();
        hook = GenerateTextureFromVerticesColorRefTotal;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.FaceSelectionMode = Scene.VertexSelection = 0;
        Scene.RenderMode = 0;
        TabKeys[329] = 0;
        str_Attention[0] = 0;
        tooltipmsgstr[0] = 0;
        ClearEditorServiceLog();
    }
    void TearDown() override
    {
        Clear();
        for (int s = 0; s < SCENE_TEXTURES; s++)
            for (InfoTexture* t : {&Scene.Textures[s], &Scene.Bumps[s]}) {
                std::free(t->pixels);
                std::free(t->png);
                t->pixels = t->png = nullptr;
                t->pngSize = 0;
                t->used = 0;
            }
        UploadTextureDeferred = UploadTextureDeferred2 = -1;
        UploadTextureBumpDeferred = UploadTextureBumpDeferred2 = -1;
        Scene.RenderDevice = device;
        POK_INFO = info;
        GenerateTextureFromVerticesColorRefTotal = hook;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        TabKeys[329] = 0;
        SELECTED_TEXTURE = -1;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.FaceSelectionMode = 0;
        STRICT_MAPPING_COLORREF = 0;
        CalculateBumpMapColorRef = 1;
        IntersectVolumQuadsXYMRays = 1;
        COLORREF_PATCH_LIMIT = 524288;
    }
    C3DAPIBASE* device = nullptr;
    void (*info)(const char*) = nullptr;
    int (*hook)(CObject3D*, CObject3D*, int) = nullptr;
};

// The refusals every remodel row shares, and those of its own.
TEST_F(RemodelRows, RefusalsOfTheRemodelRows)
{
    const int ids[] = {16452, 16458, 16480, 16773, 16490, 16601, 16709, 16235, 16287, 16316, 16324};
    for (int id : ids) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);  // nothing in the world list
        EXPECT_EQ(str_Attention, NOTHING) << id;
    }
    const int slot = PictureSlot();
    CObject3D* ball = Ball(slot);
    Scene.CurrentWorldObject = World(ball);
    TOGGLE_SELECTION = 1;
    for (int id : ids) {
        if (id == 16709) continue;  // the dome stands over the selected objects
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_EQ(str_Attention, NOTHING) << id;
        EXPECT_EQ(Scene.WorldObjects[0], ball) << id;
    }
    TOGGLE_SELECTION = 0;

    // A world cloud: refused, the tooltip set all the same (not by the rows on additional quads,
    // which do not look at faces, nor by the dome).
    Clear();
    CObject3D* cloud = Cloud();
    Scene.CurrentWorldObject = World(cloud);
    struct Case {
        int id;
        const char* tooltip;
    };
    for (const Case& c : {Case{16455, "RE-MODELIZE REDUCE"}, Case{16480, "RE-MODELIZE"}, Case{16773, "RE-MODELIZE"},
                          Case{16236, "RE-MODELIZE"}, Case{16288, "RE-MODELIZE TEXTURE"},
                          Case{16319, "RE-MODELIZE TEXTURE"}}) {
        str_Attention[0] = 0;
        tooltipmsgstr[0] = 0;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(str_Attention, NOTHING) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip) << c.id;
        EXPECT_EQ(Scene.WorldObjects[0], cloud) << c.id;
    }

    // Added-object mode: the rows on additional quads and the dome refuse it; the reductions
    // refuse splat objects, the re-application of a texture does not.
    Clear();
    CObject3D* splats = Ball(slot, vmake(0, 0, 0), true);
    splats->Status = 88;
    Scene.CurrentWorldObject = Added(splats);
    TOGGLE_ADDED = 1;
    for (int id : {16601, 16709, 16452, 16463}) {
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_EQ(str_Attention, NOTHING) << id;
        EXPECT_EQ(Scene.AddedObjects[0], splats) << id;
    }
    str_Attention[0] = 0;
    RunCommand(666, 16480, 0);
    EXPECT_STREQ(str_Attention, "");
    EXPECT_NE(Scene.AddedObjects[0], splats);  // replaced by its re-textured copy
    EXPECT_EQ(Scene.AddedObjects[0]->Status, 88);
}

// Each reduction row keeps its share of the faces, by the simplifier or its edge variant, and the
// result, re-textured from the object, takes its place; the left Shift key narrows the shares of
// the milder rows and asks for bump maps.
TEST_F(RemodelRows, ReductionsKeepTheirShareAndTakeTheObjectsPlace)
{
    const int slot = PictureSlot();
    struct Case {
        int id;
        bool shift;
        int percent;
    };
    const Case cases[] = {
        {16452, false, 5},  {16454, false, 35}, {16457, false, 95}, {16457, true, 55},
        {16458, false, 5},  {16461, false, 55}, {16461, true, 35},
    };
    for (const Case& c : cases) {
        Clear();
        CObject3D* ball = Ball(slot, vmake(1, 2, 3));
        const int faces = ball->nFaces;
        Scene.CurrentWorldObject = World(ball);
        TabKeys[329] = c.shift ? 1 : 0;
        tooltipmsgstr[0] = 0;
        RunCommand(666, c.id, 0);
        CObject3D* r = Scene.WorldObjects[0];
        ASSERT_NE(r, ball) << c.id;
        EXPECT_EQ(CalculateBumpMapColorRef, c.shift ? 1 : 0) << c.id;
        // The share, within the simplifier's steps of a few faces.
        EXPECT_NEAR((double)r->nFaces / faces, c.percent / 100.0, 0.08) << c.id << " " << r->nFaces;
        EXPECT_STREQ(r->Name, "SCAN");
        EXPECT_EQ(r->Coo.z, 3);
        EXPECT_EQ(r->Modified, 1);
        EXPECT_NE(r->Faces[0].nT, slot);
        EXPECT_TRUE(AllOnSlot(r, r->Faces[0].nT)) << c.id;
        EXPECT_STREQ(tooltipmsgstr, "RE-MODELIZE REDUCE");
    }
}

// The texture recalculated from the object itself (whole, by halves, by halves of the selected
// faces); strict patches with Shift; the warning above 131,072 faces comes first.
TEST_F(RemodelRows, TextureFromTheObjectsTopology)
{
    const int slot = PictureSlot();
    struct Case {
        int id;
        bool shift, faceSelection;
        int strict;
        int slots;  // new textures made
    };
    const Case cases[] = {
        {16480, false, false, 0, 1},
        {16480, true, false, 1, 1},
        {16773, false, false, 0, 2},  // one texture per half
        {16773, false, true, 0, 2},   // the selected faces' halves; the others keep theirs
    };
    for (const Case& c : cases) {
        Clear();
        CObject3D* ball = Ball(slot, vmake(0, 0, 0), true);
        const int faces = ball->nFaces, sphere = faces - 2;
        // Selected: the whiskers and the first half of the sphere's faces (one half each side).
        for (int f = 0; f < faces; f++) ball->Faces[f].tag2 = f < sphere / 2 || f >= sphere;
        Scene.CurrentWorldObject = World(ball);
        Scene.FaceSelectionMode = c.faceSelection;
        TabKeys[329] = c.shift ? 1 : 0;
        STRICT_MAPPING_COLORREF = 7;
        const int before = Scene.GetIndexTextureNotUsed();
        RunCommand(666, c.id, 0);
        CObject3D* r = Scene.WorldObjects[0];
        ASSERT_NE(r, ball) << c.id;
        EXPECT_EQ(r->nFaces, faces) << c.id;  // no reduction
        EXPECT_EQ(CalculateBumpMapColorRef, 0) << c.id;
        if (c.id == 16480) {
            EXPECT_EQ(STRICT_MAPPING_COLORREF, c.strict);
        }
        EXPECT_EQ(Scene.GetIndexTextureNotUsed(), before + c.slots) << c.id;
        int kept = 0;
        for (int f = 0; f < r->nFaces; f++) kept += r->Faces[f].nT == slot;
        EXPECT_EQ(kept, c.faceSelection ? sphere - sphere / 2 : 0) << c.id;
        EXPECT_TRUE(Told.empty()) << c.id << " " << Told.front();
        EXPECT_STREQ(tooltipmsgstr, "RE-MODELIZE");
    }

    // 131,072 faces do not warn, one more does; the texture refused at once (no patch allowed)
    // keeps the test short.
    COLORREF_PATCH_LIMIT = 0;
    for (int faces : {131073, 131072}) {
        if (SANITIZED && faces == 131072) break;
        Clear();
        CObject3D* strip = new CObject3D;
        strip->Init(faces + 2, faces);
        for (int v = 0; v < faces + 2; v++) strip->Vertices[v].Stok.Init((float)(v / 2) * 0.01f, (float)(v % 2) * 0.01f, 0);
        for (int f = 0; f < faces; f++) strip->Faces[f].Init(f, f % 2 ? f + 2 : f + 1, f % 2 ? f + 1 : f + 2);
        strip->SetFaces();
        Scene.CurrentWorldObject = World(strip);
        Told.clear();
        RunCommand(666, 16480, 0);
        ASSERT_FALSE(Told.empty()) << faces;
        EXPECT_EQ(Told.front() == "Processing can take long time.", faces > 131072) << faces;
        EXPECT_EQ(Told.back(), "Object is obsolete with this triangulation.");
    }
}

// Texturing from the previous current object, and from the additional quads (the added objects
// cast their pictures; with Shift the object's own surface hides what lies behind it).
TEST_F(RemodelRows, TexturingFromThePreviousObjectAndFromTheQuads)
{
    const int slot = PictureSlot();
    CObject3D* target = Ball(0);
    for (int f = 0; f < target->nFaces; f++) target->Faces[f].nT = -1;
    Scene.CurrentWorldObject = World(target);
    World(Ball(slot));
    Scene.PreviousWorldObject = 0;  // the same object: nothing, no tooltip
    RunCommand(666, 16490, 0);
    EXPECT_EQ(Scene.WorldObjects[0], target);
    EXPECT_STREQ(tooltipmsgstr, "");
    Scene.PreviousWorldObject = 5;  // outside the list
    RunCommand(666, 16490, 0);
    EXPECT_EQ(Scene.WorldObjects[0], target);
    Scene.PreviousWorldObject = 1;
    TabKeys[329] = 1;
    RunCommand(666, 16490, 0);
    CObject3D* r = Scene.WorldObjects[0];
    ASSERT_NE(r, target);
    EXPECT_TRUE(AllOnSlot(r, r->Faces[0].nT));
    EXPECT_GT(r->Faces[0].nT, slot);
    EXPECT_EQ(CalculateBumpMapColorRef, 1);  // asked for with Shift
    EXPECT_NE(Scene.Bumps[r->Faces[0].nT].pixels, nullptr);
    EXPECT_STREQ(tooltipmsgstr, "RE-MODELIZE");

    // The texture refused at once (no patch allowed; the projected texture's budget makes large
    // patches): the rebuilt object takes the place all the same.
    COLORREF_PATCH_LIMIT = 0;
    for (bool shift : {false, true}) {
        TabKeys[329] = shift;
        CObject3D* before = Scene.WorldObjects[0];
        Told.clear();
        tooltipmsgstr[0] = 0;
        RunCommand(666, 16601, 0);
        EXPECT_NE(Scene.WorldObjects[0], before) << shift;
        EXPECT_EQ(CalculateBumpMapColorRef, 0) << shift;
        EXPECT_EQ(IntersectVolumQuadsXYMRays, shift ? 1 : 0);
        EXPECT_EQ(occvoxel, nullptr) << shift;  // the voxels freed after the work
        EXPECT_EQ(POINTCLOUD_PROJECT_ADDITIONNALS, 0);
        ASSERT_EQ(Told.size(), 1u);
        EXPECT_EQ(Told[0], "Object is obsolete with this triangulation");
        EXPECT_STREQ(tooltipmsgstr, "RE-MODELIZE");
    }
}

// The voxel remeshers rebuild the current object at their row's level and take its place: a
// spherical colour texture in a new slot, the texture carried over (the object's slot on every
// face) or a colour mapping painted from the object; invalid coordinates mended first, bump maps
// asked for with the left Shift key.
TEST_F(RemodelRows, VoxelRemeshersRebuildAtTheirLevel)
{
    const int slot = PictureSlot();
    struct Case {
        int id;
        bool added, shift;
        bool newSlot;  // every face on a new slot (the spherical colour texture)
        bool carried;  // every face on the object's slot
        const char* tooltip;
    };
    const Case cases[] = {
        {16235, false, true, true, false, "RE-MODELIZE"},
        {16236, true, false, true, false, "RE-MODELIZE"},
        {16287, false, false, false, true, "RE-MODELIZE TEXTURE"},
        {16316, true, true, false, false, "RE-MODELIZE TEXTURE"},
    };
    COLORREF_PATCH_LIMIT = 0;  // the colour mapping refused at once: the surface stays all the same
    std::vector<int> faces;
    for (const Case& c : cases) {
        Clear();
        CObject3D* ball = Ball(slot, vmake(1, 2, 3));
        ball->Vertices[5].Stok.x = NAN;  // mended before the voxel colour remesher runs
        TOGGLE_ADDED = c.added;
        TabKeys[329] = c.shift;
        Scene.CurrentWorldObject = c.added ? Added(ball) : World(ball);
        CalculateBumpMapColorRef = 7;
        const int before = Scene.GetIndexTextureNotUsed();
        Told.clear();
        tooltipmsgstr[0] = 0;
        RunCommand(666, c.id, 0);
        CObject3D* r = c.added ? Scene.AddedObjects[0] : Scene.WorldObjects[0];
        ASSERT_NE(r, ball) << c.id;
        faces.push_back(r->nFaces);
        EXPECT_GT(r->nFaces, 100) << c.id;
        EXPECT_EQ(r->Modified, 1);
        EXPECT_EQ(CalculateBumpMapColorRef, c.shift ? 1 : 0) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip);
        if (c.newSlot) {
            EXPECT_TRUE(AllOnSlot(r, before)) << c.id;
        }
        if (c.carried) {
            EXPECT_TRUE(AllOnSlot(r, slot));
        }
        if (c.id == 16316) {
            EXPECT_EQ(Told, std::vector<std::string>{"Object is obsolete with this triangulation"});
        }
        for (int v = 0; v < r->nVertices; v++) ASSERT_TRUE(std::isfinite(r->Vertices[v].Stok.x)) << c.id;
    }
    // Level 1 has twice the voxels a side of level 0: about four times the faces.
    EXPECT_GT(faces[1], 3 * faces[0]);
    EXPECT_LT(faces[1], 5 * faces[0]);
    TOGGLE_ADDED = 0;
}

// The texture composed from the vertex colours: every face of the current world object on one new
// slot; nothing in added-object mode.
TEST_F(RemodelRows, ComposeTextureFromVertexColours)
{
    const int slot = PictureSlot();
    for (bool added : {true, false}) {
        Clear();
        CObject3D* ball = Ball(slot);
        for (int v = 0; v < ball->nVertices; v++)
            ball->Vertices[v].Diffuse.Init(ball->Vertices[v].Stok.y > 0 ? 1.0f : 0.2f, 0.5f, 0.3f, 1);
        TOGGLE_ADDED = added;
        Scene.CurrentWorldObject = added ? Added(ball) : World(ball);
        const int before = Scene.GetIndexTextureNotUsed();
        tooltipmsgstr[0] = 0;
        ball->Modified = 0;
        RunCommand(666, 16324, 0);
        EXPECT_EQ(added ? Scene.AddedObjects[0] : Scene.WorldObjects[0], ball);  // changed in place
        if (added) {
            EXPECT_TRUE(AllOnSlot(ball, slot));
            EXPECT_STREQ(tooltipmsgstr, "");
            continue;
        }
        EXPECT_TRUE(AllOnSlot(ball, before));
        EXPECT_EQ(ball->Modified, 1);
        EXPECT_STREQ(tooltipmsgstr, "RE-COMPOSE TEXTURE");
    }
    TOGGLE_ADDED = 0;
}

// The dome stands over the selected world objects (or the current one), a sixth of their height
// above their top, and joins the world objects.
TEST_F(RemodelRows, DomeOverTheSelection)
{
    World(Box(vmake(0, 0, 0)));  // 2 x 2 x 2 about its position
    World(Box(vmake(6, 4, 0)));
    COLORREF_PATCH_LIMIT = 0;  // the dome's projected texture refused at once: it stays plain
    struct Case {
        bool multi;
        CVector at;
    };
    // Both: x -1 to 7, y -1 to 5, z -1 to 1; the current one: -1 to 1 on every axis.
    for (const Case& c : {Case{true, vmake(3, 6, 0)}, Case{false, vmake(0, 1 + 2.0f / 6, 0)}}) {
        const int n = Scene.NbWorldObjects;
        TOGGLE_SELECTION = c.multi;
        WorldObjectSelected[0] = WorldObjectSelected[1] = c.multi;
        Scene.CurrentWorldObject = 0;
        Told.clear();
        RunCommand(666, 16709, 0);
        EXPECT_EQ(Told, std::vector<std::string>{"Object is obsolete with this triangulation"});
        ASSERT_EQ(Scene.NbWorldObjects, n + 1) << c.multi;
        const CObject3D* d = Scene.WorldObjects[n];
        EXPECT_NEAR(d->Coo.x, c.at.x, 1e-4) << c.multi;
        EXPECT_NEAR(d->Coo.y, c.at.y, 1e-4) << c.multi;
        EXPECT_NEAR(d->Coo.z, c.at.z, 1e-4) << c.multi;
        EXPECT_GT(d->nFaces, 0);
        EXPECT_STREQ(tooltipmsgstr, "DOME QUADS MODELIZE");
    }
    // A box from (-1, 0, -1) to (1, 3, 1): the dome of radius sqrt(2) stands at (0, 3.5, 0).
    Clear();
    CObject3D* tall = Box(vmake(0, 1.5f, 0));
    for (int v = 0; v < tall->nVertices; v++) tall->Vertices[v].Stok.y *= 1.5f;
    Scene.CurrentWorldObject = World(tall);
    TOGGLE_SELECTION = 0;
    RunCommand(666, 16709, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    const CObject3D* d = Scene.WorldObjects[1];
    EXPECT_NEAR(d->Coo.x, 0, 1e-4);
    EXPECT_NEAR(d->Coo.y, 3.5f, 1e-4);
    EXPECT_NEAR(d->Coo.z, 0, 1e-4);
    float reach = 0;
    for (int v = 0; v < d->nVertices; v++)
        reach = std::max(reach, std::hypot(d->Vertices[v].Stok.x, d->Vertices[v].Stok.z));
    EXPECT_NEAR(reach, std::sqrt(2.0f), 0.05f);
    // A full world list has no room for it: refused, nothing changes.
    const int full = Scene.NbWorldObjects;
    Scene.NbWorldObjects = SCENE_OBJECTS;
    str_Attention[0] = 0;
    RunCommand(666, 16709, 0);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    EXPECT_EQ(Scene.NbWorldObjects, SCENE_OBJECTS);
    Scene.NbWorldObjects = full;
}

// The depth-thickness copies: moved along their axis only, turned inside out, appended to the
// active list with their tags cleared.
TEST_F(RemodelRows, DepthThicknessCopies)
{
    struct Case {
        int id, axis;
        bool added;
        const char* tooltip;
    };
    const Case cases[] = {{16823, 0, false, "SYMETRY /X"}, {16824, 1, false, "SYMETRY /Y"}, {16825, 2, true, "SYMETRY /Z"}};
    for (const Case& c : cases) {
        if (SANITIZED && !c.added) continue;  // a 512 x 512 depth field each
        Clear();
        CObject3D* o = new CObject3D;
        o->Sphere(1.0f, 8);
        o->CalculateNormals(-1);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 1;
        TOGGLE_ADDED = c.added;
        Scene.CurrentWorldObject = c.added ? Added(o) : World(o);
        RunCommand(666, c.id, 0);
        const int n = c.added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        ASSERT_EQ(n, 2) << c.id;
        const CObject3D* k = (c.added ? Scene.AddedObjects : Scene.WorldObjects)[1];
        ASSERT_EQ(k->nVertices, o->nVertices);
        int moved = 0;
        for (int v = 0; v < o->nVertices; v++) {
            const float* a = &o->Vertices[v].Stok.x;
            const float* b = &k->Vertices[v].Stok.x;
            for (int e = 0; e < 3; e++)
                if (e != c.axis) {
                    EXPECT_EQ(a[e], b[e]) << c.id << " " << v;
                }
            moved += a[c.axis] != b[c.axis];
        }
        EXPECT_EQ(moved, o->nVertices) << c.id;  // nothing held: every vertex moves
        EXPECT_EQ(k->Faces[0].v1, o->Faces[0].v2) << c.id;  // the winding reversed
        EXPECT_EQ(k->Faces[0].tag, 0) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip);
    }
    TOGGLE_SELECTION = 1;
    str_Attention[0] = 0;
    RunCommand(666, 16823, 0);
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_EQ(Scene.NbAddedObjects, 2);
}

// "Mapping Dissociate": one island per side of a cube, each on a tile of the new slot, by the
// grid or, with Shift, by the sphere; refused without a free slot.
TEST_F(RemodelRows, MappingDissociate)
{
    for (bool shift : {false, true}) {
        Clear();
        CObject3D* cube = Box(vmake(0, 0, 0));
        cube->CalculateNormals(-1);
        cube->Modified = 0;
        Scene.CurrentWorldObject = World(cube);
        TabKeys[329] = shift;
        const int s = Scene.GetIndexTextureNotUsed();
        RunCommand(666, 16330, 0);
        EXPECT_TRUE(AllOnSlot(cube, s)) << shift;
        EXPECT_EQ(cube->Modified, 1);
        EXPECT_EQ(Scene.Textures[s].used, 1);
        for (int v = 0; v < cube->nVertices; v++) {
            EXPECT_GE(cube->Vertices[v].Map.x, 0) << shift;
            EXPECT_LE(cube->Vertices[v].Map.x, 1) << shift;
        }
    }
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    Scene.WorldObjects[0]->Modified = 0;
    RunCommand(666, 16330, 0);
    EXPECT_STREQ(str_Attention, "You can not apply this operation.");
    EXPECT_EQ(Scene.WorldObjects[0]->Modified, 0);
    TOGGLE_SELECTION = 1;
    RunCommand(666, 16330, 0);
    EXPECT_EQ(str_Attention, NOTHING);
}

// "Compose" fills the dark texels of the gallery's texture (kept for the texture undo first);
// "Correct Compose Texture for Reduce" those of the current object's first face's texture.
TEST_F(RemodelRows, ComposeFillsDarkTexels)
{
    auto threeTexels = [](int s) {
        const unsigned char px[12] = {0, 0, 0, 255, 50, 50, 50, 255, 0, 0, 0, 255};
        IMAGE_DATAS im{const_cast<unsigned char*>(px), 3, 1, 1, 0};
        LoadTextureIM(s, &im, 100, 0, 0, 0, 0);
    };
    threeTexels(4);
    SELECTED_TEXTURE = -1;
    RunCommand(666, 16615, 0);
    EXPECT_EQ(Scene.Textures[4].pixels[0], 0);
    SELECTED_TEXTURE = 1;
    CORRESPONDACE_TEXTURE[1] = 6;  // an empty slot: nothing
    RunCommand(666, 16615, 0);
    EXPECT_EQ(TEXTURE_NT, 6);
    EXPECT_STREQ(tooltipmsgstr, "");
    CORRESPONDACE_TEXTURE[1] = 4;
    RunCommand(666, 16615, 0);
    EXPECT_EQ(TEXTURE_NT, 4);
    for (int t = 0; t < 3; t++) EXPECT_EQ(Scene.Textures[4].pixels[4 * t], 50) << t;
    EXPECT_STREQ(tooltipmsgstr, "COMPOSE");
    Scene.LoadBackupTexture(4);
    EXPECT_EQ(Scene.Textures[4].pixels[0], 0);  // the undo brings the dark texels back

    RunCommand(666, 16037, 0);  // no current object
    EXPECT_EQ(str_Attention, NOTHING);
    CObject3D* cube = Box(vmake(0, 0, 0));
    for (int f = 0; f < cube->nFaces; f++) cube->Faces[f].nT = 4;
    Scene.CurrentWorldObject = World(cube);
    ClearEditorServiceLog();
    RunCommand(666, 16037, 0);
    for (int t = 0; t < 3; t++) EXPECT_EQ(Scene.Textures[4].pixels[4 * t], 50) << t;
    EXPECT_TRUE(Logged("progress Optimize texture for reduce..."));
    EXPECT_TRUE(Logged("progress end"));
}

// The executor opens the undo record of a case before it runs; refused commands open none.
TEST_F(RemodelRows, UndoRecordBeforeTheCase)
{
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 0)));
    RunCommand(665, 16330, 0);
    EXPECT_FALSE(Logged("undo 16330 0"));
    RunCommand(666, 16615, 7);  // "Compose" with no texture picked: its case runs, changes nothing
    EXPECT_TRUE(Logged("undo 16615 7"));
    static int running;
    SCENEMODULE = reinterpret_cast<SecondaryScene*>(&running);
    ClearEditorServiceLog();
    RunCommand(666, 16480, 0);  // refused while a module plays
    SCENEMODULE = nullptr;
    EXPECT_FALSE(Logged("undo 16480 0"));
    EXPECT_EQ(std::string(str_Attention), "You can not apply this operation while in -Module- mode.");
}

// The macro keywords that bake from a reference.
TEST_F(RemodelRows, BakeKeywords)
{
    GenerateTextureFromVerticesColorRefTotal = GenerateTextureFromVerticesColorRefTotalBake;
    const int slot = PictureSlot();
    struct Case {
        std::vector<const char*> words;
        bool multi, keyword;
        const char* made;  // the name of the added object made, or null
        bool textured;     // the current object gets a new slot
        int mapped = -1;   // the current object's vertices mapped afresh (1), left alone (0)
    };
    const Case cases[] = {
        {{"IMPOSTOR", "TEXTURE", "64"}, false, true, "IMPTEX", false},
        {{"ETOILE", "TEXTURE"}, false, true, "IMPTEX", false},  // resolution 0: 1 x 1 images
        {{"IMPOSTOR", "TEXTURE", "64"}, true, true, nullptr, false},
        {{"IMPOSTOR", "4"}, false, false, nullptr, false},  // not this keyword
        {{"COLORMAP", "64"}, false, true, nullptr, true},
        {{"COLORMAP"}, false, true, nullptr, false},  // no resolution: no work
        {{"COLORMAP", "64"}, true, true, nullptr, false},
        {{"RETEXTURING"}, false, true, nullptr, true},
        {{"RETEXTURING"}, true, true, nullptr, false},
        // The mapping of the previous object (the same ball) onto a ball without one.
        {{"MAPPING", "APPROX", "20"}, false, true, nullptr, false, 1},
        {{"MAPPING", "APPROX"}, false, true, nullptr, false, 0},  // no cells: no work
        {{"MAPPING", "APPROX", "20"}, true, true, nullptr, false, 0},
        {{"MAPPING", "20"}, false, false, nullptr, false, 0},  // not this keyword
    };
    for (const Case& c : cases) {
        Clear();
        TOGGLE_ADDED = 0;
        TOGGLE_SELECTION = c.multi;
        const bool mapping = std::string(c.words[0]) == "MAPPING";
        // A ball for the keywords that work from its surface (a box's eight corners make no
        // triangulation to texture from).
        CObject3D* target = mapping || std::string(c.words[0]) == "RETEXTURING" ? Ball(0) : Box(vmake(0, 0, 0));
        if (mapping)
            for (int v = 0; v < target->nVertices; v++) target->Vertices[v].Map.Init(0, 0);
        target->CalculateNormals(-1);
        Scene.CurrentWorldObject = World(target);
        Scene.PreviousWorldObject = World(Ball(slot));
        const int free = Scene.GetIndexTextureNotUsed();
        EXPECT_EQ(BakeKeywords(c.words.data(), (int)c.words.size()), c.keyword) << c.words[0];
        const std::string line = std::string(c.words[0]) + " " + (c.words.size() > 1 ? c.words[1] : "");
        if (c.made) {
            ASSERT_EQ(Scene.NbAddedObjects, 1) << line;
            const CObject3D* hull = Scene.AddedObjects[0];
            EXPECT_STREQ(hull->Name, c.made);
            EXPECT_TRUE(AllOnSlot(hull, free)) << line;
            EXPECT_EQ(TOGGLE_ADDED, 1);
            EXPECT_EQ(Scene.CurrentWorldObject, 0);
        } else {
            EXPECT_EQ(Scene.NbAddedObjects, 0) << line;
            EXPECT_EQ(AllOnSlot(target, free), c.textured) << line;
        }
        if (c.mapped >= 0) {
            int mapped = 0;
            for (int v = 0; v < target->nVertices; v++) mapped += target->Vertices[v].Map.x != 0 || target->Vertices[v].Map.y != 0;
            if (c.mapped) {
                EXPECT_GT(mapped, target->nVertices / 2) << line;
            } else {
                EXPECT_EQ(mapped, 0) << line;
            }
        }
    }
}

}  // namespace
