// Optimize (the weld, then the re-triangulation of the coplanar regions) on every OFF mesh of
// libcgal-demo's data (scans, CAD parts, meshes with holes and voids), checked by properties: no
// NaN, every face of three distinct corners at three distinct points, no face without area that
// was not there before, a closed mesh closed with its volume, and the area kept.
#include "../../mesh/tests/cgalmeshes.h"
#include "../../mesh/tests/shapecheck.h"

#include "cmake/test_paths.h"
#include "collision/bspvolumic.h"
#include "modelling/welding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The faces with two corners on one vertex or at one point.
int RepeatedCorners(const CObject3D* o)
{
    int n = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        auto same = [](const CVector& p, const CVector& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
        n += f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2 || same(a, b) || same(b, c) || same(a, c);
    }
    return n;
}

}  // namespace

// Every mesh of the archive (under the sanitizers those of up to 3,000 faces).
TEST(OptimizeReal, EveryMeshKeepsSoundFacesOutlineAndVolume)
{
    for (const std::string& name : cgalmesh::AllNames()) {
        SCOPED_TRACE(name);
        if (cgalmesh::SANITIZED && cgalmesh::MoreFacesThan(name, 3000)) continue;
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        if (cgalmesh::SANITIZED && o->nFaces > 3000) {
            cgalmesh::Release(o);
            continue;
        }
        const bool closed = cgalmesh::ClosedByPosition(o);
        const double volume = cgalmesh::Volume(o), area = shapecheck::area(o);
        const int repeated = RepeatedCorners(o), flat = shapecheck::facesWithoutArea(o);
        CObject3D* r = Optimize(o);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(cgalmesh::HasNaN(r));
        EXPECT_LE(RepeatedCorners(r), repeated);
        EXPECT_LE(shapecheck::facesWithoutArea(r), flat);
        EXPECT_NEAR(shapecheck::area(r), area, 1e-3 * area);
        if (closed) {
            EXPECT_TRUE(cgalmesh::ClosedByPosition(r));
            EXPECT_NEAR(cgalmesh::Volume(r), volume, 1e-3 * volume);
        }
        ReleaseObject(r);
        cgalmesh::Release(o);
    }
}
