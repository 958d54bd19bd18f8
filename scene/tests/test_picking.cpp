// Picking and intersection tests of the scene.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <memory>

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// One face (-1, -1, 0), (1, -1, 0), (0, 1, 0) with world positions set.
struct OneFace {
    CObject3D o;
    OneFace() {
        o.Init(3, 1);
        o.Vertices[0].Calc = V(-1, -1, 0);
        o.Vertices[1].Calc = V(1, -1, 0);
        o.Vertices[2].Calc = V(0, 1, 0);
        o.Faces[0].Init(0, 1, 2);
        o.SetFaces();
    }
    ~OneFace() { o.Free(); }
};

}  // namespace

TEST(Picking, SegmentAgainstFace) {
    std::unique_ptr<ZOR> z(new ZOR);
    OneFace f;
    CFace* face = &f.o.Faces[0];
    face->NormCalc = V(0, 0, -1);
    z->HitPoint = V(9, 9, 9);
    EXPECT_TRUE(z->IntersectFace(V(0, 0, -1), V(0, 0, 1), face));
    EXPECT_FLOAT_EQ(z->HitPoint.z, 0);
    EXPECT_FLOAT_EQ(z->HitPoint.x, 0);
    z->HitPoint = V(9, 9, 9);
    EXPECT_FALSE(z->IntersectFace(V(0, 0, -1), V(0, 0, 0), face));  // ends on the plane
    EXPECT_EQ(z->HitPoint.x, 9.0f);                                  // unchanged on false
    EXPECT_TRUE(z->IntersectFace(V(0, -1, -1), V(0, -1, 1), face));  // on an edge
    EXPECT_FALSE(z->IntersectFace(V(3, 0, -1), V(3, 0, 1), face));
    EXPECT_FALSE(z->IntersectFaceSc(V(0, 0, -1), V(0, 0, 1), face, 0));
    EXPECT_FALSE(z->IntersectFaceSc(V(0, 0, -1), V(0, 0, 1), face, -1));
    face->NormCalc = V(0, 0, 1);
    EXPECT_FALSE(z->IntersectFace(V(0, 0, -1), V(0, 0, 1), face));
    EXPECT_TRUE(z->IntersectFaceSc(V(0, 0, -1), V(0, 0, 1), face, -1));
    // A position or a normal that is not a number is never hit (a hit point of NaNs before).
    const float nan = std::nanf("");
    face->NormCalc = V(0, 0, -1);
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        OneFace g;
        CFace* h = &g.o.Faces[0];
        h->NormCalc = V(0, 0, -1);
        if (k < 3) g.o.Vertices[k].Calc.x = nan;
        else h->NormCalc.z = nan;
        z->HitPoint = V(9, 9, 9);
        EXPECT_FALSE(z->IntersectFace(V(0, 0, -1), V(0, 0, 1), h));
        EXPECT_EQ(z->HitPoint.x, 9.0f);
    }
    z->Clean();
}

TEST(Picking, FootPoint) {
    std::unique_ptr<ZOR> z(new ZOR);
    EXPECT_TRUE(z->IntSegment(V(0, 0, 0), V(2, 0, 0), V(1, 5, 0)));
    EXPECT_FLOAT_EQ(z->ClosestPoint.x, 1);
    EXPECT_FLOAT_EQ(z->ClosestPoint.y, 0);
    EXPECT_FALSE(z->IntSegment(V(0, 0, 0), V(2, 0, 0), V(2, 1, 0)));
    EXPECT_FALSE(z->IntSegment(V(0, 0, 0), V(2, 0, 0), V(-1, 0, 0)));
    EXPECT_FLOAT_EQ(z->ClosestPoint.x, -1);
    EXPECT_FALSE(z->IntSegment(V(1, 1, 1), V(1, 1, 1), V(0, 0, 0)));  // degenerate
    z->Clean();
}

TEST(Picking, ProjectedCircle) {
    std::unique_ptr<ZOR> z(new ZOR);
    std::unique_ptr<C3DAPIBASE> device(new C3DAPIBASE);
    z->RenderDevice = device.get();  // identity matrices: screen (x, y), depth z
    device->Focal = 768;
    EXPECT_TRUE(z->TestCubeVect(V(100, 100, 8), 1, 195, 100));   // radius 96
    EXPECT_FALSE(z->TestCubeVect(V(100, 100, 8), 1, 196, 100));  // on the edge
    EXPECT_FALSE(z->TestCubeVect(V(100, 100, -8), 1, 100, 100)); // behind the eye
    z->RenderDevice = nullptr;
    z->Clean();
}
