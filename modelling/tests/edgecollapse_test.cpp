#include "modelling/edgecollapse.h"
#include "modelling/welding.h"

#include "modelling/tests/modelfixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using mfix::release;

// A box of the given size, its sides in two triangles each.
CObject3D* box(float x, float y, float z)
{
    CObject3D* o = mfix::cube();
    for (int v = 0; v < o->nVertices; v++) {
        CVector& p = o->Vertices[v].Stok;
        p.Init(p.x * x, p.y * y, p.z * z);
    }
    o->CalculateNormals(-1);
    return o;
}

// o with its faces turned so that it encloses a positive volume.
CObject3D* outward(CObject3D* o)
{
    if (mfix::volume(o) < 0) {
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
        o->SetFaces();
        o->CalculateNormals(-1);
    }
    return o;
}

bool never() { return false; }
bool always() { return true; }

}  // namespace

TEST(EdgeCollapse, KeepsClosedSolidsClosed)
{
    // Each solid with a length its short edges fall under: each loses faces and keeps a surface
    // round an inside, the thin slab too (a weld at that distance pressed it flat, top onto
    // bottom; its last collapses would lay the top on the bottom).
    struct Case {
        const char* name;
        std::function<CObject3D*()> make;
        float length;
    };
    const Case cases[] = {
        {"fine sphere", [] { return mfix::sphere(1, 48); }, 0.1f},
        {"thin slab", [] { return box(1, 0.002f, 1); }, 0.05f},
        {"torus", [] { return outward(mfix::torus(1, 0.35f, 24)); }, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = c.make();
        const double v = mfix::volume(o), a = mfix::area(o);
        ASSERT_GT(v, 0);
        CObject3D* r = CollapseShortEdges(o, c.length, never);
        ASSERT_NE(r, nullptr);
        mfix::valid(r);
        mfix::closed(r);
        EXPECT_GT(mfix::volume(r), 0);
        EXPECT_NEAR(mfix::volume(r), v, a * c.length);
        EXPECT_LT(r->nFaces, o->nFaces);
        release(r);
        // Stopped at once, nothing comes back.
        EXPECT_EQ(CollapseShortEdges(o, c.length, always), nullptr);
        release(o);
    }
}
