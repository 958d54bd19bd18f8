/*
 * Gives scripts access to shared intersection registers, object tags and per-texture collision
 * flags, and computes a smooth height from sixteen values. The getters only copy what the
 * registers hold at the call, so their answers are those of the last write. The two height
 * functions differ only in the easing factor they pass to one common routine.
 */
#include "scriptlib/script_queries.h"

#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <algorithm>
#include <cmath>

CVector script_vpointI = {0.0f, 0.0f, 0.0f}, script_vnormalI = {0.0f, 0.0f, 0.0f}, script_vresultI = {0.0f, 0.0f, 0.0f};
float script_vtI = 0.0f;
int script_vfaceI = -1, script_vaddedI = -1, script_vworldI = -1;
float RAYON_MINIMAL_COLLIDE = 3.0f;

namespace {

// The scale is 1 / 0.333. The last band is slightly wider, so a fraction of 1 gives 0.334 *
// 3.003003 = 1.003, which band clamps to 1.
constexpr float BAND1 = 0.333f, BAND2 = 0.666f, BAND_SCALE = 3.003003f;

float component(const CVector4& q, int c) { return c == 0 ? q.x : c == 1 ? q.y : c == 2 ? q.z : q.w; }

// The band (0, 1 or 2) of a fraction and the clamped fraction within it.
int band(float f, float* within) {
    // A fraction of 0.5 falls in band 1, about 0.5015 of the way through. Fractions below 0 or
    // above 1 end at the outer edge, so points outside the box take the border height.
    const int k = f < BAND1 ? 0 : f < BAND2 ? 1 : 2;
    const float start = k == 0 ? 0.0f : k == 1 ? BAND1 : BAND2;
    *within = std::min(1.0f, std::max(0.0f, (f - start) * BAND_SCALE));
    return k;
}

// Rows follow z and the components of each row follow x, forming a 4 by 4 grid. The bands stop at
// 2, so r + 1 and c + 1 stay within it. The four surrounding values are blended along z, then
// along x.
float height(CVector p, float keof, CVector mini, CVector bound, const CVector4* rows[4]) {
    float t, s;
    // A box of no size on an axis has the fraction 0 there (no division by zero).
    const int r = band(bound.z != 0.0f ? (p.z - mini.z) / bound.z : 0.0f, &t);
    const int c = band(bound.x != 0.0f ? (p.x - mini.x) / bound.x : 0.0f, &s);
    if (keof != 0.0f) {
        const float twoPi = 6.2831855f;
        // The sine is 0 at 0, 0.5 and 1, so band edges stay put and neighbours still meet. With
        // keof = 0.1, t = 0.25 becomes 0.15.
        t -= keof * std::sin(twoPi * t);
        s -= keof * std::sin(twoPi * s);
    }
    const CVector4& low = *rows[r];
    const CVector4& high = *rows[r + 1];
    const float a = component(low, c) + (component(high, c) - component(low, c)) * t;
    const float b = component(low, c + 1) + (component(high, c + 1) - component(low, c + 1)) * t;
    return a + (b - a) * s;
}

int intoVector(const Variable& v, const CVector& from) {
    if (v.floatData) {
        v.floatData[0] = from.x;
        v.floatData[1] = from.y;
        v.floatData[2] = from.z;
    }
    return 0;
}

int setTag(const char* fn, Variable* a, bool world) {
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    const int count = z ? (world ? z->NbWorldObjects : z->NbAddedObjects) : 0;
    // Without a scene the count is 0, so every index is refused with the error.
    if (n < 0 || n >= count)
        return ScriptRuntimeError(fn, world ? "Number of -World Objects- is overpassed." : "Number of -Additionnals- is overpassed.");
    (world ? z->WorldTags : z->AddedTags)[n] = a[1].intValue;
    return 0;
}

}  // namespace

float height_translates(CVector p, CVector mini, CVector, CVector bound, const CVector4& q0, const CVector4& q1,
                        const CVector4& q2, const CVector4& q3) {
    const CVector4* rows[4] = {&q0, &q1, &q2, &q3};
    return height(p, 0.0f, mini, bound, rows);
}

float height_translates_sin(CVector p, float keof, CVector mini, CVector, CVector bound, const CVector4& q0,
                            const CVector4& q1, const CVector4& q2, const CVector4& q3) {
    const CVector4* rows[4] = {&q0, &q1, &q2, &q3};
    return height(p, keof, mini, bound, rows);
}

int script_minimal_collide(Variable* a) {
    // A negative radius restores the default 3; 0 is accepted as given.
    RAYON_MINIMAL_COLLIDE = a[0].floatValue < 0.0f ? 3.0f : a[0].floatValue;
    return 0;
}

int script_point_i(Variable* a) { return intoVector(a[0], script_vpointI); }
int script_normal_i(Variable* a) { return intoVector(a[0], script_vnormalI); }
int script_result_i(Variable* a) { return intoVector(a[0], script_vresultI); }
int script_face_i(Variable*) { return script_vfaceI; }
int script_world_i(Variable*) { return script_vworldI; }
int script_added_i(Variable*) { return script_vaddedI; }

int script_set_tag_world(Variable* a) { return setTag("setTagWorld", a, true); }
int script_set_tag_added(Variable* a) { return setTag("setTagAdded", a, false); }

int script_set_textures_test(Variable* a) {
    const int nt = a[0].intValue;
    ZOR* z = ActualScene;
    // A texture number out of range is ignored without an error, unlike a bad tag index.
    if (z && z->TextureCollision && nt >= 0 && nt < SCENE_OBJECTS) z->TextureCollision[nt] = a[1].intValue;
    return 0;
}
