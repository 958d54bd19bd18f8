// The parameter dialogs of the generators, placements and waiting commands, answered as a macro
// run answers them (values in the order of their fields, then boxes, then sliders) or kept open
// and pressed as a user would.
#include "platform/dialogs/dialogs.h"

#include "animation/keyframes.h"
#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "editor/bones.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/lightsplants.h"
#include "editor/macroanswers.h"
#include "editor/meshediting.h"
#include "editor/tool_sculpt.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "modelling/clouds.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/placement.h"
#include "modelling/spray.h"
#include "modelling/warp.h"
#include "platform/shell/events.h"
#include "scene/banks.h"
#include "procedural/genvegetal.h"
#include "procedural/grass.h"
#include "scene/vegetal.h"
#include "scene/zor.h"
#include "textures/bake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

extern const char* const kestomar_test_data_dir;
// procedural/surfaces.h (its script headers clash with the test macros).
extern void (*surface_fonction_progress_calculate)(float fraction);

namespace {

std::vector<std::string> shownLines, shownInfos;

struct GeneratorDialogs : testing::Test {
    void (*savedLine)(const char*) = nullptr;
    void (*savedInfo)(const char*) = nullptr;
    void (*savedUndo)(int, int) = nullptr;
    void (*savedShown)(const char*, const char*) = nullptr;
    void SetUp() override {
        static bool hooked = false;
        if (!hooked) DialogHooks();
        hooked = true;
        MacroRunning = true;
        ClearMacroAnswers();
        shownLines.clear();
        shownInfos.clear();
        savedInfo = POK_INFO;
        POK_INFO = [](const char* t) { shownInfos.emplace_back(t); };
        savedLine = ADDSCRIPT_LINE;
        ADDSCRIPT_LINE = [](const char* l) { shownLines.emplace_back(l); };
        savedUndo = backup_undo;
        backup_undo = [](int, int) {};
        savedShown = MacroShown;
        MacroShown = [](const char* kind, const char* text) {
            if (std::string(kind) == "message") shownInfos.emplace_back(text);
        };
        VegetalHooks();
        Scene.Clean();
        MainFrame = 1;
    }
    void TearDown() override {
        ADDSCRIPT_LINE = savedLine;
        POK_INFO = savedInfo;
        backup_undo = savedUndo;
        MacroShown = savedShown;
        MacroRunning = false;
        DialogsKeepOpen = false;
        ClearMacroAnswers();
        for (DialogController* c : std::vector<DialogController*>(OpenDialogs())) c->Close();
        Scene.Clean();
    }
    static void keepOpen() {
        MacroRunning = false;
        DialogsKeepOpen = true;
    }
    static void answerAgain() {
        MacroRunning = true;
        DialogsKeepOpen = false;
    }
    static ParamDialog* dialog(const char* outlet) {
        auto* d = dynamic_cast<ParamDialog*>(FindController(outlet));
        EXPECT_TRUE(d) << outlet;
        return d;
    }
    // A quad in the X/Z plane from (x0, z0) to (x1, z1), its mapping the corners' 0 and 1.
    static CObject3D* quad(float x0, float x1, float z0, float z1) {
        CObject3D* o = new CObject3D;
        o->Init(4, 2);
        const float c[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
        for (int v = 0; v < 4; v++) {
            o->Vertices[v].Stok.Init(c[v][0], 0, c[v][1]);
            o->Vertices[v].Map.x = (float)(v == 1 || v == 2);
            o->Vertices[v].Map.y = (float)(v >= 2);
        }
        o->Faces[0].Init(0, 1, 2);
        o->Faces[1].Init(0, 2, 3);
        o->SetFaces();
        o->Coo = o->Rot = vmake(0, 0, 0);
        o->CalculateNormals(-1);
        return o;
    }
    static void world(CObject3D* o) {
        Scene.WorldObjects[Scene.NbWorldObjects] = o;
        Scene.CurrentWorldObject = Scene.NbWorldObjects++;
    }
};

bool noNaN(const CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}

// ------------------------------------------------------------------ clouds
TEST_F(GeneratorDialogs, CloudsCommandAddsItsObjectOnlyAfterAGeneration) {
    struct Case {
        const char* answer;
        bool object;
        const char* message;  // null: none
    } cases[] = {
        {"cancel", false, nullptr},
        {"ok", false, nullptr},  // OK without Generate
        {"64 64 70 130 666 0 1", true, nullptr},
        {"1 64 70 130 666 0 1", false, "You cannot apply those parameters."},  // no cell
        {"64 0 70 130 666 0 1", false, "You cannot apply those parameters."},
        {"64 64 70 130 -1 0 1", false, "You cannot apply those parameters."},  // a negative seed
        {"40000 64 70 130 1 0 1", false, "You cannot apply those parameters."},  // too large
        // A field of 48 x 32 from seed 666 stays below 55: no value in the band.
        {"48 32 70 130 666 0 1", false, "No value of the field falls in the band: no object is made."},
    };
    FLAG_NEWOBJECT = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Scene.Clean();
        shownLines.clear();
        shownInfos.clear();
        QueueMacroAnswer(c.answer);
        RunCommand(666, 678, 0);
        EXPECT_TRUE(OpenDialogs().empty());
        EXPECT_EQ(MainFrame, 1);
        EXPECT_EQ(GC_Raw, nullptr);  // the buffers go with the window
        ASSERT_EQ(Scene.NbWorldObjects, c.object ? 1 : 0);
        EXPECT_EQ(shownInfos, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (!c.object) continue;
        const CObject3D* o = Scene.WorldObjects[0];
        EXPECT_GT(o->nFaces, 0);
        EXPECT_TRUE(noNaN(o));
        EXPECT_NE(std::find(shownLines.begin(), shownLines.end(), "CLOUDS DIM 64 64 70 130 PARAMS 666 0 1"), shownLines.end());
    }
    ASSERT_EQ(obj_generated, nullptr);
}

TEST_F(GeneratorDialogs, CloudsFieldIsRepeatableAndStaysInsideItsBuffer) {
    ParamDialog* d = dialog("clouds");
    ASSERT_TRUE(d);
    keepOpen();
    CloudsC();
    auto generate = [d](int w, int h, int seed, int lo = 70, int hi = 130) {
        d->SetText("vW", std::to_string(w));
        d->SetText("vH", std::to_string(h));
        d->SetText("vMin", std::to_string(lo));
        d->SetText("vMax", std::to_string(hi));
        d->SetText("seed", std::to_string(seed));
        d->Act("doGen");
        return std::vector<unsigned char>(GC_Raw, GC_Raw + (GC_Raw ? (size_t)w * (size_t)h : 0));
    };
    // The golden field of 64 x 48 from seed 666 (a PGM file), twice the same.
    const std::vector<unsigned char> a = generate(64, 48, 666);
    EXPECT_EQ(generate(64, 48, 666), a);
    std::ifstream golden(std::string(kestomar_test_data_dir) + "/clouds_64x48_666.pgm", std::ios::binary);
    ASSERT_TRUE(golden) << "no golden field";
    std::string header;
    std::getline(golden, header);  // P5 64 48 255
    EXPECT_EQ(header, "P5 64 48 255");
    const std::vector<unsigned char> want((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(want, a);
    // The band: 70 and 130 give 0, 100 gives 255; the shown values are the band's.
    CloudsSettings s;
    EXPECT_EQ(CloudsBand(s, 70), 0);
    EXPECT_EQ(CloudsBand(s, 130), 0);
    EXPECT_EQ(CloudsBand(s, 100), 255);
    for (size_t i = 0; i < a.size(); i++) ASSERT_EQ(GC_Img[i], CloudsBand(s, a[i])) << i;
    EXPECT_EQ(d->Picture()->width, 64);
    // Repeat: the first and last rows and columns agree (the middle column of an odd width is
    // its own mirror, left as generated).
    d->Act("check1");
    EXPECT_EQ(GC_repeat, 1);
    const std::vector<unsigned char> r = generate(34, 20, 5);
    for (int x = 0; x < 34; x++) EXPECT_EQ(r[(size_t)x], r[(size_t)(x + 34 * 19)]) << x;
    for (int y = 0; y < 20; y++) EXPECT_EQ(r[(size_t)(34 * y)], r[(size_t)(33 + 34 * y)]) << y;
    d->Act("check1");
    // Random sizes and seeds: every field is made within its own buffer (the sanitizer watches).
    std::mt19937 random(7);
    for (int k = 0; k < 60; k++) {
        const int w = 2 + (int)(random() % 90), h = 2 + (int)(random() % 90), seed = (int)(random() % 5000);
        ASSERT_EQ(generate(w, h, seed).size(), (size_t)w * (size_t)h) << w << " " << h;
    }
    // A band no value reaches: a field of zeros, which makes no object (none without faces).
    generate(16, 16, 3, 0, 1);
    d->Act("doOk");
    EXPECT_EQ(obj_generated, nullptr);
    EXPECT_EQ(RETURNOFTHEREVENANT, 1);
    EXPECT_TRUE(OpenDialogs().empty());
    GC_Min = 70, GC_Max = 130;
    d->SetText("vMin", "70");
    d->SetText("vMax", "130");
    d->SetText("vW", "64");
    d->SetText("vH", "64");
    d->SetText("seed", "666");
}

// ------------------------------------------------------------------ generation parameters
TEST_F(GeneratorDialogs, GenerationDialogEditsTheNextPrimitive) {
    InitPG(&PGActif);
    InitPG(&PGEdit);
    PGEdit.ask = 1;
    PGActif.ask = 1;
    QueueMacroAnswer("6 2 3 5 8 2 0 1 0 1 0 0");  // num dx dy dz p dq, st1 st2, ap1 ap2 ap3, ask
    RunCommand(666, 40069, 0);
    EXPECT_EQ(PGActif.num, 6);
    EXPECT_EQ(PGActif.dx, 2);
    EXPECT_EQ(PGActif.dz, 5);
    EXPECT_EQ(PGActif.style, 1);
    EXPECT_EQ(PGActif.application, 1);
    EXPECT_EQ(PGActif.ask, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_GT(Scene.WorldObjects[0]->nFaces, 12);  // bevelled
    // Cancelled: the parameters stay and the command goes on.
    PGEdit.ask = 1;
    const ParamGen before = PGActif;
    RunCommand(666, 40069, 0);
    EXPECT_EQ(PGActif.num, before.num);
    EXPECT_EQ(PGActif.style, before.style);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_TRUE(OpenDialogs().empty());
    // The default button.
    ParamDialog* d = dialog("generated");
    d->Act("doDefault");
    EXPECT_EQ(d->Text("num"), "8");
    EXPECT_EQ(d->Text("dq"), "2");
    EXPECT_EQ(d->Outlet("st1")->value, 1);
    InitPG(&PGActif);
    InitPG(&PGEdit);
}

// ------------------------------------------------------------------ waiting commands
TEST_F(GeneratorDialogs, ValueDialogsAnswerTheirWaitingCaller) {
    struct Case {
        void (**bridge)();
        const char* answer;
        float value;
        int revenant;
    } cases[] = {
        {&LenghtC, "ok", 1.0f, 1},   {&LenghtC, "0", 0.0f, 1},      {&LenghtC, "cancel", -1.0f, 2},
        {&LenghtC, "2.5", 2.5f, 1}, {&ScaleC, "ok", 1.0f, 1},     {&ScaleC, "0", 0.0f, 1},
        {&ScaleC, "cancel", -1.0f, 2}, {&ScaleC, "abc", 0.0f, 1},  // no number: 0, nothing done
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::snprintf(choicevalue_str, sizeof choicevalue_str, "Choose Length !");
        RETURNOFTHEREVENANT = 0;
        QueueMacroAnswer(c.answer);
        (*c.bridge)();
        EXPECT_EQ(choice_value, c.value);
        EXPECT_EQ(RETURNOFTHEREVENANT, c.revenant);
        EXPECT_EQ(MainFrame, 1);
        EXPECT_EQ(dialog(c.bridge == &LenghtC ? "len" : "scale")->Text("prompt"), "Choose Length !");
        dialog(c.bridge == &LenghtC ? "len" : "scale")->SetText("nfo", "1.000");
    }
    // The length command with 0: nothing done.
    world(quad(-1, 1, -1, 1));
    QueueMacroAnswer("0");
    RunCommand(666, 46010, 0);
    EXPECT_TRUE(shownLines.empty());
    dialog("len")->SetText("nfo", "1.000");

    // The round tessellation: the slider's value is the command's strength, held to -1000..1000.
    struct Round {
        const char* answer;
        int pv, scale;
        const char* label;
    } rounds[] = {{"ok", 1, 0, "Value: 0.000"}, {"400", 1, 400, "Value: 20.000"},
                  {"5000", 1, 1000, "Value: 50.000"}, {"-1000", 1, -1000, "Value: -50.000"}, {"cancel", 0, 0, nullptr}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.answer);
        TessRoundDialog = 1;
        pv_var_scale = 7;
        QueueMacroAnswer(r.answer);
        TessRoundC();
        EXPECT_EQ(TessRoundDialog, 0);
        EXPECT_EQ(pv_var, r.pv);
        if (r.pv) {
            EXPECT_EQ(pv_var_scale, r.scale);
        }
        if (r.label) {
            EXPECT_EQ(dialog("tessround")->Text("value"), r.label);
        }
        if (r.pv) dialog("tessround")->SliderOf("slider")->Set(0);
    }

    // The relief tessellation: OK keeps what was typed, Cancel puts the last accepted back.
    ParamDialog* b = dialog("tessbump");
    for (auto [from, to] : {std::pair{0, 1}, {1, 0}, {2, 1}, {3, 0}}) {
        BumpBorders = from;
        b->Act("checkBorders");
        EXPECT_EQ(BumpBorders, to) << from;
        EXPECT_EQ(b->Outlet("borders")->value, to) << from;
    }
    QueueMacroAnswer("3 50");
    TessBumpDialog = 1;
    TessBumpC();
    EXPECT_EQ(TessBumpDialog, 0);
    EXPECT_EQ(BumpIter, 3);
    EXPECT_EQ(BumpScale, 50);
    keepOpen();
    TessBumpC();
    b->SetText("iter", "9");
    b->Act("doForget");
    EXPECT_EQ(BumpIter, -1);
    EXPECT_EQ(BumpScale, 50);
    EXPECT_EQ(b->Text("iter"), "3");
    EXPECT_EQ(MainFrame, 1);
    answerAgain();
    BumpIter = 2, BumpScale = 100, BumpBorders = 0;
    b->SetText("iter", "2");
    b->SetText("scale", "100");

    // The highlight's Cancel answers its caller.
    RETURNOFTHEREVENANT = 0;
    QueueMacroAnswer("cancel");
    GenHighlightC();
    EXPECT_EQ(RETURNOFTHEREVENANT, 2);
}

// ------------------------------------------------------------------ placement and scaling
TEST_F(GeneratorDialogs, PlacementAndScalingDialogs) {
    // -1..3 in X given 8: -4..4, Z kept at its extent, centred.
    world(quad(-1, 3, 2, 4));
    QueueMacroAnswer("8 -");
    DimensionsC();
    CObject3D* o = Scene.WorldObjects[0];
    float lo = 1e9f, hi = -1e9f, zlo = 1e9f, zhi = -1e9f;
    for (int v = 0; v < 4; v++) {
        lo = std::fmin(lo, o->Vertices[v].Stok.x), hi = std::fmax(hi, o->Vertices[v].Stok.x);
        zlo = std::fmin(zlo, o->Vertices[v].Stok.z), zhi = std::fmax(zhi, o->Vertices[v].Stok.z);
    }
    EXPECT_FLOAT_EQ(lo, -4);
    EXPECT_FLOAT_EQ(hi, 4);
    EXPECT_FLOAT_EQ(zlo, -1);
    EXPECT_FLOAT_EQ(zhi, 1);
    // Fields answered "nan" and "inf" keep the extents (every x became NaN).
    QueueMacroAnswer("nan inf");
    DimensionsC();
    for (int v = 0; v < 4; v++) {
        EXPECT_NEAR(std::fabs(o->Vertices[v].Stok.x), 4.0f, 1e-5f) << v;
        EXPECT_NEAR(std::fabs(o->Vertices[v].Stok.z), 1.0f, 1e-5f) << v;
    }
    keepOpen();
    DimensionsC();
    EXPECT_EQ(dialog("dim")->Text("textX"), "8.0000");  // the extent shown when it opens
    dialog("dim")->Act("doForget");
    answerAgain();

    // Position and rotation; a field without a number keeps its value.
    o->Coo = vmake(1, 2, 3);
    QueueMacroAnswer("5 x 7 10 20 30");
    ObjCooRotC();
    EXPECT_FLOAT_EQ(o->Coo.x, 5);
    EXPECT_FLOAT_EQ(o->Coo.y, 2);
    EXPECT_FLOAT_EQ(o->Rot.z, 30);

    // The scene scaling's linked sliders move to their mean.
    ParamDialog* s = dialog("scalingxyz");
    keepOpen();
    ScalingXYZC();
    s->Act("checkXYZ");
    EXPECT_EQ(LINK_XYZ, 1);
    FloatSlider* axes[3] = {s->SliderOf("sliderX"), s->SliderOf("sliderY"), s->SliderOf("sliderZ")};
    for (int k = 0; k < 3; k++) axes[k]->Set((float)(k + 1));
    s->Act("change");
    for (const char* label : {"valueX", "valueY", "valueZ"}) EXPECT_EQ(s->Text(label), "2.000") << label;
    s->Act("checkXYZ");
    for (FloatSlider* a : axes) a->Set(1);
    s->Act("doForget");
    answerAgain();

    // The mapping factor: 0 flattens every u and v and is recorded; -1 changes nothing.
    QueueMacroAnswer("-1");
    ScalingMappingC();
    EXPECT_TRUE(shownLines.empty());
    EXPECT_EQ(o->Vertices[2].Map.x, 1.0f);
    QueueMacroAnswer("0");
    ScalingMappingC();
    EXPECT_EQ(shownLines, std::vector<std::string>{"MAPPERFULLSCENESCALING 0.000"});
    for (int v = 0; v < 4; v++) EXPECT_EQ(o->Vertices[v].Map.x + o->Vertices[v].Map.y, 0.0f);
    dialog("scalingmapping")->SliderOf("slider")->Set(1);

    // The grid opened by no command: its Cancel leaves the record there (another's) as it was;
    // OK records its line.
    InitUndo();
    InsertUndo();
    nb_Undo = 1;
    QueueMacroAnswer("cancel");
    GridC();
    EXPECT_EQ(nb_Undo, 1);
    shownLines.clear();
    BANK_OBJ_NUMBER = -1;
    QueueMacroAnswer("ok");
    GridC();
    ASSERT_FALSE(shownLines.empty());
    EXPECT_EQ(shownLines[0], "GRID XYZ 4 4 4 PC 50 -1");
    FreeUndo();
    InitUndo();
}

// The placement, warp and populate dialogs over the closed meshes of the libcgal-demo archive: no
// position becomes NaN and every mesh stays closed. The size dialog scales the volume by its two
// factors; the warp along an outline keeps the face count; populate's copies each hold the
// source's volume times a cube of 1 to 1.495.
TEST_F(GeneratorDialogs, PlacementWarpAndPopulateOverRealMeshes) {
    const auto groups = cgalmesh::ClosedGroups(2500, 1, cgalmesh::SANITIZED ? 9 : 3, true);
    ASSERT_FALSE(groups[0].empty());
    const float SHAPE[4][3] = {{0, 0, 0}, {4, 1, 0}, {6, 3, 2}, {3, 5, 1}};
    for (const std::string& name : groups[0]) {
        SCOPED_TRACE(name);
        Scene.Clean();
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_TRUE(o);
        world(o);
        const double volume = cgalmesh::Volume(o);
        float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
        for (int v = 0; v < o->nVertices; v++) {
            x0 = std::fmin(x0, o->Vertices[v].Stok.x), x1 = std::fmax(x1, o->Vertices[v].Stok.x);
            z0 = std::fmin(z0, o->Vertices[v].Stok.z), z1 = std::fmax(z1, o->Vertices[v].Stok.z);
        }
        // Size X 8, Z one and a half times its extent.
        const float X = 8, Z = 1.5f * (z1 - z0);
        char answer[64];
        std::snprintf(answer, sizeof answer, "8 %.6f", (double)Z);
        QueueMacroAnswer(answer);
        DimensionsC();
        ASSERT_EQ(Scene.WorldObjects[0], o);
        EXPECT_FALSE(cgalmesh::HasNaN(o));
        EXPECT_TRUE(cgalmesh::ClosedByPosition(o));
        const double sized = volume * (X / (x1 - x0)) * (Z / (z1 - z0));
        EXPECT_NEAR(cgalmesh::Volume(o), sized, 1e-3 * std::fabs(sized));
        float nx0 = 1e30f, nx1 = -1e30f;
        for (int v = 0; v < o->nVertices; v++)
            nx0 = std::fmin(nx0, o->Vertices[v].Stok.x), nx1 = std::fmax(nx1, o->Vertices[v].Stok.x);
        EXPECT_NEAR(nx1 - nx0, 8.0f, 1e-3f);
        EXPECT_NEAR(nx1 + nx0, 0.0f, 1e-3f);  // centred

        // Warped along Y over a four-point outline.
        SHAPING.Free();
        for (const auto& p : SHAPE) SHAPING.Add(vmake(p[0], p[1], p[2]));
        const int faces = o->nFaces;
        QueueMacroAnswer("ok");
        WarpC();
        EXPECT_EQ(o->nFaces, faces);
        EXPECT_FALSE(cgalmesh::HasNaN(o));
        EXPECT_TRUE(cgalmesh::ClosedByPosition(o));
        SHAPING.Free();

        // Populated from it: 3 x 3 x 3 points, half of them (13) with a copy.
        const double source = cgalmesh::Volume(o);
        BANK_OBJ_NUMBER = -1;
        QueueMacroAnswer("66 3 50 0");
        PopulatedC();
        ASSERT_EQ(Scene.NbWorldObjects, 13);
        for (int k = 0; k < Scene.NbWorldObjects; k++) {
            const CObject3D* c = Scene.WorldObjects[k];
            ASSERT_TRUE(c);
            EXPECT_EQ(c->nFaces, faces);
            EXPECT_FALSE(cgalmesh::HasNaN(c));
            EXPECT_TRUE(cgalmesh::ClosedByPosition(c));
            const double ratio = cgalmesh::Volume(c) / source;
            EXPECT_GE(ratio, 1.0 - 1e-4);
            EXPECT_LE(ratio, 1.495 * 1.495 * 1.495 + 1e-4);
        }
    }
    POPULATED_numbers = 8, POPULATED_density = 10;
    dialog("populated")->SetText("numbers", "8");
    dialog("populated")->SetText("density", "10");
}

// The random poses with no count give one identity key, fields without a number three; the fall-off
// dialog opens on VECTOR_MULTI.y (10: the slider at 1000, "Value: 1.000"); the displacement of
// the lights only moves no object; the landscape's generated textures are -1 whatever the fields
// hold.
TEST_F(GeneratorDialogs, PosesFallOffLightsOnlyAndGeneratedTextures) {
    world(quad(-1, 1, -1, 1));
    CObject3D* o = Scene.WorldObjects[0];
    REGARDSTOWINDMORPH = 0;
    QueueMacroAnswer("0 20");
    GenerateHazardMorphC();
    ASSERT_EQ(o->nKeys, 1);
    for (int v = 0; v < o->nVertices; v++) {
        const float* k = o->Keys[0] + 6 * v;
        EXPECT_EQ(vdist2(vmake(k[0], k[1], k[2]), o->Vertices[v].Stok), 0.0f) << v;
    }
    Scene.Clean();
    world(quad(-1, 1, -1, 1));
    QueueMacroAnswer("x y");  // fields without a number: the counts 2 and 20
    GenerateHazardMorphC();
    EXPECT_EQ(Scene.WorldObjects[0]->nKeys, 3);
    dialog("gen")->SetText("count", "2");
    dialog("gen")->SetText("alter", "20");

    const CVector multi = VECTOR_MULTI;
    VECTOR_MULTI.y = 10;
    ParamDialog* f = dialog("falloff");
    keepOpen();
    ParamsValueDLC();
    EXPECT_EQ(f->SliderOf("slider")->Get(), 1000.0f);
    EXPECT_EQ(f->Text("value"), "Value: 1.000");
    f->Act("doForget");
    answerAgain();
    VECTOR_MULTI = multi;

    // The lights only: the line records the box, the object stays.
    Scene.WorldObjects[0]->Coo = vmake(1, 1, 1);
    shownLines.clear();
    QueueMacroAnswer("1 2 3 - on");
    DisplaceC();
    EXPECT_EQ(shownLines, std::vector<std::string>{"SCENEDISPLACE 1.000 2.000 3.000 TAG 1 0"});
    EXPECT_EQ(vdist2(Scene.WorldObjects[0]->Coo, vmake(1, 1, 1)), 0.0f);
    QueueMacroAnswer("0 0 0 - off");
    DisplaceC();

    QueueMacroAnswer("5 6 7 on");
    LandC();
    EXPECT_EQ(NT_GROUND, -1);
    EXPECT_EQ(NT_GRASS, -1);
    EXPECT_EQ(NT_ROCKS, -1);
    QueueMacroAnswer("5 6 7 off");
    LandC();
    EXPECT_EQ(NT_GROUND, 5);
    EXPECT_EQ(NT_ROCKS, 7);
}

// The walk dialog's NB 1 makes a cycle of two keys, as 2 does: a biped tilted and swayed on
// keys 0 and 1 from the current key 0 (key 1 tilted), key 2 untouched.
TEST_F(GeneratorDialogs, WalkCycleOfOnePoseIsTwoKeys) {
    world(quad(-1, 1, -1, 1));
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    Scene.WorldTrees[0] = t;
    quadriped = 0;
    KEYFRAMER_KEYNUM = 0;
    // Elbows 3 and 6, knees 13 and 10, NB 1, step 0, angle 6, sway 4.
    QueueMacroAnswer("3 6 13 10 1 0 6 4");
    WalkPosesC();
    EXPECT_TRUE(shownInfos.empty());
    EXPECT_NE(t->Node(0)->KeyEuler[1].z, 0.0f);  // the second key of the cycle
    EXPECT_EQ(t->Node(0)->KeyEuler[2].z, 0.0f);
}

// The skeleton factor dialog shows the current world object's factor and smoothing flag, flips
// the flag and keeps the slider's whole value on OK; a macro gives the slider then the box, the
// slider held to 0..255.
TEST_F(GeneratorDialogs, SkeletonFactorAndSmoothing) {
    world(quad(0, 1, 0, 1));
    CObject3D* o = Scene.WorldObjects[0];
    o->SceneValues[7] = 40;
    Scene.WorldSmoothing[0] = 1;
    ParamDialog* d = dialog("factor");
    keepOpen();
    FactorParamC();
    EXPECT_EQ(d->SliderOf("slider")->Get(), 40.0f);
    EXPECT_EQ(d->Text("value"), "Factor: 40");
    EXPECT_EQ(d->Outlet("smooth")->value, 1);
    d->Act("doSmooth");
    EXPECT_EQ(Scene.WorldSmoothing[0], 0);
    EXPECT_EQ(d->Outlet("smooth")->value, 0);
    d->SliderOf("slider")->Set(200.7f);
    d->Act("doOk");
    EXPECT_EQ(o->SceneValues[7], 200);
    EXPECT_TRUE(OpenDialogs().empty());
    // Cancel keeps the factor; the flag flipped stays flipped.
    FactorParamC();
    d->SliderOf("slider")->Set(9);
    d->Act("doSmooth");
    d->Act("doForget");
    EXPECT_EQ(o->SceneValues[7], 200);
    EXPECT_EQ(Scene.WorldSmoothing[0], 1);
    answerAgain();
    for (auto [words, factor, smooth] : {std::tuple{"300 off", 255, 0}, {"-5 on", 0, 1}, {"- -", 0, 1}, {"17", 17, 1}}) {
        QueueMacroAnswer(words);
        FactorParamC();
        EXPECT_EQ(o->SceneValues[7], factor) << words;
        EXPECT_EQ(Scene.WorldSmoothing[0], smooth) << words;
    }
    // No current world object: nothing is written.
    Scene.CurrentWorldObject = 5;
    QueueMacroAnswer("99 off");
    FactorParamC();
    EXPECT_EQ(o->SceneValues[7], 17);
    EXPECT_EQ(Scene.WorldSmoothing[0], 1);
}

// ------------------------------------------------------------------ object generation
TEST_F(GeneratorDialogs, ObjectGenerationDialogs) {
    ParamDialog* p = dialog("pmeshes");
    EXPECT_EQ(p->Text("text1"), "1.000");
    EXPECT_EQ(p->Text("text2"), "1.500");
    EXPECT_EQ(p->Text("text3"), "0.000");
    FloatSlider* s1 = p->SliderOf("slider1");
    for (auto [pos, label] : {std::pair{0.0f, "-10.000"}, {1000.0f, "10.000"}, {550.0f, "1.000"}}) {
        s1->Set(pos);
        p->Act("change");
        EXPECT_EQ(p->Text("text1"), label);
    }
    const int keep = pmesh_var_keepmapping;
    p->Act("doKeep");
    p->Act("doKeep");
    EXPECT_EQ(pmesh_var_keepmapping, keep);

    // Populate: 10 copies at most; the line ends with the bank, -1 without one.
    BANK_OBJ_NUMBER = -1;
    QueueMacroAnswer("66 11 10 0");
    PopulatedC();
    EXPECT_EQ(shownInfos, std::vector<std::string>{"You cannot apply those parameters."});
    EXPECT_TRUE(shownLines.empty());
    EXPECT_EQ(POPULATED_numbers, 11);
    QueueMacroAnswer("66 10 10 0");
    PopulatedC();
    EXPECT_EQ(shownLines, std::vector<std::string>{"POPULATED 66 10 10 0 -1"});
    POPULATED_numbers = 8;
    dialog("populated")->SetText("numbers", "8");

    // A plant: f1 of 9 is 4, of -1 stays; with no object it stands at the origin.
    for (auto [f1, word] : {std::pair{"9", 4}, {"-1", -1}}) {
        QueueMacroAnswer(f1);
        const int n = Scene.NbVegetals;
        GreenC();
        ASSERT_EQ(Scene.NbVegetals, n + 1) << f1;
        int32_t w0 = 0;
        std::memcpy(&w0, Scene.VegetalRecords[n], 4);
        EXPECT_EQ(w0, word);
        ASSERT_TRUE(Scene.Vegetals[n][0]);
        EXPECT_EQ(vdist2(Scene.Vegetals[n][0]->position, vmake(0, 0, 0)), 0.0f);
    }
    dialog("green")->SetText("f1", "3");
    // A full table refuses the plant.
    const int kept = Scene.NbVegetals;
    Scene.NbVegetals = SCENE_OBJECTS;
    QueueMacroAnswer("ok");
    GreenC();
    EXPECT_EQ(Scene.NbVegetals, SCENE_OBJECTS);
    EXPECT_EQ(shownInfos.back(), "The scene holds as many plants as it can: no plant added.");
    Scene.NbVegetals = kept;
}

// A new plant's seed is three times the plants before it that are not clones: 0 for the first,
// 6 after two grown plants and a clone.
std::vector<int> grownSeeds;
void (*plantGenerator)(CVegetal*, CVegetalParams*, float, int, int) = nullptr;
TEST_F(GeneratorDialogs, PlantSeedsCountTheGrownPlants) {
    plantGenerator = VEGETAL_GEN;
    VEGETAL_GEN = [](CVegetal* v, CVegetalParams* p, float size, int seed, int variant) {
        if (variant == 0) grownSeeds.push_back(seed);
        plantGenerator(v, p, size, seed, variant);
    };
    grownSeeds.clear();
    for (const char* f1 : {"1", "2"}) {
        QueueMacroAnswer(f1);
        GreenC();
    }
    ASSERT_EQ(Scene.NbVegetals, 2);
    EXPECT_EQ(grownSeeds, (std::vector<int>{0, 3}));
    // The second plant again, shared: a clone, nothing grown.
    AppendPlant(Scene.VegetalRecords[1], vmake(5, 0, 0), 99, nullptr, true);
    ASSERT_EQ(Scene.NbVegetals, 3);
    EXPECT_TRUE(Scene.Vegetals[2][0]->Clone);
    EXPECT_EQ(grownSeeds.size(), 2u);
    QueueMacroAnswer("3");
    GreenC();
    EXPECT_EQ(grownSeeds, (std::vector<int>{0, 3, 6}));
    VEGETAL_GEN = plantGenerator;
    dialog("green")->SetText("f1", "3");
}

// ------------------------------------------------------------------ bump and procedural
TEST_F(GeneratorDialogs, BumpAndProceduralChoices) {
    ParamDialog* d = dialog("dumpbump");
    EXPECT_EQ(d->Text("cut"), "Cut: 0");
    EXPECT_EQ(size_rendering_object, 32);
    d->SliderOf("slider")->Set(254.7f);
    d->Act("change");
    EXPECT_EQ(d->Text("cut"), "Cut: 254");
    d->Act("but128");
    EXPECT_EQ(size_rendering_object, 128);
    EXPECT_EQ(d->Outlet("sz128")->value, 1);
    EXPECT_EQ(d->Outlet("sz32")->value, 0);
    d->Act("but32");
    d->SliderOf("slider")->Set(0);

    ParamDialog* p = dialog("procs");
    EXPECT_EQ(p->Text("eq").size(), std::strlen(PROCEDURAL_DEFAULT));
    EXPECT_EQ(p->Outlet("size2048")->value, 1);
    p->Act("do512");
    EXPECT_EQ(gen3dsize, 512);
    keepOpen();
    ProceduralC();
    EXPECT_EQ(p->Outlet("size512")->value, 1);  // the next showing keeps the choice
    // A script as long as the field takes still fits the baker's buffer.
    p->SetText("eq", std::string(9000, 'a'));
    EXPECT_EQ(p->Text("eq").size(), (size_t)TEXTCTRL_MAX);
    p->Act("doForget");
    answerAgain();
    p->SetText("eq", PROCEDURAL_DEFAULT);
    p->Act("do2048");
}

// ------------------------------------------------------------------ scene parameters
TEST_F(GeneratorDialogs, SceneColoursLinesAndDisplacement) {
    Scene.Ambient.r = 0.6f, Scene.Ambient.g = 0.3f, Scene.Ambient.b = 0.1f;
    ParamDialog* c = dialog("color");
    keepOpen();
    SetColorC(1);
    EXPECT_EQ(c->dialog.text, std::string("Ambient Color"));
    c->Act("mul2");
    c->Act("doOk");
    EXPECT_EQ(shownLines, std::vector<std::string>{"AMBIENT 1.000 0.600 0.200"});
    EXPECT_FLOAT_EQ(Scene.Ambient.g, 0.6f);
    answerAgain();

    // The same attribute line twice is added once.
    CObject3D* a = quad(0, 1, 0, 1);
    Scene.AddedObjects[0] = a;
    Scene.NbAddedObjects = 1;
    Scene.CurrentWorldObject = 0;
    for (int k = 0; k < 2; k++) {
        QueueMacroAnswer("SPEED 3");
        QuickSetOfScriptC();
    }
    ASSERT_TRUE(a->KeyNames);
    EXPECT_STREQ(a->KeyNames, "SPEED 3\r\n");

    // The displacement with its defaults still records its line.
    shownLines.clear();
    QueueMacroAnswer("ok");
    DisplaceC();
    EXPECT_EQ(shownLines, std::vector<std::string>{"SCENEDISPLACE 0.000 0.000 0.000 TAG 0 0"});
    shownLines.clear();
    QueueMacroAnswer("1 2 3");
    DisplaceC();
    EXPECT_FLOAT_EQ(a->Coo.y, 2);

    // The fur: a direction of length 0 is refused.
    world(quad(-1, 1, -1, 1));
    QueueMacroAnswer("- - - - - - 0 0 0");
    PlumeC();
    EXPECT_EQ(shownInfos, std::vector<std::string>{"You cannot apply those parameters."});
}

// ------------------------------------------------------------------ formula surfaces and sculpt
TEST_F(GeneratorDialogs, FormulaSurfaceAndSculpt) {
    static int progress = 0;
    progress = 0;
    void (*saved)(float) = SetValueProgressBar;
    SetValueProgressBar = [](float) { progress++; };
    QueueMacroAnswer("- - 0.5");  // the formula and functions shown, the finest step
    EquationC();
    SetValueProgressBar = saved;
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    const CObject3D* o = Scene.WorldObjects[0];
    EXPECT_GT(o->nFaces, 20);
    EXPECT_GT(progress, 5);
    EXPECT_EQ(surface_fonction_progress_calculate, nullptr);
    for (int v = 0; v < o->nVertices; v++)  // the level 0.5 of x^2 + y^2 + z^2: a sphere of radius 0.707
        EXPECT_NEAR(std::sqrt(vdist2(o->Vertices[v].Stok, vmake(0, 0, 0))), 0.7071f, 0.15f) << v;
    QueueMacroAnswer("x*");
    EquationC();
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(shownInfos, std::vector<std::string>{"Surfaces equation must be on the form f(x,y,z) where f(x,y,z)=0."});
    dialog("equation")->SetText("eq", "x*x + y*y + z*z");

    // The sculpt dialog: OK starts on an empty work object, both answers end the wait.
    RETURNOFTHEREVENANT = 0;
    QueueMacroAnswer("ok");
    SculptValidateC();
    EXPECT_EQ(RETURNOFTHEREVENANT, 1);
    EXPECT_EQ(SCULPT_MANIA, 1);
    EndSculpt();
}

}  // namespace
