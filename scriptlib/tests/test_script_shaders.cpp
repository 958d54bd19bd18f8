// The scripts' shader slots on the headless context: made from texts and files (the scene's own
// file first), refused slot numbers, compile failures with their log, the slots' names, kinds and
// sharing count; the values the setters remember and publish; the recompile of a slot drawing the
// picture its remembered values gave; and no reference left to a freed slot's effect.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "effects/tests/textcheck.h"
#include "mesh/object3d.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_callbacks.h"
#include "scriptlib/script_fsr.h"
#include "script/fonction.h"
#include "scriptlib/script_shaders.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A quads effect (vertex format given by its kind) painting every pixel the colour COL.
const char* const COLOUR_BODY =
    "[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX PROJ;\n\tPSVECTOR COL;\n[TECHNIQUE] Model3\n[PASS0]\n"
    "\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n"
    "\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n\t[SHADER]\n\t\tOut.rgb = COL.xyz;\n\t\tOut.a = 1.0;\n"
    "\t[RENDER_STATE]\n\t\tBlend False\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n[END]\n";

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '\n') q += "\\n";
        else if (c == '\t') q += "\\t";
        else if (c == '"') q += "\\\"";
        else q += c;
    }
    return q + "\"";
}

// Statements that leave `text` in the global char src[4096] (declared by SRC), in pieces short
// enough for the script's statements; tmp is their scratch.
const char* const SRC = "char src[4096];\nchar tmp[4096];\n";
std::string intoSrc(const std::string& text) {
    std::string lines = "strcpy(src, \"\");\n";
    for (size_t at = 0; at < text.size(); at += 100)
        lines += "strncpy(tmp, src, 9999, " + quoted(text.substr(at, 100)) + ", 9999);\nstrcpy(src, tmp);\n";
    return lines;
}

int publishedValues = 0, publishedGlobals = 0;
std::string lastPublished;

struct ShaderSlots : GLTest {
    std::unique_ptr<ZOR> owned{new ZOR};
    ZOR* kept = nullptr;
    C3DAPIBASE* keptApi = nullptr;
    int keptDevice = 0;
    char keptFolder[1024] = "", keptParent[1024] = "";
    std::string folder;
    void SetUp() override {
        GLTest::SetUp();
        C3DAPIBASE& R = Render;
        keptDevice = R.DeviceObjectsCreated;
        // The device's objects are made once for the process (the context keeps them, a second
        // start would lose the first's buffers); the other tests see the device as they left it.
        if (!R.DeviceObjectsCreated && R.WorkBuffers[0].nVertices == 0) {
            ASSERT_EQ(R.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        }
        R.DeviceObjectsCreated = 1;
        R.WindowWidth = WIDTH;
        R.WindowHeight = HEIGHT;
        keptApi = TheClass3DAPI;
        TheClass3DAPI = &R;
        kept = ActualScene;
        ActualScene = owned.get();
        char t[] = "/tmp/kestomar_shaders_XXXXXX";
        if (mkdtemp(t)) folder = t;
        std::snprintf(keptFolder, sizeof keptFolder, "%s", the_name_of_the_bisounours);
        std::snprintf(keptParent, sizeof keptParent, "%s", parentdir);
        std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s/", folder.c_str());
        std::snprintf(parentdir, sizeof parentdir, "%s", folder.c_str());
        SCRIPT_ALLOWED_DIRS.push_back(folder);
        publishedValues = publishedGlobals = 0;
        AddShaderVariablePublic = [](int slot, const char* name, float x, float y, float z, float w) {
            char line[160];
            std::snprintf(line, sizeof line, "%d %s %g %g %g %g", slot, name, x, y, z, w);
            lastPublished = line;
            return ++publishedValues;
        };
        AddIntVariablePublic = [](Variable* v) { publishedGlobals += v->type == VAR_INT; };
        AddFloatVariablePublic = [](Variable* v) { publishedGlobals += v->type == VAR_FLOAT; };
        PUBLIC_VARIABLES = 0;
        FSRSampleLevel0 = FSRSampleLevel1 = 0;
        last_shader_cloned = 0;
    }
    void TearDown() override {
        owned->clean_shaders();
        owned->Clean();
        ActualScene = kept;
        TheClass3DAPI = keptApi;
        Render.ShaderSharing = 0;
        Render.DeviceObjectsCreated = keptDevice;
        AddShaderVariablePublic = nullptr;
        AddIntVariablePublic = AddFloatVariablePublic = nullptr;
        SCRIPT_ALLOWED_DIRS.pop_back();
        std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s", keptFolder);
        std::snprintf(parentdir, sizeof parentdir, "%s", keptParent);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        GLTest::TearDown();
    }
    void file(const char* name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
    // The pixel (r, g, b) at the window's centre after a full-window quad drawn with effect e.
    std::vector<int> drawn(CVertexBuffer* e) {
        C3DAPIBASE& R = Render;
        R.SetParams(9, SURFACE_WINDOW);
        R.SetViewport(0, 0, WIDTH, HEIGHT);
        R.BEGIN();
        R.ClearVideoAndZBuffer(0, 0, 0, 1);
        R.SetParams(1, 0);
        R.SetOverClassQuadEffect(e);
        R.Quad(0, 0, (float)WIDTH, (float)HEIGHT, 0, 0, 1, 1, 1, 1, 1, 1);
        R.SetOverClassQuadEffect(nullptr);
        R.SetParams(1, 1);
        const std::vector<unsigned char> px = gltest_read_rgba(WIDTH / 2, HEIGHT / 2, 1, 1);
        R.END();
        return {px[0], px[1], px[2]};
    }
};

}  // namespace

// Slot numbers, names, kinds, occupied slots and the texts behind each kind's header.
TEST_F(ShaderSlots, SlotsFromTexts) {
    const std::string body = "src";
    const struct {
        std::string call;
        int answer;
        const char* error;
        int slot;  // the slot that must hold an effect afterwards, -1 none
        const char* name;
    } cases[] = {
        {"r = createShaderFromStringQuads(-1, " + body + ");\n", -1, "Error not a shader.", -1, ""},
        {"r = createShaderFromStringQuads(64, " + body + ");\n", -1, "Error not a shader.", -1, ""},
        {"r = createShaderFromStringQuads(63, " + body + ");\n", 1, "", 63, "ShaderString63"},
        // Kind -1: the text declares its own vertex format.
        {intoSrc(std::string(ShaderKindHeader(55)) + COLOUR_BODY) + "r = createShaderFromString(3, src);\n", 1, "", 3,
         "ShaderString3"},
        {"r = createShaderFromStringQuads(3, " + body + ");\nr = createShaderFromStringQuads(3, \"nonsense\");\n", -1,
         "Error shader already created.", 3, "ShaderString3"},
        {"r = freeShader(5);\n", -1, "Error shader not loaded.", -1, ""},
        {"r = freeAllShaders();\n", 0, "", -1, ""},
        {"r = createShaderFromStringQuads(7, " + body + ");\nr = freeShader(7);\n", 0, "", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ScriptLoopRuns runs;
        const std::string call = c.call.find("strcpy(src") == std::string::npos ? intoSrc(COLOUR_BODY) + c.call : c.call;
        EXPECT_EQ(runs.run(std::string(SRC) + "int r;\n", call), c.error);
        EXPECT_EQ(runs.global("r").intValue, c.answer);
        for (int n = 0; n < 64; n++) EXPECT_EQ(owned->UserShaders[n] != nullptr, n == c.slot) << n;
        if (c.slot >= 0) {
            EXPECT_STREQ(owned->UserShaderNames[c.slot], c.name);
            EXPECT_EQ(owned->UserShaderKinds[c.slot], -1);  // texts record no kind
        }
        owned->clean_shaders();
    }
}

// Files: the scene's own file before the folder's, the name kept whole, the kind recorded, the
// full path of a missing file, the sharing count, a compile failure's first line and its log.
TEST_F(ShaderSlots, SlotsFromFiles) {
    file("col.fx", COLOUR_BODY);
    file("same.fx", COLOUR_BODY);
    file("broken.fx", "[DEFINES]\n\tMATRIX PROJ;\n[TECHNIQUE] Model3\n[PASS0]\n\t[SHADER]\n\t\tOut = undefined_thing(;\n[END]\n");
    const std::string broken = "[DEFINES]\n\tMATRIX PROJ;\n[TECHNIQUE] Model3\n[PASS0]\n\t[SHADER]\n\t\tOut = undefined_thing(;\n[END]\n";
    file("both.fx", broken);
    ZORFile* inside = owned->InsideFiles.InsertLast();
    std::memset(inside, 0, sizeof *inside);
    std::snprintf(inside->name, sizeof inside->name, "%s", "both.fx");
    inside->data = strdup(COLOUR_BODY);
    inside->size = (int)std::strlen(inside->data);

    ScriptLoopRuns runs;
    // The scene's own both.fx compiles, the folder's would not: the scene's is the one read.
    std::string error = runs.run("int r;\n", "r = createShaderQuads(0, \"both.fx\");\n");
    EXPECT_EQ(error, "");
    EXPECT_NE(owned->UserShaders[0], nullptr);
    owned->clean_shaders();
    std::free(inside->data);  // the list frees its records, not their bytes
    owned->InsideFiles.Free();

    Render.ShaderSharing = 1;
    EXPECT_EQ(runs.run("int r;\nint k;\nint l;\n",
                       "r = createShaderQuads(0, \"col.fx\");\nr = r + createShaderQuads(1, \"same.fx\");\n"
                       "k = shaderSystemClonedNumber();\nl = shaderSystemClonedNumber();\n"),
              "");
    EXPECT_EQ(runs.global("r").intValue, 2);
    EXPECT_EQ(runs.global("k").intValue, 1);  // the second shares the first's program
    EXPECT_EQ(runs.global("l").intValue, 0);
    EXPECT_STREQ(owned->UserShaderNames[1], "same.fx");
    EXPECT_EQ(owned->UserShaderKinds[1], 55);
    owned->clean_shaders();
    Render.ShaderSharing = 0;

    const std::string missing = "Error file " + folder + "/missing.fx not found.";
    EXPECT_EQ(runs.run("int r;\n", "r = createShaderNormal(2, \"missing.fx\");\n"), missing);
    EXPECT_EQ(runs.global("r").intValue, -1);

    error = runs.run("int r;\n", "r = createShaderQuads(4, \"broken.fx\");\n");
    ASSERT_EQ(error.rfind("Can not compile shader: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);  // the first line only
    std::ifstream in(folder + "/shader_debug.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(error.substr(std::strlen("Can not compile shader: "))), std::string::npos);
    EXPECT_EQ(owned->UserShaders[4], nullptr);

    // A name past the field is cut to its 127 characters in the slot's name.
    const std::string longName(130, 'a');
    file(longName.c_str(), COLOUR_BODY);
    EXPECT_EQ(runs.run("int r;\n", "r = createShaderQuads(5, \"" + longName + "\");\n"), "");
    EXPECT_EQ(std::string(owned->UserShaderNames[5]), longName.substr(0, 127));
}

// The sharpening levels go with the effects made after FSRShader; other levels change nothing.
TEST_F(ShaderSlots, SharpeningLevelsOfNewEffects) {
    ScriptLoopRuns runs;
    EXPECT_EQ(runs.run(std::string(SRC) + "int r;\n",
                       intoSrc(COLOUR_BODY) + "r = FSRShader(2, 1);\nr = FSRShader(1, 1);\nr = createShaderFromStringQuads(0, src);\n"),
              "");
    EXPECT_EQ(FSRSampleLevel0, 0);
    EXPECT_EQ(FSRSampleLevel1, 1);
    ASSERT_NE(owned->UserShaders[0], nullptr);
    EXPECT_EQ(owned->UserShaders[0]->SampleLevel[0], 0);
    EXPECT_EQ(owned->UserShaders[0]->SampleLevel[1], 1);
}

// What each setter remembers for a recompile, what it publishes, and the refused indices.
TEST_F(ShaderSlots, SettersRememberAndPublish) {
    ScriptLoopRuns runs;
    const std::string globals = std::string(SRC) + "int r;\nint speed;\nfloat rate;\nmatrix M;\nvector v;\n";
    const std::string body = intoSrc(COLOUR_BODY) +
        "r = createShaderFromStringQuads(0, src);\n"
        "setVectorXYZ(0, \"c\", 1, 2, 3);\nsetVectorXYZW(0, \"c\", 1, 2, 3, 4);\n"
        "v.x = 7;\nsetArrayVector(0, \"L\", 5, v);\nsetArrayVector(0, \"L\", 2, v);\n"
        "r = r + setArrayVector(0, \"L\", 256, v);\n"
        "setShaderTexture(0, \"Tex\", 50038);\nsetShaderTexture(0, \"Tex2\", 50059);\nsetVertexShaderTexture(0, \"VT\", 12);\n"
        "setFloat(0, \"k\", 2.5);\nsetFloatPublic(0, \"k\", 2.5);\n"
        "M.a11 = 1;\nM.a22 = 1;\nM.a33 = 1;\nM.a44 = 1;\nM.a14 = 4;\nM.a24 = 5;\nM.a34 = 6;\n"
        "setMatrix(0, \"M\", M);\nsetViewProj(0, \"VP\");\n"
        "setPublicFloat(\"speed\");\nsetPublicFloat(\"rate\");\nsetPublicInt(\"speed\");\nsetPublicInt(\"nothing\");\n";
    ASSERT_EQ(runs.run(globals, body), "");
    EXPECT_EQ(runs.global("r").intValue, 0);  // 1 made, -1 the index 256
    CVertexBuffer* e = owned->UserShaders[0];
    ASSERT_NE(e, nullptr);
    auto rec = [&](const char* n) { return e->getName(n); };
    EXPECT_EQ(rec("c")->Kind, 2);
    EXPECT_EQ(rec("c")->Vector.w, 4.0f);
    EXPECT_EQ(rec("L")->Kind, 4);
    EXPECT_EQ(rec("L")->HighestIndex, 6);  // a recompile puts back entries 0 to 5
    EXPECT_EQ(rec("L")->VectorArray[5].x, 7.0f);
    EXPECT_EQ(rec("Tex")->Texture, -1);
    EXPECT_EQ(rec("Tex2")->Texture, 50059);
    EXPECT_EQ(rec("VT")->Kind, 7);
    EXPECT_EQ(rec("VT")->TextureVS, 12);
    EXPECT_EQ(rec("k")->Float, 2.5f);
    EXPECT_EQ(rec("VP")->Kind, 10);
    // The script's translation in its row 3 (elements 12 to 14) lands in the engine matrix's column 3.
    EXPECT_EQ(rec("M")->Kind, 3);
    EXPECT_EQ(rec("M")->Matrix.m[0][3], 4.0f);
    EXPECT_EQ(rec("M")->Matrix.m[2][3], 6.0f);
    // The matrix array setter takes sixteen floats: a matrix block (a script vector holds three).
    Variable args[4];
    args[0].type = VAR_INT;
    args[0].intValue = 0;
    args[1].type = VAR_STRING;
    args[1].text = (char*)"B";
    args[2].type = VAR_INT;
    args[2].intValue = 3;
    args[3] = runs.global("M");
    args[3].ownsData = 0;
    EXPECT_EQ(script_set_array_matrix(args), 0);
    EXPECT_EQ(rec("B")->HighestIndex, 4);
    EXPECT_EQ(rec("B")->MatrixArray[3].m[1][3], 5.0f);
    args[3] = runs.global("v");
    args[3].ownsData = 0;
    EXPECT_EQ(script_set_array_matrix(args), -1);
    EXPECT_EQ(TakeScriptError(), "Invalid parameter.");
    args[1].text = nullptr;
    EXPECT_EQ(publishedValues, 1);  // setFloat publishes nothing while public variables are off
    EXPECT_EQ(lastPublished, "0 k 2.5 2.5 2.5 0");
    EXPECT_EQ(publishedGlobals, 2);  // the int as an int, the float as a float

    ASSERT_EQ(runs.run("int r;\n", "activatePublicVariables(1);\nsetVectorXYZ(0, \"c\", 1, 2, 3);\n"), "");
    EXPECT_EQ(lastPublished, "0 c 1 2 3 0");

    const struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"setFloat(64, \"k\", 1);\n", "Error not a shader."},
        {"setVector(1, \"k\", v);\n", "Error shader not loaded."},
        {"setAspect(99, \"A\");\n", "Error not a shader."},
        {"setInverseView(-1, \"I\");\n", "Error not a shader."},
    };
    owned->WaterScale[2] = -1.0f;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(runs.run("vector v;\n", c.call), c.error);
    }
    EXPECT_EQ(owned->WaterScale[2], TIME_WATER);  // setAspect recomputed the aspect all the same
}

// The effects the sharpening and exposure quads compile from their texts at first use, and this
// file's slot effect behind the quads' vertex format, pass glslang and link on Mesa.
TEST_F(ShaderSlots, EffectTextsPassGlslangAndMesa) {
    const struct {
        const char* name;
        std::string text;
    } texts[] = {
        {"sharpening", script_quads_rcas},
        {"sharpening with exposure", script_quads_rcas_expo},
        {"exposure", script_exposure},
        {"grey", script_grayscale},
        {"colour slot", std::string(ShaderKindHeader(55)) + COLOUR_BODY},
    };
    for (const auto& t : texts) EXPECT_EQ(CheckEffectText(t.name, t.text.c_str()), "");
}

// A recompiled slot draws the picture its remembered values gave; without them its constants
// are zero (black). A file that no longer compiles leaves the slot empty.
TEST_F(ShaderSlots, QuickRecompileKeepsTheRememberedValues) {
    file("col.fx", COLOUR_BODY);
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run("int r;\n", "r = createShaderQuads(0, \"col.fx\");\nsetVectorXYZ(0, \"COL\", 1, 0.5, 0);\n"), "");
    CVertexBuffer* old = owned->UserShaders[0];
    ASSERT_NE(old, nullptr);
    const std::vector<int> before = drawn(old);
    EXPECT_EQ(before, (std::vector<int>{255, 128, 0}));

    owned->UserShaders[0] = nullptr;
    ASSERT_EQ(ShaderQuickCompile(owned.get(), 0, (folder + "/col.fx").c_str()), 1);
    CVertexBuffer* fresh = owned->UserShaders[0];
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(drawn(fresh), (std::vector<int>{0, 0, 0}));
    ReapplyShaderElements(fresh, old);
    EXPECT_EQ(drawn(fresh), before);
    EXPECT_STREQ(owned->UserShaderNames[0], "col.fx");
    EXPECT_EQ(owned->UserShaderKinds[0], 55);
    old->Release();
    delete old;

    file("col.fx", "[DEFINES]\n[TECHNIQUE] Model3\n[PASS0]\n\t[SHADER]\n\t\tOut = nothing_here(;\n[END]\n");
    fresh->Release();
    delete fresh;
    owned->UserShaders[0] = nullptr;
    EXPECT_EQ(ShaderQuickCompile(owned.get(), 0, (folder + "/col.fx").c_str()), 0);
    EXPECT_EQ(owned->UserShaders[0], nullptr);
    EXPECT_EQ(ShaderQuickCompile(owned.get(), 0, (folder + "/gone.fx").c_str()), 0);
}

// The light a lighting effect is handed by setDynamicLightParams, as its pixels see it:
// attenuation 2 and range 10 arrive as "Attenuation" 0.5 and "Range" (10, 7, 0.33333333), the
// colour with alpha 1; the named form writes the names it is given.
TEST_F(ShaderSlots, DynamicLightParametersReachTheEffect) {
    const char* const LIT =
        "[DEFINES]\n\tTEXTURE Tex;\n\tMATRIX PROJ;\n\tPSVECTOR Attenuation;\n\tPSVECTOR Range;\n\tPSVECTOR Color;\n"
        "\tPSVECTOR Light;\n[TECHNIQUE] Model3\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 PROJ;\n\t[DIFFUSE]\n"
        "\t\toDiffuse = iDiffuse;\n\t[MAPPING0]\n\t\toTexture0.xy = iTexture0.xy;\n\t[SHADER]\n"
        "\t\tOut.r = Attenuation.x;\n\t\tOut.g = Range.y * 0.05;\n\t\tOut.b = Range.z;\n\t\tOut.a = 1.0;\n"
        "\t[RENDER_STATE]\n\t\tBlend False\n\t\tTexture[0] Tex\n\t\tTextureCoordinate[0] TexCoo0\n[END]\n";
    file("lit.fx", LIT);
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run("int r;\nvector p;\nvector c;\n",
                       "r = createShaderQuads(0, \"lit.fx\");\np.x = 1; p.y = 2; p.z = 3;\nc.x = 0.25; c.y = 0.5; c.z = 1;\n"
                       "r = setDynamicLightParams(0, p, c, 2.0, 10.0);\n"),
              "");
    EXPECT_EQ(runs.global("r").intValue, 0);
    CVertexBuffer* e = owned->UserShaders[0];
    ASSERT_NE(e, nullptr);
    // 0.5, 7 / 20 and 0.33333333 in eight bits.
    EXPECT_EQ(drawn(e), (std::vector<int>{128, 89, 85}));
    // The named form with the names swapped: "Range" takes 1 / 4 in every component, "Attenuation"
    // the range 20 as (20, 14, 0.1666): red 20 held to 1, green 0.0125, blue 0.25.
    ASSERT_EQ(runs.run("int r;\nvector p;\nvector c;\n", "r = setDynamicLightParamsNames(0, \"Light\", p, \"Color\", c, "
                                                       "\"Range\", 4.0, \"Attenuation\", 20.0);\n"),
              "");
    EXPECT_EQ(drawn(e), (std::vector<int>{255, 3, 64}));
}

// Freeing a slot leaves no reference to its effect: contexts of objects and materials, the quad
// override of the device.
TEST_F(ShaderSlots, FreeingClearsEveryReference) {
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run(std::string(SRC) + "int r;\n", intoSrc(COLOUR_BODY) + "r = createShaderFromStringQuads(2, src);\n"), "");
    CVertexBuffer* e = owned->UserShaders[2];
    ASSERT_NE(e, nullptr);
    CObject3D* world = new CObject3D;
    CObject3D* added = new CObject3D;
    CObject3D* material = new CObject3D;
    owned->WorldObjects[owned->NbWorldObjects++] = world;
    owned->AddedObjects[owned->NbAddedObjects++] = added;
    owned->MaterialContexts[12] = material;
    world->Effects[0] = e;
    world->EffectIds[0] = 2;
    added->ShadowBuffers[1] = e;
    material->Effects[5] = e;
    Render.SetOverClassQuadEffect(e);
    ASSERT_EQ(runs.run("", "freeShader(2);\n"), "");
    EXPECT_EQ(owned->UserShaders[2], nullptr);
    EXPECT_EQ(owned->UserShaderNames[2][0], 0);
    EXPECT_EQ(world->Effects[0], nullptr);
    EXPECT_EQ(world->EffectIds[0], -1);
    EXPECT_EQ(added->ShadowBuffers[1], nullptr);
    EXPECT_EQ(material->Effects[5], nullptr);
    EXPECT_EQ(Render.OverrideQuadEffect, nullptr);
    owned->MaterialContexts[12] = nullptr;
    delete material;
}

// The contexts' refusals, clears and markers, the material records, the switches of the quads.
TEST_F(ShaderSlots, ContextsOfObjectsAndMaterials) {
    for (int k = 0; k < 5; k++) owned->WorldObjects[owned->NbWorldObjects++] = new CObject3D;
    for (int k = 0; k < 3; k++) owned->AddedObjects[owned->NbAddedObjects++] = new CObject3D;
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run(std::string(SRC) + "int r;\n", intoSrc(COLOUR_BODY) + "r = createShaderFromStringQuads(1, src);\n"
                                                      "r = createShaderFromStringQuads(2, src);\n"),
              "");
    CVertexBuffer* one = owned->UserShaders[1];
    CObject3D** W = owned->WorldObjects;
    CObject3D** A = owned->AddedObjects;
    A[2]->ShadowBuffers[0] = one;
    A[2]->ShadowBuffers[1] = one;
    W[0]->ShadowBuffers[0] = one;
    const std::string longName(140, 'n');
    const struct {
        std::string call;
        const char* error;
        int answer;
    } cases[] = {
        {"r = setWorldShaderContextLight(0, 5);\n", "Error shader not loaded.", -1},
        {"r = setWorldShaderContextLight(0, 64);\n", "Error not a shader.", -1},
        {"r = setWorldShaderContextZBuffer(0, -1);\n", "", 0},
        {"r = setMaterialShaderContextZBuffer(3, -1);\n", "Error not a shader.", -1},
        {"r = setAddedShaderContextZBufferMapping(2, -1);\n", "", 0},
        {"r = setWorldShaderContextAmbientNull(4);\n", "", 0},
        {"r = setWorldShaderContextAmbient(5, 1);\n", "Number of -World Objects- is overpassed.", 0},
        {"r = setAddedShaderContextLight(3, 1);\n", "Number of -Additionnals- is overpassed.", 0},
        {"r = setMaterialShaderContextLight(448, 1);\n", "Texture out of bounds.", -1},
        {"r = setMaterialShaderContextLight(447, 1);\n", "", 0},
        {"r = resetMaterialShaderContext(3);\n", "", -1},  // no record: -1 without a message
        {"r = setWorldShaderContextLightShadowOne(1, 2);\nr = setAddedShaderContextLight(0, 2);\n", "", 0},
        {"r = getShadowMapOne();\n", "", -1},
        {"r = setQuadShader(5);\n", "Error shader not loaded.", -1},
        {"r = setQuadFlip(0);\n", "", 0},
        {"r = setReflectionParameterAll(2, 8, 0.01);\n", "", 0},
        {"r = setReflectionParameter(2, 6, 8, 0.01);\n", "", -1},
        {"r = setShaderReference(123, 1);\n", "Error not a built-in effect number.", -1},
        {"r = setShadowMapSizeVarName(\"" + longName + "\");\n", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(runs.run("int r;\n", c.call), c.error);
        EXPECT_EQ(runs.global("r").intValue, c.answer);
    }
    EXPECT_EQ(W[0]->Effects[1], nullptr);  // the refused Light context left as it was
    EXPECT_EQ(W[0]->ShadowBuffers[0], nullptr);
    EXPECT_EQ(A[2]->ShadowBuffers[1], nullptr);
    EXPECT_EQ(A[2]->ShadowBuffers[0], one);  // the mapping clear leaves the depth context
    EXPECT_EQ(W[4]->EffectIds[0], 666);
    ASSERT_NE(owned->MaterialContexts[447], nullptr);
    EXPECT_EQ(owned->MaterialContexts[447]->Effects[1], one);
    EXPECT_EQ(owned->MaterialContexts[3], nullptr);
    EXPECT_EQ(W[1]->Effects[5], owned->UserShaders[2]);
    EXPECT_EQ(owned->UserShaderMarks[2], 1);  // the last assignment's marker
    EXPECT_EQ(Render.FlipSuppression, 1);
    EXPECT_EQ(owned->ShadowMapSizeVarName, longName.substr(0, 127));
    ASSERT_EQ(runs.run("int r;\n", "r = resetWorldShaderContext(4);\nr = setQuadFlip(1);\nr = resetMaterialShaderContext(447);\n"), "");
    EXPECT_EQ(W[4]->EffectIds[0], -1);
    EXPECT_EQ(Render.FlipSuppression, 0);
    EXPECT_EQ(owned->MaterialContexts[447]->Effects[1], nullptr);
    // The stop's clean-up: no context, slot number or material record is left.
    owned->clean_shaders();
    EXPECT_EQ(W[1]->Effects[5], nullptr);
    EXPECT_EQ(W[1]->EffectIds[5], -1);
    EXPECT_EQ(A[2]->ShadowBuffers[0], nullptr);
    EXPECT_EQ(owned->MaterialContexts[447], nullptr);
}

// The callbacks a script registers by name, what clears them, and resetSettings' tables.
TEST_F(ShaderSlots, DrawCallbacksAndTheSettingsReset) {
    ScriptLoopRuns runs;
    const std::string functions = "int f()\n{\nreturn 0;\n}\nint g()\n{\nreturn 0;\n}\n";
    auto run = [&](const std::string& body) {
        runs.program = std::make_unique<Program>();
        InitTranslate();
        const std::vector<std::string> m =
            CompileSceneScript(runs.program.get(), functions + "void OPEN()\n{\n}\nvoid LOOP()\n{\n" + body + "}\nvoid CLOSE()\n{\n}\n");
        ASSERT_TRUE(m.empty()) << m[0];
        testing::internal::CaptureStdout();
        RunSceneScript(runs.program.get(), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(TakeScriptError(), "");
    };
    owned->AddedPhysicSlot[7] = 3;
    owned->TextureCollision[9] = 0;
    run("setPostRenderFunction(\"f\");\nsetPreRenderFunction(\"g\");\nsetGlowFunction(\"f\");\n"
        "setFuncDrawReflectionInterior(\"g\");\nsetFuncDrawReflectionInterior(\"nothing\");\n");
    ASSERT_NE(function_after_draw, nullptr);
    EXPECT_STREQ(function_after_draw->name, "f");
    EXPECT_STREQ(function_before_draw->name, "g");
    EXPECT_STREQ(function_glow_draw->name, "f");
    ASSERT_NE(owned->ReflectionInteriorFunction, nullptr);  // an unknown name keeps it
    EXPECT_STREQ(owned->ReflectionInteriorFunction->name, "g");
    run("setGlowFunction(\"nothing\");\nsetPostRenderFunction(\"f\");\nsetFuncDrawReflectionInterior(\"g\");\n"
        "resetSettings();\nresetSettings();\n");
    EXPECT_EQ(function_glow_draw, nullptr);
    EXPECT_EQ(function_after_draw, nullptr);  // resetSettings clears the three
    EXPECT_NE(owned->ReflectionInteriorFunction, nullptr);  // and keeps the mirror views' function
    EXPECT_EQ(owned->AddedPhysicSlot[7], -666);
    EXPECT_EQ(owned->TextureCollision[9], 1);
    run("setFuncDrawReflectionInterior(\"g\");\nsetPreRenderFunction(\"g\");\nresetDrawFunctions();\n");
    EXPECT_EQ(function_before_draw, nullptr);
    EXPECT_EQ(owned->ReflectionInteriorFunction, nullptr);
}
