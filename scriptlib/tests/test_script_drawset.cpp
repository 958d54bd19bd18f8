// The scripts' draw set on the stencil frame's scene (a box, added object `box`, over a floor,
// world object 0): what each selection, placement and shader built-in leaves in the registers,
// the refusals, and the draw of a selected object with a slot shader where its matrix places it.
// KESTOMAR_TEST_SHOTS=DIR keeps the shot.
#include "effects/tests/textcheck.h"
#include "image/png.h"
#include "core/framestate.h"
#include "scriptlib/script_fxmeshes.h"
#include "animation/bones/keyslots.h"
#include "render/textures.h"
#include "scriptlib/tests/bonetrees.h"
#include "shader/parameters.h"
#include "shader/vertexprogram.h"
#include "scene/secondary.h"
#include "scene/vertexbuffers.h"
#include "scene/tests/framescene.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A slot effect of the normal vertex format painting what it covers the colour COL.
const char* const FLAT =
    "[DEFINES]\n\tMATRIX WVP;\n\tPSVECTOR COL;\n[TECHNIQUE] Model3\n[PASS0]\n"
    "\t[POSITION]\n\t\toPos = iPos *4 WVP;\n\t[SHADER]\n\t\tOut.rgb = COL.xyz;\n\t\tOut.a = 1.0;\n"
    "\t[RENDER_STATE]\n\t\tBlend False\n[END]\n";

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) q += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    return q + "\"";
}

// Statements that compile FLAT into slot 0 through the global src.
std::string flatShader() {
    std::string lines = "strcpy(src, \"\");\n";
    const std::string text = FLAT;
    for (size_t at = 0; at < text.size(); at += 100)
        lines += "strncpy(tmp, src, 9999, " + quoted(text.substr(at, 100)) + ", 9999);\nstrcpy(src, tmp);\n";
    return lines + "createShaderFromStringNormal(0, src);\n";
}

const char* const GLOBALS = "char src[4096];\nchar tmp[4096];\nint r;\nint r2;\nfloat f;\nmatrix m;\n";
// The shader function of the draws: the device's matrices and a red colour.
const char* const RED = "void red()\n{\nsetWorldViewProj(0, \"WVP\");\nsetVectorXYZ(0, \"COL\", 1, 0, 0);\n}\n";

struct ScriptDrawSet : StencilFrame {
    ZOR* kept = nullptr;
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        Pass(false, nullptr, nullptr);
        kept = ActualScene;
        ActualScene = z.get();
        ResetDrawSetRegisters();
    }
    void TearDown() override {
        z->clean_shaders();
        ResetDrawSetRegisters();
        ActualScene = kept;
        StencilFrame::TearDown();
    }
    // The LOOP body run once in a program with GLOBALS and the function red; its error.
    std::unique_ptr<Program> program;
    std::string run(const std::string& body) {
        InitTranslate();
        program = std::make_unique<Program>();
        const std::vector<std::string> m = CompileSceneScript(program.get(), std::string(GLOBALS) + RED + ScriptWithLoop("", body));
        if (!m.empty()) return "compile: " + m[0];
        testing::internal::CaptureStdout();
        RunSceneScript(program.get(), 1);
        testing::internal::GetCapturedStdout();
        return TakeScriptError();
    }
    Variable& global(const char* name) { return program->globals[program->FindGlobal(name)]; }
};

}  // namespace

TEST_F(ScriptDrawSet, SelectionsPlacementAndShaderRegisters) {
    char b[128];
    // Special selections, each clearing the shader.
    struct Special {
        const char* call;
        int wo;
    };
    for (const Special& s : {Special{"drawAddedSet3DText()", -777}, Special{"drawAddedSet3DTextEdges(0)", -778},
                             Special{"drawAddedSet3DTextEdges(2)", -779}, Special{"drawAddedSetVolum()", -666},
                             Special{"drawAddedSetMetaball()", -999}}) {
        DA_ns = 5;
        DA_TreeWO = 1;
        ASSERT_EQ(run(std::string("r = ") + s.call + ";\n"), "") << s.call;
        EXPECT_EQ(DA_wo, s.wo) << s.call;
        EXPECT_EQ(DA_ns, -1) << s.call;
        EXPECT_EQ(DA_TreeWO, 0) << s.call;
        EXPECT_EQ(DA_CloneSecondary, -1) << s.call;
    }
    // No voxel object: refused.
    EXPECT_EQ(run("r = drawAddedSetVoxel();\n"), "No voxel calculated");
    // Added and world selections and their range errors, the previous selection kept whole.
    std::snprintf(b, sizeof b, "r = drawAddedSetWOEdges(%d);\n", box);
    ASSERT_EQ(run(b), "");
    EXPECT_EQ(DA_wo, box);
    EXPECT_EQ(DA_EdgesWO, 1);
    std::snprintf(b, sizeof b, "r = drawAddedSetWO(%d);\n", z->NbAddedObjects);
    EXPECT_EQ(run(b), "Number of -Additionnals- is overpassed.");
    EXPECT_EQ(global("r").intValue, 0);
    EXPECT_EQ(DA_wo, box);
    EXPECT_EQ(DA_EdgesWO, 1);
    EXPECT_EQ(run("r = drawTreeSetWO(7);\n"), "Number of -World Objects- is overpassed.");
    EXPECT_EQ(run("r = drawMainSceneAddedSetWO(-3);\n"), "Number of -Additionnals- is overpassed.");
    ASSERT_EQ(run("r = drawWorldSetWO(0);\nr2 = drawCloneGetType();\n"), "");
    EXPECT_EQ(DA_WorldWO, 1);
    EXPECT_EQ(DA_EdgesWO, 0);
    EXPECT_EQ(global("r2").intValue, -1);
    // A clone whose world object does not exist: its number is written all the same.
    z->Clones[9].Type = 0;
    z->Clones[9].WO = 40;
    EXPECT_EQ(run("r = drawCloneSetWO(9);\n"), "Number of -World Objects- is overpassed.");
    EXPECT_EQ(DA_wo, 9);
    EXPECT_EQ(DA_CloneWO, 0);
    EXPECT_EQ(run("r = drawCloneSetWO(16384);\n"), "Parameters not initialized.");
    EXPECT_EQ(DA_wo, 9);
    z->Clones[9].Type = 2;
    z->Clones[9].WO = (int16_t)box;
    z->Clones[9].Position = vmake(4, 5, 6);
    z->Clones[9].Scale = vmake(2, 2, 2);
    z->Clones[9].Rotation = vmake(0, 90, 0);
    ASSERT_EQ(run("r = drawCloneSetWO(9);\nr2 = drawCloneGetType();\n"), "");
    EXPECT_EQ(global("r2").intValue, 2);
    EXPECT_EQ(DA_coo.z, 6.0f);
    EXPECT_EQ(DA_scl.x, 2.0f);
    EXPECT_EQ(DA_rot.y, 90.0f);
    // Secondary selections: an empty slot keeps its number; a slot past the table is refused.
    ASSERT_EQ(run("r = drawSecondaryAddedSetWO(12, 3);\n"), "");
    EXPECT_EQ(global("r").intValue, 0);
    EXPECT_EQ(DA_CloneSecondary, 12);
    EXPECT_EQ(DA_wo, 3);
    EXPECT_EQ(run("r = drawSecondaryCloneSetWO(8192, 0);\n"), "Parameters not initialized.");
    EXPECT_EQ(DA_CloneSecondary, 12);

    // The placement matrix: scaled, turned, then moved; before any scale its 3 x 3 part is zero.
    ResetDrawSetRegisters();
    ASSERT_EQ(run("r = drawAddedCalculateMatrix();\n"), "");
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(DA_mat.m[i][j], 0.0f) << i << j;
    ASSERT_EQ(run("r = drawAddedSetScale(2, 2, 2);\nr = drawWorldSetPosition(1, 2, 3);\nr = drawTreeCalculateMatrix();\n"), "");
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_FLOAT_EQ(DA_mat.m[i][j], i == j ? (i < 3 ? 2.0f : 1.0f) : i == 3 ? 1.0f + j : 0.0f);
    // Moving a matrix between script and engine transposes it (translation in elements 3, 7, 11).
    std::snprintf(b, sizeof b, "r = getMatrixAnimAdded(%d, m);\nr = drawAddedSetMatrix(m);\n", box);
    z->AddedObjects[box]->MatrixObj.Id();
    z->AddedObjects[box]->MatrixObj.Translation(7, 8, 9);
    ASSERT_EQ(run(b), "");
    EXPECT_EQ(global("m").floatData[3], 7.0f);
    EXPECT_EQ(global("m").floatData[11], 9.0f);
    EXPECT_EQ(DA_mat.m[3][1], 8.0f);
    EXPECT_EQ(run("r = drawAddedPropMatrix(3);\n"), "Parameters not initialized.");
    EXPECT_EQ(run("r = drawAddedAnimMatrix(99);\n"), "Number of -Additionnals- is overpassed.");

    // Shader choice: refused slots without a message, an empty slot chooses nothing, a function
    // that is not one refused.
    std::snprintf(b, sizeof b, "r = drawAddedSetWO(%d);\n", box);
    struct Choice {
        std::string body;
        const char* error;
        int result, ns;
    };
    const Choice choices[] = {
        {"r = drawAddedSetShader(64, \"red\");\n", "", -1, -1},
        {"r = drawAddedSetShader(-1, \"red\");\n", "", -1, -1},
        {"r = drawAddedSetShader(3, \"red\");\n", "", 0, -1},
        {flatShader() + "r = drawAddedSetShader(0, \"blue\");\n", "Function not referenced.", -1, -1},
        {flatShader() + "r = drawAddedSetShaderPtr(0, 65535);\n", "Function not referenced.", -1, -1},
        {flatShader() + "r = drawAddedSetShaderPtr(0, 65536);\n", "", 0, 0},
        {flatShader() + "r = drawCloneSetShader(0, \"red\");\n", "", 0, 0},
    };
    for (const Choice& c : choices) {
        z->clean_shaders();
        ASSERT_EQ(run(b), "");
        EXPECT_EQ(run(c.body), c.error) << c.body;
        EXPECT_EQ(global("r").intValue, c.result) << c.body;
        EXPECT_EQ(DA_ns, c.ns) << c.body;
    }
    // 65536 is the program's first function.
    ASSERT_NE(DA_shader, nullptr);
    ASSERT_NE(program->functions, nullptr);
    EXPECT_EQ(DA_shader, program->functions);
}

// An added object drawn by the draw set with a slot shader lands where DA_mat places it; a
// selection followed by the draw without a shader draws nothing.
TEST_F(ScriptDrawSet, TheDrawPutsTheSelectionWhereItsMatrixPlacesIt) {
    char b[512];
    std::snprintf(b, sizeof b,
                  "r = drawAddedSetWO(%d);\nr = drawAddedSetScale(1, 1, 1);\nr = drawAddedSetPosition(6, 0, 3);\n"
                  "r = drawAddedCalculateMatrix();\nr = drawAddedSetShader(0, \"red\");\nr = drawAddedDraw();\n"
                  "r = drawAddedSetWO(%d);\nr2 = drawAddedDraw();\n",
                  box, box);
    ASSERT_EQ(run(flatShader()), "");
    ASSERT_NE(z->UserShaders[0], nullptr);
    std::vector<unsigned char> rgba;
    Render.BEGIN();
    Render.SetParams(9, 20);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    const std::string error = run(b);
    Render.Flush();
    glFinish();
    rgba = gltest_read_rgba(0, 0, W, H);
    Render.END();
    ASSERT_EQ(error, "");
    EXPECT_EQ(global("r2").intValue, 0);
    KeepShot(rgba, "drawset");
    Render.LoadWorldMatrixId();
    const CVector centre = vscale(vadd(BOX_LO, BOX_HI), 0.5f);
    const long moved = WindowPixel(vadd(centre, vmake(6, 0, 3)));
    const long home = WindowPixel(centre);
    ASSERT_GE(moved, 0);
    ASSERT_GE(home, 0);
    EXPECT_GT(rgba[4 * (size_t)moved], 200);
    EXPECT_LT(rgba[4 * (size_t)moved + 1], 50);
    EXPECT_LT(rgba[4 * (size_t)home], 20);
    int red = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) red += rgba[i] > 200;
    EXPECT_GT(red, 300);
}

// The effect meshes: their texts pass both judges; the shock wave's ring lies between its two
// radii (Scale.x Scale.y inside, 4 Scale.x Scale.y outside), the bubble and the smoke show where
// they are placed, each drawn blended over what is there.
TEST_F(ScriptDrawSet, EffectMeshesDrawWhereTheyArePlaced) {
    EXPECT_EQ(CheckEffectText("bubble", script_eff_bubble), "");
    EXPECT_EQ(CheckEffectText("smoke", script_eff_smoke), "");
    EXPECT_EQ(CheckEffectText("shock wave", script_eff_wave), "");
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    Render.CreateTexture(1100, 4, white.data(), 4, 0);
    Camera = EYE;
    const std::string globals = "vector p;\nvector s;\nvector r;\nvector amb;\nvector col;\n";
    const std::string common = "amb.x = 0;\namb.y = 0;\namb.z = 0;\ncol.x = 1;\ncol.y = 1;\ncol.z = 1;\n";
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"wave", common + "p.x = 0;\np.y = 0;\np.z = 0;\ns.x = 1;\ns.y = 1.5;\ns.z = 1;\nr.x = 0;\nr.y = 0;\nr.z = 0;\n"
                          "fxDrawChocWave(p, s, r, amb, col, 1.0, 1100);\n"},
        {"bubble", common + "p.x = -4;\np.y = -3;\np.z = 2;\nfxDrawBubble(p, 1.5, r, amb, col, 1.0, 1100);\n"},
        {"smoke", common + "p.x = 4;\np.y = -3;\np.z = 2;\ns.x = 0.5;\ns.y = 3;\ns.z = 0;\nfxDrawSmoky(p, s, r, amb, col, 1.0, 1100);\n"},
    };
    for (const Case& c : cases) {
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        program = std::make_unique<Program>();
        InitTranslate();
        const std::vector<std::string> m = CompileSceneScript(program.get(), ScriptWithLoop(globals, c.body));
        ASSERT_TRUE(m.empty()) << m[0];
        RunSceneScript(program.get(), 1);
        Render.Flush();
        glFinish();
        const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        Render.END();
        ASSERT_EQ(TakeScriptError(), "") << c.name;
        KeepShot(rgba, c.name);
        Render.LoadWorldMatrixId();
        auto lit = [&](CVector p) {
            const long i = WindowPixel(p);
            return i >= 0 && rgba[4 * (size_t)i] > 100;
        };
        int any = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) any += rgba[i] > 100;
        EXPECT_GT(any, 50) << c.name;
        if (std::string(c.name) == "wave") {
            for (CVector p : {vmake(3.5f, 0, 0), vmake(-3.5f, 0, 0), vmake(0, 0, 4.5f), vmake(0, 0, -2.5f)}) EXPECT_TRUE(lit(p)) << p.x << " " << p.z;
            for (CVector p : {vmake(0.7f, 0, 0), vmake(0, 0, 0.7f), vmake(6.8f, 0, 0), vmake(0, 0, -6.8f)}) EXPECT_FALSE(lit(p)) << p.x << " " << p.z;
        } else if (std::string(c.name) == "bubble") {
            EXPECT_TRUE(lit(vmake(-4, -3, 2)));
            EXPECT_FALSE(lit(vmake(4, -3, 2)));
        }
    }
}

// A clone of a secondary scene drawn by the draw set takes that scene's textures: the scene in
// slot 5 holds a cube and a clone of it, its texture 0 green in its own container, while the
// device's own texture 0 is not; the drawn clone is green, and afterwards the device's own
// containers are current again. An empty slot gives -1 and changes no container.
TEST_F(ScriptDrawSet, ASecondarySceneCloneShowsThatScenesTexture) {
    const char* const TEXTURED =
        "[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX WVP;\n[TECHNIQUE] Model3\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 WVP;\n"
        "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n\t[SHADER]\n\t\tt = coord(Tex0);\n\t\tOut = sample(0,t.xy);\n"
        "\t\tOut.a = 1.0;\n\t[RENDER_STATE]\n\t\tBlend False\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n[END]\n";
    std::vector<unsigned char> green(4 * 4 * 4, 0);
    for (size_t i = 0; i < green.size(); i += 4) green[i + 1] = green[i + 3] = 255;
    CTextureAPIContainer* own = Render.Textures;
    SecondaryScene* s = new SecondaryScene;
    ZOR* other = new ZOR;
    s->Scene = other;
    other->RenderDevice = &Render;
    CObject3D* cube = new CObject3D;
    cube->Cube(2, 2, 2);
    for (int v = 0; v < cube->nVertices; v++) cube->Vertices[v].Diffuse.Init(1, 1, 1, 1);
    for (int f = 0; f < cube->nFaces; f++) cube->Faces[f].nT = 0;
    other->AddedObjects[0] = cube;
    other->NbAddedObjects = 1;
    other->AddedVB[0] = Render.CreateMultiGroupFrom(cube, VB_ADDED);
    ASSERT_NE(other->AddedVB[0], nullptr);
    other->resetClone(0);
    other->Clones[0].Type = 2;
    other->Clones[0].WO = 0;
    other->Clones[0].Position = vmake(-5, -1.5f, 3);
    other->Clones[0].Scale = vmake(1, 1, 1);
    other->Clones[0].Rotation = vmake(0, 0, 0);
    other->NbClones = 1;
    CTextureAPIContainer* theirs = new CTextureAPIContainer;
    theirs->init(&Render);
    theirs->create(0, 4, 4, green.data(), 4, 4, 1);
    s->TextureContainer = theirs;
    SCENES[5] = s;
    std::string body = "r = drawSecondaryCloneSetWO(5, 0);\nr = drawCloneCalculateMatrix();\nr = drawCloneSetShader(0, \"tex\");\n"
                       "r = drawCloneDraw();\nr2 = drawSecondaryCloneSetWO(6, 0);\nr2 = drawCloneSetShader(0, \"tex\");\n"
                       "r2 = drawCloneDraw();\n";
    std::string src = "strcpy(src, \"\");\n";
    const std::string text = TEXTURED;
    for (size_t at = 0; at < text.size(); at += 100)
        src += "strncpy(tmp, src, 9999, " + quoted(text.substr(at, 100)) + ", 9999);\nstrcpy(src, tmp);\n";
    src += "createShaderFromStringNormal(0, src);\n";
    InitTranslate();
    program = std::make_unique<Program>();
    const std::vector<std::string> m = CompileSceneScript(
        program.get(), std::string(GLOBALS) + "void tex()\n{\nsetWorldViewProj(0, \"WVP\");\nsetShaderTexture(0, \"Tex\", 0);\n}\n" +
                           ScriptWithLoop("", src + body));
    ASSERT_TRUE(m.empty()) << m[0];
    Render.BEGIN();
    Render.SetParams(9, 20);
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    RunSceneScript(program.get(), 1);
    Render.Flush();
    glFinish();
    const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
    Render.END();
    EXPECT_EQ(TakeScriptError(), "");
    EXPECT_EQ(global("r").intValue, 0);
    EXPECT_EQ(global("r2").intValue, -1);
    EXPECT_EQ(Render.Textures, own);
    Render.LoadWorldMatrixId();
    const long at = WindowPixel(vmake(-5, -1.5f, 3));
    ASSERT_GE(at, 0);
    EXPECT_GT(rgba[4 * (size_t)at + 1], 200);
    EXPECT_LT(rgba[4 * (size_t)at], 60);
    // The run's stop freed the secondary scene with its scene object and containers.
    EXPECT_EQ(SCENES[5], nullptr);
    Render.SetTextureContainer(own);
}

// A clone of kind 0 (a world object posed by its tree) uploads exactly its tree's n "PALETTE"
// entries: entries 0 to n - 1 are the tree's palette times DA_mat, entry n is not written.
TEST_F(ScriptDrawSet, ABonedCloneUploadsItsTreesPaletteEntries) {
    const std::string skinned =
        "[DEFINES]\n\tMATRIX VIEWPROJ;\n\tMATRIX PALETTE[192];\n\tPSCONST red=1.0,0.0,0.0,1.0;\n[TECHNIQUE] Model3\n[PASS0]\n"
        "\t[POSITION]\n\t\tpos = iPos *4 PALETTE[iWIndices.x];\n\t\toPos = pos *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = red;\n[END]\n";
    CObject3D* body = new CObject3D;
    body->Cube(1, 1, 1);
    for (int v = 0; v < body->nVertices; v++) {
        for (int k = 0; k < 4; k++) body->Vertices[v].Index[k] = 0;
        body->Vertices[v].Diffuse.Init(1, 0, 0, 0);
    }
    const int w = z->NbWorldObjects++;
    z->WorldObjects[w] = body;
    CTree* t = BoneTree({vmake(0, 0, 0), vmake(0, -1, 0), vmake(0, -2, 0)}, {-1, 0, 1});
    t->Skinned = 1;
    ResetKey(t, 0);
    z->WorldTrees[w] = t;
    z->CalculateBonesDrawingVertexBuffer(w);
    ASSERT_NE(z->WorldBonesVB[w], nullptr);
    z->resetClone(2);
    z->Clones[2].Type = 0;
    z->Clones[2].WO = (int16_t)w;
    z->Clones[2].Key1 = z->Clones[2].Key2 = 0;
    z->Clones[2].T = 0.0f;
    std::string src = "strcpy(src, \"\");\n";
    for (size_t at = 0; at < skinned.size(); at += 100)
        src += "strncpy(tmp, src, 9999, " + quoted(skinned.substr(at, 100)) + ", 9999);\nstrcpy(src, tmp);\n";
    src += "createShaderFromStringTree(0, src);\n";
    ASSERT_EQ(run(src), "");
    ASSERT_NE(z->UserShaders[0], nullptr);
    DA_mat.Id();
    // Every entry first set to a matrix no palette holds.
    CMatrix mark;
    mark.Diag(7, 7, 7, 7);
    for (int i = 0; i < 192; i++) z->UserShaders[0]->setMatrixArrayElement("PALETTE", i, mark);
    Render.BEGIN();
    Render.SetParams(9, 20);
    const std::string error = run("r = drawCloneSetWO(2);\nr = drawCloneSetShader(0, \"red\");\nr = drawCloneDraw();\n");
    Render.Flush();
    glFinish();
    Render.END();
    ASSERT_EQ(error, "");
    EXPECT_EQ(global("r").intValue, 0);
    const CProgramParameter* palette = nullptr;
    for (CElement<CProgramParameter>* e = z->UserShaders[0]->Program->parameters.first; e; e = e->next)
        if (std::string(e->data.Name) == "PALETTE") palette = &e->data;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->MatrixArray[3].m[0][0], 7.0f);
    EXPECT_EQ(palette->MatrixArray[191].m[3][3], 7.0f);
    t->MatrixPalette();
    for (int i = 0; i < 3; i++)
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(palette->MatrixArray[i].m[r][c], t->Palette[i].m[r][c]) << i;
    z->WorldTrees[w] = nullptr;
    DeleteSceneTree(t);
}
