// Edge extrusion, highlight fins and the smoothing tables, coplanar conflicts.
#include "cmake/test_paths.h"
#include "modelfixtures.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "modelling/coplanar.h"
#include "modelling/extrusion.h"
#include "modelling/highlight.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <random>

using namespace mfix;

namespace {

// Unit square lying flat at height y, cut into two triangles. Coo goes to the middle of the square
// at the same height, and the coplanar tests below measure movement through it.
CObject3D* quad(float y = 0)
{
    CObject3D* o = new CObject3D;
    o->Quad(vmake(0, y, 0), vmake(1, y, 0), vmake(1, y, 1), vmake(0, y, 1));
    o->Coo.Init(0.5f, y, 0.5f);
    o->Calculate();
    return o;
}

// A tetrahedron whose base (y = 1) faces +y and whose apex is at y = 0, faces wound outwards.
CObject3D* tetra()
{
    CObject3D* o = new CObject3D;
    o->Init(4, 4);
    // The records are cleared as raw bytes so that no field starts with a leftover value; the cast
    // to void* tells the compiler this is meant for a class type.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 4);
    const CVector P[4] = {vmake(0, 1, 0), vmake(1, 1, 0), vmake(0, 1, 1), vmake(0.3f, 0, 0.3f)};
    for (int i = 0; i < 4; i++) o->Vertices[i].Stok = P[i];
    const int F[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    // The mean of the four corners, so a point inside the solid: x = (0 + 1 + 0 + 0.3) / 4 = 0.325
    // and y = (1 + 1 + 1 + 0) / 4 = 0.75.
    const CVector c = vmake(0.325f, 0.75f, 0.325f);
    for (int j = 0; j < 4; j++) {
        o->Faces[j].Init(F[j][0], F[j][1], F[j][2]);
        CVector n = shapecheck::normalOf(o, o->Faces[j]);
        // A normal pointing towards the inner point means inward winding, and swapping the last
        // two corners reverses it. For the base, corner 0 lies 0.25 above the centre, so only a
        // normal along +y passes.
        if (vdot(n, vsub(P[F[j][0]], c)) < 0) o->Faces[j].Init(F[j][0], F[j][2], F[j][1]);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

// Lends objects to the global scene tables for one scope and owns them from then on. It fills the
// table from slot 0 and leaves its count at zero afterwards, so two of these on the same table
// must not overlap.
struct SceneSlots {
    explicit SceneSlots(std::vector<CObject3D*> objs, bool added = false)
    {
        TOGGLE_ADDED = added;
        CObject3D** a = added ? Scene.AddedObjects : Scene.WorldObjects;
        for (size_t i = 0; i < objs.size(); i++) a[i] = objs[i];
        (added ? Scene.NbAddedObjects : Scene.NbWorldObjects) = (int)objs.size();
        Scene.CurrentWorldObject = 0;
        std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
        // The parameter hides the member of the same name. Without this-> the member would stay
        // unset, and at() and the destructor could pick the wrong table.
        this->added = added;
        n = (int)objs.size();
    }
    ~SceneSlots()
    {
        CObject3D** a = added ? Scene.AddedObjects : Scene.WorldObjects;
        for (int i = 0; i < n; i++) {
            // Releases what the slot holds now, which need not be the object handed in: the code
            // under test may have put another in its place.
            release(a[i]);
            a[i] = nullptr;
        }
        (added ? Scene.NbAddedObjects : Scene.NbWorldObjects) = 0;
        TOGGLE_ADDED = 0;
        std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
    }
    // Reads the table afresh at each call, so a pointer taken before an operation should be
    // fetched again after it.
    CObject3D* at(int i) { return (added ? Scene.AddedObjects : Scene.WorldObjects)[i]; }
    bool added;
    int n;
};

}  // namespace

TEST(EdgeExtrusion, QuadEdgesAndMapping)
{
    struct Case {
        // The corners to select, then the least number of new vertices and the exact number of new
        // faces. Corners 0 and 1 span one side, giving 2 faces; corner 2 alone spans no edge, so
        // nothing is added.
        std::vector<int> selected;
        int vertices, faces;
    };
    // Four selected corners: six edges (the diagonal once per triangle), twelve strip faces.
    for (const Case& c : std::vector<Case>{{{0, 1, 2, 3}, 4, 12}, {{0, 1}, 2, 2}, {{2}, 0, 0}}) {
        SceneSlots s({quad()});
        CObject3D* o = s.at(0);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 0;
        for (int i : c.selected) o->Vertices[i].tag2 = 1;
        // Two different texture numbers, so that the check on the new faces can tell which old
        // face they copied.
        o->Faces[0].nT = 7;
        o->Faces[1].nT = 3;
        const int nv = o->nVertices, nf = o->nFaces;
        ExtrudeEdges();
        o = s.at(0);
        EXPECT_EQ(o->nFaces, nf + c.faces);
        EXPECT_GE(o->nVertices, nv + c.vertices);
        valid(o, false);
        int sel = 0;
        // The selection must cover at least as many vertices as were added.
        for (int i = 0; i < o->nVertices; i++) sel += o->Vertices[i].tag2 != 0;
        if (c.vertices) {
            EXPECT_GE(sel, c.vertices);
        }
        for (int j = nf; j < o->nFaces; j++) {
            EXPECT_EQ(o->Faces[j].nT, 7) << "the new faces take the first face's texture";
            EXPECT_EQ(o->Faces[j].tag2, 0);
        }
        // Only the single-edge case adds two faces. vdist2 gives squared distances, hence the
        // roots.
        if (c.faces == 2) {
            // The strip lies beside the edge in texture space, as wide as the edge is long.
            float du, dv;
            const CFace& f = o->Faces[nf];
            const float len = std::sqrt(vdist2(f.p0->Map, f.p2->Map));
            EXPECT_NEAR(std::sqrt(vdist2(f.p0->Map, f.p1->Map)), len, 1e-5f);
            DistanceMapping(o, du, dv);
            EXPECT_GT(du + dv, 0);
        }
    }
}

TEST(EdgeExtrusion, RandomSelectionsGiveValidStrips)
{
    // A fixed seed gives the same selections on every run, so a failing round can be repeated.
    std::mt19937 rng(7);
    const int rounds = KESTOMAR_SANITIZED ? 8 : 40;
    for (int r = 0; r < rounds; r++) {
        CObject3D* o = r % 2 ? sphere(1, 6 + r % 5) : torus(1, 0.3f, 6 + r % 4);
        int sel = 0;
        // Marks about one vertex in three and counts the marks in the same step.
        for (int i = 0; i < o->nVertices; i++) sel += (o->Vertices[i].tag2 = rng() % 3 == 0);
        int edges = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            // Edges are counted face by face, so one shared by two faces with both ends selected
            // counts twice. A face with two selected corners gives one edge, with three it gives
            // three, and each edge is expected to yield two faces.
            for (int e = 0; e < 3; e++) edges += o->Vertices[v[e]].tag2 && o->Vertices[v[(e + 1) % 3]].tag2;
        }
        // Taken before the call, because this overload changes the object it is given.
        const double vol = volume(o);
        const int nf = o->nFaces;
        ExtrudeEdges(o);
        ASSERT_EQ(o->nFaces, nf + (sel >= 2 ? 2 * edges : 0));
        valid(o, false);
        // The old faces keep their shape: the strips before a move enclose nothing.
        EXPECT_NEAR(volume(o), vol, 1e-4);
        release(o);
    }
}

TEST(Highlight, TetrahedronCubeAndQuad)
{
    Scene.DaylightPosition = vmake(0, 1, 0);
    CObject3D* t = tetra();
    CObject3D* r = GenHighlightObj(t, 666, 0.5f);
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->Name, "HIGHLIGHT");
    // Light from straight above reaches only the base, so its three sides are the outline, at two
    // faces per fin.
    EXPECT_EQ(r->nFaces, 6);
    valid(r);
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < r->nVertices; i++) {
        const CVector& p = r->Vertices[i].Stok;
        lo = vmake(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vmake(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    // The fins stand on the base at y = 1 and rise along the light by the length passed in: 1 +
    // 0.5 = 1.5.
    EXPECT_NEAR(lo.y, 1, 1e-5f);
    EXPECT_NEAR(hi.y, 1.5f, 1e-5f);
    for (int j = 0; j < t->nFaces; j++) EXPECT_EQ(t->Faces[j].tag2, 0);
    release(r);
    release(t);

    CObject3D* c = cube(2);
    EXPECT_EQ(GenHighlightObj(c, 666, 1), nullptr);
    release(c);

    Scene.DaylightPosition = vmake(0.3f, 0.9f, 0.1f);
    Scene.DaylightPosition.Normalise();
    CObject3D* q = quad();
    r = GenHighlightObj(q, 666, 1);
    ASSERT_TRUE(r);
    // Four outer sides with two faces each. The diagonal gets no fin, as the triangles on both
    // sides of it face the light alike.
    EXPECT_EQ(r->nFaces, 8);
    valid(r);
    release(r);
    release(q);
}

TEST(Highlight, NearestLightsAndLightSelectors)
{
    const int saved = Render.NumberOfLights;
    Render.NumberOfLights = 0;
    EXPECT_EQ(GetLightAdded1(vmake(0, 0, 0)), -1);
    CObject3D* t = tetra();
    t->Attribut[0] = 0;
    t->Attribut[1] = 1;
    EXPECT_EQ(GenHighlightObj(t, 0, 1), nullptr) << "no light at all";
    Render.NumberOfLights = 3;
    Render.Lights[0].Position = vmake(0, 10, 0);
    Render.Lights[1].Position = vmake(0, 3, 0);
    Render.Lights[2].Position = vmake(5, 0, 0);
    // From the origin the lights are 10, 3 and 5 away, so light 1 is nearest. The second function
    // leaves out the index it is given and finds light 2.
    EXPECT_EQ(GetLightAdded1(vmake(0, 0, 0)), 1);
    EXPECT_EQ(GetLightAdded2(vmake(0, 0, 0), 1), 2);
    // Light 1 sits below the base (+y) and lights it: the base's three edges are silhouettes.
    CObject3D* r = GenHighlightObj(t, 1, 0.25f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->nFaces, 6);
    release(r);
    t->Attribut[0] = 999;  // a light slot outside the table makes nothing
    EXPECT_EQ(GenHighlightObj(t, 0, 1), nullptr);
    release(t);
    Render.NumberOfLights = saved;
}

TEST(SmoothingTables, EdgeListNeighboursAndCloseness)
{
    CObject3D* q = quad();
    // The edge list is global and has room for two entries here. Adding the same directed pair
    // again takes no room, while the reversed pair takes the second place.
    EDGELIST_Init(q, 2);
    EDGELIST_AddEdge(0, 1);
    EDGELIST_AddEdge(0, 1);
    EXPECT_EQ(EDGELIST_nList, 1);
    EXPECT_EQ(EDGELIST_WitchEdge(0, 1), 0);
    EXPECT_EQ(EDGELIST_WitchEdge(1, 0), -1) << "directed";
    EDGELIST_AddEdge(1, 0);
    EDGELIST_AddEdge(2, 3);  // refused: the list is full
    EXPECT_EQ(EDGELIST_nList, 2);
    EXPECT_EQ(EDGELIST_WitchEdge(2, 3), -1);
    EDGELIST_Free();

    // Vertex 0 of the quad shares faces with 1, 2, 3.
    CVector m = medium(q, 0);
    // The plain mean of the three neighbours; vertex 0 itself is not part of it.
    const CVector e = vscale(vadd(vadd(q->Vertices[1].Stok, q->Vertices[2].Stok), q->Vertices[3].Stok), 1.0f / 3);
    EXPECT_NEAR(m.x, e.x, 1e-6f);
    EXPECT_NEAR(m.z, e.z, 1e-6f);
    // A lone vertex (no face) averages to itself; so does medium2 without tables.
    CObject3D* lone = new CObject3D;
    lone->Init(1, 0);
    std::memset(static_cast<void*>(lone->Vertices), 0, sizeof(CVertex));
    lone->Vertices[0].Stok = vmake(1, 2, 3);
    CVector out;
    EXPECT_EQ(medium(lone, 0).y, 2.0f);
    EXPECT_EQ(medium2(lone, 0, out), 0);
    EXPECT_EQ(out.z, 3.0f);
    // A hand-made neighbour table: zeroed records have a count of 0 and a null list, and the
    // single row 0 spans all four.
    MEDIUM2_NEIGHBOURS rec[4] = {};
    medium2listvertices = rec;
    yminmedium2 = ymaxmedium2 = 0;
    medium2listverticesyrows[0][0] = 0;
    medium2listverticesyrows[0][1] = 4;
    EXPECT_EQ(medium2(lone, 0, out), 0) << "empty list";
    // Neighbours 0 and 2 for vertex 3: the call returns their number, and the mean is the midpoint
    // between them.
    int refs[2] = {0, 2};
    rec[3].count = 2;
    rec[3].list = refs;
    q->Vertices[3].Stok2 = vmake(0, 0, 0);
    EXPECT_EQ(medium2(q, 3, out), 2);
    EXPECT_NEAR(out.x, 0.5f * (q->Vertices[0].Stok.x + q->Vertices[2].Stok.x), 1e-6f);
    // The global points at an array local to this test, so it is cleared before that array goes
    // out of scope.
    medium2listvertices = nullptr;
    release(lone);

    // Vertices 0 and 1 are made equal in position, mapping and coef; then a difference in coef
    // alone is enough to stop them counting as close.
    q->Vertices[1].Stok = q->Vertices[0].Stok;
    q->Vertices[1].Map = q->Vertices[0].Map;
    q->Vertices[1].coef = q->Vertices[0].coef = 0;
    EXPECT_TRUE(closy(q, 0, 1));
    q->Vertices[1].coef = 1;
    EXPECT_FALSE(closy(q, 0, 1));
    release(q);
}

TEST(CoplanarConflicts, PairsMoveBehindTheirPartner)
{
    struct Case {
        // The height between the squares, whether the second is wound the other way, whether it is
        // selected, and how far it should move. Gaps of 0 and 0.02 count as a conflict and 0.03
        // does not; opposite facing or an unselected partner also means no move.
        float gap;
        bool flip, selectSecond;
        float moved;
    };
    for (const Case& c : std::vector<Case>{{0, false, true, 0.088f},
                                           {0.02f, false, true, 0.088f},
                                           {0.03f, false, true, 0},
                                           {0, true, true, 0},
                                           {0, false, false, 0}}) {
        CObject3D* b = c.flip ? new CObject3D : quad(c.gap);
        if (c.flip) {
            // The same corners in reverse order, which turns the normal round.
            b->Quad(vmake(0, c.gap, 1), vmake(1, c.gap, 1), vmake(1, c.gap, 0), vmake(0, c.gap, 0));
            b->Coo.Init(0.5f, c.gap, 0.5f);
        }
        SceneSlots s({quad(), b});
        WorldObjectSelected[0] = 1;
        WorldObjectSelected[1] = c.selectSecond;
        const CVector before = s.at(1)->Coo, a0 = s.at(0)->Coo;
        DissociateCoplanarsWorld();
        // Compares the length of the shift only, so either direction passes. The first object has
        // to keep its height.
        EXPECT_NEAR(vsub(s.at(1)->Coo, before).Norme(), c.moved, 1e-5f) << c.gap;
        EXPECT_EQ(s.at(0)->Coo.y, a0.y);
        if (c.moved > 0) {
            EXPECT_NEAR(std::fabs(NCCO.y), 1, 1e-5f);
        }
    }
}

TEST(CoplanarConflicts, IdenticalCubesMoveOncePerCoincidentAxis)
{
    SceneSlots s({cube(), cube()}, true);
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    DissociateCoplanarsAdded();
    const CVector d = s.at(1)->Coo;
    // Adds up the shifts along the three axes in units of one 0.088 step, so it counts the steps
    // when each runs along an axis. Between one and five are accepted, with 0.01 for rounding.
    const float moves = (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z)) / 0.088f;
    EXPECT_GE(moves, 0.99f);
    EXPECT_LE(moves, 5.01f);
    EXPECT_EQ(s.at(0)->Coo.Norme(), 0.0f);
}
