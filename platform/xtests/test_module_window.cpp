// An editor module in the window: a module scene written to the user data folder's Modules
// folder, chosen as the modules menu chooses it (do_EXEC), plays beside the edited scene: the
// dialog its script makes shows in its window and its button, clicked, runs the script's handler;
// its LOOP then draws a green disc, its band slides in at the bottom, black under its name in white; the
// script's request (load_another_zor = 777) ends it and the edited scene is drawn again with its
// cube and camera. The frames are written to the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/modules.h"
#include "gui/toolkit.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Frame {
    std::vector<unsigned char> rgba;
    int width = 0, height = 0;
    // The pixel at window point (x, y), y from the top.
    const unsigned char* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

// The frame as the window shows it, also written to png.
Frame grab(const std::string& png) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    Render.GetScreenRAW(&image);
    Frame f;
    f.width = image.X;
    f.height = image.Y;
    f.rgba.assign(image.data, image.data + (size_t)image.X * image.Y * 4);
    image.Alpha = 0;
    QUICKSAVE_PNG(png.c_str(), &image, 1);
    std::free(image.data);
    return f;
}

bool green(const unsigned char* p) { return p[0] < 40 && p[1] > 200 && p[2] < 40; }

TEST(ModuleWindow, ChosenModulePlaysUnderItsBandAndEndsOnRequest) {
    DialogHooks();
    EditorHarness h;
    // The module: one cube, a comment naming it, a LOOP drawing a disc near the top left.
    CObject3D* cube = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithCube(h, &cube));
    char* keptComment = Scene.Comment;
    char comment[4096] = "\"Disc Tool\" a module";
    Scene.Comment = comment;
    // Its OPEN makes a dialog of one button; the disc is drawn once the button's handler ran
    // (it frees the dialog, which ends the dialog's loop).
    Scene.ScriptTexts[0] = strdup(
        "int n;\nint dlg;\nint painted;\nvoid onPaint()\n{\npainted = 1;\nfreeAllDialog();\n}\n"
        "void OPEN()\n{\nn = 0;\npainted = 0;\ndlg = newDialog(\"Disc\", 0, 0, 260, 110);\n"
        "newStaticText(dlg, \"Draw the disc?\", 10, 10, 200, 20);\n"
        "newButton(dlg, 10, \"Paint\", 10, 40, 100, 30);\nsetEvent(dlg, 10, \"onPaint\");\n}\n"
        "void LOOP()\n{\nn = n + 1;\ndrawAndManageWindowing();\nif (painted == 1)\n{\n"
        "drawCircleSolid(40.0, 60.0, 25.0, 0.0, 1.0, 0.0, 1.0);\n}\n}\nvoid CLOSE()\n{\n}\n");
    const std::string path = h.userFolder + "/Modules/disc.zor";
    ASSERT_TRUE(Scene.Save(path.c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS));
    Scene.Comment = keptComment;
    std::free(Scene.ScriptTexts[0]);
    Scene.ScriptTexts[0] = nullptr;
    // The menu lists the folder again; choosing the entry posts its index.
    InitModules();
    MODULE* m = GetModuleApp("Disc Tool");
    ASSERT_NE(m, nullptr);
    // The edited view: its angles and distance (the camera follows them once the pointer is in
    // the view, as after the click).
    const CVector camera = Camera;
    const int angle = Scene.ViewAngleA, pitch = Scene.ViewAngleB;
    const float distance = Scene.ViewDistance;
    // The script's dialog runs its own loop inside the module's frame: the click is made from
    // its frames (the shell's modal frame, wrapped): the pointer moved onto Paint, pressed and
    // let go, each once the window has seen the step before; a shot of the dialog first.
    static int step = 0, bx = 0, by = 0;
    static std::string dialogShot;
    static void (*modal)(bool) = ModalFrame;
    dialogShot = h.scratch + "/module_dialog.png";
    ModalFrame = [](bool snapshotTaken) {
        modal(snapshotTaken);
        if (step == 0 && !OpenDialogs().empty()) {
            const DialogController* c = OpenDialogs().back();
            for (int i = 0; i < c->dialog.panel->count; i++) {
                const DialogItem* b = c->dialog.panel->children[i];
                if (b->kind != DIALOG_BUTTON || std::string(b->text) != "Paint") continue;
                bx = c->dialog.x + b->x + b->w / 2;
                by = c->dialog.y + (int)GI.lineHeight(GI.dialogTextScale) + b->y + b->h / 2;
                std::system(("import -window root " + dialogShot).c_str());
                step = Xdotool(MoveTo(bx, by)) ? 1 : -1;
            }
        } else if (step == 1 && xMouse == bx && yMouse == by) {
            step = Xdotool("mousedown 1") ? 2 : -1;
        } else if (step == 2 && MyUI.buttonLeft == 1) {
            step = Xdotool("mouseup 1") ? 3 : -1;
        }
    };
    do_EXEC = (int)(m - ModulesApp);
    ASSERT_TRUE(h.TurnUntil([] { return SCENEMODULE != nullptr; }));
    ModalFrame = modal;
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(OpenDialogs().empty());
    EXPECT_EQ(MainFrame, 1);
    EXPECT_STREQ(module_name, "Disc Tool Module");
    ASSERT_TRUE(h.TurnUntil([] { return present >= 1.0f; }));
    const Frame f = grab(h.scratch + "/module_playing.png");
    EXPECT_TRUE(green(f.at(40, 60)));
    // The band across the bottom of the view, RENDERX wide, black, the name in white at its left.
    const int bandTop = f.height - RENDERY / 45;
    int black = 0, white = 0;
    for (int y = bandTop + 1; y < f.height; y++)
        for (int x = 0; x < RENDERX; x++) {
            const unsigned char* p = f.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) black++;
            if (x < 200 && p[0] > 200 && p[1] > 200 && p[2] > 200) white++;
        }
    EXPECT_GT(black, RENDERX * (f.height - bandTop - 1) * 3 / 4);
    EXPECT_GT(white, 10);
    // The module's script asks to end: the frame stops it.
    load_another_zor = 777;
    ASSERT_TRUE(h.TurnUntil([] { return SCENEMODULE == nullptr; }));
    EXPECT_EQ(load_another_zor, 0);
    h.Turn(2);
    const Frame after = grab(h.scratch + "/module_ended.png");
    EXPECT_FALSE(green(after.at(40, 60)));
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.WorldObjects[0], cube);
    EXPECT_EQ(Scene.ViewAngleA, angle);
    EXPECT_EQ(Scene.ViewAngleB, pitch);
    EXPECT_EQ(Scene.ViewDistance, distance);
    // The same direction from the target as before the module.
    const float was = camera.Norme(), is = Camera.Norme();
    EXPECT_NEAR(Camera.x / is, camera.x / was, 1e-3f);
    EXPECT_NEAR(Camera.y / is, camera.y / was, 1e-3f);
    EXPECT_NEAR(Camera.z / is, camera.z / was, 1e-3f);
}

}  // namespace
