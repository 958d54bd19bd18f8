// The shadow filters of the soft and spot texts, written as pixel functions of the effect language
// ([PSFUNCTIONS]): the one-map filter, its directional form, the four-map filter and the spot
// filter (the one-map form of the four-map filter).
#include "effects/filters.h"

#include <string>

static std::string U(int unit) { return std::to_string(unit); }

// The hard test of one map: 1 when the point lies behind the stored depth, 0 outside the map.
static std::string HardTest(const std::string& suffix, int unit) {
    return "\t\tfloat calcshadow" + suffix + "(vec4 pos,float zval)\n\t\t{\n\t\t\ts = sample(" + U(unit) +
           ",pos.xy);\n\t\t\ts = RGBToValue(s);\n\t\t\ttmp.x = zval - s.x;\n\t\t\ttmp = cmp(tmp.r,psone,pszero);\n"
           "\t\t\ttmp.x = BoundsViewAffect(pos);\n\t\t\ttmp.x;\n\t\t};\n";
}

static std::string DepthRead(const std::string& suffix, int unit) {
    return "\t\tfloat calcshadowdist" + suffix + "(vec4 pos)\n\t\t{\n\t\t\ts = sample(" + U(unit) +
           ",pos.xy);\n\t\t\ts = RGBToValue(s);\n\t\t\ts.x;\n\t\t};\n";
}

// One tap of the one-map rings at (dx, dy) (each "+dc", "-dc" or "0"): res.y counts 1 when zval is
// at or behind the tap's stored depth, 0 outside the map; the stored depths are summed in res.z.
static std::string RingTap(int unit, const char* dx, const char* dy) {
    std::string t = "\t\t\tp = pos;\n";
    if (dx[0] != '0') t += std::string("\t\t\tp.x = pos.x ") + (dx[0] == '+' ? "+" : "-") + " dc;\n";
    if (dy[0] != '0') t += std::string("\t\t\tp.y = pos.y ") + (dy[0] == '+' ? "+" : "-") + " dc;\n";
    return t + "\t\t\ts = sample(" + U(unit) + ",p.xy);\n\t\t\ts = RGBToValue(s);\n\t\t\tres.z = res.z + s.x;\n" +
           "\t\t\tres.y = zval - s.x;\n\t\t\tres.y = cmp(res.y,1.0,0.0);\n\t\t\tres.y = BoundsViewAffect(p);\n" +
           "\t\t\tres.x = res.x + res.y;\n";
}

// A ring of four taps of the one-map filter; the directional form adds the mean-depth test.
static std::string Ring(const std::string& name, int unit, bool diagonal, bool directional, bool boundsOnMean) {
    std::string t = "\t\tfloat " + name + "(vec4 pos,float zval,float dc" + (directional ? ",float zz" : "") +
                    ")\n\t\t{\n\t\t\tres = pszero;\n";
    if (diagonal) {
        t += RingTap(unit, "+", "+") + RingTap(unit, "+", "-") + RingTap(unit, "-", "+") + RingTap(unit, "-", "-");
    } else {
        t += RingTap(unit, "0", "+") + RingTap(unit, "0", "-") + RingTap(unit, "+", "0") + RingTap(unit, "-", "0");
    }
    if (directional) {
        t += "\t\t\tarte.x = res.z * 0.25;\n\t\t\tarte.x = zval - arte.x;\n\t\t\tarte = cmp(arte.x,psone,pszero);\n";
        if (boundsOnMean) t += "\t\t\tarte.x = BoundsViewAffect(pos);\n";
        t += "\t\t\tif (zz>0.5) arte.x = 1.0;\n\t\t\tif (arte.x<0.1) res.x = 0.0;\n";
    }
    t += "\t\t\tif (pos.x<0.05) res.x = 0.0;\n\t\t\tif (pos.y<0.05) res.x = 0.0;\n"
         "\t\t\tif (pos.x>0.95) res.x = 0.0;\n\t\t\tif (pos.y>0.95) res.x = 0.0;\n\t\t\tres.x;\n\t\t};\n";
    return t;
}

std::string OneMapFilter(int unit, bool directional) {
    std::string t = HardTest("", unit) + DepthRead("", unit) + Ring("calcshadowpoint", unit, true, directional, false) +
                    Ring("calcshadowpointB", unit, false, directional, true);
    const char* zz = directional ? ",c.x" : "";
    t += "\t\tfloat calcshadowsoft(vec4 pos,float zval,float blur)\n\t\t{\n"
         "\t\t\tg.x = calcshadowdist(pos);\n\t\t\tg.x = zval - g.x;\n"
         "\t\t\tc = cmp(g.x,psone,pszero);\n\t\t\tc.x = BoundsViewAffect(pos);\n"
         "\t\t\tS.x = 3.0 * c.x;\n"
         "\t\t\te.x = 2000.0 * g.x;\n\t\t\tb.x = 1.0;\n\t\t\tb.x = BoundsViewAffect(pos);\n\t\t\te.x = e.x * b.x;\n"
         "\t\t\tif (e.x<0.0) e.x = 1.0;\n"
         "\t\t\tsp.x = zval * zval;\n\t\t\tsp.x = sp.x * blur;\n\t\t\tsp.x = sp.x * e.x;\n"
         "\t\t\tdc.x = 0.0005 * sp.x;\n\t\t\tr.x = calcshadowpoint(pos,zval,dc.x" + std::string(zz) + ");\n"
         "\t\t\tS.x = S.x + 1.5 * r.x;\n"
         "\t\t\tdc.x = 0.0009 * sp.x;\n\t\t\tr.x = calcshadowpointB(pos,zval,dc.x" + zz + ");\n"
         "\t\t\tS.x = S.x + 1.0 * r.x;\n"
         "\t\t\tdc.x = 0.0013 * sp.x;\n\t\t\tr.x = calcshadowpoint(pos,zval,dc.x" + zz + ");\n"
         "\t\t\tS.x = S.x + 1.0 * r.x;\n"
         "\t\t\tS.x = 1.0 - S.x * 0.04762;\n\t\t\tS.x;\n\t\t};\n";
    return t;
}

// The ring of the four-map filter: the hard test at the four diagonal taps.
static std::string FourRing(const std::string& k) {
    std::string t = "\t\tfloat calcshadowpoint" + k + "(vec4 pos,float zval,float dc)\n\t\t{\n\t\t\tp = pos;\n";
    const char* xs[4] = {"+", "+", "-", "-"};
    const char* ys[4] = {"+", "-", "+", "-"};
    for (int i = 0; i < 4; i++) {
        t += std::string("\t\t\tp.x = pos.x ") + xs[i] + " dc;\n\t\t\tp.y = pos.y " + ys[i] + " dc;\n";
        t += "\t\t\tq.x = calcshadow" + k + "(p,zval);\n";
        t += i == 0 ? "\t\t\tres.x = q.x;\n" : "\t\t\tres.x = res.x + q.x;\n";
    }
    return t + "\t\t\tres.x;\n\t\t};\n";
}

static std::string FourSoft(const std::string& k) {
    return "\t\tfloat calcshadowsoft" + k + "(vec4 pos,float zval)\n\t\t{\n"
           "\t\t\tg.x = calcshadowdist" + k + "(pos);\n\t\t\tg.x = zval - g.x;\n"
           "\t\t\tc = cmp(g.x,psone,pszero);\n\t\t\tc.x = BoundsViewAffect(pos);\n"
           "\t\t\te.x = 100.0 * g.x;\n\t\t\tif (e.x<0.0) e.x = 1.0;\n"
           "\t\t\tsp.x = pos.w * e.x;\n\t\t\tdc.x = 0.0025 * sp.x;\n"
           "\t\t\tr.x = calcshadowpoint" + k + "(pos,zval,dc.x);\n"
           "\t\t\tS.x = c.x + 2.0 * r.x;\n\t\t\tS.x = 1.0 - 0.11111 * S.x;\n\t\t\tS.x;\n\t\t};\n";
}

std::string FourMapFilter(int firstUnit) {
    std::string t;
    for (int k = 1; k <= 4; k++) t += HardTest(std::to_string(k), firstUnit + k - 1);
    for (int k = 1; k <= 4; k++) t += DepthRead(std::to_string(k), firstUnit + k - 1);
    for (int k = 1; k <= 4; k++) t += FourRing(std::to_string(k));
    for (int k = 1; k <= 4; k++) t += FourSoft(std::to_string(k));
    return t;
}

std::string SpotFilter() { return HardTest("", 2) + DepthRead("", 2) + FourRing("") + FourSoft(""); }
