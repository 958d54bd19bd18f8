// What the mesh command tests share: the fixture that runs commands as the frame runs them
// (RunCommand(666, id, 0)) with the editor's macro log and undo history on a scene in memory, the
// soundness check of an object, a ball fixture and a copy the test owns.
#pragma once

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/vector.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/tests/dialogfakes.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/tests/stackfill.h"
#include "editor/undo.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/scenehooks.h"
#include "modelling/shaping.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace meshcommandtests {

const std::string NOTHING = "There is nothing to do with your selection.";

// A copy that the test owns.
struct Owned {
    CObject3D* o;
    explicit Owned(CObject3D* p) : o(p) {}
    ~Owned() { memoryscene::FreeObject(o); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    CObject3D* operator->() const { return o; }
};

// Whether every face indexes inside the vertex array with three different vertices, and no
// position is a NaN.
inline ::testing::AssertionResult SoundObject(const CObject3D* o)
{
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return ::testing::AssertionFailure() << "vertex " << v << " is not finite";
    }
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& c = o->Faces[f];
        for (int k : {c.v0, c.v1, c.v2})
            if (k < 0 || k >= o->nVertices) return ::testing::AssertionFailure() << "face " << f << " indexes " << k;
        if (c.v0 == c.v1 || c.v1 == c.v2 || c.v0 == c.v2)
            return ::testing::AssertionFailure() << "face " << f << " repeats a vertex";
    }
    return ::testing::AssertionSuccess();
}

inline CObject3D* Ball(float r = 1, int n = 8, CVector p = vmake(0, 0, 0))
{
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    o->Coo = p;
    o->Rot = vmake(0, 0, 0);
    o->CalculateNormals(-1);
    std::snprintf(o->Name, sizeof o->Name, "ball");
    return o;
}

// The scene emptied, the modes off, the history, log and answers cleared before and after each
// test; the message and tooltip texts cleared before each command. No render device meanwhile:
// these tests have no GL context, and a device an earlier GL test left on the scene made a
// command's texture upload call GL without one (a crash inside the GL library).
struct MeshCommandTest : ::testing::Test {
    SavedEditorHooks saved;
    void (*savedInfo)(const char*) = POK_INFO;
    C3DAPIBASE* savedDevice = Scene.RenderDevice;
    void (*savedLength)() = nullptr;
    void (*savedTessRound)() = nullptr;
    void SetUp() override
    {
        // A test that starts again midway through SetUp keeps the first pointers.
        if (!savedLength) savedLength = LenghtC;
        if (!savedTessRound) savedTessRound = TessRoundC;
        LenghtC = dialogfakes::Length;
        TessRoundC = dialogfakes::TessRound;
        // The scene's mesh hooks as the program sets them at start (the commands' NaN repair):
        // a test must not depend on an earlier one of its process having set them.
        ModellingSceneHooks();
        Scene.RenderDevice = nullptr;
        memoryscene::Clear();
        modes();
        FreeUndo();
        InitUndo();
        MemoryStrReset();
        ScriptEditClear();
        ClearMacroAnswers();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = backup_undo_editor;
        backup_undo_replaced = backup_undo_replaced_editor;
        CommandWaitEvents = [] { return false; };
        POK_INFO = [](const char*) {};
        str_Attention[0] = 0;
        tooltipmsgstr[0] = 0;
    }
    void TearDown() override
    {
        memoryscene::Clear();
        modes();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        ClearMacroAnswers();
        CommandWaitEvents = nullptr;
        // A fixture whose own SetUp skips this one's changed neither.
        if (savedLength) LenghtC = savedLength;
        if (savedTessRound) TessRoundC = savedTessRound;
        std::free(InfosRaw_raw);
        InfosRaw_raw = nullptr;
        SHAPING.Free();
        SELECTED_TEXTURE = -1;
        POK_INFO = savedInfo;
        CancelAtProgressCall = 0;
        Scene.RenderDevice = savedDevice;
    }
    static void modes()
    {
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
        for (int k : {32, 329, 332, 338}) TabKeys[k] = 0;
    }
    // How many lines of the macro log read `line`.
    static int logged(const std::string& line)
    {
        int n = 0;
        for (int i = 0; i < ScriptEdit_Log.count; i++) n += line == ScriptEdit_Log.lines[i];
        return n;
    }
    // Runs id with the keys held.
    static void run(int id, std::initializer_list<int> keys = {})
    {
        for (int k : keys) TabKeys[k] = 1;
        str_Attention[0] = 0;
        // A value read before it is written shows the same on every run.
        FillStackWithNaN();
        RunCommand(666, id, 0);
        for (int k : keys) TabKeys[k] = 0;
    }
    static CObject3D* world(int i) { return Scene.WorldObjects[i]; }
    static CObject3D* added(int i) { return Scene.AddedObjects[i]; }
};

}  // namespace meshcommandtests
