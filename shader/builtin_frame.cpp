// Quarter grids; tangent frames and displacement; shadow coordinates, shadow-map tests, bounds and
// the secondary render surface.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/str.h"
#include "shader/builtins.h"

using namespace vpt;

namespace {

// Arguments split into exactly `count` pieces and resolved by var; false for a parameters error.
bool resolved(VpCall& c, int count, char (*o)[64]) {
    // The array p holds eight pieces, so count may not exceed 8, and callers declare o with eight
    // rows to match. Empty argument text is refused before splitting.
    std::string text = args(c), p[8];
    if (text.empty() || pieces(text, p, 8) != count) return false;
    for (int i = 0; i < count; i++) put(o[i], c.vp->var(p[i].c_str(), 0));
    return true;
}

// Fresh temporaries named "r%d"; false when no register is free.
bool temps(VpCall& c, int count, char (*t)[16]) {
    // Names obtained before a failure stay written in t, but callers return "" at once and do not
    // use them.
    for (int i = 0; i < count; i++) {
        int n = temp(c);
        if (n < 0) return false;
        snprintf(t[i], 16, "r%d", n);
    }
    return true;
}

// Emits shader code for a smooth lookup in a 4x4 grid: the last four arguments are rows, and the
// x, y, z, w of each are its columns. The two coordinates pick one of nine cells and the four
// corners around it are blended. The eased form takes one more argument, K, between the
// coordinates and the rows.
const char* quarter_interpolate(VpCall& c, bool eased) {
    char o[8][64], t[1][16];
    int count = eased ? 7 : 6;
    if (!resolved(c, count, o)) return call_fail(c);
    if (!temps(c, 1, t)) return "";
    // One value: into the destination's first component when it has no mask.
    const char* D = into(c, 1);
    const char* U = o[0];
    const char* V = o[1];
    const char* K = eased ? o[2] : nullptr;
    // Counting from the end finds the rows in both forms: o[3] to o[6] with seven arguments, o[2]
    // to o[5] with six.
    const char* rows[4] = {o[count - 4], o[count - 3], o[count - 2], o[count - 1]};
    const char* T = t[0];
    static const char* const OPEN[3] = {"if (%s < 0.333)", "if ((%s >= 0.333)&&(%s < 0.666))", "if (%s >= 0.666)"};
    // The last third is divided by 0.334 because it runs from 0.666 to 1.0, so the local
    // coordinate reaches exactly 1 at the far edge. A V of 0.5 falls in the middle third and gives
    // (0.5-0.333)/0.333, about 0.50.
    static const char* const LOCAL[3] = {"%s.%c = (%s)/0.333", "%s.%c = (%s-0.333)/0.333", "%s.%c = (%s-0.666)/0.334"};
    static const char COLUMNS[4] = {'x', 'y', 'z', 'w'};
    for (int v = 0; v < 3; v++) {
        // V is passed twice because the middle test names it twice; the first and last tests use
        // one and ignore the other.
        emit2(c, OPEN[v], V, V);
        emit2(c, "{");
        emit(c, LOCAL[v], T, 'y', V);
        // The sine is zero at local 0 and 1, so easing leaves the cell edges where they were and
        // neighbouring cells still meet. With K at 1/6.2831853 the slope at both edges becomes
        // zero.
        if (eased) emit(c, "%s.y = %s.y - %s*sin(%s.y * 6.2831853)", T, T, K, T);
        const char* P = rows[v];
        const char* Q = rows[v + 1];
        for (int u = 0; u < 3; u++) {
            emit2(c, OPEN[u], U, U);
            emit2(c, "{");
            emit(c, LOCAL[u], T, 'x', U);
            if (eased) emit(c, "%s.x = %s.x - %s*sin(%s.x * 6.2831853)", T, T, K, T);
            char c0 = COLUMNS[u], c1 = COLUMNS[u + 1];
            // T.z is the left column blended between rows P and Q, T.w the right column. They
            // share T with the local coordinates in x and y, which must survive until the final
            // blend into D.
            emit(c, "%s.z = %s.%c + %s.y*(%s.%c - %s.%c)", T, P, c0, T, Q, c0, P, c0);
            emit(c, "%s.w = %s.%c + %s.y*(%s.%c - %s.%c)", T, P, c1, T, Q, c1, P, c1);
            emit(c, "%s = %s.z + %s.x*(%s.w - %s.z)", D, T, T, T, T);
            emit2(c, "}");
        }
        emit2(c, "}");
    }
    return D;
}

// Compares a depth with one stored in a map, working in T.x, then corrects the result near the
// map's border. The sampling and the border step are source statements handed back to vp->compile
// instead of being emitted directly.
const char* shadow_test(VpCall& c, bool integrate) {
    CVertexProgram* vp = c.vp;
    std::string text = args(c), p[8];
    if (text.empty() || pieces(text, p, 8) != 3) return call_fail(c);
    char C[64], Z[64], t[1][16];
    put(C, vp->var(p[0].c_str(), 0));
    put(Z, vp->var(p[1].c_str(), 0));
    if (!temps(c, 1, t)) return "";
    const char* T = t[0];
    int threshold = vp->statement_register_mark;
    char statement[512];
    // The third argument goes in as written, not resolved by var, because the sample statement is
    // itself compiled from source text.
    snprintf(statement, sizeof(statement), "sample(%s,%s.xy)", p[2].c_str(), C);
    vp->compile(statement, T, c.list);
    vp->close_temp_register(threshold);
    // Joins four channels into one depth, with w the coarsest and x the finest. For example (0, 0,
    // 0.5, 0.25) gives 0.25 + 0.5/256, about 0.25195.
    emit(c, "%s.x = dot(%s , vec4(1.0/(256.0*256.0*256.0), 1.0/(256.0*256.0), 1.0/256.0, 1.0))", T, T);
    // The two forms are opposites: a depth at or beyond the stored one gives 0 when integrating
    // and 1 otherwise. A depth of 0.6 against a stored 0.5 therefore gives 0 or 1.
    emit(c, integrate ? "%s.x = ( %s >= %s.x ) ? 0.0 : 1.0" : "%s.x = ( %s >= %s.x ) ? 1.0 : 0.0", T, Z, T);
    // This must follow the comparison, since the bounds built-ins overwrite T.x outside the map
    // and leave it alone inside. Outside, the result becomes 1 when integrating and 0 otherwise,
    // the same as for a depth nearer than the stored one.
    snprintf(statement, sizeof(statement), integrate ? "BoundsViewIntegrate(%s)" : "BoundsViewAffect(%s)", C);
    std::string tx = std::string(T) + ".x";
    vp->compile(statement, tx.c_str(), c.list);
    vp->close_temp_register(threshold);
    const char* D = into(c, 1);
    emit(c, "%s = %s.x", D, T);
    return D;
}

void borders(VpCall& c, const char* C, const char* assign, const char* target) {
    static const char* const TESTS[5] = {"if (%s.x < %s)", "if (%s.y < %s)", "if (%s.x > %s)", "if (%s.y > %s)",
                                         "if (%s.z < %s)"};
    static const char* const LIMITS[5] = {"0.001", "0.001", "0.999", "0.999", "0.001"};
    for (int i = 0; i < 5; i++) {
        emit2(c, TESTS[i], C, LIMITS[i]);
        emit2(c, "{");
        emit(c, assign, target);
        emit2(c, "}");
    }
}

// The one operand of the bounds built-ins (temporary without the destination's suffix) and of
// ScaleToSecondary (with it); false for a parameters error.
bool single(VpCall& c, char* o, bool narrowed) {
    std::string text = args(c);
    if (text.empty()) return false;
    put(o, operand(c, text, c.W[2], narrowed));
    return true;
}

// The destination must hold a value beforehand, because nothing is written for a point within the
// limits.
const char* bounds(VpCall& c, bool integrate) {
    char C[64];
    if (!single(c, C, false)) return call_fail(c);
    // The destination is overwritten, every component it names, only outside the bounds.
    std::string assign = "%s = " + spread(c.vp, c.dest, integrate ? "1.0" : "0.0");
    borders(c, C, assign.c_str(), c.dest);
    return c.dest;
}

}  // namespace

namespace vpb {

const char* QuarterInterpolateSin(VpCall& c) { return quarter_interpolate(c, true); }
const char* QuarterInterpolate(VpCall& c) { return quarter_interpolate(c, false); }

// Picks one entry of a 4x4 grid without blending: arguments 2 to 5 are the rows, their components
// the columns. The coordinates (0.5, 0.1) select z of the first row. Values below 0 fall into the
// first quarter and values above 1 into the last.
const char* Quarter(VpCall& c) {
    char o[8][64];
    if (!resolved(c, 6, o)) return call_fail(c);
    const char* D = into(c, 1);
    static const char* const OPEN[4] = {"if (%s < 0.25)", "if ((%s >= 0.25)&&(%s < 0.5))",
                                        "if ((%s >= 0.5)&&(%s < 0.75))", "if (%s >= 0.75)"};
    static const char COLUMNS[4] = {'x', 'y', 'z', 'w'};
    for (int v = 0; v < 4; v++) {
        emit2(c, OPEN[v], o[1], o[1]);
        emit2(c, "{");
        for (int u = 0; u < 4; u++) {
            emit2(c, OPEN[u], o[0], o[0]);
            emit2(c, "{");
            emit(c, "%s = %s.%c", D, o[2 + v], COLUMNS[u]);
            emit2(c, "}");
        }
        emit2(c, "}");
    }
    return D;
}

// Builds two directions perpendicular to the normal N and writes the dot products of U with them
// and with N to x, y and z of the destination.
const char* RelativeToNormal(VpCall& c) {
    char o[8][64], t[2][16];
    if (!resolved(c, 2, o)) return call_fail(c);
    // The vector turned into the frame is a whole one.
    if (c.vp->numberswz(o[0]) != 4) return fail(c);
    if (!temps(c, 2, t)) return "";
    const char *U = o[0], *N = o[1], *T1 = t[0], *T2 = t[1], *D = c.dest;
    // Both candidates are perpendicular to N, but either can vanish, so the longer is kept in T2.
    // For N = (0,1,0) the first is zero and the second is (1,0,0), which wins; for N = (0,0,1) the
    // first is (1,0,0) and stays.
    emit(c, "%s.xyz = vec3( %s.z, 0.0, -%s.x)", T2, N, N);
    emit(c, "%s.xyz = vec3( %s.y, -%s.x, 0.0)", T1, N, N);
    emit(c, "if ( length(%s.xyz) < length(%s.xyz) )", T2, T1);
    emit(c, "{");
    emit(c, "%s.xyz=%s.xyz", T2, T1);
    emit(c, "}");
    // normalize works on the whole vec4 here, so w has to be cleared first or it would count in
    // the length.
    emit(c, "%s.w = 0.0", T2);
    emit(c, "%s = normalize( %s )", T2, T2);
    emit(c, "%s.x = dot(%s,%s)", D, U, T2);
    emit(c, "%s.xyz = cross( %s.xyz , %s.xyz )", T1, N, T2);
    emit(c, "%s.w = 0.0", T1);
    emit(c, "%s.y = dot(%s,%s)", D, U, T1);
    emit(c, "%s.z = dot(%s,%s)", D, U, N);
    emit(c, "%s.w = 0.0", D);
    return c.dest;
}

// The destination first holds the unit vector from the first argument to the second, then is read
// back in the second line, so the two lines cannot be swapped.
const char* NormalReflection(VpCall& c) {
    char o[8][64];
    if (!resolved(c, 3, o)) return call_fail(c);
    char* ops[3] = {o[0], o[1], o[2]};
    const char* d = into(c, same_width(c, ops, 3));
    emit(c, "%s = normalize( %s - %s )", d, o[1], o[0]);
    emit(c, "%s = normalize( 2.0 * %s - %s )", d, o[2], d);
    return d;
}

// Expresses the unit direction from Pos to Eye in a frame around N, with the share along N in z.
// Unlike RelativeToNormal, it chooses the tangent by how close N lies to the y axis.
const char* EyePositionRelative(VpCall& c) {
    char o[8][64], t[3][16];
    if (!resolved(c, 3, o)) return call_fail(c);
    // The eye and the position are whole points.
    if (c.vp->numberswz(o[0]) != 4 || c.vp->numberswz(o[1]) != 4) return fail(c);
    if (!temps(c, 3, t)) return "";
    const char *Eye = o[0], *Pos = o[1], *N = o[2], *T1 = t[0], *T2 = t[1], *T3 = t[2], *D = c.dest;
    emit(c, "%s = vec4(-%s.z,0.0,%s.x,0.0)", T1, N, N);
    emit(c, "%s = vec4(%s.y,-%s.x,0.0,0.0)", T2, N, N);
    // These lines work out 1 - |N.y| in T3.x. For N = (0,1,0), x goes from -1 to 1 to 0, which is
    // below 0.025, so T1 takes the second candidate (1,0,0,0) in place of its own zero vector.
    emit(c, "%s.xy = vec2(-%s.y,%s.y)", T3, N, N);
    emit(c, "if ( %s.x < 0.0 ) %s.x = %s.y;", T3, T3, T3);
    emit(c, "%s.x = 1.0 - %s.x", T3, T3);
    emit(c, "if ( %s.x < 0.025 ) %s = %s;", T3, T1, T2);
    // T2 is reused for the second tangent, so this must come after T1 has had its chance to copy
    // the old T2. T3 is likewise free for the eye direction from here on.
    emit(c, "%s.xyz = cross( %s.xyz , %s.xyz )", T2, N, T1);
    emit(c, "%s = normalize( %s - %s )", T3, Eye, Pos);
    emit(c, "%s.z = dot(%s.xyz , %s.xyz)", D, T3, N);
    emit(c, "%s.x = dot(%s.xyz , %s.xyz)", D, T3, T1);
    emit(c, "%s.y = dot(%s.xyz , %s.xyz)", D, T3, T2);
    emit(c, "%s.w = 0.0", D);
    return c.dest;
}

// A height of 0 to 1 in the alpha becomes a factor of -0.04 to 0.04, with 0.5 giving no shift;
// that factor scales the xy of the second argument.
const char* DisplacementOffset(VpCall& c) {
    char o[8][64], t[1][16];
    if (!resolved(c, 2, o)) return call_fail(c);
    if (!temps(c, 1, t)) return "";
    emit(c, "%s.a = 0.08 * (%s.a - 0.5)", t[0], o[0]);
    emit(c, "%s.xy = %s.aa * %s.xy", c.dest, t[0], o[1]);
    return c.dest;
}

// Uses the same factor as DisplacementOffset but changes the coordinates already in the
// destination, adding in x and subtracting in y.
const char* AddDisplacementOffset(VpCall& c) {
    char o[8][64], t[1][16];
    if (!resolved(c, 2, o)) return call_fail(c);
    if (!temps(c, 1, t)) return "";
    emit(c, "%s.a = 0.08 * (%s.a - 0.5)", t[0], o[0]);
    emit(c, "%s.x += %s.a * %s.x", c.dest, t[0], o[1]);
    emit(c, "%s.y -= %s.a * %s.y", c.dest, t[0], o[1]);
    return c.dest;
}

// Divides xy by w, then maps -1..1 to 0..1, so -1 becomes 0 and 0 becomes 0.5. Components z and w
// of the destination are not written.
const char* ProcessShadowCoord(VpCall& c) {
    char o[8][64], t[1][16];
    if (!resolved(c, 1, o)) return call_fail(c);
    if (!temps(c, 1, t)) return "";
    emit(c, "%s.w = 1.0 / %s.w", t[0], o[0]);
    emit(c, "%s.xy = %s.xy * %s.ww", c.dest, o[0], t[0]);
    emit(c, "%s.xy = vec2(0.5,0.5) + vec2(0.5,0.5) * %s.xy", c.dest, c.dest);
    return c.dest;
}

const char* CalculateShadowMappingIntegrate(VpCall& c) { return shadow_test(c, true); }
const char* CalculateShadowMapping(VpCall& c) { return shadow_test(c, false); }
const char* BoundsViewIntegrate(VpCall& c) { return bounds(c, true); }
const char* BoundsViewAffect(VpCall& c) { return bounds(c, false); }

// Writes 1 first and then 0 outside the limits, so unlike BoundsViewAffect it does not need an
// earlier value in the destination.
const char* BoundsView(VpCall& c) {
    char C[64];
    if (!single(c, C, false)) return call_fail(c);
    if (has_dot(c.dest)) {
        emit(c, "%s = 1.0", c.dest);
        borders(c, C, "%s = 0.0", c.dest);
    } else {
        // Without a mask the value goes to w (the alpha of a colour).
        const char* w = vp_string((std::string(c.dest) + ".w").c_str());
        emit(c, "%s = 1.0", w);
        borders(c, C, "%s = 0.0", w);
        return w;
    }
    return c.dest;
}

// Maps -1..1 to 0..1 on two components. An operand with a selection is fitted to two components
// and goes to d; one without gets .xy on both sides.
const char* ScaleToSecondary(VpCall& c) {
    char C[64];
    if (!single(c, C, true)) return call_fail(c);
    const char* d = into(c, 2);
    if (has_dot(C)) put(C, fit(c.vp, C, 2));
    if (has_dot(C)) emit(c, "%s = vec2(0.5,0.5) + vec2(0.5,0.5) * %s", d, C);
    else emit(c, "%s.xy = vec2(0.5,0.5) + vec2(0.5,0.5) * %s.xy", c.dest, C);
    return has_dot(C) ? d : c.dest;
}

const char* SecondarySign(VpCall& c) {
    static const char* const VALUE[5] = {"vec4(1.0,1.0,1.0,1.0)", "1.0", "vec2(1.0,1.0)", "vec3(1.0,1.0,1.0)",
                                         "vec4(1.0,1.0,1.0,1.0)"};
    // The count of selected letters indexes VALUE, and 0 stands for a destination without a mask,
    // which takes a whole vec4.
    int n = 0;
    if (has_dot(c.dest)) {
        n = (int)swizzle_of(c.dest).size();
        // A selection of no letter or of more than four has no value.
        if (n < 1 || n > 4) return fail(c);
    }
    emit(c, "%s = %s", c.dest, VALUE[n]);
    return c.dest;
}

// Combines two operands into one pair with the second negated, so 0.25 and 0.5 give (0.25, -0.5).
const char* DecalMappingSecondary(VpCall& c) {
    std::string text = args(c), a, b;
    if (text.empty() || !split2(text, &a, &b)) return fail(c);
    char ao[64], bo[64];
    put(ao, operand(c, a, c.W[2], true));
    put(bo, operand(c, b, c.W[3], true));
    const char* d = into(c, 2);
    emit(c, "%s = vec2( %s , -%s )", d, ao, bo);
    return d;
}

}  // namespace vpb
