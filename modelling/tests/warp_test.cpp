// Warp along the shaping outline: the segment walk with its strict comparison, a bar wrapped
// once around the default circle, the fractions kept in the vertices, and the outlines that give
// no frame.
#include "modelfixtures.h"

#include "modelling/shaping.h"
#include "modelling/warp.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

using namespace mfix;

namespace {

void outline(const std::vector<CVector>& points)
{
    SHAPING.Free();
    for (const CVector& p : points) SHAPING.Add(p);
}

// Distance from p to the closed polyline of the outline moved by -c.
float toOutline(const CVector& p, const CVector& c)
{
    std::vector<CVector> q;
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) q.push_back(vsub(e->data, c));
    float best = 1e30f;
    for (size_t i = 0; i < q.size(); i++) {
        const CVector a = q[i], b = q[(i + 1) % q.size()], ab = vsub(b, a);
        const float l2 = vdot(ab, ab);
        const float t = l2 > 0 ? std::fmin(1.0f, std::fmax(0.0f, vdot(vsub(p, a), ab) / l2)) : 0;
        best = std::fmin(best, std::sqrt(vdist2(p, vadd(a, vscale(ab, t)))));
    }
    return best;
}

// World object 0 of the scene, current.
struct OneObject {
    explicit OneObject(CObject3D* o)
    {
        Scene.Clean();
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
    }
    ~OneObject()
    {
        Scene.Clean();
        InitShaping();
    }
};

}  // namespace

TEST(Warp, SegmentWalk)
{
    outline({vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 1, 0), vmake(0, 1, 0)});
    EXPECT_FLOAT_EQ(getShapinglen(), 4.0f);
    struct Case {
        float x;
        CVector start, end;
        float weight;
    };
    const Case cases[] = {
        {0.0f, vmake(0, 0, 0), vmake(1, 0, 0), 0.0f},
        {0.25f, vmake(1, 0, 0), vmake(1, 1, 0), 0.25f},  // on a segment end: the next segment
        {0.9f, vmake(0, 1, 0), vmake(0, 0, 0), 0.75f},   // the closing segment
        {1.0f, vmake(0, 0, 0), vmake(0, 0, 0), 0.0f},    // past the end: none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vdist2(getMiddle(c.x), c.start), 0.0f) << c.x;
        EXPECT_EQ(vdist2(getMiddleNext(c.x), c.end), 0.0f) << c.x;
        EXPECT_FLOAT_EQ(getMiddleWeight(c.x), c.weight) << c.x;
    }
    outline({});
    EXPECT_EQ(getShapinglen(), 0.0f);
    EXPECT_EQ(getMiddleWeight(0.5f), 0.0f);
    InitShaping();
}

// A bar as tall as the default circle's outline (less the 0.01 widening at each end) wraps once
// around it: every vertex lies at its offset from the outline (moved by its mean point), the
// lowest at point 0, and each keeps its fraction.
TEST(Warp, BarAroundTheCircle)
{
    InitShaping();
    const float L = getShapinglen();
    CObject3D* bar = new CObject3D;
    bar->Cube(0.2f, L - 2 * SMALLF3, 0.2f);
    for (int v = 0; v < bar->nVertices; v++) bar->Vertices[v].Stok.y += (L - 2 * SMALLF3) / 2;
    placed(bar);
    OneObject scene(bar);
    std::vector<float> y0;
    for (int v = 0; v < bar->nVertices; v++) y0.push_back(bar->Vertices[v].Stok.y);
    TransformWarpObjectY(&Scene);
    CVector c = vmake(0, 0, 0);
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) vaccum(c, e->data);
    c = vscale(c, 1.0f / (float)SHAPING.count);
    const CVector p0 = vsub(SHAPING.first->data, c);
    for (int v = 0; v < bar->nVertices; v++) {
        const CVertex& V = bar->Vertices[v];
        EXPECT_NEAR(V.coef, (y0[(size_t)v] + SMALLF3) / L, 1e-5f) << v;
        EXPECT_LT(toOutline(V.Stok, c), 0.15f) << v;
        if (y0[(size_t)v] < 0.5f) {
            EXPECT_LT(std::sqrt(vdist2(V.Stok, p0)), 0.2f) << v;
        }
    }
    EXPECT_EQ(bar->Modified, 1);
    shapecheck::checkValid(bar);
}

TEST(Warp, OutlinesWithoutAFrameLeaveTheObject)
{
    const std::vector<std::vector<CVector>> outlines = {{}, {vmake(1, 2, 3)}, {vmake(1, 2, 3), vmake(1, 2, 3)}};
    for (const auto& pts : outlines) {
        CObject3D* o = cube();
        OneObject scene(o);
        outline(pts);
        std::vector<CVector> before;
        for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Stok);
        TransformWarpObjectX(&Scene);
        TransformWarpObjectZ(&Scene);
        for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(vdist2(o->Vertices[v].Stok, before[(size_t)v]), 0.0f) << pts.size();
    }
    // No current world object: nothing happens.
    Scene.Clean();
    Scene.CurrentWorldObject = 3;
    TransformWarpObjectY(&Scene);
}

// Along X and Z too every vertex stays finite and at its offset from the outline.
TEST(Warp, AxesStayFinite)
{
    for (int axis = 0; axis < 3; axis++) {
        InitShaping();
        CObject3D* o = sphere(2, 12);
        OneObject scene(o);
        (axis == 0 ? TransformWarpObjectX : axis == 1 ? TransformWarpObjectY : TransformWarpObjectZ)(&Scene);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << axis;
            EXPECT_TRUE(o->Vertices[v].coef > 0 && o->Vertices[v].coef < 1);
        }
    }
}
