// Spouze projection of a copy onto a target surface.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/replicate.h"
#include "modelling/spouze.h"
#include "scene/zor.h"

using namespace mfix;

namespace {

CObject3D* grid(float size, int n, float y)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(size, size, n);
    for (int i = 0; i < g->nVertices; i++) g->Vertices[i].Stok.y = y;
    return placed(g);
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
        SpouzeFormObjectNormal(copy, target, vmake(0, 0, 0), dir, PlacementMatrix(copy));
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
    SpouzeFormObjectNormal(copy, target, vmake(0, 0, 0), vmake(0, dirY, 0), PlacementMatrix(copy));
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
    SpouzeFormObjectNormal(small, big, vmake(0, 0, 0), vmake(0, dirY, 0), PlacementMatrix(small));
    int hits = 0;
    for (int i = 0; i < small->nVertices; i++) hits += small->Vertices[i].tag;
    EXPECT_EQ(hits, 0) << "no big-grid vertex lies near the copy";
    TabKeys[329] = 1;
    SpouzeFormObjectNormal(small, big, vmake(0, 0, 0), vmake(0, dirY, 0), PlacementMatrix(small));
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
        SpouzeFormObjectNormal(c, far, vmake(0, 0, 0), vmake(0, dirY * len, 0), PlacementMatrix(c));
        std::memcpy(&scratch, &c->Vertices[0].coef, sizeof scratch);
        EXPECT_EQ(scratch >= 0, len > 1) << len;
        release(c);
        release(far);
    }
    TabKeys[329] = 0;
    release(small);
    release(target);
}

namespace {

// The shot's y direction that hits a grid made by grid(): against its faces' normals.
float shotAt(CObject3D* target)
{
    return target->Faces[0].NormCalc.y > 0 ? -1.0f : 1.0f;
}

// A copy: a flat grid of n x n cells of side s at local y 0 with a bump of height h at its
// middle (local y -h: the top is toward -y), placed at c.
CObject3D* form(float size, int n, float h, CVector c)
{
    CObject3D* g = new CObject3D;
    g->FlatGrid(size, size, n);
    for (int i = 0; i < g->nVertices; i++) {
        CVector& p = g->Vertices[i].Stok;
        p.y = (std::fabs(p.x) < 0.3f * size && std::fabs(p.z) < 0.3f * size) ? -h : 0.0f;
    }
    g->CalculateNormals(-1);
    placed(g);
    g->Coo = c;
    g->Calculate();
    return g;
}

struct AvoidScene {
    AvoidScene()
    {
        TOGGLE_ADDED = 0;
        TabKeys[329] = 0;
        POZADDED_SINGLE_START = -666;
        Scene.NbAddedObjects = 0;
    }
    ~AvoidScene()
    {
        for (int i = 0; i < Scene.NbAddedObjects; i++) {
            release(Scene.AddedObjects[i]);
            Scene.AddedObjects[i] = nullptr;
        }
        Scene.NbAddedObjects = 0;
        POZADDED_SINGLE_START = -666;
    }
};

}  // namespace

// The avoiding projection's cases: a flat target (every vertex hits, nothing removed, the bottom
// of the copy on the surface), a copy partly off the target (its faces there removed, also when
// no collecting object exists), and a collecting object across the copy's middle (vertices inside
// its field removed unless near kept ones).
TEST(Spouze, AvoidingProjection)
{
    AvoidScene scene;
    CObject3D* target = grid(4, 16, 0);
    target->Status = 1;
    const float dy = shotAt(target);

    // Flat target, every vertex hits: the copy keeps every face; its bottom (local y 0, the
    // largest) lies on the surface, its bump above it by its height.
    CObject3D* c = form(1, 8, 0.2f, vmake(0.1f, -0.3f * dy, 0.1f));
    const int faces = c->nFaces;
    SpouzeFormObjectAvoid(c, target, vmake(0, 0, 0), vmake(0, dy, 0), PlacementMatrix(c));
    EXPECT_EQ(c->nFaces, faces);
    valid(c);
    c->Calculate();
    for (int i = 0; i < c->nVertices; i++) {
        const CVertex& v = c->Vertices[i];
        EXPECT_EQ(v.tag, 1);
        EXPECT_NEAR(v.Stok2.y, 0.0f, 1e-5f);  // the hit lies on the surface
        EXPECT_NEAR(std::fabs(v.Calc.y - v.Stok2.y), std::fabs(v.Diffuse.a), 1e-5f);
    }
    release(c);

    // Half off the target (x beyond 2): the faces there go; with a collecting index that names no
    // object, the same (no obstacle).
    for (int start : {-666, 5}) {
        POZADDED_SINGLE_START = start;
        c = form(1, 8, 0.2f, vmake(2.0f, -0.3f * dy, 0.1f));
        const int before = c->nFaces;
        SpouzeFormObjectAvoid(c, target, vmake(0, 0, 0), vmake(0, dy, 0), PlacementMatrix(c));
        EXPECT_GT(c->nFaces, 0);
        EXPECT_LT(c->nFaces, before);
        c->Calculate();
        for (int i = 0; i < c->nVertices; i++) EXPECT_LT(c->Vertices[i].Calc.x, 2.0f + 1e-4f) << start;
        release(c);
    }

    // A collecting object: a box across the copy (x 1.7 .. 2.3, z 0 .. 0.2), the copy half off the
    // target so that the repairs run, and low (H = 0.02: kept vertices reach sqrt(18) H = 0.085,
    // under the copy's cell of 0.125). Vertices in the box's field that are not that near a kept
    // one go with their faces: the copy keeps fewer faces than without the box.
    auto lowCopy = [&] { return form(1, 8, 0.02f, vmake(2.0f, -0.1f * dy, 0.1f)); };
    c = lowCopy();
    POZADDED_SINGLE_START = -666;
    SpouzeFormObjectAvoid(c, target, vmake(0, 0, 0), vmake(0, dy, 0), PlacementMatrix(c));
    const int alone = c->nFaces;
    release(c);
    CObject3D* box = cube(1.0f);
    for (int i = 0; i < box->nVertices; i++) {
        CVector& p = box->Vertices[i].Stok;
        p = vmake(p.x * 0.6f, p.y * 0.5f, p.z * 0.2f);
    }
    placed(box);
    box->Coo = vmake(2.0f, 0, 0.1f);
    box->Calculate();
    Scene.AddedObjects[0] = box;
    Scene.NbAddedObjects = 1;
    POZADDED_SINGLE_START = 0;
    c = lowCopy();
    SpouzeFormObjectAvoid(c, target, vmake(0, 0, 0), vmake(0, dy, 0), PlacementMatrix(c));
    EXPECT_GT(c->nFaces, 0);
    EXPECT_LT(c->nFaces, alone);
    valid(c);
    release(c);
    release(target);
}

// "Group Single" with X held and a collecting object: the avoiding projection; otherwise the plain
// one (which keeps a copy none of whose faces lands).
TEST(Spouze, GroupSingleWithXAvoids)
{
    AvoidScene scene;
    CObject3D* target = grid(2, 4, 0);
    target->Status = 1;
    const float dy = shotAt(target);
    CObject3D* collect = cube(0.1f);
    placed(collect);
    collect->Coo = vmake(50, 50, 50);
    collect->Calculate();
    Scene.AddedObjects[0] = collect;
    Scene.NbAddedObjects = 1;
    for (int avoiding : {1, 0}) {
        // Entirely off the target: the avoiding projection removes every face, the plain keeps them.
        CObject3D* c = form(0.5f, 2, 0.1f, vmake(9, -0.3f * dy, 9));
        TabKeys[88] = avoiding;
        POZADDED_SINGLE = 1;
        POZADDED_SINGLE_START = 0;
        SpouzeFormObject(c, target, vmake(0, 0, 0), vmake(0, dy, 0), PlacementMatrix(c));
        EXPECT_EQ(c->nFaces == 0, avoiding == 1);
        release(c);
    }
    TabKeys[88] = 0;
    POZADDED_SINGLE = 0;
    release(target);
}

// Every face on its own three vertices, the placement carried.
TEST(Spouze, FacesVertices)
{
    CObject3D* o = cube(1.0f);
    o->Coo = vmake(1, 2, 3);
    o->Faces[0].tag = o->Faces[0].tag2 = 5;
    CObject3D* f = FacesVertices(o);
    ASSERT_EQ(f->nFaces, o->nFaces);
    EXPECT_EQ(f->nVertices, 3 * o->nFaces);
    for (int j = 0; j < f->nFaces; j++) {
        EXPECT_EQ(f->Faces[j].v0, 3 * j);
        EXPECT_EQ(f->Faces[j].tag, 0);
        EXPECT_EQ(f->Faces[j].tag2, 0);
        EXPECT_EQ(f->Faces[j].nT, o->Faces[j].nT);
        EXPECT_EQ(vdist2(f->Faces[j].p1->Stok, o->Faces[j].p1->Stok), 0.0f);
    }
    EXPECT_EQ(vdist2(f->Coo, o->Coo), 0.0f);
    EXPECT_NEAR(std::fabs(volume(f)), std::fabs(volume(o)), 1e-5);
    release(f);
    release(o);
}
