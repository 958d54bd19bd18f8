#include "cmake/test_paths.h"
#include "procedural/formula.h"
#include "procedural/surfaces.h"
#include "procedural/tests/isocheck.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

float call(float (*fn)(Variable*), std::vector<float> values)
{
    std::vector<Variable> a(values.size());
    for (size_t i = 0; i < values.size(); i++) a[i].floatValue = values[i];
    return fn(a.data());
}

GTEST_TEST(Formula, ValueTable)
{
    const struct {
        float (*fn)(Variable*);
        std::vector<float> args;
        float expected;
    } cases[] = {
        {script_fract, {0.0f}, 1.0f},      {script_fract, {-1.0f}, 1.0f},     {script_fract, {-0.25f}, 0.75f},
        {script_fract, {3.0f}, 0.0f},      {script_fract, {2.25f}, 0.25f},    {script_floor, {-1.5f}, -1.0f},
        {script_floor, {1.5f}, 1.0f},      {script_mod, {7, 3}, 1.0f},         {script_mod, {5.5f, 1.5f}, 1.5f},
        {script_mod, {5.5f, 2}, 1.5f},     {script_int, {1, 1, 2}, 0.0f},      {script_int, {1.5f, 1, 2}, 1.0f},
        {script_dirac, {1.2f, 1, 0.5f}, 1.0f}, {script_dirac, {1.25f, 1, 0.5f}, 0.0f},
        {script_square, {0.25f}, 1.0f},    {script_square, {0.75f}, 0.0f},    {script_square, {-0.25f}, 0.0f},
        {script_square, {-0.75f}, 1.0f},  {script_square, {0.0f}, 0.0f},     {script_scie, {0.25f}, 0.5f},
        {script_scie, {0.5f}, 1.0f},       {script_scie, {-0.25f}, 0.5f},     {script_fact, {5.9f}, 120.0f},
        {script_fact, {1.0f}, 1.0f},       {script_fact, {-3.0f}, 1.0f},      {script_fact, {12.0f}, 479001600.0f},
        {script_sup, {2, 1}, 1.0f},        {script_sup, {1, 1}, 0.0f},        {script_inf, {1, 2}, 1.0f},
        {script_clamp, {5, 0, 2}, 2.0f},   {script_clamp, {-5, 0, 2}, 0.0f},  {script_sat, {5, 2}, 2.0f},
        {script_pow, {2, 10}, 1024.0f},    {script_pow, {0, 2}, 0.0f},        {script_inv, {4}, 0.25f},
        {script_round, {-2.5f}, -3.0f},    {script_round, {2.5f}, 3.0f},      {script_abs, {-2}, 2.0f},
    };
    for (auto& c : cases) {
        const float r = call(c.fn, c.args);
        EXPECT_NEAR(r, c.expected, 1e-4f * std::fmax(1.0f, std::fabs(c.expected))) << c.args[0];
    }
    EXPECT_TRUE(std::isinf(call(script_fact, {50})));
    std::vector<Variable> a(3);
    a[0].intValue = 1;
    a[1].intValue = 2;
    a[2].intValue = 3;
    EXPECT_EQ(script_rgb(a.data()), 66051);
    a[0].intValue = 300;
    a[1].intValue = a[2].intValue = 0;
    EXPECT_EQ(script_rgb(a.data()), 300 * 65536);
    a[0].intValue = 0;
    EXPECT_EQ(script_randx(a.data()), 0);
    a[0].intValue = -4;
    EXPECT_EQ(script_randx(a.data()), 0);
    EXPECT_EQ(modulo1(0.0f), 1.0f);
    EXPECT_EQ(bilinear(0, 100, 0, 100, 0.5f, 0.5f), 50);
}

GTEST_TEST(Formula, SamplersWrapInsideTheImage)
{
    // A 2 x 2 image: red 0, 100 on the first row, 200, 40 on the second.
    unsigned char px[16] = {0, 1, 2, 3, 100, 1, 2, 3, 200, 1, 2, 3, 40, 1, 2, 3};
    textureraw = px;
    texturew = textureh = 2;
    std::vector<Variable> a(2);
    // x = 0 reads column 0 (modulo1 gives 1, and w mod w is 0).
    a[0].floatValue = 0.0f;
    a[1].floatValue = 0.25f;
    EXPECT_EQ(script_texR(a.data()), 0 + (int)((200 - 0) * 0.5f));
    // The right neighbour of the last column wraps to column 0, the bottom one to row 0.
    a[0].floatValue = 0.75f;  // column 1, half way to column 0
    a[1].floatValue = 0.75f;  // row 1, half way to row 0
    const int top = (int)std::trunc((0 - 40) * 0.5f + 40), bottom = (int)std::trunc((0 - 100) * 0.5f + 100);
    (void)bottom;
    const int rowTop = (int)std::trunc((200 - 40) * 0.5f + 40);  // row 1: pixel (1,1)=40, (0,1)=200
    const int rowBottom = (int)std::trunc((0 - 100) * 0.5f + 100);  // row 0: (1,0)=100, (0,0)=0
    (void)top;
    EXPECT_EQ(script_texR(a.data()), (int)std::trunc((rowBottom - rowTop) * 0.5f + rowTop));
    EXPECT_EQ(script_texG(a.data()), 1);
    EXPECT_EQ(script_texA(a.data()), 3);
    a[0].floatValue = NAN;
    EXPECT_EQ(script_texR(a.data()), 0);
    textureraw = nullptr;
    EXPECT_EQ(script_texR(a.data()), 0);
    // Slots outside the table or not in use: 0; a volume slot of the wrong shape: 255.
    std::vector<Variable> b(4);
    for (int nt : {-1, 448, 100000, 5}) {
        b[0].intValue = nt;
        EXPECT_EQ(script_tex_globalR(b.data()), 0) << nt;
        EXPECT_EQ(script_bump_global(b.data()), 0) << nt;
        EXPECT_EQ(script_tex3D_globalR(b.data()), 255) << nt;
    }
}

GTEST_TEST(Formula, ProceduralProgram)
{
    Procedural p;
    ASSERT_TRUE(p.Init("int Color()\n{\nreturn rgb(255,0,0);\n}\nint Bump()\n{\nreturn 300;\n}\n"));
    CVector pos = {1, 2, 3};
    CVector2 uv;
    uv.Init(0.5f, 0.5f);
    EXPECT_EQ((unsigned)p.Eval(pos, uv), 4294901760u);
    EXPECT_EQ(p.Bump(), 300 & 255);
    p.Free();
    EXPECT_EQ(alphavar, nullptr);
    // setAlpha and the position.
    ASSERT_TRUE(p.Init("int Color()\n{\nsetAlpha(7);\nreturn x*10+u*100;\n}\nint Bump()\n{\nreturn 0;\n}\n"));
    EXPECT_EQ((unsigned)p.Eval(pos, uv), (7u << 24) + 60u);
    p.Free();
    std::vector<std::string> messages;
    EXPECT_FALSE(p.Init("int Color( { return 1; }", &messages));
    EXPECT_FALSE(messages.empty());
    // A text over the buffer is a compile failure.
    messages.clear();
    EXPECT_FALSE(p.Init(std::string(70000, ' ').c_str(), &messages));
    ASSERT_EQ(messages.size(), 1u);
}

CSurfaces* surface(const char* formula, float level, float cell)
{
    CSurfaces* s = new CSurfaces;
    s->SetEquipotentielle(level, 0.01f);
    s->cell = cell;
    if (!s->Init(formula, "")) {
        delete s;
        return nullptr;
    }
    s->VertexBuffer = 0;
    return s;
}

GTEST_TEST(FormulaSurface, SphereOfRadiusTwo)
{
    CSurfaces* s = surface("x*x+y*y+z*z", 4.0f + 0.013f, 0.5f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Calculate(), 64 * 64 * 64);
    EXPECT_EQ(s->imin[0], -32);
    EXPECT_EQ(s->imax[0], 32);
    CObject3D& o = s->Object;
    ASSERT_GT(o.nFaces, 100);
    EXPECT_STREQ(o.Name, "Surfaces");
    EXPECT_EQ(isocheck::closedOriented(o), "");
    const float r = std::sqrt(4.013f);
    for (int i = 0; i < o.nVertices; i++) {
        CVector p = {o.Vertices[i].Stok.x + o.Coo.x, o.Vertices[i].Stok.y + o.Coo.y, o.Vertices[i].Stok.z + o.Coo.z};
        ASSERT_NEAR(p.Norme(), r, 0.01f * r);
    }
    // Above the level is outside: the normals point in.
    EXPECT_LT(isocheck::signedVolume(o), 0.0);
    s->Free();
    delete s;
    // Cell 3: the cube is truncated to +-15.
    s = surface("x*x+y*y+z*z", 100.3f, 3.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Calculate(), 10 * 10 * 10);
    EXPECT_EQ(s->imin[0], -5);
    EXPECT_EQ(s->imax[0], 5);
    EXPECT_EQ(isocheck::closedOriented(s->Object), "");
    s->Free();
    delete s;
}

// Levels that grid corners reach exactly (the squared radius at grid points of these cells): a
// corner on the level counted as neither side, its faces were left out and the sphere opened.
GTEST_TEST(FormulaSurface, CornersOnTheLevelKeepTheSurfaceClosed)
{
    const struct {
        float level, cell;
    } cases[] = {{4.0f, 0.5f}, {16.0f, 0.5f}, {64.0f, 1.0f}, {9.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        CSurfaces* s = surface("x*x+y*y+z*z", c.level, c.cell);
        ASSERT_NE(s, nullptr);
        s->Calculate();
        const CObject3D& o = s->Object;
        ASSERT_GT(o.nFaces, 100);
        EXPECT_EQ(isocheck::closedOriented(o), "");
        for (int j = 0; j < o.nFaces; j++) ASSERT_FALSE(isocheck::degenerate(o.Faces[j])) << j;
        // The inscribed polyhedron loses a few percent of the ball at three cells a radius.
        const double r = std::sqrt((double)c.level), ball = 4.0 / 3.0 * M_PI * r * r * r;
        EXPECT_NEAR(-isocheck::signedVolume(o), ball, 0.08 * ball);
        s->Free();
        delete s;
    }
}

GTEST_TEST(FormulaSurface, SumsOfSpheresAndTori)
{
    const char* const formulas[] = {
        // Two blobs.
        "1/((x-3)*(x-3)+y*y+z*z+0.01)+1/((x+3)*(x+3)+(y-1)*(y-1)+z*z+0.01)",
        // A torus of radii 6 and 2 (its squared tube distance), negated so that the tube is above.
        "-((sqrt2(x*x+y*y)-6)*(sqrt2(x*x+y*y)-6)+z*z)",
        // Three tori and a sphere as a sum of inverse distances.
        "1/(0.1+t(x,y,z,5))+1/(0.1+t(y,z,x-4,4))+1/(0.1+t(z,x,y+5,3))+3/(0.1+(x-8)*(x-8)+y*y+z*z)",
    };
    const char* const declarations = "float sqrt2(float a)\n{\nreturn pow(a,0.5);\n}\n"
                                     "float t(float a,float b,float c,float R)\n{\nfloat q;\nq=pow(a*a+b*b,0.5)-R;\nreturn q*q+c*c;\n}\n";
    const float levels[] = {0.21f, -3.97f, 0.53f};
    for (int k = 0; k < 3; k++) {
        CSurfaces* s = new CSurfaces;
        s->SetEquipotentielle(levels[k], 0.1f);
        s->cell = 1.0f;
        ASSERT_TRUE(s->Init(formulas[k], declarations)) << k;
        s->VertexBuffer = 0;
        s->Calculate();
        ASSERT_GT(s->Object.nFaces, 50) << k;
        EXPECT_EQ(isocheck::closedOriented(s->Object), "") << k;
        // The region above the level is the inside here: normals point out.
        EXPECT_GT(isocheck::signedVolume(s->Object), 0.0) << k;
        s->Free();
        delete s;
    }
}

// A formula evaluated at each corner of each cell, as the surface did before its planes of
// samples, threads and shared crossing searches.
struct CornerByCorner : CSurfaces {
    bool SamplePlane(int, float*) override { return false; }
};

// The formula run once per grid point, plane by plane, on the calling thread alone: what the
// threads that share out the rows of a plane must give.
struct PlaneOnTheCallingThread : CSurfaces {
    bool SamplePlane(int i, float* values) override
    {
        Variable* g = program.loopFunction->globals;
        const int ny = imax[1] - imin[1], nz = imax[2] - imin[2];
        for (int c = 0; c <= nz; c++)
            for (int b = 0; b <= ny; b++) {
                g[x].floatValue = (float)i * cell;
                g[y].floatValue = (float)(imin[1] + b) * cell;
                g[z].floatValue = (float)(imin[2] + c) * cell;
                program.loopFunction->floatExecute(nullptr, nullptr);
                values[(size_t)c * (size_t)(ny + 1) + (size_t)b] = g[f].floatValue;
            }
        return true;
    }
};

// The race-checked build, which looks at the threads, measures them against the planes sampled on
// the calling thread: the corner-by-corner run (eight runs of the formula a grid point) took it
// most of the test's time, and the release and address-checked builds measure the planes against
// it.
#if defined(__SANITIZE_THREAD__)
using SampledAlone = PlaneOnTheCallingThread;
#else
using SampledAlone = CornerByCorner;
#endif

// Sampled once per grid point, plane by plane on several threads, with each crossing searched
// once: the same mesh, bit for bit, as the field run at every corner of every cell; and a grid
// of more than 2^27 points is refused (the finest cell took minutes).
GTEST_TEST(FormulaSurface, SampledPlanesGiveTheSameMesh)
{
    const char* formula = "1/((x-5)*(x-5)+y*y+z*z+0.01)+1/((x+5)*(x+5)+(y-2)*(y-2)+z*z+0.01)+sin(x*y*0.3)*0.02";
    // Under the sanitizers the coarse cell alone: the formula runs 8 times a cell corner by corner.
    const std::vector<float> cells = KESTOMAR_SANITIZED ? std::vector<float>{0.5f} : std::vector<float>{0.5f, 0.25f};
    for (float cell : cells) {
        SCOPED_TRACE(cell);
        CSurfaces* a = surface(formula, 0.21f, cell);
        SampledAlone* b = new SampledAlone;
        b->SetEquipotentielle(0.21f, 0.01f);
        b->cell = cell;
        ASSERT_TRUE(a && b->Init(formula, ""));
        b->VertexBuffer = 0;
        EXPECT_EQ(a->Calculate(), b->Calculate());
        ASSERT_GT(a->Object.nFaces, 100);
        ASSERT_EQ(a->Object.nVertices, b->Object.nVertices);
        ASSERT_EQ(a->Object.nFaces, b->Object.nFaces);
        for (int i = 0; i < a->Object.nVertices; i++)
            ASSERT_EQ(std::memcmp(&a->Object.Vertices[i].Stok, &b->Object.Vertices[i].Stok, sizeof(CVector)), 0) << i;
        for (int j = 0; j < a->Object.nFaces; j++) {
            const CFace &f = a->Object.Faces[j], &g = b->Object.Faces[j];
            ASSERT_TRUE(f.v0 == g.v0 && f.v1 == g.v1 && f.v2 == g.v2) << j;
        }
        delete a;
        delete b;
    }
    EXPECT_EQ(CSurfaces::SamplesPerAxis(0.0626f), 511);
    EXPECT_EQ(CSurfaces::SamplesPerAxis(0.0625f), 513);
    CSurfaces* fine = surface("x", 0.0f, 0.0625f);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->Calculate(), 0);
    EXPECT_EQ(fine->Object.nFaces, 0);
    delete fine;
}

GTEST_TEST(FormulaSurface, CompileFailuresAndRelease)
{
    std::vector<std::string> messages;
    CSurfaces* s = new CSurfaces;
    EXPECT_FALSE(s->Init("x*(y+", "", &messages));
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(s->Calculate(), 0);  // nothing compiled: nothing built
    EXPECT_EQ(s->Object.nFaces, 0);
    // An operator without its operand is refused with the compiler's word (x*x+ ran as x*x+0,
    // an empty mesh written without a message); a sign after a product still reads as before.
    for (const char* broken : {"x*x+", "x*", "x/", "*x", "x+*y", "(x-)", "sin(x*)"}) {
        messages.clear();
        EXPECT_FALSE(s->Init(broken, "", &messages)) << broken;
        ASSERT_EQ(messages.size(), 1u) << broken;
        EXPECT_NE(messages[0].find("missing operand of an operator"), std::string::npos) << messages[0];
    }
    for (const char* fine : {"-x", "+x", "x*-y", "x-(-y)", "x*x+y*y-1"}) {
        messages.clear();
        EXPECT_TRUE(s->Init(fine, "", &messages)) << fine << ": " << (messages.empty() ? "" : messages[0]);
    }
    messages.clear();
    EXPECT_FALSE(s->Init(std::string(66000, 'x').c_str(), "", &messages));
    EXPECT_EQ(messages.size(), 1u);
    delete s;  // never calculated: frees cleanly
    // A built result with the vertex buffer, freed by the destructor alone.
    s = surface("x*x+y*y+z*z", 9.1f, 1.0f);
    ASSERT_NE(s, nullptr);
    s->VertexBuffer = 1;
    s->Calculate();
    EXPECT_EQ(s->VB.nIndicesActif, 3 * s->Object.nFaces);
    delete s;
    // A formula that stops (a function calling itself without end): the run-time error is left
    // for the caller, and the mesh is empty.
    s = new CSurfaces;
    s->SetEquipotentielle(0.5f, 0.01f);
    s->cell = 4.0f;
    ASSERT_TRUE(s->Init("r(x)", "float r(float a)\n{\nreturn r(a);\n}\n"));
    s->VertexBuffer = 0;
    EXPECT_EQ(s->Calculate(), 0);
    EXPECT_EQ(s->Object.nFaces, 0);
    ASSERT_NE(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Recursion too deep.");
    ClearScriptRuntimeError();
    delete s;
}

}  // namespace
