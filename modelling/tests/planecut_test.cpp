// Faces cut by a plane.
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/planecut.h"

#include <random>

using namespace mfix;

TEST(PlaneCut, BothSidesMakeTheWhole)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int rounds = 10;
#else
    const int rounds = 60;
#endif
    for (int r = 0; r < rounds; r++) {
        CObject3D* o = r % 3 == 0 ? cube(1.5f) : sphere(1, 8 + r % 6);
        o->Coo.Init(u(rng), u(rng), u(rng));
        o->Rot.Init(90 * u(rng), 90 * u(rng), 0);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = (short)(j % 5);
        o->Calculate();
        double whole = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            whole += 0.5 * vcross(vsub(f.p2->Calc, f.p0->Calc), vsub(f.p1->Calc, f.p0->Calc)).Norme();
        }
        CVector n = vmake(u(rng), u(rng), u(rng));
        n.Normalise();
        const float d = 0.5f * u(rng) - vdot(n, o->Coo);
        CObject3D* pos = CutByPlaneSelectedFaces(o, n.x, n.y, n.z, d);
        CObject3D* neg = CutByPlaneSelectedFaces(o, -n.x, -n.y, -n.z, -d);
        double sum = 0;
        for (CObject3D* part : {pos, neg}) {
            if (!part) continue;
            valid(part);
            const float sign = part == pos ? 1.0f : -1.0f;
            for (int i = 0; i < part->nVertices; i++)
                EXPECT_GT(sign * (vdot(n, part->Vertices[i].Stok) + d), -1e-4f);
            for (int j = 0; j < part->nFaces; j++) {
                EXPECT_GE(part->Faces[j].nT, 0);
                EXPECT_LT(part->Faces[j].nT, 5);
            }
            sum += area(part);
        }
        EXPECT_NEAR(sum, whole, 1e-3 * whole);
        release(pos);
        release(neg);
        release(o);
    }
    CObject3D* c = cube(1);
    EXPECT_EQ(CutByPlaneSelectedFaces(c, 0, 1, 0, -5), nullptr) << "the cube lies on the negative side";
    release(c);
}
