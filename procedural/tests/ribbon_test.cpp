// Ribbons along chains of faces, copies and swept outlines along the shaping path, and thickened
// surfaces: closed and open chains, the "SMAPLE" names, strips and capped tubes, closed shells.
#include "../../mesh/tests/cgalmeshes.h"
#include "../../mesh/tests/shapecheck.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "procedural/ribbon.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A band of n quads: around the y axis (ring) or along x (strip), 0.5 high, welded.
CObject3D* band(int n, bool ring)
{
    // A ring shares its first column with its last quad, so n columns do; a strip needs one more
    // to end on.
    const int columns = ring ? n : n + 1;
    CObject3D* o = new CObject3D;
    o->Init(2 * columns, 2 * n);
    // Clears the fields that the code below does not set, so the mesh does not depend on what the
    // allocation held.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    for (int i = 0; i < columns; i++) {
        const float a = 6.2831853f * i / n;
        const CVector p = ring ? vmake(2 * std::cos(a), 0, 2 * std::sin(a)) : vmake((float)i, 0, 0);
        // Even indices are the lower edge and odd ones the upper, so column i owns vertices 2i and
        // 2i + 1.
        o->Vertices[2 * i].Stok = p;
        o->Vertices[2 * i + 1].Stok = vmake(p.x, 0.5f, p.z);
    }
    for (int i = 0; i < n; i++) {
        // The modulo closes the ring: with n = 12 the last quad has a = 22 and b = 0. In a strip i
        // + 1 stays below columns, so nothing wraps.
        const int a = 2 * i, b = 2 * ((i + 1) % columns);
        // The two triangles run along their shared diagonal in opposite directions (a + 1 to b,
        // then b to a + 1), which gives the quad one orientation.
        o->Faces[2 * i].Init(a, a + 1, b);
        o->Faces[2 * i + 1].Init(b, a + 1, b + 1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// Accepts null, so a result can be passed on unchecked.
void release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

void setPath(std::initializer_list<CVector> points)
{
    // SHAPING is global and outlives a test, so the old path is dropped before the new points are
    // added.
    SHAPING.Free();
    for (const CVector& p : points) SHAPING.Add(p);
}

GTEST_TEST(Ribbon, RingGivesAClosedRibbonAndStripAnOpenOne)
{
    for (int seed : {1, 2, 3}) {
        // Fixing the random position makes each start repeatable while still varying it between
        // seeds.
        pos_RAND = seed * 1000;  // another start face each time
        CObject3D* ring = band(12, true);
        CObject3D* r = MakeRibbon(ring, 0.25f);
        ASSERT_NE(r, nullptr);
        // Closed: as many faces as vertices (the last quad joins the first vertices).
        EXPECT_EQ(r->nFaces, r->nVertices) << seed;
        release(r);
        release(ring);
        // A strip with ends: the second walk from an end covers the whole strip.
        CObject3D* strip = band(12, false);
        r = MakeRibbon(strip, 0.25f);
        ASSERT_NE(r, nullptr);
        // An open ribbon of k vertex pairs has 2k vertices but k - 1 quads, so 2k - 2 triangles.
        EXPECT_EQ(r->nFaces, r->nVertices - 2) << seed;
        float xmin = 1e9f, xmax = -1e9f;
        for (int i = 0; i < r->nVertices; i++) {
            xmin = std::fmin(xmin, r->Vertices[i].Stok.x);
            xmax = std::fmax(xmax, r->Vertices[i].Stok.x);
        }
        // The strip is 12 long. A walk in one direction from a face near the middle would cover
        // about half of it and fail here.
        EXPECT_GT(xmax - xmin, 9.0f) << seed;
        release(r);
        release(strip);
    }
    CObject3D* empty = new CObject3D;
    // Starts at -1 so that the 0 expected below proves the count is written even when null is
    // returned.
    int n = -1;
    EXPECT_EQ(MakeRibbon(empty, 0.5f), nullptr);
    EXPECT_EQ(MakeRibbonShape(empty, &n), nullptr);
    EXPECT_EQ(n, 0);
    delete empty;
}

GTEST_TEST(Ribbon, ShapeOfARingClosesOnItsFirstPoint)
{
    pos_RAND = 5;
    CObject3D* ring = band(12, true);
    int n = 0;
    CVector* p = MakeRibbonShape(ring, &n);
    ASSERT_NE(p, nullptr);
    // 23 crossings of a ring of 24 faces: 11 even entries and the first again.
    EXPECT_EQ(n, 12);
    // Bitwise equality: the closing point must be an exact copy, as a recomputed one could differ
    // in the last digit.
    EXPECT_EQ(std::memcmp(&p[0], &p[n - 1], sizeof(CVector)), 0);
    // Columns stand 30 degrees apart on radius 2, so the middle of a chord lies at 2 * cos(15
    // degrees) = 1.93. The tolerance admits 1.75 to 2.05.
    for (int i = 0; i < n; i++) EXPECT_NEAR(std::sqrt(p[i].x * p[i].x + p[i].z * p[i].z), 1.9f, 0.15f) << i;  // chord middles, smoothed inwards
    delete[] p;
    release(ring);
}

GTEST_TEST(ShapedObjects, SampledCopiesCarryTheCountBeforeTheRun)
{
    Scene.Clean();
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    // Twelve placeholders make the count before the run 12, which tells a name built from that
    // count apart from one numbered per copy (12, 13, 14).
    for (int i = 0; i < 12; i++) {
        Scene.AddedObjects[i] = new CObject3D;
        Scene.NbAddedObjects++;
    }
    CObject3D* cube = new CObject3D;
    cube->Cube(0.2f, 0.2f, 0.2f);
    setPath({vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 0, 1), vmake(2, 1, 1)});
    CreateShapedObjectSampled(cube);
    // Four path points give three copies, 12 + 3 = 15; by the same rule the single point further
    // down gives none.
    ASSERT_EQ(Scene.NbAddedObjects, 15);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    for (int i = 12; i < 15; i++) {
        EXPECT_STREQ(Scene.AddedObjects[i]->Name, "SMAPLE12");
        EXPECT_EQ(WorldObjectSelected[i], 1);
    }
    EXPECT_FLOAT_EQ(Scene.AddedObjects[13]->Coo.x, 1.0f);
    // One point: no copy, selection mode all the same.
    TOGGLE_SELECTION = 0;
    setPath({vmake(0, 0, 0)});
    CreateShapedObjectSampled(cube);
    EXPECT_EQ(Scene.NbAddedObjects, 15);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    // The cube still belongs to the test after the calls, while the copies go with Scene.Clean().
    release(cube);
    Scene.Clean();
}

GTEST_TEST(ShapedObjects, FiguresSweptAlongThePath)
{
    struct Case {
        const char* what;
        int n;
        bool closedPath;
        int faces;
        bool shell;
    } cases[] = {
        {"two-point outline, open path: flat strip", 2, false, 4 * 4 - 8, false},
        {"square, open path: capped tube", 4, false, 2 * 4 * 3 - 4, true},
        {"octagon, closed path: tube without caps", 8, true, 2 * 8 * 4, true},
    };
    for (const Case& c : cases) {
        // Each case reads AddedObjects[0], so the previous result has to be gone first.
        Scene.Clean();
        // The closed path repeats its first point as its last: five entries for four corners.
        if (c.closedPath) setPath({vmake(0, 0, 0), vmake(4, 0, 0), vmake(4, 0, 4), vmake(0, 0, 4), vmake(0, 0, 0)});
        else setPath({vmake(0, 0, 0), vmake(4, 0, 0), vmake(4, 0, 4), vmake(8, 0, 4)});
        CVector outline[17];
        for (int k = 0; k < c.n; k++) {
            // The offset of 45 degrees sets the square's corners on the diagonals, so its sides
            // are parallel to the axes. The two-point outline ignores the angle and is a vertical
            // segment one unit long.
            const float a = 6.2831853f * k / c.n + 0.785398f;
            outline[k] = c.n == 2 ? vmake(0, k ? 0.5f : -0.5f, 0) : vmake(0.5f * std::cos(a), 0.5f * std::sin(a), 0);
        }
        ASSERT_EQ(GenerateShapedObjectFromFig(outline, c.n), 1) << c.what;
        CObject3D* o = Scene.AddedObjects[0];
        EXPECT_STREQ(o->Name, "SHAPEDFIG");
        EXPECT_EQ(o->nFaces, c.faces) << c.what;
        // The flat strip is not expected to be a closed shell, so the check is skipped for it.
        if (c.shell) {
            SCOPED_TRACE(c.what);
            shapecheck::checkClosed(o);
        }
    }
    // Fewer than two path points: nothing.
    Scene.Clean();
    setPath({vmake(0, 0, 0)});
    CVector outline[3] = {vmake(0, -1, 0), vmake(0, 1, 0)};
    EXPECT_EQ(GenerateShapedObjectFromFig(outline, 2), 0);
    Scene.Clean();
}

GTEST_TEST(Thickness, ClosedSurfacesDoubleAndOpenOnesCloseUp)
{
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    // The expected count comes from the converted cube rather than from cube->nFaces, as the
    // thickened mesh is measured against the faces left after this conversion.
    CObject3D* w = ConvertLinear(cube, SMALLF, 100, 1);
    const int F = w->nFaces;
    release(w);
    CObject3D* t = MakeThickNessRaw(cube, 0.5f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nFaces, 2 * F);
    // tag2 separates the two layers: the first F faces carry 0 and the second F carry 1, so their
    // order matters as well as their number.
    for (int j = 0; j < t->nFaces; j++) ASSERT_EQ(t->Faces[j].tag2, j >= F ? 1 : 0) << j;
    release(t);
    release(cube);
    // The open head scan: a closed shell.
    CObject3D* head = cgalmesh::Load("head");
    ASSERT_NE(head, nullptr);
    t = MakeThickNessRaw(head, 1.0f);
    ASSERT_NE(t, nullptr);
    // The scan has open borders, so the two layers alone would leave gaps; passing this check
    // needs the borders joined too.
    shapecheck::checkClosed(t);
    release(t);
    cgalmesh::Release(head);
    // Every edge shorter than SMALLF3: no thickness.
    CObject3D* tiny = band(1, false);
    // The single quad of 1 by 0.5 shrinks to 0.001 by 0.0005, with a diagonal of about 0.0011.
    for (int i = 0; i < tiny->nVertices; i++) tiny->Vertices[i].Stok = vscale(tiny->Vertices[i].Stok, 0.001f);
    EXPECT_EQ(MakeThickNessRaw(tiny, 1.0f), nullptr);
    release(tiny);
}

}  // namespace
