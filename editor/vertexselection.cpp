/*
 * Turns a dragged rectangle, ellipse or freehand lasso into selected vertices or tagged faces, and
 * draws that region while the drag lasts. SelectVertex runs the input side: it reads keys and
 * mouse button, starts and ends the drag, and applies the region on release, while
 * DrawSelectionRegion paints the preview. Both reach the mesh through a Region that tests
 * projected window positions. The vertex passes share three fields: tag holds the candidates of
 * the running pass, group the selection as it stood before the drag, and tag2 the result. The
 * lasso points live in the globals LASSO and nLASSO, which must be filled before a Region tests
 * against them.
 */
#include "editor/vertexselection.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/posing.h"
#include "editor/projection.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "modelling/faceorder.h"
#include "modelling/mapping.h"
#include "mesh/vecops.h"
#include "modelling/ringselect.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Window positions in pixels, x then y. The first nLASSO entries count; the collecting functions
// stop one short of LASSO_POINTS so that a closing point always has a slot.
int LASSO[LASSO_POINTS][2];
int INCLASSOOPT = 0;
// How a region combines with the snapshot in group: 0 replaces the selection, 1 keeps what is in
// both, 2 adds, 666 removes. SelectVertex sets it while a combination key is held.
int LASTQ = 0;
// When set, only vertices and faces turned towards the viewer can be selected; otherwise the
// region reaches through the whole object.
int FILTER_CULLING = 0;
int DONT_DRAW_REGION_SELECT = 0;
int SELECTION_FACES_QUADSELECT = 0;
float RADIUS_SELECT = 0.5f;
// Latch for key 335: it makes the preparation in SelectVertex run once per key press instead of on
// every frame.
int RADIUS_SELECT_TAG = 0;
// Pick distance in pixels for toggling a single vertex with a click.
float SMALLFSC = 8.0f;

namespace {

constexpr int MAX_TABLE_ROWS = 16384;  // taller lassos than any window: no row table

enum Shape { RECTANGLE, CIRCLE, LASSO_SHAPE };

// The corners may come in any order, since the constructor sorts them; a drag up and to the left
// gives the same region as one down and to the right. A lasso ignores these bounds and takes its
// shape from the global points.
struct Region {
    Shape shape;
    float xmin, xmax, ymin, ymax;
    // Mutable because the const inside() fills this cache as it goes. It keeps scanned rows, so a
    // Region must not outlive a change to LASSO or nLASSO; make a new one for each pass.
    mutable LassoTest lasso;  // the rows of one pass
    Region(Shape s, int x1, int y1, int x2, int y2)
        : shape(s), xmin((float)std::min(x1, x2)), xmax((float)std::max(x1, x2)), ymin((float)std::min(y1, y2)),
          ymax((float)std::max(y1, y2)) {}
    bool inside(float X, float Y) const {
        switch (shape) {
        case RECTANGLE: return xmin < X && X < xmax && ymin < Y && Y < ymax;
        // The ellipse that fits the rectangle is tested as a circle by stretching y with rx / ry.
        // For a rectangle 200 wide and 100 high at the origin, rx is 100 and ry 50; the point
        // (100, 90) gives dx 0 and dy 40 * 100 / 50 = 80, which is below 100, so it is inside.
        case CIRCLE: {
            const float rx = (xmax - xmin) / 2, ry = (ymax - ymin) / 2;
            if (!(ry > 0)) return false;  // no height: no aspect ratio, nothing inside
            const float dx = X - (xmin + xmax) / 2, dy = (Y - (ymin + ymax) / 2) * rx / ry;
            const float d2 = dx * dx + dy * dy;
            return (d2 > 0 ? std::sqrt(d2) : 0.0f) < rx;  // a number that is not one is outside
        }
        default: return lasso.inside(X, Y);
        }
    }
};

int currentIndex() { return Scene.CurrentWorldObject; }

// Picks from the added or the world list by TOGGLE_ADDED and returns null for an index outside
// that list. Callers rely on this as their only range check.
CObject3D* objectAt(int i) {
    const ZOR& z = Scene;
    if (TOGGLE_ADDED) return i >= 0 && i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    return i >= 0 && i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
}

// Does not check the range of i, so call it only with an index that objectAt has accepted. With
// TOGGLE_ADDED set it returns before the tree table is read.
bool hasTree(int i) { return !TOGGLE_ADDED && Scene.WorldTrees && Scene.WorldTrees[i]; }

// The world positions as the view draws the object: posed by its bone tree, else placed.
void updateWorld(int i, CObject3D* o) {
    if (hasTree(i))
        AltDOFrame(i);
    else
        o->Calculate();
}

// The facing sign: the final rectangle and circle reverse it for world objects of a kind above 0;
// the previews and the lasso also for every world object with a bone tree.
float facingSign(int i, const CObject3D* o, bool preview) {
    if (TOGGLE_ADDED) return 1;
    if (preview && hasTree(i)) return -1;
    return o->Status > 0 ? -1.0f : 1.0f;
}

// Candidate tags; false for an object without vertices when every vertex is a candidate.
bool candidates(CObject3D* o, float sign) {
    // Without culling each vertex is a candidate, and face normals are not looked at.
    if (!FILTER_CULLING) {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 1;
        return o->nVertices > 0;
    }
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
    // One direction from camera to target serves for the whole object, so facing is judged as in a
    // parallel view and not per face position.
    CVector V = vsub(Target, Camera);
    V.Normalise();
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        const float d = (face.NormCalc.x * V.x + face.NormCalc.y * V.y + face.NormCalc.z * V.z) * sign;
        // A negative product means the face looks back at the viewer. With V = (0, 0, 1), sign 1
        // and a normal of (0, 0, -1), d is -1 and all three corners become candidates. One such
        // face is enough for a vertex, even if its other faces look away. The negated test also
        // lets a face through whose product is not a number.
        if (!(d >= 0)) face.p0->tag = face.p1->tag = face.p2->tag = 1;
    }
    return true;
}

bool insideVertex(const Region& r, const CVertex& v) {
    const WindowPoint p = ProjectToWindow(Render, v.Calc);
    return r.inside(p.x, p.y);
}

// Final pass for rectangle and circle. Positions must be updated first, because both the facing
// test and the projection read the calculated values. The new tag2 is worked out from group and
// not from the old tag2, since the preview has already overwritten tag2 during the drag.
void regionSelect(const Region& r) {
    const int i = currentIndex();
    CObject3D* o = objectAt(i);
    if (!o) return;
    updateWorld(i, o);
    if (!candidates(o, facingSign(i, o, false))) return;
    for (int k = 0; k < o->nVertices; k++) {
        CVertex& v = o->Vertices[k];
        const bool in = insideVertex(r, v);
        const int cand = v.tag, snap = v.group;
        switch (LASTQ) {
        case 666:
            // Removal touches only vertices of the snapshot: one that is inside and a candidate
            // goes to 0, the others get their snapshot value back.
            if (snap != 0) v.tag2 = in && cand ? 0 : snap;
            break;
        case 2: v.tag2 = in || snap ? cand : 0; break;
        case 1: v.tag2 = snap && in ? cand : 0; break;
        default: v.tag2 = in ? cand : 0;
        }
    }
}

void marker(float X, float Y, float r, float g, float b) { Render.Quad(X - 2.5f, Y - 2.5f, 5, 5, 0, 0, 1, 1, r, g, b); }

// The preview's vertex pass: markers of what the region selects, and the selection flags.
void previewVertices(const Region& r) {
    // While faces are being selected the region is only drawn; the vertex flags must stay as they
    // are.
    if (SELECTION_FACES_QUADSELECT) return;
    const int i = currentIndex();
    CObject3D* o = objectAt(i);
    if (!o) return;
    updateWorld(i, o);
    candidates(o, facingSign(i, o, true));
    Render.SetTexture(1023);
    // Modes 1 and 2 draw their markers regardless of this flag. The default mode and 666 draw only
    // when it is set, but write tag2 either way.
    const bool white = !DONT_DRAW_REGION_SELECT;
    // With SELECTION_MAPPEREDIT set no vertex is marked or changed, yet the candidate tags are
    // still cleared below.
    for (int k = 0; k < o->nVertices && !SELECTION_MAPPEREDIT; k++) {
        CVertex& v = o->Vertices[k];
        const WindowPoint p = ProjectToWindow(Render, v.Calc);
        const bool in = r.inside(p.x, p.y);
        const bool chosen = in && v.tag == 1;
        const int snap = v.group;
        switch (LASTQ) {
        case 1:
            if (!snap) {
                v.tag2 = 0;
                break;
            }
            // Each snapshot vertex gets a magenta marker, and those also inside the region get a
            // white one drawn over it, so the user sees what would survive the intersection.
            marker(p.x, p.y, 1, 0, 1);
            if (chosen) marker(p.x, p.y, 1, 1, 1);
            v.tag2 = chosen ? 1 : 0;
            break;
        case 2:
            if (chosen || snap) {
                // Blue stands for vertices that were already selected, white for those the region
                // adds.
                if (snap)
                    marker(p.x, p.y, 0, 0, 1);
                else
                    marker(p.x, p.y, 1, 1, 1);
                v.tag2 = 1;
            } else {
                v.tag2 = 0;
            }
            break;
        case 666:
            if (r.shape == LASSO_SHAPE) {
                // The markers show what is removed.
                if (chosen && snap) {
                    if (white) marker(p.x, p.y, 1, 1, 1);
                    v.tag2 = 0;
                } else {
                    v.tag2 = snap;
                }
            } else if (in && snap == 1 && v.tag == 0) {
                // The markers show what stays.
                if (white) marker(p.x, p.y, 1, 1, 1);
                v.tag2 = 1;
            } else if (in && snap == 1) {
                v.tag2 = 0;
            } else {
                v.tag2 = snap;
                if (v.tag2 && white) marker(p.x, p.y, 1, 1, 1);
            }
            break;
        default:
            if (chosen && white) marker(p.x, p.y, 1, 1, 1);
            v.tag2 = chosen ? 1 : 0;
        }
    }
    // tag is scratch space here; clearing it leaves no candidates behind for other readers of the
    // field.
    for (int k = 0; k < o->nVertices; k++) o->Vertices[k].tag = 0;
}

void fill(float x, float y, float w, float h) { Render.Quad(x, y, w, h, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f); }

void regionStates() {
    Render.SetParams(1, 0);
    Render.SetTexture(1023);
}

}  // namespace

// Collects the x positions where the lasso outline crosses pixel row y, sorted, so that entries 0
// and 1, 2 and 3 and so on bound the inner spans. xs must have room for LASSO_CROSSINGS values.
// The result is an even count, 0 for an empty lasso or a row it does not reach.
int ScanLasso(int y, int* xs) {
    const int n = std::max(0, std::min(nLASSO, LASSO_POINTS));
    int count = 0;
    for (int i = 0; i < n; i++) {
        const int* a = LASSO[i];
        // The modulo joins the last point to the first, so the outline is closed without storing
        // the first point twice.
        const int* b = LASSO[(i + 1) % n];
        // A horizontal edge has no single crossing, and its height of zero would be the divisor
        // below.
        if (a[1] == b[1]) continue;
        const int* lo = a[1] < b[1] ? a : b;
        const int* hi = a[1] < b[1] ? b : a;
        // Counting the lower end but not the upper one makes a corner shared by two edges count
        // once when the outline passes through the row, which keeps the crossings in pairs.
        if (y < lo[1] || y >= hi[1]) continue;
        if (count >= LASSO_CROSSINGS) continue;  // surplus crossings are ignored
        // Integer interpolation along the edge, widened so the product cannot overflow an int. For
        // an edge from (10, 0) to (20, 10), row 5 gives 10 + 10 * 5 / 10 = 15.
        const long long x = lo[0] + (long long)(hi[0] - lo[0]) * (y - lo[1]) / (hi[1] - lo[1]);
        xs[count++] = (int)x;
    }
    std::sort(xs, xs + count);
    if (count & 1) count--;  // only a cut list is odd: its last crossing has no partner
    return count;
}

// Even-odd test with a cache. The first call measures the height of the lasso, and each row is
// scanned when a point first falls on it; later points on that row only compare against the stored
// crossings. This pays off because a pass tests many vertices against one outline.
bool LassoTest::inside(float X, float Y) {
    // Must come before the cast of Y to int, which is undefined for values that do not fit.
    if (!std::isfinite(X) || !std::isfinite(Y) || std::fabs(Y) > 1e9f) return false;
    if (!ready) {
        ready = true;
        const int n = std::max(0, std::min(nLASSO, LASSO_POINTS));
        if (n > 0) {
            int lo = LASSO[0][1], hi = LASSO[0][1];
            for (int i = 1; i < n; i++) {
                lo = std::min(lo, LASSO[i][1]);
                hi = std::max(hi, LASSO[i][1]);
            }
            top = lo;
            // An edge counts from its lower end up to, not including, its upper end.
            rows = (int)std::min<long long>((long long)hi - lo, 1LL << 30);
        }
        // A very tall lasso is scanned afresh for each point, which is slower but avoids
        // allocating arrays of that height.
        table = rows <= MAX_TABLE_ROWS;
        if (table) {
            first.assign((size_t)rows, -1);
            count.assign((size_t)rows, 0);
        }
    }
    const int y = (int)Y;
    if ((long long)y < top || (long long)y >= (long long)top + rows) return false;
    int buffer[LASSO_CROSSINGS];
    const int* row = buffer;
    int c;
    if (table) {
        const size_t r = (size_t)(y - top);
        // -1 marks a row not yet scanned. A row without crossings still gets a start index of 0 or
        // more, with count 0, so it is not scanned again.
        if (first[r] < 0) {
            c = ScanLasso(y, buffer);
            first[r] = (int)xs.size();
            count[r] = c;
            xs.insert(xs.end(), buffer, buffer + c);
        }
        // The pointer is formed after the insertion, because growing xs may move its storage.
        row = xs.data() + first[r];
        c = count[r];
    } else {
        c = ScanLasso(y, buffer);
    }
    for (int k = 0; k + 1 < c; k += 2)
        if ((float)row[k] < X && X < (float)row[k + 1]) return true;
    return false;
}

// Builds a new cache for a single point; to test many points against one lasso, keep one LassoTest
// instead.
bool InsideLasso(float X, float Y) {
    LassoTest test;
    return test.inside(X, Y);
}

// Fills the lasso row by row from the same ScanLasso spans that the selection test uses, so the
// shaded area matches what is selected. The closed outline is drawn afterwards in white. rowHeight
// is the height of each strip; above 1 the strips overlap.
void DrawLassoArea(float r, float g, float b, float rowHeight) {
    C3DAPIBASE& R = Render;
    R.SetParams(6, 1);
    int xs[LASSO_CROSSINGS];
    for (int row = 0; row < RENDERY; row++) {
        const int c = ScanLasso(row, xs);
        for (int k = 0; k + 1 < c; k += 2)
            if (xs[k + 1] > xs[k])
                R.Quad((float)xs[k], (float)row, (float)(xs[k + 1] - xs[k]), rowHeight, 0, 0, 0, 0, r, g, b, 0.5f);
    }
    R.Flush();
    R.SetParams(6, 0);
    const int n = std::max(0, std::min(nLASSO, LASSO_POINTS));
    for (int i = 0; i < n; i++)
        R.Line((float)LASSO[i][0], (float)LASSO[i][1], (float)LASSO[(i + 1) % n][0], (float)LASSO[(i + 1) % n][1], 1, 1,
               1);
}

void SelectVertices(int x1, int y1, int x2, int y2) { regionSelect(Region(RECTANGLE, x1, y1, x2, y2)); }

void SelectVerticesCircle(int x1, int y1, int x2, int y2) { regionSelect(Region(CIRCLE, x1, y1, x2, y2)); }

// Picks at most one vertex per object near the middle of the rectangle, in the current and the
// previous object, and returns 1 if a vertex inside the rectangle qualified. It clears tag2 on
// both objects as it goes and ignores culling and LASTQ.
int SelectVertices2(int x1, int y1, int x2, int y2) {
    const Region r(RECTANGLE, x1, y1, x2, y2);
    const float cx = (r.xmin + r.xmax) / 2, cy = (r.ymin + r.ymax) / 2;
    // A squared distance in pixels, so vertices further than about 316 pixels from the centre do
    // not count, however large the rectangle is.
    float best = 100000.0f;
    int found = 0;
    for (int i : {currentIndex(), Scene.PreviousWorldObject}) {
        CObject3D* o = objectAt(i);
        if (!o) continue;
        if (TOGGLE_ADDED)
            o->Calculate();
        else
            updateWorld(i, o);
        float nearest = 1000000.0f;
        CVertex* chosen = nullptr;
        for (int k = 0; k < o->nVertices; k++) {
            CVertex& v = o->Vertices[k];
            v.tag2 = 0;
            const WindowPoint p = ProjectToWindow(Render, v.Calc);
            const float q = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
            if (r.inside(p.x, p.y) && q < best) {
                found = 1;
                best = q;
                if (p.viewZ < nearest) {
                    chosen = &v;
                    nearest = p.viewZ;
                }
            }
        }
        if (chosen) chosen->tag2 = 1;
    }
    return found;
}

void DrawRectangleOutline(int x1, int y1, int x2, int y2) {
    const float X1 = (float)x1, Y1 = (float)y1, X2 = (float)x2, Y2 = (float)y2;
    Render.Line(X1, Y1, X2, Y1, 1, 1, 1);
    Render.Line(X2, Y1, X2, Y2, 1, 1, 1);
    Render.Line(X1, Y2, X2, Y2, 1, 1, 1);
    Render.Line(X1, Y1, X1, Y2, 1, 1, 1);
}

void DrawSelectedVerticesQuad(int x1, int y1, int x2, int y2) {
    const Region r(RECTANGLE, x1, y1, x2, y2);
    if (!DONT_DRAW_REGION_SELECT) {
        regionStates();
        Render.SetParams(6, 1);
        fill(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
        Render.Flush();
        Render.SetParams(6, 0);
        DrawRectangleOutline(x1, y1, x2, y2);
    }
    previewVertices(r);
    Render.Flush();
    Render.SetParams(1, 1);
}

void DrawSelectedVerticesCircle(int x1, int y1, int x2, int y2) {
    const Region r(CIRCLE, x1, y1, x2, y2);
    regionStates();
    if (!DONT_DRAW_REGION_SELECT) {
        const float cx = (r.xmin + r.xmax) / 2, cy = (r.ymin + r.ymax) / 2;
        const float rx = (r.xmax - r.xmin) / 2, ry = (r.ymax - r.ymin) / 2;
        int px[49], py[49];
        for (int h = 0; h <= 48; h++) {
            // The step is a 48th of a full turn, so point 48 falls back on point 0 and closes the
            // outline.
            const float a = (float)h * 0.13089969754219055f;
            px[h] = (int)(std::cos(a) * rx + cx);
            py[h] = (int)(std::sin(a) * ry + cy);
        }
        // One height bounds both the row arrays and the rows filled.
        const int rows = std::max(0, std::min(RENDERY, Render.GetHeight()));
        const int width = Render.GetWidth();
        // Each row starts with lo at the right border and hi at 0. A row that no edge touches
        // therefore keeps lo >= hi and is skipped when filling.
        std::vector<int> lo((size_t)rows, width), hi((size_t)rows, 0);
        for (int h = 0; h < 48; h++) {
            if (py[h] == py[h + 1]) continue;
            const bool up = py[h] < py[h + 1];
            // The edge is turned so that ya is the smaller row, which lets one loop serve both
            // directions.
            const int xa = up ? px[h] : px[h + 1], ya = up ? py[h] : py[h + 1];
            const int xb = up ? px[h + 1] : px[h], yb = up ? py[h + 1] : py[h];
            for (int t = 0; t < yb - ya; t++) {
                const int row = ya + t;
                if (row < 0 || row >= rows) continue;
                // Interpolates x along the edge. From (10, 20) to (30, 24), step t = 1 gives 1 / 4
                // * 20 + 10 = 15 on row 21. The row yb is left to the next edge.
                int x = (int)((float)t / (float)(yb - ya) * (float)(xb - xa) + (float)xa);
                x = std::max(0, std::min(x, RENDERX));
                lo[(size_t)row] = std::min(lo[(size_t)row], x);
                hi[(size_t)row] = std::max(hi[(size_t)row], x);
            }
        }
        Render.SetParams(6, 1);
        for (int row = 0; row < rows; row++)
            if (lo[(size_t)row] < hi[(size_t)row])
                fill((float)lo[(size_t)row], (float)row, (float)(hi[(size_t)row] - lo[(size_t)row]), 1);
        Render.Flush();
        Render.SetParams(6, 0);
        for (int h = 0; h < 48; h++) Render.Line((float)px[h], (float)py[h], (float)px[h + 1], (float)py[h + 1], 1, 1, 1);
    }
    previewVertices(r);
    Render.Flush();
    Render.SetParams(1, 1);
}

// Collects the lasso and previews it. While left Shift is held it adds mouse positions; once it is
// up, a line to the mouse shows how the outline would close. SelectVertex also calls this on
// release, so for a lasso the flags written by previewVertices are the final selection. Points are
// added before the Region is made, so the test sees the newest one.
void DrawSelectedVerticesLasso(int, int, int x, int y) {
    if (TabKeys[329]) {
        if (nLASSO <= 0) {
            INCLASSOOPT = 0;
            LASSO[0][0] = x;
            LASSO[0][1] = y;
            // A new point needs a vertical distance of more than 4 pixels from the last one, which
            // keeps a slow mouse from filling the buffer.
            nLASSO = 1;
        } else if (nLASSO < LASSO_POINTS - 1 && std::fabs((float)y - (float)LASSO[nLASSO - 1][1]) > 4) {
            // Collection stops with the closing slot after the last point still in the buffer.
            LASSO[nLASSO][0] = x;
            LASSO[nLASSO][1] = y;
            nLASSO++;
        }
    }
    regionStates();
    const int n = std::max(0, std::min(nLASSO, LASSO_POINTS - 1));
    if (!DONT_DRAW_REGION_SELECT && n > 0) DrawLassoArea(0.5f, 0.5f, 0.5f, 1.5f);
    if (!TabKeys[329] && n > 0) {
        const float lx = (float)LASSO[n - 1][0], ly = (float)LASSO[n - 1][1];
        if (!DONT_DRAW_REGION_SELECT) {
            Render.Line(lx, ly, (float)x, (float)y, 1, 0, 1);
            Render.Line(lx + 1, ly + 1, (float)x + 1, (float)y + 1, 1, 0, 1);
            Render.Line(lx - 1, ly - 1, (float)x - 1, (float)y - 1, 1, 0, 1);
        }
        // The mouse position goes into the slot behind the last point without raising nLASSO, so
        // the next frame overwrites it and the collected points stay as they are.
        LASSO[n][0] = x;
        LASSO[n][1] = y;
        INCLASSOOPT = 1;
    }
    previewVertices(Region(LASSO_SHAPE, 0, 0, 0, 0));
    Render.Flush();
    Render.SetParams(1, 1);
}

// Middle of the last region used for faces, in window pixels: the centre of the rectangle or
// ellipse, or the mean of the lasso points.
float CenterSelected[2] = {0, 0};

namespace {

// The face taggers' shape and facing sign: splats placed at their corners, skinned objects posed
// (seen with the sign -1 whatever their kind).
float faceRegionShape(int i, CObject3D* o) {
    if (TOGGLE_ADDED) {
        if (o->Status == 88)
            CalculateGaussianSplats(o);
        else
            o->Calculate();
        return 1;
    }
    if (hasTree(i)) {
        AltDOFrame(i);
        return -1;
    }
    o->Calculate();
    return o->Status > 0 ? -1.0f : 1.0f;
}

// A face is in the region when its centroid or the midpoint between the centroid and one of its
// corners is; only the face tags are written.
void tagFaces(const Region& r) {
    const int i = currentIndex();
    CObject3D* o = objectAt(i);
    if (!o) return;
    const float s = faceRegionShape(i, o);
    CVector V = vsub(Target, Camera);
    V.Normalise();
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        face.tag = 0;
        if (FILTER_CULLING && vdot(face.NormCalc, V) * s >= 0) continue;
        const CVector G = vscale(vadd(vadd(face.p0->Calc, face.p1->Calc), face.p2->Calc), 1.0f / 3.0f);
        CVector points[4] = {G, G, G, G};
        for (int k = 0; k < 3; k++) points[k + 1] = vscale(vadd(G, face.vp[k]->Calc), 0.5f);
        for (const CVector& p : points) {
            const WindowPoint w = ProjectToWindow(Render, p);
            if (r.inside(w.x, w.y)) {
                face.tag = 1;
                break;
            }
        }
    }
}

}  // namespace

void SelectVerticesSelectingFaces(int x1, int y1, int x2, int y2) {
    const Region r(RECTANGLE, x1, y1, x2, y2);
    CenterSelected[0] = (r.xmin + r.xmax) * 0.5f;
    CenterSelected[1] = (r.ymin + r.ymax) * 0.5f;
    tagFaces(r);
}

void SelectVerticesSelectingFacesCircle(int x1, int y1, int x2, int y2) {
    const Region r(CIRCLE, x1, y1, x2, y2);
    CenterSelected[0] = (r.xmin + r.xmax) * 0.5f;
    CenterSelected[1] = (r.ymin + r.ymax) * 0.5f;
    tagFaces(r);
}

void SelectVerticesSelectingFacesLasso(int, int, int x, int y) {
    int n = std::max(0, std::min(nLASSO, LASSO_POINTS - 1));
    // Unlike the vertex lasso, this measures the full distance, so a purely horizontal move also
    // adds a point.
    const bool near = n > 0 && std::hypot((float)(x - LASSO[n - 1][0]), (float)(y - LASSO[n - 1][1])) <= 4;
    // A full lasso keeps its closing slot: the point is not added.
    if (!near && n < LASSO_POINTS - 1) {
        LASSO[n][0] = x;
        LASSO[n][1] = y;
        nLASSO = ++n;
    }
    float sx = 0, sy = 0;
    for (int k = 0; k < n; k++) {
        sx += (float)LASSO[k][0];
        sy += (float)LASSO[k][1];
    }
    if (n > 0) {
        CenterSelected[0] = sx / (float)n;
        CenterSelected[1] = sy / (float)n;
    }
    Render.SetParams(1, 0);
    Render.SetTexture(1023);
    DrawLassoArea(0.5f, 0.5f, 0.5f, 1.0f);
    tagFaces(Region(LASSO_SHAPE, 0, 0, 0, 0));
}

// Writes the current selection as script lines made of the keyword and the selected indices. Kind
// 0 lists vertices by tag2, 1 faces by tag2 and 2 faces by tag; other kinds write nothing. keyword
// must not be null. An empty selection still writes the bare keyword.
void SaveCommandSelect(int kind, const char* keyword) {
    if (kind < 0 || kind > 2) return;
    const CObject3D* o = objectAt(currentIndex());
    if (!o) return;
    std::string line = keyword;
    const size_t base = line.size();
    const int count = kind == 0 ? o->nVertices : o->nFaces;
    for (int i = 0; i < count; i++) {
        const bool listed = kind == 0 ? o->Vertices[i].tag2 != 0
                            : kind == 1 ? o->Faces[i].tag2 != 0
                                        : o->Faces[i].tag != 0;
        if (!listed) continue;
        const std::string t = std::to_string(i);
        // Splits a long list so that no line exceeds 8191 characters, which with its terminator
        // fills 8192 bytes. The continuation starts with the keyword again, so each line is
        // complete in itself.
        if (line.size() + t.size() + 1 >= 8192) {
            ADDSCRIPT_LINE(line.c_str());
            line.resize(base);
        }
        line += ' ';
        line += t;
    }
    ADDSCRIPT_LINE(line.c_str());
}

// Rebuilds the triangles of a splat object from its stored vertices and writes only the calculated
// fields. Norm serves as the first axis, with its length counting as size, and Map gives the
// second axis in a basis perpendicular to the first.
void CalculateGaussianSplats(CObject3D* o) {
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    // Positions take rotation and translation, directions the rotation alone, so R is kept apart
    // from M.
    CMatrix M = R;
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    // Vertices come in threes, and i % 3 picks the corner. The three corners form an equilateral
    // triangle that just encloses the unit circle.
    static const float corners[3][2] = {{0, -2}, {1.7320509f, 1}, {-1.7320509f, 1}};
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        const float cx = corners[i % 3][0], cy = corners[i % 3][1];
        const CVector P = vmulPoint(v.Stok, M);
        const CVector A = vmulDir(v.Norm, R);
        CVector n = A;
        n.Normalise();
        const CVector t = vmake(A.z, 0, -A.x);  // across A, horizontal
        // This is the cross product of n and t, so it is perpendicular to A and as long as t. For
        // A = (0, 0, 2), n is (0, 0, 1), t is (2, 0, 0) and b is (0, 2, 0).
        const CVector b = vmake(-n.y * A.x, n.x * A.x + n.z * A.z, -n.y * A.z);
        const CVector S = vadd(vscale(t, v.Map.x), vscale(b, v.Map.y));
        v.Calc = vadd(vadd(P, vscale(A, 2 * cx)), vscale(S, cy));
        v.NormCalc = n;
    }
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].NormCalc = vmulDir(o->Faces[f].Norm, R);
}

// Returns the unit axis along which the box around the selected faces is longest, or a zero vector
// if no face has a selected vertex or no box comes back. Face tags are parked in tag3 and vertex
// tags in group, then put back, so the former contents of those two fields are lost.
CVector getAxeSelected(CObject3D* o) {
    CVector axis = vmake(0, 0, 0);
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].tag3 = (short)o->Faces[f].tag;
        o->Faces[f].tag = 0;
    }
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].group = (short)o->Vertices[v].tag;
        o->Vertices[v].tag = 0;
    }
    int k = 0;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        // One selected corner is enough to bring the face into the box.
        if (face.p0->tag2 || face.p1->tag2 || face.p2->tag2) {
            face.tag = 1;
            k++;
        }
    }
    if (k > 0) {
        CPOBGenerator generator;
        CPOB* box = generator.POBFrom2(o, 1, 0);
        if (box) {
            const float h[3] = {box->upper[0], box->upper[1], box->upper[2]};
            // The tests run in sequence and a later one overrides, so ties go to the higher axis:
            // extents 2, 5 and 5 give axis3.
            if (h[0] >= h[1] && h[0] >= h[2]) axis = box->axis1;
            if (h[1] >= h[0] && h[1] >= h[2]) axis = box->axis2;
            if (h[2] >= h[1] && h[2] >= h[0]) axis = box->axis3;
            axis.Normalise();
            if (UploadVertexBufferPOB) UploadVertexBufferPOB(0, o, box);
            // The box belongs to this function and is freed here; an upload hook must not keep the
            // pointer.
            delete box;
        }
    }
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = (unsigned short)o->Faces[f].tag3;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].group;
    return axis;
}

// One step of the selection input. Direct edits come first: duplicating, combination keys, radius,
// and picks with left Shift. They clear Bouton[0] when they use up a click, so that the drag logic
// below does not see it. After that, ENTERMOVING stands for turning the view, SELECTION for being
// ready to select, and SELECTVERTEX for a region drag in progress.
void SelectVertex() {
    ZOR& z = Scene;
    if (edscript || !z.VertexSelection) return;
    const int i = currentIndex();
    CObject3D* o = objectAt(i);
    // D with left Shift and left Command, button up: the faces whose three vertices are selected
    // get vertices of their own; the copy takes the object's slot (every frame of the chord).
    if ((TabKeys['D'] || TabKeys['d']) && TabKeys[329] && TabKeys[338] && !Bouton[0] && o) {
        if (CObject3D* copy = DoubleVerticesSelected(o)) {
            CObject3D*& slot = TOGGLE_ADDED ? z.AddedObjects[i] : z.WorldObjects[i];
            // The old mesh is released before its slot is overwritten, and o must follow the copy
            // because the code below still uses it.
            DeleteSceneMesh(slot);
            slot = copy;
            o = copy;
        }
    }
    // The combination keys: the first one held takes the snapshot, its release drops it.
    static const struct {
        int upper, lower, code;
    } keys[] = {{'C', 'c', 666}, {'F', 'f', 1}, {'D', 'd', 2}};
    for (const auto& k : keys) {
        const bool held = TabKeys[k.upper] || TabKeys[k.lower];
        // Only a key pressed while LASTQ is 0 is accepted, so a second combination key has no
        // effect until the first is released. The snapshot is needed because the preview rewrites
        // tag2 on each frame of the drag.
        if (held && LASTQ == 0) {
            if (o)
                for (int v = 0; v < o->nVertices; v++) o->Vertices[v].group = (short)o->Vertices[v].tag2;
            LASTQ = k.code;
        } else if (!held && LASTQ == k.code) {
            if (o)
                for (int v = 0; v < o->nVertices; v++) o->Vertices[v].group = 0;
            LASTQ = 0;
        }
    }
    if (TabKeys['=']) RADIUS_SELECT += 0.01f;
    if (TabKeys['-']) RADIUS_SELECT -= 0.01f;
    RADIUS_SELECT = std::max(0.1f, std::min(RADIUS_SELECT, 32.0f));
    if (TabKeys[335] && !TabKeys[332] && !TabKeys[32] && !TabKeys[329]) {
        // Runs on the first frame of the key press only; the latch is released below as soon as
        // the key combination ends.
        if (!RADIUS_SELECT_TAG && o) {
            o->SetF012Near();
            o->Calculate();
        }
        RADIUS_SELECT_TAG = 1;
        return;
    }
    RADIUS_SELECT_TAG = 0;
    if (TabKeys[329] && Bouton[0] && !TabKeys[32] && o) {
        axMouse = xMouse;
        ayMouse = yMouse;
        updateWorld(TOGGLE_ADDED ? -1 : i, o);
        // With key 332 or 335 the click selects a ring that starts from the vertex nearest to the
        // mouse, at whatever distance. Without them it toggles the first vertex in index order
        // within SMALLFSC pixels. If none is that close the button stays down, and the click can
        // still begin a lasso.
        if ((TabKeys[335] || TabKeys[332]) && o->nVertices > 0) {
            Bouton[0] = 0;
            int start = 0;
            float best = 1000000.0f;
            for (int v = 0; v < o->nVertices; v++) {
                const WindowPoint p = ProjectToWindow(Render, o->Vertices[v].Calc);
                const float d = std::hypot(p.x - (float)xMouse, p.y - (float)yMouse);
                if (d < best) {
                    best = d;
                    start = v;
                }
            }
            if (TabKeys[332]) SelectVerticesRing(o, start);
            if (TabKeys[335]) SelectVerticesRingY(o, start);
        } else if (!TabKeys[335] && !TabKeys[332]) {
            for (int v = 0; v < o->nVertices; v++) {
                const WindowPoint p = ProjectToWindow(Render, o->Vertices[v].Calc);
                if (std::hypot(p.x - (float)xMouse, p.y - (float)yMouse) < SMALLFSC) {
                    // Only the lowest bit counts: 0 becomes 1, and 1 becomes 0.
                    o->Vertices[v].tag2 = (o->Vertices[v].tag2 & 1) ^ 1;
                    Bouton[0] = 0;
                    break;
                }
            }
        }
    }
    // A press while SELECTION is 0 turns the view, unless key 32 is held, which goes straight to
    // selecting. Releasing the button after a view drag also sets SELECTION, so a following press
    // can open a region.
    if (Bouton[0] && !ENTERMOVING && !SELECTION) {
        PREVIOUS_CLICK = 10;
        if (TabKeys[32]) {
            SELECTION = 1;
            ENTERMOVING = 0;
        } else {
            SELECTION = 0;
            if (!MOVING_SUBWINDOWS) ENTERMOVING = 1;
        }
        axMouse = xMouse;
        ayMouse = yMouse;
    }
    if (!Bouton[0] && ENTERMOVING == 1) {
        ENTERMOVING = 0;
        SELECTION = 1;
    }
    if (!ENTERMOVING && SELECTION == 1) {
        axMouse = xMouse;
        ayMouse = yMouse;
        PREVIOUS_CLICK = 0;
        if (Bouton[0] && !MAPPEREDIT_MANIA && !SELECTVERTEX && !SELECT_OBJECT) {
            // The press fixes the first corner and empties the lasso; nothing is selected until
            // the button is released.
            SELECTVERTEX = 1;
            SelX = xMouse;
            SelY = yMouse;
            nLASSO = 0;
        } else if (!Bouton[0] && SELECTVERTEX == 1) {
            SELECTVERTEX = 0;
            auto region = [] {
                if (TabKeys[329])
                    DrawSelectedVerticesLasso(SelX, SelY, xMouse, yMouse);
                else if (TabKeys[332])
                    SelectVerticesCircle(SelX, SelY, xMouse, yMouse);
                else
                    SelectVertices(SelX, SelY, xMouse, yMouse);
            };
            region();
            if ((TabKeys['S'] || TabKeys['s']) && z.PreviousWorldObject != z.CurrentWorldObject) {
                const int kept = z.CurrentWorldObject;
                // The region functions look up their object through the current index, so the
                // index is swapped for the second pass and must be put back before the script line
                // is written.
                z.CurrentWorldObject = z.PreviousWorldObject;
                region();
                z.CurrentWorldObject = kept;
            }
            SaveCommandSelect(0, "TAG");
            // With a combination key still held, the result becomes the new snapshot and further
            // regions build on it. Adding {1, 2} and then {5} to an empty selection gives {1, 2,
            // 5}.
            if (LASTQ && o)
                for (int v = 0; v < o->nVertices; v++) o->Vertices[v].group = (short)o->Vertices[v].tag2;
        }
    }
    if (ENTERMOVING == 1 && Bouton[0] && !MAINSEL) {
        const int dx = xMouse - axMouse, dy = yMouse - ayMouse;
        if ((dx || dy) && !GEOMETRY_BLENDING && !GEOMETRY_TAPING) {
            MegaBoutonGaucheReleased = -20;
            // The angles grow by 4 units per pixel: a move of 10 pixels adds 40. The anchor is
            // reset below on each frame, so only the movement since the last frame counts.
            z.ViewAngleA += 4 * dx;
            z.ViewAngleB += 4 * dy;
            POS_XDEPYDEP = 12;
            if (PREVIOUS_CLICK > 0) PREVIOUS_CLICK--;
        }
        axMouse = xMouse;
        ayMouse = yMouse;
    }
}

// The order of the tests sets the priority of the keys: lasso before circle before rectangle. Null
// means that no region key is held, and DrawSelectionRegion then draws nothing.
const char* SelectionRegionCaption() {
    const bool add = TabKeys['D'] || TabKeys['d'];
    if (TabKeys[329]) return add ? "Add Selection Lasso" : "Selection Lasso";
    if (TabKeys[332]) return add ? "Add Selection Circle" : "Selection Circle";
    if (TabKeys[32]) return add ? "Add Selection Quad" : "Selection Quad";
    return nullptr;
}

void DrawSelectionRegion() {
    if ((!SELECTVERTEX && !SELECTION_FACES_QUADSELECT) || MOVING_SUBWINDOWS) return;
    auto draw = [] {
        const char* caption = SelectionRegionCaption();
        if (!caption) return;
        if (TabKeys[329])
            DrawSelectedVerticesLasso(SelX, SelY, xMouse, yMouse);
        else if (TabKeys[332])
            DrawSelectedVerticesCircle(SelX, SelY, xMouse, yMouse);
        else if (nLASSO > 0)
            DrawSelectedVerticesLasso(SelX, SelY, xMouse, yMouse);
        else
            DrawSelectedVerticesQuad(SelX, SelY, xMouse, yMouse);
        Render.SetParams(6, 1);
        Rfont.AffString2(5, (float)(RENDERY - 25), caption, 0.3f, 1, 1, 1);
        Render.SetParams(6, 0);
    };
    draw();
    ZOR& z = Scene;
    if (!edscript && (TabKeys['S'] || TabKeys['s']) && SELECTVERTEX && z.PreviousWorldObject != z.CurrentWorldObject) {
        // The repeat on the previous object adds its markers only.
        const int kept = z.CurrentWorldObject;
        z.CurrentWorldObject = z.PreviousWorldObject;
        DONT_DRAW_REGION_SELECT = 1;
        draw();
        DONT_DRAW_REGION_SELECT = 0;
        z.CurrentWorldObject = kept;
    }
}
