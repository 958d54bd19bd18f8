// The texture assignment and reflection commands run as the frame runs them, and the actions of
// the reflection and flatten dialogs: the dialog's scope flags, the mirror's plane and its
// refusals, the draping onto the previous object's surface and its macro line, which the
// "FLATTEN" keyword replays to the same bytes.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/mirrorfaces.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/texturelist.h"
#include "editor/undo.h"
#include "image/image.h"
#include "io/textureload.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

std::vector<std::string> Shown;

// The last message shown ("" before any: the check then fails instead of reading past the list).
std::string LastShown() { return Shown.empty() ? "" : Shown.back(); }

struct TextureAssign : ::testing::Test {
    SavedEditorHooks saved;
    C3DAPIBASE* device = nullptr;
    void (*info)(const char*) = nullptr;
    void SetUp() override
    {
        Clear();
        device = Scene.RenderDevice;
        Scene.RenderDevice = nullptr;
        info = POK_INFO;
        POK_INFO = [](const char* t) { Shown.push_back(t); };
        Shown.clear();
        ScriptEditClear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.FaceSelectionMode = 0;
        ClearStandInLog();
        ClearMacroAnswers();
    }
    void TearDown() override
    {
        Clear();
        ScriptEditClear();
        ClearMacroAnswers();
        Scene.RenderDevice = device;
        POK_INFO = info;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
    }
    static std::string LastLog() { return ScriptEdit_Log.count ? ScriptEdit_Log.lines[ScriptEdit_Log.count - 1] : ""; }
};

// A flat square of side 10 at height y, lying in x and z.
CObject3D* Floor(float y)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    const float c[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    for (int v = 0; v < 4; v++) o->Vertices[v].Stok.Init(c[v][0], y, c[v][1]);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    // A new face's tags are not cleared on allocation: untagged here (the faces a test tagged
    // came back in a later test's floor, from the freed block).
    for (int f = 0; f < 2; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
    o->SetFaces();
    o->Coo = o->Rot = vmake(0, 0, 0);
    o->CalculateNormals(-1);
    return o;
}

// Points (faces of three points each) at the given positions.
CObject3D* Points(const std::vector<CVector>& at)
{
    CObject3D* o = new CObject3D;
    o->Init((int)at.size(), 0);
    for (size_t v = 0; v < at.size(); v++) o->Vertices[v].Stok = at[v];
    o->Coo = vmake(1, 0, 0);  // placed: the local positions are the world ones less this
    o->Rot = vmake(0, 0, 0);
    return o;
}

TEST_F(TextureAssign, FlattenOntoTheSurface)
{
    World(Floor(0));
    // Above the floor (smaller y is higher), below it, beside it, and 150 above it (out of reach).
    const int a = World(Points({vmake(0, -3, 0), vmake(0, 2, 0), vmake(20, -3, 0), vmake(0, -150, 0)}));
    Scene.CurrentWorldObject = a;
    Scene.PreviousWorldObject = 0;
    doFlatten(0.25f);
    const CObject3D* o = Scene.WorldObjects[a];
    EXPECT_FLOAT_EQ(o->Vertices[0].Calc.y, -0.25f);      // onto the surface, the offset above it
    EXPECT_FLOAT_EQ(o->Vertices[1].Calc.y, 0.0f);        // up onto the surface, no offset
    EXPECT_FLOAT_EQ(o->Vertices[2].Calc.y, 96.75f);      // no face in reach: 100 below, less the offset
    EXPECT_FLOAT_EQ(o->Vertices[3].Calc.y, -50.25f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.y, -0.25f);      // the local positions follow
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, 0.0f);
    EXPECT_EQ(LastLog(), "FLATTEN 250");
    // Either index outside the world list: nothing changes, nothing is recorded.
    for (int c : {-1, a}) {
        Scene.CurrentWorldObject = c;
        Scene.PreviousWorldObject = c == -1 ? 0 : -1;
        const int lines = ScriptEdit_Log.count;
        doFlatten(1.0f);
        EXPECT_EQ(ScriptEdit_Log.count, lines);
        EXPECT_FLOAT_EQ(o->Vertices[1].Calc.y, 0.0f);
    }
}

TEST_F(TextureAssign, FlattenDialogAndReplayGiveTheSameBytes)
{
    auto scene = [](CObject3D*& moved) {
        Clear();
        World(Floor(0.5f));
        moved = Points({vmake(0.3f, -1.7f, 0.2f), vmake(-2, 3, 1), vmake(4.5f, -0.2f, -4)});
        Scene.CurrentWorldObject = World(moved);
        Scene.PreviousWorldObject = 0;
    };
    auto bytes = [](const CObject3D* o) {
        std::string b;
        for (int v = 0; v < o->nVertices; v++) b.append((const char*)&o->Vertices[v].Stok, sizeof(CVector));
        return b;
    };
    CObject3D* o = nullptr;
    scene(o);
    QueueMacroAnswer("137");
    FlattenC();
    const std::string dialog = bytes(o);
    ASSERT_EQ(LastLog(), "FLATTEN 137");
    // The recorded line and a stored log's scaled offset replay to the same bytes.
    for (const char* line : {"FLATTEN 137", "FLATTEN 0.137"}) {
        scene(o);
        ASSERT_TRUE(RunLine(line));
        EXPECT_EQ(bytes(o), dialog) << line;
    }
    // A cancelled dialog does nothing.
    scene(o);
    const std::string before = bytes(o);
    QueueMacroAnswer("cancel");
    FlattenC();
    EXPECT_EQ(bytes(o), before);
}

int TexturedSlot()
{
    std::vector<unsigned char> px(4 * 4 * 4, 200);
    IMAGE_DATAS im{px.data(), 4, 4, 1, 0};
    LoadTextureIM(7, &im, 100, 0, 0, 0, 0);
    Scene.WaitThreads();
    return 7;
}

TEST_F(TextureAssign, MirrorFaces)
{
    const int s = TexturedSlot();
    CObject3D* f = Floor(2);
    for (int k = 0; k < f->nFaces; k++) f->Faces[k].nT = (short)s;
    Scene.CurrentWorldObject = World(f);
    // Without a tagged face, with a current index outside the list, with six planes already: no
    // plane, nothing recorded.
    EXPECT_FALSE(doPropertyTexture(false, s, 40));
    EXPECT_EQ(LastShown(), "There is nothing to do with your selection.");
    f->Faces[1].tag2 = 1;
    Scene.CurrentWorldObject = -1;
    EXPECT_FALSE(doPropertyTexture(false, s, 40));
    Scene.CurrentWorldObject = 0;
    f->Rare->nPlanes = 6;
    EXPECT_FALSE(doPropertyTexture(false, s, 40));
    EXPECT_EQ(f->Rare->nPlanes, 6);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    f->Rare->nPlanes = 0;
    // The reflection dialog: its "set" takes the tagged face's slot, its OK the slider.
    QueueMacroAnswer("40");
    RunCommand(666, 40155, 0);
    EXPECT_EQ(setprops_texture_nt, s);
    EXPECT_EQ(Scene.Textures[s].opacity, 40);
    EXPECT_EQ(LastLog(), "FACES SETREFLECT 7 40");
    ASSERT_EQ(f->Rare->nPlanes, 1);
    EXPECT_EQ(f->Faces[1].ref, 1);
    EXPECT_EQ(f->Faces[0].ref, 0);
    const CPlane& p = f->Rare->Planes[0];
    EXPECT_NEAR(std::fabs(p.b), 1.0f, 1e-5f);
    EXPECT_NEAR(p.b * 2 + p.d, 0.0f, 1e-5f);  // the plane holds the face
    EXPECT_EQ(endappreflect, 1);
    // In added-object mode the command says so and opens no dialog.
    ClearStandInLog();
    TOGGLE_ADDED = 1;
    RunCommand(666, 40155, 0);
    EXPECT_EQ(LastShown(), "You cannot apply this operation with added objects.");
    RunCommand(666, 40166, 0);
    EXPECT_EQ(LastShown(), "There is nothing to do with your selection.");
    TOGGLE_ADDED = 0;
    for (const std::string& line : StandInLog()) EXPECT_EQ(line.rfind("ReflectC", 0), std::string::npos) << line;
    // The reflection resets: the marks (40156), and the planes too (40166).
    RunCommand(666, 40156, 0);
    EXPECT_EQ(f->Faces[1].ref, 0);
    EXPECT_EQ(f->Rare->nPlanes, 1);
    RunCommand(666, 40166, 0);
    EXPECT_EQ(f->Rare->nPlanes, 0);
}

TEST_F(TextureAssign, DialogScopes)
{
    struct Case {
        int id;
        bool selection, tagged;
        int all, ground, whole;
    } const cases[] = {
        {40116, false, true, 0, 0, 0}, {40116, false, false, 1, 0, 0}, {40116, true, false, 1, 0, 1},
        {40117, false, false, 0, 0, 0}, {441, false, false, 1, 0, 1},  {40183, false, false, 0, 1, 0},
    };
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    for (const Case& c : cases) {
        TOGGLE_SELECTION = c.selection;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = c.tagged && f == 3;
        TAG_ALL = TAG_GROUND = TAG_WHOLE_SCENE = 7;
        RENDER_SELECTED_TEXTURE = 3;
        RunCommand(666, c.id, 0);
        EXPECT_EQ(TAG_ALL, c.all) << c.id;
        EXPECT_EQ(TAG_GROUND, c.ground) << c.id;
        EXPECT_EQ(TAG_WHOLE_SCENE, c.whole) << c.id;
        EXPECT_EQ(RENDER_SELECTED_TEXTURE, -1) << c.id;
    }
    TOGGLE_SELECTION = 0;
    // Without a current object: the message, no dialog.
    Scene.CurrentWorldObject = -1;
    ClearStandInLog();
    for (int id : {40116, 40117, 441, 40157, 234}) {
        Shown.clear();
        RunCommand(666, id, 0);
        ASSERT_FALSE(Shown.empty()) << id;
        EXPECT_EQ(LastShown(), "There is nothing to do with your selection.") << id;
    }
    for (const std::string& line : StandInLog()) EXPECT_EQ(line.rfind("TEXModifierC", 0), std::string::npos) << line;
    // The loaders choose texture or bump map.
    for (int id : {40118, 40082}) {
        RunCommand(666, id, 0);
        EXPECT_EQ(bumpload, id == 40118);
    }
    // 271 projects the previous object's texture onto the current one (editor/tool_projection.h).
    Scene.CurrentWorldObject = World(Box(vmake(3, 0, 0)));
    Scene.PreviousWorldObject = 0;
    tooltipmsgstr[0] = 0;
    const size_t shown = Shown.size();
    RunCommand(666, 271, 0);
    EXPECT_EQ(Shown.size(), shown);
    EXPECT_STREQ(tooltipmsgstr, "TEXTURE PROJECTION");
    // 234: no reflection mark, white vertices.
    o->Faces[2].ref = 1;
    o->Vertices[1].Diffuse.Init(0.5f, 0.2f, 0.1f, 0.3f);
    Scene.CurrentWorldObject = 0;
    RunCommand(666, 234, 0);
    EXPECT_EQ(o->Faces[2].ref, 0);
    EXPECT_EQ(o->Vertices[1].Diffuse.r, 1.0f);
    EXPECT_EQ(o->Vertices[1].Diffuse.a, 1.0f);
}

}  // namespace
