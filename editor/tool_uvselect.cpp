/*
 * Lets the user select faces by dragging over their mapping triangles, drawn as a square in the
 * middle of the view. SelectFacesByMappingCoord runs a frame: it sets the square's size, draws
 * texture and edges, then hands a drag to the rectangle or the lasso, which write the result into
 * tag2 of each complete face. Drawing and testing share MappingScreenX and MappingScreenY, so what
 * is seen is what is hit. The edges sit in a vertex buffer that is kept between frames.
 */
#include "editor/tool_uvselect.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/interactions.h"
#include "editor/posing.h"
#include "editor/undo.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// 1 while a drag is under way, from the frame that stored its start until the button is released
// or the mouse leaves the area.
int TOGGLE_SELCOOMAP = 0;
// Side of the mapping square in pixels, set again from RENDERX each frame before anything is
// placed with it.
float SIZE_WINDOW_MAPPING = 100;
CVertexBuffer* vertexbuffer_edges_mapping_select = nullptr;

// The tool's own helpers (a named namespace: the editor is compiled in unity batches).
namespace uvselect {

const char* const EDGES_PROGRAM =
    "[VERTEXFORMAT]\n    XYZ DIFFUSE\n[DEFINES]\n    MATRIX MODEL;\n[TECHNIQUE] Model3\n[PASS0]\n    [POSITION]\n"
    "        oPos = iPos *4 MODEL;\n    [DIFFUSE]\n        oDiffuse = iDiffuse;\n    [SHADER]\n        Out = Diffuse;\n"
    "[END]\n\n";

constexpr int UV_ESCAPE = 27, UV_SPACE = 32, UV_LSHIFT = 329;

float centreX() { return (float)(RENDERX / 2); }
float centreY() { return (float)(RENDERY / 2); }

// A face's mapping centroid on the screen.
void centroid(const CFace& f, float* x, float* y) {
    // Selection goes by this one point, so a face counts as hit when its centroid is inside,
    // however much of it sticks out.
    const float third = 1.0f / 3.0f;
    const float u = (f.p0->Map.x + f.p1->Map.x + f.p2->Map.x) * third;
    const float v = (f.p0->Map.y + f.p1->Map.y + f.p2->Map.y) * third;
    *x = MappingScreenX(u);
    *y = MappingScreenY(v);
}

bool complete(const CFace& f) { return f.p0 && f.p1 && f.p2; }

// World positions as the view shows the object: a world object with a bone tree posed.
void posed(CObject3D* o) {
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    if (!TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects && z.WorldObjects[n] == o && z.WorldTrees && z.WorldTrees[n])
        AltDOFrame(n);
    else
        o->Calculate();
}

void orbit() {
    ZOR& z = Scene;
    // Movement since the last frame; the caller stores the mouse position only after this has run.
    const int dx = xMouse - axMouse, dy = yMouse - ayMouse;
    if (dx || dy) MegaBoutonGaucheReleased = -20;
    // 4 units per pixel and 4096 units per turn make a drag of 1024 pixels a full turn.
    z.ViewAngleA += 4 * dx;
    z.ViewAngleB += 4 * dy;
    POS_XDEPYDEP = 1;
    const float k = 0.00153398083f;  // 2 pi / 4096
    if (CameraPosition) {
        if (ZoomCameraPosition < 0.5f) ZoomCameraPosition = 0.5f;
        const float X = XCameraPosition * k, Y = YCameraPosition * k;
        Camera = vscale(vmake(std::sin(X) * std::cos(Y), std::sin(Y), std::cos(Y) * std::cos(X)), ZoomCameraPosition);
    } else {
        // A minimum distance keeps the camera from collapsing onto the origin, where it would have
        // no viewing direction.
        if (z.ViewDistance < 0.5f) z.ViewDistance = 0.5f;
        const float a = (float)z.ViewAngleA * k, b = (float)z.ViewAngleB * k;
        Camera = vscale(vmake(std::sin(a) * std::cos(b), std::sin(b), std::cos(b) * std::cos(a)), z.ViewDistance);
    }
    SetFocus();
}

// The grey region under a drag and its white outline.
void rectangle(int x1, int y1, int x2, int y2) {
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetTexture(1023);
    R.SetParams(6, 1);
    // The quad needs its upper left corner and positive sizes whichever way the drag went: from
    // (200, 150) to (120, 90) it starts at (120, 90) and measures 80 by 60.
    const int lx = std::min(x1, x2), ly = std::min(y1, y2);
    R.Quad((float)lx, (float)ly, (float)std::abs(x2 - x1), (float)std::abs(y2 - y1), 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
    R.Flush();
    R.SetParams(6, 0);
    R.Line((float)x1, (float)y1, (float)x2, (float)y1, 1, 1, 1);
    R.Line((float)x2, (float)y1, (float)x2, (float)y2, 1, 1, 1);
    R.Line((float)x1, (float)y2, (float)x2, (float)y2, 1, 1, 1);
    R.Line((float)x1, (float)y1, (float)x1, (float)y2, 1, 1, 1);
    R.Flush();
}

}  // namespace uvselect

using namespace uvselect;

// Coordinate 0.5 falls on the centre of the view. With RENDERX 1280 and a square of 640, u = 0
// lands at 320 and u = 1 at 960.
float MappingScreenX(float u) { return centreX() + (u - 0.5f) * SIZE_WINDOW_MAPPING; }
float MappingScreenY(float v) { return centreY() + (v - 0.5f) * SIZE_WINDOW_MAPPING; }

void DrawEdgesMappingObj(CObject3D* obj, float r, float g, float b) {
    if (!obj || obj->nFaces <= 0 || !obj->Faces) return;
    // Tag3 is the work mark that the spray's coplanar spread writes too. It is overwritten on each
    // face here, even when drawing is disabled, so marks do not survive this call.
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].Tag3 = 1;
    C3DAPIBASE& R = Render;
    if (!R.DrawingEnabled) return;
    // Built only while the pointer is null. Positions, colours and selection are baked in, so a
    // change to them shows once the pointer has been reset and the next call builds again.
    if (!vertexbuffer_edges_mapping_select) {
        CVertexBuffer* vb = new CVertexBuffer;
        vb->SetAPI(&Render);
        vb->Type = VB_GL | VB_COLORS | VB_POSITIONS;
        // Three edges with two ends each give 6 vertices per face, the most the loops below can
        // write.
        vb->Init(6 * obj->nFaces, 3);
        // A failed compile leaves the buffer drawing nothing; its message is not kept.
        std::free(vb->SetVertexProgram(EDGES_PROGRAM));
        vb->LockVertices();
        const float vx = R.Viewport.m[3][0], vy = R.Viewport.m[3][1];
        int n = 0;
        // Unselected faces go in first and selected ones second, so on a shared edge the yellow
        // line is drawn after the other.
        for (int pass = 0; pass < 2; pass++)
            for (int f = 0; f < obj->nFaces; f++) {
                const CFace& face = obj->Faces[f];
                if (face.Tag3 != 1 || (face.tag2 != 0) != (pass == 1) || !complete(face)) continue;
                for (int e = 0; e < 3; e++)
                    for (int end = 0; end < 2; end++) {
                        // The remainder closes the triangle: edge 2 runs from corner 2 back to
                        // corner 0.
                        const CVertex* v = face.vp[(e + end) % 3];
                        vb->SetVertex(n, MappingScreenX(v->Map.x) - vx, MappingScreenY(v->Map.y) - vy, 0);
                        if (pass == 0)
                            vb->SetColor(n, r, g, b, 0.1f);
                        else
                            vb->SetColor(n, 1, 1, 0, 0.1f);
                        n++;
                    }
            }
        vb->UnlockVertices();
        // Incomplete faces are skipped, so fewer vertices may be filled than were reserved; only
        // these are to be drawn.
        vb->nVerticesActif = n;
        vertexbuffer_edges_mapping_select = vb;
    }
    R.Flush();
    // The renderer's current buffer, effect and batching flag are put back after the draw, so
    // later drawing finds them as they were.
    const unsigned char batching = R.BatchDrawing;
    CVertexBuffer* savedVB = R.CurrentVB;
    CVertexBuffer* savedEffect = R.CurrentEffect;
    R.BatchDrawing = 1;
    vertexbuffer_edges_mapping_select->setMatrix("MODEL", R.Screen2D);
    R.SetEffect(nullptr);
    R.LinesDrawing = 1;
    R.SetVertexBuffer(vertexbuffer_edges_mapping_select);
    R.DrawVertexBuffer();
    R.LinesDrawing = 0;
    R.CurrentVB = savedVB;
    R.CurrentEffect = savedEffect;
    R.BatchDrawing = batching;
}

void SelectMappingSelectingFaces(int x1, int y1, int x2, int y2) {
    rectangle(x1, y1, x2, y2);
    CenterSelected[0] = (float)(x1 + x2) * 0.5f;
    CenterSelected[1] = (float)(y1 + y2) * 0.5f;
    CObject3D* o = CurrentObject();
    if (!o) return;
    posed(o);
    const float lx = (float)std::min(x1, x2), hx = (float)std::max(x1, x2);
    const float ly = (float)std::min(y1, y2), hy = (float)std::max(y1, y2);
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        if (!complete(face)) continue;
        float x, y;
        centroid(face, &x, &y);
        // Decided anew on each call, so faces are deselected again when the rectangle shrinks away
        // from them. The comparisons are strict, and a rectangle without area selects nothing.
        face.tag2 = lx < x && x < hx && ly < y && y < hy ? 1 : 0;
    }
    o->Modified = 1;
}

// Adds the mouse position to the lasso when y differs by more than 4 pixels from the last point:
// after 100, 104 adds nothing and 105 does. The selection is then decided again for each complete
// face, as with the rectangle.
void SelectMappingSelectingFacesLasso(int, int, int x, int y) {
    // The closing slot after the last point stays inside the buffer.
    if (nLASSO < LASSO_POINTS - 1 && (nLASSO <= 0 || std::abs(y - LASSO[nLASSO - 1][1]) > 4)) {
        if (nLASSO < 0) nLASSO = 0;
        LASSO[nLASSO][0] = x;
        LASSO[nLASSO][1] = y;
        nLASSO++;
    }
    float sx = 0, sy = 0;
    for (int i = 0; i < nLASSO; i++) sx += (float)LASSO[i][0], sy += (float)LASSO[i][1];
    if (nLASSO > 0) CenterSelected[0] = sx / (float)nLASSO, CenterSelected[1] = sy / (float)nLASSO;
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetTexture(1023);
    DrawLassoArea(0.5f, 0.5f, 0.5f, 1.0f);
    R.Flush();
    CObject3D* o = CurrentObject();
    if (!o) return;
    posed(o);
    LassoTest test;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        if (!complete(face)) continue;
        float cx, cy;
        centroid(face, &cx, &cy);
        face.tag2 = test.inside(cx, cy) ? 1 : 0;
    }
    o->Modified = 1;
}

void SelectFacesByMappingCoord() {
    ZOR& z = Scene;
    CObject3D* o = CurrentObject();
    // Another selection mode or a missing object ends this one before anything is drawn.
    if (TOGGLE_SELECTION || !o) {
        SELECT_FACES_MAPPING_COO = 0;
        return;
    }
    TA_last = 0;
    // Escape ends the mode from the next frame on; the rest of this frame still runs.
    if (TabKeys[UV_ESCAPE]) {
        TabKeys[UV_ESCAPE] = 0;
        SELECT_FACES_MAPPING_COO = 0;
        z.FaceSelectionMode = 1;
        if (SendMessage) SendMessage(1, 12, 40096, 3);
    }
    C3DAPIBASE& R = Render;
    SIZE_WINDOW_MAPPING = (float)(RENDERX / 2);
    const float S = SIZE_WINDOW_MAPPING, cx = centreX(), cy = centreY(), h = S / 2;
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    R.SetTexture(1023);
    R.Quad(cx - h, cy - h, S, S, 0, 0, 1, 1, 0, 0, 0, 0.7f);
    R.Flush();
    // The backdrop is the texture of face 0 alone, also when other faces use other slots.
    R.SetTexture(o->nFaces > 0 ? o->Faces[0].nT : 1023);
    R.Quad(cx - h, cy - h, S, S, 0, 0, 1, 1, 1, 1, 1, 0.5f);
    R.Flush();
    R.Line(cx - 1 - h, cy - 1 - h, cx + 1 + h, cy - 1 - h, 0, 0, 0);
    R.Line(cx - 1 - h, cy + 1 + h, cx + 1 + h, cy + 1 + h, 0, 0, 0);
    R.Line(cx - h - 1, cy - 1 - h, cx - h - 1, cy + 1 + h, 0, 0, 0);
    R.Line(cx + 1 + h, cy - 1 - h, cx + 1 + h, cy + 1 + h, 0, 0, 0);
    R.Flush();
    R.SetTexture(1023);
    R.SetParams(6, 0);
    DrawEdgesMappingObj(o, 1, 0, 1);
    // Measured from the centre, where the square itself ends at half its side. With S = 640 that
    // is 320 against a reach of 448, so a drag can start outside and enclose faces at the border.
    const float reach = 0.7f * S;
    const bool inside = std::fabs((float)xMouse - cx) < reach && std::fabs((float)yMouse - cy) < reach;
    if (Bouton[0] && inside) {
        // The first frame stores the start only. Later frames need left Shift for the lasso or
        // space for the rectangle, with Shift winning; with neither key the selection stays as it
        // is.
        if (TOGGLE_SELCOOMAP == 0) {
            TOGGLE_SELCOOMAP = 1;
            SelX = xMouse;
            SelY = yMouse;
        } else if (TabKeys[UV_LSHIFT]) {
            SelectMappingSelectingFacesLasso(SelX, SelY, xMouse, yMouse);
        } else if (TabKeys[UV_SPACE]) {
            SelectMappingSelectingFaces(SelX, SelY, xMouse, yMouse);
        }
    } else {
        // Dropping the points lets the next drag begin a fresh lasso; the faces keep their
        // selection.
        nLASSO = 0;
        TOGGLE_SELCOOMAP = 0;
    }
    if (Bouton[1]) orbit();
    axMouse = xMouse;
    ayMouse = yMouse;
    R.SetParams(1, 1);
}
