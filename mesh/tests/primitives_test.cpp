/*
 * These tests build mesh shapes, either through the name table of builders or by calling the
 * CObject3D methods directly, and compare the results with known counts, positions, map
 * coordinates and tags. The table-driven tests go through build and release, which pair a lookup
 * by name and argument count with heap ownership, while the example tests use objects on the stack
 * and call Free themselves. The refinecheck and shapecheck helpers judge whole-mesh properties
 * such as validity, closure and signed volume. Many expectations index vertices directly, so they
 * also pin the order in which a builder lays out its poles, rings and seam copies.
 */
#include "mesh/object3d.h"
#include "mesh/primitivetable.h"
#include "refinecheck.h"
#include "shapecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The winding expected of a shape. Open shapes must fail the closure check and the other three
// must pass it; TwoSided is closed but encloses nothing, so it has no volume sign to test.
enum Shape { Open, Outward, Inward, TwoSided };

// One build and its expected result. The length of args matters as much as its values, because the
// lookup picks the builder by name and argument count together.
struct Case {
    const char* name;
    std::vector<float> args;
    int nv, nf;
    Shape shape;
};

// The counts follow from the ring layout. Sphere with 4 steps has 2 poles and 3 rings of 4 points,
// 14 vertices, and 2 * 4 * 3 = 24 faces; OpenSphere repeats one point per ring for the seam, so it
// has 2 + 3 * 5 = 17 vertices with the same 24 faces. Grid with 3 cells a side has 4 * 4 = 16
// vertices and 2 * 9 = 18 faces.
const Case CASES[] = {
    {"Cube", {2, 2, 2}, 8, 12, Outward},
    {"CubeWorld", {0, 0, 0, 1, 2, 3}, 8, 12, Outward},
    {"Pyramid", {2, 2, 2}, 8, 12, Outward},
    {"Cube2", {1, 2, 3}, 24, 12, Outward},
    {"Cube2i", {1, 2, 3}, 24, 12, Inward},
    {"Prism", {1, 2}, 12, 8, Inward},
    {"Plane", {1}, 4, 2, Open},
    {"EquiTriangle", {1}, 3, 1, Open},
    {"Quad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 4, 2, Open},
    {"DoubleQuad", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 8, 4, TwoSided},
    {"Grid", {4, 2, 1}, 4, 2, Open},
    {"Grid", {4, 2, 3}, 16, 18, Open},
    {"Bone", {1}, 6, 8, Outward},
    {"Disk", {1, 8, 2}, 27, 32, Open},
    {"Cone", {2, 1, 4}, 10, 8, Outward},
    {"Cylindre", {2, 1, 4}, 22, 16, Outward},
    {"Cylindre2", {2, 1, 3}, 18, 8, Inward},
    {"Cylindre2", {2, 1, 8}, 48, 28, Inward},
    {"Cylindre2pair", {2, 1, 4}, 26, 16, Inward},
    {"Cylindre3", {2, 1, 0.5f, 4}, 10, 8, Open},
    {"Arrow", {1, 0.1f, 4}, 17, 30, Outward},
    {"CorDeChasse", {2, 0.2f, 0.5f, 6}, 28, 36, Open},
    {"Tore", {3, 1, 4}, 24, 48, Inward},
    {"Tore", {3, 1, 8}, 96, 192, Inward},
    {"Arc", {2, 0.5f, 6}, 64, 52, Outward},
    {"Arc1", {2, 3, 0.5f, 6}, 64, 52, Outward},
    {"Arc0", {2, 0.5f, 6}, 28, 52, Outward},
    {"Escalier", {4, 0.6f, 1, 2, 5, -1, 0}, 112, 60, Inward},
    {"Escalier", {4, 0.6f, 1, 2, 5, 1.5f, 20}, 112, 60, Inward},
    {"Escalier2", {4, 0.6f, 1, 2, 5, -1, 0}, 104, 60, Inward},
    {"Tunnel", {2, 3, 4, 4}, 60, 36, Inward},
    {"Tunnel2", {2, 3, 4, 6}, 42, 24, Inward},
    {"Sphere", {1, 4}, 14, 24, Outward},
    {"Sphere", {2, 12}, 134, 264, Outward},
    {"OpenSphere", {1, 4}, 17, 24, Inward},
    {"OpenSphereTri", {1, 6}, 37, 60, Inward},
    {"OpenSphere2", {1, 8}, 65, 112, Inward},
    {"OpenSphere2", {1, 8, 1}, 65, 112, Inward},
    {"OpenSphere3", {1, 5}, 30, 40, Inward},
    {"Dome", {1, 8}, 37, 56, Open},
};

// Returns a new object that the caller must hand to release, or null when no builder has this name
// with this many arguments.
CObject3D* build(const char* name, const std::vector<float>& a)
{
    // The builder receives a bare pointer without a length, so matching the argument count here is
    // what keeps it from reading past the end of the vector.
    const PrimitiveBuilder* b = FindPrimitiveBuilder(name, (int)a.size());
    if (!b) return nullptr;
    CObject3D* o = new CObject3D;
    b->build(o, a.data());
    return o;
}

// Counterpart of build for heap objects: Free has to come before delete, since it works on the
// object itself.
void release(CObject3D* o)
{
    o->Free();
    delete o;
}

}  // namespace

TEST(Primitives, CountsValidityClosureAndOrientation)
{
    for (const Case& c : CASES) {
        // Several names occur more than once in the table, so the trace adds the argument count
        // and the first argument; this needs every case to have at least one argument.
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.args.size()) + " arguments, first " +
                     std::to_string(c.args[0]));
        CObject3D* o = build(c.name, c.args);
        // A fatal assertion, because the lines below dereference the object.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nVertices, c.nv);
        EXPECT_EQ(o->nFaces, c.nf);
        // The checker answers with a text, and an empty one means that it found nothing invalid.
        EXPECT_EQ(refinecheck::invalid(*o), "");
        EXPECT_TRUE(refinecheck::unitNormals(*o));
        EXPECT_EQ(o->Status, 0);
        EXPECT_EQ(refinecheck::closed(*o), c.shape != Open);
        // DoubleQuad is left out because its two opposite sheets cancel to zero volume, which has
        // no sign.
        if (c.shape == Outward || c.shape == Inward) {
            // By this sign convention faces turned outwards give a negative volume and faces
            // turned inwards a positive one.
            double v = refinecheck::signedVolume(*o);
            if (c.shape == Outward) EXPECT_LT(v, 0.0);
            else EXPECT_GT(v, 0.0);
        }
        release(o);
    }
}

// The faceted cylinder over sizes, side counts and both signs of the height (a negative height
// turns it inside out, as the proxies that cut with it use it): valid, closed by position, no
// degenerate face, the prism's volume with its winding, inside the box of its height and radius.
TEST(Primitives, FacetedCylinderVolumeOverATable)
{
    const float H[] = {2.0f, 0.05f, 37.0f, -1.5f, -0.2f};
    const float R[] = {1.0f, 0.05f, 12.5f};
    const int N[] = {3, 5, 12, 64};
    for (float h : H)
        for (float r : R)
            for (int n : N) {
                SCOPED_TRACE("h " + std::to_string(h) + " r " + std::to_string(r) + " n " + std::to_string(n));
                CObject3D o;
                o.Cylindre2(h, r, n);
                // An n-sided prism has 2n side triangles and n - 2 triangles in each of its two
                // caps: 2n + 2(n - 2) = 4n - 4, so 8 faces for n = 3.
                ASSERT_EQ(o.nFaces, 4 * n - 4);
                shapecheck::checkValid(&o);
                shapecheck::checkClosed(&o);
                // The area of a regular n-gon of circumradius r is n/2 * r * r * sin(2 pi / n),
                // times the height. For n = 12, r = 1, h = 2 that is 6 * 0.5 * 2 = 6, a little
                // under the round cylinder's 6.28.
                const double exact = 0.5 * n * (double)r * r * std::sin(2.0 * M_PI / n) * std::fabs(h);
                const double v = refinecheck::signedVolume(o);
                // The tolerance is relative to the exact volume, so the thinnest prism is held to
                // the same precision as the largest.
                EXPECT_NEAR(std::fabs(v), exact, 1e-4 * exact);
                if (h > 0) EXPECT_GT(v, 0.0);  // faces turned inwards
                else EXPECT_LT(v, 0.0);
                for (int i = 0; i < o.nVertices; i++) {
                    const CVector& p = o.Vertices[i].Stok;
                    // The prism is centred on the origin along y, so it reaches half the height
                    // each way; the factor only absorbs float rounding.
                    EXPECT_LE(std::fabs(p.y), 0.5f * std::fabs(h) * (1 + 1e-6f));
                    EXPECT_LE(std::hypot(p.x, p.z), r * (1 + 1e-6f));
                }
                o.Free();
            }
}

// Counts too small for a shape, zero sizes: clamped to the least sensible shape, never
// not-a-number positions or normals.
TEST(Primitives, DegenerateArgumentsStayFinite)
{
    // The counts show where clamping lands. Sphere with 1 step gives the 4 vertices and 4 faces of
    // a two-step sphere, and Cylindre with 0 sides gives the 18 and 12 of a three-sided one. A
    // zero size does not reduce the counts: Sphere with radius 0 and 6 steps still has 2 + 5 * 6 =
    // 32 vertices.
    const Case degenerate[] = {
        {"Grid", {1, 1, 0}, 4, 2, Open},        {"Sphere", {1, 1}, 4, 4, Open},
        {"Sphere", {0, 6}, 32, 60, Open},       {"OpenSphere", {1, 1}, 5, 4, Open},
        {"OpenSphere2", {1, 2}, 10, 12, Open},  {"OpenSphere3", {0, 1}, 6, 4, Open},
        {"Dome", {0, 1}, 4, 2, Open},           {"Disk", {1, 0, 0}, 8, 6, Open},
        {"Cylindre", {2, 1, 0}, 18, 12, Outward}, {"Tore", {1, 1, 0}, 12, 24, Inward},
        {"Escalier", {4, 0.6f, 1, 2, 1, -1, 0}, 46, 24, Open},
        {"Tunnel2", {2, 3, 4, 2}, 24, 12, Open}, {"Cube", {0, 0, 0}, 8, 12, Open},
        {"Arc", {1, 1, 0}, 24, 12, Open},       {"Arrow", {1, 0.1f, 1}, 9, 14, Open},
    };
    for (const Case& c : degenerate) {
        SCOPED_TRACE(c.name);
        CObject3D* o = build(c.name, c.args);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nVertices, c.nv);
        EXPECT_EQ(o->nFaces, c.nf);
        EXPECT_EQ(refinecheck::invalid(*o), "");
        release(o);
    }
}

// Two steps are the pole fans alone: one ring of two points (plus the seam copy on the open
// spheres) joined to both poles, no band.
TEST(Primitives, TwoStepSpheresAreThePoleFans)
{
    // Vertices 0 and 1 are the poles and the ring starts at 2. On the closed sphere the second
    // face of a fan wraps from 3 back to 2; on the open ones it goes on to the seam copy, 4. The
    // open spheres also wind the opposite way.
    struct Fan {
        const char* name;
        int nv;
        int faces[4][3];
    } fans[] = {
        {"Sphere", 4, {{0, 2, 3}, {0, 3, 2}, {1, 3, 2}, {1, 2, 3}}},
        {"OpenSphere", 5, {{0, 3, 2}, {0, 4, 3}, {1, 2, 3}, {1, 3, 4}}},
        {"OpenSphereTri", 5, {{0, 3, 2}, {0, 4, 3}, {1, 2, 3}, {1, 3, 4}}},
    };
    for (const Fan& c : fans) {
        SCOPED_TRACE(c.name);
        CObject3D* o = build(c.name, {1, 2});
        // Both counts are asserted fatally, so the indexing of faces and vertices below stays in
        // range.
        ASSERT_EQ(o->nVertices, c.nv);
        ASSERT_EQ(o->nFaces, 4);
        EXPECT_EQ(refinecheck::invalid(*o), "");
        for (int j = 0; j < 4; j++) {
            EXPECT_EQ(o->Faces[j].v0, c.faces[j][0]);
            EXPECT_EQ(o->Faces[j].v1, c.faces[j][1]);
            EXPECT_EQ(o->Faces[j].v2, c.faces[j][2]);
        }
        // The ring lies on the equator: (1, 0, 0) and (-1, 0, 0).
        EXPECT_NEAR(o->Vertices[2].Stok.x, 1.0f, 1e-6f);
        EXPECT_NEAR(o->Vertices[3].Stok.x, -1.0f, 1e-6f);
        EXPECT_NEAR(o->Vertices[3].Stok.z, 0.0f, 1e-6f);
        release(o);
    }
}

// The lookup must match both name and argument count. OpenSphere2 is found with 2 and with 3
// arguments, whereas Sphere exists but not with 3.
TEST(Primitives, UnknownNameOrArgumentCount)
{
    EXPECT_EQ(FindPrimitiveBuilder("Teapot", 1), nullptr);
    EXPECT_EQ(FindPrimitiveBuilder("Sphere", 3), nullptr);
    EXPECT_NE(FindPrimitiveBuilder("OpenSphere2", 2), nullptr);
    EXPECT_NE(FindPrimitiveBuilder("OpenSphere2", 3), nullptr);
}

// Every table entry predicts the counts its builder makes (the command line refuses a build by
// this prediction before allocating), over counts above every builder's minimum.
TEST(Primitives, TableSizesMatchTheBuilds)
{
    // The table has no stored length; an entry with a null name ends it.
    for (const PrimitiveBuilder* b = PRIMITIVE_BUILDERS; b->name; ++b) {
        std::vector<std::string> params;
        // Splits the parameter text at single spaces. After the last word there is no space left,
        // so p moves to the terminating zero and the loop ends.
        for (const char* p = b->params; *p;) {
            const char* e = std::strchr(p, ' ');
            params.push_back(e ? std::string(p, e) : std::string(p));
            p = e ? e + 1 : p + std::strlen(p);
        }
        ASSERT_EQ((int)params.size(), b->nArgs) << b->name;
        // The step of 3 makes n alternate between even and odd (4, 7, 10, ... 40), so builders
        // that halve or round a count are tried both ways.
        for (int n = 4; n <= 40; n += 3) {
            std::vector<float> a;
            for (size_t i = 0; i < params.size(); i++) {
                // The last character of a parameter's word tells its kind. Neighbouring counts
                // differ by one, so a size formula that swaps two of them can be noticed; the
                // coordinates start -1.5, 0.75, 3.0 and thus take both signs.
                char kind = params[i].back();
                // sizes 1.0, 1.1, ...; counts n, n + 1, ...; other values a spread of coordinates
                if (kind == '+') a.push_back(1.0f + 0.1f * (float)i);
                else if (kind == '#') a.push_back((float)(n + (int)i % 2));
                else a.push_back((float)((int)(i * 7) % 5) - 1.5f + 0.25f * (float)i);
            }
            // The prediction is made from the same arguments as the build and needs no object.
            PrimitiveSize want = b->size(a.data());
            CObject3D* o = build(b->name, a);
            ASSERT_NE(o, nullptr) << b->name;
            EXPECT_EQ(o->nVertices, (int)want.vertices) << b->name << " " << n;
            EXPECT_EQ(o->nFaces, (int)want.faces) << b->name << " " << n;
            release(o);
        }
    }
}

TEST(Primitives, CubeLayout)
{
    CObject3D o;
    o.Cube(2, 2, 2);
    // Faces come in pairs, two triangles to a side sharing a diagonal: faces 0 and 1 share the
    // edge between vertices 0 and 2. Code that picks a side by face index depends on this order.
    const int faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4},
                              {1, 0, 4}, {1, 4, 5}, {2, 1, 5}, {2, 5, 6}, {4, 7, 6}, {4, 6, 5}};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(o.Faces[i].v0, faces[i][0]);
        EXPECT_EQ(o.Faces[i].v1, faces[i][1]);
        EXPECT_EQ(o.Faces[i].v2, faces[i][2]);
        EXPECT_EQ(o.Faces[i].tag, 0);
        EXPECT_EQ(o.Faces[i].nT, 0);
        EXPECT_EQ(o.Faces[i].nL, 0);
    }
    EXPECT_EQ(o.Faces[1].mp1.x, 1.0f);
    EXPECT_EQ(o.Faces[1].mp2.y, 1.0f);
    // The cube is centred, so a size of 2 puts the corners at exactly plus and minus 1, and exact
    // comparison is sound.
    EXPECT_EQ(o.Vertices[6].Stok.x, 1.0f);
    EXPECT_EQ(o.Vertices[6].Stok.y, -1.0f);
    EXPECT_EQ(o.Vertices[6].Stok.z, -1.0f);
    EXPECT_STREQ(o.Name, "OBJ");
    o.Free();
}

// CubeWorld starts from a corner while Cube is centred, so at the origin the two differ by half of
// each size: 0.5, 1 and 1.5 for sizes 1, 2 and 3.
TEST(Primitives, CubeWorldIsCubeMoved)
{
    CObject3D a, b;
    a.CubeWorld(0, 0, 0, 1, 2, 3);
    b.Cube(1, 2, 3);
    for (int i = 0; i < 8; i++) {
        EXPECT_FLOAT_EQ(a.Vertices[i].Stok.x, b.Vertices[i].Stok.x + 0.5f);
        EXPECT_FLOAT_EQ(a.Vertices[i].Stok.y, b.Vertices[i].Stok.y + 1.0f);
        EXPECT_FLOAT_EQ(a.Vertices[i].Stok.z, b.Vertices[i].Stok.z + 1.5f);
    }
    a.Free();
    b.Free();
}

TEST(Primitives, Cube2iMirrorsAndLeavesTags)
{
    CObject3D o;
    o.Cube2i(1, 1, 1);
    // The map x of one side's four corners; the 24 vertices are six sides of four, so the pattern
    // repeats with i % 4.
    const float u[4] = {1, 0, 0, 1};
    for (int i = 0; i < 24; i++) {
        EXPECT_EQ(o.Vertices[i].Map.x, u[i % 4]);
        EXPECT_EQ(o.Vertices[i].tag, 1);
    }
    for (int i = 0; i < 12; i++) EXPECT_EQ(o.Faces[i].tag, 1);
    o.Free();
}

TEST(Primitives, FlatShapesAndQuads)
{
    CObject3D p;
    p.Plane(1);
    EXPECT_EQ(p.Vertices[0].Map.x, -10.0f);
    EXPECT_EQ(p.Vertices[2].Map.y, 10.0f);
    EXPECT_LT(p.Faces[0].Norm.y, -0.99f);  // faces -y
    p.Free();

    CObject3D q;
    CVector A, B, C, D;
    A.Init(1, 1, 1);
    B.Init(3, 1, 1);
    C.Init(3, 3, 1);
    D.Init(1, 3, 1);
    q.Quad(A, B, C, D);
    // Quad moves its origin to the mean of the four corners and stores Stok relative to it, while
    // Calc keeps the given position: A.x becomes 1 - 2 = -1, and C.x remains 3 in Calc.
    EXPECT_EQ(q.Coo.x, 2.0f);
    EXPECT_EQ(q.Coo.y, 2.0f);
    EXPECT_EQ(q.Vertices[0].Stok.x, -1.0f);
    EXPECT_EQ(q.Vertices[2].Calc.x, 3.0f);
    EXPECT_STREQ(q.Name, "QUAD");
    q.Free();

    CObject3D g;
    g.FlatGrid(4, 2, 1);
    EXPECT_EQ(g.Vertices[0].Stok.x, -2.0f);
    EXPECT_EQ(g.Vertices[3].Stok.z, 1.0f);
    EXPECT_GT(g.Faces[0].Norm.y, 0.99f);  // faces +y
    g.Free();
}

TEST(Primitives, RoundShapeExamples)
{
    CObject3D c;
    c.Cylindre(2, 1, 4);
    // Four sides take five points per ring, vertices 2 to 6, the last standing on the first. The
    // copy exists so that the map coordinate can end at 1 there instead of jumping back to 0.
    EXPECT_NEAR(c.Vertices[2].Stok.x, c.Vertices[6].Stok.x, 1e-6);
    EXPECT_NEAR(c.Vertices[2].Stok.y, c.Vertices[6].Stok.y, 1e-6);
    EXPECT_EQ(c.Vertices[11].Map.x, 1.0f);
    EXPECT_EQ(c.Vertices[11].Map.y, 0.0f);
    c.Free();

    CObject3D k;
    k.Cone(2, 1, 4);
    EXPECT_EQ(k.Vertices[0].Stok.y, -1.0f);
    EXPECT_EQ(k.Vertices[2].Stok.y, 1.0f);
    k.Free();

    CObject3D p;
    p.Cylindre2pair(2, 1, 4);
    const float m[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(p.Vertices[2 + j].Map.x, m[j][0]);
        EXPECT_EQ(p.Vertices[2 + j].Map.y, m[j][1]);
    }
    p.Free();

    CObject3D t;
    t.Cylindre3(2, 1, 0.5f, 4);
    // Vertex 4 closes the ring on the position of vertex 0 but carries its own map coordinate.
    EXPECT_EQ(t.Vertices[4].Stok.x, t.Vertices[0].Stok.x);
    EXPECT_EQ(t.Vertices[4].Map.x, 0.0f);
    t.Free();

    CObject3D d;
    d.Disk(1, 8, 2);
    EXPECT_EQ(d.Vertices[8].Map.x, 4.0f);
    d.Free();

    CObject3D a;
    a.Arrow(1, 0.1f, 4);
    EXPECT_NEAR(a.Vertices[13].Stok.x, 0.2f, 1e-6);
    EXPECT_NEAR(a.Vertices[13].Stok.z, 0.8f, 1e-6);
    EXPECT_EQ(a.Vertices[13].Diffuse.r, 0.75f);
    a.Free();

    CObject3D h;
    h.CorDeChasse(2, 0.2f, 0.5f, 5);
    EXPECT_NEAR(h.Vertices[18].Stok.x, 0.75f, 1e-6);  // bell ring: exactly 1.5 r2
    h.Free();

    CObject3D r;
    r.Arc(2, 0.5f, 6);
    // The limits start far outside the shape, so the first vertex replaces both. The arc must span
    // 2.5 in y, the sum of its two sizes 2 and 0.5.
    float ymin = 1e9f, ymax = -1e9f;
    for (int i = 0; i < r.nVertices; i++) {
        ymin = std::fmin(ymin, r.Vertices[i].Stok.y);
        ymax = std::fmax(ymax, r.Vertices[i].Stok.y);
    }
    EXPECT_NEAR(ymin, 2.25f - 2.5f, 1e-5);
    EXPECT_NEAR(ymax, 2.25f, 1e-5);
    r.Free();
}

TEST(Primitives, StairsAndTunnels)
{
    CObject3D s;
    s.Escalier(4, 0.6f, 1, 2, 5, -1, 0);
    // Treads: vertex b + 2 of step i (b = 22 i), vertex 16 of step 0.
    EXPECT_NEAR(s.Vertices[16].Stok.y, 0.3f, 1e-6);
    // Five steps climb 2 in four rises of 0.5, from a first tread at half the thickness, 0.3, to
    // 0.3 + 4 * 0.5 = 2.3.
    for (int i = 1; i < 5; i++) EXPECT_NEAR(s.Vertices[22 * i + 2].Stok.y, 0.3f + 0.5f * i, 1e-5);
    EXPECT_EQ(s.Vertices[0].Stok.x, 0.0f);
    EXPECT_NEAR(s.Vertices[0].Stok.y, -0.3f, 1e-6);
    EXPECT_EQ(s.Vertices[0].Stok.z, 0.5f);
    // A length of 4 over five steps makes each 0.8 deep, so step 1 runs from x = 0.8 to 1.6.
    EXPECT_NEAR(s.Vertices[22 + 2].Stok.x, 0.8f, 1e-6);
    EXPECT_NEAR(s.Vertices[22 + 3].Stok.x, 1.6f, 1e-6);
    s.Free();

    CObject3D t;
    // With 1.5 in place of -1 the stairs wind round the y axis: the vertices lie at 1.5 plus or
    // minus half the width of 1, on radii 2 and 1.
    t.Escalier(4, 0.6f, 1, 2, 5, 1.5f, 20);
    for (int i = 0; i < t.nVertices; i++) {
        float r = std::sqrt(t.Vertices[i].Stok.x * t.Vertices[i].Stok.x + t.Vertices[i].Stok.z * t.Vertices[i].Stok.z);
        EXPECT_TRUE(std::fabs(r - 2.0f) < 1e-5 || std::fabs(r - 1.0f) < 1e-5);
    }
    t.Free();

    // The shared form stands on the same positions.
    CObject3D a, b;
    a.Escalier(4, 0.6f, 1, 2, 5, -1, 0);
    b.Escalier2(4, 0.6f, 1, 2, 5, -1, 0);
    // The two forms have 112 and 104 vertices, so vertex indices do not correspond. Their faces
    // do, and the comparison goes through the corner pointers of equal faces.
    for (int i = 0; i < 60; i++)
        for (int k = 0; k < 3; k++) {
            const CVector& p = a.Faces[i].vp[k]->Stok;
            const CVector& q = b.Faces[i].vp[k]->Stok;
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.y, q.y);
            EXPECT_EQ(p.z, q.z);
        }
    a.Free();
    b.Free();

    CObject3D u;
    u.Tunnel(2, 3, 4, 4);
    for (int i = 1; i <= 8; i++) {
        float dx = u.Vertices[i].Stok.x, dy = u.Vertices[i].Stok.y + 0.3f;
        EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-5);
        EXPECT_LE(dy, 1e-6f);
    }
    u.Free();

    CObject3D v;
    // The name is set before the build to show that Tunnel2 leaves it alone, unlike Quad, which
    // writes its own.
    std::strcpy(v.Name, "kept");
    v.Tunnel2(2, 3, 4, 6);
    EXPECT_STREQ(v.Name, "kept");
    v.Free();
}

TEST(Primitives, SphereExamples)
{
    CObject3D s;
    s.Sphere(1, 4);
    // Four steps put the three rings 45 degrees apart in latitude, four points each: the ring from
    // vertex 2 is at -sin 45 degrees and the one from vertex 6 on the equator.
    EXPECT_NEAR(s.Vertices[2].Stok.z, -0.70710677f, 1e-6);
    EXPECT_NEAR(s.Vertices[6].Stok.z, 0.0f, 1e-6);
    EXPECT_EQ(s.Vertices[6].Map.x, 0.5f);
    EXPECT_EQ(s.Vertices[6].Diffuse.r, 0.125f);
    s.Free();

    CObject3D o;
    o.OpenSphere(1, 4);
    // Rings here have five points, so vertex 6 is the seam copy of vertex 2 and not the start of
    // the next ring as on Sphere.
    EXPECT_NEAR(o.Vertices[6].Stok.x, o.Vertices[2].Stok.x, 1e-6);
    EXPECT_NEAR(o.Vertices[6].Stok.y, o.Vertices[2].Stok.y, 1e-6);
    EXPECT_EQ(o.Vertices[6].Map.y, 1.0f);
    o.Free();

    CObject3D t;
    t.OpenSphere2(1, 8);
    // The first ring of nine points lies collapsed on the pole itself, which gives the pole a
    // separate map coordinate for every column.
    for (int i = 2; i <= 10; i++) {
        EXPECT_NEAR(t.Vertices[i].Stok.z, -1.0f, 1e-6);
        EXPECT_NEAR(t.Vertices[i].Map.y, 0.0f, 1e-6);
    }
    // Column 1 of ring 3, with nine points per ring after the two leading vertices. It lies at 45
    // degrees plus a further turn of pi / 16, 56.25 degrees in all.
    float th = std::atan2(t.Vertices[2 + 3 * 9 + 1].Stok.y, t.Vertices[2 + 3 * 9 + 1].Stok.x);
    EXPECT_NEAR(th, 6.2831855f / 8 + 3.1415927f / 16, 1e-5);
    t.Free();

    CObject3D m;
    m.OpenSphere2(1, 8, 1);
    // With the third argument at 1 the map x rises to 1 halfway round and falls back, so both ends
    // of the seam have the value 0.
    const float u[9] = {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0};
    for (int j = 0; j <= 8; j++) EXPECT_EQ(m.Vertices[2 + 9 + j].Map.x, u[j]);
    m.Free();

    CObject3D e;
    e.OpenSphere3(1, 5);
    // The 30 vertices are five rings of six, so ring 2 is the middle one, on the equator.
    for (int j = 0; j <= 5; j++) {
        EXPECT_NEAR(e.Vertices[2 * 6 + j].Stok.y, 0.0f, 1e-6);
        EXPECT_NEAR(e.Vertices[2 * 6 + j].Map.y, 0.5f, 1e-6);
    }
    e.Free();

    CObject3D d;
    d.Dome(1, 8);
    // The rim is vertices 1 to 9, eight points and the seam copy.
    for (int j = 1; j <= 9; j++) {
        EXPECT_EQ(d.Vertices[j].Stok.y, 0.0f);
        EXPECT_EQ(d.Vertices[j].Map.x, 0.5f);
        EXPECT_EQ(d.Vertices[j].Diffuse.r, 0.125f);
    }
    d.Free();
}

TEST(Primitives, SeamCopiesShareSmoothedNormals)
{
    CObject3D o;
    o.OpenSphere(1, 8);
    o.CalculateNormals2(-1);
    // Ring k starts at 2 + (k - 1) * 9 and its seam copy is 8 further on. The two must receive one
    // common normal, or the shading would show a crease along the seam.
    for (int k = 1; k <= 7; k++) {
        const CVertex& a = o.Vertices[2 + (k - 1) * 9];
        const CVertex& b = o.Vertices[2 + (k - 1) * 9 + 8];
        EXPECT_NEAR(a.Norm.x, b.Norm.x, 1e-5);
        EXPECT_NEAR(a.Norm.y, b.Norm.y, 1e-5);
        EXPECT_NEAR(a.Norm.z, b.Norm.z, 1e-5);
        EXPECT_NEAR(a.Norm.Norme(), 1.0f, 1e-4);
    }
    o.Free();

    CObject3D s;
    s.Cube(1, 1, 1);
    // With this Status CalculateNormals2 must leave the normals alone, so the planted (5, 5, 5),
    // which no recalculation to unit length could give, has to survive.
    s.Status = 88;
    s.Vertices[0].Norm.Init(5, 5, 5);
    s.CalculateNormals2(-1);
    EXPECT_EQ(s.Vertices[0].Norm.x, 5.0f);
    s.Free();
}

TEST(Primitives, SetTagFlagsAndGroups)
{
    CObject3D o;
    o.Cube(1, 1, 1);
    // The low bits carry the tag that every face receives, and this form returns 0.
    EXPECT_EQ(o.SetTag(0x2000000u | 5), 0);
    for (int i = 0; i < 12; i++) EXPECT_EQ(o.Faces[i].tag, 5);
    // This flag groups faces instead: the two triangles of one side share a tag and the next side
    // gets another. For the six sides of the cube the call returns 7.
    EXPECT_EQ(o.SetTag(0x1000000u), 7);
    EXPECT_EQ(o.Faces[0].tag, o.Faces[1].tag);
    EXPECT_NE(o.Faces[1].tag, o.Faces[2].tag);
    EXPECT_EQ(o.SetTag(0x20000000u), 7);
    o.Free();
}
