// A script's own frame against `kestomar render scene`: a lit room played with `script play`, the
// script drawing it with the scene pass between renderBEGIN and renderEND from the eye and target
// the render is given, both shots compared pixel by pixel.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "editor/publicvariables.h"
#include "image/png.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scriptlib/tests/bonetrees.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using cli_test::run;

struct Shot {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    explicit Shot(const char* path) { READ_PNG(path, &image, 0); }
    ~Shot() { std::free(image.data); }
    // The pixel's red, green and blue (a grey file gives one byte for all three).
    int channel(int x, int y, int c) const {
        const size_t at = (size_t)y * image.X + x;
        return image.Grey ? image.data[at] : image.data[4 * at + c];
    }
};

void writeText(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// A room 20 x 8 x 20 (its ceiling at y 0, its floor at y 8: the system's up is -y) with one white
// point light at mid height, saved as the scene lit.zor and as the object record room.rec.
void writeRoom() {
    std::unique_ptr<ZOR> z(new ZOR);
    CObject3D* room = levels::Room(vmake(0, 0, 0), vmake(20, 8, 20));
    std::snprintf(room->Name, sizeof room->Name, "room");
    z->WorldSmoothing[levels::AddWorld(*z, room)] = 1;
    ASSERT_TRUE(cli_write_record(room, "room.rec"));
    // The faces' texture slot 0, white, as the editor's new scenes hold it.
    const unsigned char white[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    z->InitTexture(0, white, 4, 4);
    z->NbLights = 1;
    CLightAPI& l = z->LightRecords[0];
    l.Position = vmake(12, 5, 9);
    l.Color[0] = l.Color[1] = l.Color[2] = 1;
    l.Attenuation = 1;
    l.Range = 30;
    l.Shadow = 1;
    ASSERT_TRUE(z->Save("lit.zor", false, 0, false, 0));
    z->Clean();
}

}  // namespace

// `render scene` of the room's record from the eye (3, 4, 2) towards (15, 6, 17), 256 x 256, and
// the play of lit.zor whose frames draw the scene pass from there: the two shots agree within 2
// per channel, and the light reaches the walls in view.
TEST(CliScriptRender, TheScriptsScenePassIsTheRenderOfTheScene) {
    writeRoom();
    if (HasFatalFailure()) return;
    const std::string here = std::filesystem::current_path().string();
    std::string out, err;
    ASSERT_EQ(run({"render", "scene", here + "/render.png", "room=" + here + "/room.rec", "--light", "12,5,9,30", "--eye",
                   "3,4,2", "--target", "15,6,17", "--size", "256,256"},
                  &out, &err),
              0)
        << err;
    // The render's lens (90 degrees across its height), its clear colour and its frame: stencil
    // shadows of level 2. The lighting computed, as the rendered mode the scene pass draws in
    // needs.
    writeText((here + "/draw.kss").c_str(),
              "void OPEN()\n{\n\tsetFov(90.0);\n\tToggleSuperRendu(1);\n\trenderDrawChooseMethodStatic(0);\n}\n"
              "void LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(3.0, 4.0, 2.0);\n\tsetTarget(15.0, 6.0, 17.0);\n"
              "\tclearRenderRGBA(0.25, 0.25, 0.3, 1.0);\n\tclearStencil();\n\trenderDrawSceneShadows(1, 2);\n\trenderEND();\n}\n"
              "void CLOSE()\n{\n}\n");
    const std::string data = here + "/xdg";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The lighting the script computed stays in the scene: the play says so, and ends with 1.
    EXPECT_EQ(run({"script", "play", here + "/lit.zor", "--script", here + "/draw.kss", "--frames", "2", "--shot",
                   here + "/play.png", "--size", "256x256"},
                  &out, &err),
              1)
        << out << err;
    EXPECT_NE(out.find("frames 2\nsize 256 256\nrestored no\n"), std::string::npos) << out << err;
    // The play's editor start moves the working folder: the shots are read from where they went.
    const Shot render((here + "/render.png").c_str()), play((here + "/play.png").c_str());
    ASSERT_EQ(render.image.X * 1000 + render.image.Y, 256256);
    ASSERT_EQ(play.image.X * 1000 + play.image.Y, 256256);
    int worst = 0, lit = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(render.channel(x, y, c) - play.channel(x, y, c)));
            lit += render.channel(x, y, 0) > 60;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(lit, 256 * 256 / 10) << "the light reaches the walls in view";
}

namespace {

// The lit room of writeRoom with a solid box on its floor (world object 1), saved as boxed.zor.
void writeBoxedRoom() {
    std::unique_ptr<ZOR> z(new ZOR);
    CObject3D* room = levels::Room(vmake(0, 0, 0), vmake(20, 8, 20));
    z->WorldSmoothing[levels::AddWorld(*z, room)] = 1;
    levels::AddWorld(*z, levels::Solid(vmake(9, 4, 11), vmake(13, 8, 15)));
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    z->InitTexture(0, white.data(), 4, 4);
    z->NbLights = 1;
    CLightAPI& l = z->LightRecords[0];
    l.Position = vmake(12, 2, 9);
    l.Color[0] = l.Color[1] = l.Color[2] = 1;
    l.Attenuation = 1;
    l.Range = 30;
    l.Shadow = 1;
    ASSERT_TRUE(z->Save("boxed.zor", false, 0, false, 0));
    z->Clean();
}

// The play of boxed.zor in the folder `here` (a play moves the working folder) whose OPEN runs `open` after making slot 0 from `effect` and whose frames
// run `frame` then draw the scene pass from the eye of the first test: the green pixels of its
// shot (green well above red and blue), their count and mean row.
struct Greens {
    int count = -1;
    double row = 0;
};
Greens PlayGreens(const std::string& here, const std::string& name, const char* effect, const std::string& open,
                  const std::string& frame) {
    writeText((here + "/" + name + ".kss").c_str(),
              "vector P;\nvector N;\nvoid OPEN()\n{\n\tsetFov(90.0);\n\tToggleSuperRendu(1);\n\trenderDrawChooseMethodStatic(0);\n"
              "\tcreateShaderNormal(0, \"" + std::string(effect) + "\");\n" + open +
                  "}\nvoid LOOP()\n{\n\trenderBEGIN();\n" + frame + "\tsetCamera(3.0, 4.0, 2.0);\n\tsetTarget(15.0, 6.0, 17.0);\n"
                  "\tclearRenderRGBA(0.25, 0.25, 0.3, 1.0);\n\tclearStencil();\n\trenderDrawSceneShadows(1, 2);\n"
                  "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n");
    std::string out, err;
    EXPECT_EQ(run({"script", "play", here + "/boxed.zor", "--script", here + "/" + name + ".kss", "--frames", "2", "--shot",
                   here + "/" + name + ".png", "--size", "256x256"},
                  &out, &err),
              1)
        << out << err;
    const Shot s((here + "/" + name + ".png").c_str());
    Greens g;
    if (s.image.X <= 0) return g;
    g.count = 0;
    for (int y = 0; y < s.image.Y; y++)
        for (int x = 0; x < s.image.X; x++)
            if (s.channel(x, y, 1) > s.channel(x, y, 0) + 80 && s.channel(x, y, 1) > s.channel(x, y, 2) + 80) {
                g.count++;
                g.row += y;
            }
    if (g.count) g.row /= g.count;
    return g;
}

}  // namespace

// renderSetReflection with P (0, 5, 0) and N (0, 1, 0), handed to a slot effect by setReflection,
// mirrors the box (y 4 to 8) about y = 5, to y 2 to 6: drawn higher in the view (the system's up
// is -y; the shot's rows run from the top), as large.
TEST(CliScriptRender, TheReflectionMatrixMirrorsAboutItsPlane) {
    writeBoxedRoom();
    if (HasFatalFailure()) return;
    const std::string here = std::filesystem::current_path().string();
    writeText((here + "/mirror.fx").c_str(),
              "[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tMATRIX MIRROR;\n\tPSCONST green=0.0,1.0,0.0,1.0;\n"
              "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n\t\ttmp = tmp *4 MIRROR;\n"
              "\t\toPos = tmp *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = green;\n[END]\n");
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string context = "\tsetWorldShaderContextAmbient(1, 0);\n";
    const Greens flat = PlayGreens(here, "flat", "mirror.fx", context, "\tsetReflection(0, \"MIRROR\");\n");
    const Greens mirrored = PlayGreens(here, "mirrored", "mirror.fx", context,
                                       "\tP.x = 0.0;\n\tP.y = 5.0;\n\tP.z = 0.0;\n\tN.x = 0.0;\n\tN.y = 1.0;\n\tN.z = 0.0;\n"
                                       "\trenderSetReflection(P, N);\n\tsetReflection(0, \"MIRROR\");\n");
    EXPECT_GT(flat.count, 500);
    EXPECT_GT(mirrored.count, flat.count / 2);
    EXPECT_LT(mirrored.row, flat.row - 10.0);
}

// A slot effect painting green, made from a file of the scene's folder, in the lit room with a
// box on its floor: as the ambient context of the box it recolours the box only; in place of the
// scene's built-in ambient effect (reference 33) it recolours the room too; restoreShaderReference
// gives the scene's own picture back.
TEST(CliScriptRender, SlotEffectsAsContextsAndInPlaceOfTheBuiltInAmbient) {
    writeBoxedRoom();
    if (HasFatalFailure()) return;
    const std::string here = std::filesystem::current_path().string();
    writeText((here + "/green.fx").c_str(),
              "[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tMATRIX REFLEC;\n\tPSCONST green=0.0,1.0,0.0,1.0;\n"
              "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n\t\ttmp = tmp *4 REFLEC;\n"
              "\t\toPos = tmp *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = green;\n[END]\n");
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The share of green pixels of each shot, in thousandths.
    auto green = [&](const char* name, const char* lines) {
        const Greens g = PlayGreens(here, name, "green.fx", lines, "");
        return g.count < 0 ? -1 : g.count * 1000 / (256 * 256);
    };
    EXPECT_EQ(green("plain", ""), 0);
    const int box = green("box", "\tsetWorldShaderContextAmbient(1, 0);\n");
    EXPECT_GT(box, 20);   // the box, in the middle of the view
    EXPECT_LT(box, 500);  // and not the room around it
    EXPECT_GT(green("replaced", "\tsetShaderReference(33, 0);\n"), 900);
    EXPECT_EQ(green("restored", "\tsetShaderReference(33, 0);\n\trestoreShaderReference(33);\n"), 0);
}

// setFloatPublic of a slot effect adds one row (slot, name, value) to the editor's table of
// published values; an identical second call adds none, another name one more. Each play starts
// from an empty table.
TEST(CliScriptRender, SetFloatPublicAddsOneRowPerParameter) {
    writeRoom();
    if (HasFatalFailure()) return;
    const std::string here = std::filesystem::current_path().string();
    writeText((here + "/tint.fx").c_str(),
              "[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tPSCONST k=0.0,1.0,0.0,1.0;\n"
              "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n"
              "\t\toPos = tmp *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = k;\n[END]\n");
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto rows = [&](const char* name, const std::string& calls) {
        writeText((here + "/" + name + ".kss").c_str(),
                  "void OPEN()\n{\n\tcreateShaderNormal(0, \"tint.fx\");\n" + calls +
                      "}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
        std::string out, err;
        EXPECT_EQ(run({"script", "play", here + "/lit.zor", "--script", here + "/" + name + ".kss", "--frames", "1"}, &out,
                      &err),
                  0)
            << name << "\n" << out << err;
        return ShaderVariableCount();
    };
    const std::string k = "\tsetFloatPublic(0, \"k\", 2.5);\n";
    ASSERT_EQ(rows("once", k), 1);
    EXPECT_EQ(ShaderVariables[0].kind, 0);
    EXPECT_EQ(ShaderVariables[0].slot, 0);
    EXPECT_STREQ(ShaderVariables[0].name, "k");
    EXPECT_EQ(ShaderVariables[0].value[0], 2.5f);
    EXPECT_EQ(rows("again", k + k), 1);
    EXPECT_EQ(rows("another", k + k + "\tsetFloatPublic(0, \"j\", 1.0);\n"), 2);
}

// A clone posed by morph keys while the scene plays: assimp's MD2 faerie (198 keys) brought in
// with `kestomar model convert`, its clone 0 made by the script beside it, at rest and then
// halfway between keys 0 and 40. The posed clone changes the editing view's picture only where
// the clone stands (the faerie itself stays at rest in the same frame), and the keyed object
// keeps its rest vertices: each play ends with the scene as it was. Two frames: the second draws
// the faerie after the clone's pose of the first. The three plays run in one process.
TEST(CliScriptRender, AMorphCloneIsPosedAlone) {
    const std::string here = std::filesystem::current_path().string();
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", "/usr/share/assimp/models/MD2/faerie.md2", here + "/faerie.zor"}, &out, &err), 0)
        << err;
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    constexpr int W = 640, H = 400;
    auto play = [&](const char* name, const std::string& clone) {
        writeText((here + "/" + name + ".kss").c_str(),
                  "void OPEN()\n{\n" + clone + "}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
        EXPECT_EQ(run({"script", "play", here + "/faerie.zor", "--script", here + "/" + name + ".kss", "--frames", "2",
                       "--shot", here + "/" + name + ".png", "--size", std::to_string(W) + "x" + std::to_string(H)},
                      &out, &err),
                  0)
            << name << "\n" << out << err;
        EXPECT_EQ(out, "compiled yes\nvariables 0 structures 0 functions 3\nframes 2\nsize 640 400\nrestored yes\n") << name;
        return std::make_unique<Shot>((here + "/" + name + ".png").c_str());
    };
    const std::string clone = "\tsetNBClones(1);\n\tsetCloneWOAsMorph(0, 0);\n\tsetClonePosition(0, 3.0, 0.0, 0.0);\n";
    const auto alone = play("alone", "");
    const auto rest = play("rest", clone + "\tsetCloneAnim(0, 0, 0, 0.0);\n");
    const auto posed = play("posed", clone + "\tsetCloneAnim(0, 0, 40, 0.5);\n");
    for (const Shot* s : {alone.get(), rest.get(), posed.get()}) ASSERT_EQ(s->image.X * 1000 + s->image.Y, W * 1000 + H);
    // Where two shots differ in the view's left part (clear of the panels, whose first frames
    // move): the pixels, the columns they span and the groups of columns apart by more than a
    // clone's half width (each faerie is one).
    struct Change {
        int count = 0, left = W, right = -1, groups = 0;
    };
    auto change = [&](const Shot& a, const Shot& b) {
        Change d;
        std::vector<bool> column(W, false);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W * 11 / 20; x++) {
                int worst = 0;
                for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(a.channel(x, y, c) - b.channel(x, y, c)));
                if (worst <= 8) continue;
                d.count++;
                column[x] = true;
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
            }
        for (int x = 0, last = -W; x < W; x++)
            if (column[x]) {
                if (x - last > 25) d.groups++;
                last = x;
            }
        return d;
    };
    // The clone alone changes the picture: the faerie keeps its colours and, posed, its stance.
    const Change added = change(*alone, *rest), pose = change(*rest, *posed);
    EXPECT_GT(added.count, 300) << "the clone at rest is drawn";
    EXPECT_EQ(added.groups, 1) << added.left << " to " << added.right;
    EXPECT_GT(pose.count, 150) << "the pose changes the clone";
    EXPECT_EQ(pose.groups, 1) << pose.left << " to " << pose.right;
    // The stride reaches a little past the clone at rest.
    const int reach = (added.right - added.left) / 2;
    EXPECT_GE(pose.left, added.left - reach);
    EXPECT_LE(pose.right, added.right + reach);
}

namespace {

// The lit room with an added cube of side 2 at the origin, which the draw set places; saved as
// drawset.zor. The effect red.fx paints what it covers red through the slot's WORLD and VIEWPROJ.
void writeDrawSetRoom(const std::string& here) {
    std::unique_ptr<ZOR> z(new ZOR);
    CObject3D* room = levels::Room(vmake(0, 0, 0), vmake(20, 8, 20));
    z->WorldSmoothing[levels::AddWorld(*z, room)] = 1;
    CObject3D* cube = new CObject3D;
    cube->Cube(2, 2, 2);
    cube->Coo.Init(0, 0, 0);
    levels::AddAdded(*z, cube);
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    z->InitTexture(0, white.data(), 4, 4);
    ASSERT_TRUE(z->Save("drawset.zor", false, 0, false, 0));
    z->Clean();
    writeText((here + "/red.fx").c_str(),
              "[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tPSCONST red=1.0,0.0,0.0,1.0;\n"
              "[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n"
              "\t\toPos = tmp *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = red;\n[END]\n");
}

// The red pixels of a shot: their count and mean column and row.
struct Reds {
    int count = 0;
    double column = 0, row = 0;
};
Reds RedsOf(const std::string& path) {
    const Shot s(path.c_str());
    Reds r;
    for (int y = 0; y < s.image.Y; y++)
        for (int x = 0; x < s.image.X; x++)
            if (s.channel(x, y, 0) > 200 && s.channel(x, y, 1) < 60 && s.channel(x, y, 2) < 60) {
                r.count++;
                r.column += x;
                r.row += y;
            }
    if (r.count) r.column /= r.count, r.row /= r.count;
    return r;
}

}  // namespace

// The draw set through `script play`: the added cube selected, placed by drawAddedCalculateMatrix
// at three points of the room and drawn with a slot shader from the eye of the first test. Each
// shot shows it where the eye sees that point: to the right of the view's centre for a point to
// the right of the line of sight, nearer (larger) for a nearer point; without a shader chosen
// nothing is drawn. The plays change nothing in the scene.
TEST(CliScriptRender, TheDrawSetPutsAnObjectWhereItsMatrixPlacesIt) {
    const std::string here = std::filesystem::current_path().string();
    writeDrawSetRoom(here);
    if (HasFatalFailure()) return;
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto play = [&](const char* name, const char* place, bool shader) {
        writeText((here + "/" + name + ".kss").c_str(),
                  std::string("void red()\n{\n\tsetWorld(0, \"WORLD\");\n\tsetViewProj(0, \"VIEWPROJ\");\n}\n"
                              "void OPEN()\n{\n\tsetFov(90.0);\n\tcreateShaderNormal(0, \"red.fx\");\n}\n"
                              "void LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(3.0, 4.0, 2.0);\n\tsetTarget(15.0, 6.0, 17.0);\n"
                              "\tclearRenderRGBA(0.25, 0.25, 0.3, 1.0);\n\tdrawAddedSetWO(0);\n\tdrawAddedSetScale(1, 1, 1);\n\t") +
                      place + "\n\tdrawAddedCalculateMatrix();\n" + (shader ? "\tdrawAddedSetShader(0, \"red\");\n" : "") +
                      "\tdrawAddedDraw();\n\trenderEND();\n}\nvoid CLOSE()\n{\n}\n");
        std::string out, err;
        EXPECT_EQ(run({"script", "play", here + "/drawset.zor", "--script", here + "/" + name + ".kss", "--frames", "2",
                       "--shot", here + "/" + name + ".png", "--size", "256x256"},
                      &out, &err),
                  0)
            << name << "\n" << out << err;
        EXPECT_NE(out.find("restored yes\n"), std::string::npos) << name << "\n" << out;
        return RedsOf(here + "/" + name + ".png");
    };
    const Reds centre = play("centre", "drawAddedSetPosition(15, 6, 17);", true);
    const Reds right = play("right", "drawAddedSetPosition(17, 6, 15);", true);
    const Reds nearer = play("nearer", "drawAddedSetPosition(9, 5, 9.5);", true);
    const Reds none = play("none", "drawAddedSetPosition(15, 6, 17);", false);
    EXPECT_GT(centre.count, 50);
    EXPECT_NEAR(centre.column, 128, 12);
    EXPECT_NEAR(centre.row, 128, 12);
    EXPECT_GT(std::abs(right.column - centre.column), 15.0);
    EXPECT_GT(nearer.count, 3 * centre.count);
    EXPECT_EQ(none.count, 0);
}

// A rigged model from assimp's test files (FBX/animation_with_skeleton.fbx, a bar of 18 bones
// 7,100 units long) brought in with `kestomar model convert` and drawn by the draw set through
// its bone tree with a skinning slot effect: at key 0 it lies straight, at key 10 of its take it
// bends (its red pixels span more rows), and a limb turned by drawTreeSetEulers bends it too.
TEST(CliScriptRender, ARiggedModelPosedByTheDrawSetsTree) {
    const std::string here = std::filesystem::current_path().string();
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx", here + "/rig.zor"}, &out, &err),
              0)
        << err;
    writeText((here + "/skin.fx").c_str(),
              "[DEFINES]\n\tMATRIX VIEWPROJ;\n\tMATRIX PALETTE[192];\n\tPSCONST red=1.0,0.0,0.0,1.0;\n[TECHNIQUE]\n\tModel3\n"
              "[PASS0]\n\t[POSITION]\n\t\tpos = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + "
              "iWeights.yyyy*iPos*4PALETTE[iWIndices.y];\n\t\toPos = pos *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = red;\n[END]\n");
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // The tree is left as the last pose put it: each frame ends back at the rest pose of key 0
    // (node 9's turn undone), so the play leaves the scene as it was.
    const std::string REST_POSE = "\te.z = 0.0;\n\tdrawTreeSetEulers(9, e);\n\tdrawTreeInterpolateKeys(0, 0, 0.0);\n";
    // The rows the red pixels span.
    auto play = [&](const char* name, const std::string& pose) {
        writeText((here + "/" + name + ".kss").c_str(),
                  "vector e;\nvoid skin()\n{\n\tsetViewProj(0, \"VIEWPROJ\");\n}\nvoid OPEN()\n{\n\tsetFov(90.0);\n\tsetNearFar(1.0, 20000.0);\n"
                  "\tcreateShaderTree(0, \"skin.fx\");\n}\nvoid LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(0.0, -300.0, -2500.0);\n"
                  "\tsetTarget(0.0, 0.0, 0.0);\n\tclearRenderRGBA(0.25, 0.25, 0.3, 1.0);\n\tdrawTreeSetWO(0);\n"
                  "\tdrawTreeSetScale(1, 1, 1);\n\tdrawTreeSetPosition(0, 0, 0);\n\tdrawTreeCalculateMatrix();\n"
                  "\tdrawTreeSetShader(0, \"skin\");\n" + pose + "\tdrawTreeDraw();\n\trenderEND();\n" + REST_POSE + "}\nvoid CLOSE()\n{\n}\n");
        EXPECT_EQ(run({"script", "play", here + "/rig.zor", "--script", here + "/" + name + ".kss", "--frames", "2", "--shot",
                       here + "/" + name + ".png", "--size", "320x200"},
                      &out, &err),
                  0)
            << name << "\n" << out << err;
        EXPECT_NE(out.find("restored yes\n"), std::string::npos) << name << "\n" << out;
        const Shot s((here + "/" + name + ".png").c_str());
        int top = s.image.Y, bottom = -1, count = 0;
        for (int y = 0; y < s.image.Y; y++)
            for (int x = 0; x < s.image.X; x++)
                if (s.channel(x, y, 0) > 200 && s.channel(x, y, 1) < 60) top = std::min(top, y), bottom = std::max(bottom, y), count++;
        EXPECT_GT(count, 500) << name;
        return bottom - top;
    };
    const int rest = play("rest", "\tdrawTreeInterpolateKeys(0, 0, 0.0);\n");
    const int keyed = play("keyed", "\tdrawTreeInterpolateKeys(10, 10, 0.0);\n");
    const int turned = play("turned", "\tdrawTreeInterpolateKeys(0, 0, 0.0);\n\te.x = 0.0;\n\te.y = 0.0;\n\te.z = 40.0;\n"
                                      "\tdrawTreeSetEulers(9, e);\n");
    EXPECT_LT(rest, 12);
    EXPECT_GT(keyed, rest + 10);
    EXPECT_GT(turned, rest + 10);
}

// A prop bound to another world object's tree through `script play`: world object 0 carries a
// chain of three nodes down the y axis, world object 1 (a cube around the chain's last pivot) a
// tree of one node. Bound to node 2 (createPropNodeBonesTree) and drawn by the draw set through
// the shared tree, the prop follows the chain: a turn of node 1 moves it across the view. The
// binding is undone when the play stops: each play ends "restored yes".
TEST(CliScriptRender, APropFollowsTheTreeItIsBoundTo) {
    const std::string here = std::filesystem::current_path().string();
    {
        std::unique_ptr<ZOR> z(new ZOR);
        CObject3D* body = new CObject3D;
        body->Cube(1, 1, 1);
        CObject3D* prop = new CObject3D;
        prop->Cube(1, 1, 1);
        // Skinned as a one-node object is: every vertex on node 0 alone.
        for (CObject3D* o : {body, prop})
            for (int i = 0; i < o->nVertices; i++) {
                for (int k = 0; k < 4; k++) o->Vertices[i].Index[k] = 0;
                o->Vertices[i].Diffuse.Init(1, 0, 0, 0);
            }
        for (int i = 0; i < prop->nVertices; i++) prop->Vertices[i].Stok.y -= 4.0f;
        for (CObject3D* o : {body, prop}) {
            o->Coo.Init(0, 0, 0);
            o->Rot.Init(0, 0, 0);
            levels::AddWorld(*z, o);
        }
        z->WorldTrees[0] = BoneTree({vmake(0, 0, 0), vmake(0, -2, 0), vmake(0, -4, 0)}, {-1, 0, 1});
        z->WorldTrees[1] = BoneTree({vmake(0, -4, 0)}, {-1});
        z->WorldTrees[0]->Skinned = z->WorldTrees[1]->Skinned = 1;
        std::vector<unsigned char> white(4 * 4 * 4, 255);
        z->InitTexture(0, white.data(), 4, 4);
        ASSERT_TRUE(z->Save("props.zor", false, 0, false, 0));
        z->Clean();
    }
    writeText((here + "/skin.fx").c_str(),
              "[DEFINES]\n\tMATRIX VIEWPROJ;\n\tMATRIX PALETTE[192];\n\tPSCONST red=1.0,0.0,0.0,1.0;\n[TECHNIQUE]\n\tModel3\n"
              "[PASS0]\n\t[POSITION]\n\t\tpos = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + "
              "iWeights.yyyy*iPos*4PALETTE[iWIndices.y];\n\t\toPos = pos *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = red;\n[END]\n");
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto play = [&](const char* name, const std::string& pose) {
        writeText((here + "/" + name + ".kss").c_str(),
                  "vector e;\nvoid skin()\n{\n\tsetViewProj(0, \"VIEWPROJ\");\n}\nvoid OPEN()\n{\n\tsetFov(90.0);\n"
                  "\tcreateShaderTree(0, \"skin.fx\");\n\tcreatePropNodeBonesTree(1, 0, 2);\n}\nvoid LOOP()\n{\n\trenderBEGIN();\n"
                  "\tsetCamera(0.0, -2.0, -12.0);\n\tsetTarget(0.0, -2.0, 0.0);\n\tclearRenderRGBA(0.25, 0.25, 0.3, 1.0);\n"
                  "\tdrawTreeSetWO(1);\n\tdrawTreeSetScale(1, 1, 1);\n\tdrawTreeSetPosition(0, 0, 0);\n\tdrawTreeCalculateMatrix();\n"
                  "\tdrawTreeSetShader(0, \"skin\");\n\tdrawTreeInterpolateKeys(0, 0, 0.0);\n" + pose +
                  "\tdrawTreeDraw();\n\trenderEND();\n\te.z = 0.0;\n\tdrawTreeSetEulers(1, e);\n}\nvoid CLOSE()\n{\n}\n");
        std::string out, err;
        EXPECT_EQ(run({"script", "play", here + "/props.zor", "--script", here + "/" + name + ".kss", "--frames", "2", "--shot",
                       here + "/" + name + ".png", "--size", "256x256"},
                      &out, &err),
                  0)
            << name << "\n" << out << err;
        EXPECT_NE(out.find("restored yes\n"), std::string::npos) << name << "\n" << out;
        return RedsOf(here + "/" + name + ".png");
    };
    const Reds rest = play("rest", "");
    const Reds turned = play("turned", "\te.x = 0.0;\n\te.y = 0.0;\n\te.z = 60.0;\n\tdrawTreeSetEulers(1, e);\n");
    EXPECT_GT(rest.count, 100);
    EXPECT_GT(turned.count, 100);
    EXPECT_GT(std::abs(turned.column - rest.column), 10.0);
}

// The effect meshes through `script play`: a frame of the drawset room's eye with a shock wave on
// the floor below the line of sight, a bubble and a column of smoke beside it, blended in white
// (the scene's texture 0) over the clear colour. Each shows: the wave as a wide ring low in the
// view, the bubble to one side, the smoke to the other.
TEST(CliScriptRender, TheEffectMeshesShowWhereTheyArePlaced) {
    const std::string here = std::filesystem::current_path().string();
    writeDrawSetRoom(here);
    if (HasFatalFailure()) return;
    setenv("XDG_DATA_HOME", (here + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto play = [&](const char* name, const char* draw) {
        writeText((here + "/" + name + ".kss").c_str(),
                  std::string("vector p;\nvector s;\nvector r;\nvector amb;\nvector col;\nvoid OPEN()\n{\n\tsetFov(90.0);\n}\n"
                              "void LOOP()\n{\n\trenderBEGIN();\n\tsetCamera(3.0, 4.0, 2.0);\n\tsetTarget(15.0, 6.0, 17.0);\n"
                              "\tclearRenderRGBA(0.25, 0.25, 0.3, 1.0);\n\tcol.x = 1.0;\n\tcol.y = 1.0;\n\tcol.z = 1.0;\n") +
                      draw + "\trenderEND();\n}\nvoid CLOSE()\n{\n}\n");
        std::string out, err;
        EXPECT_EQ(run({"script", "play", here + "/drawset.zor", "--script", here + "/" + name + ".kss", "--frames", "2",
                       "--shot", here + "/" + name + ".png", "--size", "256x256"},
                      &out, &err),
                  0)
            << name << "\n" << out << err;
        // The bright pixels' count and mean column and row.
        const Shot shot((here + "/" + name + ".png").c_str());
        Reds b;
        for (int y = 0; y < shot.image.Y; y++)
            for (int x = 0; x < shot.image.X; x++)
                if (shot.channel(x, y, 0) > 150 && shot.channel(x, y, 1) > 150 && shot.channel(x, y, 2) > 150)
                    b.count++, b.column += x, b.row += y;
        if (b.count) b.column /= b.count, b.row /= b.count;
        return b;
    };
    const Reds wave = play("wave", "\tp.x = 15.0;\n\tp.y = 8.0;\n\tp.z = 17.0;\n\ts.x = 1.0;\n\ts.y = 1.0;\n\ts.z = 1.0;\n"
                                   "\tfxDrawChocWave(p, s, r, amb, col, 1.0, 0);\n");
    const Reds bubble = play("bubble", "\tp.x = 13.0;\n\tp.y = 5.0;\n\tp.z = 18.0;\n\tfxDrawBubble(p, 1.0, r, amb, col, 1.0, 0);\n");
    const Reds smoke = play("smoke", "\tp.x = 17.0;\n\tp.y = 6.0;\n\tp.z = 15.0;\n\ts.x = 0.3;\n\ts.y = 2.0;\n\ts.z = 0.0;\n"
                                     "\tfxDrawSmoky(p, s, r, amb, col, 1.0, 0);\n");
    EXPECT_GT(wave.count, 300);
    EXPECT_GT(wave.row, 128.0);
    EXPECT_GT(bubble.count, 50);
    EXPECT_GT(smoke.count, 20);
    EXPECT_GT(std::abs(bubble.column - smoke.column), 20.0);
}
