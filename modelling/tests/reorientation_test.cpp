// The re-orientation along the principal axes: world positions kept, the longest box axis along
// local x, a prior placement folded in, the axis order of a cube; on real meshes.
#include "modelfixtures.h"

#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/reorientation.h"

#include "../../mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace reorientation_test {

std::vector<CVector> worldOf(CObject3D* o)
{
    o->Calculate();
    std::vector<CVector> w;
    for (int i = 0; i < o->nVertices; i++) w.push_back(o->Vertices[i].Calc);
    return w;
}

// Every vertex where it was (within tol), and the local extents x >= y and x >= z.
void checkKept(CObject3D* o, const std::vector<CVector>& before, float tol, const char* what)
{
    const std::vector<CVector> after = worldOf(o);
    ASSERT_EQ(after.size(), before.size()) << what;
    float worst = 0;
    for (size_t i = 0; i < after.size(); i++) worst = std::fmax(worst, vsub(after[i], before[i]).Norme());
    EXPECT_LE(worst, tol) << what;
    CVector mn, mx;
    StokBox(o, mn, mx);
    const CVector e = vsub(mx, mn);
    EXPECT_GE(e.x, e.y * 0.999f) << what;
    EXPECT_GE(e.x, e.z * 0.999f) << what;
    for (int j = 0; j < o->nFaces; j++) ASSERT_EQ(o->Faces[j].tag, 0) << what;
    EXPECT_EQ(o->Modified, 1) << what;
}

float sizeOf(CObject3D* o)
{
    CVector mn, mx;
    StokBox(o, mn, mx);
    return vsub(mx, mn).Norme();
}

TEST(Reorientation, BoxesAndPlacements)
{
    struct Case {
        const char* what;
        CVector size, coo, rot;
    };
    const Case cases[] = {
        {"a box along z", vmake(1, 2, 6), vmake(3, 1, -2), vmake(0, 0, 0)},
        {"a box along x turned and moved", vmake(6, 1, 2), vmake(-1, 4, 2), vmake(20, 35, -10)},
        {"a box along y", vmake(1, 7, 2), vmake(0, 0, 0), vmake(0, 0, 90)},
    };
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D;
        o->Cube(c.size.x, c.size.y, c.size.z);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, vmake(0.3f, -0.2f, 0.1f));
        o->Coo = c.coo;
        o->Rot = c.rot;
        o->Faces[3].tag = 5;
        const std::vector<CVector> before = worldOf(o);
        CVector mean = vmake(0, 0, 0);
        for (const CVector& p : before) mean = vadd(mean, vscale(p, 1.0f / (float)before.size()));
        OrientationHighVertical(o);
        checkKept(o, before, 1e-4f, c.what);
        EXPECT_NEAR(vsub(o->Coo, mean).Norme(), 0, 1e-4f) << c.what;
        // The longest side along local x (the box of the faces' principal axes, a hair off the
        // box's own sides for its triangulation).
        CVector mn, mx;
        StokBox(o, mn, mx);
        const float longest = std::fmax(c.size.x, std::fmax(c.size.y, c.size.z));
        EXPECT_NEAR(mx.x - mn.x, longest, 0.01f * longest) << c.what;
        mfix::release(o);
    }
}

// Local x along the measured box's longest axis, a later axis winning a tie (a cube's box comes
// out with extents equal or a hair apart, along whatever axes its principal frame gives).
TEST(Reorientation, CubeTakesTheLongestAxisTheLaterOnTies)
{
    CObject3D* o = new CObject3D;
    o->Cube(2, 2, 2);
    o->Rot = vmake(10, 20, 30);
    const std::vector<CVector> before = worldOf(o);
    // The box the operation will measure: the baked, centred mesh's.
    CObject3D* probe = o->Duplicate2();
    probe->Calculate();
    for (int i = 0; i < probe->nVertices; i++) probe->Vertices[i].Stok = probe->Vertices[i].Calc;
    probe->Centered();
    CPOBGenerator gen;
    std::unique_ptr<CPOB> box(gen.POBFrom2(probe, 0, 0));
    ASSERT_NE(box, nullptr);
    OrientationHighVertical(o);
    checkKept(o, before, 1e-4f, "cube");
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot);
    const CVector localX = vmulDir(vmake(1, 0, 0), R);
    const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
    int first = 0;
    for (int k = 1; k < 3; k++) {
        const float e = box->upper[k] - box->lower[k];
        if (e >= box->upper[first] - box->lower[first]) first = k;
    }
    EXPECT_NEAR(std::fabs(vdot(localX, axes[first])), 1, 1e-4f);
    mfix::release(o);
    mfix::release(probe);
}

// Real meshes: every vertex where it was within 1e-5 of the object's size, local x the longest.
TEST(Reorientation, RealMeshes)
{
    for (const char* name : {"elephant", "camel", "bunny00"}) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr) << name;
        o->Rot = vmake(15, -40, 70);
        o->Coo = vmake(1, 2, 3);
        const std::vector<CVector> before = worldOf(o);
        const float size = sizeOf(o);
        OrientationHighVertical(o);
        checkKept(o, before, 1e-5f * size, name);
        mfix::release(o);
    }
}

}  // namespace reorientation_test
