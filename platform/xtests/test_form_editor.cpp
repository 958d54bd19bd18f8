// The form editor of scripts in the window: the scene script typed into the pane and played, the
// X server's presses draw a form point by point at the pixels pressed, one point a press however
// many frames it is held, and a press near the first point closes it (held on, it drags nothing);
// the shot shows its markers there.
#include "platform/xtests/harness.h"

#include "core/log.h"
#include "editor/globals.h"
#include "gui/edit.h"
#include "scriptlib/form.h"
#include "script/variable.h"
#include "scriptlib/script_forms.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormEditorWindow, ClicksDrawAndCloseATriangle) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    h.PressKey(SDLK_F6);
    ASSERT_TRUE(h.TurnUntil([] { return edscript == 1; }));
    TextEditor.setText("void OPEN()\n{\nformsSetView(0.0, 0.0, 12.0);\nformStartEdit();\n}\nvoid LOOP()\n{\n"
                       "formShaperEdit();\nformDrawGrid();\nformsDraw(0);\n}\nvoid CLOSE()\n{\n}\n");
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 1 && EDIT_FORM == 1 && SelectedCF; }));
    CForm* f = SelectedCF;
    const int cx = RENDERX / 2, cy = RENDERY / 2;
    const int corners[3][2] = {{cx - 120, cy - 60}, {cx + 120, cy - 60}, {cx, cy + 90}};
    for (int k = 0; k < 3; k++) {
        // A press held over several frames, as a hand holds one: one point all the same.
        ASSERT_TRUE(Xdotool(MoveTo(corners[k][0], corners[k][1]) + " mousedown 1"));
        ASSERT_TRUE(h.TurnUntil([&] { return f->nb == k + 1; })) << "press " << k << ": " << f->nb << " points";
        h.Turn(5);
        ASSERT_TRUE(Xdotool("mouseup 1"));
        h.Turn(2);
    }
    h.Turn(10);
    EXPECT_EQ(f->nb, 3);
    // formGetPointed: the plane point under the pointer (still on the third press), the one the
    // press drew, over the view's viewport beside the panels (not the window's width).
    float at[4] = {0, 0, 0, 0};
    Variable v;
    v.type = VAR_BLOCK;
    v.structIndex = 0;
    v.floatData = at;
    v.ownsData = 0;
    LoadViewOfTheFrame();  // the projection LOOP ran with
    script_form_get_pointed(&v);
    EXPECT_FLOAT_EQ(at[0], f->pt[2].x);
    EXPECT_FLOAT_EQ(at[1], f->pt[2].y);
    // The points 0.01 Zoom apart at most from the clicks' plane points: the clicked pixels' offsets
    // from the view's centre in the scale of the first two (they lie on one row).
    const float scale = (f->pt[1].x - f->pt[0].x) / 240.0f;
    ASSERT_GT(scale, 0.0f);
    EXPECT_NEAR(f->pt[0].y, f->pt[1].y, 1e-5f);
    EXPECT_NEAR(f->pt[2].x, (f->pt[0].x + f->pt[1].x) * 0.5f, scale);
    EXPECT_NEAR(f->pt[2].y - f->pt[0].y, 150.0f * scale, scale);
    // Near the first point: closed, no fourth point, lengths 1.
    ASSERT_TRUE(Xdotool(MoveTo(corners[0][0] + 1, corners[0][1] + 1) + " mousedown 1"));
    ASSERT_TRUE(h.TurnUntil([&] { return EDIT_FORM == 0; }));
    h.Turn(5);
    ASSERT_TRUE(Xdotool("mouseup 1"));
    h.Turn(5);
    EXPECT_EQ(f->nb, 3);
    EXPECT_EQ(f->tag, 0);
    EXPECT_EQ(f->pos.x, 0.0f);
    EXPECT_EQ(f->pos.y, 0.0f);
    for (int i = 0; i < 3; i++) EXPECT_EQ(f->len[i], 1.0f);
    EXPECT_EQ(Formes.count, 1);
    // The shot: a marker's outline about each clicked pixel (red on the selected point 0, blue on
    // the others), drawn over the grid.
    const Shot s = CaptureFrame(h, "form_editor");
    ASSERT_GT(s.w, 0);
    for (int k = 0; k < 3; k++) {
        int red = 0, blue = 0;
        for (int y = corners[k][1] - 4; y <= corners[k][1] + 4; y++)
            for (int x = corners[k][0] - 4; x <= corners[k][0] + 4; x++) {
                const unsigned char* p = &s.rgba[((size_t)y * s.w + x) * 4];
                red += p[0] > 230 && p[1] < 30 && p[2] < 30;
                blue += p[0] < 30 && p[1] < 30 && p[2] > 230;
            }
        EXPECT_GT(k == 0 ? red : blue, 4) << "marker " << k << " at " << corners[k][0] << ", " << corners[k][1];
    }
    h.PressKey(SDLK_F5);
    ASSERT_TRUE(h.TurnUntil([] { return ANIM == 0; }));
    h.Stop();
}

}  // namespace
