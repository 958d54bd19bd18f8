/*
 * Turns a region dragged over the 3D view into marks in WorldObjectSelected, for the list that
 * TOGGLE_ADDED names. ObjectSelectionDrag runs once a frame and drives the rest: it notes the
 * start on the press, draws the region while the button is held, and tests the objects on release.
 * A rectangle is rebuilt from its start and the mouse, while a lasso grows point by point in LASSO
 * and nLASSO, which the drawing and the final test share. Both tests work on projected window
 * positions, and nothing here clears marks made earlier, though SelectObjects can flip them.
 */
#include "editor/objectselection.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/toolbarstate.h"
#include "editor/projection.h"
#include "editor/selection.h"
#include "editor/vertexselection.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

int TOGGLE_SEL = 0;

namespace {

// The searched list: world objects in the world mode, added objects in the added mode, none for
// any other value of the mode.
template <typename Visit>
void searched(Visit visit) {
    ZOR& z = Scene;
    Tag2SetDownDrawArtefact(&z);  // every object's draw flag, copies off under TAG_DONTDRAWIMP
    // Another mode value gives a null table with a count of 0, so the loop never reads it.
    CObject3D** table = TOGGLE_ADDED == 0 ? z.WorldObjects : TOGGLE_ADDED == 1 ? z.AddedObjects : nullptr;
    const int n = TOGGLE_ADDED == 0 ? z.NbWorldObjects : TOGGLE_ADDED == 1 ? z.NbAddedObjects : 0;
    for (int i = 0; i < n && i < 8192; i++) {
        CObject3D* o = table[i];
        if (!o || !o->Status5) continue;
        // The visitors project the vertices' Calc positions, so these are brought up to date
        // first.
        o->Calculate();
        visit(i, o);
    }
}

// The bounds are strict: a drag with no width, say x from 100 to 100, contains no point and
// selects nothing.
bool inRectangle(const CVector& p, float xmin, float xmax, float ymin, float ymax) {
    const WindowPoint s = ProjectToWindow(Render, p);
    return xmin < s.x && s.x < xmax && ymin < s.y && s.y < ymax;
}

bool objectInRectangle(const CObject3D* o, int x1, int y1, int x2, int y2) {
    const float xmin = (float)std::min(x1, x2), xmax = (float)std::max(x1, x2);
    const float ymin = (float)std::min(y1, y2), ymax = (float)std::max(y1, y2);
    for (int v = 0; v < o->nVertices; v++)
        if (inRectangle(o->Vertices[v].Calc, xmin, xmax, ymin, ymax)) return true;
    // A small rectangle inside a big face: its samples, the centre and halfway to each corner.
    for (int f = 0; f < o->nFaces; f++) {
        // The weights 2, 1, 1 over 4 put a sample midway between a corner and the middle of the
        // opposite side: x of 0, 40 and 80 give 30 for the first corner.
        const CVector a = o->Faces[f].p0->Calc, b = o->Faces[f].p1->Calc, c = o->Faces[f].p2->Calc;
        const CVector samples[4] = {
            vmake((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3),
            vmake((2 * a.x + b.x + c.x) / 4, (2 * a.y + b.y + c.y) / 4, (2 * a.z + b.z + c.z) / 4),
            vmake((a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.z + 2 * b.z + c.z) / 4),
            vmake((a.x + b.x + 2 * c.x) / 4, (a.y + b.y + 2 * c.y) / 4, (a.z + b.z + 2 * c.z) / 4)};
        for (const CVector& p : samples)
            if (inRectangle(p, xmin, xmax, ymin, ymax)) return true;
    }
    return false;
}

// The object lasso takes a point on every vertical move of more than 4 pixels, never past the
// slot that closes the polygon.
void addLassoPoint(int x, int y) {
    if (nLASSO >= LASSO_POINTS - 1) return;
    // Only y is compared: after a point at y 200, a mouse at 204 adds nothing and one at 205 adds
    // a point, however far x has moved.
    if (nLASSO <= 0 || std::abs(y - LASSO[nLASSO - 1][1]) > 4) {
        const int n = std::max(nLASSO, 0);
        LASSO[n][0] = x;
        LASSO[n][1] = y;
        nLASSO = n + 1;
    }
}

void drawLasso(float r, float g, float b) {
    Render.SetParams(1, 0);
    Render.SetTexture(1023);
    DrawLassoArea(r, g, b, 1);
    Render.SetParams(6, 1);
    Render.SetParams(6, 0);
}

}  // namespace

bool SelectObjectsFromVoid(int x1, int y1, int x2, int y2) {
    bool any = false;
    searched([&](int i, CObject3D* o) {
        if (!objectInRectangle(o, x1, y1, x2, y2)) return;
        WorldObjectSelected[i] = 1;
        o->Modified = 1;
        any = true;
    });
    return any;
}

void SelectObjects(int x1, int y1, int x2, int y2) {
    searched([&](int i, CObject3D* o) {
        if (!objectInRectangle(o, x1, y1, x2, y2)) return;
        // Flipping means that the same rectangle applied twice restores the marks it found.
        WorldObjectSelected[i] = WorldObjectSelected[i] ? 0 : 1;
        o->Modified = 1;
    });
}

bool SelectObjectsFromVoidLasso(int, int, int x, int y) {
    // The release position joins the polygon before any object is tested, so the last stretch of
    // the drag counts.
    addLassoPoint(x, y);
    drawLasso(0.5f, 0.5f, 0.5f);
    bool any = false;
    LassoTest lasso;
    searched([&](int i, CObject3D* o) {
        // Only vertices are tested, without the face samples of the rectangle: a lasso drawn
        // wholly inside one big face misses its object. One vertex inside is enough.
        for (int v = 0; v < o->nVertices; v++) {
            const WindowPoint s = ProjectToWindow(Render, o->Vertices[v].Calc);
            if (!lasso.inside(s.x, s.y)) continue;
            WorldObjectSelected[i] = 1;
            o->Modified = 1;
            any = true;
            break;
        }
    });
    return any;
}

void DrawSelectedObjectQuad(int x1, int y1, int x2, int y2) {
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetTexture(1023);
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    // Width and height keep their sign: a drag from x 300 back to 100 passes -200.
    R.Quad((float)x1, (float)y1, (float)(x2 - x1), (float)(y2 - y1), 0, 0, 0, 0, 0.5f, 0.65f, 0.65f, 0.5f);
    R.Flush();
    R.SetParams(6, 0);
    DrawRectangleOutline(x1, y1, x2, y2);
    R.SetParams(1, 1);
}

void DrawObjectsFromVoidLasso(int, int, int x, int y) {
    addLassoPoint(x, y);
    drawLasso(0.5f, 0.65f, 0.65f);
}

void ObjectSelectionDrag() {
    C3DAPIBASE& R = Render;
    R.SetParams(6, 0);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    R.SetParams(1, 1);
    R.SetParams(5, 0);
    R.SetParams(5, 1);
    // The render parameters above are set even on frames that stop here.
    if (SELECTION_ALPHA_QUADSELECT >= 0) return;
    // Read afresh each frame, so the key's state on the release frame decides whether the lasso or
    // the rectangle selects.
    const bool lasso = TabKeys[329] != 0;
    if (SELECT_OBJECT) {
        if (lasso)
            DrawObjectsFromVoidLasso(SelX, SelY, xMouse, yMouse);
        else
            DrawSelectedObjectQuad(SelX, SelY, xMouse, yMouse);
    }
    const ZOR& z = Scene;
    if (MAPPEREDIT_MANIA || SCULPT_MANIA || SPRAY_MANIA || BRUSH_MANIA || z.VertexSelection || z.FaceSelectionMode ||
        TOGGLE_SELECTSHAPE || TOGGLE_SELECTPATHS || SELECT_FACES_MAPPING_COO)
        return;
    // Each phase below needs Space (32) down on its own frame.
    if (TabKeys['R'] || TabKeys['T'] || edscript || TabKeys['S'] || TabKeys['s'] || TOGGLE_SELECTION || !TabKeys[32])
        return;
    // TOGGLE_SEL tells a new press from a held button. The press frame only stores the start and
    // empties the lasso; drawing begins on the next frame.
    if (Bouton[0] && !TOGGLE_SEL) {
        TOGGLE_SEL = 1;
        nLASSO = 0;
        SelX = xMouse;
        SelY = yMouse;
    } else if (Bouton[0]) {
        if (lasso)
            DrawObjectsFromVoidLasso(SelX, SelY, xMouse, yMouse);
        else
            DrawSelectedObjectQuad(SelX, SelY, xMouse, yMouse);
    } else if (TOGGLE_SEL) {
        TOGGLE_SEL = 0;
        bool selected;
        if (lasso) {
            selected = SelectObjectsFromVoidLasso(SelX, SelY, xMouse, yMouse);
            if (selected) nLASSO = 0;
        } else {
            selected = SelectObjectsFromVoid(SelX, SelY, xMouse, yMouse);
        }
        if (selected) {
            // From here the TOGGLE_SELECTION test above returns early, so no further Space drag
            // starts until that mode is switched off.
            TOGGLE_SELECTION = 1;
            if (SendMessage) SendMessage(1, 12, 40179, 3);
            SetEnablingStateToolBar();
        }
    }
}
