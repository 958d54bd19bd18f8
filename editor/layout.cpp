/*
 * Draws and positions what surrounds and covers the 3D view, as free functions working on editor
 * globals. State that must outlast a frame, such as slide amounts, fade counters and overlay
 * stages, sits in those globals, and each step reads it, draws, then advances it. Choices of
 * opacity, text row and rectangle are split into functions that only compute, and the drawing
 * functions call them. CaptureMapperMouse has to run before GiveBackMapperMouse in a frame, with
 * the code that must not see the clicks in between. Steps that cover the view clear drawVRICON.
 */
#include "editor/layout.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/bankbrowser.h"
#include "editor/bendtaper.h"
#include "editor/tool_alphalasso.h"
#include "editor/closefaces.h"
#include "editor/editmodes.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/commandline.h"
#include "editor/hooks.h"
#include "editor/scripteditor.h"
#include "editor/shaderpane.h"
#include "editor/toolbarstate.h"
#include "editor/undo.h"
#include "editor/messages.h"
#include "editor/objectlist.h"
#include "editor/overlays.h"
#include "editor/pathkeys.h"
#include "editor/posing.h"
#include "editor/projection.h"
#include "editor/toolwindows.h"
#include "editor/vertexselection.h"
#include "image/dispatch.h"
#include "media/movie.h"
#include "media/sound3d.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/current.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int load_position = 1;
float pos_right_window = 20.0f;
int MAINTAIN_SPRAY_MANIA_X = -1, MAINTAIN_SPRAY_MANIA_Y = -1;
char warning_secondary_scene[1024] = "";
int ONTHEFLY_PLAY_SOUND = 0, ONTHEFLY_SHOW_IMAGE = 0;
char ONTHEFLY_PLAY_SOUND_STR[1024] = "", ONTHEFLY_SHOW_IMAGE_STR[1024] = "";
int ONTHEFLY_SHOW_IMAGEX = 0, ONTHEFLY_SHOW_IMAGEY = 0, ONTHEFLY_SHOW_IMAGE_N = 0;
float present = 0.0f;
char module_name[1024] = "";
CRGBA color_window = {0.0f, 0.0f, 0.0f, 0.0f};  // black: nothing in the editor calls getColorWindow
char str_flyvertices[1024] = "";

namespace {

constexpr int KEY_SHIFT = 328, KEY_SPACE = 32;
// One texture slot serves both the sound and the picture overlay; it is filled when an overlay
// opens and freed when it closes.
constexpr int OVERLAY_TEXTURE = 1019;

float W() { return (float)Render.WindowWidth; }
float H() { return (float)Render.WindowHeight; }

// The buttons the mapping window keeps aside for itself this frame (-1: none kept).
int heldButtons[2] = {-1, -1};

// Strictly inside.
bool mouseIn(float x0, float y0, float x1, float y1) {
    return (float)xMouse > x0 && (float)xMouse < x1 && (float)yMouse > y0 && (float)yMouse < y1;
}

// InitTRenderTextures is a hook that may be unset, and the count is then 0. PanelColumn calls this
// wherever it changes the column's width outright, finishes the slide or sees the forced state
// change, but not at each step of the slide.
void recountStrip() { NBRE_TEXTURES_TRENDER = InitTRenderTextures ? InitTRenderTextures() : 0; }

void triangle(float x0, float y0, float x1, float y1, float x2, float y2, float r, float g, float b, float a) {
    const CRGBA c = {r, g, b, a};
    Render.Tri_Gouraud2D(x0, y0, x1, y1, x2, y2, c, c, c);
}

}  // namespace

CRGBA AccentColour(int family) {
    switch (family) {
    case 0: return {1.0f, 0.4f, 0.0f, 1.0f};
    case 1: return {0.4f, 0.8f, 0.0f, 1.0f};
    case 2: return {0.8f, 0.4f, 0.8f, 1.0f};
    default: return {0.5f, 0.5f, 0.5f, 1.0f};
    }
}

// ------------------------------------------------------------------ items 1 and 2
void CaptureMapperMouse() {
    // Dropped before any test, so buttons kept in an earlier frame can't be handed back after a
    // frame that captures nothing.
    heldButtons[0] = heldButtons[1] = -1;
    if (Window_tag[0] != 0) return;
    // The side is cut to whole pixels: a window 1080 high gives 1036.8, so 1036.
    const float side = (float)(int)(H() * 0.96f);
    const float x = mappereditmania[0], y = mappereditmania[1];
    if (!mouseIn(x, y, x + side, y + side)) return;
    heldButtons[0] = Bouton[0];
    heldButtons[1] = Bouton[1];
    Bouton[0] = Bouton[1] = 0;
}

void GiveBackMapperMouse() {
    // Both slots are filled together, so testing the first is enough. Resetting them below makes a
    // second call in the same frame do nothing.
    if (heldButtons[0] < 0) return;
    Bouton[0] = heldButtons[0];
    Bouton[1] = heldButtons[1];
    heldButtons[0] = heldButtons[1] = -1;
}

void ToolWindowPositions() {
    // Runs once per request: clearing load_position at the end keeps later frames from overwriting
    // positions changed since. Setting it again puts all three windows back.
    if (!load_position) return;
    const float T = HEIGHT_PANEL_TITLEBAR;
    mappereditmania[0] = 0.01f * W();
    mappereditmania[1] = 0.19f * H() - 4.55f * T - 1;
    undoeditmania[0] = 0.65f * (W() - T);
    undoeditmania[1] = 0.025f * H() + 1.3f * T;
    sprayeditmania[0] = 0.01f * W();
    sprayeditmania[1] = 0.035f * H();
    load_position = 0;
}

// ------------------------------------------------------------------ item 3
void PanelColumn() {
    // Playing has stopped while the column was forced open: the force is dropped and the saved
    // width restored. This comes before the comparison below, so that the change also resets the
    // scroll.
    if (!ANIM && FORCE_DRAW_RIGHT_WINDOW) {
        FORCE_DRAW_RIGHT_WINDOW = 0;
        SIZE_RIGHT_WINDOW = saveSIZE_RIGHT_WINDOW;
        recountStrip();
    }
    // Comparing with the previous frame's value makes the scroll go back to its top once per
    // change and not on every frame.
    if (FORCE_DRAW_RIGHT_WINDOW != PREV_FORCE_DRAW_RIGHT_WINDOW) {
        pos_right_window = 20.0f;
        recountStrip();
    }
    PREV_FORCE_DRAW_RIGHT_WINDOW = FORCE_DRAW_RIGHT_WINDOW;
    // The previous value is already stored by now, so a change made while the mapping window is
    // open has been handled; only the width and RENDERX are left alone.
    if (MAPPEREDIT_MANIA) return;
    if (!ANIM) {
        // A width under one pixel counts as closed, which is how the slide below leaves it; the
        // saved width brings the column back once playing ends.
        if (SIZE_RIGHT_WINDOW < 1.0f) {
            SIZE_RIGHT_WINDOW = saveSIZE_RIGHT_WINDOW;
            recountStrip();
        }
    } else if (!FORCE_DRAW_RIGHT_WINDOW) {
        if (SIZE_RIGHT_WINDOW > 0.0f) {
            // Scaled by the frame time, so the speed doesn't depend on the frame rate. With
            // LEVELEDIT_TIME_DT at 1, a column 310 wide is gone after 10 frames; an overshoot is
            // snapped to exactly 0, and the outer test then stops the slide.
            SIZE_RIGHT_WINDOW -= 31.0f * LEVELEDIT_TIME_DT;
            if (SIZE_RIGHT_WINDOW <= 0.0f) {
                SIZE_RIGHT_WINDOW = 0.0f;
                recountStrip();
            }
        }
        // The view takes the window's full width from the first frame of the slide, not when the
        // column has gone.
        RENDERX = (int)W();
    }
}

// ------------------------------------------------------------------ item 4
void DrawMeasure() {
    // The measure lasts while B is held, in either case; letting go resets the stage, so the next
    // press starts again from 0.
    if (!TabKeys['B'] && !TabKeys['b']) {
        ToggleMeasure = 0;
        return;
    }
    if (ToggleMeasure != 2) return;
    C3DAPIBASE& R = Render;
    const WindowPoint a = ProjectToWindow(R, MeasureA), b = ProjectToWindow(R, MeasureB);
    const CRGBA c = AccentColour(params_icons_family);
    // The shadow, three pixels thick, offset by (2, 2).
    for (int k = 0; k < 2; k++) R.Line(a.x + 3, a.y + 2, b.x + 1, b.y + 2, 0, 0, 0);
    // The middle offset comes last in this list and in the coloured one. The coloured passes
    // follow the shadow so that they cover it where the two overlap.
    for (float dy : {1.0f, 3.0f, 2.0f}) R.Line(a.x + 2, a.y + dy, b.x + 2, b.y + dy, 0, 0, 0);
    for (int k = 0; k < 2; k++) R.Line(a.x + 1, a.y, b.x - 1, b.y, c.r, c.g, c.b);
    for (float dy : {-1.0f, 1.0f, 0.0f}) R.Line(a.x, a.y + dy, b.x, b.y + dy, c.r, c.g, c.b);
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    char text[64];
    // The length is taken between the 3D points, not their projections, so it doesn't change with
    // the camera. Points (0,0,0) and (3,4,0) show "5.000".
    std::snprintf(text, sizeof text, "%3.3f", std::sqrt(vdist2(MeasureB, MeasureA)));
    Rfont.AffString2(a.x, a.y, text, 0.45f, c.r, c.g, c.b);
}

// ------------------------------------------------------------------ item 5
void CursorQuadStates() {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 0);
    R.SetParams(6, 18);
    R.SetParams(21, 264);
    R.SetParams(21, 128);
    R.SetTexture(1026);
}

void EndCursorQuadStates() {
    C3DAPIBASE& R = Render;
    R.SetParams(21, 265);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

void DrawCursorSpot(const WindowPoint& s, float half) {
    CursorQuadStates();
    Render.Quad(s.x - half, s.y - half, 2 * half, 2 * half, 0, 0, 1, 1, 1, 1, 0);
    EndCursorQuadStates();
}

void DrawSprayCursor() {
    if (!SPRAY_MANIA || MOVING_SUBWINDOWS) return;
    C3DAPIBASE& R = Render;
    CursorQuadStates();
    // The held point gets a red 48 pixel quad, drawn first so that the smaller yellow one at the
    // mouse stays visible over it. Both are centred by subtracting half their size.
    if (MAINTAIN_SPRAY_MANIA_X >= 0)
        R.Quad((float)MAINTAIN_SPRAY_MANIA_X - 24, (float)MAINTAIN_SPRAY_MANIA_Y - 24, 48, 48, 0, 0, 1, 1, 1, 0, 0,
               0.5f);
    R.Quad((float)xMouse - 16, (float)yMouse - 16, 32, 32, 0, 0, 1, 1, 1, 1, 0, 0.5f);
}

// ------------------------------------------------------------------ item 6
void DrawBendTaperGuides() {
    if ((!GEOMETRY_BLENDING && !GEOMETRY_TAPING) || WhereIsItTheMouse() != 1) return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    C3DAPIBASE& R = Render;
    if (GEOMETRY_TAPING) {
        // The size of the value picks the axis and its sign the end: positive the box's minimum,
        // negative its maximum. With -2, the ring is centred on the object's Coo with y moved to
        // mx.y, and lies in the x-z plane.
        const int axis = std::abs(GEOMETRY_TAPING);
        o->Calculate();
        CVector mn, mx;
        BoxCalc(o, mn, mx);
        const float r = o->CalculateRadius();
        CVector centre = o->Coo;
        const CVector end = GEOMETRY_TAPING > 0 ? mn : mx;
        if (axis == 1) centre.x = end.x;
        if (axis == 2) centre.y = end.y;
        if (axis == 3) centre.z = end.z;
        auto ring = [&](float t) {
            const float c = r * std::cos(t), s = r * std::sin(t);
            if (axis == 1) return vadd(centre, vmake(0, c, s));
            if (axis == 2) return vadd(centre, vmake(c, 0, s));
            return vadd(centre, vmake(c, s, 0));
        };
        const float step = 6.2831853f / 32.0f;
        // 32 chords of equal angle; the last one ends at a full turn, which closes the ring.
        for (int k = 0; k < 32; k++) R.Line(ring(k * step), ring((k + 1) * step), 1, 0, 0);
    }
    R.SetTexture(1023);
    R.SetParams(6, 1);
    const float X = (float)RENDERX, Y = (float)RENDERY;
    const float cx = (float)(RENDERX / 2), cy = (float)(RENDERY / 2);
    if (GEOMETRY_TAPING) {
        // The corners reach past the right and bottom of the view, so the wedges fill it to its
        // edges. A larger k opens a wider wedge, so the faint layers stack up along the diagonal
        // and thin out to its sides.
        for (float k : {4.0f, 3.0f, 2.0f}) triangle(cx, cy, k * X, Y, X, k * Y, 1, 1, 0, 0.1f);
        triangle(1.2f * W() / 2, 1.2f * H() / 2, 2 * X, Y, X, 2 * Y, 1, 0, 0, 0.1f);
        // Taper wins when both modes are set: the bend wedges below aren't drawn.
        return;
    }
    // The wedges carry the colours of the two axes other than the chosen one, with x red, y green
    // and z blue. Axis 1 gives green on the right and blue at the bottom, axis 2 red and blue,
    // axis 3 red and green. Values outside 1 to 3 draw nothing.
    const int axis = std::abs(GEOMETRY_BLENDING);
    if (axis < 1 || axis > 3) return;
    // Each wedge shows the colour of the axis it stands for.
    const CVector right = axis == 1 ? vmake(0, 1, 0) : vmake(1, 0, 0);
    const CVector bottom = axis == 3 ? vmake(0, 1, 0) : vmake(0, 0, 1);
    triangle(cx, cy, X, 0.333f * Y, X, 0.666f * Y, right.x, right.y, right.z, 0.2f);
    triangle(cx, cy, 0.666f * X, Y, 0.333f * X, Y, bottom.x, bottom.y, bottom.z, 0.2f);
}

// ------------------------------------------------------------------ item 7
PaneOpacity EditorPaneOpacity(int a, int t, int N, bool shaderOpen, bool editorOpen) {
    PaneOpacity o;
    // Counters run toward 0, positive for a pane fading in and negative for one fading out. With N
    // = 10, a = 3 gives the shader pane 0.7 and t = -3 gives the script pane 0.3, so a matched
    // pair sums to 1. A counter larger than N in size would leave the range 0 to 1. At 0 the open
    // flags decide, and the shader pane hides the script pane.
    const float n = (float)N;
    if (a > 0)
        o.shader = 1.0f - (float)a / n;
    else if (a < 0)
        o.shader = (float)-a / n;
    else
        o.shader = shaderOpen ? 1.0f : 0.0f;
    if (t > 0)
        o.script = 1.0f - (float)t / n;
    else if (t < 0)
        o.script = (float)-t / n;
    else
        o.script = !shaderOpen && editorOpen ? 1.0f : 0.0f;
    return o;
}

void DrawEditorPanes() {
    C3DAPIBASE& R = Render;
    // References, so the steps at the end of the function change the global counters themselves.
    int& a = ALPHA_COUNTER_SHDEDITOR;
    int& t = ALPHA_COUNTER_TEXTEDITOR;
    const bool shaderOpen = edscript && edshaders;
    // No fade is running: at most one pane is drawn, at full opacity, and the counters are not
    // touched.
    if (a == 0 && t == 0) {
        if (shaderOpen) {
            R.SetParams(4, 1);
            R.SetParams(4, 5);
            drawVRICON = 0;
            FrameKeyBlock('N');
            DrawShaderEditor(1.0f);
        } else if (edscript) {
            R.SetParams(4, 1);
            R.SetParams(4, 5);
            drawVRICON = 0;
            DrawScriptEditor(1.0f);
            updateShaderList();
        } else {
            MAINSEL = 0;
        }
        return;
    }
    // Computed before the counters step, so a fade in that starts at N draws its first frame fully
    // transparent.
    const PaneOpacity o = EditorPaneOpacity(a, t, NUM_ALPHA_COUNTER_TEXTEDITOR, shaderOpen, edscript != 0);
    // The pane fading out goes under the one fading in.
    if (a > 0 && t < 0) {
        DrawScriptEditor(o.script);
        DrawShaderEditor(o.shader);
    } else if (a < 0 && t > 0) {
        DrawShaderEditor(o.shader);
        DrawScriptEditor(o.script);
    } else if (a != 0) {
        DrawShaderEditor(o.shader);
    } else {
        DrawScriptEditor(o.script);
    }
    updateShaderList();
    // Each counter moves one step toward 0 per drawn frame, whatever the frame time. Once both
    // reach 0, the next frame takes the resting branch above.
    a += a > 0 ? -1 : a < 0 ? 1 : 0;
    t += t > 0 ? -1 : t < 0 ? 1 : 0;
}

// ------------------------------------------------------------------ item 8
void DrawVertexInfo() {
    ZOR& z = Scene;
    if (!TabKeys[KEY_SHIFT] || TabKeys[KEY_SPACE] || !z.VertexSelection || ANIM || z.CurrentWorldObject < 0)
        return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    const int n = z.CurrentWorldObject;
    const bool posed = !TOGGLE_ADDED && z.WorldTrees && z.WorldTrees[n];
    // The positions tested below must be those on screen: an object with a bone tree is posed by
    // AltDOFrame, any other, or an added one, gets a plain Calculate.
    if (posed)
        AltDOFrame(n);
    else
        o->Calculate();
    // Emptied before the search, so the text of a vertex the mouse has left doesn't stay.
    str_flyvertices[0] = 0;
    C3DAPIBASE& R = Render;
    for (int i = 0; i < o->nVertices; i++) {
        const WindowPoint p = ProjectToWindow(R, o->Vertices[i].Calc);
        const float dx = p.x - (float)xMouse, dy = p.y - (float)yMouse;
        // The first vertex by index inside the radius wins, not the nearest, because the loop
        // breaks after it. The distance is in window pixels, from the projected point to the
        // mouse.
        if (std::sqrt(dx * dx + dy * dy) >= SMALLFSC) continue;
        R.SetParams(1, 0);
        R.SetParams(6, 1);
        Point2x(o->Vertices[i].Calc, 1, 0, 0);
        char line[256];
        const CVertex& v = o->Vertices[i];
        // Only the first two bone slots are written. Vertex 12 bound to bones 3 and 4 might read
        // "12 IW: 3 0.750 4 0.250".
        if (posed)
            std::snprintf(line, sizeof line, "%d IW: %d %1.3f %d %1.3f", i, v.Index[0], v.Weights[0], v.Index[1],
                          v.Weights[1]);
        else
            std::snprintf(line, sizeof line, "%d ", i);
        const size_t used = std::strlen(str_flyvertices);
        std::snprintf(str_flyvertices + used, sizeof str_flyvertices - used, "%s", line);
        R.SetParams(1, 1);
        R.SetParams(6, 0);
        break;
    }
}

// ------------------------------------------------------------------ item 9
void DrawRegionSelection() {
    if (TabKeys['R'] || TabKeys['T'] || ANIM) return;
    // The alpha lasso has priority while its state is 0 or more. The state is tested again after
    // the call, so if the lasso ends there, the ordinary selection carries on in the same frame.
    if (SELECTION_ALPHA_QUADSELECT >= 0) {
        SelectingForAlphaLasso();
        if (SELECTION_ALPHA_QUADSELECT >= 0) return;
    }
    DrawSelectionRegion();
    if (TOGGLE_PAINTWEIGHTS || RADIUS_SELECT_TAG) DrawSelectClose();
    // The shaping and path selections are redone each frame while this state is 1, from the stored
    // corner to the current mouse position.
    if (SELECTION_QUADSELECT == 1) {
        if (TOGGLE_SELECTSHAPE) SelectVerticesShaping(SelX, SelY, xMouse, yMouse);
        if (TOGGLE_SELECTPATHS) SelectVerticesPaths(SelX, SelY, xMouse, yMouse);
    }
}

// ------------------------------------------------------------------ items 12 to 15
void DrawCommandLineBar() {
    if (!TABCOMMAND || MAPPEREDIT_MANIA) return;
    // Half the text line height plus 5 pixels: a line height of 30 gives a bar of 20, set against
    // the bottom edge of the view.
    const int h = (int)(0.5f * TextEditorLineHeight() + 5);
    DrawCommandLine(0, RENDERY - h, RENDERX, h);
    drawVRICON = 0;
}

void ObjectListAndBanks() {
    if (ANIM) return;
    if (toggle_list) {
        if (ANIM || SCULPT_MANIA || edscript)
            scroll_toggle_list = -10;
        else
            WorldAddedListSelect();
        drawVRICON = 0;
    }
    if (toggle_bank_select) {
        C3DAPIBASE& R = Render;
        // The viewport, projection and view matrix are set afresh here, so the browser doesn't
        // depend on what earlier steps of the frame left behind.
        R.SetViewport(0, 0, RENDERX, RENDERY);
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        // A zero result ends the browsing: the flag is cleared before ToolbarBank runs.
        if (!drawBankAdded()) {
            // The panel column would show the "Modes" panel for the new replicate here.
            toggle_bank_select = 0;
            ToolbarBank();
        }
        drawVRICON = 0;
    }
}

void DrawDebugMark() {
    if (!SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG) return;
    Render.SetParams(6, 1);
    Rfont.AffString2(10, H() - 35, "DEBUG MODE", 0.5f, 1, 0, 0);
    Render.SetParams(6, 0);
}

// The warning moves up only to make room for the undo line: both give rows 3 and 6, a warning
// alone takes row 3. With a line height of 16, row 6 starts 96 pixels above RENDERY.
StatusRows StatusLineRows(bool undo, bool warning) {
    StatusRows r = {undo ? 3 : 0, 0};
    if (warning) r.warning = undo ? 6 : 3;
    return r;
}

void DrawStatusLines() {
    if (SAVE_ANIM_DIRECTX_RENDERING || ANIM || TABCOMMAND) return;
    // The undo line exists only in render mode 0; in other modes, or when string_undo gives null,
    // the name is null and the warning drops to the lower row.
    const char* name = Scene.RenderMode == 0 ? string_undo(NewestUndoType()) : nullptr;
    const StatusRows rows = StatusLineRows(name != nullptr, warning_secondary_scene[0] != 0);
    const float h = (float)Rfont2.height;
    C3DAPIBASE& R = Render;
    // Holds the longest warning, 1023 characters, with the "> " before it and the terminator.
    char text[1100];
    auto line = [&](int row, const char* what) {
        std::snprintf(text, sizeof text, "> %s", what);
        R.SetParams(6, 1);
        R.SetParams(1, 0);
        Rfont2.AffString2(0, (float)RENDERY - (float)row * h, text, 1.65f, 1, 1, 1);
        R.SetParams(1, 1);
    };
    if (rows.undo) line(rows.undo, name);
    if (rows.warning) line(rows.warning, warning_secondary_scene);
}

// ------------------------------------------------------------------ item 16
void SoundOverlayPicture(unsigned char* rgba) {
    // Every byte starts at 255, and later steps change only alpha, so the picture stays white
    // throughout. The caller's buffer must hold 256 * 256 * 4 bytes.
    std::memset(rgba, 255, 256 * 256 * 4);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int dx = x - 127, dy = y - 127;
            // Pixels exactly 120 from the centre (127, 127) stay opaque; those further out become
            // clear.
            if (dx * dx + dy * dy > 120 * 120) rgba[4 * (y * 256 + x) + 3] = 0;
        }
    // Rows 80 to 175 from the column x = 96, widening 1.6 pixels a row toward the middle.
    for (int y = 80; y <= 175; y++) {
        // The distance to the nearer end row sets the width. Row 80 has width 0 and marks the
        // single pixel x = 96; rows 127 and 128 both have 47, so 75, and reach x = 171.
        const int fromEnd = y < 128 ? y - 80 : 175 - y;
        const int width = (int)(1.6f * (float)fromEnd);
        for (int x = 96; x <= 96 + width && x < 256; x++) rgba[4 * (y * 256 + x) + 3] = 128;
    }
}

// A picture of 800 x 600 in a view of 1600 x 900 becomes 800 x 600 at (400, 150), with its frame
// at (396, 146), 808 x 608. The height follows the picture's proportions and isn't limited by ry.
PictureRects PictureOverlayRects(int rx, int ry, int sx, int sy) {
    PictureRects p;
    p.w = rx / 2;
    // The product is formed in 64 bits, since a tall picture times the view's width could overflow
    // an int. A width of 0 or less gives height 0 instead of a division by zero.
    p.h = sx > 0 ? (int)((long long)sy * p.w / sx) : 0;
    p.x = (rx - p.w) / 2;
    p.y = (ry - p.h) / 2;
    p.frameX = p.x - 4;
    p.frameY = p.y - 4;
    p.frameW = p.w + 8;
    p.frameH = p.h + 8;
    return p;
}

namespace {

// Takes two frames. The first builds the texture, draws the panel and moves the state to 2; the
// second draws it again, flushes, starts the sound and frees the texture.
void soundOverlay() {
    C3DAPIBASE& R = Render;
    if (ONTHEFLY_PLAY_SOUND == 1) {
        unsigned char* picture = (unsigned char*)std::malloc(256 * 256 * 4);
        // Leaves the state at 1, so the next frame tries again.
        if (!picture) return;
        SoundOverlayPicture(picture);
        R.CreateTexture(OVERLAY_TEXTURE, 256, 256, picture, 256, 256, 1);
        std::free(picture);
    }
    const float h = (float)Rfont.height;
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    R.SetTexture(OVERLAY_TEXTURE);
    R.Quad((float)((RENDERX - 256) / 2 - 4), (float)((RENDERY - 256) / 2 - 4), 264, 264, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f,
           0.9f);
    Rfont.AffString_c2((float)RENDERX / 2, (float)RENDERY / 2 - 1.1f * h, ONTHEFLY_PLAY_SOUND_STR, 0.5f, 1, 1, 1);
    if (ONTHEFLY_PLAY_SOUND == 2) {
        R.Flush();
        // The callback reports whether Escape (key 27) is down at the moment it is called.
        PlaySoundOnTheFly(ONTHEFLY_PLAY_SOUND_STR, [] { return TabKeys[27] != 0; });
    }
    ONTHEFLY_PLAY_SOUND++;
    if (ONTHEFLY_PLAY_SOUND > 2) {
        R.FreeTexture(OVERLAY_TEXTURE);
        ONTHEFLY_PLAY_SOUND = 0;
    }
}

void pictureOverlay() {
    C3DAPIBASE& R = Render;
    int& state = ONTHEFLY_SHOW_IMAGE;
    if (state == 1) {
        char path[2100];
        std::snprintf(path, sizeof path, "%s/%s", current_path, ONTHEFLY_SHOW_IMAGE_STR);
        IMAGE_DATAS image = {};
        // A picture that cannot be read closes the overlay: no texture is made from nothing.
        if (!READ_IMAGE(path, &image, 0) || !image.data || image.X <= 0 || image.Y <= 0) {
            // Also reached when pixels were read but the size is not usable, so they are released
            // here; freeing null does nothing.
            std::free(image.data);
            state = 0;
            return;
        }
        R.CreateTexture(OVERLAY_TEXTURE, image.X, image.Y, image.data, image.X, image.Y, 1);
        ONTHEFLY_SHOW_IMAGEX = image.X;
        ONTHEFLY_SHOW_IMAGEY = image.Y;
        std::free(image.data);
        state = 2;
    } else if (state == -1) {
        LoadMovieOnTheFly(ONTHEFLY_SHOW_IMAGE_STR);
        ONTHEFLY_SHOW_IMAGE_N = 0;
        // An opaque black picture stands in until the movie delivers a frame. calloc also leaves
        // alpha at 0, so the loop has to set it to 255.
        unsigned char* black = (unsigned char*)std::calloc((size_t)512 * 512 * 4, 1);
        if (black) {
            for (int i = 0; i < 512 * 512; i++) black[4 * i + 3] = 255;
            R.CreateTexture(OVERLAY_TEXTURE, 512, 512, black, 512, 512, 0);
            std::free(black);
        }
        // The movie's surface is square, so PictureOverlayRects gives it a height equal to its
        // width, half the view.
        ONTHEFLY_SHOW_IMAGEX = ONTHEFLY_SHOW_IMAGEY = 512;
        state = -2;
    }
    if (state == 0) return;
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    const PictureRects p = PictureOverlayRects(RENDERX, RENDERY, ONTHEFLY_SHOW_IMAGEX, ONTHEFLY_SHOW_IMAGEY);
    R.SetTexture(1023);
    R.Quad((float)p.frameX, (float)p.frameY, (float)p.frameW, (float)p.frameH, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
    R.SetTexture(OVERLAY_TEXTURE);
    R.Quad((float)p.x, (float)p.y, (float)p.w, (float)p.h, 0, 0, 1, 1, 1, 1, 1, 1);
    const float h = (float)Rfont.height;
    Rfont.AffString_c2((float)RENDERX / 2 + 2, (float)p.y - h / 2 + 2, ONTHEFLY_SHOW_IMAGE_STR, 0.5f, 0, 0, 0);
    Rfont.AffString_c2((float)RENDERX / 2, (float)p.y - h / 2, ONTHEFLY_SHOW_IMAGE_STR, 0.5f, 1, 1, 1);
    if (state < 0) {
        // Counted before use, so the first frame asked for is number 1. The texture is updated
        // after the quad has been drawn, so the new frame shows on the next pass.
        ONTHEFLY_SHOW_IMAGE_N++;
        R.Flush();
        TextureMovieOnTheFly(ONTHEFLY_SHOW_IMAGE_N, OVERLAY_TEXTURE);
    }
    // A click anywhere closes the overlay, and clearing the button keeps code that runs later in
    // the frame from acting on the same click. The movie is freed on this path for still pictures
    // too.
    if (Bouton[0] == 1) {
        R.Flush();
        FreeMovieOnTheFly();
        R.FreeTexture(OVERLAY_TEXTURE);
        state = 0;
        Bouton[0] = 0;
    }
}

}  // namespace

// Both overlays can be up in one frame; the picture is then drawn over the sound panel.
void OnTheFlyOverlays() {
    if (ONTHEFLY_PLAY_SOUND) soundOverlay();
    if (ONTHEFLY_SHOW_IMAGE) pictureOverlay();
}

// ------------------------------------------------------------------ item 17
void DrawModuleBar() {
    C3DAPIBASE& R = Render;
    // With LEVELEDIT_TIME_DT at 1 the bar is fully in after 40 frames, then stays clamped at 1.
    // Nothing here lowers it, so a new slide needs present set back to 0 elsewhere.
    present += 0.025f * LEVELEDIT_TIME_DT;
    if (present > 1.0f) present = 1.0f;
    R.SetParams(4, 5);
    R.SetParams(6, 0);
    R.SetParams(1, 0);
    R.SetTexture(1023);
    R.SetQuadDecals(0, 0);
    const float bar = H() / 45.0f;
    // The bar keeps its full height and slides up from the bottom edge: in a window 1080 high it
    // is 24 pixels, and at present = 0.5 its top is 12 above RENDERY. The colour's own alpha isn't
    // used.
    R.Quad(0, (float)RENDERY - present * bar, (float)RENDERX, bar, 0, 0, 1, 1, color_window.r, color_window.g,
           color_window.b, 1);
    R.SetParams(6, 1);
    // The name rises with the bar and scales with the window: at a height of 1080 it ends 23
    // pixels above RENDERY, at scale 0.3.
    Rfont.AffString2(10, (float)RENDERY - present * H() * 23.0f / 1080.0f, module_name, H() / 3600.0f, 1, 1, 1);
    R.SetParams(6, 0);
}
