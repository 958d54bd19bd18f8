// A click of the X server's pointer in the editor's 3D view: on a cube's projected centre the cube
// becomes the current object; beside it, nothing changes. In the light-bulb mode a click on the
// current cube's top face adds a light just above the point hit; a double click on a light opens
// its dialog, whose OK writes the light (its attenuation ring in the next shot). Two clicks on a
// tile of the texture strip open the texture list on that tile's slot; a press with Shift shows
// the tile's figures and starts no click.
#include "editor/macrolog.h"
#include "platform/xtests/harness.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/texturestrip.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "modelling/creation.h"
#include "modelling/replicate.h"
#include "gui/toolkit.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Moves the X pointer to view pixel (x, y), and clicks the left button there when asked.
bool pointerAt(int x, int y, bool click) { return Xdotool(MoveTo(x, y) + (click ? " " + Click() : "")); }

TEST(EditClick, ACubeUnderThePointerBecomesCurrent) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    // Side by side, the first one current: the camera looks at it.
    const float r = Scene.WorldObjects[0]->CalculateRadius();
    Scene.WorldObjects[0]->Coo.Init(0, 0, 0);
    Scene.WorldObjects[1]->Coo.Init(3 * r, 0, 0);
    for (int i = 0; i < 2; i++) Scene.WorldObjects[i]->Modified = 1;
    Scene.CurrentWorldObject = 0;
    Scene.ViewDistance = 12 * r;
    // The camera follows the dispatcher only while the pointer is over the view.
    ASSERT_TRUE(pointerAt(RENDERX / 2, RENDERY / 2, false));
    h.Turn(5);
    // The second cube's centre on the screen, through the view's matrices as the frame set them.
    LoadViewOfTheFrame();
    const CVector2 centre = Render.Project2D(Scene.WorldObjects[1]->Coo);
    ASSERT_GT(centre.x, 33);
    ASSERT_LT(centre.x, RENDERX);
    ASSERT_GT(centre.y, 0);
    ASSERT_LT(centre.y, RENDERY);
    // Beside it, away from the other cube, nothing is picked.
    const float away = centre.x > RENDERX / 2 ? 1.0f : -1.0f;
    const int besideX = (int)(centre.x + away * std::fabs(centre.x - RENDERX / 2));
    ASSERT_TRUE(pointerAt(std::max(40, std::min(besideX, RENDERX - 5)), (int)centre.y, true));
    h.Turn(20);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    // On its centre: current.
    ASSERT_TRUE(pointerAt((int)centre.x, (int)centre.y, true));
    EXPECT_TRUE(h.TurnUntil([] { return Scene.CurrentWorldObject == 1; }, 500));
    h.Stop();
}

// The lines of the macro log that begin with `keyword`, each after "macro ".
std::vector<std::string> macroLines(const char* keyword) {
    std::vector<std::string> lines;
    const std::string start = std::string("macro ") + keyword;
    for (int i = 0; i < ScriptEdit_Log.count; i++) {
        const std::string line = std::string("macro ") + ScriptEdit_Log.lines[i];
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(EditClick, LightModeClickOnTheTopFaceAddsALight) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    // A kind-0 cube of side 2 at the origin, current, seen from above (up is -y).
    ASSERT_NE(AddCurrentCube(), nullptr);
    TOGGLE_AMPOULES = 1;
    Scene.LightBulbs = 1;
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -800;
    Scene.ViewDistance = 12;
    Decalage = vmake(0, 0, 0);
    ASSERT_TRUE(pointerAt(RENDERX / 2, RENDERY / 2, false));
    h.Turn(5);
    // A point of the top face on the screen, through the matrices the frame drew with.
    LoadViewOfTheFrame();
    const CVector aim = vmake(0.2f, -1, 0.3f);
    const CVector2 at = Render.Project2D(aim);
    ASSERT_GT(at.x, 40);
    ASSERT_LT(at.x, RENDERX - 5);
    ASSERT_GT(at.y, 5);
    ASSERT_LT(at.y, RENDERY - 5);
    const int lights = Scene.NbLights;
    ClearEditorServiceLog();
    ScriptEditClear();
    ASSERT_TRUE(pointerAt((int)at.x, (int)at.y, true));
    ASSERT_TRUE(h.TurnUntil([&] { return Scene.NbLights > lights; }, 500));
    h.Turn(5);
    EXPECT_EQ(Scene.NbLights, lights + 1);
    EXPECT_EQ(Render.NumberOfLights, lights + 1);
    const std::vector<std::string> added = macroLines("ADDLIGHT");
    ASSERT_EQ(added.size(), 1u);
    // At the hit point (on the top face, by the pixel clicked) plus 0.25 along its normal (0, -1, 0).
    EXPECT_NEAR(Pointer.y, -1, 1e-4);
    EXPECT_NEAR(Pointer.x, aim.x, 0.05);
    EXPECT_NEAR(Pointer.z, aim.z, 0.05);
    const CVector L = Render.Lights[lights].Position;
    EXPECT_NEAR(L.x, Pointer.x, 1e-4);
    EXPECT_NEAR(L.y, Pointer.y - 0.25f, 1e-4);
    EXPECT_NEAR(L.z, Pointer.z, 1e-4);
    char line[256];
    std::snprintf(line, sizeof line, "macro ADDLIGHT %d POSITION %3.3f %3.3f %3.3f", lights, L.x, L.y, L.z);
    EXPECT_EQ(added[0].rfind(line, 0), 0u) << added[0];
    EXPECT_NE(added[0].find(" AR 0.400 12.000 FO 0.042"), std::string::npos) << added[0];
    TOGGLE_AMPOULES = 0;
    h.Stop();
}


// The left button pressed and released, each seen by a frame (two of them: a double click).
bool press(EditorHarness& h, int times) {
    for (int k = 0; k < times; k++) {
        if (!Xdotool("mousedown 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 1; })) return false;
        if (!Xdotool("mouseup 1") || !h.TurnUntil([] { return MyUI.buttonLeft == 0; })) return false;
    }
    return true;
}

// The dialog's button of that caption clicked by the X server's pointer; false when it has none
// or the click did not come through.
bool clickButton(EditorHarness& h, DialogController* c, const char* caption) {
    DialogItem* button = nullptr;
    for (int i = 0; i < c->dialog.panel->count; i++)
        if (c->dialog.panel->children[i]->kind == DIALOG_BUTTON && std::string(c->dialog.panel->children[i]->text) == caption)
            button = c->dialog.panel->children[i];
    if (!button) return false;
    const int th = (int)GI.lineHeight(GI.dialogTextScale);
    if (!Xdotool(MoveTo(c->dialog.x + button->x + button->w / 2, c->dialog.y + th + button->y + button->h / 2)))
        return false;
    h.Turn(2);
    return press(h, 1);
}

std::string screenShot(EditorHarness& h, const std::string& name) {
    const std::string path = h.scratch + "/" + name + ".png";
    std::system(("import -window root " + path).c_str());
    if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) std::system(("cp " + path + " " + folder).c_str());
    return path;
}

// A shot that no check reads, only to be looked at: taken when KESTOMAR_TEST_SHOTS names a folder
// to keep it in (each shot holds the editor a tenth of a second).
void look(EditorHarness& h, const std::string& name) {
    if (std::getenv("KESTOMAR_TEST_SHOTS")) screenShot(h, name);
}

TEST(EditClick, DoubleClickOnALightOpensItsDialog) {
    DialogHooks();
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    GI.doubleClickWindow = 400;
    ASSERT_NE(AddCurrentCube(), nullptr);
    TOGGLE_AMPOULES = 1;
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -800;
    Scene.ViewDistance = 12;
    Decalage = vmake(0, 0, 0);
    Render.SetLightPoint(0, vmake(0, -2, 0), 1, 1, 1, 0.4f, 12);
    Render.Lights[0].Shadow = 1;
    Scene.NbLights = Render.NumberOfLights = 1;
    ASSERT_TRUE(pointerAt(5, 5, false));
    h.Turn(5);
    LoadViewOfTheFrame();
    const CVector2 at = Render.Project2D(Render.Lights[0].Position);
    ASSERT_GT(at.x, 40);
    ASSERT_LT(at.x, RENDERX - 40);
    ASSERT_GT(at.y, 40);
    ASSERT_LT(at.y, RENDERY - 40);
    const std::string before = screenShot(h, "light-before");
    ASSERT_TRUE(pointerAt((int)at.x, (int)at.y, false));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == (int)at.x && yMouse == (int)at.y; }));
    ASSERT_TRUE(press(h, 2));
    DialogController* c = FindController("applight");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(h.TurnUntil([&] { return c->shown; }, 500));
    EXPECT_EQ(SelectedLight, 0);
    h.Turn(2);
    look(h, "light-dialog");
    // Red and green down to 0 and the attenuation up, as drags of the sliders leave them; then OK.
    c->Outlet("sliderR")->value = c->Outlet("sliderG")->value = 0;
    c->Outlet("sliderAtt")->value = SLIDER_STEPS;
    ASSERT_TRUE(clickButton(h, c, "OK"));
    ASSERT_TRUE(h.TurnUntil([&] { return !c->shown; }, 500));
    EXPECT_EQ(MainFrame, 1);
    EXPECT_EQ(Render.Lights[0].Color[0], 0.0f);
    EXPECT_EQ(Render.Lights[0].Color[1], 0.0f);
    EXPECT_EQ(Render.Lights[0].Color[2], 1.0f);
    EXPECT_NEAR(Render.Lights[0].Attenuation, 0.8f, 1e-6f);
    ASSERT_TRUE(pointerAt(5, 5, false));
    h.Turn(5);
    const std::string after = screenShot(h, "light-after");
    // The light's ring (its reach by the attenuation) is half as wide: the view around it changed.
    const std::string changed = ShellOutput("compare -metric AE " + before + " " + after + " null: 2>&1");
    EXPECT_GT(std::atoi(changed.c_str()), 200) << changed;
    TOGGLE_AMPOULES = 0;
    h.Stop();
}

TEST(EditClick, TwoClicksOnAStripTileOpenTheTextureList) {
    DialogHooks();
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    ASSERT_EQ(InitTextureZero(2, 64), 0);
    ASSERT_EQ(InitTextureZero(5, 128), 0);
    for (int p = 0; p < 128 * 128; p++) Scene.Textures[5].pixels[p * 4 + 1] = 40;  // magenta
    TOGGLE_SHOWTEXTURES = 1;
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    ASSERT_GE(NBRE_TEXTURES_TRENDER, 2);
    h.Turn(2);
    // The middle of slot 5's tile.
    int tile = -1;
    for (int i = 0; i < NBRE_TEXTURES_TRENDER; i++)
        if (CORRESPONDACE_TEXTURE[i] == 5) tile = i;
    ASSERT_GE(tile, 0);
    const int x = (int)((float)(offsettextures[tile][0] + offsettextures[tile][1]) / 2 + TRENDER_POSX);
    const int y = Render.WindowHeight - SIZE_TRENDER_Y / 2;
    ASSERT_TRUE(pointerAt(x, y, false));
    ASSERT_TRUE(h.TurnUntil([&] { return xMouse == x; }));
    // With Shift held the press shows the tile's figures and starts no click.
    ToolTipShown.clear();
    ASSERT_TRUE(Xdotool("keydown shift"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys[329] != 0; }));
    ASSERT_TRUE(press(h, 1));
    EXPECT_TRUE(h.TurnUntil([] { return ToolTipShown == "TEXTURE 5:(128,128)"; })) << ToolTipShown;
    ASSERT_TRUE(Xdotool("keyup shift"));
    ASSERT_TRUE(h.TurnUntil([] { return TabKeys[329] == 0; }));
    EXPECT_EQ(TEXTURE_SELECTED_PREVIOUS_CLIK, 0);
    EXPECT_EQ(SELECTED_TEXTURE, tile);
    ASSERT_TRUE(press(h, 1));
    ASSERT_TRUE(h.TurnUntil([] { return TEXTURE_SELECTED_PREVIOUS_CLIK == 2; }));
    EXPECT_EQ(SELECTED_TEXTURE, tile);
    DialogController* c = FindController("texmod");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->shown);
    ASSERT_TRUE(press(h, 1));
    ASSERT_TRUE(h.TurnUntil([&] { return c->shown; }, 500));
    EXPECT_EQ(TEXTURE_NT, 5);
    EXPECT_NE(c->Text("desc").find("5\r\nWidth:128\r\nHeight:128"), std::string::npos) << c->Text("desc");
    h.Turn(2);
    look(h, "texture-list");
    // Its OK, clicked: the list closes and the frame comes back.
    ASSERT_TRUE(clickButton(h, c, "Ok"));
    ASSERT_TRUE(h.TurnUntil([&] { return !c->shown; }, 500));
    EXPECT_EQ(MainFrame, 1);
    TOGGLE_SHOWTEXTURES = 0;
    h.Stop();
}

}  // namespace
