// The hover outline, its dashed lines and the circle meshes.
#include "editor/hoveroutline.h"

#include "editor/globals.h"
#include "editor/gizmos.h"
#include "editor/overlays.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/viewpoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Outlines an object on screen with dashed lines and builds two circle meshes. For the outline,
// vertices are projected to a pixel x and a horizontal band number, face edges widen each band's
// leftmost and rightmost x, and dashes join these extremes from band to band. The projected values
// pass from outline to linic through the vertices' Stok2, which is borrowed and then restored.
// GenereCercles stands apart: it creates its buffers once and refills them on every call.
int KRCT = 2;
CVertexBuffer* Cercle1 = nullptr;

namespace {

float viewportWidth() { return (float)(Render.ViewportRight - Render.ViewportLeft); }

// A band number or x from a float, for the arrays: false outside 0 to limit - 1 or not a number.
bool index(float f, int limit, int* i) {
    // The negated test also refuses NaN, which fails both comparisons.
    if (!(f >= 0.0f && f < (float)limit)) return false;
    *i = (int)f;
    return true;
}

// An int from a float that may lie far outside the int range (a vertex at the camera's plane).
int clampedInt(float f) {
    // NaN ends here too; casting it, or a value beyond int's range, would be undefined.
    if (!(f > -1e9f)) return -1000000000;
    if (!(f < 1e9f)) return 1000000000;
    return (int)f;
}

void outline(CObject3D* o, const CMatrix& projViewport, bool posed) {
    C3DAPIBASE& R = Render;
    if (!o || o->nVertices <= 0) return;
    std::vector<CVector> kept(o->nVertices);
    for (int i = 0; i < o->nVertices; i++) kept[i] = o->Vertices[i].Stok2;
    const CVector4 centre = ThroughMatrix(CVector4{o->Coo.x, o->Coo.y, o->Coo.z, 1}, R.View);
    const float z = centre.z, radius = o->Radius >= 0 ? o->Radius : o->CalculateRadius();
    const int limit = KRCT != 0 ? RENDERX / KRCT : RENDERX;
    // The centre must be ahead of the camera by more than a fifth of the radius, which also keeps
    // z above zero for the division. The projected radius must stay below RENDERX / KRCT: with
    // 1600 and 2, below 800.
    if (radius * 0.2f < z && R.Focal * radius / z < (float)limit) {
        // A view 1300 pixels wide gives 4.06, so bands 4 pixels high.
        const int band = (int)(viewportWidth() * 0.003125f);
        // These starting values mark a band as empty: right <= left holds until an edge touches
        // it, and the drawing loop skips it.
        std::vector<int> left(OUTLINE_BANDS, RENDERX), right(OUTLINE_BANDS, 0);
        // With posed set, the Calc positions are used as they stand.
        if (!posed) o->Calculate();
        int maxBand = 0;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            const CVector4 view = ThroughMatrix(CVector4{v.Calc.x, v.Calc.y, v.Calc.z, 1}, R.View);
            const CVector4 s = ThroughMatrix(view, projViewport);
            // A band height of 0 (a view under 320 pixels wide) finds no band.
            const int b = band > 0 ? clampedInt(s.y / (float)band) : 0;
            v.Stok2.Init((float)clampedInt(s.x), (float)b, view.z);
            maxBand = std::max(maxBand, b);
        }
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            const int c[3] = {face.v0, face.v1, face.v2};
            bool front = true;
            for (int k : c) front = front && k >= 0 && k < o->nVertices && o->Vertices[k].Stok2.z > 0;
            // One corner behind the camera or out of range drops the whole face.
            if (!front) continue;
            linic(o, c[0], c[1], left.data(), right.data());
            linic(o, c[1], c[2], left.data(), right.data());
            linic(o, c[2], c[0], left.data(), right.data());
        }
        const int N = std::min(maxBand, OUTLINE_BANDS);
        if (N >= 2) {
            // The drawing below reads band r + 1, hence the end at N - 2.
            for (int r = 0; r <= N - 2; r++) {
                left[r] = std::max(left[r], 0);
                right[r] = std::min(right[r], RENDERX);
            }
            int first = -1, last = -1;
            for (int r = 0; r < N - 1; r++) {
                if (right[r] <= left[r]) continue;
                if (first < 0) first = r;
                const float y0 = (float)(r * band), y1 = (float)((r + 1) * band);
                PLine((float)left[r], y0, (float)left[r + 1], y1, 1, 0.5f, 0);
                PLine((float)right[r], y0, (float)right[r + 1], y1, 1, 0.5f, 0);
                last = r + 1;
            }
            // Closes the outline at top and bottom, except where a screen side cuts it.
            if (first >= 0)
                for (int r : {first, last})
                    if (left[r] > 0 && right[r] < RENDERX)
                        PLine((float)left[r], (float)(r * band), (float)right[r], (float)(r * band), 1, 0.5f, 0);
        }
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = kept[i];
}

}  // namespace

// Expects band numbers in Stok2.y. An edge from band 3, x 100 to band 7, x 140 takes four steps:
// bands 3 to 6 with x 100, 110, 120 and 130. The end point is left to the next edge of the face.
void linic(CObject3D* object, int a, int b, int* left, int* right) {
    const CVector& A = object->Vertices[a].Stok2;
    const CVector& B = object->Vertices[b].Stok2;
    const float db = B.y - A.y;
    const int d = (int)db;
    // An edge within one band adds nothing, and m would be 0 as a divisor.
    if (d == 0) return;
    const int m = std::min(std::abs(d), OUTLINE_BANDS);
    for (int k = 0; k < m; k++) {
        int r;
        if (!index(A.y + (float)k * db / (float)m, OUTLINE_BANDS, &r)) continue;
        const int x = clampedInt(A.x + (float)k * (B.x - A.x) / (float)m);
        left[r] = std::min(left[r], x);
        right[r] = std::max(right[r], x);
    }
}

void PLine(float x1, float y1, float x2, float y2, float r, float g, float b) {
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0)) return;
    if ((x1 > (float)RENDERX && x2 > (float)RENDERX) || (y1 > (float)RENDERY && y2 > (float)RENDERY)) return;
    const float unit = viewportWidth() * 0.0015625f;
    if (!(unit > 0)) return;
    const float dx = x2 - x1, dy = y2 - y1;
    const float n = std::sqrt(dx * dx + dy * dy) / unit;
    // Drops NaN and lines shorter than one unit, and bounds the loop.
    if (!(n >= 1.0f) || n > 1e7f) return;
    const int dashes = (int)n;
    // Every second step is drawn: 50 steps give 25 dashes. KT shifts them along the line by that
    // share of a step.
    for (int i = 0; i < dashes; i += 2) {
        const float t0 = ((float)i + KT) / (float)dashes, t1 = ((float)i + 1 + KT) / (float)dashes;
        Render.Line(x1 + t0 * dx, y1 + t0 * dy, x1 + t1 * dx, y1 + t1 * dy, r, g, b);
    }
}

// Unlike DrawCircle, this also stores the matrix in the global and does not recalculate the
// vertices.
void DrawCircleTree(CObject3D* object, int) {
    MATRIXPROJVIEWPORT = Render.Projection * Render.Viewport;
    outline(object, MATRIXPROJVIEWPORT, true);
}

void DrawCircle(CObject3D* object) { outline(object, Render.Projection * Render.Viewport, false); }

void GenereCercles() {
    if (!Cercle1) {
        Cercle1 = new CVertexBuffer;
        Cercle1->SetAPI(&Render);
        Cercle1->Type = VB_POSITIONS | VB_COLORS;
        Cercle1->Init(33, 96);
    }
    CVertexBuffer& c1 = *Cercle1;
    c1.LockVertices();
    c1.SetVertex(0, 0, 0, 0);
    c1.SetColor(0, 1, 1, 1, 1);
    for (int k = 0; k < 32; k++) {
        const double a = (double)k * 3.14159265358979 / 16.0;
        c1.SetVertex(k + 1, (float)std::cos(a), (float)std::sin(a), 0);
        c1.SetColor(k + 1, 0, 0, 0, 0);
    }
    c1.UnlockVertices();
    c1.LockIndices();
    for (int k = 0; k < 31; k++) c1.SetIndices(k, 0, k + 2, k + 1);
    // The last triangle wraps to rim vertex 1, as k + 2 would give 33, past the 33 vertices.
    c1.SetIndices(31, 0, 1, 32);
    c1.UnlockIndices();

    if (!Cercle2) {
        Cercle2 = new CVertexBuffer;
        Cercle2->SetAPI(&Render);
        Cercle2->Type = VB_POSITIONS | VB_COLORS;
        Cercle2->Init(64, 192);
    }
    PatchVB_cercle2(1, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    CVertexBuffer& c2 = *Cercle2;
    c2.LockIndices();
    for (int k = 0; k < 32; k++) {
        // The wrap closes the ring: k = 31 gives triangles 31, 0, 32 and 31, 32, 63.
        const int j = (k + 1) % 32;
        c2.SetIndices(2 * k, k, j, j + 32);
        c2.SetIndices(2 * k + 1, k, j + 32, k + 32);
    }
    c2.UnlockIndices();
}
