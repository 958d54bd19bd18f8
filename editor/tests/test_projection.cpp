// The mapping and texture projections between two objects, directly and as commands 276 and
// 271 (with 16777, the cache clearing, through the executor too).
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/tool_projection.h"
#include "editor/toolwindows.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/textureloader.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace projection_test {

using namespace memoryscene;

constexpr int FROM = 310, TO = 311;

// A 4 x 4 grid over (0, 0)-(4, 4) in the plane z, mapped over the unit square by its position
// (or all at (0, 0) when blank), of texture t.
CObject3D* Plane(float z, short t, bool blank = false) {
    CObject3D* o = MappedGrid(4, 4, t);
    o->Coo = vmake(0, 0, z);
    for (int i = 0; i < o->nVertices; i++)
        if (blank) o->Vertices[i].Map.Init(0, 0);
    o->Calculate();
    return o;
}

struct Projection : ::testing::Test {
    SavedEditorHooks saved;
    void (*savedInfo)(const char*) = POK_INFO;
    void SetUp() override {
        POK_INFO = POK_INFO_Editor;
        Clear();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        backup_undo = backup_undo_editor;
        backup_undo_replaced = backup_undo_replaced_editor;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        TAG_BUMP_TEXTURE = 0;
        str_Attention[0] = tooltipmsgstr[0] = 0;
        Slot(FROM, 64, true);
        Slot(TO, 32, false);
    }
    void TearDown() override {
        Clear();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        for (int s : {FROM, TO}) {
            Release(Scene.Textures[s]);
            Scene.TextureUpdate[s] = Scene.BumpUpdate[s] = 0;
        }
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        TAG_BUMP_TEXTURE = 0;
        ListUpdateTextures.Free();
        POK_INFO = savedInfo;
    }
    // A slot of side n: a pattern (red = column x 4, green = row x 4, blue 9) or grey; alpha 50.
    static void Release(InfoTexture& t) {
        for (unsigned char* p : {t.pixels, t.pixels512, t.png, t.jp2}) std::free(p);
        t = InfoTexture();
    }
    static void Slot(int s, int n, bool pattern) {
        InfoTexture& t = Scene.Textures[s];
        Release(t);
        t.used = 1;
        t.width = t.height = n;
        t.pixels = static_cast<unsigned char*>(std::malloc((size_t)n * n * 4));
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                unsigned char* p = t.pixels + ((size_t)y * n + x) * 4;
                p[0] = pattern ? (unsigned char)(x * 4) : 128;
                p[1] = pattern ? (unsigned char)(y * 4) : 128;
                p[2] = pattern ? 9 : 128;
                p[3] = 50;
            }
    }
};

TEST_F(Projection, MappingTakesTheNearestSourceAlongItsNormal) {
    CObject3D* target = Plane(1, TO, true);
    CObject3D* near = Plane(0, FROM);
    CObject3D* far = Plane(3, FROM);
    for (int i = 0; i < far->nVertices; i++) far->Vertices[i].Map.Init(0.9f, 0.9f);
    ProjectMapping(target, far);
    ProjectMapping(target, near);  // a second run: the nearer plane's mapping replaces the farther's
    for (int i = 0; i < target->nVertices; i++) {
        const CVertex& v = target->Vertices[i];
        EXPECT_NEAR(v.Map.x, v.Stok.x / 4, 1e-4f) << i;
        EXPECT_NEAR(v.Map.y, v.Stok.y / 4, 1e-4f) << i;
    }
    EXPECT_EQ(target->Modified, 1);
    // One run over both (merged into one source): per vertex the nearer hit wins.
    CObject3D* both = Plane(1, TO, true);
    CObject3D* pair[2] = {far, near};
    for (CObject3D* s : pair) ProjectMapping(both, s);
    EXPECT_NEAR(both->Vertices[6].Map.x, both->Vertices[6].Stok.x / 4, 1e-4f);
    // A face set chooses the faces; the tags end 1 for them, 0 for the others.
    CObject3D* chosen = Plane(1, TO, true);
    for (int k = 0; k < chosen->nFaces; k++) chosen->Faces[k].tag2 = k < 2;
    ProjectMapping(chosen, near);
    for (int k = 0; k < chosen->nFaces; k++) EXPECT_EQ(chosen->Faces[k].tag, k < 2 ? 1 : 0) << k;
    EXPECT_GT(chosen->Vertices[1].Map.x, 0);  // in the first square
    EXPECT_EQ(chosen->Vertices[24].Map.x, 0);  // the far corner is no face set's
    // A perpendicular source takes part in nothing.
    CObject3D* side = Plane(1, TO, true);
    CObject3D* wall = Plane(0, FROM);
    wall->Rot = vmake(90, 0, 0);
    wall->Calculate();
    ProjectMapping(side, wall);
    for (int i = 0; i < side->nVertices; i++) EXPECT_EQ(side->Vertices[i].Map.x, 0);
    for (CObject3D* o : {target, near, far, both, chosen, side, wall}) FreeObject(o);
}

TEST_F(Projection, TextureCopiesColoursKeepsAlphaAndClampsToTheSlot) {
    CObject3D* target = Plane(1, TO);
    CObject3D* source = Plane(0, FROM);
    PasteTexture3d(target, source);
    const InfoTexture& t = Scene.Textures[TO];
    // The same mapping on both: texel (x, y) of the 32-wide target takes the source's (2x, 2y).
    int matched = 0;
    for (int y = 1; y < 31; y++)
        for (int x = 1; x < 31; x++) {
            const unsigned char* p = t.pixels + ((size_t)y * 32 + x) * 4;
            EXPECT_EQ(p[3], 50);
            EXPECT_EQ(p[2], 9);
            matched += std::abs(p[0] - 8 * x) <= 4 && std::abs(p[1] - 8 * y) <= 4;
        }
    EXPECT_GT(matched, 30 * 30 * 9 / 10);
    EXPECT_EQ(Scene.TextureUpdate[TO].load(), 1);
    EXPECT_EQ(Scene.BumpUpdate[TO].load(), 0);
    // Bump mode: the pixels are written all the same, the bump map flagged.
    Scene.TextureUpdate[TO] = 0;
    TAG_BUMP_TEXTURE = 1;
    PasteTexture3d(target, source);
    EXPECT_EQ(Scene.BumpUpdate[TO].load(), 1);
    EXPECT_EQ(Scene.TextureUpdate[TO].load(), 0);
    // Mapping outside the unit square writes the slot's edge texels; a source slot without
    // pixels changes nothing.
    for (int i = 0; i < target->nVertices; i++) target->Vertices[i].Map.x += 2;
    Slot(TO, 32, false);
    PasteTexture3d(target, source);
    EXPECT_NE(t.pixels[(5 * 32 + 31) * 4 + 2], 128);
    EXPECT_EQ(t.pixels[(5 * 32 + 10) * 4 + 2], 128);
    Slot(TO, 32, false);
    std::free(Scene.Textures[FROM].pixels);
    Scene.Textures[FROM].pixels = nullptr;
    PasteTexture3d(target, source);
    for (int k = 0; k < 32 * 32; k++) ASSERT_EQ(t.pixels[k * 4], 128);
    FreeObject(target);
    FreeObject(source);
}

TEST_F(Projection, CommandsCheckTheirOperands) {
    const int target = World(Plane(1, TO, true));
    const int source = World(Plane(0, FROM));
    // The same object twice: the message, nothing else.
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = target;
    RunCommand(666, 276, 0);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    EXPECT_EQ(Scene.WorldObjects[target]->Vertices[6].Map.x, 0);
    str_Attention[0] = 0;
    Scene.PreviousWorldObject = source;
    RunCommand(666, 276, 0);
    EXPECT_STREQ(tooltipmsgstr, "MAPPING PROJECTION");
    EXPECT_STREQ(str_Attention, "");
    const CVertex& v = Scene.WorldObjects[target]->Vertices[6];
    EXPECT_NEAR(v.Map.x, v.Stok.x / 4, 1e-4f);
    // 271: a missing source is silent; then the texture comes across.
    Scene.PreviousWorldObject = 7;
    RunCommand(666, 271, 0);
    EXPECT_STREQ(str_Attention, "");
    EXPECT_EQ(Scene.Textures[TO].pixels[(10 * 32 + 10) * 4], 128);
    Scene.PreviousWorldObject = source;
    RunCommand(666, 271, 0);
    EXPECT_STREQ(tooltipmsgstr, "TEXTURE PROJECTION");
    EXPECT_NE(Scene.Textures[TO].pixels[(10 * 32 + 10) * 4], 128);
    // 16777 on an empty cache folder: the report.
    char saved[sizeof TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES];
    std::memcpy(saved, TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof saved);
    char dir[] = "/tmp/kestomar-cachecmd-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof saved, "%s/", dir);
    RunCommand(666, 16777, 0);
    EXPECT_STREQ(str_Attention, "Texture cache of 0.000 Mo deleted.");
    std::memcpy(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, saved, sizeof saved);
    rmdir(dir);
}

}  // namespace projection_test
