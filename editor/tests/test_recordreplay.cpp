// Commands whose recorded lines the selection, conversion and copy keywords read: the command run
// from a start, and the lines it recorded replayed through the interpreter from the same start,
// leave scenes that save to the same bytes.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/commands.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/scriptcommand.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/stream/datacontainer.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

// The scene's stored bytes as the scene file holds them for its objects: every world and added
// object's record, then the slot tables that travel with them (smoothing bytes, collision bytes,
// impostor sources, the links), the counts and the current and previous indices. (The whole file
// writer would draw the thumbnail and effects on the shared GL context of the test process.)
std::string sceneBytes()
{
    CDataContainer c;
    c.storeInt(Scene.NbWorldObjects);
    c.storeInt(Scene.NbAddedObjects);
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        Scene.WorldObjects[i]->store(&c);
        c.storeChar((char)Scene.WorldSmoothing[i]);
        c.storeInt(Scene.WorldTrees[i] != nullptr);
    }
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        Scene.AddedObjects[i]->store(&c);
        c.storeChar((char)Scene.AddedCollisionShape[i]);
        c.storeInt(Scene.AddedObjects[i]->ImpostorIndex);
    }
    c.storeInt(Scene.NbLinks);
    for (int r = 0; r < Scene.NbLinks; r++) c.store(&Scene.Links[r], (int)sizeof(LinkRecord));
    const int n = std::max(Scene.NbWorldObjects, Scene.NbAddedObjects);
    for (int i = 0; i < n; i++) c.storeInt(WorldObjectSelected[i]);
    c.storeInt(Scene.CurrentWorldObject);
    c.storeInt(Scene.PreviousWorldObject);
    const int length = c.getLength();
    return std::string(c.getData(), (size_t)length);
}

struct RecordReplay : ::testing::Test {
    // The conversions refresh the rendered view's lightmap pages, render textures of the device:
    // these tests run without one, leaving the GL state of the process's other tests alone.
    struct NoDevice {
        C3DAPIBASE* device = Scene.RenderDevice;
        NoDevice() { Scene.RenderDevice = nullptr; }
        ~NoDevice() { Scene.RenderDevice = device; }
    } noDevice;
    SavedEditorHooks saved;
    void SetUp() override
    {
        MemoryStrReset();
        reset();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        Scene.VertexSelection = Scene.FaceSelectionMode = 0;
        Scene.NbLinks = 0;
        // The slot tables a start leaves as a new scene has them (a run moves them along).
        std::fill(Scene.AddedCollisionShape, Scene.AddedCollisionShape + SCENE_OBJECTS, (unsigned char)6);
        std::fill(Scene.WorldSmoothing, Scene.WorldSmoothing + SCENE_OBJECTS, (unsigned char)1);
        ScriptEditClear();
    }
};

// Three world objects (the middle one exterior) and three added ones, added 2 the impostor of 0,
// the first faces of each tagged and its first vertex selected.
void start()
{
    RecordReplay::reset();
    const char* names[] = {"w0", "w1", "w2", "a0", "a1", "a2"};
    for (int i = 0; i < 6; i++) {
        CObject3D* o = Box(vmake((float)i, (float)(i % 2), 0), i == 1 ? 2 : 0, names[i]);
        // Every record field the box builder leaves as the allocation found it is cleared, so
        // that two starts are the same bytes.
        for (int f = 0; f < o->nFaces; f++) {
            const CFace k = o->Faces[f];
            CFace& face = o->Faces[f];
            std::memset(static_cast<void*>(&face), 0, sizeof face);
            face.v0 = k.v0, face.v1 = k.v1, face.v2 = k.v2, face.Norm = k.Norm, face.Center = k.Center;
            face.mp0 = k.mp0, face.mp1 = k.mp1, face.mp2 = k.mp2, face.nT = k.nT;
            face.tag2 = f < 3;
        }
        for (int v = 0; v < o->nVertices; v++) {
            const CVertex k = o->Vertices[v];
            CVertex& x = o->Vertices[v];
            std::memset(static_cast<void*>(&x), 0, sizeof x);
            x.Stok = k.Stok, x.Norm = k.Norm, x.Map = k.Map;
            x.tag2 = v == 0;
        }
        o->SetFaces();
        if (i < 3) World(o);
        else Added(o);
    }
    Scene.AddedObjects[2]->ImpostorIndex = 0;
    Scene.AddedCollisionShape[1] = 4;
}

TEST_F(RecordReplay, CommandsAndTheirLinesGiveTheSameScene)
{
    struct Case {
        const char* name;
        int id;
        std::function<void()> setup;  // after start()
    };
    const Case cases[] = {
        // Every world object exterior, and the selections of the exterior and interior ones in
        // both modes (their lines select, they never change a kind).
        {"all exterior", 303, [] {}},
        {"all exterior, added mode", 303, [] { TOGGLE_ADDED = 1; }},
        {"exterior objects", 639, [] {}},
        {"exterior objects, added mode", 639, [] { TOGGLE_ADDED = 1; }},
        {"interior objects, added mode", 640, [] { TOGGLE_ADDED = 1; }},
        {"to first added, single", 378, [] { Scene.CurrentWorldObject = 1; }},
        {"to first added, selection", 378,
         [] {
             TOGGLE_SELECTION = 1;
             WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
         }},
        {"to world, single", 277,
         [] {
             TOGGLE_ADDED = 1;
             Scene.CurrentWorldObject = 1;
         }},
        {"to world, selection", 277,
         [] {
             TOGGLE_ADDED = TOGGLE_SELECTION = 1;
             WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
         }},
        {"detach", 264, [] { Scene.CurrentWorldObject = 1; }},
        {"detach added", 264,
         [] {
             TOGGLE_ADDED = 1;
             Scene.CurrentWorldObject = 1;
         }},
        {"close", 325,
         [] {
             Scene.CurrentWorldObject = 2;
             Scene.PreviousWorldObject = 0;
         }},
        {"base of an impostor", 15579,
         [] {
             TOGGLE_ADDED = 1;
             Scene.CurrentWorldObject = 2;
         }},
        {"unit remeshing", 57286, [] { Scene.CurrentWorldObject = 1; }},
        {"negative radial remeshing", 16094, [] { Scene.CurrentWorldObject = 1; }},
    };
    for (const Case& c : cases) {
        start();
        c.setup();
        ScriptEditClear();
        RunCommand(666, c.id, 0);
        std::vector<std::string> lines;
        for (int i = 0; i < ScriptEdit_Log.count; i++) lines.push_back(ScriptEdit_Log.lines[i]);
        // The frame records the keyword table's line itself (backup_undo): CLOSECLOSE for 325.
        if (c.id == 325) lines.push_back("CLOSECLOSE");
        ASSERT_FALSE(lines.empty()) << c.name;
        const std::string commanded = sceneBytes();
        const int current = Scene.CurrentWorldObject, mode = TOGGLE_ADDED;
        start();
        c.setup();
        for (const std::string& l : lines) {
            std::vector<char> text(l.begin(), l.end());
            text.push_back(0);
            EXPECT_TRUE(script_command(text.data(), &Scene)) << c.name << ": " << l;
        }
        const std::string replayed = sceneBytes();
        ASSERT_FALSE(commanded.empty()) << c.name;
        size_t at = 0;
        while (at < commanded.size() && at < replayed.size() && commanded[at] == replayed[at]) at++;
        EXPECT_TRUE(commanded == replayed) << c.name << ": " << lines[0] << " first difference at byte " << at << " of "
                                           << commanded.size() << "/" << replayed.size();
        EXPECT_EQ(Scene.CurrentWorldObject, current) << c.name;
        EXPECT_EQ(TOGGLE_ADDED, mode) << c.name;
    }
}

// The replay command (40213) empties the scene and runs the log line by line: a scene that the
// primitive, conversion and selection commands built from an empty one comes back to the same
// bytes, modes and log.
TEST_F(RecordReplay, ReplayOfTheLogRebuildsTheScene)
{
    struct Case {
        const char* name;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"to first added and back, single", {40069, 40069, 40069, 378, 277}},
        {"to first added and back, selection", {40069, 40069, 40069, 516, 378, 277}},
        {"selection toggles and inversion", {40069, 40069, 40202, 40096, 516, 628}},
        {"all added back to the world", {40069, 40069, 40069, 378, 40164, 378, 515, 277}},
        {"exterior, without script, tag reset, selection off", {40069, 40069, 378, 639, 646, 40120, 40179}},
    };
    backup_undo = backup_undo_editor;  // the frame records each command's keyword line
    for (const Case& c : cases) {
        reset();
        FreeUndo();
        InitUndo();
        for (int id : c.ids) RunCommand(666, id, 0);
        std::string steps;
        for (int i = 0; i < ScriptEdit_Log.count; i++) steps += std::string(ScriptEdit_Log.lines[i]) + "; ";
        ASSERT_GT(ScriptEdit_Log.count, (int)c.ids.size() - 2) << c.name << ": " << steps;
        const std::string commanded = sceneBytes();
        const int lines = ScriptEdit_Log.count, mode = TOGGLE_ADDED, selection = TOGGLE_SELECTION;
        RunCommand(666, 40213, 0);
        const std::string replayed = sceneBytes();
        size_t at = 0;
        while (at < commanded.size() && at < replayed.size() && commanded[at] == replayed[at]) at++;
        EXPECT_TRUE(commanded == replayed) << c.name << ": " << steps << "first difference at byte " << at << " of "
                                           << commanded.size() << "/" << replayed.size();
        EXPECT_EQ(ScriptEdit_Log.count, lines) << c.name;
        EXPECT_EQ(TOGGLE_ADDED, mode) << c.name;
        EXPECT_EQ(TOGGLE_SELECTION, selection) << c.name;
    }
    FreeUndo();
    InitUndo();
}

}  // namespace
