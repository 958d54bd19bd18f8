// The modelling tools on real meshes: every closed mesh of libcgal-demo's data (scans, CAD parts,
// solids with inner voids), checked by properties: the result is closed, holds the volume it
// should, and has no NaN. The meshes are dealt into groups, one test each; a failure names the
// mesh.
#include "../../mesh/tests/cgalmeshes.h"

#include "collision/bspvolumic.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Under the sanitizers the sweep takes the meshes of up to 4,000 faces.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const std::vector<std::vector<std::string>> GROUPS = cgalmesh::ClosedGroups(4000, 2);
#else
const std::vector<std::vector<std::string>> GROUPS = cgalmesh::ClosedGroups(1 << 30, 8);
#endif

class RealMeshes : public testing::TestWithParam<int> {
protected:
    // Runs check on every mesh of the group, each loaded afresh, with its volume.
    void Each(const std::function<void(CObject3D*, double)>& check)
    {
        for (const std::string& name : GROUPS[(size_t)GetParam()]) {
            SCOPED_TRACE(name);
            CObject3D* o = cgalmesh::Load(name);
            ASSERT_NE(o, nullptr);
            const double volume = cgalmesh::Volume(o);
            ASSERT_GT(volume, 0);
            check(o, volume);
            ReleaseObject(o);
        }
    }
};

// Closed by position, finite, with the given volume within a part in 10^3.
void expectSolid(CObject3D* r, double volume, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->nFaces, 0);
    EXPECT_FALSE(cgalmesh::HasNaN(r));
    EXPECT_EQ(CountOpenEdges(r), 0);
    EXPECT_NEAR(cgalmesh::Volume(r), volume, 1e-3 * volume);
}

}  // namespace

// Degen keeps every valid face: creases sharper than a right angle (gears, CAD parts), small
// objects (a 0.1 cube with inner voids) and grid-meshed sides (no T-junction where a side's
// re-triangulation meets the next side).
TEST_P(RealMeshes, DegenKeepsTheSolid)
{
    Each([](CObject3D* o, double volume) {
        CObject3D* r = Degen(o);
        expectSolid(r, volume, "Degen");
        if (r) ReleaseObject(r);
    });
}

INSTANTIATE_TEST_SUITE_P(Cgal, RealMeshes, testing::Range(0, (int)GROUPS.size()));
