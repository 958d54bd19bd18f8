#include "mesh/primitivetable.h"

#include "mesh/object3d.h"

#include <cstring>

namespace {

inline int I(float x) { return (int)x; }
inline CVector V(const float* a)
{
    CVector v;
    v.Init(a[0], a[1], a[2]);
    return v;
}

}  // namespace

// clang-format off
const PrimitiveBuilder PRIMITIVE_BUILDERS[] = {
    {"Cube", 3, [](CObject3D* o, const float* a) { o->Cube(a[0], a[1], a[2]); }},
    {"CubeWorld", 6, [](CObject3D* o, const float* a) { o->CubeWorld(a[0], a[1], a[2], a[3], a[4], a[5]); }},
    {"Pyramid", 3, [](CObject3D* o, const float* a) { o->Pyramid(a[0], a[1], a[2]); }},
    {"Cube2", 3, [](CObject3D* o, const float* a) { o->Cube2(a[0], a[1], a[2]); }},
    {"Cube2i", 3, [](CObject3D* o, const float* a) { o->Cube2i(a[0], a[1], a[2]); }},
    {"Prism", 2, [](CObject3D* o, const float* a) { o->Prism(a[0], a[1]); }},
    {"Plane", 1, [](CObject3D* o, const float* a) { o->Plane(a[0]); }},
    {"EquiTriangle", 1, [](CObject3D* o, const float* a) { o->EquiTriangle(a[0]); }},
    {"Quad", 12, [](CObject3D* o, const float* a) { o->Quad(V(a), V(a + 3), V(a + 6), V(a + 9)); }},
    {"DoubleQuad", 12, [](CObject3D* o, const float* a) { o->DoubleQuad(V(a), V(a + 3), V(a + 6), V(a + 9)); }},
    {"Grid", 3, [](CObject3D* o, const float* a) { o->FlatGrid(a[0], a[1], I(a[2])); }},
    {"Bone", 1, [](CObject3D* o, const float* a) { o->Bone(a[0]); }},
    {"Disk", 3, [](CObject3D* o, const float* a) { o->Disk(a[0], I(a[1]), I(a[2])); }},
    {"Cone", 3, [](CObject3D* o, const float* a) { o->Cone(a[0], a[1], I(a[2])); }},
    {"Cylindre", 3, [](CObject3D* o, const float* a) { o->Cylindre(a[0], a[1], I(a[2])); }},
    {"Cylindre2", 3, [](CObject3D* o, const float* a) { o->Cylindre2(a[0], a[1], I(a[2])); }},
    {"Cylindre2pair", 3, [](CObject3D* o, const float* a) { o->Cylindre2pair(a[0], a[1], I(a[2])); }},
    {"Cylindre3", 4, [](CObject3D* o, const float* a) { o->Cylindre3(a[0], a[1], a[2], I(a[3])); }},
    {"Cylindre3void", 4, [](CObject3D* o, const float* a) { o->Cylindre3void(a[0], a[1], a[2], I(a[3])); o->SetFaces(); }},
    {"Arrow", 3, [](CObject3D* o, const float* a) { o->Arrow(a[0], a[1], I(a[2])); }},
    {"CorDeChasse", 4, [](CObject3D* o, const float* a) { o->CorDeChasse(a[0], a[1], a[2], I(a[3])); }},
    {"CorDeChassevoid", 4, [](CObject3D* o, const float* a) { o->CorDeChassevoid(a[0], a[1], a[2], I(a[3])); o->SetFaces(); }},
    {"Tore", 3, [](CObject3D* o, const float* a) { o->Tore(a[0], a[1], I(a[2])); }},
    {"Arc", 3, [](CObject3D* o, const float* a) { o->Arc(a[0], a[1], I(a[2])); }},
    {"Arc1", 4, [](CObject3D* o, const float* a) { o->Arc1(a[0], a[1], a[2], I(a[3])); }},
    {"Arc0", 3, [](CObject3D* o, const float* a) { o->Arc0(a[0], a[1], I(a[2])); }},
    {"Escalier", 7, [](CObject3D* o, const float* a) { o->Escalier(a[0], a[1], a[2], a[3], I(a[4]), a[5], a[6]); }},
    {"Escalier2", 7, [](CObject3D* o, const float* a) { o->Escalier2(a[0], a[1], a[2], a[3], I(a[4]), a[5], a[6]); }},
    {"Tunnel", 4, [](CObject3D* o, const float* a) { o->Tunnel(a[0], a[1], a[2], I(a[3])); }},
    {"Tunnel2", 4, [](CObject3D* o, const float* a) { o->Tunnel2(a[0], a[1], a[2], I(a[3])); }},
    {"Sphere", 2, [](CObject3D* o, const float* a) { o->Sphere(a[0], I(a[1])); }},
    {"OpenSphere", 2, [](CObject3D* o, const float* a) { o->OpenSphere(a[0], I(a[1])); }},
    {"OpenSphereTri", 2, [](CObject3D* o, const float* a) { o->OpenSphereTri(a[0], I(a[1])); }},
    {"OpenSphere2", 2, [](CObject3D* o, const float* a) { o->OpenSphere2(a[0], I(a[1])); }},
    {"OpenSphere2", 3, [](CObject3D* o, const float* a) { o->OpenSphere2(a[0], I(a[1]), I(a[2])); }},
    {"OpenSphere3", 2, [](CObject3D* o, const float* a) { o->OpenSphere3(a[0], I(a[1])); }},
    {"OpenSphere3", 3, [](CObject3D* o, const float* a) { o->OpenSphere3(a[0], I(a[1]), I(a[2])); }},
    {"Dome", 2, [](CObject3D* o, const float* a) { o->Dome(a[0], I(a[1])); }},
    {nullptr, 0, nullptr},
};
// clang-format on

const PrimitiveBuilder* FindPrimitiveBuilder(const char* name, int nArgs)
{
    for (const PrimitiveBuilder* b = PRIMITIVE_BUILDERS; b->name; ++b)
        if (std::strcmp(b->name, name) == 0 && b->nArgs == nArgs) return b;
    return nullptr;
}
