// The shaping outline.
#include "modelling/shaping.h"

#include "core/framestate.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstring>

CList<CVector> SHAPING;
int tags_shaping[4096];
CVector PointerShaping = {0, 0, 0};
int SELECTSHAPE = -1;
int TOGGLE_SELECTSHAPE = 0;

void ResetShapping() { std::memset(tags_shaping, 0, sizeof tags_shaping); }

void InitShaping()
{
    SHAPING.Free();
    const float a = 0.17453294f;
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
    const float step = fast ? 0.5f : 0.05f, angle = fast ? 0.17453292f : 0.017453292f;
    if (SHAPING.count == 0 || code < 0 || code > 17) return;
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
        if (TOGGLE_SELECTSHAPE && !(i < 4096 && tags_shaping[i])) continue;
        CVector& p = e->data;
        switch (code) {
        case 0: p.x -= step; break;
        case 1: p.x += step; break;
        case 2: p.y -= step; break;
        case 3: p.y += step; break;
        case 4: p.z -= step; break;
        case 5: p.z += step; break;
        default: p = vadd(vmulPoint(vsub(p, c), m), c); break;
        }
    }
}
