/*
 * Cuts holes in textures: a lasso drawn over the 3D view sets the alpha of the enclosed texels of
 * the current object to zero. SelectingForAlphaLasso runs the mode and shares its progress through
 * SELECTION_ALPHA_QUADSELECT, which is 0 when idle and counts from 10 down to 1 while the button
 * is held with left shift. Without shift the idle mode turns and zooms the camera; a release at 1
 * with shift still held applies the lasso. Applying first copies the textures concerned, and undo
 * puts those copies back.
 */
#include "editor/tool_alphalasso.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/interactions.h"
#include "editor/posing.h"
#include "editor/projection.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "textures/slotreload.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// One malloc'd copy per texture slot, 4 bytes a pixel, null where there is none. The loops index
// it up to SCENE_TEXTURES, which must therefore not exceed 448.
unsigned char* raw_texture_alpha_lasso[448] = {};
int raw_texture_alpha_lasso_size[448][2] = {};

namespace alphalasso {

constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329, KEY_LCOMMAND = 338;
constexpr float ANGLE = 0.00153398083f;  // 2 pi / 4096

// Tests the range before indexing, so a face's slot number can be passed unchecked. Slots without
// pixels in memory are refused because the lasso edits those pixels directly.
bool usable(int n) {
    return n >= 0 && n < SCENE_TEXTURES && Scene.Textures[n].used && Scene.Textures[n].pixels &&
           Scene.Textures[n].width > 0 && Scene.Textures[n].height > 0;
}

// There is a single level: the copies are dropped once restored, so a second undo does nothing
// until another lasso is applied. The whole image comes back, colours included, along with
// anything else changed in the slot since.
void undo() {
    for (int n = 0; n < SCENE_TEXTURES; n++) {
        unsigned char*& copy = raw_texture_alpha_lasso[n];
        if (!copy) continue;
        InfoTexture& t = Scene.Textures[n];
        // A slot that changed size since the copy keeps what it has: the copy is dropped.
        if (t.pixels && t.width == raw_texture_alpha_lasso_size[n][0] && t.height == raw_texture_alpha_lasso_size[n][1]) {
            std::memcpy(t.pixels, copy, (size_t)t.width * t.height * 4);
            ReloadTexture11(n);
        }
        std::free(copy);
        copy = nullptr;
    }
}

void navigate() {
    ZOR& z = Scene;
    if (Bouton[0] && (xMouse != axMouse || yMouse != ayMouse)) {
        // 4096 units make a full turn, so a drag of 10 pixels adds 40 units, about 3.5 degrees.
        z.ViewAngleA += 4 * (xMouse - axMouse);
        z.ViewAngleB += 4 * (yMouse - ayMouse);
    }
    SELECTION_ALPHA_QUADSELECT = 0;
    nLASSO = 0;
    const float dt = LEVELEDIT_TIME_DT;
    // The wheel feeds a speed that fades by 0.85 per unit of dt, so the zoom glides on: with dt =
    // 1 and the wheel at rest, 1 becomes 0.85, then 0.7225.
    const float v = (float)WHEEL * 0.04f * dt + velZoom;
    z.ViewDistance += v * dt;
    velZoom = v * std::pow(0.85f, dt);
    if (z.ViewDistance < 0.5f) z.ViewDistance = 0.5f;
    float a, b, d;
    if (CameraPosition) {
        a = XCameraPosition * ANGLE;
        b = YCameraPosition * ANGLE;
        d = ZoomCameraPosition;
    } else {
        a = (float)z.ViewAngleA * ANGLE;
        b = (float)z.ViewAngleB * ANGLE;
        d = z.ViewDistance;
    }
    // Spherical to Cartesian: with both angles at zero the camera sits at (0, 0, d).
    Camera = vmake(d * std::sin(a) * std::cos(b), d * std::sin(b), d * std::cos(a) * std::cos(b));
    SetFocus();
    axMouse = xMouse;
    ayMouse = yMouse;
}

// The lasso applied to the current object's slots.
void apply() {
    // The state and the button are reset before the early returns, so one release gives one
    // attempt. The lasso's points stay, since the tests below read them.
    SELECTION_ALPHA_QUADSELECT = 0;
    Bouton[0] = 0;
    int count = 0;
    CObject3D** objects = ModeObjects(count);
    const int index = Scene.CurrentWorldObject;
    if (!objects || index < 0 || index >= count || !objects[index]) return;
    CObject3D* o = objects[index];
    // Flips the sign of the culling test below for tree-posed objects and for those with a
    // positive Status. The pose is computed in each branch before the faces' Calc and NormCalc are
    // read.
    float sense = 1;
    if (TOGGLE_ADDED) {
        o->Calculate();
    } else if (Scene.WorldTrees && Scene.WorldTrees[index]) {
        AltDOFrame(index);
        sense = -1;
    } else {
        o->Calculate();
        sense = o->Status > 0 ? -1.0f : 1.0f;
    }
    // The lasso's box.
    int rows[2] = {RENDERY, 0}, cols[2] = {RENDERX, 0};
    std::vector<int> xs(LASSO_CROSSINGS);
    for (int r = 0; r < RENDERY; r++) {
        const int n = ScanLasso(r, xs.data());
        // Fewer than two crossings enclose nothing on this row. Taking the first and last as the
        // extremes relies on ScanLasso giving them from left to right.
        if (n < 2) continue;
        rows[0] = std::min(rows[0], r);
        rows[1] = std::max(rows[1], r);
        cols[0] = std::min(cols[0], xs[0]);
        cols[1] = std::max(cols[1], xs[n - 1]);
    }
    const CVector view = vdirection(vsub(Target, Camera));
    std::vector<unsigned char> touched(SCENE_TEXTURES, 0);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // Cleared before the culling test, so a skipped face does not keep an old tag and get cut.
        f.tag = 0;
        if (FILTER_CULLING && vdot(view, f.NormCalc) * sense >= 0) continue;
        int box[4] = {RENDERX, 0, RENDERY, 0};
        for (const CVertex* v : f.vp) {
            const WindowPoint w = ProjectToWindow(Render, v->Calc);
            const int x = (int)w.x, y = (int)w.y;
            box[0] = std::min(box[0], x);
            box[1] = std::max(box[1], x);
            box[2] = std::min(box[2], y);
            box[3] = std::max(box[3], y);
        }
        // A coarse test of box against box, which spares distant faces the sampling; a face let
        // through wrongly costs time, as each sample is tested against the lasso itself.
        f.tag = box[0] <= cols[1] && box[1] >= cols[0] && box[2] <= rows[1] && box[3] >= rows[0] ? 1 : 0;
        if (f.tag && usable(f.nT)) touched[(size_t)f.nT] = 1;
    }
    for (int n = 0; n < SCENE_TEXTURES; n++) {
        // Every old copy goes, even for slots this lasso misses, so undo concerns the last lasso
        // alone. The new copies must be taken before the pixel loop writes. If malloc fails, the
        // slot is left without a copy and undo passes over it.
        std::free(raw_texture_alpha_lasso[n]);
        raw_texture_alpha_lasso[n] = nullptr;
        if (!touched[(size_t)n]) continue;
        const InfoTexture& t = Scene.Textures[n];
        const size_t size = (size_t)t.width * t.height * 4;
        raw_texture_alpha_lasso[n] = static_cast<unsigned char*>(std::malloc(size));
        if (raw_texture_alpha_lasso[n]) std::memcpy(raw_texture_alpha_lasso[n], t.pixels, size);
        raw_texture_alpha_lasso_size[n][0] = t.width;
        raw_texture_alpha_lasso_size[n][1] = t.height;
    }
    LassoTest inside;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (!f.tag || !usable(f.nT)) continue;
        InfoTexture& t = Scene.Textures[f.nT];
        const float W = (float)t.width, H = (float)t.height;
        const CVector2 A = f.p0->Map, B = f.p1->Map, C = f.p2->Map;
        const CVector PA = f.p0->Calc, PB = f.p1->Calc, PC = f.p2->Calc;
        // The face's extent in texels sets the sampling. For a 256 x 256 texture with corners at
        // (0, 0), (0.5, 0) and (0, 0.25), ex = 128, ey = 64 and n = 256, so neighbouring samples
        // lie at most half a texel apart and none is skipped.
        const int ex = (int)(std::max({0.0f, W * A.x, W * B.x, W * C.x}) - std::min({W, W * A.x, W * B.x, W * C.x}));
        const int ey = (int)(std::max({0.0f, H * A.y, H * B.y, H * C.y}) - std::min({H, H * A.y, H * B.y, H * C.y}));
        const int n = 2 * std::max(ex, ey);
        // Less than a pixel either way: no sample step (and no division by zero).
        if (n <= 0) continue;
        for (int a = 0; a <= n; a++)
            for (int b = 0; b <= n; b++) {
                // tt runs from A to the edge BC and ss along that edge: tt = 0 is A, tt = 1 gives
                // B at ss = 0 and C at ss = 1. The same pair places the texel and the 3D point,
                // which keeps the two matched.
                const float tt = (float)a / (float)n, ss = (float)b / (float)n;
                const int col = (int)(W * (A.x + tt * ((B.x - A.x) + ss * (C.x - B.x))));
                const int row = (int)(H * (A.y + tt * ((B.y - A.y) + ss * (C.y - B.y))));
                // Mapping beyond the image is skipped, not wrapped round.
                if (col < 0 || col >= t.width || row < 0 || row >= t.height) continue;
                const CVector p = vadd(PA, vscale(vadd(vsub(PB, PA), vscale(vsub(PC, PB), ss)), tt));
                const WindowPoint w = ProjectToWindow(Render, p);
                // Writes the fourth byte and keeps the colour: at width 256, row 2 and column 5 it
                // is byte (512 + 5) * 4 + 3 = 2071. No depth is compared, so faces hidden behind
                // others are cut too unless culling drops them.
                if (inside.inside(w.x, w.y)) t.pixels[((size_t)row * t.width + col) * 4 + 3] = 0;
            }
    }
    for (int n = 0; n < SCENE_TEXTURES; n++)
        if (touched[(size_t)n]) ReloadTexture11(n);
}

void recordAndDraw() {
    C3DAPIBASE& R = Render;
    if (nLASSO < LASSO_POINTS) {
        // A point is added once the mouse is more than 4 pixels from the last one, which keeps a
        // still mouse from filling the array. When it is full the lasso is still drawn but no
        // longer grows.
        const bool far = nLASSO == 0 || std::hypot((float)(xMouse - LASSO[nLASSO - 1][0]),
                                                   (float)(yMouse - LASSO[nLASSO - 1][1])) > 4.0f;
        if (far) {
            LASSO[nLASSO][0] = xMouse;
            LASSO[nLASSO][1] = yMouse;
            nLASSO++;
        }
    }
    float cx = 0, cy = 0;
    for (int i = 0; i < nLASSO; i++) {
        cx += (float)LASSO[i][0];
        cy += (float)LASSO[i][1];
    }
    if (nLASSO > 0) {
        CenterSelected[0] = cx / (float)nLASSO;
        CenterSelected[1] = cy / (float)nLASSO;
    }
    std::vector<int> xs(LASSO_CROSSINGS);
    for (int r = 0; r < RENDERY; r++) {
        const int n = ScanLasso(r, xs.data());
        // Crossings are taken in pairs, so 10, 40, 60, 90 fills 10 to 40 and 60 to 90 and leaves
        // the gap open.
        for (int k = 0; k + 1 < n; k += 2)
            if (xs[k + 1] - xs[k] > 0)
                R.Quad((float)xs[k], (float)r, (float)(xs[k + 1] - xs[k]), 1, 0, 0, 1, 1, 0.5f, 0.2f, 0.2f, 0.5f);
    }
    R.SetParams(6, 0);
    for (int i = 0; i < nLASSO; i++) {
        const int* a = LASSO[i];
        // The modulo joins the last point to the first, showing the lasso closed.
        const int* b = LASSO[(i + 1) % nLASSO];
        R.Line((float)a[0], (float)a[1], (float)b[0], (float)b[1], 1, 0.7f, 0.7f);
    }
    R.SetParams(6, 1);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

}  // namespace alphalasso

// Drops the copies without restoring them, after which undo has nothing to put back.
void FreeAlphaLassoCopies() {
    for (unsigned char*& copy : raw_texture_alpha_lasso) {
        std::free(copy);
        copy = nullptr;
    }
}

void SelectingForAlphaLasso() {
    if (TabKeys[alphalasso::KEY_SPACE] || edscript) return;
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    Rfont2.AffString(10, 30, "ALPHA PAINT SELECT", 1, 1, 1);
    R.SetTexture(1023);
    if (TabKeys[alphalasso::KEY_LCOMMAND] && (TabKeys['Z'] || TabKeys['z'])) {
        // The key is consumed, so one press is not handled again on the next call.
        TabKeys['Z'] = TabKeys['z'] = 0;
        alphalasso::undo();
    }
    int& S = SELECTION_ALPHA_QUADSELECT;
    const bool shift = TabKeys[alphalasso::KEY_LSHIFT] != 0, button = Bouton[0] != 0;
    if (S == 0 && !shift) {
        alphalasso::navigate();
        return;
    }
    // Releasing the button without shift abandons the lasso, even at 1, because this return comes
    // before apply.
    if (S > 0 && !button && !shift) {
        S = 0;
        nLASSO = 0;
        return;
    }
    if (button && shift) {
        if (S == 0) {
            S = 10;
            nLASSO = 0;
        }
        // The starting call already goes from 10 to 9, so 1 is reached on the ninth call with
        // button and shift held. A release before that does not apply the lasso.
        if (S > 1) S--;
    }
    if (!button && S == 1) alphalasso::apply();
    alphalasso::recordAndDraw();
}
