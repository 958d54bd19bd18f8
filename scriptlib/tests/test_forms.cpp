// 2D forms: the shape builders point for point, subdivision, clean-up, rotation and group
// deletion; union, subtraction and concatenation on the cases that show their rules, and their
// areas against an independent measure over random convex pairs and libcgal-demo's glyph outlines;
// the form built-ins and the triangle built-ins through scripts; greedy Delaunay triangles keep
// their circles empty on random point sets; the backup file; forms into scene objects (counts and
// placements of the sweeps and extrusions, their refusals, closed meshes once welded over random
// forms and paths, the profiles, the shaping outline).
#include "animation/keyframes.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "scene/zor.h"
#include "scriptlib/form.h"
#include "scriptlib/script_forms.h"
#include "scriptlib/tests/scriptruns.h"
#include "script/fonction.h"
#include "textures/bumpmaps.h"
#include "core/framestate.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

struct P2 {
    double x, y;
};

std::vector<P2> pointsOf(const CForm& f) {
    std::vector<P2> p;
    for (int i = 0; i < f.nb; i++) p.push_back({f.pt[i].x + f.pos.x, f.pt[i].y + f.pos.y});
    return p;
}

CForm formOf(const std::vector<P2>& p) {
    CForm f;
    f.nb = (int)p.size();
    for (int i = 0; i < f.nb; i++) f.pt[i].Init((float)p[i].x, (float)p[i].y);
    return f;
}

double signedArea(const std::vector<P2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const P2& u = p[i];
        const P2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5 * a;
}

double perimeter(const std::vector<P2>& p) {
    double l = 0;
    for (size_t i = 0; i < p.size(); i++) l += std::hypot(p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].y - p[i].y);
    return l;
}

bool insideOf(const std::vector<P2>& poly, P2 q) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2 &a = poly[i], &b = poly[j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// The pieces of a's outline inside (or outside) b, split where they cross b's sides: their
// contribution to the area integral x dy - y dx, and their length.
void boundaryIn(const std::vector<P2>& a, const std::vector<P2>& b, bool wantInside, double* integral, double* length) {
    *integral = 0;
    *length = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const P2 p = a[i], q = a[(i + 1) % a.size()];
        std::vector<double> ts = {0.0, 1.0};
        for (size_t j = 0; j < b.size(); j++) {
            const P2 r = b[j], s = b[(j + 1) % b.size()];
            const double dx = q.x - p.x, dy = q.y - p.y, ex = s.x - r.x, ey = s.y - r.y;
            const double den = dx * ey - dy * ex;
            if (std::fabs(den) < 1e-15) continue;
            const double t = ((r.x - p.x) * ey - (r.y - p.y) * ex) / den;
            const double u = ((r.x - p.x) * dy - (r.y - p.y) * dx) / den;
            if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
        }
        std::sort(ts.begin(), ts.end());
        for (size_t k = 0; k + 1 < ts.size(); k++) {
            const P2 u = {p.x + ts[k] * (q.x - p.x), p.y + ts[k] * (q.y - p.y)};
            const P2 v = {p.x + ts[k + 1] * (q.x - p.x), p.y + ts[k + 1] * (q.y - p.y)};
            if (insideOf(b, {(u.x + v.x) / 2, (u.y + v.y) / 2}) != wantInside) continue;
            *integral += 0.5 * (u.x * v.y - v.x * u.y);
            *length += std::hypot(v.x - u.x, v.y - u.y);
        }
    }
}

// The union's and the difference's true area and boundary length (counter-clockwise a and b).
struct Expected {
    double unionArea, unionLength, differenceArea, differenceLength;
};
Expected expectedOf(const std::vector<P2>& a, const std::vector<P2>& b) {
    double aOut, aOutLen, bOut, bOutLen, aIn, aInLen, bIn, bInLen;
    boundaryIn(a, b, false, &aOut, &aOutLen);
    boundaryIn(b, a, false, &bOut, &bOutLen);
    boundaryIn(a, b, true, &aIn, &aInLen);
    boundaryIn(b, a, true, &bIn, &bInLen);
    return {aOut + bOut, aOutLen + bOutLen, aOut - bIn, aOutLen + bInLen};
}

void expectPoints(const CForm& f, const std::vector<P2>& want, float tol = 1e-6f) {
    ASSERT_EQ(f.nb, (int)want.size());
    for (int i = 0; i < f.nb; i++) {
        EXPECT_NEAR(f.pt[i].x, want[i].x, tol) << "point " << i;
        EXPECT_NEAR(f.pt[i].y, want[i].y, tol) << "point " << i;
    }
}

bool hasPoint(const CForm& f, double x, double y) {
    for (int i = 0; i < f.nb; i++)
        if (std::fabs(f.pt[i].x - x) < 1e-5 && std::fabs(f.pt[i].y - y) < 1e-5) return true;
    return false;
}

CForm square(double x0, double y0, double x1, double y1) { return formOf({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

void resetForms() {
    while (Formes.count) FormsDelGroup(0);
    SelectedCF = OldCF = nullptr;
    PARAM_DEF = 16;
    PARAM_MISC = 4;
    PARAM_RAYON = 4.0f;
}

}  // namespace

GTEST_TEST(Forms, BuildersPointForPoint) {
    CForm c;
    c.circle(4.0f, 16);
    ASSERT_EQ(c.nb, 16);
    EXPECT_EQ(c.tag, 0);
    EXPECT_FLOAT_EQ(c.pt[0].x, 4.0f);
    EXPECT_FLOAT_EQ(c.pt[0].y, 0.0f);
    EXPECT_NEAR(c.pt[4].x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c.pt[4].y, 4.0f);
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(std::hypot(c.pt[i].x, c.pt[i].y), 4.0, 1e-5);
        EXPECT_EQ(c.len[i], 1.0f);
    }
    EXPECT_GT(signedArea(pointsOf(c)), 0.0);  // counter-clockwise
    c.circle(1.0f, 5000);
    EXPECT_EQ(c.nb, FORM_MAX_POINTS);
    c.circle(1.0f, -3);
    EXPECT_EQ(c.nb, 0);

    CForm t;
    expectPoints(*t.tri(1.0f), {{0, -0.5}, {0.5, 0.3660254}, {-0.5, 0.3660254}});

    CForm s;
    s.pos.Init(3.0f, 4.0f);
    s.spiral(16, 4, 4.0f);
    ASSERT_EQ(s.nb, 16);
    EXPECT_EQ(s.tag, 1);
    EXPECT_EQ(s.pos.x, 3.0f);  // the builders leave the offset alone
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(std::hypot(s.pt[i].x, s.pt[i].y), (i + 1) * 0.25, 1e-5) << i;
        const double a = i * 8.0 * M_PI / 16.0;
        EXPECT_NEAR(s.pt[i].x, (i + 1) * 0.25 * std::cos(a), 1e-5) << i;
    }

    CForm q;
    q.quad(1.0f, 1.0f);
    CForm d;
    d.subdivise(&q);
    ASSERT_EQ(d.nb, 8);
    EXPECT_EQ(d.tag, 0);
    EXPECT_NEAR(d.pt[0].x, -1.0 / 3, 1e-6);
    EXPECT_NEAR(d.pt[0].y, -1.0, 1e-6);
    EXPECT_NEAR(d.pt[1].x, 1.0 / 3, 1e-6);
    CForm line = formOf({{0, 0}, {3, 0}});
    line.tag = 1;
    d.subdivise(&line);
    EXPECT_EQ(d.tag, 1);
    expectPoints(d, {{1, 0}, {2, 0}});
    d.subdivise(&d);  // its own points
    expectPoints(d, {{4.0 / 3, 0}, {5.0 / 3, 0}}, 1e-5f);
    CForm big;
    big.circle(1.0f, 3000);
    d.subdivise(&big);
    EXPECT_EQ(d.nb, FORM_MAX_POINTS);

    CForm r = formOf({{1, 0}});
    FORM_ROTATE(&r, 90.0f);
    EXPECT_NEAR(r.pt[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.pt[0].y, -1.0f, 1e-6f);
    FORM_SCALE(&r, 2.0f, 3.0f);
    EXPECT_NEAR(r.pt[0].y, -3.0f, 1e-6f);
    CForm v = formOf({{0, 0}, {1, 0}, {2, 0}});
    v.reverse();
    expectPoints(v, {{2, 0}, {1, 0}, {0, 0}});
    v.del(7)->del(-1);
    EXPECT_EQ(v.nb, 3);
    v.del(0);
    expectPoints(v, {{1, 0}, {0, 0}});
}

GTEST_TEST(Forms, CleanUp) {
    const struct {
        std::vector<P2> in;
        std::vector<P2> out;
    } cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},               // mid-side point
        {{{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},               // coincident corners
        {{{0, 0}, {0.001, 0}, {0.002, 0.001}, {0, 0.003}}, {{0, 0.003}}},                            // all within 0.01
        {{{0, 0}, {2, 0}, {2, 2}, {2, 3}, {2, 2.5}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2.5}, {0, 2}}},   // spike tip
    };
    for (const auto& c : cases) {
        CForm f = formOf(c.in);
        f.optimize();
        expectPoints(f, c.out, 1e-3f);
    }
}

GTEST_TEST(Forms, GroupDeletionClampsAndClearsTheSelection) {
    resetForms();
    for (int i = 0; i < 3; i++) Formes.InsertLast()->List.InsertLast()->nb = i + 1;
    FormsDelGroup(5);
    EXPECT_EQ(Formes.count, 3);
    SelectedCF = Formes.Get(0)->List.Get(0);
    OldCF = Formes.Get(2)->List.Get(0);
    FormsDelGroup(-1);
    EXPECT_EQ(Formes.count, 2);
    EXPECT_EQ(SelectedCF, nullptr);
    EXPECT_EQ(Formes.Get(0)->List.Get(0)->nb, 2);
    FormsDelGroup(1);
    EXPECT_EQ(OldCF, nullptr);
    resetForms();
}

GTEST_TEST(FormBooleans, TheSquaresCases) {
    CForm a = square(-1, -1, 1, 1), b = square(0, 0, 2, 2);
    BOOLEAN_ADD = 1;
    Boolean(&a, &b);
    EXPECT_EQ(Result.nb, 8);
    EXPECT_EQ(Result.tag, 0);
    EXPECT_NEAR(signedArea(pointsOf(Result)), 7.0, 1e-5);
    for (P2 p : std::vector<P2>{{-1, -1}, {1, -1}, {-1, 1}, {2, 2}, {2, 0}, {0, 2}, {1, 0}, {0, 1}})
        EXPECT_TRUE(hasPoint(Result, p.x, p.y)) << p.x << " " << p.y;
    for (int i = 0; i < Result.nb; i++) EXPECT_EQ(Result.len[i], 1.0f);

    BOOLEAN_ADD = 0;
    Boolean(&a, &b);
    EXPECT_EQ(Result.nb, 6);
    EXPECT_NEAR(signedArea(pointsOf(Result)), 3.0, 1e-5);  // the L, counter-clockwise
    for (P2 p : std::vector<P2>{{-1, -1}, {1, -1}, {-1, 1}, {1, 0}, {0, 1}, {0, 0}}) EXPECT_TRUE(hasPoint(Result, p.x, p.y));

    // a square minus itself leaves nothing (every side lies on a side of the other running the
    // same way: such sides bound nothing of a subtraction); it was the square turned clockwise
    CForm same = a;
    Boolean(&a, &same);
    EXPECT_EQ(Result.nb, 0);

    // the offsets count: b moved far away is disjoint, and the union is the first square
    BOOLEAN_ADD = 1;
    CForm far = square(0, 0, 2, 2);
    far.pos.Init(10.0f, 0.0f);
    Boolean(&a, &far);
    EXPECT_EQ(Result.nb, 4);
    EXPECT_NEAR(signedArea(pointsOf(Result)), 4.0, 1e-5);
    EXPECT_EQ(Result.pos.x, 0.0f);

    // a larger form covering the first leaves nothing to keep
    BOOLEAN_ADD = 0;
    CForm small = square(-0.5, -0.5, 0.5, 0.5), cover = square(-3, -3, 3, 3);
    Boolean(&small, &cover);
    EXPECT_EQ(Result.nb, 0);

    // an empty operand
    CForm empty;
    for (uint8_t mode : {0, 1}) {
        BOOLEAN_ADD = mode;
        Boolean(&a, &empty);
        EXPECT_EQ(Result.nb, 0);
        Boolean(&empty, &a);
        EXPECT_EQ(Result.nb, 0);
    }

    CForm tri;
    tri.tri(1.0f);
    tri.pos.Init(5.0f, 5.0f);
    Add(&a, &tri);
    EXPECT_EQ(Result.nb, 7);
    EXPECT_NEAR(Result.pt[4].y, -0.5f, 1e-6f);  // without its offset
    BOOLEAN_ADD = 1;
}

// Outlines sharing sides or parts of sides, running the same way or opposite ways: each shared
// side is kept once where it bounds the result, and the trace goes round it.
GTEST_TEST(FormBooleans, SharedSides) {
    struct Case {
        const char* what;
        CForm a, b;
        uint8_t mode;
        int points;
        double area;
    };
    const Case cases[] = {
        {"overlapping along the bottom and top, union", square(-1, -1, 1, 1), square(0, -1, 2, 1), 1, 4, 6.0},
        {"overlapping along the bottom and top, subtraction", square(-1, -1, 1, 1), square(0, -1, 2, 1), 0, 4, 2.0},
        {"touching along a side, union", square(-1, -1, 1, 1), square(1, -1, 3, 1), 1, 4, 8.0},
        {"touching along a side, subtraction", square(-1, -1, 1, 1), square(1, -1, 3, 1), 0, 4, 4.0},
        {"touching along part of a side, union", square(-1, -1, 1, 1), square(1, 0, 2, 3), 1, 8, 7.0},
        {"the same square, union", square(-1, -1, 1, 1), square(-1, -1, 1, 1), 1, 4, 4.0},
        {"a square inside along two sides, union", square(-1, -1, 1, 1), square(0, 0, 1, 1), 1, 4, 4.0},
        {"a square inside along two sides, subtraction", square(-1, -1, 1, 1), square(0, 0, 1, 1), 0, 6, 3.0},
        {"a corner notch from inside, subtraction", square(0, 0, 1, 1), square(-1, -1, 1, 1), 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        CForm a = c.a, b = c.b;
        BOOLEAN_ADD = c.mode;
        Boolean(&a, &b);
        EXPECT_EQ(Result.nb, c.points) << c.what;
        EXPECT_NEAR(signedArea(pointsOf(Result)), c.area, 1e-5) << c.what;
    }
    BOOLEAN_ADD = 1;
}

GTEST_TEST(FormBooleans, SplitPointsStopAtTheWorkingArrays) {
    // a line across the square needs two split points: with room for one the classification
    // stops (and the boolean gives nothing), with room for two it is whole
    for (int room : {1, 2}) {
        CForm sq = square(-1, -1, 1, 1);
        std::vector<CVector2> pts(FORM_WORK_POINTS);
        CBSP2D0 tree;
        tree.pts = pts.data();
        tree.npts = FORM_WORK_POINTS - room;
        tree.pts[0].Init(-3.0f, 0.0f);
        tree.pts[1].Init(3.0f, 0.0f);
        std::vector<CSegment2D0i> line = {{0, 1, 0}};
        tree.Build(&sq, 1.0f);
        tree.Apply(tree.root, &line);
        EXPECT_EQ(tree.overflow, room == 1);
        if (room == 2) {
            EXPECT_EQ(tree.inside.size(), 1u);
            EXPECT_EQ(tree.outside.size(), 2u);
            EXPECT_EQ(tree.npts, FORM_WORK_POINTS);
        }
    }
    // dense circles, shifted: a union of many small pieces
    CForm a, b;
    a.circle(4.0f, 256);
    b.circle(4.0f, 256);
    FORM_ROTATE(&b, 0.03f);
    b.pos.Init(1.0f, 0.0f);
    BOOLEAN_ADD = 1;
    Boolean(&a, &b);
    EXPECT_GT(Result.nb, 8);
    // the clean-up drops the circles' shallow corners
    EXPECT_NEAR(signedArea(pointsOf(Result)), expectedOf(pointsOf(a), pointsOf(b)).unionArea, 1.0);
}

namespace {

std::vector<P2> randomConvex(std::mt19937& rng, P2 centre, double radius) {
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), scale(0.6, 1.0);
    const int n = 3 + (int)(rng() % 12);
    std::vector<double> as(n);
    for (double& a : as) a = angle(rng);
    std::sort(as.begin(), as.end());
    // points on an ellipse at sorted angles: convex and counter-clockwise
    const double sx = scale(rng) * radius, sy = scale(rng) * radius;
    std::vector<P2> p;
    for (double a : as) p.push_back({centre.x + sx * std::cos(a), centre.y + sy * std::sin(a)});
    return p;
}

// Checks one pair; false when the true result is not a single outline (its boundary length
// differs from the traced one) and so was not compared.
// The operands are cleaned up first: the clean-up of the results drops corners that turn by less
// than about 8 degrees, which would change the areas by more than the tolerance.
bool checkPair(std::vector<P2> a, std::vector<P2> b, double tol, int* compared, int* slivers) {
    CForm fa = formOf(a), fb = formOf(b);
    fa.optimize();
    fb.optimize();
    a = pointsOf(fa);
    b = pointsOf(fb);
    const Expected e = expectedOf(a, b);
    double longest = 0;
    for (const std::vector<P2>* f : {&a, &b})
        for (size_t i = 0; i < f->size(); i++)
            longest = std::max(longest, std::hypot((*f)[(i + 1) % f->size()].x - (*f)[i].x, (*f)[(i + 1) % f->size()].y - (*f)[i].y));
    bool any = false;
    for (uint8_t mode : {1, 0}) {
        BOOLEAN_ADD = mode;
        Boolean(&fa, &fb);
        const std::vector<P2> r = pointsOf(Result);
        for (const P2& p : r) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        const double wantArea = mode ? e.unionArea : e.differenceArea;
        const double wantLength = mode ? e.unionLength : e.differenceLength;
        if (r.size() < 3 || std::fabs(perimeter(r) - wantLength) > 1e-3 * wantLength) continue;
        // The clean-up drops a point within 0.01 of the next one; where a crossing lies that near
        // a corner of the other form, the outline cuts a sliver along the crossing side: at most
        // half that side's length times 0.01.
        const double err = std::fabs(signedArea(r) - wantArea);
        EXPECT_LT(err, tol * std::fabs(wantArea) + 0.5 * SMALLF3 * longest) << (mode ? "union" : "difference");
        if (err > tol * std::fabs(wantArea)) ++*slivers;
        ++*compared;
        any = true;
    }
    BOOLEAN_ADD = 1;
    return any;
}

}  // namespace

GTEST_TEST(FormBooleans, AreasOfRandomConvexPairs) {
    std::mt19937 rng(140);
    std::uniform_real_distribution<double> pick(-1, 1);
    int compared = 0, pairs = 0, slivers = 0;
    for (int k = 0; k < 300; k++) {
        const std::vector<P2> a = randomConvex(rng, {0, 0}, 60.0);
        // the second centred on a point of the first's outline, smaller than its width: it
        // crosses the outline, leaves no hole and cuts nothing off
        const size_t side = rng() % a.size();
        const double t = (pick(rng) + 1) / 2;
        const P2 c = {a[side].x + t * (a[(side + 1) % a.size()].x - a[side].x), a[side].y + t * (a[(side + 1) % a.size()].y - a[side].y)};
        const std::vector<P2> b = randomConvex(rng, c, 15.0);
        pairs++;
        checkPair(a, b, 1e-4, &compared, &slivers);
    }
    // most results are single outlines; a sliver cut off where b's side runs along a's is not
    EXPECT_GT(compared, pairs) << compared << " of " << 2 * pairs;
    EXPECT_LE(slivers * 100, compared) << slivers << " results beyond 1e-4 of " << compared;
}

namespace {

// The outer boundary of a libcgal-demo glyph: the control points of its first loop of curves
// (char_*.dat: scaled up; amer_*.bps: after the number kind and the polygon and loop counts).
std::vector<P2> glyph(const std::string& name) {
    const std::string dir = testing::TempDir() + "/formglyphs";
    const std::string file = dir + "/examples/Boolean_set_operations_2/" + name;
    if (!std::ifstream(file)) {
        const std::string cmd = "mkdir -p " + dir + " && tar -xzf /usr/share/doc/libcgal-demo/examples.tar.gz -C " + dir +
                                " --wildcards 'examples/Boolean_set_operations_2/char_*.dat' 'examples/Boolean_set_operations_2/amer_*.bps' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    std::ifstream in(file);
    const auto number = [&](double* v) {
        std::string s;
        if (!(in >> s)) return false;
        const size_t slash = s.find('/');
        *v = slash == std::string::npos ? std::stod(s) : std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1));
        return true;
    };
    const bool bps = name.size() > 4 && name.compare(name.size() - 4, 4, ".bps") == 0;
    const double scale = bps ? 1.0 : 100.0;
    if (bps) {
        std::string kind;
        int polygons = 0, loops = 0;
        in >> kind >> polygons >> loops;
    }
    int curves = 0;
    in >> curves;
    std::vector<P2> loop;
    for (int c = 0; c < curves; c++) {
        int n = 0;
        in >> n;
        for (int i = 0; i < n; i++) {
            P2 p;
            if (!number(&p.x) || !number(&p.y)) return {};
            p.x *= scale;
            p.y *= scale;
            if (!loop.empty() && std::hypot(p.x - loop.back().x, p.y - loop.back().y) < 1e-9) continue;
            if (loop.size() > 2 && std::hypot(p.x - loop[0].x, p.y - loop[0].y) < 1e-9) {
                if (signedArea(loop) < 0) std::reverse(loop.begin(), loop.end());
                return loop;
            }
            loop.push_back(p);
        }
    }
    return {};
}

}  // namespace

namespace {

// The g and 12 placements of the m over it: moved from the g's centroid by 30, 38 and 46 in
// directions half a radian apart. Empty when the glyphs cannot be read.
std::vector<std::pair<std::vector<P2>, std::vector<P2>>> glyphPlacements() {
    const std::vector<P2> g = glyph("char_g.dat"), m = glyph("char_m.dat");
    if (g.size() <= 20 || m.size() <= 20) return {};
    double gx = 0, gy = 0, mx = 0, my = 0;
    for (const P2& p : g) gx += p.x / g.size(), gy += p.y / g.size();
    for (const P2& p : m) mx += p.x / m.size(), my += p.y / m.size();
    std::vector<std::pair<std::vector<P2>, std::vector<P2>>> out;
    for (int k = 0; k < 12; k++) {
        const double reach = 30.0 + 8.0 * (k % 3);
        const double dx = gx - mx + reach * std::cos(k * 0.5), dy = gy - my + reach * std::sin(k * 0.5);
        std::vector<P2> moved = m;
        for (P2& p : moved) p.x += dx, p.y += dy;
        out.push_back({g, moved});
    }
    return out;
}

}  // namespace

GTEST_TEST(FormBooleans, AreasOfGlyphOutlines) {
    const auto placements = glyphPlacements();
    ASSERT_EQ(placements.size(), 12u);
    int compared = 0, slivers = 0;
    for (const auto& gm : placements) {
        checkPair(gm.first, gm.second, 1e-4, &compared, &slivers);
        checkPair(gm.second, gm.first, 1e-4, &compared, &slivers);
    }
    // Most placements leave holes between the strokes, which the one traced outline leaves out
    EXPECT_GE(compared, 6) << compared << " of 48";
    EXPECT_LE(slivers * 100, compared);
}

// ---------------------------------------------------------------------------------------------
// Through scripts.

namespace {

constexpr double CLIP_SCALE = 1 << 20;

ClipperLib::Path clipPath(const std::vector<P2>& p) {
    ClipperLib::Path out;
    for (const P2& q : p) out.push_back({(ClipperLib::cInt)std::llround(q.x * CLIP_SCALE), (ClipperLib::cInt)std::llround(q.y * CLIP_SCALE)});
    return out;
}

// Clipper's union or difference of a and b: the area of its one outer outline, and the area of
// the whole result; false when the result has no outer outline or more than one.
bool clipperArea(const std::vector<P2>& a, const std::vector<P2>& b, bool unite, double* outer, double* whole, int* holes) {
    ClipperLib::Clipper c;
    c.AddPath(clipPath(a), ClipperLib::ptSubject, true);
    c.AddPath(clipPath(b), ClipperLib::ptClip, true);
    ClipperLib::Paths r;
    c.Execute(unite ? ClipperLib::ctUnion : ClipperLib::ctDifference, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    int outers = 0;
    *whole = 0;
    *holes = 0;
    for (const ClipperLib::Path& p : r) {
        const double area = ClipperLib::Area(p) / (CLIP_SCALE * CLIP_SCALE);
        *whole += area;
        if (area > 0) outers++, *outer = area;
        else ++*holes;
    }
    return outers == 1;
}

// A random simple counter-clockwise outline: a star about c, n points at increasing angles.
std::vector<P2> randomStar(std::mt19937& rng, P2 c, double radius) {
    std::uniform_real_distribution<double> jitter(-0.35, 0.35), reach(0.35, 1.0);
    const int n = 5 + (int)(rng() % 28);
    std::vector<P2> p;
    for (int i = 0; i < n; i++) {
        const double a = 2 * M_PI * (i + 0.5 + jitter(rng)) / n, r = radius * reach(rng);
        p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return p;
}

struct ClipperTally {
    int compared = 0, slivers = 0, beyond = 0, holesLeftOut = 0;
};

// Our union and difference of a and b against Clipper's where Clipper's result is one outer
// outline (with holes, the one traced outline leaves them out: the outer outline is compared
// then): the traced outline's area within tol of Clipper's, within a sliver allowance as
// checkPair gives, or beyond; counted, no NaN.
void againstClipper(std::vector<P2> a, std::vector<P2> b, double tol, ClipperTally* t) {
    CForm fa = formOf(a), fb = formOf(b);
    fa.optimize();
    fb.optimize();
    a = pointsOf(fa);
    b = pointsOf(fb);
    double longest = 0;
    for (const std::vector<P2>* f : {&a, &b})
        for (size_t i = 0; i < f->size(); i++)
            longest = std::max(longest, std::hypot((*f)[(i + 1) % f->size()].x - (*f)[i].x, (*f)[(i + 1) % f->size()].y - (*f)[i].y));
    for (uint8_t mode : {1, 0}) {
        double outer = 0, whole = 0;
        int holes = 0;
        if (!clipperArea(a, b, mode == 1, &outer, &whole, &holes)) continue;
        BOOLEAN_ADD = mode;
        Boolean(&fa, &fb);
        const std::vector<P2> r = pointsOf(Result);
        for (const P2& p : r) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        const double err = r.size() < 3 ? outer : std::fabs(signedArea(r) - outer);
        t->compared++;
        t->holesLeftOut += holes > 0;
        if (err <= tol * outer) continue;
        if (err <= tol * outer + 0.5 * SMALLF3 * longest) {
            t->slivers++;
            continue;
        }
        t->beyond++;
        if (std::getenv("FORMS_CLIPPER_DUMP")) {
            std::printf("%s: ours %.4f (%zu points) clipper %.4f (whole %.4f, %d holes)\n", mode ? "union" : "difference", signedArea(r), r.size(), outer, whole, holes);
            {
                ClipperLib::Clipper c;
                c.AddPath(clipPath(a), ClipperLib::ptSubject, true);
                c.AddPath(clipPath(b), ClipperLib::ptClip, true);
                ClipperLib::Paths cr;
                c.Execute(mode ? ClipperLib::ctUnion : ClipperLib::ctDifference, cr, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
                for (const ClipperLib::Path& cp : cr) {
                    std::printf(" clipper:");
                    for (const ClipperLib::IntPoint& q : cp) std::printf(" %.5f,%.5f", q.X / CLIP_SCALE, q.Y / CLIP_SCALE);
                    std::printf("\n");
                }
            }
            const std::vector<P2>* shown[3] = {&a, &b, &r};
            for (const std::vector<P2>* f : shown) {
                for (const P2& p : *f) std::printf(" %.5f,%.5f", p.x, p.y);
                std::printf("\n");
            }
        }
    }
    BOOLEAN_ADD = 1;
}

}  // namespace

GTEST_TEST(FormBooleans, AreasAgainstClipper) {
    std::mt19937 rng(1402);
    std::uniform_real_distribution<double> offset(-25, 25);
    ClipperTally t;
    int results = 0;
    for (int k = 0; k < 400; k++) {
        const std::vector<P2> a = randomStar(rng, {0, 0}, 50.0);
        const std::vector<P2> b = randomStar(rng, {offset(rng), offset(rng)}, 30.0);
        againstClipper(a, b, 1e-4, &t);
        results += 2;
    }
    EXPECT_GT(t.compared * 2, results) << t.compared << " of " << results;
    EXPECT_EQ(t.slivers + t.beyond, 0) << t.slivers << " slivers and " << t.beyond << " beyond of " << t.compared;
    // The glyphs' outer outlines moved over each other, both orders.
    const auto placements = glyphPlacements();
    ASSERT_EQ(placements.size(), 12u);
    ClipperTally gt;
    for (const auto& gm : placements) {
        againstClipper(gm.first, gm.second, 1e-4, &gt);
        againstClipper(gm.second, gm.first, 1e-4, &gt);
    }
    std::printf("against Clipper: random pairs %d of %d results compared, %d slivers, %d beyond (%d with holes "
                "left out); glyphs %d compared, %d slivers, %d beyond (%d with holes)\n",
                t.compared, results, t.slivers, t.beyond, t.holesLeftOut, gt.compared, gt.slivers, gt.beyond, gt.holesLeftOut);
    EXPECT_EQ(gt.compared, 26);
    EXPECT_EQ(gt.slivers + gt.beyond, 0) << gt.slivers << " slivers and " << gt.beyond << " beyond of " << gt.compared;
}

namespace {

double clipperWhole(const std::vector<P2>& a, const std::vector<P2>& b, ClipperLib::ClipType type, int* outers, int* holes) {
    ClipperLib::Clipper c;
    c.AddPath(clipPath(a), ClipperLib::ptSubject, true);
    c.AddPath(clipPath(b), ClipperLib::ptClip, true);
    ClipperLib::Paths r;
    c.Execute(type, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double whole = 0;
    *outers = *holes = 0;
    for (const ClipperLib::Path& p : r) {
        const double area = ClipperLib::Area(p) / (CLIP_SCALE * CLIP_SCALE);
        whole += area;
        ++*(area > 0 ? outers : holes);
    }
    return whole;
}

}  // namespace

// The 'm' moved over the 'g' and the 'g' subtracted: the trace kept 55 of its 1494 units where
// two sides of the 'g' lie within 0.01 of one line.
GTEST_TEST(FormBooleans, TheGlyphSubtraction) {
    const auto placements = glyphPlacements();
    ASSERT_EQ(placements.size(), 12u);
    CForm a = formOf(placements[5].second), b = formOf(placements[5].first);
    a.optimize();
    b.optimize();
    int outers = 0, holes = 0;
    const double want = clipperWhole(pointsOf(a), pointsOf(b), ClipperLib::ctDifference, &outers, &holes);
    ASSERT_EQ(outers, 1);
    ASSERT_EQ(holes, 0);
    EXPECT_NEAR(want, 1494.46, 0.01);
    BOOLEAN_ADD = 0;
    Boolean(&a, &b);
    BOOLEAN_ADD = 1;
    EXPECT_NEAR(signedArea(pointsOf(Result)), want, 1e-4 * want);
}

// Over the glyphs 'g' and 'm' and the eleven of amer_*.bps, each scaled to 100 units about its
// centre: every ordered pair in three placements (turned and moved) and each glyph over itself
// moved along x (sides on one line, both ways). The subtraction's area is area(A) - area(A and
// B) wherever the difference is one outline without holes, the union's that of Clipper's one
// outer outline wherever there is one.
GTEST_TEST(FormBooleans, GlyphPairsAreas) {
    std::vector<std::vector<P2>> glyphs = {glyph("char_g.dat"), glyph("char_m.dat")};
    for (char c = 'a'; c <= 'k'; c++) glyphs.push_back(glyph(std::string("amer_") + c + ".bps"));
    for (std::vector<P2>& g : glyphs) {
        ASSERT_GT(g.size(), 20u);
        double cx = 0, cy = 0, x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
        for (const P2& p : g) {
            cx += p.x / g.size(), cy += p.y / g.size();
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        const double k = 100.0 / std::max(x1 - x0, y1 - y0);
        for (P2& p : g) p = {(p.x - cx) * k, (p.y - cy) * k};
    }
    std::vector<std::pair<size_t, std::vector<P2>>> moved;  // the first operand, the second placed
    for (size_t i = 0; i < glyphs.size(); i++) {
        std::vector<P2> self = glyphs[i];
        for (P2& p : self) p.x += 7.0;
        moved.push_back({i, self});
        for (size_t j = 0; j < glyphs.size(); j++)
            for (int k = 0; k < 3; k++) {
                const double turn = 0.7 * k + 0.1 * (double)(i + j), reach = 20.0 + 20.0 * k, towards = 1.3 * k + 0.4 * (double)j;
                std::vector<P2> b = glyphs[j];
                for (P2& p : b)
                    p = {p.x * std::cos(turn) - p.y * std::sin(turn) + reach * std::cos(towards),
                         p.x * std::sin(turn) + p.y * std::cos(turn) + reach * std::sin(towards)};
                moved.push_back({i, b});
            }
    }
    int differences = 0, unions = 0, beyond = 0;
    for (const auto& m : moved) {
        CForm fa = formOf(glyphs[m.first]), fb = formOf(m.second);
        fa.optimize();
        fb.optimize();
        const std::vector<P2> a = pointsOf(fa), b = pointsOf(fb);
        int outers = 0, holes = 0;
        const double difference = clipperWhole(a, b, ClipperLib::ctDifference, &outers, &holes);
        if (outers == 1 && holes == 0) {
            int o = 0, h = 0;
            const double want = signedArea(a) - clipperWhole(a, b, ClipperLib::ctIntersection, &o, &h);
            EXPECT_NEAR(want, difference, 1e-6 * signedArea(a));
            BOOLEAN_ADD = 0;
            Boolean(&fa, &fb);
            const std::vector<P2> r = pointsOf(Result);
            const double got = r.size() < 3 ? 0.0 : signedArea(r);
            differences++;
            if (std::fabs(got - want) > 1e-4 * signedArea(a)) {
                beyond++;
                ADD_FAILURE() << "glyph " << m.first << " minus a placed glyph: " << got << " for " << want;
            }
        }
        double outer = 0;
        ClipperLib::Clipper c;
        c.AddPath(clipPath(a), ClipperLib::ptSubject, true);
        c.AddPath(clipPath(b), ClipperLib::ptClip, true);
        ClipperLib::Paths r;
        c.Execute(ClipperLib::ctUnion, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        outers = 0;
        for (const ClipperLib::Path& p : r)
            if (ClipperLib::Area(p) > 0) outers++, outer = ClipperLib::Area(p) / (CLIP_SCALE * CLIP_SCALE);
        if (outers != 1) continue;
        BOOLEAN_ADD = 1;
        Boolean(&fa, &fb);
        unions++;
        const double got = Result.nb < 3 ? 0.0 : signedArea(pointsOf(Result));
        if (std::fabs(got - outer) > 1e-4 * outer) {
            beyond++;
            ADD_FAILURE() << "glyph " << m.first << " and a placed glyph: " << got << " for " << outer;
        }
    }
    BOOLEAN_ADD = 1;
    std::printf("glyph pairs: %zu, %d subtractions and %d unions compared, %d beyond\n", moved.size(), differences, unions, beyond);
    EXPECT_GE(differences, 100);
    EXPECT_GE(unions, 450);
}

GTEST_TEST(FormBuiltins, CreationSelectionCombinationAndAccess) {
    resetForms();
    const std::string globals = "char s[256];\nvector v;\nint n, m;\nfloat f;\n";
    const std::string body =
        "sprintf(s, \"def %d misc %d rayon %d\", formsGetDEF(), formsGetMISC(), formsGetRAYON());\ndebug(s);\n"
        "formCreateCircle();\nformCreateQuad();\n"
        "formSelect(0,0);\nformsMerge();\nformSelect(1,0);\n"
        "sprintf(s, \"groups %d sel %d old %d\", formGetNBForms(), formSelectedNB(0,0,0), formOldNB(0,0,0));\ndebug(s);\n"
        "formSelect(0,0);\nformSelect(0,0);\nformsMerge();\n"  // the same form twice: nothing
        "formSelect(1,0);\nformSelect(0,0);\nformsSetRAYON(3);\nformCreateTri();\n"
        "formSelectedGetPoint(4, v);\n"
        "sprintf(s, \"groups %d rayon %d point %.2f %.2f %.2f len %.2f\", formGetNBForms(), formsGetRAYON(), v.x, v.y, v.z, formSelectedGetLen(4));\ndebug(s);\n"
        // the triangle inside the quad: their union is the quad, the quad minus the triangle the
        // quad (the hole is not traced), the triangle minus the quad nothing
        "formSelect(1,0);\nformSelect(2,0);\nformsMerge();\nformSelect(3,0);\n"
        "sprintf(s, \"merged %d forms %d\", formSelectedNB(0,0,0), formGetFormNumber(3,0));\ndebug(s);\n"
        "formSelect(2,0);\nformSelect(1,0);\nformsSubtract();\nformSelect(9,0);\n"
        "formSelectedGetPoint(0, v);\n"
        "sprintf(s, \"subtracted %d first %.2f %.2f\", formSelectedNB(0,0,0), v.x, v.y);\ndebug(s);\n"
        "formSelect(1,0);\nformSelect(2,0);\nformsSubtract();\nformSelect(9,0);\n"
        "sprintf(s, \"nothing left %d groups %d\", formSelectedNB(0,0,0), formGetNBForms());\ndebug(s);\n"
        "formDelete(5);\n"
        "formSelect(-3,0);\nformSelectedGetPoint(0, v);\n"
        "sprintf(s, \"first group point %.2f %.2f\", v.x, v.y);\ndebug(s);\n"
        "n = formNewForms();\nm = formNewFormFromIndex(n);\nformSetNumberOfPointsFromIndex(n, 0, 3);\n"
        "v.x = 1.5; v.y = -2.0; v.z = 7.0;\nformSetPointFromIndex(n, 0, 1, v);\nv.z = 9.0;\nformGetPointFromIndex(n, 0, 1, v);\n"
        "formSelect(n, 0);\n"
        "sprintf(s, \"new %d %d count %d point %.2f %.2f %.2f len %.2f\", n, m, formGetFormNumber(n,0), v.x, v.y, v.z, formSelectedGetLen(2));\ndebug(s);\n"
        "formSetNumberOfPointsFromIndex(n, 0, 5000);\nformSetPointFromIndex(n, 0, 3, v);\nformSelectedSetPoint(-1, 4.0, 4.0);\nformSelectedSetLen(3, 2.0);\n"
        "formSelectedSetLen(2, 2.5);\nformSelectedSetPoint(0, 8.0, 9.0);\nformGetPointFromIndex(n, 0, 0, v);\n"
        "sprintf(s, \"still %d len %.2f %.2f point %.2f %.2f\", formSelectedNB(0,0,0), formSelectedGetLen(2), formSelectedGetLen(99), v.x, v.y);\ndebug(s);\n"
        "formDelete(0);\nformSelectedGetPoint(0, v);\n"
        "sprintf(s, \"after delete %d old %d\", formGetNBForms(), formOldNB(0,0,0));\ndebug(s);\n"
        "formDelete(n - 1);\n"
        "sprintf(s, \"selection gone %d\", formSelectedNB(0,0,0));\ndebug(s);\n";
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals, body)),
              "def 16 misc 4 rayon 4\n"
              "groups 2 sel 4 old 16\n"
              "groups 3 rayon 3 point -0.00 4.00 0.00 len 1.00\n"
              "merged 4 forms 1\n"
              "subtracted 4 first -4.00 -4.00\n"
              "nothing left 0 groups 6\n"
              "first group point 4.00 0.00\n"
              "new 5 0 count 1 point 1.50 -2.00 0.00 len 1.00\n"
              "still 3 len 2.50 0.00 point 8.00 9.00\n"
              "after delete 5 old 0\n"
              "selection gone 0\n");
    resetForms();
}

GTEST_TEST(FormBuiltins, ShapesTagsAndWholeFormOperations) {
    resetForms();
    const std::string globals = "char s[256];\nvector v;\n";
    const std::string body =
        "formCreateSpiral();\nformSelect(0,0);\nformSubdivise();\nformTag();\nformCreateCopy();\n"
        "formSelect(2,0);\nformSelectedGetPoint(0, v);\n"
        "sprintf(s, \"groups %d copy %d first %.3f %.3f\", formGetNBForms(), formSelectedNB(0,0,0), v.x, v.y);\ndebug(s);\n"
        "formSelect(1,0);\n"
        "sprintf(s, \"subdivided %d\", formSelectedNB(0,0,0));\ndebug(s);\n"
        "formsSetDEF(4);\nformCreateCircle();\nformSelect(3,0);\nformRotate(90.0);\nformScale(2.0, 1.0);\nformSelectedGetPoint(0, v);\n"
        "sprintf(s, \"turned %.2f %.2f\", v.x, v.y);\ndebug(s);\n"
        "formInvert();\nformSelectedGetPoint(0, v);\n"
        "sprintf(s, \"reversed %.2f %.2f\", v.x, v.y);\ndebug(s);\n"
        "formTag();\nformSubdivise();\nformSelect(4,0);\n"
        "sprintf(s, \"open circle %d\", formSelectedNB(0,0,0));\ndebug(s);\n"
        "formSelect(3,0);\nformsAdd();\nformSelect(5,0);\n"
        "sprintf(s, \"added %d selected %d\", formSelectedNB(0,0,0), formSelectedNum());\ndebug(s);\n";
    // The spiral's subdivision is open (30 points); toggling the spiral closes it, and the copy
    // keeps that; the circle of 4 points turned by 90 degrees starts at (0, -4), stretched and reversed at (-8, 0).
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals, body)),
              "groups 3 copy 16 first 0.250 0.000\n"
              "subdivided 30\n"
              "turned -0.00 -4.00\n"
              "reversed -8.00 0.00\n"
              "open circle 6\n"
              "added 10 selected -1\n");
    ASSERT_EQ(Formes.count, 6);
    EXPECT_EQ(Formes.Get(2)->List.Get(0)->tag, 0);  // the copy of the closed spiral
    EXPECT_EQ(Formes.Get(1)->List.Get(0)->tag, 1);  // the open subdivision
    resetForms();
}

GTEST_TEST(TriangleBuiltins, AreaCircleAndDelaunayCases) {
    const std::string globals = "char s[256];\nvector a, b, c, cr;\nvector sq[4];\nvector five[5];\nvector ln[3];\n"
                                "int ind[12];\nint few[3];\nfloat flat[6];\nvector many[513];\nint n, i;\n";
    const std::string body =
        "b.x = 1.0;\nc.y = 1.0;\n"
        "sprintf(s, \"area %.3f\", areaTriangle(a, b, c));\ndebug(s);\n"
        "b.x = 2.0;\nc.y = 2.0;\n"
        "sprintf(s, \"radius %.5f\", circumCenter(a, b, c, cr));\ndebug(s);\n"
        "sprintf(s, \"centre %.3f %.3f %.3f\", cr.x, cr.y, cr.z);\ndebug(s);\n"
        "c.x = 4.0; c.y = 0.0;\n"
        "sprintf(s, \"line %.3f\", circumCenter(a, b, c, cr));\ndebug(s);\n"
        "sq[1].x = 1.0;\nsq[2].x = 1.0; sq[2].y = 1.0;\nsq[3].y = 1.0;\n"
        "n = delaunayTrianglesFromPoints(4, \"sq\", \"ind\");\n"
        "sprintf(s, \"square %d: %d %d %d, %d %d %d\", n, ind[0], ind[1], ind[2], ind[3], ind[4], ind[5]);\ndebug(s);\n"
        "five[1].x = 2.0;\nfive[2].x = 1.0; five[2].y = 1.5;\nfive[3].x = 3.0; five[3].y = 1.0;\nfive[4].x = 2.0; five[4].y = 3.0;\n"
        "n = delaunayTrianglesFromPoints(5, \"five\", \"ind\");\n"
        "sprintf(s, \"five %d: %d %d %d, %d %d %d, %d %d %d\", n, ind[0], ind[1], ind[2], ind[3], ind[4], ind[5], ind[6], ind[7], ind[8]);\ndebug(s);\n"
        "n = delaunayTrianglesFromPoints(5, \"five\", \"few\");\n"
        "sprintf(s, \"one slot %d: %d %d %d\", n, few[0], few[1], few[2]);\ndebug(s);\n"
        "ln[1].x = 1.0;\nln[2].x = 2.0;\n"
        "sprintf(s, \"collinear %d\", delaunayTrianglesFromPoints(3, \"ln\", \"ind\"));\ndebug(s);\n"
        "flat[3] = 1.0;\nflat[4] = 0.1;\n"
        "sprintf(s, \"float array %d\", delaunayTrianglesFromPoints(2, \"flat\", \"ind\"));\ndebug(s);\n"
        "sprintf(s, \"missing %d %d past %d\", delaunayTrianglesFromPoints(4, \"none\", \"ind\"), delaunayTrianglesFromPoints(4, \"sq\", \"none\"), "
        "delaunayTrianglesFromPoints(5, \"sq\", \"ind\"));\ndebug(s);\n"
        "sprintf(s, \"too many %d\", delaunayTrianglesFromPoints(513, \"many\", \"ind\"));\ndebug(s);\n";
    EXPECT_EQ(RunDebugTexts(ScriptWithLoop(globals, body)),
              "area 0.500\n"
              "radius 1.41421\n"
              "centre 1.000 1.000 0.000\n"
              "line 0.000\n"
              "square 2: 0 1 2, 0 2 3\n"
              "five 3: 1 3 2, 0 1 2, 2 3 4\n"
              "one slot 1: 1 3 2\n"
              "collinear 0\n"
              "float array 0\n"
              "missing -1 -1 past -1\n"
              "too many -1\n");
}

GTEST_TEST(TriangleBuiltins, DelaunayCirclesStayEmptyOnRandomSets) {
    std::mt19937 rng(55155);
    std::uniform_real_distribution<float> coord(0.0f, 10.0f);
    for (int set = 0; set < 6; set++) {
        const int nb = 8 + set * 4;
        std::string points;
        for (int i = 0; i < nb; i++) {
            char line[96];
            std::snprintf(line, sizeof line, "p[%d].x = %.3f;\np[%d].y = %.3f;\n", i, coord(rng), i, coord(rng));
            points += line;
        }
        ScriptLoopRuns run;
        ASSERT_EQ(run.run("vector p[" + std::to_string(nb) + "];\nint t[600];\nint n;\n",
                          points + "n = delaunayTrianglesFromPoints(" + std::to_string(nb) + ", \"p\", \"t\");\n"),
                  "");
        const int n = run.global("n").intValue;
        ASSERT_GT(n, 0);
        const Variable& pv = run.global("p");
        const Variable& tv = run.global("t");
        std::vector<CVector> P(nb);
        for (int i = 0; i < nb; i++) P[i].Init(pv.floatData[3 * i], pv.floatData[3 * i + 1], pv.floatData[3 * i + 2]);
        std::set<std::pair<int, int>> edges;
        // The triangles tile the hull: their areas add up to its area, and their count is the
        // Delaunay triangulation's, 2 nb - 2 - h for h points on the hull.
        std::vector<P2> hull, pts;
        for (const CVector& c : P) pts.push_back({c.x, c.y});
        std::sort(pts.begin(), pts.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        for (int pass = 0; pass < 2; pass++) {
            const size_t base = hull.size();
            for (const P2& q : pts) {
                while (hull.size() >= base + 2) {
                    const P2& a = hull[hull.size() - 2];
                    const P2& b = hull.back();
                    if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) > 0) break;
                    hull.pop_back();
                }
                hull.push_back(q);
            }
            hull.pop_back();
            std::reverse(pts.begin(), pts.end());
        }
        double covered = 0;
        for (int k = 0; k < n; k++) {
            const int* t = tv.intData + 3 * k;
            covered += signedArea({{P[t[0]].x, P[t[0]].y}, {P[t[1]].x, P[t[1]].y}, {P[t[2]].x, P[t[2]].y}});
        }
        EXPECT_NEAR(covered, signedArea(hull), 1e-4 * signedArea(hull)) << "set " << set << ": " << n << " triangles";
        EXPECT_EQ(n, 2 * nb - 2 - (int)hull.size()) << "set " << set;
        for (int k = 0; k < n; k++) {
            const int* t = tv.intData + 3 * k;
            CVector X;
            X.Init(0, 0, 0);
            float r2 = 0;
            squareCircumCenter(P[t[0]], P[t[1]], P[t[2]], X, r2);
            ASSERT_TRUE(std::isfinite(X.x) && std::isfinite(X.y) && std::isfinite(r2));
            for (int q = 0; q < nb; q++) {
                const float dx = P[q].x - X.x, dy = P[q].y - X.y;
                EXPECT_GE(dx * dx + dy * dy, DELAUNAY_CIRCLE * r2) << "set " << set << " triangle " << k << " point " << q;
            }
            // counter-clockwise, each directed edge once
            const float cross = (P[t[1]].x - P[t[0]].x) * (P[t[2]].y - P[t[0]].y) - (P[t[2]].x - P[t[0]].x) * (P[t[1]].y - P[t[0]].y);
            EXPECT_GT(cross, 0.0f);
            for (int e = 0; e < 3; e++) EXPECT_TRUE(edges.insert({t[e], t[(e + 1) % 3]}).second);
        }
    }
}

namespace {

CVector unitVector(CVector v) {
    const float l2 = v.Norme2();
    if (l2 <= 0.0f) return v;
    float r = 1.0f / std::sqrt(l2);
    r = r * (1.5f - 0.5f * l2 * r * r);
    v.Init(v.x * r, v.y * r, v.z * r);
    return v;
}

// The triangulation as its passes make it: each pass tests every triple against the triangles
// written before it and writes the smallest that passes.
int DelaunayByPasses(const std::vector<CVector>& P, int* out, long slots) {
    const int nb = (int)P.size();
    int count = 0;
    const auto repeats = [&](int p, int q) {
        for (int w = 0; w < count; w++)
            for (int e = 0; e < 3; e++)
                if (out[3 * w + e] == p && out[3 * w + (e + 1) % 3] == q) return true;
        return false;
    };
    while (count < slots) {
        float best = 100000.0f;
        int tri[3] = {-1, -1, -1};
        for (int i = 0; i < nb; i++)
            for (int j = 0; j < nb; j++)
                for (int k = 0; k < nb; k++) {
                    if (i == j || j == k || k == i || repeats(i, j) || repeats(j, k) || repeats(k, i)) continue;
                    const float area = Area(P[i], P[j], P[k]);
                    if (area < SMALLF3 || !(area < best)) continue;
                    CVector ab, ac;
                    ab.Init(P[j].x - P[i].x, P[j].y - P[i].y, P[j].z - P[i].z);
                    ac.Init(P[k].x - P[i].x, P[k].y - P[i].y, P[k].z - P[i].z);
                    const CVector e1 = unitVector(ab), e2 = unitVector(ac);
                    if (e1.x * e2.y - e2.x * e1.y < 0.0f) continue;
                    CVector A = P[i], B = P[j], C = P[k], X;
                    X.Init(0, 0, 0);
                    float r2 = 0;
                    squareCircumCenter(A, B, C, X, r2);
                    bool empty = true;
                    for (int q = 0; q < nb && empty; q++) {
                        CVector d;
                        d.Init(P[q].x - X.x, P[q].y - X.y, P[q].z - X.z);
                        empty = !(d.Norme2() < DELAUNAY_CIRCLE * r2);
                    }
                    const int t[3] = {i, j, k};
                    for (int w = 0; w < count && empty; w++) empty = !TrianglesOverlap(P.data(), t, out + 3 * w);
                    if (!empty) continue;
                    best = area;
                    tri[0] = i, tri[1] = j, tri[2] = k;
                }
        if (tri[0] < 0) break;
        for (int e = 0; e < 3; e++) out[3 * count + e] = tri[e];
        count++;
    }
    return count;
}

}  // namespace

// The one walk over the sorted triples writes what the passes write, triangle for triangle:
// random sets, grids (four points on each circle), repeated and collinear points, points off the
// plane, and fewer slots than triangles.
GTEST_TEST(TriangleBuiltins, DelaunayWalkGivesThePassesTriangles) {
    std::mt19937 rng(1551);
    std::uniform_real_distribution<float> coord(0.0f, 20.0f), lift(-3.0f, 3.0f);
    std::vector<std::vector<CVector>> sets;
    const auto point = [](float x, float y, float z) {
        CVector v;
        v.Init(x, y, z);
        return v;
    };
    for (int n : {3, 5, 9, 14, 20}) {
        std::vector<CVector> p;
        for (int i = 0; i < n; i++) p.push_back(point(coord(rng), coord(rng), 0.0f));
        sets.push_back(p);
        for (CVector& v : p) v.z = lift(rng);
        sets.push_back(p);
    }
    std::vector<CVector> grid, repeated, line;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) grid.push_back(point((float)x, (float)y, 0.0f));
    sets.push_back(grid);
    for (int i = 0; i < 8; i++) repeated.push_back(point((float)(i % 4), (float)(i % 3), 0.0f));
    sets.push_back(repeated);
    for (int i = 0; i < 6; i++) line.push_back(point((float)i, 2.0f * (float)i, 0.0f));
    line.push_back(point(1.0f, 5.0f, 0.0f));
    sets.push_back(line);
    for (size_t set = 0; set < sets.size(); set++) {
        const std::vector<CVector>& P = sets[set];
        for (long slots : {200L, 3L}) {
            std::vector<int> want(3 * 200, -1), got(3 * 200, -1);
            const int n = DelaunayByPasses(P, want.data(), slots);
            EXPECT_EQ(DelaunayTriangles(P.data(), (int)P.size(), got.data(), slots), n) << "set " << set;
            EXPECT_EQ(got, want) << "set " << set << " slots " << slots;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The backup file.

GTEST_TEST(FormBackup, RoundTripAndRefusedFiles) {
    resetForms();
    const std::string dir = testing::TempDir() + "/formbackup-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
    const std::string saved = parentdir;
    std::snprintf(parentdir, sizeof parentdir, "%s", dir.c_str());
    const std::string file = dir + "/forms.dat";
    Variable none[FONCTION_PARAM_RECORDS];
    // two groups: a spiral with an offset, lengths and a reserved word; an empty form and a triangle
    CForm s;
    s.spiral(16, 4, 4.0f);
    s.pos.Init(2.5f, -1.0f);
    s.reserved = 7;
    s.len[3] = 2.5f;
    Formes.InsertLast()->List.Add(s);
    CLForm* g = Formes.InsertLast();
    g->List.InsertLast();
    g->List.InsertLast()->tri(1.0f);
    Variable name[FONCTION_PARAM_RECORDS];
    std::string longName(1500, 'n');
    name[0].type = VAR_STRING;
    name[0].text = &longName[0];
    script_set_form_image_file(name);
    name[0].text = nullptr;
    script_form_backup(none);
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(bytes.size(), 1024u + 4 + (4 + 24 + 16 * 12) + (4 + 24 + 24 + 3 * 12));
    script_form_reset(none);
    EXPECT_EQ(Formes.count, 0);
    script_form_restore(none);
    script_form_restore(none);  // twice: the groups doubled
    ASSERT_EQ(Formes.count, 4);
    EXPECT_EQ(std::strlen(str_image_filename), 1023u);  // the long name keeps its end
    for (int k : {0, 2}) {
        const CForm* f = Formes.Get(k)->List.Get(0);
        ASSERT_EQ(f->nb, 16);
        EXPECT_EQ(f->tag, 1);
        EXPECT_EQ(f->reserved, 7);
        EXPECT_EQ(f->pos.x, 2.5f);
        EXPECT_EQ(f->pos.y, -1.0f);
        EXPECT_EQ(f->len[3], 2.5f);
        for (int i = 0; i < 16; i++) EXPECT_EQ(f->pt[i].x, s.pt[i].x);
    }
    ASSERT_EQ(Formes.Get(3)->List.count, 2);
    EXPECT_EQ(Formes.Get(3)->List.Get(0)->nb, 0);
    EXPECT_EQ(Formes.Get(3)->List.Get(1)->nb, 3);
    EXPECT_EQ(Formes.Get(3)->List.Get(1)->pt[0].y, -0.5f);

    // refused whole: every cut of the file, a byte too many, counts past 4096 or negative, and
    // seeded corruptions of the counts; the list stays as it was
    const auto writeFile = [&](const std::string& b) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(b.data(), (std::streamsize)b.size());
    };
    const auto restoredOf = [&](const std::string& b) {
        writeFile(b);
        const int before = Formes.count;
        script_form_restore(none);
        const int added = Formes.count - before;
        while (Formes.count > before) FormsDelGroup(Formes.count - 1);
        return added;
    };
    EXPECT_EQ(restoredOf(bytes), 2);
    for (size_t cut = 0; cut < bytes.size(); cut += 37) EXPECT_EQ(restoredOf(bytes.substr(0, cut)), 0) << cut;
    EXPECT_EQ(restoredOf(bytes + "x"), 0);
    const auto withInt = [&](size_t at, int32_t v) {
        std::string b = bytes;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    const size_t groupsAt = 1024, firstFormsAt = 1028, firstNbAt = 1036;
    for (int32_t v : {-1, 4097, 1 << 30}) {
        EXPECT_EQ(restoredOf(withInt(groupsAt, v)), 0) << v;
        EXPECT_EQ(restoredOf(withInt(firstFormsAt, v)), 0) << v;
        EXPECT_EQ(restoredOf(withInt(firstNbAt, v)), 0) << v;
    }
    std::mt19937 rng(153);
    for (int k = 0; k < 40; k++) {
        std::string b = bytes;
        const size_t at = 1024 + rng() % (b.size() - 1024);
        b[at] = (char)(rng() & 0xff);
        const int added = restoredOf(b);
        EXPECT_TRUE(added == 0 || added == 2);
    }
    EXPECT_EQ(Formes.count, 4);
    // a missing file changes nothing
    std::remove(file.c_str());
    script_form_restore(none);
    EXPECT_EQ(Formes.count, 4);
    std::snprintf(parentdir, sizeof parentdir, "%s", saved.c_str());
    resetForms();
    std::system(("rm -rf " + dir).c_str());
}

namespace {

// The forms, selection and profiles as at start, and the world objects the uploads added freed.
struct FormObjects : testing::Test {
    int worldBefore = 0;
    void SetUp() override {
        script_form_reset(nullptr);
        worldBefore = Scene.NbWorldObjects;
    }
    void TearDown() override {
        for (int i = worldBefore; i < Scene.NbWorldObjects; i++) {
            Scene.WorldObjects[i]->Free();
            delete Scene.WorldObjects[i];
            Scene.WorldObjects[i] = nullptr;
        }
        Scene.NbWorldObjects = worldBefore;
        script_form_reset(nullptr);
        SetAmplitude(1.0f);
        SetAmplitude2(1.0f);
        SetBase2(1.0f);
        SetPeriod(1.0f);
        SetPeriod2(1.0f);
    }
};

// A new group holding f; its form.
CForm* groupOf(const CForm& f) {
    CForm* g = Formes.InsertLast()->List.Add(f);
    return g;
}

CForm polyline(const std::vector<std::pair<float, float>>& p, int tag) {
    CForm f;
    f.nb = (int)p.size();
    f.tag = tag;
    for (int i = 0; i < f.nb; i++) f.pt[i].Init(p[i].first, p[i].second);
    return f;
}

CObject3D* world(int n) { return n >= 0 && n < Scene.NbWorldObjects ? Scene.WorldObjects[n] : nullptr; }

// The number of distinct vertices on the plane x = at (within 1e-4).
int onPlaneX(const CObject3D* o, float at, int from, int to) {
    int n = 0;
    for (int i = from; i < to; i++) n += std::fabs(o->Vertices[i].Stok.x - at) < 1e-4f;
    return n;
}

struct Edges {
    int open = 0;      // undirected edges of one face
    int unpaired = 0;  // directed edges whose reverse is not met exactly once
    int nan = 0;
};

// The welded mesh's edges: closed when every edge is met by two faces, turned consistently
// when each directed edge is met once and its reverse once.
Edges edgesOf(CObject3D* o) {
    Edges e;
    CObject3D* w = ConvertLinear(o, 1e-4f, 1e9f);
    if (!w) {
        e.open = -1;
        return e;
    }
    std::map<std::pair<int, int>, int> directed;
    for (int f = 0; f < w->nFaces; f++) {
        const int v[3] = {w->Faces[f].v0, w->Faces[f].v1, w->Faces[f].v2};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;  // welded away to a sliver
        for (int k = 0; k < 3; k++) directed[{v[k], v[(k + 1) % 3]}]++;
    }
    for (const auto& d : directed) {
        const auto r = directed.find({d.first.second, d.first.first});
        const int back = r == directed.end() ? 0 : r->second;
        if (back == 0 && d.second > 0) e.open++;
        if (d.second != 1 || back != 1) e.unpaired++;
    }
    for (int i = 0; i < w->nVertices; i++) e.nan += w->Vertices[i].Stok.isNan() || w->Vertices[i].Norm.isNan();
    w->Free();
    delete w;
    return e;
}

// A simple closed star-shaped outline of n points about (cx, cy), counter-clockwise or clockwise.
CForm randomSimple(std::mt19937& rng, int n, bool ccw) {
    std::uniform_real_distribution<float> r(1.0f, 3.0f), j(-0.3f, 0.3f);
    CForm f;
    f.nb = n;
    f.tag = 0;
    for (int i = 0; i < n; i++) {
        const float a = (ccw ? 1.0f : -1.0f) * 6.2831853f * ((float)i + 0.5f + j(rng)) / (float)n;
        const float d = r(rng);
        f.pt[i].Init(d * std::cos(a), d * std::sin(a));
    }
    return f;
}

}  // namespace

TEST_F(FormObjects, SweepsAndExtrusionsCountsAndPlaces) {
    // The default circle along (0, 0) to (10, 0): rings in the planes x = 0 and x = 10, 32 side
    // faces, then two caps of 14 triangles over 16 copied vertices each.
    CForm c;
    c.circle(4.0f, 16);
    CForm* section = groupOf(c);
    CForm* path = groupOf(polyline({{0, 0}, {10, 0}}, 1));
    path->len[0] = path->len[1] = 1.0f;
    SelectedCF = section;
    OldCF = path;
    int n = script_forms_uploadobjectrev(nullptr);
    ASSERT_EQ(n, worldBefore);
    CObject3D* o = world(n);
    ASSERT_EQ(o->nVertices, 32 + 16 + 16);
    EXPECT_EQ(o->nFaces, 32 + 14 + 14);
    EXPECT_EQ(onPlaneX(o, 0.0f, 0, 16), 16);
    EXPECT_EQ(onPlaneX(o, 10.0f, 16, 32), 16);
    EXPECT_EQ(onPlaneX(o, 0.0f, 32, 48), 16);
    EXPECT_EQ(onPlaneX(o, 10.0f, 48, 64), 16);
    // The ring's first point: the section's (4, 0) along the side vector (0, 0, 1) of the path.
    EXPECT_NEAR(o->Vertices[0].Stok.z, 4.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Stok.y, 0.0f, 1e-5f);
    EXPECT_EQ(o->Status2, 0);
    EXPECT_EQ(o->Modified, 1);
    EXPECT_EQ(edgesOf(o).open, 0);

    // A path point of length 2: the section there is twice as large.
    path->len[1] = 2.0f;
    o = world(script_forms_uploadobjectrev(nullptr));
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->Vertices[16].Stok.z, 8.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[16 + 4].Stok.y, 8.0f, 1e-5f);  // the circle's (0, 4) at the top

    // A closed path: a tube of n B vertices and 2 n B faces, no caps.
    CForm q;
    q.quad(4.0f, 4.0f);
    CForm* loop = groupOf(q);
    OldCF = loop;
    o = world(script_forms_uploadobjectrev(nullptr));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nVertices, 4 * 16);
    EXPECT_EQ(o->nFaces, 2 * 4 * 16);
    EXPECT_EQ(edgesOf(o).open, 0);

    // The default quad extruded: 8 cap vertices, 8 side vertices, 2 + 2 cap faces and 8 side
    // faces, from y = -1 to y = 1.
    SelectedCF = loop;
    o = world(script_forms_uploadobjectextrude(nullptr));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nVertices, 16);
    EXPECT_EQ(o->nFaces, 12);
    float lo = 9, hi = -9;
    for (int i = 0; i < o->nVertices; i++) lo = std::fmin(lo, o->Vertices[i].Stok.y), hi = std::fmax(hi, o->Vertices[i].Stok.y);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 1.0f);
    const Edges qe = edgesOf(o);
    EXPECT_EQ(qe.open, 0);
    EXPECT_EQ(qe.unpaired, 0);

    // Two groups of one circle each: one object with both extrusions, each at its form's offset.
    script_form_reset(nullptr);
    groupOf(c)->pos.Init(-10.0f, 0.0f);
    groupOf(c)->pos.Init(10.0f, 5.0f);
    o = world(script_forms_uploadobjectextrudeall(nullptr));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nVertices, 2 * (16 + 16 + 16 + 16));
    EXPECT_EQ(o->nFaces, 2 * (14 + 14 + 32));
    // the first form's bottom cap copies come first: the circle's (4, 0) at (-6, -1, 0)
    EXPECT_NEAR(o->Vertices[16].Stok.x, -6.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[64 + 16].Stok.x, 14.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[64 + 16].Stok.z, 5.0f, 1e-5f);
    EXPECT_EQ(edgesOf(o).open, 0);
}

TEST_F(FormObjects, RefusalsAddNothing) {
    CForm c;
    c.circle(4.0f, 16);
    EXPECT_EQ(script_forms_uploadobjectrev(nullptr), -1);          // no forms
    EXPECT_EQ(script_forms_uploadobjectextrude(nullptr), -1);
    EXPECT_EQ(script_forms_uploadobjectextrudeall(nullptr), -1);
    CForm* section = groupOf(c);
    SelectedCF = section;
    EXPECT_EQ(script_forms_uploadobjectrev(nullptr), -1);  // no old form
    struct Case {
        std::vector<std::pair<float, float>> path;
        int tag;
    } cases[] = {
        {{{2, 3}}, 1},                  // one point
        {{{2, 3}, {2, 3}, {2, 3}}, 1},  // one distinct point
        {{{2, 3}, {2, 3}}, 0},
        {{}, 1},
    };
    for (const Case& k : cases) {
        OldCF = groupOf(polyline(k.path, k.tag));
        EXPECT_EQ(script_forms_uploadobjectrev(nullptr), -1) << k.path.size() << " points";
    }
    // Past the builder: 4096 points swept along 20 (81,920 ring vertices, but 155,648 faces).
    CForm big;
    big.circle(4.0f, 4096);
    SelectedCF = groupOf(big);
    std::vector<std::pair<float, float>> twenty;
    for (int i = 0; i < 20; i++) twenty.push_back({(float)i, 0.0f});
    OldCF = groupOf(polyline(twenty, 1));
    EXPECT_EQ(script_forms_uploadobjectrev(nullptr), -1);
    // Extrusions of every form past the builder's faces: 4096-point circles in 4 groups.
    for (int i = 0; i < 3; i++) groupOf(big);
    EXPECT_EQ(script_forms_uploadobjectextrudeall(nullptr), -1);
    // One 4096-point form extrudes (16,384 vertices, 16,380 faces).
    EXPECT_EQ(script_forms_uploadobjectextrude(nullptr), worldBefore);
    // An empty form makes no face.
    CForm none;
    SelectedCF = groupOf(none);
    EXPECT_EQ(script_forms_uploadobjectextrude(nullptr), -1);
    // A full world list.
    const int n = Scene.NbWorldObjects;
    Scene.NbWorldObjects = SCENE_OBJECTS;
    SelectedCF = section;
    EXPECT_EQ(script_forms_uploadobjectextrude(nullptr), -1);
    Scene.NbWorldObjects = n;
    EXPECT_EQ(Scene.NbWorldObjects, worldBefore + 1);
}

TEST_F(FormObjects, RandomFormsGiveClosedMeshes) {
    std::mt19937 rng(1401);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    for (int k = 0; k < 24; k++) {
        script_form_reset(nullptr);
        const int n = 5 + (int)(rng() % 40);
        CForm f = randomSimple(rng, n, k % 2 == 0);
        CForm* section = groupOf(f);
        SelectedCF = section;
        // an open path wandering forwards, lengths between 0.5 and 2
        std::vector<std::pair<float, float>> p;
        float x = 0, y = 0;
        for (int i = 0; i < 3 + k % 5; i++) {
            p.push_back({x, y});
            x += 4.0f + std::fabs(step(rng));
            y += step(rng);
        }
        CForm* path = groupOf(polyline(p, 1));
        for (int i = 0; i < path->nb; i++) path->len[i] = 0.5f + (float)(rng() % 16) / 10.0f;
        OldCF = path;
        for (int which = 0; which < 3; which++) {
            const int w = which == 0 ? script_forms_uploadobjectrev(nullptr)
                          : which == 1 ? script_forms_uploadobjectextrude(nullptr)
                                       : script_forms_uploadobjectextrudeall(nullptr);
            CObject3D* o = world(w);
            ASSERT_NE(o, nullptr) << "case " << k << " upload " << which;
            if (which == 2) continue;  // the path itself is extruded as an open sheet there
            const Edges e = edgesOf(o);
            EXPECT_EQ(e.open, 0) << "case " << k << " upload " << which << " points " << n;
            EXPECT_EQ(e.nan, 0) << "case " << k << " upload " << which;
            EXPECT_EQ(e.unpaired, 0) << "case " << k << " upload " << which;
        }
    }
    // A repeated path point has no tangent of its own there: its ring takes its neighbour's side.
    script_form_reset(nullptr);
    CForm c;
    c.circle(1.0f, 8);
    SelectedCF = groupOf(c);
    OldCF = groupOf(polyline({{0, 0}, {5, 0}, {5, 0}, {5, 0}, {10, 0}}, 1));
    for (int i = 0; i < 5; i++) OldCF->len[i] = 1.0f;
    CObject3D* o = world(script_forms_uploadobjectrev(nullptr));
    ASSERT_NE(o, nullptr);
    for (int i = 0; i < o->nVertices; i++) ASSERT_FALSE(o->Vertices[i].Stok.isNan()) << i;
    EXPECT_NEAR(o->Vertices[2 * 8].Stok.z, 1.0f, 1e-5f);  // the ring at the repeated point
}

TEST_F(FormObjects, ProfilesAndTheShapingOutline) {
    EXPECT_EQ(f_mod(-1.0f), 63.0f);
    EXPECT_EQ(f_mod(130.0f), 2.0f);
    EXPECT_EQ(f_mod(64.0f), 64.0f);
    EXPECT_EQ(f_mod(1e30f), f_mod(1e30f));  // ends
    EXPECT_EQ(f_mod(INFINITY), 0.0f);
    HEIGHTS[0] = 1.0f;
    HEIGHTS[1] = 3.0f;
    HEIGHTS[63] = 5.0f;
    // A position of exactly 64 reads entries 0 and 1; half-way between 63 and 64 reads 63 and 0.
    SetPeriod(64.0f / 63.0f);
    EXPECT_FLOAT_EQ(getHeightValue(1.0f), 1.0f);
    SetPeriod(63.5f / 63.0f);
    SetAmplitude(2.0f);
    EXPECT_FLOAT_EQ(getHeightValue(1.0f), 6.0f);
    HEIGHTS2[0] = 1.0f;
    SetBase2(0.5f);
    EXPECT_FLOAT_EQ(getHeightValue2(0.0f), 1.5f);

    // The closed quad: 5 points, the last the first; an open spiral its 16.
    CForm q;
    q.quad(4.0f, 4.0f);
    SelectedCF = groupOf(q);
    EXPECT_EQ(script_forms_uploadshape(nullptr), 0);
    ASSERT_EQ(SHAPING.count, 5);
    EXPECT_EQ(SHAPING.first->data.x, SHAPING.last->data.x);
    EXPECT_EQ(SHAPING.first->data.z, SHAPING.last->data.z);
    EXPECT_EQ(SHAPING.first->data.y, 0.0f);
    EXPECT_EQ(SHAPING.first->data.x, q.pt[0].x);
    EXPECT_EQ(SHAPING.first->data.z, q.pt[0].y);
    CForm s;
    s.spiral(16, 4, 4.0f);
    SelectedCF = groupOf(s);
    script_forms_uploadshape(nullptr);
    EXPECT_EQ(SHAPING.count, 16);
    SelectedCF = nullptr;
    script_forms_uploadshape(nullptr);
    EXPECT_EQ(SHAPING.count, 16);
    SHAPING.Free();
}

// The form editor's rules without a render device (the pointer's plane point is then the view's
// centre, (-decalx, -decaly)).
TEST_F(FormObjects, EditorRulesWithoutADevice) {
    decalx = -2.0f;
    decaly = -1.0f;  // the pointer's plane point: (2, 1)
    script_form_startedit(nullptr);
    CForm* f = SelectedCF;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(EDIT_FORM, 1);
    EXPECT_EQ(f->tag, 1);
    // A press draws one point however many frames it is held; the next press another.
    Bouton[0] = 1;
    for (int frame = 0; frame < 4; frame++) {
        script_form_shaper_editor(nullptr);
        EXPECT_EQ(Bouton[0], frame == 0 ? 0 : 1);  // the drawing press consumed
        Bouton[0] = 1;  // the shell's snapshot of the held button
    }
    EXPECT_EQ(f->nb, 1);
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
    Bouton[0] = 1;
    script_form_shaper_editor(nullptr);
    EXPECT_EQ(f->nb, 2);
    // Near the first point with two points: a third point, not a close.
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
    Bouton[0] = 1;
    script_form_shaper_editor(nullptr);
    EXPECT_EQ(f->nb, 3);
    EXPECT_EQ(EDIT_FORM, 1);
    EXPECT_EQ(f->pt[2].x, 2.0f);
    EXPECT_EQ(f->pt[2].y, 1.0f);
    // With three: the close, no fourth point, lengths 1; held on, no drag.
    for (int i = 0; i < 3; i++) f->len[i] = 7.0f;
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
    for (int frame = 0; frame < 3; frame++) {
        Bouton[0] = 1;
        script_form_shaper_editor(nullptr);
    }
    EXPECT_EQ(EDIT_FORM, 0);
    EXPECT_EQ(f->nb, 3);
    EXPECT_EQ(f->tag, 0);
    EXPECT_EQ(f->len[1], 1.0f);
    EXPECT_EQ(f->pos.x, 0.0f);
    EXPECT_EQ(FORM_MOVING, 0);
    // A new press drags the nearest form: its nearest point under the pointer.
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
    f->pt[0].Init(5.0f, 5.0f);
    f->pt[1].Init(6.0f, 5.0f);
    f->pt[2].Init(5.0f, 7.0f);
    Bouton[0] = 1;
    script_form_shaper_editor(nullptr);
    EXPECT_EQ(FORM_MOVING, 1);
    EXPECT_EQ(selected_vertex, 0);
    EXPECT_EQ(f->pos.x, -3.0f);
    EXPECT_EQ(f->pos.y, -4.0f);
    EXPECT_EQ(SELECTED_CLF, 0);
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
    EXPECT_EQ(FORM_MOVING, 0);
    // Lengths: the press picks the nearest point; 60 Up presses from 1 give 5, 60 Down 0.
    EDIT_NORMALS = 1;
    Bouton[0] = 1;
    script_form_shaper_editor(nullptr);
    EXPECT_EQ(SelectedNormal, 0);
    EXPECT_EQ(Bouton[0], 0);
    for (int k = 0; k < 60; k++) {
        TabKeys[256] = 1;
        script_form_shaper_editor(nullptr);
        EXPECT_EQ(TabKeys[256], 0);
    }
    EXPECT_EQ(f->len[0], 5.0f);
    for (int k = 0; k < 60; k++) {
        TabKeys[257] = 1;
        script_form_shaper_editor(nullptr);
    }
    EXPECT_EQ(f->len[0], 0.0f);
    EDIT_NORMALS = 0;
    // The point built-ins need a selected form and a point of it.
    Variable args[3];
    args[0].type = VAR_INT;
    args[0].intValue = 3;
    args[1].type = args[2].type = VAR_FLOAT;
    args[1].floatValue = args[2].floatValue = 1.0f;
    script_form_translate(args);
    EXPECT_EQ(f->pt[2].x, 5.0f);
    args[0].intValue = 2;
    script_form_translate(args);
    EXPECT_EQ(f->pt[2].x, 6.0f);
    EXPECT_EQ(f->pt[2].y, 8.0f);
    for (int i = 0; i < FORM_MAX_POINTS + 5; i++) script_forms_editadd(&args[1]);
    EXPECT_EQ(f->nb, FORM_MAX_POINTS);
    // Ending the drawing acts only while a form is drawn.
    f->tag = 0;
    script_form_endedit(nullptr);
    EXPECT_EQ(f->tag, 0);
    // formsReset while a form is drawn: the next press draws into no form and ends the drawing.
    script_form_startedit(nullptr);
    script_form_reset(nullptr);
    EXPECT_EQ(EDIT_FORM, 1);
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
    Bouton[0] = 1;
    script_form_shaper_editor(nullptr);
    EXPECT_EQ(EDIT_FORM, 0);
    EXPECT_EQ(Formes.count, 0);
    EXPECT_EQ(GetFormCloser(nullptr), -1);
    Bouton[0] = 0;
    script_form_shaper_editor(nullptr);
}
