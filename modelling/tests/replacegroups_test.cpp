#include "modelling/groups.h"

#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using fixtures::destroy;
using fixtures::make;

struct Blade {
    CVector foot, tip, normal, centre;
};

// n separate upright blades (quads w x h, v = 0 at the foot, 1 at the tip; up is -y), turned
// about the vertical at random.
CObject3D* grass(int n, std::vector<Blade>& blades, std::mt19937& rng)
{
    std::uniform_real_distribution<float> pos(-50, 50), ang(0, 6.2831853f), wid(0.2f, 0.5f), hei(2, 4);
    CObject3D* o = new CObject3D;
    o->Init(4 * n, 2 * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4 * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2 * n);
    for (int b = 0; b < n; b++) {
        float a = ang(rng), w = wid(rng), h = hei(rng);
        CVector base = vmake(pos(rng), 0, pos(rng)), along = vmake(std::cos(a), 0, std::sin(a));
        CVector up = vmake(0, -h, 0);
        CVector c[4] = {vsub(base, vscale(along, w)), vadd(base, vscale(along, w)), vadd(vadd(base, vscale(along, w)), up),
                        vadd(vsub(base, vscale(along, w)), up)};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            o->Vertices[4 * b + k].Stok = c[k];
            o->Vertices[4 * b + k].Map.Init(uv[k][0], uv[k][1]);
            o->Vertices[4 * b + k].Diffuse.Init(0.1f * (b % 10), 1, 0, 1);
        }
        o->Faces[2 * b].Init(4 * b, 4 * b + 2, 4 * b + 1);
        o->Faces[2 * b + 1].Init(4 * b, 4 * b + 3, 4 * b + 2);
        Blade bl;
        bl.foot = base;
        bl.tip = vadd(base, up);
        bl.normal = vmake(-along.z, 0, along.x);
        bl.centre = vadd(base, vscale(up, 0.5f));
        blades.push_back(bl);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

TEST(ReplaceGroups, GrassPatchOfQuads)
{
    std::mt19937 rng(31);
    std::vector<Blade> blades;
    CObject3D* o = grass(100, blades, rng);
    ReplaceInsideQuads(o, 0, 1);
    ASSERT_EQ(o->nVertices, 400);
    ASSERT_EQ(o->nFaces, 200);
    shapecheck::checkValid(o);
    for (int b = 0; b < 100; b++) {
        const Blade& bl = blades[b];
        const CVertex* v = &o->Vertices[4 * b];
        CVector mid = vmake(0, 0, 0), low = vmake(0, 0, 0), high = vmake(0, 0, 0);
        for (int k = 0; k < 4; k++) {
            ASSERT_TRUE(std::isfinite(v[k].Stok.x));
            // In the blade's plane, around its centre, with its colour.
            EXPECT_NEAR(vdot(vsub(v[k].Stok, bl.centre), bl.normal), 0.0f, 1e-3f) << b;
            vaccum(mid, v[k].Stok);
            vaccum(v[k].Map.y < 0.5f ? low : high, v[k].Stok);
            EXPECT_EQ(v[k].Diffuse.r, 0.1f * (b % 10));
        }
        EXPECT_NEAR(vdist2(vscale(mid, 0.25f), bl.centre), 0.0f, 1e-3f) << b;
        // The v = 0 edge turned towards the foot.
        EXPECT_LT(vdist2(vscale(low, 0.5f), bl.foot), vdist2(vscale(high, 0.5f), bl.foot)) << b;
    }
    destroy(o);
    // Random sizes: factors 0.5 to 0.9995, one draw per group.
    blades.clear();
    o = grass(10, blades, rng);
    initrandom();
    ReplaceInsideQuads(o, 1, 1);
    EXPECT_EQ(pos_RAND, 10);
    EXPECT_EQ(o->nFaces, 20);
    destroy(o);
}

TEST(ReplaceGroups, LeavesAndWholeSelection)
{
    std::mt19937 rng(37);
    std::vector<Blade> blades;
    CObject3D* rep = fixtures::tetrahedron();
    rep->CalculateNormals(-1);
    // Stems to tips: each copy's y axis from the foot towards the tip, its origin at the foot.
    CObject3D* o = grass(6, blades, rng);
    CObject3D* other = fixtures::cube();  // left unselected
    o->Add(other);
    destroy(other);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j < 12 ? 1 : 0;
    ReplaceLeavesByReplicate(o, rep, 1);
    ASSERT_EQ(o->nVertices, 8 + 6 * 4);
    ASSERT_EQ(o->nFaces, 12 + 6 * 4);
    shapecheck::checkValid(o);
    for (int b = 0; b < 6; b++) {
        const CVertex* v = &o->Vertices[8 + 4 * b];
        EXPECT_NEAR(vdist2(v[0].Stok, blades[b].foot), 0.0f, 1e-4f);  // rep vertex 0 at the origin
        CVector y = vsub(v[2].Stok, v[0].Stok);                        // rep vertex 2 at (0, 1, 0)
        CVector dir = vsub(blades[b].tip, blades[b].foot);
        dir.Normalise();
        EXPECT_NEAR(vdot(y, dir), 1.0f, 1e-4f);
        EXPECT_EQ(v[0].tag2, 1);
    }
    EXPECT_EQ(o->Faces[0].tag2, 0);
    EXPECT_EQ(o->Faces[12].tag2, 1);
    // The whole object selected: nothing changes.
    int nv = o->nVertices;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 1;
    ReplaceLeavesByReplicate(o, rep, 0);
    EXPECT_EQ(o->nVertices, nv);
    destroy(o);
    // A stem without a tip: the object is left as it was.
    blades.clear();
    o = grass(2, blades, rng);
    CObject3D* cube = fixtures::cube();
    o->Add(cube);
    destroy(cube);
    for (int i = 0; i < 4; i++) o->Vertices[i].Map.y = 0.0f;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j < 4 ? 1 : 0;
    nv = o->nVertices;
    ReplaceLeavesByReplicate(o, rep, 1);
    EXPECT_EQ(o->nVertices, nv);
    // The oriented-box form and the whole-selection form.
    ReplaceLeavesByReplicate(o, rep, 0);
    shapecheck::checkValid(o);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j < 12 ? 0 : 1;
    EXPECT_EQ(ReplaceGroupByReplicate(o, rep), 1);
    shapecheck::checkValid(o);
    EXPECT_EQ(o->nFaces, 12 + 4);
    EXPECT_EQ(o->Faces[12].tag2, 1);
    destroy(o);
    destroy(rep);
}
