// The splat commands run as the frame runs them (RunCommand(666, id, 0)) on a flat cloud under a
// camera marker of the camera import: the refusals and silent ends, the cloud leaving the world
// list for a new added splat object (with the background wall for two rows, packed for one),
// refused clouds kept, large clouds thinned or cut in quarters, the packed splats' point limit,
// and the depth alpha of the marker's picture.
#include "core/framestate.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/undo.h"
#include "editor/tests/memoryscene.h"
#include "io/camera.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

const std::string NOTHING = "There is nothing to do with your selection.";

// A flat n x n cloud of spacing 0.1 about the origin in z = 0, normals down (away from the eye
// above it), named "cloud".
CObject3D* FlatCloud(int n = 9)
{
    CObject3D* o = new CObject3D();
    o->Init(n * n, 0);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            CVertex& v = o->Vertices[j * n + i];
            v = CVertex{};
            v.Stok.Init(((float)i - (float)(n - 1) / 2) * 0.1f, ((float)j - (float)(n - 1) / 2) * 0.1f, 0);
            v.Norm.Init(0, 0, -1);
            v.Diffuse.Init(1, 1, 1, 1);
        }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "cloud");
    return o;
}

struct SplatRows : ::testing::Test {
    void SetUp() override
    {
        Clear();
        device = Scene.RenderDevice;
        Scene.RenderDevice = nullptr;  // slots filled, not uploaded
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.RenderMode = 0;
        TabKeys[329] = 0;
        IntersectVolumQuadsXYMRays = 1;
        FreePrecalcVoxel();
        str_Attention[0] = 0;
        tooltipmsgstr[0] = 0;
    }
    void TearDown() override
    {
        Clear();
        for (int s : slots) {
            // The depth alpha reloads a marker's slot, which keeps its picture encoded too.
            InfoTexture& t = Scene.Textures[s];
            std::free(t.pixels);
            std::free(t.png);
            t.pixels = t.png = nullptr;
            t.pngSize = 0;
            t.used = 0;
        }
        UploadTextureDeferred.store(-1);
        SPLAT_COMMAND_POINTS = 2097152;
        Scene.RenderDevice = device;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
    }
    // A slot holding a 64 x 64 picture of colour bands, released at the end.
    int Picture()
    {
        const int s = Scene.GetIndexTextureNotUsed();
        InfoTexture& t = Scene.Textures[s];
        t.width = t.height = 64;
        t.pixels = (unsigned char*)std::malloc(64 * 64 * 4);
        for (int k = 0; k < 64 * 64; k++) {
            unsigned char* p = t.pixels + 4 * k;
            p[0] = (unsigned char)(4 * (k % 64));
            p[1] = (unsigned char)(4 * (k / 64));
            p[2] = 90;
            p[3] = 255;
        }
        t.used = 1;
        slots.push_back(s);
        return s;
    }
    // A camera marker as the camera import builds it: its picture in z = 3 above the origin, its
    // eye one unit higher, looking down; an added object.
    int Marker()
    {
        CMatrix M;
        M.Id();
        M.Translation(0, 0, -3);  // the import negates y and z of the placed points
        CObject3D* m = FiveObj(1, 1, 1, M, Picture());
        m->Coo.Init(0, 0, 0);
        m->Rot.Init(0, 0, 0);
        return Added(m);
    }
    C3DAPIBASE* device = nullptr;
    std::vector<int> slots;
};

}  // namespace

// Refused without markers (even with a cloud), in multi-selection, without world objects in world
// mode; silent in added-object mode and without a current world object.
TEST_F(SplatRows, RefusalsAndSilentEnds)
{
    for (int id : {16684, 16741, 16703, 16742, 16739, 16740}) {
        Clear();
        Scene.CurrentWorldObject = World(FlatCloud());
        str_Attention[0] = 0;
        RunCommand(666, id, 0);
        EXPECT_EQ(str_Attention, NOTHING) << id;
        EXPECT_EQ(Scene.NbWorldObjects, 1) << id;

        Clear();
        Marker();
        str_Attention[0] = 0;
        RunCommand(666, id, 0);  // no world object
        EXPECT_EQ(str_Attention, NOTHING) << id;

        const int cloud = World(FlatCloud());
        struct End {
            bool added, multi;
            int current;
            bool refused;
        } ends[] = {{true, false, 0, false}, {false, false, -1, false}, {false, false, 3, false}, {false, true, 0, id != 16740}};
        for (const End& e : ends) {
            TOGGLE_ADDED = e.added;
            TOGGLE_SELECTION = e.multi;
            Scene.CurrentWorldObject = e.current < 0 ? -1 : cloud + e.current;
            str_Attention[0] = 0;
            tooltipmsgstr[0] = 0;
            RunCommand(666, id, 0);
            EXPECT_EQ(str_Attention, e.refused ? NOTHING : "") << id << " " << e.added << e.multi << e.current;
            EXPECT_STREQ(tooltipmsgstr, "") << id;
            EXPECT_EQ(Scene.NbWorldObjects, 1) << id;
            EXPECT_EQ(Scene.NbAddedObjects, 1) << id;
        }
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    }
}

// The current world cloud leaves the world list (the objects after it move down) and comes back
// as a new added "SPLATS" object, the current one in added-object mode; with the background wall
// a further added object, the previous current one; the occupancy voxels freed.
TEST_F(SplatRows, CloudsBecomeAddedSplatObjects)
{
    struct Case {
        int id;
        bool background, packed;
        const char* tooltip;
    } cases[] = {
        {16684, false, false, "MODELIZE POINT CLOUD SPLATS"}, {16741, false, false, "MODELIZE POINT CLOUD SPLATS"},
        {16703, true, false, "MODELIZE BACKGROUND SPLATS"},   {16742, true, false, "MODELIZE BACKGROUND SPLATS"},
        {16739, false, true, "MODELIZE POINT CLOUD"},
    };
    for (const Case& c : cases) {
        Clear();
        const int marker = Marker();
        Scene.CurrentWorldObject = World(FlatCloud());
        CObject3D* box = Box(vmake(5, 0, 0));
        World(box);
        const int free = Scene.GetIndexTextureNotUsed();
        tooltipmsgstr[0] = 0;
        RunCommand(666, c.id, 0);
        ASSERT_EQ(Scene.NbWorldObjects, 1) << c.id;
        EXPECT_EQ(Scene.WorldObjects[0], box) << c.id;
        ASSERT_EQ(Scene.NbAddedObjects, c.background ? 3 : 2) << c.id;
        const CObject3D* s = Scene.AddedObjects[1];
        EXPECT_STREQ(s->Name, "SPLATS");
        EXPECT_EQ(s->Status, 99);
        EXPECT_EQ(s->nVertices, 5 * 81) << c.id;  // one quad a point under the marker
        EXPECT_EQ(Scene.CurrentWorldObject, 1) << c.id;
        EXPECT_EQ(Scene.PreviousWorldObject, c.background ? 2 : 1) << c.id;
        EXPECT_EQ(TOGGLE_ADDED, 1);
        EXPECT_EQ(occvoxel, nullptr) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip);
        EXPECT_EQ(Scene.AddedObjects[marker]->Modified, 1) << c.id;
        for (int f = 0; f < s->nFaces; f++)
            ASSERT_EQ(s->Faces[f].nT, c.packed ? free : slots.back()) << c.id;
        if (c.packed) {
            EXPECT_EQ(UploadTextureDeferred.load(), free);
            slots.push_back(free);
        }
        if (c.background) {
            EXPECT_STREQ(Scene.AddedObjects[2]->Name, "SPLATS");
        }
        TOGGLE_ADDED = 0;
    }
}

// A cloud the drivers refuse (all of it at one point: a box without size) stays in the world list;
// the packed splats refuse clouds of more than 8,388,607 points with a message.
TEST_F(SplatRows, RefusedCloudsStay)
{
    for (int id : {16684, 16703, 16739}) {
        Clear();
        Marker();
        CObject3D* cloud = FlatCloud(3);
        for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].Stok.Init(0, 0, 0);
        Scene.CurrentWorldObject = World(cloud);
        RunCommand(666, id, 0);
        EXPECT_EQ(Scene.NbWorldObjects, 1) << id;
        EXPECT_EQ(Scene.WorldObjects[0], cloud) << id;
        EXPECT_EQ(cloud->nVertices, 9) << id;
        EXPECT_EQ(Scene.NbAddedObjects, 1) << id;
        EXPECT_EQ(TOGGLE_ADDED, 0) << id;
        EXPECT_EQ(occvoxel, nullptr) << id;
    }
    // The packed splats take at most four times the command's points less one (8,388,607): that
    // many are cut in quarters and packed, one more is refused.
    for (int n : {79, 80, 81}) {
        Clear();
        TOGGLE_ADDED = 0;
        SPLAT_COMMAND_POINTS = 20;
        Marker();
        CObject3D* c = FlatCloud();  // 81 points, the first n of them kept
        for (int v = 0; v < c->nVertices; v++) c->Vertices[v].Stok.z = v % 2 ? 0.02f : -0.02f;
        c->nVertices = n;
        Scene.CurrentWorldObject = World(c);
        str_Attention[0] = 0;
        tooltipmsgstr[0] = 0;
        RunCommand(666, 16739, 0);
        const bool refused = n > 79;
        EXPECT_STREQ(str_Attention, refused ? "Too Many Vertices, must be < 4M" : "") << n;
        EXPECT_STREQ(tooltipmsgstr, refused ? "" : "MODELIZE POINT CLOUD") << n;
        EXPECT_EQ(Scene.NbWorldObjects, refused ? 1 : 0) << n;
        EXPECT_EQ(Scene.NbAddedObjects, refused ? 1 : 1 + 4) << n;
        for (int k = 1; k < Scene.NbAddedObjects; k++) {
            const int slot = Scene.AddedObjects[k]->nFaces > 0 ? Scene.AddedObjects[k]->Faces[0].nT : -1;
            if (slot >= 0 && std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
        }
    }
}

// Clouds of the command's points and more: thinned to them for the splats; cut in four quarters by
// their x-z quadrant for the packed splats, each quarter a packed splat object of its own.
TEST_F(SplatRows, LargeCloudsThinnedOrCutInQuarters)
{
    Marker();
    SPLAT_COMMAND_POINTS = 40;
    Scene.CurrentWorldObject = World(FlatCloud());  // 81 points
    RunCommand(666, 16684, 0);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_EQ(Scene.AddedObjects[1]->nVertices, 5 * 40);
    EXPECT_EQ(Scene.NbWorldObjects, 0);

    // Points a little above and below the plane in turn, so that every quarter holds some.
    CObject3D* cloud = FlatCloud();
    for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].Stok.z = v % 2 ? 0.02f : -0.02f;
    World(Box(vmake(5, 0, 0)));
    TOGGLE_ADDED = 0;
    Scene.CurrentWorldObject = World(cloud);
    const int free = Scene.GetIndexTextureNotUsed();
    tooltipmsgstr[0] = 0;
    RunCommand(666, 16739, 0);
    EXPECT_EQ(Scene.NbWorldObjects, 1);  // the box
    ASSERT_EQ(Scene.NbAddedObjects, 2 + 4);
    int quads = 0;
    for (int k = 2; k < 6; k++) {
        const CObject3D* s = Scene.AddedObjects[k];
        EXPECT_STREQ(s->Name, "SPLATS");
        ASSERT_GT(s->nFaces, 0) << k;
        const int slot = s->Faces[0].nT;
        EXPECT_GE(slot, free);
        if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
        quads += s->nVertices / 5;
    }
    EXPECT_EQ(quads, 81);
    EXPECT_EQ(occvoxel, nullptr);
    EXPECT_STREQ(tooltipmsgstr, "MODELIZE POINT CLOUD");
}

// The depth of the cloud behind each marker's picture goes into the picture's alpha (cleared to
// 255 where no point lies behind it: the camera import's markers see none, their corner planes
// facing out); the cloud stays where it is. In added-object mode nothing is done.
TEST_F(SplatRows, DepthAlphaOfTheMarkersPicture)
{
    const int marker = Marker();
    InfoTexture& t = Scene.Textures[slots.back()];
    CObject3D* cloud = FlatCloud(21);
    Scene.CurrentWorldObject = World(cloud);
    for (bool added : {true, false}) {
        for (int k = 0; k < t.width * t.height; k++) t.pixels[4 * k + 3] = 7;
        TOGGLE_ADDED = added;
        if (added) Scene.CurrentWorldObject = marker;
        RunCommand(666, 16740, 0);
        EXPECT_EQ(Scene.WorldObjects[0], cloud);
        EXPECT_EQ(Scene.NbAddedObjects, marker + 1);
        int lowest = 255, highest = 0;
        for (int k = 0; k < t.width * t.height; k++) {
            lowest = std::min(lowest, (int)t.pixels[4 * k + 3]);
            highest = std::max(highest, (int)t.pixels[4 * k + 3]);
        }
        EXPECT_EQ(lowest, added ? 7 : 255) << added;
        EXPECT_EQ(highest, added ? 7 : 255) << added;
        Scene.CurrentWorldObject = 0;
    }
    TOGGLE_ADDED = 0;
}

namespace {

// Where the test raises the worker's cancel: at the splats' first progress call, at the wall's
// first or last one, or as the undo record is taken (before its copy of the cloud).
enum class CancelAt { Splats, WallStart, WallEnd, Record };
CancelAt cancelAt = CancelAt::Splats;
bool inWall = false;

void CancellingInit(const char* caption)
{
    inWall = std::string(caption) == "SPLATS Background...";
    if ((cancelAt == CancelAt::Splats && !inWall) || (cancelAt == CancelAt::WallStart && inWall))
        COMMAND_CANCEL.store(true, std::memory_order_release);
}
void CancellingEnd()
{
    if (cancelAt == CancelAt::WallEnd && inWall) COMMAND_CANCEL.store(true, std::memory_order_release);
}
void NoValue(float) {}
void CancellingRecord(int id, int param)
{
    COMMAND_CANCEL.store(true, std::memory_order_release);
    backup_undo_editor(id, param);
}

}  // namespace

// A build cancelled on the worker, in the splats or in the wall, ends as cancelled with the cloud
// in its slot and nothing added (what was built is freed: the address sanitizer's leak check);
// one undo then gives back the cloud's points as they were before the thinning and the banding.
// Cancelled while its undo record copies the cloud, a build ends before it thins the cloud, and
// its undo leaves the cloud as it is. A refused build's undo adds nothing either.
TEST_F(SplatRows, CancelledBuildsKeepTheCloud)
{
    void (*init)(const char*) = InitProgressBar;
    void (*value)(float) = SetValueProgressBar;
    void (*end)() = EndProgressBar;
    auto undo = backup_undo;
    auto replaced = backup_undo_replaced;
    backup_undo = backup_undo_editor;
    backup_undo_replaced = backup_undo_replaced_editor;
    InitProgressBar = CancellingInit;
    SetValueProgressBar = NoValue;
    EndProgressBar = CancellingEnd;
    struct Case {
        int id;
        CancelAt at;
    } cases[] = {{16684, CancelAt::Splats}, {16703, CancelAt::Splats}, {16703, CancelAt::WallStart},
                 {16703, CancelAt::WallEnd},  {16684, CancelAt::Record}, {16703, CancelAt::Record}};
    for (const Case& c : cases) {
        Clear();
        FreeUndo();
        InitUndo();
        cancelAt = c.at;
        backup_undo = c.at == CancelAt::Record ? CancellingRecord : backup_undo_editor;
        inWall = false;
        Marker();
        SPLAT_COMMAND_POINTS = 40;  // thinned first: the undo gives back all 81 points
        CObject3D* cloud = FlatCloud();
        for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].Diffuse.Init(0.01f * (float)v, 0.5f, 0.5f, 1);
        Scene.CurrentWorldObject = World(cloud);
        World(Box(vmake(5, 0, 0)));
        Scene.CurrentWorldObject = 0;
        const std::vector<CVertex> before(cloud->Vertices, cloud->Vertices + cloud->nVertices);
        tooltipmsgstr[0] = 0;
        RunCommand(666, c.id, 0);
        const int at = (int)c.at;
        EXPECT_TRUE(LastCommandCancelled) << c.id << " " << at;
        EXPECT_FALSE(COMMAND_CANCEL.load()) << c.id;
        ASSERT_EQ(Scene.NbWorldObjects, 2) << c.id << " " << at;
        EXPECT_EQ(Scene.WorldObjects[0], cloud) << c.id << " " << at;
        EXPECT_EQ(Scene.NbAddedObjects, 1) << c.id << " " << at;
        EXPECT_EQ(TOGGLE_ADDED, 0) << c.id;
        EXPECT_EQ(occvoxel, nullptr) << c.id;
        EXPECT_STREQ(tooltipmsgstr, "") << c.id;
        if (c.at == CancelAt::Record) {
            EXPECT_EQ(cloud->nVertices, (int)before.size()) << c.id << ": thinned";
        }
        RunCommand(666, 40086, 0);
        ASSERT_EQ(Scene.NbWorldObjects, 2) << c.id << " " << at;
        EXPECT_EQ(Scene.NbAddedObjects, 1) << c.id << " " << at;
        const CObject3D* back = Scene.WorldObjects[0];
        ASSERT_EQ(back->nVertices, (int)before.size()) << c.id << " " << at;
        for (int v = 0; v < back->nVertices; v++) {
            const CVertex &a = back->Vertices[v], &b = before[(size_t)v];
            ASSERT_TRUE(a.Stok.x == b.Stok.x && a.Stok.y == b.Stok.y && a.Stok.z == b.Stok.z && a.Diffuse.r == b.Diffuse.r &&
                        a.Norm.z == b.Norm.z)
                << c.id << " " << at << " point " << v;
        }
        EXPECT_STREQ(Scene.WorldObjects[1]->Name, "box") << c.id;
    }
    InitProgressBar = init;
    SetValueProgressBar = value;
    EndProgressBar = end;
    backup_undo = backup_undo_editor;
    // Refused builds leave the world list as it was, and so does their undo: without a marker, in
    // multi-selection, and for a cloud the driver refuses (all of it at one point).
    for (int refusal = 0; refusal < 3; refusal++) {
        Clear();
        FreeUndo();
        InitUndo();
        if (refusal > 0) Marker();
        CObject3D* cloud = FlatCloud(3);
        if (refusal == 2)
            for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].Stok.Init(0, 0, 0);
        Scene.CurrentWorldObject = World(cloud);
        World(Box(vmake(5, 0, 0)));
        Scene.CurrentWorldObject = 0;
        TOGGLE_SELECTION = refusal == 1;
        WorldObjectSelected[0] = WorldObjectSelected[1] = refusal == 1;
        for (int id : {16684, 16703}) {
            RunCommand(666, id, 0);
            EXPECT_EQ(Scene.NbWorldObjects, 2) << id << " refusal " << refusal;
            RunCommand(666, 40086, 0);
            EXPECT_EQ(Scene.NbWorldObjects, 2) << id << " refusal " << refusal << ", undone";
            EXPECT_EQ(Scene.NbAddedObjects, refusal > 0 ? 1 : 0) << id;
            ASSERT_GT(Scene.NbWorldObjects, 0);
            EXPECT_EQ(Scene.WorldObjects[0]->nVertices, 9) << id << " refusal " << refusal;
        }
        TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    }
    backup_undo = undo;
    backup_undo_replaced = replaced;
    FreeUndo();
    InitUndo();
}
