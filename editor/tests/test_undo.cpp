// The undo history: its records, the snapshots by command kind, their undoing (also of the
// boolean operations and of the object conversions), on scenes built in memory.
#include "editor/undo.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/shortcuts.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "mesh/object3d.h"
#include "modelling/scenehooks.h"
#include "render/3d_api_base.h"
#include "scene/deletion.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace memoryscene;

std::vector<std::string> infos;
void captureInfo(const char* text) { infos.push_back(text ? text : ""); }

std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

// An object's stored record: what a scene file keeps of it.
std::string bytesOf(CObject3D* o)
{
    if (!o) return "null";
    CDataContainer c;
    o->store(&c);
    return std::string(c.getData(), (size_t)c.getLength());
}

std::string treeBytes(CTree* t)
{
    if (!t || !t->Root) return "";
    int n = 0;
    t->GetNbEntries(t->Root, &n);
    std::vector<char> b((size_t)TreeStoredSize(n));
    return std::string(b.data(), (size_t)t->Store(b.data()));
}

// What an undo must give back: every object's record, the trees, counts, selection, flag bytes,
// env bytes, lights and the log.
struct State {
    std::vector<std::string> world, added, trees;
    std::vector<int> selection, flags, envs;
    int lights = 0, current = 0;
    std::vector<std::string> log;
};

// What differs between two states, in words ("" when nothing does).
std::string differences(const State& a, const State& b)
{
    std::string out;
    auto lists = [&out](const char* what, const std::vector<std::string>& x, const std::vector<std::string>& y) {
        if (x.size() != y.size()) out += std::string(what) + " counts " + std::to_string(x.size()) + "/" + std::to_string(y.size()) + "; ";
        for (size_t i = 0; i < x.size() && i < y.size(); i++)
            if (x[i] != y[i]) {
                size_t k = 0;
                while (k < x[i].size() && k < y[i].size() && x[i][k] == y[i][k]) k++;
                out += std::string(what) + " " + std::to_string(i) + " from byte " + std::to_string(k) + "; ";
            }
    };
    lists("world", a.world, b.world);
    lists("added", a.added, b.added);
    lists("tree", a.trees, b.trees);
    lists("log", a.log, b.log);
    if (a.selection != b.selection) out += "selection; ";
    if (a.flags != b.flags) out += "flag bytes; ";
    if (a.envs != b.envs) out += "env bytes; ";
    if (a.lights != b.lights) out += "lights; ";
    return out;
}

State state()
{
    State s;
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        s.world.push_back(bytesOf(z.WorldObjects[i]));
        s.trees.push_back(treeBytes(z.WorldTrees[i]));
        s.flags.push_back(z.WorldSmoothing[i]);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        s.added.push_back(bytesOf(z.AddedObjects[i]));
        s.envs.push_back(z.AddedObjects[i] ? z.AddedObjects[i]->Env : -1);
    }
    s.selection.assign(WorldObjectSelected, WorldObjectSelected + 16);
    s.lights = z.NbLights;
    s.current = z.CurrentWorldObject;
    s.log = logLines();
    return s;
}

CTree* biped()
{
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    return t;
}

struct UndoHistory : ::testing::Test {
    SavedEditorHooks saved;
    void (*savedReplaced)(int, int) = backup_undo_replaced;
    void (*savedInfo)(const char*) = POK_INFO;
    void SetUp() override
    {
        Clear();
        FreeUndo();
        InitUndo();
        MemoryStrReset();
        ScriptEditClear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = backup_undo_editor;
        backup_undo_replaced = backup_undo_replaced_editor;
        POK_INFO = captureInfo;
        infos.clear();
        std::fill(std::begin(TabKeys), std::end(TabKeys), 0);
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_TREEEDIT = TOGGLE_GREEN = 0;
        Scene.VertexSelection = 0;
        Scene.CurrentWorldObject = Scene.SecondSelectedObject = -1;
        OldwmId = -666;
        SELECT_VERTICES_COUNT_UNLOAD = 0;
        ClearEditorServiceLog();
    }
    void TearDown() override
    {
        FreeUndo();
        InitUndo();
        Clear();
        backup_undo_replaced = savedReplaced;
        POK_INFO = savedInfo;
        MemoryStrReset();
        ScriptEditClear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Scene.VertexSelection = 0;
    }
    // n boxes in the world, object k at x = 3k and named "boxK".
    static void boxes(int n)
    {
        for (int k = 0; k < n; k++) {
            const std::string name = "box" + std::to_string(k);
            World(Box(vmake(3.0f * (float)k, 0, 0), 0, name.c_str()));
        }
    }
};

// ------------------------------------------------------------------ the history
TEST_F(UndoHistory, SeventySnapshotsKeepSixtyThreeUndos)
{
    for (int k = 0; k < 70; k++) backup_undo_editor(40069, 0);  // world creations: counts only
    EXPECT_EQ(nb_Undo, 63);
    for (int k = 0; k < 63; k++) execute_undo();
    EXPECT_EQ(nb_Undo, 0);
    EXPECT_EQ(Undo[0].type, 40069);  // the 64th record stays behind, never undone
    execute_undo();
    EXPECT_EQ(nb_Undo, 0);
    EXPECT_EQ(Undo[0].type, 40069);

    FreeUndo();
    InitUndo();
    backup_undo_editor(40069, 0);
    execute_undo();
    backup_undo_editor(40069, 0);
    EXPECT_EQ(nb_Undo, 1);

    // Dropping from an empty history clears only the last slot.
    FreeUndo();
    InitUndo();
    Undo[63].type = 5;
    DeleteUndo();
    EXPECT_EQ(nb_Undo, 0);
    EXPECT_EQ(Undo[63].type, -1);
}

TEST_F(UndoHistory, PointerLookupAndTagClearing)
{
    CObject3D a, b, c;
    CObject3D* empty[] = {nullptr, &a};
    CObject3D* list[] = {&a, &b, nullptr, &c};
    EXPECT_EQ(retPtrObjs(&a, empty), -1);
    EXPECT_EQ(retPtrObjs(&b, list), 1);
    EXPECT_EQ(retPtrObjs(&c, list), -1);  // past the end
    CObject3D* none = new CObject3D;
    CleanTags(none);  // no faces: nothing to clear
    EXPECT_EQ(none->nFaces, 0);
    FreeObject(none);
    CObject3D* box = Box(vmake(0, 0, 0));
    box->Faces[3].tag = 9;
    box->Faces[3].tag2 = 1;
    box->Faces[3].Flag = 4;
    CleanTags(box);
    EXPECT_EQ(box->Faces[3].tag + box->Faces[3].tag2 + box->Faces[3].Flag, 0);
    FreeObject(box);
}

// ------------------------------------------------------------------ snapshots
TEST_F(UndoHistory, NudgesTakeOneRecordInEightSteps)
{
    boxes(1);
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;  // the nudges move vertices: copies are kept
    for (int k = 0; k < 8; k++) backup_undo_editor(40045, 0);
    EXPECT_EQ(nb_Undo, 1);
    backup_undo_editor(40045, 0);
    EXPECT_EQ(nb_Undo, 2);
    backup_undo_editor(40062, 0);  // another kind of nudge: a record at once
    EXPECT_EQ(nb_Undo, 3);
    EXPECT_EQ(Undo[0].with_copy, 1);
    // Without vertex selection a nudge keeps the placement only.
    Scene.VertexSelection = 0;
    Scene.WorldObjects[0]->Coo = vmake(5, 6, 7);
    backup_undo_editor(40047, 0);
    EXPECT_EQ(Undo[0].with_copy, 0);
    EXPECT_EQ(Undo[0].copy, nullptr);
    EXPECT_EQ(Undo[0].pos.y, 6.0f);
}

TEST_F(UndoHistory, SnapshotCasesThatRecordNothingOrNothingMuch)
{
    boxes(2);
    Scene.CurrentWorldObject = 0;
    struct Case {
        const char* what;
        int id, selection, second;
        int records;
        std::vector<std::string> log, infos;
    };
    const Case cases[] = {
        // The command still records its line and switches the modes, which the record takes back.
        {"a conversion with nothing selected", 261, 1, 1, 1, {}, {"You must select at least one object."}},
        {"an object snapshot with nothing selected", 40085, 1, 1, 1, {"OPTIMIZE"}, {}},
        {"the same object twice", 111555, 0, 0, 0, {}, {}},
        {"a command of no kind with a line", 40114, 0, 1, 0, {"LIGHT SET"}, {}},
        {"a command of no kind", 40021, 0, 1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        infos.clear();
        TOGGLE_SELECTION = c.selection;
        Scene.SecondSelectedObject = c.second;
        backup_undo_editor(c.id, 0);
        EXPECT_EQ(nb_Undo, c.records) << c.what;
        EXPECT_EQ(logLines(), c.log) << c.what;
        EXPECT_EQ(infos, c.infos) << c.what;
        if (c.records) {
            EXPECT_EQ(Undo[0].entries.count, 0) << c.what;
        }
    }
}

// ------------------------------------------------------------------ undoing, the cases
TEST_F(UndoHistory, UndoCases)
{
    // Nothing to undo.
    boxes(2);
    const State start = state();
    execute_undo();
    EXPECT_EQ(differences(state(), start), "");
    EXPECT_EQ(nb_Undo, 0);

    // A creation undone while the current index lies past what stays: the last object.
    Scene.CurrentWorldObject = 1;
    backup_undo_editor(40069, 0);
    World(Box(vmake(9, 0, 0)));
    Scene.CurrentWorldObject = 2;
    execute_undo();
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);

    // A deleted light comes back with its colour in order and the range 50.
    C3DAPIBASE* device = Scene.RenderDevice;
    Scene.RenderDevice = &Render;
    Scene.NbLights = Render.NumberOfLights = 0;
    const int lights = 0;
    Render.SetLightPoint(lights, vmake(1, 2, 3), 0.2f, 0.4f, 0.6f, 0.7f, 12.0f);
    Scene.NbLights = Render.NumberOfLights = lights + 1;
    SelectedLight = lights;
    backup_undo_editor(-2345, 0);
    DeleteAmpoules();
    EXPECT_EQ(Scene.NbLights, lights);
    execute_undo();
    ASSERT_EQ(Scene.NbLights, lights + 1);
    const CLightAPI& l = Render.Lights[lights];
    EXPECT_EQ(l.Position.y, 2.0f);
    EXPECT_FLOAT_EQ(l.Color[0], 0.2f);
    EXPECT_FLOAT_EQ(l.Color[1], 0.4f);
    EXPECT_FLOAT_EQ(l.Color[2], 0.6f);
    EXPECT_FLOAT_EQ(l.Range, 50.0f);
    Scene.NbLights = Render.NumberOfLights = lights;
    Scene.RenderDevice = device;

    // Several selected world objects deleted come back each in its slot.
    Clear();
    boxes(5);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[1] = WorldObjectSelected[3] = 1;
    const State five = state();
    Scene.CurrentWorldObject = 1;
    backup_undo_editor(40110, 0);
    DeleteWorld();
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    execute_undo();
    ASSERT_EQ(Scene.NbWorldObjects, 5);
    for (int k = 0; k < 5; k++) EXPECT_STREQ(Scene.WorldObjects[k]->Name, ("box" + std::to_string(k)).c_str());
    EXPECT_EQ(differences(state(), five), "");
    TOGGLE_SELECTION = 0;

    // The split's record stays while the selection mode is on.
    Scene.CurrentWorldObject = 0;
    Scene.SecondSelectedObject = 1;
    backup_undo_editor(111444, 0);
    ASSERT_EQ(nb_Undo, 1);
    TOGGLE_SELECTION = 1;
    execute_undo();
    EXPECT_EQ(nb_Undo, 1);
    TOGGLE_SELECTION = 0;
    execute_undo();
    EXPECT_EQ(nb_Undo, 0);
}

// ------------------------------------------------------------------ conversions
TEST_F(UndoHistory, ConversionsPutTheObjectsBack)
{
    boxes(2);
    CObject3D* added = Box(vmake(0, 5, 0), 2, "added");
    Added(added);
    CObject3D* a = Scene.WorldObjects[0];
    CObject3D* b = Scene.WorldObjects[1];
    a->Status = 1;
    a->Env = 6;  // an imported world object's
    a->Faces[0].tag = 7;
    const std::string name = a->Name;
    WorldObjectSelected[0] = 1;
    WorldObjectSelected[5] = 3;
    Scene.CurrentWorldObject = 0;
    backup_undo_editor(261, 0);
    ASSERT_EQ(nb_Undo, 1);
    // The conversion as the command makes it: world 0 to the end of the added list, its marks and
    // bytes reset, the selection changed.
    Scene.WorldObjects[0] = b;
    Scene.WorldObjects[1] = nullptr;
    Scene.NbWorldObjects = 1;
    Scene.AddedObjects[1] = a;
    Scene.NbAddedObjects = 2;
    a->Env = 0;
    a->Status = 0;
    a->Faces[0].tag = 0;
    WorldObjectSelected[0] = WorldObjectSelected[5] = 0;
    FinishUndoMoves();
    execute_undo();
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_EQ(std::string(Scene.WorldObjects[0]->Name), name);
    EXPECT_EQ(Scene.WorldObjects[1], b);
    EXPECT_EQ(Scene.AddedObjects[0], added);
    EXPECT_EQ(Scene.WorldObjects[0]->Status, 1);
    EXPECT_EQ(Scene.WorldObjects[0]->Env, 6);
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].tag, 7);
    EXPECT_EQ(WorldObjectSelected[0], 1);
    EXPECT_EQ(WorldObjectSelected[5], 3);
}

// The commands' conversions: an undo gives back every table that moved or was released with the
// objects (collision bytes, shown bytes, smoothing, bone trees, stored transforms, keyframe tracks,
// links), with the objects as they were.
TEST_F(UndoHistory, ConversionCommandsPutEveryTableBack)
{
    struct NoDevice {
        C3DAPIBASE* device = Scene.RenderDevice;
        NoDevice() { Scene.RenderDevice = nullptr; }
        ~NoDevice() { Scene.RenderDevice = device; }
    } noDevice;
    anim_class* savedAnim = Scene.AnimContainer;
    std::unique_ptr<anim_class> anim(new anim_class());
    ANIM_AllocateTracks(anim.get(), 4);
    anim->active = 1;
    anim->frame = 3;
    struct Case {
        const char* what;
        int id, added, selection, current;
    };
    const Case cases[] = {
        {"to first added", 378, 0, 0, 1},
        {"to first added, selection", 378, 0, 1, 0},
        {"to world", 277, 1, 0, 1},
        {"to world, selection", 277, 1, 1, 0},
        {"to first added, selection of nothing", 378, 0, 1, -1},
    };
    // The tables an undo must give back beside the objects' records and trees.
    auto tables = [&anim]() {
        ZOR& z = Scene;
        std::string out;
        for (int i = 0; i < z.NbWorldObjects; i++) {
            out += "w" + std::to_string(z.WorldVisible[i]) + std::to_string(z.WorldShadowsToggle[i]) +
                   std::to_string(z.WorldMethods[i]) + std::to_string(anim->startPosition[i].y);
            for (int f = 0; f < 4; f++) out += " " + std::to_string(anim->positionKeys[i][f].y);
        }
        for (int i = 0; i < z.NbAddedObjects; i++) {
            out += " a" + std::to_string(z.AddedVisible[i]) + std::to_string(z.AddedAnimated[i]) +
                   std::to_string(z.AddedMethods[i]);
            for (const AddedTransform* t : z.AddedTransforms[i]) out += t ? std::to_string(t->Position.z) : "-";
            for (int f = 0; f < 4; f++) out += " " + std::to_string(anim->positionAddedKeys[i][f].y);
        }
        out.append((const char*)z.AddedCollisionShape, 16);
        for (int r = 0; r < z.NbLinks; r++)
            out += " link " + std::to_string(z.Links[r].Parent) + ">" + std::to_string(z.Links[r].Children[0]);
        return out;
    };
    for (const Case& c : cases) {
        SetUp();
        Scene.AnimContainer = anim.get();
        Scene.NbLinks = 0;
        boxes(3);
        for (int k = 0; k < 3; k++) {
            const std::string name = "added" + std::to_string(k);
            Added(Box(vmake(0, 5, 3.0f * (float)k), 0, name.c_str()));
        }
        ZOR& z = Scene;
        z.WorldObjects[1]->Status = 2;
        z.WorldTrees[0] = biped();
        z.WorldTrees[1] = biped();
        for (int i = 0; i < 3; i++) {
            z.WorldSmoothing[i] = (unsigned char)(i == 1 ? 0 : 1);
            z.WorldVisible[i] = (unsigned char)(i != 2);
            z.WorldShadowsToggle[i] = (unsigned char)i;
            z.WorldMethods[i] = 10 + i;
            z.AddedCollisionShape[i] = (unsigned char)(3 + i);
            z.AddedVisible[i] = (unsigned char)(i != 1);
            z.AddedAnimated[i] = (unsigned char)(i % 2);
            z.AddedMethods[i] = 20 + i;
            z.AddedTransforms[i][1] = new AddedTransform{vmake(0, 0, (float)i), vmake(0, 0, 0), vmake(1, 1, 1)};
            anim->startPosition[i] = vmake(0, 7.0f + (float)i, 0);
            anim->startPositionAdded[i] = vmake(0, 17.0f + (float)i, 0);
            for (int f = 0; f < 4; f++) {
                anim->positionKeys[i][f] = vmake(0, (float)(10 * i + f), 0);
                anim->positionAddedKeys[i][f] = vmake(0, (float)(100 + 10 * i + f), 0);
            }
        }
        ASSERT_TRUE(z.setlink(1, 2, vmake(0, 1, 0))) << c.what;
        TOGGLE_ADDED = c.added;
        TOGGLE_SELECTION = c.selection;
        if (c.selection && c.current >= 0) WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
        z.CurrentWorldObject = z.PreviousWorldObject = c.current >= 0 ? c.current : 0;
        const State before = state();
        const std::string beforeTables = tables();
        RunCommand(666, c.id, 0);
        ASSERT_EQ(nb_Undo, 1) << c.what;
        if (c.current >= 0) {
            EXPECT_NE(differences(state(), before), "") << c.what;
        }
        execute_undo();
        EXPECT_EQ(differences(state(), before), "") << c.what;
        EXPECT_EQ(tables(), beforeTables) << c.what;
        EXPECT_EQ(TOGGLE_ADDED, c.added) << c.what;
        EXPECT_EQ(TOGGLE_SELECTION, c.selection) << c.what;
        for (int i = 0; i < 3; i++) {
            delete z.AddedTransforms[i][1];
            z.AddedTransforms[i][1] = nullptr;
        }
    }
    ANIM_ReleaseTracks(anim.get());
    Scene.AnimContainer = savedAnim;
    Scene.NbLinks = 0;
}

// A new skeleton on an object with no bone tree changes nothing of the object itself: the record
// kept its line and took the tree away on undo only when the object's world positions happened to
// be stale (an import's were; after any command that computed them, the record was dropped as
// unchanged and the skeleton could not be undone).
TEST_F(UndoHistory, ANewSkeletonOnAnObjectWithoutATreeIsUndone)
{
    for (int id : {550, 40148}) {
        SetUp();
        CObject3D* o = Box(vmake(1, 2, 3), 0, "body");
        o->Calculate();
        Scene.CurrentWorldObject = World(o);
        RunCommand(666, id, 0);
        ASSERT_NE(Scene.WorldTrees[0], nullptr) << id;
        ASSERT_EQ(UndoRecordCount(), 1) << id;
        execute_undo();
        EXPECT_EQ(Scene.WorldTrees[0], nullptr) << id;
    }
}

// ------------------------------------------------------------------ the boolean operations
TEST_F(UndoHistory, BooleanOperationsComeBackByteForByte)
{
    ModellingSceneHooks();
    TooltipMessage = [](const char*) {};
    POK_WAIT = [] {};
    for (int id : {40035, 40034, 15806}) {
        SetUp();
        TooltipMessage = [](const char*) {};
        POK_WAIT = [] {};
        World(Box(vmake(0, 0, 0), 0, "first"));
        World(Box(vmake(1, 0.5f, 0.25f), 0, "second"));
        Scene.CurrentWorldObject = 0;
        Scene.SecondSelectedObject = 1;
        const State before = state();
        RunCommand(666, id, 0);
        ASSERT_EQ(nb_Undo, 1) << id;
        if (id != 15806) {  // the fusion merge ends without a junction tool, the objects as they were
            EXPECT_NE(differences(state(), before), "") << id;
        }
        TabKeys[338] = 1;  // Command+Z
        TabKeys['z'] = 1;
        InteractKeyboard();
        TabKeys[338] = 0;
        EXPECT_EQ(nb_Undo, 0) << id;
        EXPECT_EQ(differences(state(), before), "") << id;
        EXPECT_TRUE(EditorServiceLog().empty()) << id;
    }
}

// ------------------------------------------------------------------ every kind on random scenes
// A scene of world objects (some with morph keys, some with bone trees), added objects (some
// with env maps) and textures used by their faces, from the repeatable random table.
void randomScene(int seed)
{
    initrandom();
    for (int k = 0; k < seed; k++) staticrandom();
    auto r = [](int n) { return staticrandom() % n; };
    const int world = 2 + r(4), added = 1 + r(3);
    for (int k = 0; k < world; k++) {
        CObject3D* o = Box(vmake((float)r(20), (float)r(5), (float)r(20)), r(3), ("w" + std::to_string(k)).c_str());
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.x += (float)r(100) * 0.01f;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)r(4);
        if (r(2)) {
            o->nKeys = 1;
            o->Keys[0] = new float[6 * (size_t)o->nVertices]();
            for (int v = 0; v < o->nVertices; v++) o->Keys[0][6 * v + 1] = (float)r(10);
        }
        o->CalculateNormals(-1);  // as a loaded object's (a record read back computes them)
        const int i = World(o);
        if (r(2)) Scene.WorldTrees[i] = biped();
        Scene.WorldSmoothing[i] = (unsigned char)r(2);
    }
    for (int k = 0; k < added; k++) {
        CObject3D* o = Box(vmake((float)r(20), 3, (float)r(20)), 2, ("a" + std::to_string(k)).c_str());
        o->Env = (unsigned char)r(2);
        Added(o);
    }
}

// An edit of a snapshot kind: the ID its snapshot is taken for, what it does to the scene.
struct Edit {
    const char* what;
    int id;
    bool added, selection;
    std::function<void()> change;
};

CObject3D* current(bool added)
{
    return added ? Scene.AddedObjects[Scene.CurrentWorldObject] : Scene.WorldObjects[Scene.CurrentWorldObject];
}

void scale(CObject3D* o)
{
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y *= 2.0f;
    o->Modified = 1;
}

const std::vector<Edit>& edits()
{
    static const std::vector<Edit> e = {
        {"object, world", 40168, false, false, [] { scale(current(false)); }},
        {"object, added", 40168, true, false, [] { scale(current(true)); }},
        {"object, selected", 40168, false, true,
         [] {
             for (int i = 0; i < Scene.NbWorldObjects; i++)
                 if (WorldObjectSelected[i]) scale(Scene.WorldObjects[i]);
         }},
        {"bone tree", 40168, false, false,
         [] {
             CTree*& t = Scene.WorldTrees[Scene.CurrentWorldObject];
             DeleteSceneTree(t);
             t = biped();
             t->Root->Pivot = vmake(9, 9, 9);
         }},
        {"placement", 40045, false, false, [] { current(false)->Coo.x += 4; }},
        {"rotation", 40062, true, false, [] { current(true)->Rot.y += 45; }},
        {"world creation", 40069, false, false, [] { World(Box(vmake(1, 1, 1))); }},
        {"added creation", 5555, true, false, [] { Added(Box(vmake(1, 1, 1))); }},
        {"deletion, world", 40110, false, false, [] { DeleteWorldSelected(); }},
        {"deletion, added", 40110, true, false, [] { DeleteAddedSelected(); }},
        {"deletion, selected", 40110, false, true, [] { DeleteWorld(); }},
        {"duplicate", 40165, false, false, [] { World(current(false)->Duplicate2()); }},
        {"whole array", 99999, false, false,
         [] {
             for (int i = 0; i < Scene.NbWorldObjects; i++) scale(Scene.WorldObjects[i]);
             World(Box(vmake(0, 9, 0)));
         }},
        {"interior", 557, false, false, [] { current(false)->InverseOrientation(); }},
        {"detach", 264, false, false,
         [] {
             CObject3D* o = current(false);
             World(o->Duplicate2());
             o->nFaces = 6;
         }},
    };
    return e;
}

TEST_F(UndoHistory, EveryKindGivesBackTheSceneOnRandomScenes)
{
    for (int seed = 0; seed < 6; seed++)
        for (const Edit& e : edits()) {
            SetUp();
            randomScene(seed);
            TOGGLE_ADDED = e.added;
            TOGGLE_SELECTION = e.selection;
            Scene.CurrentWorldObject = 1 % (e.added ? Scene.NbAddedObjects : Scene.NbWorldObjects);
            Scene.SecondSelectedObject = 0;
            if (e.selection) WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
            ScriptEditAppend("ADD CUBE 1 1 1");
            const State before = state();
            backup_undo_editor(e.id, 0);
            ASSERT_EQ(nb_Undo, 1) << e.what << " " << seed;
            e.change();
            ScriptEditAppend("SELECTED 0");
            execute_undo();
            TOGGLE_ADDED = e.added;
            EXPECT_EQ(differences(state(), before), "") << e.what << " " << seed;
            EXPECT_EQ(nb_Undo, 0) << e.what << " " << seed;
        }
}

TEST_F(UndoHistory, SixtyThreeEditsUndoneInReverseGiveBackTheStart)
{
    randomScene(3);
    const State start = state();
    const std::vector<Edit>& all = edits();
    for (int k = 0; k < 63; k++) {
        const Edit& e = all[(size_t)k % all.size()];
        TOGGLE_ADDED = e.added;
        TOGGLE_SELECTION = e.selection;
        const int n = e.added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        if (n == 0) continue;
        Scene.CurrentWorldObject = k % n;
        if (e.selection) WorldObjectSelected[0] = 1;
        backup_undo_editor(e.id, 0);
        e.change();
        WorldObjectSelected[0] = 0;
    }
    while (nb_Undo > 0) {
        TOGGLE_ADDED = Undo[0].added;
        execute_undo();
    }
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    const State end = state();
    EXPECT_EQ(differences(State{end.world, end.added, end.trees, {}, {}, {}, 0, 0, {}},
                          State{start.world, start.added, start.trees, {}, {}, {}, 0, 0, {}}),
              "");
}

}  // namespace

namespace {

// A threaded command's snapshot is taken on the worker before its case: run whole, the undo gives
// back the object's bytes; cancelled by Escape before its case changed anything, the scene is as it
// was and no record stays. The worker waits after its snapshot until the wait has read the key (the
// cancel raised, or a pass made without Escape), so that the outcome does not depend on how far
// the worker got before the main thread's first pass.
TEST_F(UndoHistory, AThreadedCommandCancelledOrNotIsUndoneToTheSavedBytes)
{
    static std::atomic<bool> escape{false};
    static std::atomic<int> passes{0};
    CommandWaitEvents = [] {
        passes.fetch_add(1);
        return escape.load();  // Escape held from the wait's first pass, or not
    };
    void (*held)(int, int) = [](int id, int param) {
        backup_undo_editor(id, param);
        // A command run inline (no worker to be had) is its own wait: nothing to hold.
        while (OnCommandWorker() && (escape.load() ? !COMMAND_CANCEL.load() : passes.load() == 0))
            std::this_thread::yield();
    };
    for (bool cancelled : {true, false}) {
        escape = cancelled;
        passes = 0;
        SetUp();
        backup_undo = held;  // after SetUp, which puts the editor's back
        CObject3D* o = new CObject3D;
        o->OpenSphere(2, 12);
        o->Coo = vmake(0, 0, 0);
        o->Rot = vmake(0, 0, 0);
        std::snprintf(o->Name, sizeof o->Name, "sphere");
        o->CalculateNormals(-1);
        World(o);
        Scene.CurrentWorldObject = 0;
        const State before = state();
        RunCommand(666, 16452, 0);  // the remodelling by reduction, on the worker
        EXPECT_EQ(LastCommandCancelled, cancelled);
        if (cancelled) {
            EXPECT_EQ(differences(state(), before), "");
            EXPECT_EQ(nb_Undo, 0);
            continue;
        }
        EXPECT_NE(differences(state(), before), "");  // the reduction ran
        ASSERT_EQ(nb_Undo, 1);
        execute_undo();
        EXPECT_EQ(differences(state(), before), "");
    }
    backup_undo = backup_undo_editor;
    CommandWaitEvents = nullptr;
}

// A command refused inside its case after its snapshot takes away its own record (known by its
// serial) and the line typed for it, not the newest record: a record another command took
// meanwhile (here as the case begins, as a timer's or a script's command would) stays with its
// line, its undo taking back that line alone, and the user's record before stays.
TEST_F(UndoHistory, ARefusalAfterTheSnapshotTakesAwayItsOwnRecordOnly)
{
    struct Case {
        const char* what;
        int id;
        const char* typed;  // the command's line, logged before its snapshot as the command line does
        bool between;
    };
    const Case cases[] = {
        {"bounded grid without a bank", 549, nullptr, false},
        {"bounded grid without a bank", 549, nullptr, true},
        {"centre of no selected vertex", 40089, "CENTERED", false},
        {"centre of no selected vertex", 40089, "CENTERED", true},
    };
    static int betweenFor;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.between ? " with a record between" : ""));
        SetUp();
        boxes(1);
        Scene.CurrentWorldObject = 0;
        Scene.VertexSelection = c.id == 40089;
        backup_undo(486, 0);  // the user's centring before
        ScriptEditAppend("BOUNDING CENTER");
        ASSERT_EQ(UndoRecordCount(), 1);
        betweenFor = c.between ? c.id : 0;
        ExecutorCaseStep = [](int id, bool) {
            if (id != betweenFor) return;
            backup_undo(16017, 0);
            ScriptEditAppend("BETWEEN");
        };
        if (c.typed) {
            UndoLogLinesBefore = ScriptEdit_Log.count;
            ScriptEditAppend(c.typed);
        }
        RunCommand(666, c.id, 0);
        UndoLogLinesBefore = -1;
        ExecutorCaseStep = nullptr;
        EXPECT_EQ(UndoRecordCount(), c.between ? 2 : 1);
        EXPECT_EQ(NewestUndoType(), c.between ? 16017 : 486);
        for (int i = 0; i < nb_Undo; i++) EXPECT_NE(Undo[i].type, c.id) << "record " << i;
        const std::vector<std::string> kept = {"BOUNDING CENTER"}, between = {"BOUNDING CENTER", "BETWEEN"};
        EXPECT_EQ(logLines(), c.between ? between : kept);
        execute_undo();
        DeleteUndo();
        EXPECT_EQ(logLines(), c.between ? kept : std::vector<std::string>{});
        Scene.VertexSelection = 0;
    }
}

// ------------------------------------------------------------------ marks past 16 bits
// The kept copies sleep as object records, whose tag fields are 16 bits: a tag of -1, or one past
// 65535, still comes back from an undo as it was, for every way a record keeps its copies.
struct KeptMarks {
    std::vector<int> vertex, vertex2, face;
    std::vector<short> face2;
};
KeptMarks marksOf(const CObject3D* o)
{
    KeptMarks k;
    for (int v = 0; v < o->nVertices; v++) {
        k.vertex.push_back(o->Vertices[v].tag);
        k.vertex2.push_back(o->Vertices[v].tag2);
    }
    for (int f = 0; f < o->nFaces; f++) {
        k.face.push_back(o->Faces[f].tag);
        k.face2.push_back(o->Faces[f].tag2);
    }
    return k;
}
bool operator==(const KeptMarks& a, const KeptMarks& b)
{
    return a.vertex == b.vertex && a.vertex2 == b.vertex2 && a.face == b.face && a.face2 == b.face2;
}

TEST_F(UndoHistory, MarksOutsideSixteenBitsComeBackFromAnUndo)
{
    struct Case {
        const char* what;
        int id;
        bool wide;  // the objects' marks hold values a 16-bit field cannot
        int kept;   // the objects the record keeps (from object 0)
    };
    const Case cases[] = {
        {"a copy of the current object", 513, true, 1},
        {"the copies of a whole list", 57278, true, 2},
        {"the two operands of a subtraction", 111555, true, 2},
        {"a deleted object", 40110, true, 1},
        {"marks that fit 16 bits", 513, false, 1},
    };
    const int wide[] = {-1, 65535, 65536, 70000, -65536, 2147483647, 0, 1, 2, -2};
    for (const Case& c : cases) {
        SetUp();
        boxes(2);
        std::vector<KeptMarks> before;
        for (int i = 0; i < 2; i++) {
            CObject3D* o = Scene.WorldObjects[i];
            for (int v = 0; v < o->nVertices; v++) {
                o->Vertices[v].tag = c.wide ? wide[(v + i) % 10] : v + i;
                o->Vertices[v].tag2 = c.wide ? wide[(v + 3) % 10] : 65535 - v;
            }
            for (int f = 0; f < o->nFaces; f++) {
                o->Faces[f].tag = c.wide ? wide[(f + 5 + i) % 10] : f;
                o->Faces[f].tag2 = (short)(c.wide ? -1 - f : f);
            }
            before.push_back(marksOf(o));
        }
        Scene.CurrentWorldObject = 0;
        Scene.SecondSelectedObject = 1;
        backup_undo_editor(c.id, 0);
        ASSERT_EQ(nb_Undo, 1) << c.what;
        // What the command would do to the marks (a deletion takes the object away).
        if (c.id == 40110) {
            DeleteWorld();
            ASSERT_EQ(Scene.NbWorldObjects, 1) << c.what;
        } else {
            for (int i = 0; i < c.kept; i++) {
                CObject3D* o = Scene.WorldObjects[i];
                for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2 = 0;
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
            }
        }
        execute_undo();
        ASSERT_EQ(Scene.NbWorldObjects, 2) << c.what;
        for (int i = 0; i < 2; i++) EXPECT_TRUE(marksOf(Scene.WorldObjects[i]) == before[(size_t)i]) << c.what << ", object " << i;
    }
}

}  // namespace
