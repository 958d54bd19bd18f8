/*
 * Keeps the three floating tool windows (tag 0 mapping, 1 action list, 2 spray colours) in a small
 * stack and draws them back to front with their dragging, closing and clicks.
 * UpdateToolWindowStack brings the stack in line with the open flags, then DrawToolWindows paints
 * it and sets FRONT_WINDOW for the window being drawn. A window asks for the front through
 * TAG_FRONT_WINDOW, which takes effect at the next stack update. The windows share Bouton,
 * MOVING_SUBWINDOWS and the last mouse place XM, YM, and clear Bouton[0] where one press must
 * count once.
 */
#include "editor/toolwindows.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/maths.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/tool_mapper.h"
#include "editor/tool_spray.h"
#include "editor/undo.h"
#include "editor/layout.h"
#include "editor/messages.h"
#include "editor/shortcuts.h"
#include "gui/fonte.h"
#include "gui/textpanel.h"
#include "modelling/spray.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "gui/builtinimages.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Slot 0 is the front window and slot 2 the rearmost; -1 marks an empty slot, and empty slots stay
// behind the filled ones.
int Window_tag[3] = {-1, -1, -1};
// TAG_FRONT_WINDOW holds a pending request, -1 for none. FRONT_WINDOW is 1 while slot 0 is being
// drawn and 0 for the slots behind it, so a window reads it to learn whether it may take clicks.
int TAG_FRONT_WINDOW = -1, FRONT_WINDOW = 0;
// The mouse position at the last dragging frame. One pair serves the three windows, so a single
// drag can run at a time.
int XM = 0, YM = 0;
int SPRAYEDIT_MANIA_MOVE_WINDOW = 0, UNDOEDIT_MANIA_MOVE_WINDOW = 0;
float FONT2_SCALE = 1.0f;

CRGBA SPRAY_COLOR = {1, 1, 1, 1}, ColorPicked = {1, 1, 1, 1};
// The colour cursor in window pixels, not relative to the picker, so Window_SprayMania has to
// shift it when the window is dragged.
CVector2 SPRAY_POS = {0, 0};
// The brightness marker as a distance in pixels from the bar's left edge. Readers divide it by
// 0.182 of the window width to get 0 to 1, so the same value means another brightness at another
// window width.
float SPRAY_POSGRADIANTX = 0;
unsigned char SPRAY_PICKER_READY = 0;
float SPRAY_acc = -1;
// Indices of the textures that EndSprayPainting passes to UpdateTextureAfterPaintingOrPaste when
// the painting ends.
CList<int> ListUpdateTextures;

// ------------------------------------------------------------------ the stack
void AddWindow(int tag) {
    // A tag already in the stack keeps its place: adding is not a way to raise a window,
    // FrontWindow is. Without this test the same window could fill two slots and be drawn twice.
    if (std::find(Window_tag, Window_tag + 3, tag) != Window_tag + 3) return;
    Window_tag[2] = Window_tag[1];
    Window_tag[1] = Window_tag[0];
    Window_tag[0] = tag;
}

// Closes the gap by moving the slots behind it forward: from {2, 0, 1}, deleting 0 gives {2, 1,
// -1}. An absent tag returns before the last slot is cleared, otherwise it would push out an
// unrelated window.
void DeleteWindow(int tag) {
    if (Window_tag[0] == tag) {
        Window_tag[0] = Window_tag[1];
        Window_tag[1] = Window_tag[2];
    } else if (Window_tag[1] == tag) {
        Window_tag[1] = Window_tag[2];
    } else if (Window_tag[2] != tag) {
        return;
    }
    Window_tag[2] = -1;
}

// Records the request without touching the stack, so it can be called while DrawToolWindows is
// walking the slots. A later request replaces an earlier one.
void FrontWindow(int tag) { TAG_FRONT_WINDOW = tag; }

void ProceedFrontWindow() {
    const int t = TAG_FRONT_WINDOW;
    // The request is dropped even when its window is no longer in the stack, so it can't raise
    // that window if it is opened again later.
    TAG_FRONT_WINDOW = -1;
    if (t < 0) return;
    // The raised window trades places with the front one and the third stays put: {0, 1, 2} with a
    // request for 2 becomes {2, 1, 0}, not {2, 0, 1}.
    for (int s : {1, 2})
        if (Window_tag[s] == t) std::swap(Window_tag[0], Window_tag[s]);
}

void DrawToolWindows() {
    C3DAPIBASE& R = Render;
    // Rear slot first, so the front window is painted last and covers the others.
    for (int s = 2; s >= 0; s--) {
        FRONT_WINDOW = s == 0;
        const int tag = Window_tag[s];
        if (tag < 0 || tag > 2) continue;
        // Set again for each slot because the mapping window switches to the whole window's
        // viewport and may be drawn before another one.
        R.SetViewport(0, 0, RENDERX, H_SIZE_TRENDER_Y);
        R.SetProjection(RENDERX, H_SIZE_TRENDER_Y);
        R.LoadViewMatrix(MVIEW);
        switch (tag) {
        case 0:
            // The clicks kept aside for the mapping window (CaptureMapperMouse) reach it alone.
            GiveBackMapperMouse();
            R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
            R.SetProjection();
            R.LoadViewMatrix(MVIEW);
            Window_MapperMania();
            // The selection shape is drawn after the window so that it lies over it, and not while
            // a window is being moved or when the mapping window is behind another.
            if (SELECTION_MAPPEREDIT && !MOVING_SUBWINDOWS && FRONT_WINDOW) {
                if (TabKeys[328])
                    DrawSelectedVerticesLassoMappermania(xMouse, yMouse);
                else
                    DrawSelectedVerticesQuadMappermania(SelX, SelY, xMouse, yMouse);
            }
            break;
        case 1: Window_UndoMania(); break;
        case 2: Window_SprayMania(); break;
        }
        drawVRICON = 0;
    }
}

void UpdateToolWindowStack() {
    // Indexed by tag, so the order here must match the cases in DrawToolWindows. A newly opened
    // window enters in front; if the three open at once, the stack ends as {2, 1, 0}.
    const int open[3] = {MAPPEREDIT_MANIA, UNDO_MANIA, SPRAY_MANIA};
    for (int tag = 0; tag < 3; tag++) {
        if (!open[tag])
            DeleteWindow(tag);
        else if (Window_tag[0] != tag)
            AddWindow(tag);
    }
    // Runs after the closing and opening, so a request for a window that has just closed finds no
    // slot and one for a window just opened does.
    ProceedFrontWindow();
}

namespace {

float W() { return (float)Render.WindowWidth; }
float H() { return (float)Render.WindowHeight; }
float T() { return 1.3f * HEIGHT_PANEL_TITLEBAR; }
// The size of one pixel of a 1080-line screen: 1 at a height of 1080, 2 at 2160. Sizes multiplied
// by it keep their proportion to the window height.
float px() { return H() / 1080.0f; }

// Strictly inside.
bool mouseIn(float x1, float y1, float x2, float y2) {
    return (float)xMouse > x1 && (float)xMouse < x2 && (float)yMouse > y1 && (float)yMouse < y2;
}

void white() { Render.SetTexture(1023); }

// Protocol step 1: whole-pixel quads on odd screens, no depth test, alpha blending.
void begin() {
    Render.SetQuadDecals(Render.WindowWidth % 2 ? 0.5f : 0.0f, Render.WindowHeight % 2 ? 0.5f : 0.0f);
    Render.SetParams(1, 0);
    Render.SetParams(6, 1);
}

// Undoes what begin set. The depth test comes back when depth is true; otherwise it stays off for
// what is drawn next.
void end(bool depth) {
    Render.SetParams(6, 0);
    Render.SetQuadDecals(0, 0);
    if (depth) Render.SetParams(1, 1);
}

// Protocol step 2: the shadow, the border, client area and title bar (x0, y0 the title bar's top).
void frame(float x0, float y0, float w, float ht) {
    // The shadow is ten faint black quads, each pair one pixel further in than the last. They
    // overlap most in the middle, so the shadow fades towards its edge.
    white();
    const float ox = x0 + 0.0075f * W(), oy = y0 + 0.0075f * H();
    for (int i = 0; i < 5; i++) {
        const float f = (float)i;
        Render.Quad(ox + 1 + f, oy + f, w - 2 - 2 * f, ht + 2 - 2 * f, 0, 0, 1, 1, 0, 0, 0, 0.025f);
        Render.Quad(ox + f, oy + 1 + f, w - 2 * f, ht - 2 * f, 0, 0, 1, 1, 0, 0, 0, 0.025f);
    }
    Render.SetTexture(2040);
    // Two black quads, the second narrower and one pixel higher, and likewise the two title-bar
    // quads below, give the top corners a one-pixel step.
    Render.Quad(x0 - 1, y0 - 1, w + 2, ht + 2, 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(x0, y0 - 2, w, ht + 2, 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(x0, y0 + T() - 1, w, ht - T() + 1, 0, 1, 1, 0, 1, 1, 1);
    Render.Quad(x0, y0, w, T(), 0, 0, 1, 1, 1, 1, 1);
    Render.Quad(x0 + 1, y0 - 1, w - 2, T() + 1, 0, 0, 1, 1, 1, 1, 1);
}

// Protocol step 3 for a window at pos (the title-bar zone given at the window's place before this
// frame, moved down by the mouse's vertical movement while dragging). Clamp keeps pos on screen.
void drag(float* pos, int tag, int& flag, float x1, float y1, float x2, float y2, void (*clamp)(float*)) {
    // During a drag the caller's zone still stands where the window was last frame, so it is
    // shifted by the mouse's vertical movement. Without that, a fast move up or down would leave
    // the thin title bar and the drag would stall.
    const float dy = flag ? (float)(yMouse - YM) : 0.0f;
    if (Bouton[0] == 1 && mouseIn(x1, y1 + dy, x2, y2 + dy)) {
        MOVING_SUBWINDOWS = 1;
        // The first pressed frame asks for the front and records the mouse without moving
        // anything. Later frames add the movement since the previous one: from XM 100 to a mouse
        // at 108, the window goes 8 pixels right.
        if (!flag) {
            TAG_FRONT_WINDOW = tag;
            flag = 1;
        } else {
            pos[0] += (float)(xMouse - XM);
            pos[1] += (float)(yMouse - YM);
            clamp(pos);
        }
        XM = xMouse;
        YM = yMouse;
    } else if (Bouton[0] == 0 && flag) {
        flag = 0;
        MOVING_SUBWINDOWS = 0;
    }
}

void title(const char* text, float x, float y, float scale) { font.AffString2(x, y, text, scale, 0.75f, 0.75f, 0.75f); }

void closeGlyph(float x, float y, float scale, bool hot) {
    const float c = hot ? 0.0f : 0.75f;
    font.AffString2(x, y, "<", scale, c, c, c);
}

// ------------------------------------------------------------------ spray picker geometry
struct Picker {
    float sx, sy, xL, xR, xM, barTop, barBottom, yT, yB;
};

Picker picker() {
    Picker p;
    p.sx = sprayeditmania[0];
    p.sy = sprayeditmania[1];
    p.xL = p.sx + 0.01f * W();
    p.xR = p.sx + 0.192f * W();
    p.xM = p.sx + 0.092f * W();
    p.barTop = p.sy + T() + 0.025f * H();
    p.barBottom = p.sy + T() + 0.065f * H();
    p.yT = p.sy + T() + 0.075f * H();
    p.yB = p.sy + T() + 0.275f * H();
    return p;
}

// The 0.29 and 0.3 factors are the window size used in Window_SprayMania and must change with it.
// The lower limits come last, so when the window doesn't fit, its top left corner stays visible.
void clampSpray(float* pos) {
    const float w = (float)Render.GetWidth(), h = (float)Render.GetHeight();
    if (pos[0] > w - 0.29f * W() - 5) pos[0] = w - 0.29f * W() - 5;
    if (pos[1] > h - 0.3f * H() - 5 - T()) pos[1] = h - 0.3f * H() - 5 - T();
    pos[0] = std::max(pos[0], 5.0f);
    pos[1] = std::max(pos[1], 5.0f);
}

// Here pos is the top of the client area, with the title bar above it, hence the T() in the upper
// limit. The 277 is the 272-pixel list plus a 5-pixel margin.
void clampUndo(float* pos) {
    const float w = (float)Render.GetWidth(), h = (float)Render.GetHeight(), ww = 0.19f * W();
    pos[0] = std::max(pos[0], 5.0f);
    if (pos[0] > w - 5 - ww) pos[0] = w - 5 - ww;
    if (pos[1] > h - 277) pos[1] = h - 277;
    pos[1] = std::max(pos[1], T() + 5);
}

// The bar's brightness rule after a click at x.
void brightness(const Picker& p, float x) {
    SPRAY_POSGRADIANTX = x - p.xL;
    // The full colour is taken again from the cursor before it is darkened or lightened, so
    // repeated clicks on the bar start from the picked hue instead of adding up.
    CalcSprayColor();
    const float g = SPRAY_POSGRADIANTX / (0.182f * W());
    CRGBA& c = SPRAY_COLOR;
    // The left half scales towards black, the right half blends towards white. For red, g = 0.25
    // gives (0.5, 0, 0), and g = 0.75 makes h = 0.5 and gives (1, 0.5, 0.5). Alpha goes through
    // the same sums.
    if (g < 0.5f) {
        for (int i = 0; i < 4; i++) c[i] *= 2 * g;
    } else {
        const float h = 2 * (g - 0.5f);
        for (int i = 0; i < 4; i++) c[i] = c[i] * (1 - h) + h;
    }
}

void gouraud(float x1, float y1, CRGBA a, float x2, float y2, CRGBA b, float x3, float y3, CRGBA c) {
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    const float rgba[12] = {a.r, a.g, a.b, a.a, b.r, b.g, b.b, b.a, c.r, c.g, c.b, c.a};
    static_cast<C3DAPIBASE&>(Render).Tri_Gouraud2D(x, y, rgba);
}

void outline(float x1, float y1, float x2, float y2) {
    Render.Line(x1, y1, x2, y1, 1, 1, 1);
    Render.Line(x2, y1, x2, y2, 1, 1, 1);
    Render.Line(x2, y2, x1, y2, 1, 1, 1);
    Render.Line(x1, y2, x1, y1, 1, 1, 1);
}

// Closing ends the painting.
void closeSpray() {
    // The press is used up here, so windows drawn later in the frame don't react to it as well.
    Bouton[0] = 0;
    if (SendMessage) SendMessage(1, 12, 40230, 1);
    EndSprayPainting();
}

}  // namespace

// ------------------------------------------------------------------ toolbar buttons
namespace {

// Buttons sit side by side in cells of 25 by 22 pixels at a 1080-line height. The index counts
// cells from x, and the result tells whether the mouse is inside.
bool cell(float x, float y, int index, float& cx, float& cw, float& ch) {
    cw = 25 * px();
    ch = 22 * px();
    cx = x + (float)index * cw;
    return mouseIn(cx, y, cx + cw, y + ch);
}

void highlight(float cx, float y, float cw, float ch) {
    Render.SetTexture(1096);
    // Parameter 6 is changed for this quad and left at 1 afterwards, so callers have to be drawing
    // with 1 already.
    Render.SetParams(6, 62);
    Render.Quad(cx, y, cw, ch, 0, 0, 1, 1, 1, 1, 1);
    Render.SetParams(6, 1);
}

}  // namespace

// Returns true on each frame the button is held over the cell, not once per click. A caller that
// wants a single action has to clear Bouton[0] itself, as Window_MapperMania does for the buttons
// with a tooltip.
bool TB_Button(float x, float y, int texture, int index) {
    float cx, cw, ch;
    const bool over = cell(x, y, index, cx, cw, ch);
    Render.SetTexture(texture);
    Render.Quad(cx, y, cw, ch, 0, 0, 1, 1, 1, 1, 1);
    if (!over) return false;
    highlight(cx, y, cw, ch);
    return WhereIsItTheMouse() == 1 && Bouton[0] == 1;
}

bool TB_ButtonText(float x, float y, const char* text, int index) {
    float cx, cw, ch;
    const bool over = cell(x, y, index, cx, cw, ch);
    font.AffString_c2(cx + cw / 2, y + 2, text, H() * 0.5f / 1080.0f, 1, 1, 1);
    if (!over) return false;
    highlight(cx, y, cw, ch);
    return WhereIsItTheMouse() == 1 && Bouton[0] == 1;
}

// Draws nothing and, unlike the two above, doesn't ask WhereIsItTheMouse.
bool TB_ButtonSelect(float x, float y, int index) {
    float cx, cw, ch;
    return cell(x, y, index, cx, cw, ch) && Bouton[0] == 1;
}

// ------------------------------------------------------------------ dashed lines
int DashedLine(float x1, float y1, float x2, float y2, const float clip[4], Dash* out, int capacity) {
    // The clipping takes (x1, y1) against the left and top and (x2, y2) against the right and
    // bottom, which suits a line running right and down. Lines in other directions can keep parts
    // outside; the dash test further down drops those.
    const float left = clip[0], top = clip[1], right = clip[2], bottom = clip[3];
    // Moves a end along the segment onto a vertical (axis 0) or horizontal line.
    auto onto = [&](float& ax, float& ay, float bx, float by, int axis, float at) {
        // No division by zero: it is called when one end is beyond the limit and the other is not,
        // so the two differ along that axis.
        const float t = axis == 0 ? (at - ax) / (bx - ax) : (at - ay) / (by - ay);
        if (axis == 0) {
            ay += (by - ay) * t;
            ax = at;
        } else {
            ax += (bx - ax) * t;
            ay = at;
        }
    };
    if (x1 < left) {
        if (x2 < left) return 0;
        onto(x1, y1, x2, y2, 0, left);
    }
    if (y1 < top) {
        if (y2 < top) return 0;
        onto(x1, y1, x2, y2, 1, top);
    }
    if (x2 > right) {
        if (x1 > right) return 0;
        onto(x2, y2, x1, y1, 0, right);
    }
    if (y2 > bottom) {
        if (y1 > bottom) return 0;
        onto(x2, y2, x1, y1, 1, bottom);
    }
    // The line is cut into n equal pieces of at least 12 pixels and the even ones are drawn. A
    // length of 60 gives n = 5 and dashes at 0 to 12, 24 to 36 and 48 to 60. Below 12 pixels n is
    // 0 and nothing is drawn.
    const int n = (int)(std::hypot(x2 - x1, y2 - y1) / 12.0f);
    int drawn = 0;
    for (int k = 0; k < n; k += 2) {
        const float a = (float)k / (float)n, b = (float)(k + 1) / (float)n;
        const Dash d = {x1 + (x2 - x1) * a, y1 + (y2 - y1) * a, x1 + (x2 - x1) * b, y1 + (y2 - y1) * b};
        // A dash is dropped when it lies wholly past one side; one that straddles a side is kept
        // whole.
        const bool beyond = (d.x1 < left && d.x2 < left) || (d.y1 < top && d.y2 < top) ||
                            (d.x1 > right && d.x2 > right) || (d.y1 > bottom && d.y2 > bottom);
        if (beyond) continue;
        if (drawn < capacity) out[drawn] = d;
        drawn++;
    }
    return std::min(drawn, capacity);
}

int DrawLinePointilles(float x1, float y1, float x2, float y2, float r, float g, float b) {
    // The clip is the current viewport, so set it before calling. 512 dashes cover about 12,000
    // pixels of line; dashes past that are not drawn.
    const float clip[4] = {(float)Render.ViewportLeft, (float)Render.ViewportTop, (float)Render.ViewportRight,
                           (float)Render.ViewportBottom};
    Dash dashes[512];
    const int n = DashedLine(x1, y1, x2, y2, clip, dashes, 512);
    for (int i = 0; i < n; i++) Render.Line(dashes[i].x1, dashes[i].y1, dashes[i].x2, dashes[i].y2, r, g, b);
    return n;
}

void drawredcircle(float x, float y, float radius) {
    constexpr float STEP = 0.78539816f;  // an eighth of a turn
    for (int i = 0; i < 8; i++) {
        const float a = STEP * (float)i, b = STEP * (float)(i + 1);
        Render.Line(x + radius * std::cos(a), y + radius * std::sin(a), x + radius * std::cos(b),
                    y + radius * std::sin(b), 1, 0, 0);
    }
}

// ------------------------------------------------------------------ Spray Colors
void CalcSprayColor() {
    const Picker p = picker();
    const float x = SPRAY_POS.x, y = SPRAY_POS.y;
    // t runs from 0 at the pad's top to 1 at its bottom. At that height xa and xb are the sides of
    // the middle triangle, red and blue at the top and green at its foot, and they meet at xM when
    // t is 1.
    const float t = (y - p.yT) / (0.2f * H());
    const float xa = p.xL + (p.xM - p.xL) * t, xb = p.xR + (p.xM - p.xR) * t;
    float v = (x - xa) / (xb - xa);
    // v is the place between the two sides. With t = 0.5 and v = 0.5 the colour is (0.25, 0.5,
    // 0.25). At the foot the sides meet and the division gives infinity or NaN, which fails this
    // test and goes on to the side triangles.
    if (v > 0 && v < 1) {
        SPRAY_COLOR.Init((1 - t) * (1 - v), t, (1 - t) * v, 1);
        return;
    }
    // The left triangle, from red down to yellow and green. It has no width at the top, hence the
    // factor t. At the bottom, v near 0 gives yellow and v near 1 gives green.
    v = (x - p.xL) / ((p.xM - p.xL) * t);
    if (v > 0 && v < 1) {
        SPRAY_COLOR.Init(1 - v * t, t, 0, 1);
        return;
    }
    v = (x - xb) / ((p.xR - p.xM) * t);
    // The right triangle, blue down to green and cyan. A point that fits none of the three, such
    // as one exactly on an edge, leaves SPRAY_COLOR as it was.
    if (v > 0 && v < 1) SPRAY_COLOR.Init(0, t, 1 - t + v * t, 1);
}

void PickColorRGB(int r, int g, int b) {
    const float e = (float)r / 255.0f, f = (float)g / 255.0f, l = (float)b / 255.0f;
    SPRAY_COLOR.Init(e, f, l, 1);
    ColorPicked.Init(e, f, l, 1);
    // The length of the colour vector stands for its brightness, from 0 for black to about 1.732
    // for white. In the middle range the marker goes to the centre of the bar and the cursor
    // follows the colour directly: pure red has I = 1 and lands on the pad's top left corner.
    const float I = std::sqrt(e * e + f * f + l * l);
    const Picker p = picker();
    if (I > 0.5f && I < 1.4142135f) {
        SPRAY_POSGRADIANTX = (p.xR - p.xL) * 0.5f;
        SPRAY_POS.x = (p.xL + p.xR) / 2 + (float)(b - r) / 255.0f * 0.091f * W();
        SPRAY_POS.y = p.yT + (float)g / 255.0f * 0.2f * H();
        return;
    }
    // Dark colours take the left part of the bar and light ones the right: white gives 0.732 *
    // 0.683 + 0.5, which is 1, the bar's right end.
    const float O = I < 1 ? I / 2 : (I - 1) * 0.6830127f + 0.5f;
    SPRAY_POSGRADIANTX = (p.xR - p.xL) * O;
    // The cursor is placed by the hue alone, the colour divided by its length. Black has no hue
    // and would divide by zero, so the cursor stays where it was.
    if (I > SMALLF) {
        const float q = 1 / I;
        SPRAY_POS.x = (p.xL + p.xR) / 2 + (float)(b - r) / 255.0f * q * 0.091f * W();
        SPRAY_POS.y = p.yT + (float)g / 255.0f * q * 0.2f * H();
    }
}

void Window_SprayMania() {
    begin();
    if (Bouton[0] == 0) SPRAY_acc = -1;
    const bool view = WhereIsItTheMouse() == 1;
    if (view) {
        const float before[2] = {sprayeditmania[0], sprayeditmania[1]};
        drag(sprayeditmania, 2, SPRAYEDIT_MANIA_MOVE_WINDOW, sprayeditmania[0], sprayeditmania[1],
             sprayeditmania[0] + 0.19f * W(), sprayeditmania[1] + T(), clampSpray);
        // The cursor keeps its place in the picker.
        SPRAY_POS.x += sprayeditmania[0] - before[0];
        SPRAY_POS.y += sprayeditmania[1] - before[1];
    }
    // Taken after the drag, so the window is drawn and its clicks tested at the new place.
    Picker p = picker();
    const float w = 0.29f * W(), scale = FONT2_SCALE * H() / 1920.0f;
    frame(p.sx, p.sy, w, T() + 0.3f * H());
    const float ty = (float)(int)p.sy + 2.5f * px();
    title("Spray Colors", (float)(int)p.sx + 5, ty, scale);
    const float gx1 = p.sx + w - 25 * px(), gy2 = p.sy + (float)font.height * FONT2_SCALE * 1.25f * px();
    const bool hot = mouseIn(gx1, p.sy, p.sx + w, gy2);
    closeGlyph((float)(int)(p.sx + w) - 20 * px(), ty, scale, hot);
    // Worked out once, after the drag has had its chance to set MOVING_SUBWINDOWS, so a press on
    // the title bar is not also taken as a click in the window.
    const bool usable = view && !MOVING_SUBWINDOWS && FRONT_WINDOW == 1 && Bouton[0];
    if (usable && hot) {
        closeSpray();
        end(true);
        return;
    }
    const bool bump = TAG_BUMP_TEXTURE != 0;
    if (usable && mouseIn(p.xL, p.yT, p.xR, p.yB)) {
        SPRAY_POS.x = (float)xMouse;
        SPRAY_POS.y = (float)yMouse;
        SPRAY_POSGRADIANTX = (p.xR - p.sx) * 0.5f;
        if (!bump) CalcSprayColor();
        // One press sets one colour; holding the button and moving doesn't keep picking.
        Bouton[0] = 0;
    }
    // Starts the picker at the centre of the pad. While the flag stays set, closing and reopening
    // the window keeps the last colour.
    if (!bump && !SPRAY_PICKER_READY) {
        SPRAY_PICKER_READY = 1;
        ColorPicked.Init(1, 1, 1, 1);
        SPRAY_POSGRADIANTX = (p.xR - p.sx) * 0.5f;
        SPRAY_POS.x = (p.xL + p.xR) / 2;
        SPRAY_POS.y = (p.yT + p.yB) / 2;
        CalcSprayColor();
    }
    const CRGBA red = {1, 0, 0, 1}, blue = {0, 0, 1, 1}, yellow = {1, 1, 0, 1}, cyan = {0, 1, 1, 1},
                green = {0, 1, 0, 1}, black = {0, 0, 0, 1}, whiteColour = {1, 1, 1, 1};
    Render.SetParams(10, 0);
    Render.SetParams(5, 1);
    white();
    if (!bump) {
        Render.SetParams(4, 4);
        // These three triangles and their corner colours are what CalcSprayColor computes by hand.
        // Change the two together, or the colour taken will differ from the one under the mouse.
        gouraud(p.xL, p.yT, red, p.xM, p.yB, green, p.xR, p.yT, blue);
        gouraud(p.xL, p.yT, red, p.xL, p.yB, yellow, p.xM, p.yB, green);
        gouraud(p.xR, p.yT, blue, p.xM, p.yB, green, p.xR, p.yB, cyan);
        Render.SetParams(4, 5);
        Render.Line(SPRAY_POS.x - 5, SPRAY_POS.y, SPRAY_POS.x + 5, SPRAY_POS.y, 1, 1, 1);
        Render.Line(SPRAY_POS.x, SPRAY_POS.y - 5, SPRAY_POS.x, SPRAY_POS.y + 5, 1, 1, 1);
        outline(p.xL, p.yT, p.xR, p.yB);
        Render.Flush();
    }
    // The brightness bar: black, the colour in the middle (colour mode), white.
    const CRGBA middle = bump ? CRGBA{0.5f, 0.5f, 0.5f, 1} : SPRAY_COLOR;
    // Two triangles for each half, split at xM, so the middle colour stands on the same vertical
    // as the pad's green corner.
    gouraud(p.xL, p.barTop, black, p.xL, p.barBottom, black, p.xM, p.barBottom, middle);
    gouraud(p.xL, p.barTop, black, p.xM, p.barBottom, middle, p.xM, p.barTop, middle);
    gouraud(p.xM, p.barTop, middle, p.xM, p.barBottom, middle, p.xR, p.barBottom, whiteColour);
    gouraud(p.xM, p.barTop, middle, p.xR, p.barBottom, whiteColour, p.xR, p.barTop, whiteColour);
    outline(p.xL, p.barTop, p.xR, p.barBottom);
    const float marker = p.xL + SPRAY_POSGRADIANTX;
    Render.Line(marker, p.barTop, marker, p.barBottom, 1, 1, 1);
    // Handled after the bar is drawn, so the marker moves on the next frame, while the swatch and
    // figures below already use the new colour.
    if (usable && mouseIn(p.xL, p.barTop, p.xR, p.barBottom)) {
        if (bump)
            SPRAY_POSGRADIANTX = (float)xMouse - p.xL;
        else
            brightness(p, (float)xMouse);
        Bouton[0] = 0;
    }
    // For a bump texture the colour is a plain grey read from the bar on each frame: a marker
    // halfway along gives 0.5 in the three channels.
    if (bump) {
        const float v = SPRAY_POSGRADIANTX / (0.182f * W());
        SPRAY_COLOR.Init(v, v, v, 1);
    }
    const float o = SPRAY_OPACITY, preview = bump ? (float)SPRAY_WIDTH : 96.0f;
    Render.SetTexture(1022);
    // The opacity is shown as the tip's brightness. For a bump texture the tip is drawn at
    // SPRAY_WIDTH pixels, otherwise at a fixed 96, with the size given as text.
    Render.Quad(p.xR + 15, p.barTop, preview, preview, 0, 0, 1, 1, o, o, o);
    if (!bump) {
        const float s = H() / 1800.0f, line = (float)font.height * s;
        char text[64];
        float y = p.barTop + 112;
        std::snprintf(text, sizeof text, "RGB: %d %d %d", (int)(SPRAY_COLOR.r * 255), (int)(SPRAY_COLOR.g * 255),
                      (int)(SPRAY_COLOR.b * 255));
        font.AffString2(p.xR + 15, y, text, s, 1, 1, 1);
        y += line;
        std::snprintf(text, sizeof text, "Size: %d", SPRAY_WIDTH);
        font.AffString2(p.xR + 15, y, text, s, 1, 1, 1);
        y += line;
        // In the alpha mode the upper half of the opacity range is shown as 0 to 1, so 0.75 reads
        // as 0.5.
        if (TabKeys[332])
            std::snprintf(text, sizeof text, "Opacity Alpha: %3.3f", (SPRAY_OPACITY - 0.5f) * 2);
        else
            std::snprintf(text, sizeof text, "Opacity: %3.3f", SPRAY_OPACITY);
        font.AffString2(p.xR + 15, y, text, s, 1, 1, 1);
        y += line;
        // The first key that is down wins, so one mode is named even when several are held.
        const char* mode = TabKeys[32] ? "Flood Coplanars" : TabKeys[332] ? "Only Alpha Channel" : TabKeys[329] ? "Only Coplanars" : "";
        font.AffString2(p.xR + 15, y, mode, s, 1, 1, 1);
        y += line;
        Render.SetParams(6, 0);
        white();
        Render.Quad(p.xR + 15, y - 8, 64, 64, 0, 0, 1, 1, SPRAY_COLOR.r, SPRAY_COLOR.g, SPRAY_COLOR.b);
        Render.Quad(p.xR + 94, y - 8, 64, 64, 0, 0, 1, 1, ColorPicked.r, ColorPicked.g, ColorPicked.b);
        font.AffString_c2(p.xR + 47, y + 60, "Color", s, 1, 1, 1);
        font.AffString_c2(p.xR + 126, y + 60, "Pick", s, 1, 1, 1);
    }
    end(true);
}

// ------------------------------------------------------------------ Action List
void UndoLine(int type, char* out, int size) {
    // A type without a name still gets a line showing its number, so the record can be told apart
    // in the list.
    const char* name = string_undo(type);
    if (name)
        std::snprintf(out, (size_t)size, "%s(%d)", name, type);
    else
        std::snprintf(out, (size_t)size, "OUZACALOMNITOUTATON(%d)", type);
}

void Window_UndoMania() {
    begin();
    float* pos = undoeditmania;
    const float ww = 0.19f * W();
    const float ux = pos[0], uy = pos[1];
    // The stored position is the client area's top, so the title bar is drawn T() above it. ux and
    // uy were read before the drag below, so a move shows on the next frame.
    frame(ux, uy - T(), ww, T() + 272);
    const float ty = (float)(int)(uy - T()) + 2;
    font.AffString2((float)(int)ux + 5, ty, "Action List", FONT2_SCALE, 0.75f, 0.75f, 0.75f);
    const bool hot = mouseIn(ux + ww - 16, uy - T(), ux + ww, uy - T() + (float)font.height * FONT2_SCALE);
    closeGlyph((float)(int)(ux + ww) - 16, ty, FONT2_SCALE, hot);
    // The close zone is tested where the window stood before this frame's drag.
    const bool close = Bouton[0] && mouseIn(ux + ww - 16, uy - T(), ux + ww, uy - T() + 24);
    drag(pos, 1, UNDOEDIT_MANIA_MOVE_WINDOW, ux, uy - T(), ux + ww, uy, clampUndo);
    if (close) {
        Bouton[0] = 0;
        UNDO_MANIA = 0;
        // The title bar's drag zone covers the close glyph, so the same press may just have made
        // drag set this.
        MOVING_SUBWINDOWS = 0;
    }
    // Lines start 24 pixels below the window's top and are 8 apart, which puts the 32nd at 24 + 31
    // * 8 = 272. A longer list also needs the height passed to frame and the limit in clampUndo
    // raised.
    const int n = std::min(UndoRecordCount(), 32);
    char line[160];
    for (int i = 0; i < n; i++) {
        UndoLine(UndoRecordType(i), line, sizeof line);
        font.AffString2((float)(int)ux + 5, (float)(int)(uy - T()) + 24 + 8 * (float)i, line, FONT2_SCALE * 0.8f, 0.75f,
                        0.75f, 0.75f);
    }
    end(false);
}

// ------------------------------------------------------------------ Mapping Edition
CVector2 MAPPEREDIT_MINBOX = {0, 0}, MAPPEREDIT_MAXBOX = {0, 0}, MAPPEREDIT_SCALE1 = {0, 0}, MAPPEREDIT_SCALE2 = {0, 0};
int MAPPEREDIT_SCALEMIN = 0, MAPPEREDIT_SCALEMAX = 0, MAPPEREDIT_ROTATEMIN = 0, MAPPEREDIT_ROTATEMAX = 0;
// In radians, as it goes straight to cos and sin when the turned box is drawn.
float MAPPEREDIT_ANGLE = 0;
int MOVING_MAPPING_MAPPEREDIT = 0, loadgfxmappermania_tag = 0;

namespace {

constexpr int KEY_UP = 256, KEY_DOWN = 257, KEY_LEFT = 258, KEY_RIGHT = 259, KEY_PAGE_UP = 300, KEY_PAGE_DOWN = 301;

struct MapperButton {
    int texture;       // 0: a text button
    const char* text;
    // Entries of TabKeys that a press sets to 1, as if the keys were down; 0 means unused.
    int keys[3];
    // Null for the zoom and move buttons. Having a text also makes the button act once per press,
    // because the press is then cleared.
    const char* tooltip;
};
// The order is the order on screen from left to right and the index MapperButtonKeys takes. The
// count of 15 is also written into the loops and into the row's width.
const MapperButton MAPPER_BUTTONS[15] = {
    {1097, nullptr, {'z', KEY_PAGE_DOWN, 0}, nullptr}, {1098, nullptr, {'z', KEY_PAGE_UP, 0}, nullptr},
    {1103, nullptr, {'z', KEY_UP, 0}, nullptr},        {1104, nullptr, {'z', KEY_DOWN, 0}, nullptr},
    {1105, nullptr, {'z', KEY_LEFT, 0}, nullptr},      {1106, nullptr, {'z', KEY_RIGHT, 0}, nullptr},
    {1099, nullptr, {'d', 0, 0}, "DETACH VERTICES"},   {1102, nullptr, {'p', 0, 0}, "APPLY PLANAR"},
    {1102, nullptr, {'o', 0, 0}, "APPLY MAPPING"},     {0, "_4", {'1', 0, 0}, "ALIGN 4 PIXELS"},
    {0, "_8", {'2', 0, 0}, "ALIGN 8 PIXELS"},          {0, "_16", {'3', 0, 0}, "ALIGN 16 PIXELS"},
    {0, "_32", {'4', 0, 0}, "ALIGN 32 PIXELS"},        {0, "/2", {'5', 0, 0}, "SQUARE /2"},
    {0, "/4", {'6', 0, 0}, "SQUARE /4"},
};

float V() { return 0.8f * H(); }

void clampMapper(float* pos) {
    const float w = (float)Render.GetWidth(), h = (float)Render.GetHeight();
    if (pos[0] > w - 5 - V() - T()) pos[0] = w - 5 - V() - T();
    if (pos[1] > h - 5 - V() - T()) pos[1] = h - 5 - V() - T();
    pos[0] = std::max(pos[0], 5.0f);
    pos[1] = std::max(pos[1], T() + 5);
}

// CurrentWorldObject indexes the added objects or the world objects depending on TOGGLE_ADDED, so
// it is checked against the count of the list in use. An index outside it gives null.
CObject3D* mappedObject() {
    const ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return n >= 0 && n < z.NbAddedObjects ? z.AddedObjects[n] : nullptr;
    return n >= 0 && n < z.NbWorldObjects ? z.WorldObjects[n] : nullptr;
}

void dashedBox(float x1, float y1, float x2, float y2, float r, float g, float b) {
    DrawLinePointilles(x1, y1, x2, y1, r, g, b);
    DrawLinePointilles(x2, y1, x2, y2, r, g, b);
    DrawLinePointilles(x2, y2, x1, y2, r, g, b);
    DrawLinePointilles(x1, y2, x1, y1, r, g, b);
}

}  // namespace

// For an index outside 0 to 14 it returns null and leaves *tooltip untouched. Otherwise the
// pointer is to the three entries of the table itself, zeros included.
const int* MapperButtonKeys(int k, const char** tooltip) {
    if (k < 0 || k >= 15) return nullptr;
    if (tooltip) *tooltip = MAPPER_BUTTONS[k].tooltip;
    return MAPPER_BUTTONS[k].keys;
}

void LoadGfxMapperMania() {
    if (!loadgfxmappermania_tag) {
        const struct {
            int texture;
            const char* name;
        } images[] = {{1096, "tb_selected.png"}, {1097, "tb_zoom+.png"}, {1098, "tb_zoom-.png"},
                      {1099, "tb_detach.png"},   {1102, "tb_planar.png"}, {1103, "tb_up.png"},
                      {1104, "tb_down.png"},     {1105, "tb_left.png"},   {1106, "tb_right.png"}};
        Render.SetParams(7, 16);
        for (const auto& i : images) {
            const unsigned char* bytes = nullptr;
            const int n = file_family_manager("Graphics", i.name, &bytes);
            IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
            // An image that is missing, fails to decode or comes out grey is skipped, so its
            // texture number gets nothing from here.
            if (n > 0 && _READ_PNG_FROM_MEM((const char*)bytes, n, &image, 0, 255) == 1 && !image.Grey)
                Render.CreateTexture(i.texture, image.X, image.Y, image.data, image.X, image.Y, 1);
            // Reached for failed images too; the data pointer starts as null, which free accepts.
            std::free(image.data);
        }
        Render.SetParams(7, 15);
    }
    // Set whether or not the images loaded, so a failed one isn't tried again on each call.
    // Setting it back to 0 makes the next call load them again.
    loadgfxmappermania_tag = 1;
}

bool Window_MapperMania_IN() {
    const float mx = mappereditmania[0], my = mappereditmania[1];
    // Tests the square view alone; the title bar and the border don't count.
    return MAPPEREDIT_MANIA && mouseIn(mx, my, mx + V(), my + V());
}

void MapperStatusText(float u, float v, const unsigned char* pixels, int width, int height, const float box[4],
                      char* out, int size) {
    if (TabKeys[330]) {
        std::snprintf(out, (size_t)size, "BOX (%3.4f,%3.4f)-(%3.4f,%3.4f)", box[0], box[1], box[2], box[3]);
        return;
    }
    // A negative coordinate is brought into 0 to 1 first.
    float cu = u, cv = v;
    // The cast cuts towards zero, hence the extra 1: -0.25 becomes 0.75, and -1.25 becomes -1.25 +
    // 2 = 0.75. Exactly -1 becomes 1, which the remainder below turns into pixel 0.
    if (cu < 0) cu = cu - (float)((int)cu - 1);
    if (cv < 0) cv = cv - (float)((int)cv - 1);
    // The remainder repeats the texture above 1: u = 2.5 on a width of 256 is 640, so pixel 128. A
    // zero size is tested first because the remainder would divide by it.
    const int tx = width > 0 ? ((int)(cu * (float)width)) % width : 0;
    const int ty = height > 0 ? ((int)(cv * (float)height)) % height : 0;
    char hex[9] = "00000000";
    if (pixels && width > 0 && height > 0) {
        static const char digits[] = "0123456789ABCDEF";
        // Pixels are four bytes each, row after row, and the hex text gives the bytes in their
        // stored order. Without pixels it stays at eight zeros.
        const unsigned char* p = pixels + 4 * ((size_t)ty * (size_t)width + (size_t)tx);
        for (int i = 0; i < 4; i++) {
            hex[2 * i] = digits[p[i] >> 4];
            hex[2 * i + 1] = digits[p[i] & 15];
        }
    }
    const char* suffix = TabKeys[332] ? "-X" : TabKeys[329] ? "-Y" : "";
    std::snprintf(out, (size_t)size, "(%3.3f,%3.3f) (%d,%d) [%s] %s", u, v, tx, ty, hex, suffix);
}

void Window_MapperMania() {
    Render.SetQuadDecals(Render.WindowWidth % 2 ? 0.5f : 0.0f, Render.WindowHeight % 2 ? 0.5f : 0.0f);
    Render.SetParams(1, 0);
    CObject3D* o = mappedObject();
    if (!o) {  // the window stays open but shows nothing
        end(true);
        return;
    }
    float* pos = mappereditmania;
    const float v = V(), t = T();
    float mx = pos[0], my = pos[1];
    // The view's texture: the last face being mapped whose texture exists.
    int texture = 0;
    // Later faces overwrite earlier ones, so when the mapped faces use several textures the last
    // one is shown; with none it stays 0.
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2 && Render.IsActiveTexture(o->Faces[f].nT)) texture = o->Faces[f].nT;
    // The frame.
    white();
    const float ox = mx - 2 + 0.0075f * W(), oy = my - t + 0.0075f * H(), ww = v + 26, ht = v + 2 * t;
    for (int i = 0; i < 5; i++) {
        const float f = (float)i;
        Render.Quad(ox + 1 + f, oy + f, ww - 2 - 2 * f, ht + 2 - 2 * f, 0, 0, 1, 1, 0, 0, 0, 0.025f);
        Render.Quad(ox + f, oy + 1 + f, ww - 2 * f, ht - 2 * f, 0, 0, 1, 1, 0, 0, 0, 0.025f);
    }
    Render.SetTexture(2040);
    Render.Quad(mx - 2, my - t - 1, v + 28, v + 2 * t + 2, 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(mx - 1, my - t - 2, v + 26, v + 2 * t + 3, 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(mx - 1, my - t - 1, v + 26, v + 2 * t + 1, 0, 1, 1, 0, 1, 1, 1);
    Render.Quad(mx - 1, my - t - 1, 1, 1, 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(mx + v + 24, my - t - 1, 1, 1, 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(mx - 1, my - t, v + 26, t, 0, 0, 1, 1, 1, 1, 1);
    Render.Quad(mx, my - t - 1, v + 24, t + 1, 0, 0, 1, 1, 1, 1, 1);
    Render.SetParams(6, 1);
    Render.SetParams(1, 0);
    // The view: the texture over UV space from XY1 (top left) to XY2 (bottom right).
    white();
    Render.Quad(mx, my, v, v, 0, 0, 1, 1, 0, 0, 0, 0.25f);
    Render.SetTexture(texture);
    // The texture is drawn once in black and then at 0.7 brightness slightly smaller, which leaves
    // a dark edge. Zooming and panning amount to changing XY1 and XY2.
    Render.Quad(mx, my, v, v, MAPPEREDIT_XY1[0], MAPPEREDIT_XY1[1], MAPPEREDIT_XY2[0], MAPPEREDIT_XY2[1], 0, 0, 0);
    Render.Quad(mx, my + 1, v - 1, v - 2, MAPPEREDIT_XY1[0], MAPPEREDIT_XY1[1], MAPPEREDIT_XY2[0], MAPPEREDIT_XY2[1],
                0.7f, 0.7f, 0.7f);
    // Title and close glyph.
    const float scale = FONT2_SCALE * H() / 1920.0f;
    title("Mapping Edition", (float)(int)(mx + 16) - 9, (float)(int)my - t, scale);
    const float gx1 = mx + v + 8 - t / 2, gx2 = mx + v + 8 + (float)font.height * FONT2_SCALE * 1.25f * px();
    const bool hot = mouseIn(gx1, my - t, gx2, my);
    closeGlyph((float)(int)(mx + v + 8) - 6.25f * px(), (float)(int)my - t, scale, hot);
    // Mouse: not over the panels.
    if (WhereIsItTheMouse() != 2) {
        // The same dragging rule as drag, written out here because this window also cancels the
        // selection in progress and asks for the front on each frame of the drag.
        const float dy = MAPPEREDIT_MANIA_MOVE_WINDOW ? (float)(yMouse - YM) : 0.0f;
        if (Bouton[0] == 1 && mouseIn(mx, my - t + dy, mx + v, my + dy)) {
            TAG_FRONT_WINDOW = 0;
            SELECTION_MAPPEREDIT = 0;
            MOVING_SUBWINDOWS = 1;
            if (MAPPEREDIT_MANIA_MOVE_WINDOW) {
                pos[0] += (float)(xMouse - XM);
                pos[1] += (float)(yMouse - YM);
                clampMapper(pos);
            }
            MAPPEREDIT_MANIA_MOVE_WINDOW = 1;
            XM = xMouse;
            YM = yMouse;
        } else if (Bouton[0] == 0 && MAPPEREDIT_MANIA_MOVE_WINDOW) {
            MAPPEREDIT_MANIA_MOVE_WINDOW = 0;
            MOVING_SUBWINDOWS = 0;
        }
        // Tested after the drag: where the glyph's zone overlaps the title bar, a press that
        // started a drag doesn't close the window.
        if (!MAPPEREDIT_MANIA_MOVE_WINDOW && FRONT_WINDOW == 1 && hot && Bouton[0]) {
            Bouton[0] = 0;
            MOVING_SUBWINDOWS = 0;
            MAPPEREDIT_MANIA = 0;
            BIDULE_SELECTED = 0;
            white();
            Render.Quad(mx + v, my, 8, v, 0, 0, 1, 1, 1, 1, 1, 0.5f);
            Render.SetParams(6, 0);
            if (SendMessage) SendMessage(1, 12, 40232, 1);
        }
        // The drag may have moved the window, so the grid, faces, vertices and buttons below use
        // the new place.
        mx = pos[0];
        my = pos[1];
    }
    // sx and sy turn mapping coordinates into window pixels. With XY1 at 0, XY2 at 1 and a view
    // 864 wide, u = 0.25 falls 216 pixels from the left. XY1 and XY2 must differ on both axes, or
    // these divide by zero.
    const float du = MAPPEREDIT_XY2[0] - MAPPEREDIT_XY1[0], dv = MAPPEREDIT_XY2[1] - MAPPEREDIT_XY1[1];
    auto sx = [&](float u) { return mx + (u - MAPPEREDIT_XY1[0]) / du * v; };
    auto sy = [&](float w) { return my + (w - MAPPEREDIT_XY1[1]) / dv * v; };
    // The grid, inside the view only.
    Render.Flush();
    Render.SetViewport((int)mx, (int)my, (int)(mx + v), (int)(my + v));
    // A line for each quarter from -16 to 16: black on whole numbers, where the texture repeats,
    // and grey between them. A view panned beyond that range has no grid.
    for (int k = -64; k <= 64; k++) {
        const float g = (float)k * 0.25f, c = k % 4 == 0 ? 0.0f : 0.35f;
        const float x = sx(g), y = sy(g);
        if (x > mx && x < mx + v) Render.Line(x, sy(-32), x, sy(32), c, c, c);
        if (y > my && y < my + v) Render.Line(sx(-32), y, sx(32), y, c, c, c);
    }
    // The faces being mapped, the picked ones over them in red.
    Render.Flush();
    Render.SetViewport((int)mx, (int)my + 1, (int)(mx + v), (int)(my + v) + 1);
    // Two passes because neighbouring faces share edges: in a single pass a later unpicked face
    // could paint over the red edge of a picked one.
    for (int pass = 0; pass < 2; pass++)
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            if (!face.tag2 || (pass == 1 && !face.Tag3)) continue;
            for (int e = 0; e < 3; e++) {
                const CVector2 p = face.vp[e]->Map, q = face.vp[(e + 1) % 3]->Map;
                if (pass == 0)
                    Render.Line(sx(p.x), sy(p.y), sx(q.x), sy(q.y), 1, 1.0f / 3, 1);
                else
                    Render.Line(sx(p.x), sy(p.y), sx(q.x), sy(q.y), 1, 0, 0);
            }
        }
    Render.SetParams(6, 0);
    // The vertices being edited at their edited position; their screen and mapping boxes.
    float lo[2] = {1000, 1000}, hi[2] = {-1000, -1000}, ulo[2] = {1000, 1000}, uhi[2] = {-1000, -1000};
    int marked = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& x = o->Vertices[i];
        if (!x.tag2) continue;
        marked++;
        // The crosses use Stok2, while the face edges above and the mapping box shown in the
        // status line use Map.
        const float px2 = sx(x.Stok2.x), py2 = sy(x.Stok2.y);
        Render.Line(px2 - 2, py2, px2 + 2, py2, 0, 0, 1);
        Render.Line(px2, py2 - 2, px2, py2 + 2, 0, 0, 1);
        lo[0] = std::min(lo[0], px2), lo[1] = std::min(lo[1], py2), hi[0] = std::max(hi[0], px2), hi[1] = std::max(hi[1], py2);
        ulo[0] = std::min(ulo[0], x.Map.x), ulo[1] = std::min(ulo[1], x.Map.y);
        uhi[0] = std::max(uhi[0], x.Map.x), uhi[1] = std::max(uhi[1], x.Map.y);
    }
    if (marked) {
        lo[0] -= 2, lo[1] -= 2, hi[0] += 2, hi[1] += 2;
        // White at rest, red while the vertices are being moved.
        const float c = MOVING_MAPPING_MAPPEREDIT ? 0.0f : 1.0f;
        dashedBox(lo[0], lo[1], hi[0], hi[1], 1, c, c);
        white();
        for (const float* corner : {lo, hi}) {
            const bool near = std::fabs((float)xMouse - corner[0]) < 4 && std::fabs((float)yMouse - corner[1]) < 4;
            const float s = near ? 6.0f : 4.0f;
            Render.Quad(corner[0] - s / 2, corner[1] - s / 2, s, s, 0, 0, 1, 1, 1, near ? 0.0f : 1.0f, 0);
        }
        // Kept after the frame: the rotation preview below turns this box. With no vertex marked,
        // the last one stays.
        MAPPEREDIT_MINBOX = {lo[0], lo[1]};
        MAPPEREDIT_MAXBOX = {hi[0], hi[1]};
    }
    if (MAPPEREDIT_SCALEMIN || MAPPEREDIT_SCALEMAX) {
        CVector2 p1 = MAPPEREDIT_SCALE1, p2 = MAPPEREDIT_SCALE2;
        // Makes the box square by its shorter side, holding the corner that isn't dragged. From
        // (100, 100) to (180, 140) the side is 40: dragging the max corner gives (140, 140),
        // dragging the min corner gives (140, 100).
        if (TabKeys[329]) {
            const float d = std::min(p2.x - p1.x, p2.y - p1.y);
            if (MAPPEREDIT_SCALEMAX)
                p2 = {p1.x + d, p1.y + d};
            else
                p1 = {p2.x - d, p2.y - d};
        }
        dashedBox(p1.x, p1.y, p2.x, p2.y, 1, 0, 0);
    }
    if (MAPPEREDIT_ROTATEMIN || MAPPEREDIT_ROTATEMAX) {
        const double cx = (MAPPEREDIT_MINBOX.x + MAPPEREDIT_MAXBOX.x) / 2.0, cy = (MAPPEREDIT_MINBOX.y + MAPPEREDIT_MAXBOX.y) / 2.0;
        const double ca = std::cos((double)MAPPEREDIT_ANGLE), sa = std::sin((double)MAPPEREDIT_ANGLE);
        // The corners are listed around the box, so joining each to the next draws its four sides
        // and no diagonal.
        const double xs[4] = {MAPPEREDIT_MINBOX.x, MAPPEREDIT_MAXBOX.x, MAPPEREDIT_MAXBOX.x, MAPPEREDIT_MINBOX.x};
        const double ys[4] = {MAPPEREDIT_MINBOX.y, MAPPEREDIT_MINBOX.y, MAPPEREDIT_MAXBOX.y, MAPPEREDIT_MAXBOX.y};
        float rx[4], ry[4];
        for (int k = 0; k < 4; k++) {
            const double dx = xs[k] - cx, dy = ys[k] - cy;
            // Window y grows downwards, so a positive angle turns the box anticlockwise on screen:
            // at a quarter turn a corner offset of (1, 0) becomes (0, -1), which is up.
            rx[k] = (float)(cx + dx * ca + dy * sa);
            ry[k] = (float)(cy - dx * sa + dy * ca);
        }
        for (int k = 0; k < 4; k++) DrawLinePointilles(rx[k], ry[k], rx[(k + 1) % 4], ry[(k + 1) % 4], 1, 0, 0);
    }
    Render.Flush();
    // The dashed boxes are clipped by the viewport, so they have to come before this; the buttons
    // and status text are drawn with the whole window.
    Render.SetViewport(0, 0, Render.WindowWidth, Render.WindowHeight);
    // The button row and the status line.
    white();
    // The row's 375 pixels are 15 buttons of 25, so it has to grow with the table.
    const float rowY = my + v - 24 * px();
    Render.Quad(mx, rowY, 375 * px() + 2, 24 * px(), 0, 0, 1, 1, 0, 0, 0);
    Render.Quad(mx + 1, rowY + 1, 375 * px(), 24 * px() - 2, 0, 0, 1, 1, 0.91f, 0.91f, 0.91f);
    Render.SetParams(6, 1);
    const float by = my + v - (float)(int)(23 * px());
    if (mouseIn(mx, my, mx + v, my + v) && texture >= 0 && texture < SCENE_TEXTURES && Scene.Textures[texture].pixels) {
        const InfoTexture& info = Scene.Textures[texture];
        // The reverse of sx and sy: the mouse halfway across a view from 0 to 1 reads 0.5.
        const float u = MAPPEREDIT_XY1[0] + du * ((float)xMouse - mx) / v;
        const float w = MAPPEREDIT_XY1[1] + dv * ((float)yMouse - my) / v;
        const float box[4] = {ulo[0], ulo[1], uhi[0], uhi[1]};
        char text[160];
        MapperStatusText(u, w, info.pixels, info.width, info.height, box, text, sizeof text);
        Rfont.AffString2(mx + 387.5f * px(), by, text, FONT2_SCALE * 0.3125f * px(), 1, 1, 1);
    }
    for (int k = 0; k < 15; k++) {
        const MapperButton& b = MAPPER_BUTTONS[k];
        const bool pressed = b.texture ? TB_Button(mx + 1, by, b.texture, k) : TB_ButtonText(mx + 1, by, b.text, k);
        if (!pressed) continue;
        // A button only marks its keys as down; the action is left to whatever reads TabKeys.
        // Without a tooltip the press isn't cleared, so zooming and moving go on while the button
        // is held.
        for (int key : b.keys)
            if (key) TabKeys[key] = 1;
        if (b.tooltip) {
            if (TooltipMessage) TooltipMessage(b.tooltip);
            Bouton[0] = 0;
        }
    }
    end(true);
}

void EndSprayPainting() {
    SPRAY_MANIA = 0;
    BIDULE_SELECTED = 0;
    // Walks the list before Free empties it, so each texture recorded during the painting is
    // brought up to date once per entry, and the next painting starts with an empty list.
    for (CElement<int>* e = ListUpdateTextures.first; e; e = e->next) UpdateTextureAfterPaintingOrPaste(e->data);
    ListUpdateTextures.Free();
    ReleaseSprayUndo();
}
