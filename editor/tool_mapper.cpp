/*
 * Edits the texture mapping of the current object's vertices in a square window over the view,
 * with mouse drags and key commands. Mappermania runs one frame in a fixed order: it ends finished
 * drags, applies handles, takes marked faces, runs the commands, starts new drags, then stores the
 * mouse position. Faces with tag2 form the face set, a vertex's tag2 means selected, and its tag
 * is a work mark that several helpers rewrite. Map holds the live mapping, while Stok2 holds the
 * origins from which vertices are hit-tested, scaled and rotated, so an edit that is to last must
 * also refresh Stok2.
 */
#include "editor/tool_mapper.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/faceselection.h"
#include "editor/globals.h"
#include "editor/interactions.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/shortcuts.h"
#include "editor/toolwindows.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/facetags.h"
#include "modelling/faceorder.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"
#include "textures/alphatests.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// The mapping position stored by S. R gives it to the selected vertices and plain A builds its
// triangles around it; until S has run with a selection it is (0, 0).
CVector2 SaveCoo{0, 0};
// Set while a drag of the second button turns the camera; Mappermania clears it as soon as that
// button is up.
int MOVING_CAMERA_MAPPEREDIT = 0;

// The tool's own helpers (a named namespace: the editor is compiled in unity batches).
namespace mapper {

constexpr int KEY_LSHIFT = 329, KEY_RSHIFT = 330, KEY_LCONTROL = 332, KEY_LCOMMAND = 338;
constexpr int KEY_UP = 256, KEY_DOWN = 257, KEY_LEFT = 258, KEY_RIGHT = 259;

// Screen position of the window's left edge, with my() for the top. Every conversion below starts
// from this corner.
float mx() { return mappereditmania[0]; }
float my() { return mappereditmania[1]; }
// The window is square and takes its size from the render height alone: 1080 gives a side of 864
// pixels.
float side() { return 0.8f * (float)Render.GetHeight(); }
// The part of the mapping plane shown runs from XY1 to XY2. The two must differ on both axes,
// because shownX and shownY divide by these spans.
float spanU() { return MAPPEREDIT_XY2[0] - MAPPEREDIT_XY1[0]; }
float spanV() { return MAPPEREDIT_XY2[1] - MAPPEREDIT_XY1[1]; }
// Mapping to screen; mappingU and mappingV are the inverses. With the left edge at 100, a side of
// 800 and a shown range of 0 to 1, u = 0.25 lands on pixel 300, and mappingU(300) gives 0.25 back.
float shownX(float u) { return mx() + (u - MAPPEREDIT_XY1[0]) / spanU() * side(); }
float shownY(float v) { return my() + (v - MAPPEREDIT_XY1[1]) / spanV() * side(); }
float mappingU(float x) { return MAPPEREDIT_XY1[0] + (x - mx()) * spanU() / side(); }
float mappingV(float y) { return MAPPEREDIT_XY1[1] + (y - my()) * spanV() / side(); }
// All four comparisons are strict, so a point exactly on the border counts as outside.
bool insideWindow(float x, float y) {
    const float W = side();
    return mx() < x && x < mx() + W && my() < y && y < my() + W;
}
// Takes a letter key in either case and clears both codes, so one key event runs its command once.
// The argument must be the upper-case letter, since the lower-case code is found by adding 32.
bool letter(char upper) {
    const int a = (unsigned char)upper, b = a + 32;
    if (!TabKeys[a] && !TabKeys[b]) return false;
    TabKeys[a] = TabKeys[b] = 0;
    return true;
}
// Unlike letter(), this leaves the key set, which suits keys held with others, such as W with the
// arrows. A caller wanting a single action clears the key itself.
bool down(char upper) { return TabKeys[(unsigned char)upper] || TabKeys[(unsigned char)upper + 32]; }

// Makes the present mapping the new starting point. Scaling and rotating compute Map from Stok2,
// so without this call the next drag would begin from the old positions and undo the edit.
void refreshOrigins(CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2.x = o->Vertices[i].Map.x, o->Vertices[i].Stok2.y = o->Vertices[i].Map.y;
}

// Work mark 1 on the vertices of the faces of the face set, 0 on the others.
void markFaceSet(CObject3D* o) {
    // Old marks go first, since markedBox puts the selection into the same field and those marks
    // would otherwise mix with the face set's.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        if (!F.tag2) continue;
        for (int v : {F.v0, F.v1, F.v2})
            if (v >= 0 && v < o->nVertices) o->Vertices[v].tag = 1;
    }
}

// Adds to the selection without clearing it. The work mark is set too, because the handle drags
// move only vertices with both marks and the key commands run only while some vertex has a work
// mark.
void selectFaceVertices(CObject3D* o, const CFace& F) {
    for (int v : {F.v0, F.v1, F.v2})
        if (v >= 0 && v < o->nVertices) o->Vertices[v].tag2 = 1, o->Vertices[v].tag = 1;
}

bool anySelected(const CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) return true;
    return false;
}

// The mean mapping of the selected vertices (sum times the float 1 / count); (0, 0) for none.
CVector2 meanSelected(const CObject3D* o) {
    // Summing in double keeps the mean from drifting when many small floats are added. Two
    // vertices at u = 0.25 and 0.75 give 0.5.
    double su = 0, sv = 0;
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) su += o->Vertices[i].Map.x, sv += o->Vertices[i].Map.y, n++;
    CVector2 m;
    m.Init(0, 0);
    if (n == 0) return m;
    const float k = 1.0f / (float)n;
    m.Init((float)su * k, (float)sv * k);
    return m;
}

// The texture of the first face holding a selected vertex, 0 without one.
int selectionTexture(const CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        for (int v : {F.v0, F.v1, F.v2})
            if (v >= 0 && v < o->nVertices && o->Vertices[v].tag2) return F.nT;
    }
    return 0;
}

// A non-null result guarantees a positive width and height, so the grid command can divide by them
// without further tests.
const InfoTexture* slotInUse(int t) {
    if (t < 0 || t >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& s = Scene.Textures[t];
    return s.used && s.width > 0 && s.height > 0 ? &s : nullptr;
}

// The axis whose absolute component is strictly the largest: 0 x, 1 y, 2 z; ties go to x, then
// y, then z (no axis would leave a vertex unmapped).
int dominant(CVector n) {
    // Signs are ignored: (0.2, -0.9, 0.4) gives axis 1, and the tie (0.6, -0.6, 0.1) gives axis 0.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az) return 0;
    if (ay >= az) return 1;
    return 2;
}

// A coordinate relative to the box of the work-marked vertices; 0 on an axis without extent.
float relative(float x, float lo, float d) { return d > 0 && std::isfinite(d) ? (x - lo) / d : 0.0f; }

// The lowest corner and the extent along each axis, in the object's local coordinates.
struct Box {
    CVector lo, d;
};

// Copies the selection into the work marks before measuring, replacing any face-set marks. The P
// and O commands rely on this when they later test tag.
Box markedBox(CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2;
    // The limits start inverted so that the first vertex sets both. With nothing marked the extent
    // comes out as -200000 on each axis, which relative() turns into 0.
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag) continue;
        const CVector& p = o->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return {lo, vsub(hi, lo)};
}

// Flattens the vertex along the given axis and uses the other two box coordinates as its mapping,
// which puts a vertex of the box within 0 to 1. On axis 2, x = 3 in a box from 1 to 5 gives u = (3
// - 1) / 4 = 0.5.
void project(CVertex& v, int axis, const Box& b) {
    const CVector& p = v.Stok;
    const float rx = relative(p.x, b.lo.x, b.d.x), ry = relative(p.y, b.lo.y, b.d.y), rz = relative(p.z, b.lo.z, b.d.z);
    if (axis == 0) v.Map.Init(rz, ry);
    else if (axis == 1) v.Map.Init(rz, rx);
    else v.Map.Init(rx, ry);
}

CVector viewDirection() { return vdirection(vsub(Target, Camera)); }

// Turns the camera by the mouse movement since the last stored position, 4 units of angle per
// pixel. It must run before Mappermania copies the mouse position into axMouse and ayMouse, or the
// movement would be zero.
void orbitStep(int code) {
    ZOR& z = Scene;
    const int dx = xMouse - axMouse, dy = yMouse - ayMouse;
    z.ViewAngleA += 4 * dx;
    z.ViewAngleB += 4 * dy;
    if (dx || dy) MegaBoutonGaucheReleased = -20;
    POS_XDEPYDEP = code;
}

// The toolbar buttons' hits (the left button down over one).
bool toolbarHit() {
    if (!Bouton[0]) return false;
    const float H = (float)Render.GetHeight(), W = side();
    // Button sizes scale with the render height. At 1080 a button is 25 by 22 pixels, so button 2
    // covers x from mx() + 51 up to but not including mx() + 76; the half-open range keeps two
    // neighbours from both claiming a pixel.
    const float w = 25.0f * H / 1080.0f, h = 22.0f * H / 1080.0f, y0 = my() + W - 23;
    for (int n = 0; n < 15; n++) {
        const float x0 = mx() + 1 + (float)n * w;
        if ((float)xMouse >= x0 && (float)xMouse < x0 + w && (float)yMouse >= y0 && (float)yMouse < y0 + h) return true;
    }
    return false;
}

// The face set's two-line record: "TAGS RESET" then "TAG i j ...", only for at most 499 faces.
void recordFaceSet(const CObject3D* o) {
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag2 != 0;
    // This limit and the length limit below are both tested before anything is written, so the
    // reset line is not recorded without the TAG line that follows it.
    if (n > 499) return;
    std::string line = "TAG";
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2) line += " " + std::to_string(f);
    if (line.size() >= 8192) return;
    ADDSCRIPT_LINE("TAGS RESET");
    ADDSCRIPT_LINE(line.c_str());
}

// The two toggles choose the action: element alone replaces the set with what TAGCLOSE reaches
// from the face, single face alone adds the face, both together remove it, and neither replaces
// the set with the coplanar faces around it. FACE is range-checked after the pick, before it
// indexes the face array.
void pickFace(CObject3D* o) {
    activated = 1;
    SELECTION = 0;
    const int hit = GetObjectMouseCloserTag();
    if (hit < 0 || FACE < 0 || FACE >= o->nFaces) return;
    o->Modified = 1;
    if (TOGGLE_SELECTELEMENT && !TOGGLE_SELECTSINGLEFACE) {
        // The result is read back from tag for every face, so marks left from earlier work must be
        // cleared or they would join the new set.
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = o->Faces[f].Tag3 = 0;
        TAGCLOSE(o, FACE, 1);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = (short)o->Faces[f].tag;
        recordFaceSet(o);
    } else if (TOGGLE_SELECTELEMENT && TOGGLE_SELECTSINGLEFACE) {
        o->Faces[FACE].tag2 = 0;
        ADDSCRIPT("UNTAG", FACE);
    } else if (TOGGLE_SELECTSINGLEFACE) {
        o->Faces[FACE].tag2 = 1;
        ADDSCRIPT("TAG", FACE);
    } else {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
        o->SetF012();  // the flood walks the neighbours: current ones
        o->TagCoplanarFaces(FACE, FACE, 1);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = (short)o->Faces[f].tag;
        recordFaceSet(o);
    }
}

// Rows of the window restricted to its square.
void clipToWindow() {
    // The flush sends quads already queued while the old viewport still holds. Callers must flush
    // again before restoring the full viewport, for the same reason. The edges passed are left,
    // top, right and bottom, the last two kept within the render area.
    const float W = side();
    Render.Flush();
    Render.SetViewport((int)mx(), (int)my(), (int)std::min((float)RENDERX, mx() + W), (int)std::min((float)Render.GetHeight(), my() + W));
}

}  // namespace mapper

using namespace mapper;

// True with the window open and the mouse over it or within a margin of 32 pixels. With the left
// edge at 100 and a side of 800, x from 69 to 931 counts.
bool MapperManiaEdition() {
    if (!MAPPEREDIT_MANIA) return false;
    const float W = side();
    return (int)(mx() - 32) < xMouse && xMouse < (int)(mx() + 32 + W) && (int)(my() - 32) < yMouse &&
           yMouse < (int)(my() + 32 + W);
}

// Sets up what the drags expect: origins equal to the mapping, and the vertices of the face set
// selected. The vertex loop must come first because it clears the marks that the face loop then
// sets. A null object is ignored.
void MapperEditOpen(CObject3D* o) {
    if (!o) return;
    o->Modified = 1;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.tag = v.tag2 = 0;
        v.Stok2 = vmake(v.Map.x, v.Map.y, 0);
    }
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2) selectFaceVertices(o, o->Faces[f]);
}

// The object is passed by reference because D replaces it; the caller must go on with the new
// pointer, as the old object has been released. Mappermania calls this only when at least one
// vertex has a work mark.
void MapperManiaCommands(CObject3D*& o) {
    ZOR& z = Scene;
    // M: merge; S: store; R: recall (S before R: both in one frame give the mean).
    if (letter('M')) {
        activated = 1;
        if (anySelected(o)) {
            const CVector2 m = meanSelected(o);
            for (int i = 0; i < o->nVertices; i++)
                if (o->Vertices[i].tag2) o->Vertices[i].Map = m;
            o->Modified = 1;
        }
    }
    if (letter('S')) {
        activated = 1;
        // No vertex selected: nothing stored.
        if (anySelected(o)) SaveCoo = meanSelected(o);
    }
    if (letter('R')) {
        activated = 1;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag2) o->Vertices[i].Map = SaveCoo;
        o->Modified = 1;
    }
    // W held with an arrow pins the selection to an edge of the 0 to 1 square: left gives u = 0,
    // right u = 1, up v = 0, down v = 1. Only that axis is written, in Map and in the origin, so
    // the other keeps its value. The arrow is consumed but W is not, so further arrows work while
    // it is held.
    if (down('W')) {
        const struct {
            int key, axis;
            float value;
        } arrows[4] = {{KEY_LEFT, 0, 0}, {KEY_RIGHT, 0, 1}, {KEY_UP, 1, 0}, {KEY_DOWN, 1, 1}};
        for (const auto& a : arrows) {
            if (!TabKeys[a.key]) continue;
            TabKeys[a.key] = 0;
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                if (!v.tag2) continue;
                if (a.axis == 0) v.Map.x = v.Stok2.x = a.value;
                else v.Map.y = v.Stok2.y = a.value;
            }
            o->Modified = 1;
        }
    }
    if (TabKeys[KEY_LCOMMAND]) {
        if (down('F')) {
            TabKeys['F'] = TabKeys['f'] = TabKeys[KEY_LCOMMAND] = 0;
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = o->Vertices[i].tag = 0;
            refreshOrigins(o);
            for (int f = 0; f < o->nFaces; f++)
                if (o->Faces[f].Tag3) selectFaceVertices(o, o->Faces[f]);
            o->Modified = 1;
        }
        if (down('A')) {
            // Both the letter and Command have to be cleared: with Command alone cleared, the
            // plain A command further down would run in the same frame and overwrite the mapping.
            TabKeys['A'] = TabKeys['a'] = TabKeys[KEY_LCOMMAND] = 0;
            refreshOrigins(o);
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = o->Vertices[i].tag = 0;
            for (int f = 0; f < o->nFaces; f++)
                if (o->Faces[f].tag2) selectFaceVertices(o, o->Faces[f]);
            o->Modified = 1;
        }
    }
    const bool shifted = TabKeys[KEY_LSHIFT] != 0;
    if (letter('P')) {
        activated = 1;
        // After this call tag means selected, not in the face set, so the projection below touches
        // selected vertices only.
        const Box b = markedBox(o);
        if (!shifted) {
            // Per face by its normal's dominant axis; a shared vertex keeps the last face's values.
            for (int f = 0; f < o->nFaces; f++) {
                const CFace& F = o->Faces[f];
                if (F.tag2 != 1) continue;
                const int axis = dominant(F.Norm);
                for (int v : {F.v0, F.v1, F.v2})
                    if (v >= 0 && v < o->nVertices && o->Vertices[v].tag) project(o->Vertices[v], axis, b);
            }
        } else {
            // One axis for the whole selection, taken from the view, so a vertex shared by several
            // faces gets the same result whatever the face order.
            const int axis = dominant(viewDirection());
            for (int i = 0; i < o->nVertices; i++)
                if (o->Vertices[i].tag) project(o->Vertices[i], axis, b);
        }
        refreshOrigins(o);
        o->Modified = 1;
    }
    // Wraps the selection by angle: u comes from the arctangent of the quotient of two box
    // coordinates, and v is the height in the box. The view direction decides which two
    // coordinates are used and which one divides the other.
    if (letter('O')) {
        activated = 1;
        const Box b = markedBox(o);
        const CVector d = viewDirection();
        const float ax = std::fabs(d.x), ay = std::fabs(d.y);
        const int axis = dominant(d);
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag) continue;
            const float rx = relative(v.Stok.x, b.lo.x, b.d.x), ry = relative(v.Stok.y, b.lo.y, b.d.y),
                        rz = relative(v.Stok.z, b.lo.z, b.d.z);
            const float a = axis == 1 ? ry : axis == 2 ? rx : ry, c = axis == 1 ? rz : axis == 2 ? rz : rx;
            // The quotient's zero divisor gives +-pi/2 (its sign from the dividend).
            const float num = ay > ax ? a : c, den = ay > ax ? c : a;
            double angle;
            if (den != 0)
                angle = std::atan((double)(num / den));
            else
                angle = num < 0 ? -1.5707963267948966 : 1.5707963267948966;
            // The factor is 1 / pi, so the angle range of -pi/2 to pi/2 maps to 0 to 1. A quotient
            // of 1 gives pi/4, hence u = 0.25 + 0.5 = 0.75.
            v.Map.Init((float)(angle * 0.31830987732601135 + 0.5), ry);
        }
        refreshOrigins(o);
        o->Modified = 1;
    }
    if (letter('D')) {
        activated = 1;
        CObject3D* detached = DoubleVerticesSelected(o);
        // A null result leaves the current object and its list slot as they were.
        if (detached) {
            CObject3D** list = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
            const int n = z.CurrentWorldObject;
            // The old object is released only after its replacement has been built from it. Its
            // slot in the list must then be overwritten at once, and so must o, or both would
            // point to a released object.
            ReleaseObject(o);
            list[n] = detached;
            o = detached;
            for (int f = 0; f < o->nFaces; f++) {
                o->Faces[f].Tag3 = 0;
                if (o->Faces[f].tag2) o->Faces[f].tag = 1;
            }
            // The new object starts with no vertex selected. markFaceSet then rebuilds the work
            // marks, without which the key commands would stay off.
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
            markFaceSet(o);
            refreshOrigins(o);
            o->Modified = 1;
        }
    }
    if (down('1') || down('2') || down('3') || down('4')) {
        // With several digits down the highest wins: 4 gives steps of 32 texels, 3 gives 16, 2
        // gives 8 and 1 gives 4.
        const int s = TabKeys['4'] ? 32 : TabKeys['3'] ? 16 : TabKeys['2'] ? 8 : 4;
        TabKeys['1'] = TabKeys['2'] = TabKeys['3'] = TabKeys['4'] = 0;
        activated = 1;
        // The first face with a selected vertex supplies the texture size for the whole selection.
        // Without a usable texture the keys are consumed and nothing moves.
        if (const InfoTexture* t = slotInUse(selectionTexture(o))) {
            const float W = (float)t->width, H = (float)t->height;
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                if (!v.tag2) continue;
                // Moves the vertex back by the whole texels past the last grid step. When UNMOD
                // yields 0.51 on a width of 256, the texel is 130, 130 % 4 is 2, and u drops by
                // 2/256.
                v.Map.x -= (float)(((int)(UNMOD(v.Map.x) * W)) % s) / W;
                v.Map.y -= (float)(((int)(UNMOD(v.Map.y) * H)) % s) / H;
            }
            refreshOrigins(o);
            o->Modified = 1;
        }
    }
    if (down('5') || down('6')) {
        // Shrinks the selection about its mean, to a half with 5 or a quarter with 6. Around a
        // mean of 0.5, u = 0.9 becomes 0.7 or 0.6.
        const float k = TabKeys['6'] ? 0.25f : 0.5f;
        TabKeys['5'] = TabKeys['6'] = 0;
        activated = 1;
        if (slotInUse(selectionTexture(o)) && anySelected(o)) {
            const CVector2 c = meanSelected(o);
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                if (v.tag2) v.Map.Init((v.Map.x - c.x) * k + c.x, (v.Map.y - c.y) * k + c.y);
            }
            refreshOrigins(o);
            o->Modified = 1;
        }
    }
    if (!TabKeys[KEY_LCOMMAND] && letter('A')) {
        activated = 1;
        // Gives each face of the set the same small triangle around the stored position, whether
        // or not its vertices are selected. With (0.5, 0.5) stored the corners are (0.5, 0.45),
        // (0.55, 0.55) and (0.45, 0.55). A vertex shared by several faces keeps the corner of the
        // last one.
        const CVector2 S = SaveCoo;
        for (int f = 0; f < o->nFaces; f++) {
            CFace& F = o->Faces[f];
            if (!F.tag2) continue;
            const int v[3] = {F.v0, F.v1, F.v2};
            const float du[3] = {0, 0.05f, -0.05f}, dv[3] = {-0.05f, 0.05f, 0.05f};
            for (int k = 0; k < 3; k++)
                if (v[k] >= 0 && v[k] < o->nVertices) o->Vertices[v[k]].Map.Init(S.x + du[k], S.y + dv[k]);
        }
        o->Modified = 1;
    }
}

// Draws the selection rectangle, given in screen pixels, without changing the selection; that
// happens in Mappermania when the button is released. The right and bottom limits are clamped
// here, and the viewport cuts what lies beyond the left and top.
void DrawSelectedVerticesQuadMappermania(int x1, int y1, int x2, int y2) {
    const float W = side();
    C3DAPIBASE& R = Render;
    clipToWindow();
    x1 = std::min(x1, (int)(mx() + W));
    x2 = std::min(x2, (int)(mx() + W));
    y1 = std::min(y1, (int)(my() + W));
    y2 = std::min(y2, (int)(my() + W));
    R.SetParams(1, 0);
    R.SetTexture(1023);
    R.SetParams(6, 1);
    R.Quad((float)x1, (float)y1, (float)(x2 - x1), (float)(y2 - y1), 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
    R.Flush();
    R.SetParams(6, 0);
    DrawRectangleOutline(x1, y1, x2, y2);
    // The outline must be sent before the full viewport returns, or it would no longer be cut at
    // the window's edge.
    R.Flush();
    R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
    R.SetParams(1, 1);
}

// Extends the lasso and selects at the same time: each call tests every vertex of the face set
// against the outline so far, so a vertex can drop out again as the shape changes. A point is
// added only when y has moved by more than 4 pixels since the last one: from 100, 104 adds none
// and 105 does.
void DrawSelectedVerticesLassoMappermania(int x, int y) {
    // The closing slot after the last point stays inside the buffer.
    if (nLASSO < LASSO_POINTS - 1 && (nLASSO <= 0 || std::abs(y - LASSO[nLASSO - 1][1]) > 4)) {
        if (nLASSO < 0) nLASSO = 0;
        LASSO[nLASSO][0] = x;
        LASSO[nLASSO][1] = y;
        nLASSO++;
    }
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetTexture(1023);
    if (!DONT_DRAW_REGION_SELECT) DrawLassoArea(0.5f, 0.5f, 0.5f, 1.5f);
    R.Flush();
    clipToWindow();
    if (CObject3D* o = CurrentObject()) {
        markFaceSet(o);
        LassoTest test;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag) continue;
            // The test uses the origin position, as the click and the rectangle do, so the three
            // ways of selecting agree on where a vertex is.
            const float px = shownX(v.Stok2.x), py = shownY(v.Stok2.y);
            v.tag2 = test.inside(px, py) ? 1 : 0;
            if (v.tag2 && !DONT_DRAW_REGION_SELECT) R.Quad(px - 2.5f, py - 2.5f, 5, 5, 0, 0, 1, 1, 1, 1, 1);
        }
        o->Modified = 1;
    }
    R.Flush();
    R.SetViewport(0, 0, R.WindowWidth, R.WindowHeight);
    R.SetParams(1, 1);
}

// One frame of the editor. The activated flag starts at 0 and is raised by commands and by
// scaling; when it is set, the step that starts or continues other drags is skipped, so one input
// does not act twice. The object may be null, hence the tests on o in the steps.
void Mappermania() {
    activated = 0;
    CObject3D* o = CurrentObject();
    const bool in = insideWindow((float)xMouse, (float)yMouse);
    const bool buttonHit = toolbarHit();
    // The diagonal of the selection's box on screen. Below 10 pixels its corners are too close to
    // serve as handles: a box of 6 by 7 measures about 9.2, so a press then selects or moves
    // instead.
    const float dBox = std::hypot(MAPPEREDIT_MAXBOX.x - MAPPEREDIT_MINBOX.x, MAPPEREDIT_MAXBOX.y - MAPPEREDIT_MINBOX.y);
    const bool box = dBox >= 10;
    // 2: the end of a selection drag.
    if (!Bouton[0] && SELECTION_MAPPEREDIT == 1) {
        SELECTION_MAPPEREDIT = 0;
        if (o && o->nFaces > 0) {
            // Less than 3 pixels of movement on both axes counts as a click. It adds the vertices
            // within 1.5 pixels of the midpoint and keeps the rest of the selection on the face
            // set, whereas a real drag below replaces the selection.
            if (std::abs(xMouse - SelX) < 3 && std::abs(yMouse - SelY) < 3) {
                markFaceSet(o);
                const float cx = (float)((SelX + xMouse) / 2), cy = (float)((SelY + yMouse) / 2);
                for (int i = 0; i < o->nVertices; i++) {
                    CVertex& v = o->Vertices[i];
                    if (!v.tag) {
                        v.tag2 = 0;
                        continue;
                    }
                    const float px = shownX(v.Stok2.x), py = shownY(v.Stok2.y);
                    if (insideWindow(px, py) && std::hypot(px - cx, py - cy) < 1.5f) v.tag2 = 1;
                }
            } else {
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].Flag2 = 0;
                markFaceSet(o);
                // The drag may have run in any direction, so the corners are sorted first. A
                // vertex exactly on the rectangle's border is not taken.
                const float lx = (float)std::min(SelX, xMouse), hx = (float)std::max(SelX, xMouse);
                const float ly = (float)std::min(SelY, yMouse), hy = (float)std::max(SelY, yMouse);
                for (int i = 0; i < o->nVertices; i++) {
                    CVertex& v = o->Vertices[i];
                    v.tag2 = 0;
                    if (!v.tag) continue;
                    const float px = shownX(v.Stok2.x), py = shownY(v.Stok2.y);
                    if (insideWindow(px, py) && lx < px && px < hx && ly < py && py < hy) v.tag2 = 1;
                }
            }
            o->Modified = 1;
        }
    } else if (!Bouton[0] && SELECTION_MAPPEREDIT == 2) {
        // The lasso has already selected while it was being drawn, so the release only empties the
        // outline.
        SELECTION_MAPPEREDIT = 0;
        nLASSO = 0;
    }
    // 3: the handles.
    if (Bouton[0] == 1) {
        // The dragged corner follows the mouse. Left Control holds its x and left Shift its y,
        // which limits the scaling to one direction.
        if (MAPPEREDIT_SCALEMIN) {
            if (!TabKeys[KEY_LCONTROL]) MAPPEREDIT_SCALE1.x = (float)xMouse;
            if (!TabKeys[KEY_LSHIFT]) MAPPEREDIT_SCALE1.y = (float)yMouse;
        }
        if (MAPPEREDIT_SCALEMAX) {
            if (!TabKeys[KEY_LCONTROL]) MAPPEREDIT_SCALE2.x = (float)xMouse;
            if (!TabKeys[KEY_LSHIFT]) MAPPEREDIT_SCALE2.y = (float)yMouse;
        }
    }
    const CVector2 c = {(MAPPEREDIT_MINBOX.x + MAPPEREDIT_MAXBOX.x) / 2, (MAPPEREDIT_MINBOX.y + MAPPEREDIT_MAXBOX.y) / 2};
    // Signed angle at the box centre between the given corner and the mouse. From direction (1, 0)
    // to (0, 1) the cross product is 1, so the result is -pi/2. A corner or mouse position on the
    // centre has no direction and gives 0.
    auto angleTo = [&](CVector2 corner) {
        CVector2 a = {corner.x - c.x, corner.y - c.y}, b = {(float)xMouse - c.x, (float)yMouse - c.y};
        const float la = std::hypot(a.x, a.y), lb = std::hypot(b.x, b.y);
        if (!(la > 0) || !(lb > 0)) return 0.0f;
        a = {a.x / la, a.y / la};
        b = {b.x / lb, b.y / lb};
        // Rounding can push the product of two unit vectors slightly past 1, where acos would
        // return not-a-number and spoil every mapping rotated with it.
        const float dot = std::max(-1.0f, std::min(1.0f, a.x * b.x + a.y * b.y));
        const float t = std::acos(dot);
        return a.x * b.y - a.y * b.x < 0 ? t : -t;
    };
    if (Bouton[1] == 1 && MAPPEREDIT_ROTATEMIN) {
        MAPPEREDIT_SCALE1 = {(float)xMouse, (float)yMouse};
        MAPPEREDIT_ANGLE = angleTo(MAPPEREDIT_MINBOX);
    }
    if (Bouton[1] == 1 && MAPPEREDIT_ROTATEMAX) {
        MAPPEREDIT_SCALE2 = {(float)xMouse, (float)yMouse};
        MAPPEREDIT_ANGLE = angleTo(MAPPEREDIT_MAXBOX);
    }
    // Tests the handle flags rather than the button, so the frame of the release still applies the
    // last angle before the flags are cleared and the origins refreshed.
    if ((MAPPEREDIT_ROTATEMIN || MAPPEREDIT_ROTATEMAX) && o) {
        o->Modified = 1;
        markFaceSet(o);
        const float cu = mappingU(c.x), cv = mappingV(c.y);
        // These signs turn the mapping axes to match the screen when the box or the shown range
        // runs backwards on an axis.
        const float ax = (MAPPEREDIT_MAXBOX.x - MAPPEREDIT_MINBOX.x) * spanU() < 0 ? -1.0f : 1.0f;
        const float by = (MAPPEREDIT_MAXBOX.y - MAPPEREDIT_MINBOX.y) * spanV() < 0 ? -1.0f : 1.0f;
        const double ca = std::cos((double)MAPPEREDIT_ANGLE), sa = std::sin((double)MAPPEREDIT_ANGLE);
        const float m00 = (float)(ax * ca), m01 = (float)(-ax * sa), m10 = (float)(by * sa), m11 = (float)(by * ca);
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag || !v.tag2) continue;
            // Each frame rotates the unchanged origin, so the turn does not build up from frame to
            // frame. With both signs 1 and an angle of -pi/2, an offset of (0.1, 0) becomes (0,
            // 0.1).
            const float du = v.Stok2.x - cu, dv = v.Stok2.y - cv;
            v.Map.Init(cu + du * m00 + dv * m10, cv + du * m01 + dv * m11);
        }
        if (!Bouton[1]) {
            MAPPEREDIT_ROTATEMIN = MAPPEREDIT_ROTATEMAX = 0;
            refreshOrigins(o);
        }
    }
    if ((MAPPEREDIT_SCALEMIN || MAPPEREDIT_SCALEMAX) && o) {
        const float bw = MAPPEREDIT_MAXBOX.x - MAPPEREDIT_MINBOX.x, bh = MAPPEREDIT_MAXBOX.y - MAPPEREDIT_MINBOX.y;
        // New width over old width: a box from 100 to 300 whose right corner is dragged to 400
        // gives 300 / 200 = 1.5. An axis without extent keeps the factor 1, which avoids a
        // division by zero.
        float sx = bw != 0 ? (MAPPEREDIT_SCALE2.x - MAPPEREDIT_SCALE1.x) / bw : 1.0f;
        float sy = bh != 0 ? (MAPPEREDIT_SCALE2.y - MAPPEREDIT_SCALE1.y) / bh : 1.0f;
        // Right Shift keeps the proportions by using the smaller factor for both axes: 1.5 and 1.2
        // become 1.2 and 1.2.
        if (TabKeys[KEY_RSHIFT]) sx = sy = std::min(sx, sy);
        // The corner opposite the dragged one is the fixed point. Each origin is measured from its
        // old place, scaled, and set down from its new place.
        const CVector2 fixedOld = MAPPEREDIT_SCALEMIN ? MAPPEREDIT_MAXBOX : MAPPEREDIT_MINBOX;
        const CVector2 fixedNew = MAPPEREDIT_SCALEMIN ? MAPPEREDIT_SCALE2 : MAPPEREDIT_SCALE1;
        const float Au = mappingU(fixedOld.x), Av = mappingV(fixedOld.y);
        const float Bu = mappingU(fixedNew.x), Bv = mappingV(fixedNew.y);
        o->Modified = 1;
        markFaceSet(o);
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (v.tag && v.tag2) v.Map.Init((v.Stok2.x - Au) * sx + Bu, (v.Stok2.y - Av) * sy + Bv);
        }
        activated = 1;
        if (!Bouton[0]) {
            MAPPEREDIT_SCALEMIN = MAPPEREDIT_SCALEMAX = 0;
            refreshOrigins(o);
        }
    }
    // 4: the marked faces.
    if (o && o->nFaces > 0) {
        int first = -1;
        for (int f = 0; f < o->nFaces && first < 0; f++)
            if (o->Faces[f].Tag3) first = f;
        // F or a left press accepts the marked faces. The press is consumed in both branches, so
        // the later steps neither start a drag nor pick a face with it.
        if (first >= 0 && (down('F') || Bouton[0])) {
            if (TabKeys[KEY_LSHIFT]) {
                TabKeys['F'] = TabKeys['f'] = TabKeys[KEY_LSHIFT] = 0;
                Bouton[0] = 0;
                o->SetF012();
                refreshOrigins(o);
                // The marks under the mouse are dropped before the coplanar search from the first
                // of them, so that the loop below does not also take the others.
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].Tag3 = 0;
                TagCoplanarFaces4(o, first, first);
            } else {
                TabKeys['F'] = TabKeys['f'] = 0;
                Bouton[0] = 0;
                refreshOrigins(o);
            }
            for (int f = 0; f < o->nFaces; f++) {
                CFace& F = o->Faces[f];
                if (!F.Tag3) continue;
                F.Flag2 = F.Flag2 ? 0 : 1;
                selectFaceVertices(o, F);
            }
        }
        o->Modified = 1;
    }
    // 5: the keyboard commands.
    if (o) {
        bool marked = false;
        for (int i = 0; i < o->nVertices && !marked; i++) marked = o->Vertices[i].tag != 0;
        if (marked) MapperManiaCommands(o);
    }
    // 6: a new drag.
    if (!activated) {
        if (Bouton[0] == 1 && !buttonHit && !SELECTION_MAPPEREDIT && !MAPPEREDIT_SCALEMIN && !MAPPEREDIT_SCALEMAX &&
            !MAPPEREDIT_MANIA_MOVE_WINDOW) {
            bool start = false;
            if (!box) {
                start = in;
            } else {
                // Both scale corners start on the box itself, so the factor is 1 until the mouse
                // moves and the corner that is not dragged stays in place.
                MAPPEREDIT_SCALE1 = MAPPEREDIT_MINBOX;
                MAPPEREDIT_SCALE2 = MAPPEREDIT_MAXBOX;
                // Within 4 pixels of a corner the press takes that handle, the minimum corner
                // being tested first; elsewhere in the window it starts a selection.
                if (std::hypot((float)xMouse - MAPPEREDIT_MINBOX.x, (float)yMouse - MAPPEREDIT_MINBOX.y) < 4)
                    MAPPEREDIT_SCALEMIN = 1;
                else if (std::hypot((float)xMouse - MAPPEREDIT_MAXBOX.x, (float)yMouse - MAPPEREDIT_MAXBOX.y) < 4)
                    MAPPEREDIT_SCALEMAX = 1;
                else
                    start = in;
            }
            if (start) {
                nLASSO = 0;
                // Left Shift at the press chooses the lasso (2), otherwise the rectangle (1). The
                // choice lasts until the button is released.
                SELECTION_MAPPEREDIT = TabKeys[KEY_LSHIFT] ? 2 : 1;
                SelX = xMouse;
                SelY = yMouse;
            }
        }
        // The place of the press decides what the second button does: a corner of the box rotates,
        // the rest of the window moves the mapping, and outside it the camera turns unless MAINSEL
        // is set. The flags then hold that choice even if the mouse leaves the area.
        if (Bouton[1] == 1 && !MOVING_MAPPING_MAPPEREDIT && !MOVING_CAMERA_MAPPEREDIT && !MAPPEREDIT_ROTATEMIN &&
            !MAPPEREDIT_ROTATEMAX && !MAPPEREDIT_MANIA_MOVE_WINDOW) {
            if (!box) {
                if (in) {
                    MOVING_MAPPING_MAPPEREDIT = 1;
                } else {
                    MOVING_CAMERA_MAPPEREDIT = 1;
                    if (!MAINSEL) orbitStep(9);
                }
            } else {
                MAPPEREDIT_SCALE1 = MAPPEREDIT_MINBOX;
                MAPPEREDIT_SCALE2 = MAPPEREDIT_MAXBOX;
                if (std::hypot((float)xMouse - MAPPEREDIT_MINBOX.x, (float)yMouse - MAPPEREDIT_MINBOX.y) < 4)
                    MAPPEREDIT_ROTATEMIN = 1;
                else if (std::hypot((float)xMouse - MAPPEREDIT_MAXBOX.x, (float)yMouse - MAPPEREDIT_MAXBOX.y) < 4)
                    MAPPEREDIT_ROTATEMAX = 1;
                else if (in)
                    MOVING_MAPPING_MAPPEREDIT = 1;
                else if (!MAINSEL) {
                    MOVING_CAMERA_MAPPEREDIT = 1;
                    orbitStep(10);
                }
            }
        }
        if (Bouton[1] && MOVING_MAPPING_MAPPEREDIT && !MAPPEREDIT_MANIA_MOVE_WINDOW && o) {
            activated = 1;
            const float W = side();
            // Pixels become mapping units through the shown range: with a span of 1 and a side of
            // 800, a move of 8 pixels shifts u by 0.01.
            const float du = (float)(xMouse - axMouse) * spanU() / W, dv = (float)(yMouse - ayMouse) * spanV() / W;
            // Left Shift limits the move to u and left Control to v; with both held Shift wins.
            const bool onlyU = TabKeys[KEY_LSHIFT] != 0, onlyV = !onlyU && TabKeys[KEY_LCONTROL] != 0;
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                if (!v.tag2) continue;
                if (!onlyV) v.Map.x += du;
                if (!onlyU) v.Map.y += dv;
                // Moving adds the step since the last frame, so the origin has to advance along
                // with Map, unlike scaling and rotating, which start again from it.
                v.Stok2.x = v.Map.x;
                v.Stok2.y = v.Map.y;
            }
            if (down('W') && !onlyU && !onlyV) {
                float lu = 1e30f, lv = 1e30f;
                for (int i = 0; i < o->nVertices; i++)
                    if (o->Vertices[i].tag2) lu = std::min(lu, o->Vertices[i].Map.x), lv = std::min(lv, o->Vertices[i].Map.y);
                // Still at the starting value when nothing is selected, in which case there is
                // nothing to align.
                if (lu < 1e30f) {
                    // With W held, the lowest u and v are cut to a multiple of 1/256 and the whole
                    // selection shifts by the same amount, keeping its shape. A lowest u of 0.3 is
                    // 76.8 steps, cut to 76, so everything moves by 0.296875 - 0.3 = -0.003125.
                    const float su = std::trunc(lu * 256) / 256 - lu, sv = std::trunc(lv * 256) / 256 - lv;
                    for (int i = 0; i < o->nVertices; i++) {
                        CVertex& v = o->Vertices[i];
                        if (!v.tag2) continue;
                        v.Map.x += su;
                        v.Map.y += sv;
                        v.Stok2.x = v.Map.x;
                        v.Stok2.y = v.Map.y;
                    }
                }
            }
            o->Modified = 1;
        }
    }
    // 7: the camera and the bookkeeping.
    if (Bouton[1] && MOVING_CAMERA_MAPPEREDIT && !MAPPEREDIT_MANIA_MOVE_WINDOW && !MAINSEL) orbitStep(11);
    if (!Bouton[1]) MOVING_CAMERA_MAPPEREDIT = MOVING_MAPPING_MAPPEREDIT = 0;
    // Stored only after the steps that use the movement; done earlier, each difference from xMouse
    // and yMouse would be zero.
    axMouse = xMouse;
    ayMouse = yMouse;
    // 8: faces picked in the 3D view into the face set.
    if (o && !MAPPEREDIT_MANIA_MOVE_WINDOW && !in && Scene.FaceSelectionMode == 1 && Bouton[0] == 1) pickFace(o);
}
