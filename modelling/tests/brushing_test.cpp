// The mesh brushing footprint and stroke, and the brushes' small mesh operations, without a
// window: hit points, settings and brush images handed in.
#include "modelfixtures.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "../../mesh/tests/scratchdatafolder.h"

#include "core/editorhooks.h"
#include "core/log.h"
#include "image/dispatch.h"
#include "image/png.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"
#include "modelling/brushing.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace mfix;

namespace brushtest {

// Every setting and stroke state back to its value at start.
void resetBrushing()
{
    SCALE_BRUSH = 0.4f;
    FORCE_BRUSH = 0.02f;
    FORCE_SLIDE_BRUSH = 0.05f;
    angle_brush_slide = 0;
    BRUSH_SYMETRY = BRUSH_WITH_SLIDE = BRUSH_WITH_TWIST = BRUSH_WITH_THICK = BRUSH_WITH_COLLAPSE = 0;
    BRUSH_WITH_AVGNORMALS = BRUSH_WITH_BOUNDS = BRUSH_WITH_FORMS = BRUSH_WITH_JOINED = BRUSH_WITHOUT_EDGES = 0;
    BRUSH_WITH_REPLICATE = BRUSH_DONT_CREATE_MORE_FACES = 0;
    BRUSH_DEGRADE = SLIDE_BRUSH_DEGRADE = 0;
    DEGRADE_BRUSH_COUNT = SLIDE_DEGRADE_BRUSH_COUNT = TWIST_DEGRADE_BRUSH_COUNT = 100;
    ROTATION_BRUSH.Init(0, 0, 0);
    SCALING_BRUSH.Init(0, 0, 0);
    RadiusZozizUzaze = -1;
    count_degrade_zozizuzaze = 0;
    count_undo_zozizuzaze = 1;
    BRUSH_UPDATE_OBJ = 1;
    ReplicateAdded = nullptr;
}

// A brush image of w x h grey pixels given by f(col, row) (the buffers are the test's).
struct Image {
    brush b{};
    Image(int w, int h, std::function<int(int, int)> f)
    {
        b.width = w;
        b.height = h;
        b.grey = (unsigned char*)std::malloc((size_t)w * h);
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) b.grey[(size_t)r * w + c] = (unsigned char)f(c, r);
    }
    ~Image() { std::free(b.grey); }
};

struct Fixture : ::testing::Test {
    void SetUp() override { resetBrushing(); }
    void TearDown() override
    {
        resetBrushing();
        backup_undo = saved;
    }
    void (*saved)(int, int) = backup_undo;
};

using Footprint = Fixture;
using Stroke = Fixture;
using SmallOps = Fixture;

// An object of the given vertices (local = world: placed at the origin) and faces.
CObject3D* makeMesh(const std::vector<CVector>& v, const std::vector<std::array<int, 3>>& f)
{
    CObject3D* o = new CObject3D;
    o->Init((int)v.size(), (int)f.size());
    for (size_t i = 0; i < v.size(); i++) {
        std::memset(static_cast<void*>(&o->Vertices[i]), 0, sizeof(CVertex));
        o->Vertices[i].Stok = v[i];
    }
    for (size_t j = 0; j < f.size(); j++) {
        std::memset(static_cast<void*>(&o->Faces[j]), 0, sizeof(CFace));
        o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

// A flat grid of n x n squares of side 1 in the plane z = 0, two triangles each.
CObject3D* flatGrid(int n)
{
    std::vector<CVector> v;
    std::vector<std::array<int, 3>> f;
    for (int r = 0; r <= n; r++)
        for (int c = 0; c <= n; c++) v.push_back(vmake((float)c, (float)r, 0));
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            const int a = r * (n + 1) + c, b = a + 1, d = a + n + 1, e = d + 1;
            f.push_back({a, b, e});
            f.push_back({a, e, d});
        }
    return makeMesh(v, f);
}

CVector centre(const CFace& f) { return vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3); }

int nearestFace(CObject3D* o, CVector p)
{
    o->Calculate();
    int best = 0;
    for (int j = 1; j < o->nFaces; j++)
        if (vdist2(centre(o->Faces[j]), p) < vdist2(centre(o->Faces[best]), p)) best = j;
    return best;
}

// One stroke frame with the button down at the face nearest to target, hit at its centre.
// Returns the faces under the brush.
int strokeFrame(CObject3D*& slot, CVector target, const brush* b, BrushInput in = {}, float sign = 1)
{
    const int F = nearestFace(slot, target);
    BrushFrame fr;
    const int n = BrushFootprint(slot, centre(slot->Faces[F]), F, sign, true, false, false, fr);
    if (n == 0) return 0;
    BrushSelectionRestriction(slot);
    BrushCommit(&slot, BrushStroke(slot, fr, b, in));
    return n;
}

std::vector<CVector> positions(const CObject3D* o)
{
    std::vector<CVector> p;
    for (int i = 0; i < o->nVertices; i++) p.push_back(o->Vertices[i].Stok);
    return p;
}

// The stroke kinds, each set on a reset brush (the replicate stamp presses a cube about the hit).
struct Kind {
    const char* name;
    std::function<void(BrushInput&)> set;
};
CObject3D* stampCube = nullptr;
std::vector<Kind> kinds()
{
    return {{"push", [](BrushInput&) {}},
            {"slide", [](BrushInput& in) { BRUSH_WITH_SLIDE = 1; in.S = vmake(0.6f, 0.8f, 0); }},
            {"average normal", [](BrushInput&) { BRUSH_WITH_AVGNORMALS = 1; }},
            {"average normal shift", [](BrushInput& in) { BRUSH_WITH_AVGNORMALS = 1; in.shift = true; }},
            {"thickness", [](BrushInput&) { BRUSH_WITH_THICK = 1; }},
            {"axis y", [](BrushInput& in) { in.axis = 2; }},
            {"twist", [](BrushInput&) { BRUSH_WITH_TWIST = 1; TWIST_DEGRADE_BRUSH_COUNT = 5000; }},
            {"collapse", [](BrushInput&) { BRUSH_WITH_COLLAPSE = 1; FORCE_BRUSH = 0.2f; }},
            {"replicate", [](BrushInput&) {
                 BRUSH_WITH_REPLICATE = 1;
                 ReplicateAdded = stampCube;
                 SCALING_BRUSH.Init(1, 1, 1);
             }},
            {"joined", [](BrushInput&) { BRUSH_WITH_JOINED = 1; }}};
}

// Open edges once the mesh is welded by position.
int openWelded(CObject3D* o)
{
    CObject3D* w = ConvertLinear(o, SMALLF, -1);
    if (!w) return -1;
    const int n = cgalmesh::OpenEdgesByIndex(w);
    ReleaseObject(w);
    return n;
}

}  // namespace brushtest

using namespace brushtest;

// ---------------------------------------------------------------- footprint

TEST_F(Footprint, QuotedCases)
{
    // a, b, c, d: radius 2 (c), SCALE_BRUSH 0.5 gives R = 1.
    SCALE_BRUSH = 0.5f;
    CObject3D* o = makeMesh({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 2, 0), vmake(-0.9f, 0, 0)}, {{0, 1, 2}, {0, 2, 3}});
    BrushFrame fr;
    // A vertex at exactly R from P is inside; one beyond it is outside.
    EXPECT_EQ(BrushFootprint(o, vmake(0, 0, 0), 0, 1, true, false, false, fr), 2);
    EXPECT_FLOAT_EQ(fr.R, 1.0f);
    EXPECT_EQ(o->Vertices[1].tag, 0);
    EXPECT_EQ(o->Vertices[2].tag, 1);
    EXPECT_EQ(o->Vertices[3].tag, 0);
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok2.x, vdot(fr.e1, vmake(-1, 0, 0)));
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok2.y, vdot(fr.e2, vmake(-1, 0, 0)));
    EXPECT_FLOAT_EQ(vdot(fr.N, fr.e1), 0.0f);
    EXPECT_NEAR(std::fabs(fr.N.z), 1.0f, 1e-6);

    // The mirror across X through the object's position: P (0.5, 0, 0), P' (-0.5, 0, 0).
    BRUSH_SYMETRY = 1;
    const CVector P = vmake(0.5f, 0, 0), Q = vmake(-0.5f, 0, 0);
    EXPECT_EQ(BrushFootprint(o, P, 0, 1, true, false, false, fr), 2);
    auto coords = [&](CVector c, int i) {
        const CVector d = vsub(c, o->Vertices[i].Calc);
        return std::make_pair(vdot(fr.e1, d) / fr.R, vdot(fr.e2, d) / fr.R);
    };
    // a is inside both discs: the means of its two coordinates.
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok2.x, 0.5f * (coords(P, 0).first + coords(Q, 0).first));
    // b is at exactly R from P': it keeps its first coordinates.
    EXPECT_EQ(o->Vertices[1].tag, 0);
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok2.x, coords(P, 1).first);
    // d is outside P's disc but inside P''s: inside, with the mirrored coordinates.
    EXPECT_EQ(o->Vertices[3].tag, 0);
    EXPECT_FLOAT_EQ(o->Vertices[3].Stok2.x, coords(Q, 3).first);
    EXPECT_FLOAT_EQ(o->Vertices[3].Stok2.y, coords(Q, 3).second);
    EXPECT_EQ(o->Vertices[2].tag, 1);
    release(o);
}

TEST_F(Footprint, FadesAndSelectionModes)
{
    CObject3D* o = flatGrid(10);  // radius sqrt(200)
    BrushFrame fr;
    const CVector P = vmake(5, 5, 0);
    const float R0 = 0.4f * std::sqrt(200.0f);
    struct Case {
        int mode, count;
        float factor;
    } cases[] = {{0, 50, 1}, {1, 50, 0.5f}, {2, 50, 0.25f}, {3, 75, 0.5f}, {1, 100, 0}, {1, 150, 0}};
    for (const Case& c : cases) {
        BRUSH_DEGRADE = c.mode;
        count_degrade_zozizuzaze = c.count;
        BrushFootprint(o, P, 100, 1, true, false, false, fr);
        EXPECT_NEAR(fr.R, R0 * c.factor, 1e-4) << c.mode << " " << c.count;
    }
    // The radius faded to 0: no face under the brush.
    EXPECT_EQ(fr.nIn, 0);
    BRUSH_DEGRADE = 0;
    struct Slide {
        int mode, count;
        float s;
    } slides[] = {{1, 25, 0.75f}, {2, 50, 0.25f}, {3, 50, 2.0f}, {3, 100, 10.0f}, {0, 50, 1}};
    for (const Slide& c : slides) {
        SLIDE_BRUSH_DEGRADE = c.mode;
        count_degrade_zozizuzaze = c.count;
        BrushFootprint(o, P, 100, 1, true, false, false, fr);
        EXPECT_NEAR(fr.s, c.s, 1e-5) << c.mode << " " << c.count;
    }
    count_degrade_zozizuzaze = 0;
    // Face mode: only the faces of second tag stay under the brush after the restriction; vertex
    // mode: only the selected vertices.
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j == 100 ? 1 : 0;
    BrushFootprint(o, P, 100, 1, true, true, false, fr);
    BrushSelectionRestriction(o);
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].tag, j == 100 ? 0 : 1) << j;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = i == 60 ? 1 : 0;
    BrushFootprint(o, P, 100, 1, true, false, true, fr);
    BrushSelectionRestriction(o);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].tag, i == 60 ? 0 : 1) << i;
    release(o);
}

TEST_F(Footprint, GreyWrapsIntoTheImage)
{
    Image im(4, 4, [](int c, int r) { return 10 * r + c; });
    struct Case {
        float x, y;
        int grey;
    } cases[] = {
        {0, 0, 11},   {1, 1, 33},    {-1, -1, 0},  {3, 0, 13},   {1.5f, 0, 10},
        {-1.5f, 0, 12}, {-3, 0, 10}, {0, 2.5f, 21}, {NAN, 0, 10},  {INFINITY, -INFINITY, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BrushGrey(&im.b, c.x, c.y), c.grey) << c.x << " " << c.y;
    // No image, or a record left unloaded: every level white.
    brush unloaded{};
    EXPECT_EQ(BrushGrey(nullptr, 0, 0), 255);
    EXPECT_EQ(BrushGrey(&unloaded, 0, 0), 255);
}

TEST_F(Footprint, SlideTakesInTheRingAroundTheDisc)
{
    // With the slide option the outside vertices of faces touching the disc come inside (the
    // hidden-face step marks by faces), with brush coordinates beyond 1.
    // A fan of four triangles about the origin, rim at distance 1; the disc (R 0.5) holds the
    // centre only.
    CObject3D* o = makeMesh({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0), vmake(-1, 0, 0), vmake(0, -1, 0)},
                            {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    SCALE_BRUSH = 0.5f;
    BrushFrame fr;
    BrushFootprint(o, vmake(0, 0, 0), 0, 1, true, false, false, fr);
    EXPECT_EQ(o->Vertices[1].tag, 1);
    BRUSH_WITH_SLIDE = 1;
    BrushFootprint(o, vmake(0, 0, 0), 0, 1, true, false, false, fr);
    int ring = 0;
    for (int i = 1; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.tag == 0) {
            ring++;
            EXPECT_NEAR(std::hypot(v.Stok2.x, v.Stok2.y), 2.0f, 1e-5);
        }
    }
    EXPECT_EQ(ring, 4);
    // Their grey levels come from the image wrapped: coordinates 2 read as 1 (the last column).
    Image im(3, 3, [](int c, int r) { return 10 * r + c; });
    EXPECT_EQ(BrushGrey(&im.b, 3, 0), BrushGrey(&im.b, 1, 0));

    release(o);
}

// ---------------------------------------------------------------- strokes

TEST_F(Stroke, GreyLevelsRuleEveryKind)
{
    stampCube = cube(2);
    Image white(8, 8, [](int, int) { return 255; }), black(8, 8, [](int, int) { return 0; });
    for (const Kind& k : kinds()) {
        for (int level = 0; level < 2; level++) {
            resetBrushing();
            BRUSH_DONT_CREATE_MORE_FACES = 1;
            BrushInput in;
            k.set(in);
            CObject3D* s = sphere(1, 16);
            CObject3D* o = ConvertLinear(s, SMALLF, -1);
            release(s);
            placed(o);
            const std::vector<CVector> start = positions(o);
            const int F = nearestFace(o, vmake(0, 0, 1));
            BrushFrame fr;
            BrushFootprint(o, centre(o->Faces[F]), F, 1, true, false, false, fr);
            BrushSelectionRestriction(o);
            std::vector<int> outside;
            for (int i = 0; i < o->nVertices; i++)
                if (o->Vertices[i].tag == 1) outside.push_back(i);
            BrushCommit(&o, BrushStroke(o, fr, level ? &black.b : &white.b, in));
            const std::vector<CVector> end = positions(o);
            int moved = 0;
            if (!BRUSH_WITH_JOINED) {
                for (int i = 0; i < o->nVertices; i++)
                    if (vdist2(start[(size_t)i], end[(size_t)i]) > 0) moved++;
                for (int i : outside) EXPECT_EQ(vdist2(start[(size_t)i], end[(size_t)i]), 0.0f) << k.name << " " << i;
            } else {
                double d = 0;
                for (const CVector& p : end) d += std::sqrt(vdist2(vmake(0, 0, 0), p));
                double d0 = 0;
                for (const CVector& p : start) d0 += std::sqrt(vdist2(vmake(0, 0, 0), p));
                moved = std::fabs(d - d0) > 1e-4 ? 1 : 0;
            }
            if (level == 0) EXPECT_EQ(moved, 0) << k.name << ": white moved vertices";
            else EXPECT_GT(moved, 0) << k.name << ": black moved nothing";
            release(o);
        }
    }
    release(stampCube);
    stampCube = nullptr;
}

TEST_F(Stroke, AmountsSignsAndCollapse)
{
    Image black(4, 4, [](int, int) { return 0; }), grey(4, 4, [](int, int) { return 51; });
    BRUSH_DONT_CREATE_MORE_FACES = 1;
    // A flat grid pushed along its normal: black by FORCE_BRUSH, grey 51 by 0.8 of it, the other
    // way for a world object of non-zero volume kind (sign -1).
    struct Case {
        const brush* b;
        float sign, amount;
    } cases[] = {{&black.b, 1, 0.02f}, {&grey.b, 1, 0.016f}, {&black.b, -1, -0.02f}};
    for (const Case& c : cases) {
        CObject3D* o = flatGrid(4);
        const float nz = o->Vertices[12].Norm.z;
        strokeFrame(o, vmake(2, 2, 0), c.b, {}, c.sign);
        EXPECT_NEAR(o->Vertices[12].Stok.z, nz * c.amount, 1e-6);
        EXPECT_EQ(o->Vertices[0].Stok.z, 0.0f);  // outside the disc
        release(o);
    }
    // Collapse: towards the mean of the moving vertices by 1 - 0.2 FORCE_BRUSH x (1 - g/255).
    BRUSH_WITH_COLLAPSE = 1;
    FORCE_BRUSH = 0.2f;
    CObject3D* o = flatGrid(4);
    BrushFrame fr;
    BrushFootprint(o, vmake(2, 2, 0), nearestFace(o, vmake(2, 2, 0)), 1, true, false, false, fr);
    CVector C{0, 0, 0};
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag == 0) {
            vaccum(C, o->Vertices[i].Stok);
            n++;
        }
    C = vscale(C, 1.0f / n);
    const CVector p = o->Vertices[7].Stok;
    ASSERT_EQ(o->Vertices[7].tag, 0);
    BrushCommit(&o, BrushStroke(o, fr, &black.b, {}));
    const CVector want = vadd(C, vscale(vsub(p, C), 1 - 0.04f));
    EXPECT_NEAR(o->Vertices[7].Stok.x, want.x, 1e-5);
    EXPECT_NEAR(o->Vertices[7].Stok.y, want.y, 1e-5);
    release(o);
}

TEST_F(Stroke, SplitsCommitAndScale)
{
    Image black(4, 4, [](int, int) { return 0; });
    // A grid of small squares with one large triangle far from the brush: the first frame splits
    // it (its perimeter is above 1.6 times the mean) even with no force; collapse or "Do not
    // Create More Faces" prevent it.
    auto make = [] {
        CObject3D* g = flatGrid(6);
        CObject3D* t = makeMesh({vmake(20, 0, 0), vmake(30, 0, 0), vmake(20, 10, 0)}, {{0, 1, 2}});
        g->Add(t);
        release(t);
        g->CalculateNormals(-1);
        return placed(g);
    };
    struct Case {
        const char* name;
        std::function<void()> set;
        bool splits;
    } cases[] = {{"plain", [] {}, true},
                 {"collapse", [] { BRUSH_WITH_COLLAPSE = 1; }, false},
                 {"no more faces", [] { BRUSH_DONT_CREATE_MORE_FACES = 1; }, false}};
    for (const Case& c : cases) {
        resetBrushing();
        FORCE_BRUSH = 0;
        SCALE_BRUSH = 0.05f;
        c.set();
        CObject3D* o = make();
        const int faces = o->nFaces;
        strokeFrame(o, vmake(3, 3, 0), &black.b);
        EXPECT_EQ(o->nFaces > faces, c.splits) << c.name << ": " << faces << " -> " << o->nFaces;
        // Unsplit, the large triangle is still marked stretched.
        if (!c.splits) {
            EXPECT_EQ(o->Faces[faces - 1].tag, 1) << c.name;
        }
        release(o);
    }
    // The commit of an object whose radius doubled halves SCALE_BRUSH.
    resetBrushing();
    CObject3D* slot = sphere(1, 8);
    RadiusZozizUzaze = slot->CalculateRadius();
    CObject3D* big = slot->Duplicate2();
    for (int i = 0; i < big->nVertices; i++) big->Vertices[i].Stok = vscale(big->Vertices[i].Stok, 2);
    EXPECT_EQ(BrushCommit(&slot, big), big);
    EXPECT_EQ(slot, big);
    EXPECT_NEAR(SCALE_BRUSH, 0.2f, 1e-6);
    EXPECT_EQ(slot->Modified, 1);
    release(slot);
}

TEST_F(Stroke, OneUndoStepAPress)
{
    static int undos = 0;
    static int code = 0;
    backup_undo = [](int c, int) {
        undos++;
        code = c;
    };
    Image black(4, 4, [](int, int) { return 0; });
    CObject3D* o = flatGrid(6);
    BRUSH_DONT_CREATE_MORE_FACES = 1;
    undos = 0;
    for (int k = 0; k < 3; k++) strokeFrame(o, vmake(3, 3, 0), &black.b);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(code, 888111);
    // The button let go over the object with faces under the brush: the next press takes one.
    BrushRelease(o, true);
    strokeFrame(o, vmake(3, 3, 0), &black.b);
    EXPECT_EQ(undos, 2);
    // Let go off the faces (no preview face): the next press takes none.
    BrushRelease(o, false);
    strokeFrame(o, vmake(3, 3, 0), &black.b);
    EXPECT_EQ(undos, 2);
    EXPECT_EQ(count_degrade_zozizuzaze, 0);
    release(o);
}

TEST_F(Stroke, NothingToPressWith)
{
    // No brush image, an unloaded record, the replicate stamp without a replicate object.
    brush unloaded{};
    Image black(4, 4, [](int, int) { return 0; });
    struct Case {
        const char* name;
        const brush* b;
        bool replicate;
    } cases[] = {{"no image", nullptr, false}, {"unloaded", &unloaded, false}, {"no replicate", &black.b, true}};
    for (const Case& c : cases) {
        resetBrushing();
        BRUSH_WITH_REPLICATE = c.replicate;
        BRUSH_DONT_CREATE_MORE_FACES = 1;
        CObject3D* o = flatGrid(4);
        const std::vector<CVector> start = positions(o);
        strokeFrame(o, vmake(2, 2, 0), c.b);
        const std::vector<CVector> end = positions(o);
        for (size_t i = 0; i < start.size(); i++) EXPECT_EQ(vdist2(start[i], end[i]), 0.0f) << c.name;
        release(o);
    }
}

// Closed meshes stay closed through 30 stroke frames of every kind along a path over them (10
// on the large ones under the sanitizers), and through ten swells and ten dents; coincident seam
// copies end together.
class ClosedMesh : public Fixture, public ::testing::WithParamInterface<std::string> {};

CObject3D* closedMesh(const std::string& name)
{
    if (name == "welded_sphere") {
        CObject3D* s = sphere(1, 16);
        CObject3D* w = ConvertLinear(s, SMALLF, -1);
        release(s);
        return placed(w);
    }
    if (name == "torus") return torus();
    return cgalmesh::Load(name);
}

TEST_P(ClosedMesh, StaysClosedUnderEveryStroke)
{
    const std::string name = GetParam();
    Image noise(32, 32, [](int c, int r) { return (c * 37 + r * 91) % 256; });
    CObject3D* base = closedMesh(name);
    ASSERT_TRUE(base);
    ASSERT_EQ(openWelded(base), 0);
    const float r = base->CalculateRadius();
    const int frames = cgalmesh::SANITIZED && base->nFaces > 2000 ? 10 : 30;
    stampCube = cube(0.2f * r);
    // Coincident pairs at the start (the indices are kept but by the joined weld). Every kind
    // strokes a whole copy of the base, so they are the base's own.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < base->nVertices && pairs.size() < 2000; i++)
        for (int j = i + 1; j < base->nVertices; j++)
            if (vdist2(base->Vertices[i].Stok, base->Vertices[j].Stok) < SMALLF) pairs.push_back({i, j});
    for (const Kind& k : kinds()) {
        resetBrushing();
        BrushInput in;
        k.set(in);
        // The hidden-face test of the slide costs the faces under the brush times all faces.
        SCALE_BRUSH = BRUSH_WITH_SLIDE ? 0.06f : 0.12f;
        // Pushes of a hundredth of the radius a frame (the stamp's reach is its 100-unit probe).
        if (!BRUSH_WITH_COLLAPSE) FORCE_BRUSH = (BRUSH_WITH_REPLICATE ? 0.0001f : 0.01f) * r;
        FORCE_SLIDE_BRUSH = 0.01f * r;
        CObject3D* o = base->Duplicate2();
        placed(o);
        for (int f = 0; f < frames; f++) strokeFrame(o, base->Vertices[(f * 7) % base->nVertices].Stok, &noise.b, in);
        EXPECT_FALSE(cgalmesh::HasNaN(o)) << k.name;
        EXPECT_EQ(openWelded(o), 0) << k.name;
        valid(o, false);
        if (!BRUSH_WITH_JOINED) {
            for (auto& p : pairs)
                EXPECT_LT(vdist2(o->Vertices[p.first].Stok, o->Vertices[p.second].Stok), SMALLF) << k.name;
        }
        release(o);
    }
    release(stampCube);
    stampCube = nullptr;
    CObject3D* o = base->Duplicate2();
    placed(o);
    for (int k = 0; k < 20; k++) {
        o->Calculate();
        InflateObj(o, o->Vertices[(k * 13) % o->nVertices].Calc, 0.3f * r, (k < 10 ? 0.05f : -0.05f) * r);
    }
    EXPECT_FALSE(cgalmesh::HasNaN(o)) << "inflated";
    EXPECT_EQ(openWelded(o), 0) << "inflated";
    release(o);
    release(base);
}

INSTANTIATE_TEST_SUITE_P(Brushing, ClosedMesh,
                         ::testing::Values("welded_sphere", "torus", "sphere966", "knot1", "elephant"));

// ---------------------------------------------------------------- small operations

namespace brushtest {

// InflateObj as first written: every vertex in the sphere compared with every vertex.
void inflateByScan(CObject3D* obj, CVector centre, float radius, float strength)
{
    obj->Calculate();
    for (int m = 0; m < obj->nVertices; m++) {
        const float d = std::sqrt(vdist2(obj->Vertices[m].Calc, centre));
        if (!(d < radius)) continue;
        const float w = std::min(std::max(1 - d / radius, 0.0f), 1.0f) * strength;
        const CVector disp = vscale(obj->Vertices[m].Norm, w);
        const CVector at = obj->Vertices[m].Stok;
        for (int j = 0; j < obj->nVertices; j++)
            if (vdist2(obj->Vertices[j].Stok, at) < SMALLF) obj->Vertices[j].Stok = vadd(obj->Vertices[j].Stok, disp);
    }
}

void tagByRecursion(CObject3D* obj, int f, int ref, int value)
{
    while (f != -1) {
        CFace& F = obj->Faces[f];
        if (F.tag != 0) return;
        if (!(vdot(F.Norm, obj->Faces[ref].Norm) > 1 - SMALLF2) && !(vdot(F.Norm, F.Norm) < 0.01f)) return;
        F.tag = value;
        if (F.f01 != -1) tagByRecursion(obj, F.f01, ref, value);
        if (F.f12 != -1) tagByRecursion(obj, F.f12, ref, value);
        f = F.f20;
    }
}

}  // namespace brushtest

TEST_F(SmallOps, InflateFindsTheSameCopiesAsTheScan)
{
    std::mt19937 rng(7);
    const std::vector<std::function<CObject3D*()>> makes = {[] { return torus(); }, [] { return sphere(1, 12); },
                                                            [] { return cgalmesh::Load("elephant"); }};
    for (auto& make : makes) {
        CObject3D *a = make(), *b = a->Duplicate2();
        placed(b);
        const float r = a->CalculateRadius();
        for (int k = 0; k < 6; k++) {
            const CVector c = a->Vertices[rng() % a->nVertices].Calc;
            const float s = (k % 2 ? -0.1f : 0.1f) * r;
            InflateObj(a, c, 0.4f * r, s);
            inflateByScan(b, c, 0.4f * r, s);
        }
        for (int i = 0; i < a->nVertices; i++) {
            ASSERT_EQ(a->Vertices[i].Stok.x, b->Vertices[i].Stok.x) << i;
            ASSERT_EQ(a->Vertices[i].Stok.y, b->Vertices[i].Stok.y) << i;
            ASSERT_EQ(a->Vertices[i].Stok.z, b->Vertices[i].Stok.z) << i;
        }
        EXPECT_EQ(a->Modified, 1);
        release(a);
        release(b);
    }
}

TEST_F(SmallOps, InflateQuotedCases)
{
    // Three vertices with normal +z; the first two coincide (a seam) with other normals.
    CObject3D* o = makeMesh({vmake(0, 0, 0), vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 2, 0)}, {{0, 2, 3}, {1, 3, 2}});
    o->Vertices[0].Norm = vmake(0, 0, 1);
    o->Vertices[1].Norm = vmake(1, 0, 0);
    o->Vertices[2].Norm = vmake(0, 0, 1);
    InflateObj(o, vmake(0, 0, 0), 1.0f, 0.5f);
    // At the centre the weight is the strength; both copies moved by the sum of the two pushes.
    for (int i = 0; i < 2; i++) {
        EXPECT_FLOAT_EQ(o->Vertices[i].Stok.x, 0.5f);
        EXPECT_FLOAT_EQ(o->Vertices[i].Stok.z, 0.5f);
    }
    // Exactly at the radius: not moved.
    EXPECT_EQ(o->Vertices[2].Stok.z, 0.0f);
    release(o);
    // Decalouz moves the coincident vertices only.
    o = makeMesh({vmake(1, 1, 1), vmake(1, 1, 1), vmake(2, 1, 1)}, {{0, 1, 2}});
    Decalouz(o, vmake(1, 1, 1), vmake(0, 2, 0), 0.5f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.y, 2.0f);
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok.y, 2.0f);
    EXPECT_FLOAT_EQ(o->Vertices[2].Stok.y, 1.0f);
    release(o);
}

TEST_F(SmallOps, CoplanarTagging)
{
    // A cube's side: its two triangles; a face already tagged: nothing.
    CObject3D* c = cube(1);
    c->SetF012();
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag = 0;
    recTagCoplanarFaces(c, 0, 0, 5);
    int tagged = 0;
    for (int j = 0; j < c->nFaces; j++)
        if (c->Faces[j].tag == 5) {
            tagged++;
            EXPECT_GT(vdot(c->Faces[j].Norm, c->Faces[0].Norm), 0.99f);
        }
    EXPECT_EQ(tagged, 2);
    recTagCoplanarFaces(c, 0, 0, 7);
    for (int j = 0; j < c->nFaces; j++) EXPECT_NE(c->Faces[j].tag, 7);
    release(c);
    // The same faces as the recursive walk, on solids and a grid with a fold.
    const std::vector<std::function<CObject3D*()>> makes = {[] { return cube(2); }, [] { return torus(); },
                                                            [] { return sphere(1, 8); }, [] {
                                                                CObject3D* g = flatGrid(12);
                                                                for (int i = 0; i < g->nVertices; i++)
                                                                    if (g->Vertices[i].Stok.x > 6) g->Vertices[i].Stok.z = 1;
                                                                g->CalculateNormals(-1);
                                                                return placed(g);
                                                            }};
    for (auto& make : makes) {
        CObject3D *a = make(), *b = make();
        a->SetF012();
        b->SetF012();
        for (int start = 0; start < a->nFaces; start += 7) {
            for (int j = 0; j < a->nFaces; j++) a->Faces[j].tag = b->Faces[j].tag = 0;
            recTagCoplanarFaces(a, start, start, 1);
            tagByRecursion(b, start, start, 1);
            for (int j = 0; j < a->nFaces; j++) ASSERT_EQ(a->Faces[j].tag, b->Faces[j].tag) << start << " " << j;
        }
        release(a);
        release(b);
    }
    // A flat region of 180,000 faces, deeper than the thread's stack would take by recursion.
    CObject3D* g = flatGrid(300);
    g->SetF012();
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag = 0;
    recTagCoplanarFaces(g, 0, 0, 3);
    for (int j = 0; j < g->nFaces; j++) ASSERT_EQ(g->Faces[j].tag, 3) << j;
    release(g);
}

// Brush files are user input: past the table's 256 records the files are left out in name order,
// and a damaged picture leaves its record unloaded (every grey level white: nothing moves).
TEST_F(SmallOps, ThreeHundredBrushFilesAndADamagedOne)
{
    const testsupport::ScratchDataFolder data("brushes300");
    ASSERT_TRUE(data.made());
    const std::string& root = data.root();
    ASSERT_EQ(mkdir(data.path("Brushes").c_str(), 0755), 0);
    std::vector<unsigned char> px(16 * 16, 0);
    IMAGE_DATAS im{px.data(), 16, 16, 0, 1};
    for (int k = 0; k < 300; k++) {
        char name[64];
        std::snprintf(name, sizeof name, "/Brushes/b%03d.png", k);
        SAVE_PNG((root + name).c_str(), &im, 0);
    }
    // b000.png cut in half: its header reads, its pixels do not.
    FILE* f = std::fopen((root + "/Brushes/b000.png").c_str(), "rb");
    std::vector<char> bytes(4096);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen((root + "/Brushes/b000.png").c_str(), "wb");
    std::fwrite(bytes.data(), 1, n / 2, f);
    std::fclose(f);
    FreeBrushes();
    LoadBrushes();
    EXPECT_EQ(nBrushes, 256);
    EXPECT_EQ(std::string(Brushes[255].path), root + "/Brushes/b255.png");
    EXPECT_EQ(Brushes[0].grey, nullptr);
    EXPECT_EQ(BrushGrey(&Brushes[0], 0, 0), 255);
    Brushes[1].load();
    EXPECT_EQ(BrushGrey(&Brushes[1], 0, 0), 0);
    FreeBrushes();
}

TEST_F(Stroke, StrongStrokesStayBounded)
{
    // The elephant scaled by 8 under the hard brush at force 0.14, dragged across the body: after
    // 20 frames, and after 60, the faces stay below twice the start (the stroke's budget, passed by
    // at most one frame's splits), no face has an edge under 1e-5 of the object's size, none is a
    // sliver (quality under 0.01), the surface stays closed. (Every edge between two corners of a
    // stretched face was split: over a million faces by frame 20, a tenth of them with an edge
    // under 1e-5.)
    brush hard{};
    std::snprintf(hard.path, sizeof hard.path, "%s/data/Brushes/brush1_hard.png", KESTOMAR_SOURCE_DIR);
    hard.load();
    ASSERT_NE(hard.grey, nullptr);
    CObject3D* o = cgalmesh::Load("elephant");
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, 8);
    placed(o);
    const int start = o->nFaces;
    FORCE_BRUSH = 0.14f;
    const float size = o->CalculateRadius();
    const CVector a = o->Vertices[0].Stok, b = o->Vertices[o->nVertices / 2].Stok;
    for (int f = 0; f < 60 && o->nFaces < 100000; f++) {
        strokeFrame(o, vadd(a, vscale(vsub(b, a), (float)f / 120.0f)), &hard);
        if (f != 19 && f != 59) continue;
        SCOPED_TRACE(f);
        int shortEdge = 0, slivers = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& F = o->Faces[j];
            const CVector x = vsub(F.p1->Stok, F.p0->Stok), y = vsub(F.p2->Stok, F.p0->Stok), z = vsub(F.p2->Stok, F.p1->Stok);
            const float shortest = std::sqrt(std::fmin(vdot(x, x), std::fmin(vdot(y, y), vdot(z, z))));
            shortEdge += shortest < 1e-5f * size;
            // Quality: 1 for an equilateral triangle, 0 for a flat one.
            const CVector c = vcross(x, y);
            slivers += !(2 * 1.7320508f * std::sqrt(vdot(c, c)) / (vdot(x, x) + vdot(y, y) + vdot(z, z)) > 0.01f);
        }
        EXPECT_LT(o->nFaces, 2 * start + start / 2);
        EXPECT_EQ(shortEdge, 0);
        EXPECT_EQ(slivers, 0);
        EXPECT_EQ(openWelded(o), 0);
    }
    EXPECT_LT(o->nFaces, 100000);
    release(o);
    std::free(hard.rgba);
    std::free(hard.grey);
}
