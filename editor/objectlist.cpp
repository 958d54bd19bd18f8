/*
 * Draws the object list panel at the right edge of the window, world objects above and added
 * objects below, and turns mouse input on it into selection, scrolling and camera moves.
 * WorldAddedListSelect does one frame: it advances the double-click and slide counters, takes the
 * layout from ObjectListGeometry, draws both sections, then handles click and wheel and finally
 * limits the scroll positions, so input shows in the next frame's drawing. The current index, the
 * marks and TOGGLE_ADDED are shared with the rest of the editor; a current index that differs from
 * sceneselectedwo was changed elsewhere and makes the list scroll to it.
 */
#include "editor/objectlist.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hooks.h"
#include "editor/toolbarstate.h"
#include "editor/interactions.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// scroll_toggle_list runs the slide: positive values count down to 0 while the panel opens,
// negative ones count up to 0 while it closes. worldlist and addedlist are the first rows shown,
// and sceneselectedwo is the last current index the list has dealt with.
int scroll_toggle_list = 0, worldlist = 0, addedlist = 0, sceneselectedwo = -1;
// COUNTDOUBLECLICWALS is positive after a press, negative after a release and 0 at rest.
// DOUBLECLICWALS stays set until clickRow uses it.
int COUNTDOUBLECLICWALS = 0, DOUBLECLICWALS = 0, ACT_REPLACE_CAMERA = 0;
int SIZE_FILEBAR_H = 0;

namespace {

constexpr int KEY_LSHIFT = 329, KEY_LCONTROL = 332;

// The glyph height F of the list's font (the editor font; a nominal 32 while it is not loaded,
// so that the rows keep a size).
float glyphHeight() { return font.height > 0 ? (float)font.height : 32.0f; }

struct Colour {
    float r, g, b;
};

Colour accent() {
    if (params_icons_family == 2) return {0.8f, 0.4f, 0.8f};
    if (params_icons_family == 1) return {0.4f, 0.8f, 0.0f};
    return {1.0f, 0.4f, 0.0f};
}

// A plain quad: the texts between the quads leave the font's atlas selected.
void quad(float x, float y, float w, float h, float r, float g, float b, float a) {
    Render.SetTexture(1023);
    Render.Quad(x, y, w, h, 0, 0, 1, 1, r, g, b, a);
}

void camera(ZOR& z) {
    // The minimum distance has to be applied before the orbit camera is placed from it.
    if (z.ViewDistance < 0.5f) z.ViewDistance = 0.5f;
    PlaceOrbitCamera();
    SetFocus();
}

// One section's rows, thumb and flags.
struct Section {
    bool added;
    int first, count, visible;
    // Measured from below the file bar, whose height is added when drawing.
    float top;  // y of its title row
};

void drawRows(const ObjectListLayout& g, const Section& s, float slide, bool numbers, bool counts) {
    ZOR& z = Scene;
    const Colour A = accent();
    const float x0 = (float)RENDERX - g.W + 3 + slide, yb = (float)SIZE_FILEBAR_H;
    const float nameSize = 0.49f * g.u, numberSize = 0.343f * g.u, flagSize = 0.26f * g.u;
    const float shift = numbers ? font.LenStrings(s.added ? "w" : "ww", nameSize) : 0.0f;
    CObject3D** table = s.added ? z.AddedObjects : z.WorldObjects;
    // Both tables share one set of marks and one current and previous index; TOGGLE_ADDED tells
    // which table they refer to. Without this test the same row number would light up in both
    // sections.
    const bool category = (TOGGLE_ADDED != 0) == s.added;
    for (int k = 0; k < s.visible; k++) {
        const int i = s.first + k;
        CObject3D* o = i >= 0 && i < s.count ? table[i] : nullptr;
        // An empty slot leaves a blank row, so a row's position still matches its index and clicks
        // land on the right object.
        if (!o) continue;
        // The title takes the section's first row, hence k + 1.
        const float y = s.top + (float)(k + 1) * g.r + yb;
        const bool marked = category && TOGGLE_SELECTION && i < 8192 && WorldObjectSelected[i];
        const float up = marked ? 0.3f : 0.0f;
        char name[160];
        std::snprintf(name, sizeof name, marked ? "*%s" : "%s", o->Name);
        Colour c = {0.5f + up, 0.5f + up, 0.5f + up};
        if (category && i == z.CurrentWorldObject) {
            quad((float)RENDERX - g.W + slide, y, g.W, g.r, 1, 1, 1, 0.3f);
            c = {A.r + up, A.g + up, A.b + up};
        } else if (category && i == z.PreviousWorldObject) {
            // The previous object gets the mean of the accent and the plain grey: an accent of
            // 1.0, 0.4, 0.0 gives 0.75, 0.45, 0.25.
            c = {(A.r + 0.5f) / 2 + up, (A.g + 0.5f) / 2 + up, (A.b + 0.5f) / 2 + up};
        }
        font.AffString2(x0 + shift, y, name, nameSize, c.r, c.g, c.b);
        float end = x0 + shift + font.LenStrings(name, nameSize);
        if (counts) {
            char n[32];
            std::snprintf(n, sizeof n, "[%d]", DistinctTextures(o));
            font.AffString2(end, y, n, numberSize, 0.6f + up, 0.8f + up, 0.8f + up);
        }
        if (numbers) {
            char n[32];
            std::snprintf(n, sizeof n, "%d", i);
            font.AffString2(x0, y, n, numberSize, 0.5f, 0.5f, 1.0f);
        }
        const char* flags[3] = {nullptr, nullptr, nullptr};
        if (s.added) {
            const int v = o->VirtualObject;
            if (v >= 0 && v < VIRTUAL_OBJECTS) {
                // Moving end past the referent's name puts the flags after it.
                end += 9.8f * g.u;
                font.AffString2(end, y, OnTheFlyObjects[v].ReferentName, nameSize, 0.65f + up, 0.65f + up, 0.5f + up);
                end += font.LenStrings(OnTheFlyObjects[v].ReferentName, nameSize) + 9.8f * g.u;
                flags[0] = "VO";
            }
            if (o->Lod) flags[1] = "LOD";
            if (o->AddedReference >= 0) flags[2] = "IMPOSTOR";
        } else {
            if (z.WorldTrees[i]) flags[0] = "TREE";
            if (z.NbNodes && z.NbNodes[i] > 0) flags[1] = "NODES";
        }
        for (const char* f : flags)
            if (f) font.AffString2(end - 0.15f * font.LenStrings(f, flagSize), y, f, flagSize, 0.7f, 0.3f, 0.3f);
    }
}

// A section's thumb from row `first` over `rows` rows of `count` within the world section's height.
void thumb(const ObjectListLayout& g, float slide, float base, int first, int rows, int count, bool added) {
    // Also guards the divisions by count below.
    if (count <= 0) return;
    const Colour A = accent();
    // Rows map onto the height below the title row. With L 480, r 16, 100 objects, first 50 and 29
    // rows, the thumb runs from 50 * 464 / 100 + 16 = 248 to 382.
    const int T = (int)((float)first * (g.L - g.r) / (float)count + g.r);
    const int B = (int)((float)(first + rows) * (g.L - g.r) / (float)count + g.r);
    const float x = (float)RENDERX - g.W - 20 * g.u + slide, yb = (float)SIZE_FILEBAR_H;
    const float bottom = std::min(g.L, (float)B);
    if (added) quad(x, base + (float)T + 2 + yb, 16 * g.u, bottom - (float)T - 4, A.r, A.g, A.b, 0.5f);
    else quad(x, (float)T + 2 + yb, 16 * g.u, bottom - 2 - ((float)T + 2), A.r, A.g, A.b, 0.5f);
}

void clearMarks(CObject3D** table, int count) {
    for (int i = 0; i < count && i < 8192; i++) {
        // Objects that lose a mark are flagged as modified; the unmarked ones are not.
        if (WorldObjectSelected[i] && table[i]) table[i]->Modified = 1;
        WorldObjectSelected[i] = 0;
    }
}

// A click on the rows of one section (step 13).
void clickRow(const ObjectListLayout& g, bool added, float y) {
    ZOR& z = Scene;
    int& first = added ? addedlist : worldlist;
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    const bool category = (TOGGLE_ADDED != 0) == added;
    // Ctrl on a row starts multi-selection and marks the object that was current, before the index
    // is overwritten below. The click then goes on to the marking branch: with 3 current, Ctrl on
    // row 7 leaves 3 and 7 marked.
    if (TabKeys[KEY_LCONTROL] && !TOGGLE_SELECTION && category) {
        const int c = z.CurrentWorldObject;
        if (c >= 0 && c < 8192) WorldObjectSelected[c] = 1;
        TOGGLE_SELECTION = 1;
        if (SendMessage) SendMessage(1, 12, 40179, 3);
        SetEnablingStateToolBar();
    }
    // y is already relative to the file bar, and the title row is taken off. With r 16, first 10
    // and y 40 in the world section, row is 1.5 and the index 11, the second row shown.
    const float row = added ? (y - g.L - g.r) / g.r : (y - g.r) / g.r;
    int zi = (int)std::trunc((float)first + row);
    // A click below the last row takes the last object.
    zi = std::min(std::max(zi, 0), count - 1);  // -1 with an empty section
    z.CurrentWorldObject = zi;
    // A click on the title row can give the index just above the first row; the list then scrolls
    // up to show it with one row above.
    if (zi < first) first = std::max(zi - 1, 0);
    if (!category) {
        TOGGLE_SELECTION = 0;
        // The marks still belong to the other table here, so they are cleared through that table
        // before TOGGLE_ADDED changes sides.
        clearMarks(added ? z.WorldObjects : z.AddedObjects, added ? z.NbWorldObjects : z.NbAddedObjects);
        if (SendMessage) SendMessage(1, 12, 40179, 1);
        SetEnablingStateToolBar();
        TOGGLE_ADDED = added ? 1 : 0;
    } else if (TOGGLE_SELECTION) {
        const int p = z.PreviousWorldObject;
        if (TabKeys[KEY_LSHIFT] && p >= 0) {
            // The range leaves out the previous row, whose own click already set its mark. From 4
            // to 7 it flips 5, 6 and 7; from 4 to 2 it flips 2 and 3; on the same row it is empty.
            const int lo = zi < p ? zi : p + 1, hi = zi < p ? p - 1 : zi;
            for (int i = lo; i <= hi; i++)
                if (i >= 0 && i < 8192) WorldObjectSelected[i] = !WorldObjectSelected[i];
        } else if (zi >= 0 && zi < 8192) {
            WorldObjectSelected[zi] = !WorldObjectSelected[zi];
        }
    } else if (DOUBLECLICWALS) {
        CObject3D** table = added ? z.AddedObjects : z.WorldObjects;
        if (zi >= 0 && zi < count && table[zi]) {
            // The view backs off to the object's radius plus 2, so large objects are seen from
            // farther away.
            z.ViewDistance = std::max(table[zi]->CalculateRadius() + 2, 0.5f);
            camera(z);
            Bouton[0] = 0;
        }
        // Cleared even when the row held no object, so one double click acts once.
        DOUBLECLICWALS = 0;
    }
    TOGGLE_ADDED = added ? 1 : 0;
    // The camera move is only requested here; WorldAddedListSelect carries it out once the
    // double-click counter is back at 0. Updating sceneselectedwo afterwards keeps the list from
    // scrolling to a row the user has just clicked.
    if (z.CurrentWorldObject != sceneselectedwo) ACT_REPLACE_CAMERA = 1;
    sceneselectedwo = z.CurrentWorldObject;
}

// The first row of a section kept within its count (step 15) or moved to show index i (step 16).
void limit(int& f, int e, int c) {
    if (f < 0) f = 0;
    // e is one less than the rows that fit, so f + e is the last row shown and must stay below c.
    // With 20 objects and e 8, a first row of 15 becomes 11 and rows 11 to 19 fill the section. A
    // list that fits entirely starts at 0.
    if (f + e >= c) f = e < c ? c - e - 1 : 0;
}

}  // namespace

ObjectListLayout ObjectListGeometry() {
    ZOR& z = Scene;
    ObjectListLayout g;
    // Sizes scale with the window height, 1080 giving 1. With a glyph height of 32, no file bar
    // and RENDERY 1080, a row is 16 high, the panel 160 wide, the world section 33 rows or 528
    // high, and the added section gets the remaining 552.
    g.u = (float)Render.GetHeight() / 1080.0f;
    const float F = glyphHeight();
    g.r = g.u * F / 2;
    g.W = 5 * g.u * F;
    g.Hp = (float)(RENDERY - SIZE_FILEBAR_H);
    g.a = g.Hp / 2;
    // A window without height gives a row height of 0; the division is avoided here, and
    // WorldAddedListSelect returns on the same condition before its own divisions.
    g.Rw = g.r > 0 ? (int)std::floor(g.a / g.r) : 0;
    g.L = (float)g.Rw * g.r;
    g.Ha = g.Hp - g.L;
    const int cw = z.NbWorldObjects, ca = z.NbAddedObjects;
    g.visibleWorld = g.a < (float)cw * g.r ? (int)(g.a / g.r - 1) : cw;
    // Scrolling leaves fewer rows below the first one, so the count is cut to what remains in the
    // table.
    g.visibleWorld = std::min(g.visibleWorld, cw - worldlist);
    g.visibleAdded = g.Ha < (float)(ca + 1) * g.r ? (int)(g.Ha / g.r - 1) : ca;
    g.visibleAdded = std::min(g.visibleAdded, ca - addedlist);
    return g;
}

int DistinctTextures(const CObject3D* o) {
    bool seen[448] = {};
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const int t = o->Faces[f].nT;
        // Texture numbers outside the table are ignored: faces using 3, 3, 7 and -1 count as 2.
        if (t < 0 || t >= 448 || seen[t]) continue;
        seen[t] = true;
        n++;
    }
    return n;
}

void WorldAddedListSelect() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    // Read before the click handling below, which clears the button to consume the press.
    const int left = Bouton[0];
    if (COUNTDOUBLECLICWALS > 0) COUNTDOUBLECLICWALS--;
    else if (COUNTDOUBLECLICWALS < 0) COUNTDOUBLECLICWALS++;
    // A press at rest opens a window of 10 frames, a release within it opens another, and a press
    // within that one is a double click. A window that runs down to 0 lets the next press start
    // afresh.
    if (left && COUNTDOUBLECLICWALS == 0) COUNTDOUBLECLICWALS = 10;
    else if (!left && COUNTDOUBLECLICWALS > 0) COUNTDOUBLECLICWALS = -10;
    else if (left && COUNTDOUBLECLICWALS < 0) {
        DOUBLECLICWALS = 1;
        COUNTDOUBLECLICWALS = 0;
    }
    // Waiting for 0 keeps the first click of a possible double click from moving the camera at
    // once.
    if (COUNTDOUBLECLICWALS == 0 && ACT_REPLACE_CAMERA) {
        ACT_REPLACE_CAMERA = 0;
        camera(z);
    }
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
    const ObjectListLayout g = ObjectListGeometry();
    if (g.r <= 0) return;
    float slide = 0;
    const float dt = LEVELEDIT_TIME_DT;
    if (scroll_toggle_list > 0) {
        // The extra 1 makes the counter advance in each frame even when dt is tiny.
        scroll_toggle_list = std::max(0, (int)((float)scroll_toggle_list - (dt + 1)));
        slide = (float)scroll_toggle_list * g.r;
    } else if (scroll_toggle_list < 0) {
        const int v = (int)((float)scroll_toggle_list + dt + 1);
        scroll_toggle_list = std::min(v, 0);
        if (v >= 0) toggle_list = 0;
        // Ten rows of height r equal the panel width W, so -10 means fully in place and 0 fully
        // outside the window. The opening slide uses the same scale the other way round.
        slide = (float)(scroll_toggle_list + 10) * g.r;
    }
    // Drawing.
    const Colour A = accent();
    const float px = (float)RENDERX - g.W, yb = (float)SIZE_FILEBAR_H;
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    R.SetTexture(1023);
    int k = 0;
    for (float y = 0; y < g.Hp; y += g.r, k++) quad(px + slide, y + yb, g.W, g.r, 0.2f, 0.2f, 0.2f, k % 2 ? 0.93f : 0.83f);
    // This strip to the left of the rows is the scroll track; the click test below uses the same
    // 24 units.
    quad(px - 24 * g.u + slide, yb, 24 * g.u, (float)RENDERY, 0, 0, 0, 0.45f);
    quad(px + slide, yb, g.W, g.r, 0, 0, 0, 0.5f);
    font.AffString2(px + 3 + slide, yb, "WORLD OBJECTS", 0.49f * g.u, A.r, A.g, A.b);
    const bool inPanel = (float)xMouse > px && xMouse < RENDERX;
    const bool counts = TabKeys[KEY_LCONTROL] && inPanel;
    // Shift shows the indices and Ctrl the texture counts, each just in the section under the
    // mouse.
    drawRows(g, {false, worldlist, z.NbWorldObjects, g.visibleWorld, 0.0f}, slide,
             TabKeys[KEY_LSHIFT] && (float)yMouse < g.a && inPanel, counts && yMouse < RENDERY / 2);
    thumb(g, slide, 0, worldlist, g.Rw, z.NbWorldObjects, false);
    quad(px + slide, g.L + yb, g.W, g.r, 0, 0, 0, 0.5f);
    font.AffString2(px + 3 + slide, g.L + yb, "ADDITIONNALS", 0.49f * g.u, A.r, A.g, A.b);
    drawRows(g, {true, addedlist, z.NbAddedObjects, g.visibleAdded, g.L}, slide,
             TabKeys[KEY_LSHIFT] && (float)yMouse > g.L && inPanel, counts && (float)yMouse > g.L);
    thumb(g, slide, g.L, addedlist, g.visibleAdded, z.NbAddedObjects, true);
    R.Flush();
    // Input.
    if (yMouse > SIZE_FILEBAR_H && (float)xMouse > px - 24 * g.u && Bouton[0]) {
        Bouton[0] = 0;
        const float y = (float)(yMouse - SIZE_FILEBAR_H);
        if ((float)xMouse < px) {
            // h is about the number of rows in half the window, so a click near the end of the
            // track stops where the last rows still fill the section. The outer max covers lists
            // shorter than that.
            const int h = (int)((float)(RENDERY / 2) / g.r - 1);
            const int cw = z.NbWorldObjects, ca = z.NbAddedObjects;
            // The inverse of the thumb's mapping: with r 16, L 528 and 100 objects, a click at y
            // 280 gives 264 * 100 / 528 = 50 as the first row.
            if ((float)yMouse < g.L) worldlist = std::max(0, std::min(cw - h, (int)((y - g.r) * (float)cw / g.L)));
            else addedlist = std::max(0, std::min(ca - h, (int)((y - g.L - g.r) * (float)ca / g.L)));
        } else {
            // Must come before clickRow, which overwrites the current index and takes the start of
            // a Shift range from the previous one.
            z.PreviousWorldObject = z.CurrentWorldObject;
            clickRow(g, (float)yMouse >= g.L + g.r, y);
        }
    }
    if (WHEEL_VALUE && (float)(RENDERX - 24) - g.W < (float)xMouse && xMouse < RENDERX) {
        // The sum may leave the valid range here; the limit calls below bring it back.
        if ((float)yMouse >= g.L) addedlist += WHEEL_VALUE;
        else worldlist += WHEEL_VALUE;
    }
    const int ew = (int)(g.L / g.r - 2), ea = (int)(g.Ha / g.r - 2);
    limit(worldlist, ew, z.NbWorldObjects);
    limit(addedlist, ea, z.NbAddedObjects);
    // Reached when the selection changed outside the list, since clickRow keeps the two equal. The
    // section scrolls only if the object is out of sight, leaving one row above it: with first 0,
    // e 31 and 100 objects, index 50 gives 49, while index 95 gives 94, cut back to 69.
    if (z.CurrentWorldObject != sceneselectedwo) {
        sceneselectedwo = z.CurrentWorldObject;
        const int i = z.CurrentWorldObject;
        int& f = TOGGLE_ADDED ? addedlist : worldlist;
        const int e = TOGGLE_ADDED ? ea : ew, c = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
        if (f + e < i || i < f) f = i - 1;
        if (f + e > c) f = c - e;
        if (f < 0) f = 0;
    }
}

void ToggleAmpoules() {
    // Past this test the mode is on, so the inversion below can only switch it off, and
    // BIDULE_SELECTED becomes 0 with it.
    if (!TOGGLE_AMPOULES) return;
    TOGGLE_AMPOULES = (!TOGGLE_AMPOULES) & 1;
    BIDULE_SELECTED = TOGGLE_AMPOULES;
    Scene.LightBulbs = (!Scene.LightBulbs) & 1;
    SetEnablingStateToolBar();
    if (SendMessage) SendMessage(1, 12, 40154, TOGGLE_AMPOULES ? 3 : 1);
}

void SelectObjectwithTexture(int n) {
    ZOR& z = Scene;
    float best = 1000000.0f;
    // Starting from the present selection leaves it unchanged when no object uses the texture.
    int result = z.CurrentWorldObject, added = TOGGLE_ADDED;
    for (int list = 0; list < 2; list++) {
        CObject3D** table = list ? z.AddedObjects : z.WorldObjects;
        const int count = list ? z.NbAddedObjects : z.NbWorldObjects;
        for (int i = 0; i < count; i++) {
            CObject3D* o = table[i];
            if (!o) continue;
            bool uses = false;
            for (int f = 0; f < o->nFaces && !uses; f++) uses = o->Faces[f].nT == n;
            if (!uses) continue;
            const float d = vsub(o->Coo, Target).Norme();
            // The distance is taken from the view's target to the object's position. The strict
            // comparison keeps the first of two equals, so a world object wins over an added one.
            if (d < best) {
                best = d;
                result = i;
                added = list;
            }
        }
    }
    // sceneselectedwo is left alone on purpose of the list's own check: if the index changed, the
    // next WorldAddedListSelect scrolls to the object found.
    z.CurrentWorldObject = result;
    TOGGLE_ADDED = added;
    TooltipMessage("SELECT FROM TEXTURE");
}
