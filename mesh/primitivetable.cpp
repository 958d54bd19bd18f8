/*
 * Lets a shape be built from a name and a flat array of floats. Each row ties a name and an
 * argument count to a call of the matching CObject3D method and to a formula that gives the vertex
 * and face counts from the same arguments, without building anything. A caller finds a row with
 * FindPrimitiveBuilder, can ask for the size first, and then runs the build on an object. The
 * formulas restate what the builders allocate, so a change to a builder's counts must be repeated
 * in its row. Neither function checks the array: it must hold as many floats as the row declares.
 */
#include "mesh/primitivetable.h"

#include "mesh/object3d.h"

#include <cmath>
#include <cstring>

namespace {

// Truncates toward zero: 8.9 gives 8 and -2.9 gives -2. The cast is undefined for NaN and for
// values outside the range of int, so a count must be known to fit before a build is run.
// Arguments marked # in the rows' strings pass through here.
inline int I(float x) { return (int)x; }
// A count argument as the builder truncates it, kept in a double for the size formulas.
inline double N(float x) { return std::trunc((double)x); }
// Reads three consecutive floats as a point. Quad and DoubleQuad call it at offsets 0, 3, 6 and 9,
// which is why their rows ask for 12 arguments.
inline CVector V(const float* a)
{
    CVector v;
    v.Init(a[0], a[1], a[2]);
    return v;
}

using S = PrimitiveSize;

// For shapes whose counts don't depend on the arguments. The unused parameter gives it the same
// signature as the formulas that do read them, so both kinds fit the same column: fixed<8, 12> is
// the cube's 8 vertices and 12 faces.
template <int NV, int NF>
PrimitiveSize fixed(const float*) { return S{NV, NF}; }

// Shared by the OpenSphere, OpenSphereTri and OpenSphere2 rows. The mirror argument of the longer
// OpenSphere2 row is not read, as it has no part in the counts.
PrimitiveSize openSphere(const float* a)
{
    double n = N(a[1]);
    // For n = 8 this gives 65 vertices and 112 faces. Working in doubles keeps large counts from
    // overflowing: n = 50000 gives 2,500,000,001 vertices, more than a 32-bit int holds.
    return S{n * n + 1, 2 * n * (n - 1)};
}

}  // namespace

// clang-format off
const PrimitiveBuilder PRIMITIVE_BUILDERS[] = {
    {"Cube", 3, "a+ b+ c+",
     [](CObject3D* o, const float* a) { o->Cube(a[0], a[1], a[2]); },
     fixed<8, 12>},
    {"CubeWorld", 6, "x0 y0 z0 x1 y1 z1",
     [](CObject3D* o, const float* a) { o->CubeWorld(a[0], a[1], a[2], a[3], a[4], a[5]); },
     fixed<8, 12>},
    {"Pyramid", 3, "a+ b+ c+",
     [](CObject3D* o, const float* a) { o->Pyramid(a[0], a[1], a[2]); },
     fixed<8, 12>},
    {"Cube2", 3, "a+ b+ c+",
     [](CObject3D* o, const float* a) { o->Cube2(a[0], a[1], a[2]); },
     fixed<24, 12>},
    {"Cube2i", 3, "a+ b+ c+",
     [](CObject3D* o, const float* a) { o->Cube2i(a[0], a[1], a[2]); },
     fixed<24, 12>},
    {"Prism", 2, "a+ b+",
     [](CObject3D* o, const float* a) { o->Prism(a[0], a[1]); },
     fixed<12, 8>},
    {"Plane", 1, "x+",
     [](CObject3D* o, const float* a) { o->Plane(a[0]); },
     fixed<4, 2>},
    {"EquiTriangle", 1, "x+",
     [](CObject3D* o, const float* a) { o->EquiTriangle(a[0]); },
     fixed<3, 1>},
    {"Quad", 12, "Ax Ay Az Bx By Bz Cx Cy Cz Dx Dy Dz",
     [](CObject3D* o, const float* a) { o->Quad(V(a), V(a + 3), V(a + 6), V(a + 9)); },
     fixed<4, 2>},
    {"DoubleQuad", 12, "Ax Ay Az Bx By Bz Cx Cy Cz Dx Dy Dz",
     [](CObject3D* o, const float* a) { o->DoubleQuad(V(a), V(a + 3), V(a + 6), V(a + 9)); },
     fixed<8, 4>},
    {"Grid", 3, "a+ b+ n#",
     [](CObject3D* o, const float* a) { o->FlatGrid(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{(n + 1) * (n + 1), 2 * n * n}; }},
    {"Bone", 1, "x+",
     [](CObject3D* o, const float* a) { o->Bone(a[0]); },
     fixed<6, 8>},
    {"Disk", 3, "r+ len# n#",
     [](CObject3D* o, const float* a) { o->Disk(a[0], I(a[1]), I(a[2])); },
     [](const float* a) { double l = N(a[1]), n = N(a[2]); return S{(n + 1) * (l + 1), 2 * l * n}; }},
    {"Cone", 3, "h+ r+ n#",
     [](CObject3D* o, const float* a) { o->Cone(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{2 * n + 2, 2 * n}; }},
    {"Cylindre", 3, "h+ r+ c#",
     [](CObject3D* o, const float* a) { o->Cylindre(a[0], a[1], I(a[2])); },
     [](const float* a) { double c = N(a[2]); return S{4 * c + 6, 4 * c}; }},
    {"Cylindre2", 3, "h+ r+ n#",
     [](CObject3D* o, const float* a) { o->Cylindre2(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{6 * n, 4 * n - 4}; }},
    {"Cylindre2pair", 3, "h+ r+ n#",
     [](CObject3D* o, const float* a) { o->Cylindre2pair(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{6 * n + 2, 4 * n}; }},
    {"Cylindre3", 4, "h+ r1+ r2+ d#",
     [](CObject3D* o, const float* a) { o->Cylindre3(a[0], a[1], a[2], I(a[3])); },
     [](const float* a) { double d = N(a[3]); return S{2 * d + 2, 2 * d}; }},
    {"Cylindre3void", 4, "h+ r1+ r2+ d#",
     [](CObject3D* o, const float* a) { o->Cylindre3void(a[0], a[1], a[2], I(a[3])); o->SetFaces(); },
     [](const float* a) { double d = N(a[3]); return S{2 * d + 2, 2 * d}; }},
    {"Arrow", 3, "l+ r+ n#",
     [](CObject3D* o, const float* a) { o->Arrow(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{4 * n + 1, 8 * n - 2}; }},
    {"CorDeChasse", 4, "l+ r1+ r2+ d#",
     [](CObject3D* o, const float* a) { o->CorDeChasse(a[0], a[1], a[2], I(a[3])); },
     [](const float* a) { double d = N(a[3]); return S{4 * d + 4, 6 * d}; }},
    {"CorDeChassevoid", 4, "l+ r1+ r2+ d#",
     [](CObject3D* o, const float* a) { o->CorDeChassevoid(a[0], a[1], a[2], I(a[3])); o->SetFaces(); },
     [](const float* a) { double d = N(a[3]); return S{4 * d + 4, 6 * d}; }},
    {"Tore", 3, "a+ b+ c#",
     [](CObject3D* o, const float* a) { o->Tore(a[0], a[1], I(a[2])); },
     [](const float* a) { double c = N(a[2]), m = std::floor(3 * c / 2); return S{c * m, 2 * c * m}; }},
    {"Arc", 3, "a+ b+ n#",
     [](CObject3D* o, const float* a) { o->Arc(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{8 * n + 16, 8 * n + 4}; }},
    {"Arc1", 4, "a+ b+ c+ n#",
     [](CObject3D* o, const float* a) { o->Arc1(a[0], a[1], a[2], I(a[3])); },
     [](const float* a) { double n = N(a[3]); return S{8 * n + 16, 8 * n + 4}; }},
    {"Arc0", 3, "a+ b+ n#",
     [](CObject3D* o, const float* a) { o->Arc0(a[0], a[1], I(a[2])); },
     [](const float* a) { double n = N(a[2]); return S{4 * n + 4, 8 * n + 4}; }},
    {"Escalier", 7, "L+ T+ W+ H+ n# R alpha",
     [](CObject3D* o, const float* a) { o->Escalier(a[0], a[1], a[2], a[3], I(a[4]), a[5], a[6]); },
     [](const float* a) { double n = N(a[4]); return S{22 * n + 2, 12 * n}; }},
    {"Escalier2", 7, "L+ T+ W+ H+ n# R alpha",
     [](CObject3D* o, const float* a) { o->Escalier2(a[0], a[1], a[2], a[3], I(a[4]), a[5], a[6]); },
     [](const float* a) { double n = N(a[4]); return S{20 * n + 4, 12 * n}; }},
    {"Tunnel", 4, "a+ b+ c+ n#",
     [](CObject3D* o, const float* a) { o->Tunnel(a[0], a[1], a[2], I(a[3])); },
     [](const float* a) { double n = N(a[3]); return S{12 * n + 12, 8 * n + 4}; }},
    {"Tunnel2", 4, "a+ b+ c+ n#",
     [](CObject3D* o, const float* a) { o->Tunnel2(a[0], a[1], a[2], I(a[3])); },
     [](const float* a) { double n = N(a[3]); return S{6 * n + 6, 4 * n}; }},
    {"Sphere", 2, "x+ n#",
     [](CObject3D* o, const float* a) { o->Sphere(a[0], I(a[1])); },
     [](const float* a) { double n = N(a[1]); return S{n * (n - 1) + 2, 2 * n * (n - 1)}; }},
    {"OpenSphere", 2, "x+ n#",
     [](CObject3D* o, const float* a) { o->OpenSphere(a[0], I(a[1])); },
     openSphere},
    {"OpenSphereTri", 2, "x+ n#",
     [](CObject3D* o, const float* a) { o->OpenSphereTri(a[0], I(a[1])); },
     openSphere},
    {"OpenSphere2", 2, "x+ n#",
     [](CObject3D* o, const float* a) { o->OpenSphere2(a[0], I(a[1])); },
     openSphere},
    {"OpenSphere2", 3, "x+ n# mirror",
     [](CObject3D* o, const float* a) { o->OpenSphere2(a[0], I(a[1]), I(a[2])); },
     openSphere},
    {"OpenSphere3", 2, "x+ n#",
     [](CObject3D* o, const float* a) { o->OpenSphere3(a[0], I(a[1])); },
     [](const float* a) { double n = N(a[1]); return S{n * (n + 1), 2 * n * (n - 1)}; }},
    {"OpenSphere3", 3, "x+ n# mirror",
     [](CObject3D* o, const float* a) { o->OpenSphere3(a[0], I(a[1]), I(a[2])); },
     [](const float* a) { double n = N(a[1]); return S{n * (n + 1), 2 * n * (n - 1)}; }},
    {"Dome", 2, "x+ n#",
     [](CObject3D* o, const float* a) { o->Dome(a[0], I(a[1])); },
     [](const float* a) { double n = N(a[1]), m = std::floor(n / 2); return S{(n + 1) * m + 1, n * (2 * m - 1)}; }},
    {nullptr, 0, nullptr, nullptr, nullptr},
};
// clang-format on

const PrimitiveBuilder* FindPrimitiveBuilder(const char* name, int nArgs)
{
    // The row with a null name ends the search, so it must stay last and new rows go above it.
    // Name and count must both match, since OpenSphere2 and OpenSphere3 each appear with 2 and
    // with 3 arguments. The comparison is case-sensitive, and `name` must not be null because
    // strcmp reads it. If two rows had the same name and count, the first would win.
    for (const PrimitiveBuilder* b = PRIMITIVE_BUILDERS; b->name; ++b)
        if (std::strcmp(b->name, name) == 0 && b->nArgs == nArgs) return b;
    // An unknown name and a known name with the wrong count both end here: "Cube" with 2 arguments
    // gives null just as a misspelt name does. A row that is found points into the table itself,
    // so the caller never frees it.
    return nullptr;
}
