// The shaping outline.
#include "modelling/shaping.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <algorithm>

#include <cmath>
#include <cstring>

int tags_shaping[4096];
CVector PointerShaping = {0, 0, 0};
int SELECTSHAPE = -1;
int TOGGLE_SELECTSHAPE = 0;

void ResetShapping() { std::memset(tags_shaping, 0, sizeof tags_shaping); }

void InitShaping()
{
    SHAPING.Free();
    const float a = 0.17453294f;
    // The angle a is 10 degrees, so k = 9 lands near (0, 0, 8) and k = 36 comes back to the start
    // to close the circle.
    for (int k = 0; k <= 36; k++) SHAPING.Add(vmake(8 * std::cos((float)k * a), 0, 8 * std::sin((float)k * a)));
    ResetShapping();
}

float SizeShaping()
{
    float sum = 0;
    const CElement<CVector>* prev = nullptr;
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) {
        if (prev) sum += std::sqrt(vdist2(prev->data, e->data));
        prev = e;
    }
    // n points have n - 1 segments; the default outline gives its 10-degree chord, 2 x 8 x sin(5
    // degrees), about 1.39.
    return sum / (float)(SHAPING.count - 1);
}

void muly(int n, CVector c, CMatrix m)
{
    CVector* p = SHAPING.Get(n);
    if (p) *p = vadd(vmulPoint(vsub(*p, c), m), c);
}

void DoACTShaping(int code)
{
    const bool fast = TabKeys[32] != 0;
    // TabKeys[32] makes moves and turns ten times larger, 0.5 instead of 0.05 and 10 degrees
    // instead of 1; the scaling factors ignore it.
    const float step = fast ? 0.5f : 0.05f, angle = fast ? 0.17453292f : 0.017453292f;
    // The click that chose the action is used up, whatever the code (nothing below reads it).
    Bouton[0] = 0;
    // Also keeps the division by the count below away from zero.
    if (SHAPING.count == 0 || code < 0 || code > 17) return;
    // The centre averages every point, tagged or not, and is fixed before the first one moves, so
    // all points share one pivot.
    CVector c = vmake(0, 0, 0);
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) vaccum(c, e->data);
    c = vscale(c, 1.0f / (float)SHAPING.count);
    CMatrix m;
    m.Id();
    switch (code) {
    case 6: m.Rotation(angle, 0, 0); break;
    case 7: m.Rotation(-angle, 0, 0); break;
    case 8: m.Rotation(0, angle, 0); break;
    case 9: m.Rotation(0, -angle, 0); break;
    case 10: m.Rotation(0, 0, angle); break;
    case 11: m.Rotation(0, 0, -angle); break;
    case 12: m.Scaling(1.05f, 1, 1); break;
    case 13: m.Scaling(0.95f, 1, 1); break;
    case 14: m.Scaling(1, 1.05f, 1); break;
    case 15: m.Scaling(1, 0.95f, 1); break;
    case 16: m.Scaling(1, 1, 1.05f); break;
    case 17: m.Scaling(1, 1, 0.95f); break;
    default: break;
    }
    int i = 0;
    for (CElement<CVector>* e = SHAPING.first; e; e = e->next, i++) {
        // The index is tested before the array is read; points from 4096 on count as untagged and
        // stay put in this mode.
        if (TOGGLE_SELECTSHAPE && !(i < 4096 && tags_shaping[i])) continue;
        CVector& p = e->data;
        switch (code) {
        case 0: p.x -= step; break;
        case 1: p.x += step; break;
        case 2: p.y -= step; break;
        case 3: p.y += step; break;
        case 4: p.z -= step; break;
        case 5: p.z += step; break;
        // Turns or scales about c: a point 2 from the centre along the scaled axis goes to 2.1
        // with 1.05, and 0.95 then gives 1.995, so the pair does not cancel exactly.
        default: p = vadd(vmulPoint(vsub(p, c), m), c); break;
        }
    }
}

namespace {

// Window pixel position of a world point: view, projection and screen mapping of the render
// device, each followed by the division by w.
void windowPoint(CVector p, float* x, float* y)
{
    const CMatrix* M[3] = {&Render.View, &Render.Projection, &Render.Viewport};
    float v[4] = {p.x, p.y, p.z, 1.0f};
    for (const CMatrix* m : M) {
        float o[4];
        for (int c = 0; c < 4; c++) o[c] = v[0] * m->m[0][c] + v[1] * m->m[1][c] + v[2] * m->m[2][c] + v[3] * m->m[3][c];
        // Only x, y and z are replaced; v[3] stays 1, so each matrix starts from a point already
        // divided by w.
        for (int c = 0; c < 3; c++) v[c] = o[c] / o[3];
    }
    *x = v[0];
    *y = v[1];
}

void diamond(CVector p, float r, float g, float b)
{
    const CVector dx = vmake(0.1f, 0, 0), dy = vmake(0, 0.1f, 0);
    Render.Line(vsub(p, dx), vsub(p, dy), r, g, b);
    Render.Line(vadd(p, dx), vsub(p, dy), r, g, b);
    Render.Line(vadd(p, dx), vadd(p, dy), r, g, b);
    Render.Line(vsub(p, dx), vadd(p, dy), r, g, b);
}

}  // namespace

void DrawShapingShape(bool)
{
    Render.SetParams(1, 1);
    Render.SetParams(11, 4);
    Render.SetParams(6, 0);
    Render.SetTexture(1023);
    if (SHAPING.count >= 2) {
        const float blue = 1, green = SELECTSHAPE >= 1 ? 1.0f : 0.0f;
        int i = 0;
        for (const CElement<CVector>* e = SHAPING.first; e && e->next; e = e->next, i++) {
            Render.Line(e->data, e->next->data, 0, green, blue);
            if (i == 0) diamond(e->data, 1, 0, 0);
            else diamond(e->data, 0, 0, 1);
            if (TOGGLE_SELECTSHAPE && i < 4096 && tags_shaping[i] == 1) diamond(e->data, 1, 0, 0);
        }
    }
    // Parameter 11 returns to 0; 1 and 6 keep the values set above.
    Render.SetParams(11, 0);
}

bool IfShaping()
{
    bool hit = false;
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) {
        float x, y;
        windowPoint(e->data, &x, &y);
        if (std::fabs(x - (float)xMouse) < 10 && std::fabs(y - (float)yMouse) < 10) {
            // No early exit, so a later hit replaces an earlier one; without a hit PointerShaping
            // keeps its old value.
            PointerShaping = e->data;
            hit = true;
        }
    }
    return hit;
}

void SelectVerticesShaping(int x0, int y0, int x1, int y1)
{
    Render.SetParams(1, 0);
    Render.SetTexture(1023);
    Render.SetParams(6, 1);
    Render.Quad((float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0), 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
    Render.SetParams(6, 0);
    const float X0 = (float)x0, Y0 = (float)y0, X1 = (float)x1, Y1 = (float)y1;
    Render.Line(X0, Y0, X1, Y0, 1, 1, 1);
    Render.Line(X1, Y0, X1, Y1, 1, 1, 1);
    Render.Line(X0, Y1, X1, Y1, 1, 1, 1);
    Render.Line(X0, Y0, X0, Y1, 1, 1, 1);
    // An empty outline still gets its rectangle, while the tags stay as they were.
    if (SHAPING.count == 0) return;
    // The drag may run either way: x0 = 300 and x1 = 100 give xa = 100 and xb = 300.
    const float xa = std::min(X0, X1), xb = std::max(X0, X1), ya = std::min(Y0, Y1), yb = std::max(Y0, Y1);
    int i = 0;
    for (const CElement<CVector>* e = SHAPING.first; e && i < 4096; e = e->next, i++) {
        float x, y;
        windowPoint(e->data, &x, &y);
        // Each call overwrites the tag, so points outside are untagged; a rectangle without width
        // or height untags all it visits, as the comparisons are strict.
        tags_shaping[i] = xa < x && x < xb && ya < y && y < yb ? 1 : 0;
    }
}
