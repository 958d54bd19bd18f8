// Spouze projection of a copy onto a target surface.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "modelling/spouze.h"

using namespace mfix;

namespace {

CObject3D* grid(float size, int n, float y)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(size, size, n);
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].Stok.y = y;
    return placed(g);
}

CMatrix placementOf(CObject3D* o)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    M.Translation(o->Coo);
    return M;
}

}  // namespace

TEST(Spouze, CopyFollowsTheSurface)
{
    TOGGLE_ADDED = 0;
    TabKeys[329] = 0;
    for (float dirY : {1.0f, -1.0f}) {
        CObject3D* target = grid(10, 20, 0);
        target->Status = 1;  // a plain world object: faces shot as they are
        CObject3D* copy = cube(0.5f);
        copy->Coo.Init(0.3f, -0.3f, 0.2f);
        copy->Calculate();
        const CVector dir = vmake(0, dirY, 0);
        int facing = 0;
        for (int j = 0; j < target->nFaces; j++) facing += target->Faces[j].Norm.y * dirY < 0;
        SpouzeFormObjectNormal(copy, target, vmake(0, 0, 0), dir, placementOf(copy));
        if (facing == 0) {
            // Faces turned the same way as the shot are never hit: every vertex misses, and as no
            // face keeps three landed vertices the copy keeps its arrays.
            EXPECT_EQ(copy->nFaces, 12);
        } else {
            ASSERT_EQ(copy->nFaces, 12);
            valid(copy);
            copy->Calculate();
            // The copy stands on the surface: its largest local y on the hit, the rest above it
            // by their own heights, x and z unchanged.
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < copy->nVertices; i++) {
                const CVertex& v = copy->Vertices[i];
                int face;
                std::memcpy(&face, &v.coef, sizeof face);
                EXPECT_GE(face, 0);
                EXPECT_EQ(v.tag, 1);
                lo = std::fmin(lo, v.Calc.y);
                hi = std::fmax(hi, v.Calc.y);
                EXPECT_NEAR(std::fabs(v.Calc.x - 0.3f), 0.25f, 1e-5f);
            }
            EXPECT_NEAR(hi, 0, 1e-5f);
            EXPECT_NEAR(lo, -0.5f, 1e-5f);
            EXPECT_NEAR(std::fabs(volume(copy)), 0.125, 1e-4);
        }
        release(copy);
        release(target);
    }
}

TEST(Spouze, OverhangShiftAndReach)
{
    TOGGLE_ADDED = 0;
    // Find the shot that hits the grid's faces.
    CObject3D* probe = grid(4, 4, 0);
    const float dirY = probe->Faces[0].Norm.y > 0 ? -1.0f : 1.0f;
    release(probe);

    // Half the copy overhangs the target: the faces of the missing vertices go.
    CObject3D* target = grid(2, 8, 0);
    target->Status = 1;
    CObject3D* copy = sphere(0.5f, 10);
    copy->Coo.Init(1.0f, -0.5f, 0);
    copy->Calculate();
    const int nf = copy->nFaces;
    TabKeys[329] = 1;
    SpouzeFormObjectNormal(copy, target, vmake(0, 0, 0), vmake(0, dirY, 0), placementOf(copy));
    EXPECT_GT(copy->nFaces, 0);
    EXPECT_LT(copy->nFaces, nf);
    valid(copy);
    release(copy);

    // Without Shift only faces near the copy are eligible: a copy far beside the target's
    // vertices misses.
    CObject3D* small = grid(0.2f, 1, 0);
    small->Coo.Init(0.05f, -0.5f, 0.05f);
    small->Calculate();
    TabKeys[329] = 0;
    CObject3D* big = grid(100, 2, 0);
    big->Status = 1;
    SpouzeFormObjectNormal(small, big, vmake(0, 0, 0), vmake(0, dirY, 0), placementOf(small));
    int hits = 0;
    for (int i = 0; i < small->nVertices; i++) hits += small->Vertices[i].tag;
    EXPECT_EQ(hits, 0) << "no big-grid vertex lies near the copy";
    TabKeys[329] = 1;
    SpouzeFormObjectNormal(small, big, vmake(0, 0, 0), vmake(0, dirY, 0), placementOf(small));
    int scratch;
    std::memcpy(&scratch, &small->Vertices[0].coef, sizeof scratch);
    EXPECT_GE(scratch, 0) << "with Shift every face is eligible";
    release(big);

    // Reach: a target 200 below is hit by a direction of length 3, not of length 0.5.
    for (float len : {0.5f, 3.0f}) {
        CObject3D* far = grid(4, 2, 0);
        far->Status = 1;
        CObject3D* c = grid(0.2f, 1, 0);
        c->Coo.Init(0, -200 * dirY, 0);
        c->Calculate();
        SpouzeFormObjectNormal(c, far, vmake(0, 0, 0), vmake(0, dirY * len, 0), placementOf(c));
        std::memcpy(&scratch, &c->Vertices[0].coef, sizeof scratch);
        EXPECT_EQ(scratch >= 0, len > 1) << len;
        release(c);
        release(far);
    }
    TabKeys[329] = 0;
    release(small);
    release(target);
}

TEST(Spouze, AvoidingVariantIsAHook)
{
    static int calls = 0;
    SpouzeFormObjectAvoidHook = [](CObject3D*, CObject3D*, CVector, CVector, CMatrix) { calls++; };
    CObject3D* t = grid(2, 2, 0);
    CObject3D* c = grid(0.2f, 1, 0);
    CMatrix M;
    M.Id();
    TabKeys[88] = 1;
    POZADDED_SINGLE = 1;
    POZADDED_SINGLE_START = 0;
    SpouzeFormObject(c, t, vmake(0, 0, 0), vmake(0, 1, 0), M);
    EXPECT_EQ(calls, 1);
    POZADDED_SINGLE_START = -666;
    SpouzeFormObject(c, t, vmake(0, 0, 0), vmake(0, 1, 0), M);
    EXPECT_EQ(calls, 1);
    TabKeys[88] = 0;
    POZADDED_SINGLE = 0;
    SpouzeFormObjectAvoidHook = nullptr;
    release(t);
    release(c);
}
