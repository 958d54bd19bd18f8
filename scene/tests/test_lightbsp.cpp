// Shadow trees of the scene's lights and of the day light: portions of at most six coplanar
// occluders, one tree each; rebuild and precision switches; and agreement with rays cast to the
// light, for a point light and for the day light.
#include <gtest/gtest.h>

#include "collision/bsplight.h"
#include "collision/castercopy.h"
#include "mesh/tests/cgalmeshes.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace levels;

namespace {

struct Trees : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    void SetUp() override {
        z->RenderDevice = &Render;
        Render.NumberOfLights = 0;
    }
    void TearDown() override {
        z->SetLowPrecision();
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
    }
    void Light(int n, CVector p) {
        Render.SetLightPoint(n, p, 1, 1, 1, 1, 12);
        if (Render.NumberOfLights < n + 1) Render.NumberOfLights = n + 1;
    }
    int TreeCount(int light) { return z->LightBSPs[light] ? z->LightBSPs[light]->Trees.count : -1; }
};

// A strip of `quads` unit quads along x at height y, facing down (+y): away from a light above.
CObject3D* Strip(int quads, float y, float x0 = 0) {
    std::vector<Tri> t;
    for (int i = 0; i < quads; i++)
        Quad(t, vmake(x0 + i, y, 0), vmake(x0 + i + 1, y, 0), vmake(x0 + i + 1, y, 1), vmake(x0 + i, y, 1), vmake(0, 1, 0));
    return Mesh(t, vmake(x0 + 0.5f * quads, y, 0.5f), 0);
}

TEST_F(Trees, PortionsOfSixFacesEachMakeATree) {
    struct Case {
        const char* what;
        std::vector<CObject3D*> (*make)();
        int trees;
    } cases[] = {
        {"eight coplanar faces", [] { return std::vector<CObject3D*>{Strip(4, 0)}; }, 2},
        {"one quad", [] { return std::vector<CObject3D*>{Strip(1, 0)}; }, 1},
        {"six faces", [] { return std::vector<CObject3D*>{Strip(3, 0)}; }, 1},
        {"a triangle", [] {
             std::vector<Tri> t{{vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1)}};
             if (vdot(vcross(vsub(t[0].c, t[0].a), vsub(t[0].b, t[0].a)), vmake(0, 1, 0)) < 0) std::swap(t[0].b, t[0].c);
             return std::vector<CObject3D*>{Mesh(t, vmake(0, 0, 0), 0)};
         }, 1},
        {"two objects side by side: two regions", [] { return std::vector<CObject3D*>{Strip(1, 0), Strip(1, 0, 1)}; }, 2},
        {"a degenerate face: no cap normal", [] {
             std::vector<Tri> t{{vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0)}};
             return std::vector<CObject3D*>{Mesh(t, vmake(1, 0, 0), 0)};
         }, 0},
        {"facing the light", [] {
             std::vector<Tri> t;
             Quad(t, vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 0, 1), vmake(0, 0, 1), vmake(0, -1, 0));
             return std::vector<CObject3D*>{Mesh(t, vmake(0.5f, 0, 0.5f), 0)};
         }, 0},
    };
    for (const Case& c : cases) {
        z->Clean();
        for (CObject3D* o : c.make()) AddWorld(*z, o);
        Light(0, vmake(2, -5, 0.5f));
        Prepare(*z);
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        EXPECT_EQ(TreeCount(0), c.trees) << c.what;
        EXPECT_EQ(z->LightGenerator, nullptr);  // released after the build
        EXPECT_EQ(z->PortionEdges.count, 0);
    }
    // Rebuild 0 keeps the trees (and their holder) whatever changed since.
    z->Clean();
    AddWorld(*z, Strip(4, 0));
    Light(0, vmake(2, -5, 0.5f));
    Prepare(*z);
    z->CalculeBSPLight(0);
    ASSERT_EQ(TreeCount(0), 2);
    z->WorldObjects[0]->Coo = vmake(100, 0, 0);
    z->CalculeBSPLight(0, 0.0f);
    EXPECT_EQ(TreeCount(0), 2);
    EXPECT_EQ(z->LightBSPs[0]->Holder, 0);
}

TEST_F(Trees, CoplanarToleranceFollowsThePrecision) {
    // Two triangles folded along their shared diagonal so that their normals' dot product is 0.9995:
    // one region (one tree) in low precision, two in high precision.
    auto fold = [](float t) {
        std::vector<Tri> tris;
        const CVector a = vmake(0, 0, 0), b = vmake(2, 0, 0), c = vmake(2, 0, 2), d = vmake(0, t, 2);
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
        for (Tri& x : tris)
            if (vcross(vsub(x.c, x.a), vsub(x.b, x.a)).y < 0) std::swap(x.b, x.c);
        return tris;
    };
    auto dot = [&](float t) {
        std::vector<Tri> tris = fold(t);
        CVector n0 = vcross(vsub(tris[0].c, tris[0].a), vsub(tris[0].b, tris[0].a));
        CVector n1 = vcross(vsub(tris[1].c, tris[1].a), vsub(tris[1].b, tris[1].a));
        n0.Normalise();
        n1.Normalise();
        return vdot(n0, n1);
    };
    float lo = 0, hi = 1;
    for (int k = 0; k < 60; k++) (dot(0.5f * (lo + hi)) > 0.9995f ? lo : hi) = 0.5f * (lo + hi);
    ASSERT_NEAR(dot(lo), 0.9995f, 1e-5f);
    for (bool high : {false, true}) {
        z->Clean();
        if (high) z->SetHighPrecision();
        else z->SetLowPrecision();
        AddWorld(*z, Mesh(fold(lo), vmake(1, 0, 1), 0));
        Light(0, vmake(1, -5, 1));
        Prepare(*z);
        z->CalculeBSPLight(0);
        EXPECT_EQ(TreeCount(0), high ? 2 : 1) << high;
        EXPECT_EQ(z->HighPrecision, high ? 1 : 0);
    }
}

// Whether the segment from p to q crosses a face of o (world positions), and whether it does for
// every point within `band` of p: points whose answer changes within the band lie on an edge.
int Blocked(CObject3D* o, CVector p, CVector q, float band) {
    auto blocked = [&](CVector a) { return o->IntersectObjet(a, q, a) ? 1 : 0; };
    const int b = blocked(p);
    const CVector d[6] = {vmake(band, 0, 0), vmake(-band, 0, 0), vmake(0, band, 0), vmake(0, -band, 0), vmake(0, 0, band), vmake(0, 0, -band)};
    for (const CVector& e : d)
        if (blocked(vadd(p, e)) != b) return -1;
    return b;
}

TEST_F(Trees, PointLightTreesAgreeWithRays) {
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(20, 10, 20)));
    const int box = AddWorld(*z, Solid(vmake(8, 6, 8), vmake(12, 10, 12)));
    const CVector L = vmake(10.5f, 2, 9.5f);
    Light(0, L);
    Prepare(*z);
    z->Boxes(-1);
    z->CalculeBSPLight(0);
    ASSERT_GT(TreeCount(0), 0);
    CObject3D* B = z->WorldObjects[box];
    B->Calculate();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.05f, 19.95f), v(0.05f, 9.95f);
    int shadowed = 0, lit = 0;
    for (int k = 0; k < 4000; k++) {
        const CVector p = k % 2 ? vmake(u(rng), 9.9f, u(rng)) : vmake(u(rng), v(rng), u(rng));
        if (p.x > 7.9f && p.x < 12.1f && p.z > 7.9f && p.z < 12.1f && p.y > 5.9f) continue;  // inside the box
        const int ray = Blocked(B, p, L, 0.05f);
        if (ray < 0) continue;
        const bool tree = z->LightBSPs[0]->Lighted(p);
        EXPECT_EQ(!tree, ray == 1) << p.x << " " << p.y << " " << p.z;
        (ray ? shadowed : lit)++;
    }
    EXPECT_GT(shadowed, 100);
    EXPECT_GT(lit, 1000);
}

TEST_F(Trees, DayLightTreesAgreeWithRays) {
    // Exterior ground with a vertex under each corner of a solid standing on it.
    AddWorld(*z, Ground(0, 30, 0, 30, 10, 15));
    const int box = AddWorld(*z, Solid(vmake(18, 4, 18), vmake(22, 10, 22)));
    z->DaylightPosition = vmake(0.5f, 1.0f, 0.3f);
    z->DaylightPosition.Normalise();
    Prepare(*z);
    ASSERT_EQ(z->ZoneNeighbours[1].NbNeighbours, 1);
    z->Boxes(-1);
    z->CalculeBSPDayLight(1);
    ASSERT_NE(z->BaseBSP, nullptr);
    ASSERT_GT(z->BaseBSP->Trees.count, 0);
    CObject3D* B = z->WorldObjects[box];
    B->Calculate();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.05f, 29.95f), v(-5.0f, 9.95f);
    int shadowed = 0, lit = 0;
    for (int k = 0; k < 4000; k++) {
        CVector p = k % 2 ? vmake(u(rng), 9.9f, u(rng)) : vmake(u(rng), v(rng), u(rng));
        if (p.x > 17.9f && p.x < 22.1f && p.z > 17.9f && p.z < 22.1f && p.y > 3.9f) continue;
        const CVector sun = vsub(p, vscale(z->DaylightPosition, 100.0f));
        const int ray = Blocked(B, p, sun, 0.05f);
        if (ray < 0) continue;
        EXPECT_EQ(!z->BaseBSP->Lighted(p), ray == 1) << p.x << " " << p.y << " " << p.z;
        (ray ? shadowed : lit)++;
        // Without a grid the day-light test is the trees'.
        EXPECT_EQ(z->ExteriorLighted(p), z->BaseBSP->Lighted(p));
    }
    EXPECT_GT(shadowed, 50);
    EXPECT_GT(lit, 1000);
}

TEST_F(Trees, GeneratorCapacityBoundsABuild) {
    // A room holding the light, a strip below it and a floor of 60,552 faces that reaches it too,
    // in 36 tiles each small enough to cast through itself (a single floor casts through a reduced
    // copy, which the generator holds whole): the generator keeps 50,000 faces and the build goes
    // on.
    AddWorld(*z, Room(vmake(0, 0, 0), vmake(30, 10, 30)));
    AddWorld(*z, Strip(4, 9, 10));
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) {
            CObject3D* tile = Ground(5.0f * i, 5.0f * (i + 1), 5.0f * j, 5.0f * (j + 1), 9.9f, 29, 0);
            ASSERT_LE(tile->nFaces, kCasterFaces);
            AddWorld(*z, tile);
        }
    const CVector L = vmake(12, 5, 0.5f);
    Light(0, L);
    Prepare(*z);
    ASSERT_EQ(z->ZoneNeighbours[0].NbNeighbours, 37);
    // The build's own gathering (the room holds the light) fills the generator to its capacity.
    z->Recurs_MergeObjectsLightGen(0, L, 2.0f * z->BoxParameter, 7);
    ASSERT_NE(z->LightGenerator, nullptr);
    EXPECT_EQ(z->LightGenerator->nFacesMax, 50000);
    EXPECT_EQ(z->LightGenerator->nFaces, z->LightGenerator->nFacesMax);
    z->CalculeBSPLight(0);
    EXPECT_EQ(TreeCount(0), 2);  // the strip's two portions; room and floor face the light
}


// Every stored field of a baked mesh, in order, folded into one number (FNV-1a).
uint64_t BakedHash(const CObject3D* o) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    add(&o->nVertices, sizeof o->nVertices);
    add(&o->nFaces, sizeof o->nFaces);
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        for (const void* p : {(const void*)&v.Stok, (const void*)&v.Norm}) add(p, sizeof(CVector));
        add(&v.Map, sizeof v.Map);
        add(&v.Diffuse, sizeof v.Diffuse);
        add(v.Index, sizeof v.Index);
    }
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        for (int x : {f.v0, f.v1, f.v2, f.tag, (int)f.nT, (int)f.nT2, f.nL, f.nLV, (int)f.ref, (int)f.Flag}) add(&x, sizeof x);
        add(&f.Norm, sizeof f.Norm);
        for (const CVector2* m : {&f.mp0, &f.mp1, &f.mp2}) add(m, sizeof *m);
    }
    return h;
}

// The fields a stored record holds and the level builders leave unset (the weld compares
// the second mapping, the re-triangulation copies colours): set as a read record has them.
CObject3D* Recorded(CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Map2.Init(0, 0);
        v.SetDiffuse(1, 1, 1, 1);
        v.tag = v.tag2 = 0;
        v.coef = 0;
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.nT2 = 0;
        f.ref = 0;
        f.Flag = 0;
        f.tag2 = 0;
    }
    return o;
}

// A libcgal-demo mesh four times its size under the box of the room cases (null: not installed).
CObject3D* cgal(const char* name) {
    CObject3D* e = cgalmesh::Load(name);
    if (!e) return e;
    for (int i = 0; i < e->nVertices; i++) e->Vertices[i].Stok = vscale(e->Vertices[i].Stok, 4.0f);
    e->Coo.Init(5, 7, 6);
    e->Rot.Init(0, 30, 0);
    e->CalculateNormals(-1);
    return Recorded(e);
}

// A plain world object as scene files hold one: the mesh wound outwards, turned over.
CObject3D* Plain(CObject3D* outwards) {
    CObject3D* o = outwards->Inverse2();
    o->Coo = outwards->Coo;
    o->Rot = outwards->Rot;
    DeleteSceneMesh(outwards);
    o->CalculateNormals(-1);
    o->Status = 1;
    return Recorded(o);
}

CObject3D* Ball(float r, int n, CVector at) {
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    o->Coo = at;
    o->Rot.Init(0, 0, 0);
    return Plain(o);
}

// The ball of n bands with three vertices of its own to each face, wound inwards, as STL and many
// OFF files give a mesh: kept turned over, every face is a tree of its own and each tree's bake
// reaches the faces of the far side.
CObject3D* SeparateFacesInwards(float r, int n, CVector at) {
    CObject3D* ball = new CObject3D;
    ball->Sphere(r, n);
    CObject3D* o = new CObject3D;
    o->Init(3 * ball->nFaces, ball->nFaces);
    for (int f = 0; f < ball->nFaces; f++) {
        const CFace& F = ball->Faces[f];
        const int c[3] = {F.v0, F.v2, F.v1};
        for (int k = 0; k < 3; k++) o->Vertices[3 * f + k] = ball->Vertices[c[k]];
        o->Faces[f] = F;
        o->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
    }
    o->SetFaces();
    DeleteSceneMesh(ball);
    o->Coo = at;
    o->Rot.Init(0, 0, 0);
    return Plain(o);
}

// The meshes the shadow baking makes, field by field, as recorded from a build known to draw
// right: the bake cuts each face facing the light by the trees that reach it, welds and merges
// the pieces back, so any change to the cut, the weld or the re-triangulation shows here. Casters:
// spheres (each one shadowing itself) and a box in a room holding the light; receivers: the
// casters (turned back the right way round, as the buffer builder bakes them), the room, a flat
// floor and three libcgal-demo meshes under the box (on the curved elephant the regions whose
// triangulation is refused keep their cut faces, the others are merged; recorded once checked to
// keep the receiver's area and volume).
TEST_F(Trees, BakedMeshesKeepTheirRecordedFields) {
    auto floor = [] { return Recorded(Ground(1, 19, 1, 19, 9.5f, 4, 0)); };
    struct Case {
        const char* what;
        std::function<CObject3D*()> caster;
        std::function<CObject3D*()> receiver;  // null: the caster itself
        int bit;
        bool sun;  // the same trees, applied along a direction
        uint64_t hash;
        bool heavy = false;  // a hundred trees: left to the release build
    } cases[] = {
        {"sphere of 8 bands on itself", [] { return Ball(2, 8, vmake(10, 6, 10)); }, nullptr, 1, false, 0x9440fa5dd4d5d814ull},
        {"sphere of 12 bands on itself", [] { return Ball(2, 12, vmake(10, 6, 10)); }, nullptr, 1, false, 0xc569fb84e8485f9eull, true},
        {"sphere of 12 bands, second light", [] { return Ball(2, 12, vmake(10, 6, 10)); }, nullptr, 2, false, 0xcf21f100791ed722ull, true},
        {"sphere of 8 bands along a direction", [] { return Ball(2, 8, vmake(10, 6, 10)); }, nullptr, 1, true, 0x978327c20ca52838ull},
        {"sphere of 12 bands on a floor", [] { return Ball(2, 12, vmake(10, 6, 10)); }, floor, 1, false, 0x9b3e4fb894745495ull, true},
        {"box on itself", [] { return Plain(Solid(vmake(8, 5, 8), vmake(12, 7, 12))); }, nullptr, 1, false, 0xc5abb9acd2937ac7ull},
        {"box on a floor", [] { return Plain(Solid(vmake(8, 5, 8), vmake(12, 7, 12))); }, floor, 4, false, 0xf5e751dad15b758cull},
        {"box on the elephant", [] { return Plain(Solid(vmake(8, 3, 8), vmake(12, 4, 12))); }, [&] { return cgal("elephant"); }, 1, false, 0x51926e1bb107c09eull},
        {"box on the anchor", [] { return Plain(Solid(vmake(8, 3, 8), vmake(12, 4, 12))); }, [&] { return cgal("anchor"); }, 1, false, 0xa296e6e61f063f42ull},
        {"box on P", [] { return Plain(Solid(vmake(8, 3, 8), vmake(12, 4, 12))); }, [&] { return cgal("P"); }, 1, false, 0x47afe9a33e3e1f47ull},
        {"sphere of 16 bands of separate faces wound inwards, on itself",
         [] { return SeparateFacesInwards(2, 16, vmake(10, 6, 10)); }, nullptr, 1, false, 0x7de0b6249b64ccb5ull, true},
        {"sphere of 8 bands on the room", [] { return Ball(2, 8, vmake(10, 6, 10)); },
         [] { return Recorded(Room(vmake(0, 0, 0), vmake(20, 10, 20))); }, 1, false, 0x18a9fdc6c2419eb1ull},
    };
    const CVector L = vmake(13, 2, 12);
    for (const Case& c : cases) {
        if (c.heavy && cgalmesh::SANITIZED) continue;
        z->Clean();
        AddWorld(*z, Recorded(Room(vmake(0, 0, 0), vmake(20, 10, 20))));
        CObject3D* caster = c.caster();
        AddWorld(*z, caster);
        Light(0, L);
        Prepare(*z);
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        ASSERT_GT(TreeCount(0), 0) << c.what;
        CObject3D* receiver = c.receiver ? c.receiver() : caster->Inverse2();
        ASSERT_NE(receiver, nullptr) << c.what;
        if (!c.receiver) {
            receiver->Coo = caster->Coo;
            receiver->Rot = caster->Rot;
            receiver->Status = 0;  // turned back: baked as it stands, as the builder does
        }
        CObject3D* baked = c.sun ? z->LightBSPs[0]->BspDirectionnalApply(receiver, c.bit, vdirection(vsub(vmake(10, 6, 10), L)))
                                 : z->LightBSPs[0]->BspApply(receiver, c.bit, L);
        ASSERT_NE(baked, nullptr) << c.what;
        // Whatever the recorded fields, the faces turned to the light carry its bit where the
        // trees light them (slivers along the outlines aside).
        if (!c.sun) {
            baked->Calculate();
            double wrong = 0;
            for (int f = 0; f < baked->nFaces; f++) {
                const CFace& F = baked->Faces[f];
                const CVector p0 = baked->Vertices[F.v0].Calc, p1 = baked->Vertices[F.v1].Calc, p2 = baked->Vertices[F.v2].Calc;
                const CVector centre = vscale(vadd(vadd(p0, p1), p2), 1.0f / 3);
                const CVector n = vcross(vsub(p2, p0), vsub(p1, p0));
                if (vdot(n, vsub(L, centre)) > 0 && ((F.tag & c.bit) != 0) != z->LightBSPs[0]->Lighted(centre))
                    wrong += 0.5 * std::sqrt(vdot(n, n));
            }
            EXPECT_LT(wrong, 0.01) << c.what;
        }
        // The bake cuts and re-triangulates: the surface stays the receiver's.
        auto area = [](const CObject3D* o) {
            double a = 0;
            for (int f = 0; f < o->nFaces; f++) {
                const CFace& F = o->Faces[f];
                const CVector p0 = o->Vertices[F.v0].Stok, p1 = o->Vertices[F.v1].Stok, p2 = o->Vertices[F.v2].Stok;
                const CVector n = vcross(vsub(p2, p0), vsub(p1, p0));
                a += 0.5 * std::sqrt(vdot(n, n));
            }
            return a;
        };
        EXPECT_NEAR(area(baked), area(receiver), 1e-4 * area(receiver)) << c.what;
        EXPECT_EQ(BakedHash(baked), c.hash) << c.what << ": " << baked->nVertices << " vertices, " << baked->nFaces
                                            << " faces, 0x" << std::hex << BakedHash(baked);
        DeleteSceneMesh(baked);
        DeleteSceneMesh(receiver);
    }
}

// A sphere lit from outside shadows nothing of its own lit side: its trees (one per portion of
// the faces turned away) light every point there, and its bake keeps the bit on every face turned
// to the light and adds few faces. The portions about the pole away from the light have outline
// corners turned the other way by a rounding, where two sides are nearly one plane: the thin cell
// between them, which no fragment of the cap reached, was shadow from the light onwards, and cut
// the lit side along meridians (dark specks in lines; each later tree of those cut the cut pieces
// again, so the bake grew with every one).
TEST_F(Trees, ASphereCastsNoShadowOnItsLitSide) {
    const CVector L = vmake(0, -3, 0);
    for (int bands : {40, 72, 100}) {
        z->Clean();
        CObject3D* caster = Ball(1, bands, vmake(0, 0, 0));
        AddWorld(*z, caster);
        Light(0, L);
        Prepare(*z);
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        ASSERT_GT(TreeCount(0), 0) << bands;
        CObject3D* receiver = caster->Inverse2();
        receiver->Coo = caster->Coo;
        receiver->Rot = caster->Rot;
        receiver->Status = 0;
        receiver->Calculate();
        // The faces clearly turned to the light (the outline's neighbours are shadowed by the
        // faces beside them, rightly).
        auto turned = [&](const CObject3D* o, int f, CVector& centre) {
            const CFace& F = o->Faces[f];
            const CVector p0 = o->Vertices[F.v0].Calc, p1 = o->Vertices[F.v1].Calc, p2 = o->Vertices[F.v2].Calc;
            centre = vscale(vadd(vadd(p0, p1), p2), 1.0f / 3);
            const CVector n = vcross(vsub(p2, p0), vsub(p1, p0));
            const CVector toLight = vsub(L, centre);
            return vdot(n, toLight) > 0.3f * std::sqrt(vdot(n, n) * vdot(toLight, toLight));
        };
        int lit = 0, dark = 0;
        for (int f = 0; f < receiver->nFaces; f++) {
            CVector c;
            if (!turned(receiver, f, c)) continue;
            (z->LightBSPs[0]->Lighted(c) ? lit : dark)++;
        }
        EXPECT_GT(lit, receiver->nFaces / 8) << bands;
        EXPECT_EQ(dark, 0) << bands << " bands: face centres on the lit side in a shadow";
        CObject3D* baked = z->LightBSPs[0]->BspApply(receiver, 1, L);
        ASSERT_NE(baked, nullptr) << bands;
        baked->Calculate();
        int unlit = 0;
        for (int f = 0; f < baked->nFaces; f++) {
            CVector c;
            if (turned(baked, f, c) && (baked->Faces[f].tag & 1) == 0) unlit++;
        }
        EXPECT_EQ(unlit, 0) << bands << " bands: faces turned to the light baked without it";
        EXPECT_LT(baked->nFaces, receiver->nFaces + receiver->nFaces / 20)
            << bands << " bands: " << receiver->nFaces << " faces baked into " << baked->nFaces;
        DeleteSceneMesh(baked);
        DeleteSceneMesh(receiver);
    }
}

// The bunny of libcgal-demo (75,408 faces) 3 units tall, standing at the origin on y = 0 (up is
// -y), wound outwards.
CObject3D* Bunny() {
    CObject3D* b = cgalmesh::Load("bunny00");
    if (!b) return b;
    CVector lo, hi;
    StokBox(b, lo, hi);
    const float s = 3.0f / (hi.y - lo.y);
    // Turned about x: up becomes -y, and the winding stays.
    for (int i = 0; i < b->nVertices; i++) {
        const CVector p = b->Vertices[i].Stok;
        b->Vertices[i].Stok = vmake(s * (p.x - 0.5f * (lo.x + hi.x)), -s * (p.y - lo.y), -s * (p.z - 0.5f * (lo.z + hi.z)));
    }
    b->Coo.Init(0, 0, 0);
    b->Rot.Init(0, 0, 0);
    b->CalculateNormals(-1);
    return b;
}

// The reduced copy of the bunny stays closed, within 2 % of its volume, within the face count.
TEST(CasterCopy, TheBunnysCopyIsClosedAndHoldsItsVolume) {
    CObject3D* b = Bunny();
    ASSERT_NE(b, nullptr);
    b->Calculate();
    auto volume = [](const CObject3D* o, bool calc) {
        double v = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            const CVector& a = calc ? o->Vertices[F.v0].Calc : o->Vertices[F.v0].Stok;
            const CVector& p = calc ? o->Vertices[F.v1].Calc : o->Vertices[F.v1].Stok;
            const CVector& q = calc ? o->Vertices[F.v2].Calc : o->Vertices[F.v2].Stok;
            v += vdot(a, vcross(p, q)) / 6.0;
        }
        return v;
    };
    CObject3D* copy = ReducedCaster(b, kCasterFaces);
    EXPECT_LE(copy->nFaces, kCasterFaces);
    EXPECT_GT(copy->nFaces, kCasterFaces / 2);
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < copy->nFaces; f++) {
        const int v[3] = {copy->Faces[f].v0, copy->Faces[f].v1, copy->Faces[f].v2};
        for (int k = 0; k < 3; k++) {
            edges[{v[k], v[(k + 1) % 3]}]++;
            EXPECT_TRUE(std::isfinite(copy->Vertices[v[k]].Calc.x + copy->Vertices[v[k]].Calc.y + copy->Vertices[v[k]].Calc.z));
        }
    }
    int open = 0;
    for (const auto& e : edges) open += e.second != 1 || edges.count({e.first.second, e.first.first}) == 0 || edges[{e.first.second, e.first.first}] != 1;
    EXPECT_EQ(open, 0);
    const double whole = volume(b, true), reduced = volume(copy, true);
    EXPECT_NEAR(reduced, whole, 0.02 * std::fabs(whole));
    DeleteSceneMesh(copy);
    DeleteSceneMesh(b);
}

// A floor under a ball of many faces, one tree a face: each tree cuts the floor only where its
// shadow falls and the pieces of one side join again, so the bake stays small (the cut of every
// face by every plane of each tree sliced the floor across its width, tree after tree, into tens
// of thousands of faces); and the floor is dark where the ball hides the light, lit elsewhere.
// Under the bunny, which casts through a reduced copy of itself: its trees are few (its faces
// beyond the builder's 50,000 were dropped, and the shadow of the rest of it with them, while the
// 16,000 trees of the faces kept re-cut the floor for minutes), and the floor is dark where the
// whole bunny hides the light, but within the reach of the copy's collapsed edges.
TEST_F(Trees, AFloorUnderAManyFacedMeshStaysSmallAndDarkWhereItHidesTheLight) {
    struct Case {
        const char* what;
        std::function<CObject3D*()> hider;
        int fewestTrees, mostTrees, mostFaces;
        float band;                // points nearer the shadow's outline are not compared
        float wide, deep, behind;  // the second half of the points: x within wide, z within deep of behind
        int points;
        bool heavy;  // a thousand trees over a floor: left to the release build
    } cases[] = {
        {"ball", [] { return Ball(1.5f, cgalmesh::SANITIZED ? 16 : 32, vmake(0, -1.5f, 0)); }, cgalmesh::SANITIZED ? 100 : 200,
         100000, 600, 0.03f, 2.5f, 5, 2, 3000, false},
        {"bunny", [] { CObject3D* b = Bunny(); return b ? Plain(b) : b; }, 200, 2 * kCasterFaces, 6000, 0.1f, 4, 5, 4, 3000, true},
    };
    const CVector L = vmake(0, -4, -3);
    for (const Case& c : cases) {
        if (c.heavy && cgalmesh::SANITIZED) continue;
        SCOPED_TRACE(c.what);
        CObject3D* hider = c.hider();
        ASSERT_NE(hider, nullptr);
        if (&c != &cases[0]) {
            TearDown();
            z.reset(new ZOR);
            SetUp();
        }
        AddWorld(*z, hider);
        Light(0, L);
        Prepare(*z);
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        EXPECT_GT(TreeCount(0), c.fewestTrees);
        ASSERT_LE(TreeCount(0), c.mostTrees);
        CObject3D* floor = Ground(-10, 10, -10, 10, 0, 1, 0);
        floor->Status = 0;
        floor->Calculate();
        CObject3D* baked = z->LightBSPs[0]->BspApply(floor, 1, L);
        ASSERT_NE(baked, nullptr);
        baked->Calculate();
        RecordProperty(std::string(c.what) + " faces", baked->nFaces);
        EXPECT_LT(baked->nFaces, c.mostFaces) << TreeCount(0) << " trees";
        // Points of the floor clear of the shadow's outline: lit by the bake as the ray to the light.
        // The hider's faces as the light throws them onto the floor, filed in a grid of cells: a
        // point of the floor is hidden when one of them holds it (the hider lies between the light
        // and the floor; rays past each face of the mesh took a minute).
        CObject3D* h = z->WorldObjects[0];
        h->Calculate();
        const int cells = 100;
        const float cell = 20.0f / cells;
        std::vector<std::array<float, 6>> thrown;
        std::vector<std::vector<int>> grid((size_t)cells * cells);
        auto cellOf = [&](float x) { return std::max(0, std::min(cells - 1, (int)std::floor((x + 10) / cell))); };
        for (int f = 0; f < h->nFaces; f++) {
            std::array<float, 6> t;
            for (int k = 0; k < 3; k++) {
                const CVector v = h->Vertices[(&h->Faces[f].v0)[k]].Calc;
                const float s = -L.y / (v.y - L.y);
                t[(size_t)2 * k] = L.x + s * (v.x - L.x);
                t[(size_t)2 * k + 1] = L.z + s * (v.z - L.z);
            }
            const int x0 = cellOf(std::min({t[0], t[2], t[4]})), x1 = cellOf(std::max({t[0], t[2], t[4]}));
            const int z0 = cellOf(std::min({t[1], t[3], t[5]})), z1 = cellOf(std::max({t[1], t[3], t[5]}));
            for (int i = x0; i <= x1; i++)
                for (int j = z0; j <= z1; j++) grid[(size_t)i * cells + j].push_back((int)thrown.size());
            thrown.push_back(t);
        }
        auto hides = [&](float x, float zz) {
            for (int k : grid[(size_t)cellOf(x) * cells + cellOf(zz)]) {
                const std::array<float, 6>& t = thrown[(size_t)k];
                auto side = [&](int a, int b) { return (t[2 * b] - t[2 * a]) * (zz - t[2 * a + 1]) - (t[2 * b + 1] - t[2 * a + 1]) * (x - t[2 * a]); };
                const float s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return 1;
            }
            return 0;
        };
        // Hidden (1) or seen (0) from the light, or -1 within band of the shadow's outline.
        auto ray = [&](CVector q) {
            const int b = hides(q.x, q.z);
            for (const float d : {c.band, -c.band})
                if (hides(q.x + d, q.z) != b || hides(q.x, q.z + d) != b) return -1;
            return b;
        };
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1, 1);
        int dark = 0, lit = 0, missed = 0, wrong = 0;
        for (int k = 0; k < c.points; k++) {
            const CVector p = k % 2 ? vmake(9.9f * u(rng), 0, 9.9f * u(rng)) : vmake(c.wide * u(rng), 0, c.deep * u(rng) + c.behind);
            const int hidden = ray(vmake(p.x, -0.001f, p.z));
            if (hidden < 0) continue;
            int tag = -1;
            for (int f = 0; f < baked->nFaces && tag < 0; f++) {
                const CFace& F = baked->Faces[f];
                const CVector a = baked->Vertices[F.v0].Calc, b = baked->Vertices[F.v1].Calc, d = baked->Vertices[F.v2].Calc;
                auto side = [&](CVector q, CVector r) { return (r.x - q.x) * (p.z - q.z) - (r.z - q.z) * (p.x - q.x); };
                const float s0 = side(a, b), s1 = side(b, d), s2 = side(d, a);
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) tag = F.tag & 1;
            }
            if (tag < 0) {
                missed++;
                continue;
            }
            if ((tag == 0) != (hidden == 1)) {
                wrong++;
                ADD_FAILURE() << p.x << " " << p.z << (hidden ? " hidden, lit" : " seen, dark");
            }
            (hidden ? dark : lit)++;
        }
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(dark, c.points / 10) << lit << " lit";
        EXPECT_GT(lit, c.points / 3) << dark << " dark";
        DeleteSceneMesh(baked);
        DeleteSceneMesh(floor);
    }
}

// The bake done the plain way: every tree cuts, welds and re-triangulates the whole mesh.
CObject3D* BakedByEveryTree(CBSPLight& bsp, CObject3D* obj, int type, CVector light, bool sun) {
    CObject3D* work = obj->Duplicate2();
    for (int i = 0; i < work->nFaces; i++) work->Faces[i].tag = type == 1 ? 1 : work->Faces[i].tag + type;
    for (CBSPLightNode** root = bsp.Trees.GetFirst(); root; root = bsp.Trees.GetNext()) {
        if (!*root) continue;
        CObject3D* r = sun ? bsp.RootApplyDirectionnal(*root, work, type, light) : bsp.RootApply(*root, work, type, light);
        CObject3D* w = r->ConvertLinearMap2(SMALLF * SMALLF);
        int n = 2 * type;
        for (int i = 0; i < w->nFaces; i++) n = std::max(n, w->Faces[i].tag + 1);
        CObject3D* g = w->OptimizeMeshBooleanTag(n, true);
        if (!g || g->nFaces == 0) {
            if (g) DeleteSceneMesh(g);
            g = w;
            w = nullptr;
        }
        for (CObject3D* o : {w, r, work})
            if (o) DeleteSceneMesh(o);
        work = g;
    }
    return work;
}

// Area of the faces with and without the bit.
void AreasByBit(CObject3D* o, int bit, double& with, double& without) {
    with = without = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVector p0 = o->Vertices[F.v0].Stok, p1 = o->Vertices[F.v1].Stok, p2 = o->Vertices[F.v2].Stok;
        const double a = 0.5 * std::sqrt(vdot(vcross(vsub(p2, p0), vsub(p1, p0)), vcross(vsub(p2, p0), vsub(p1, p0))));
        ((F.tag & bit) != 0 ? with : without) += a;
    }
}

// The bake that passes over the trees that cannot change a face and bakes the faces a tree
// reaches on their own lights and shadows the same surface as the bake of every tree through
// the whole mesh: curved casters shadowing themselves (a point light and a direction), a room
// with a box, and libcgal-demo meshes under a box.
TEST_F(Trees, BakeOfTheReachedFacesAgreesWithTheBakeOfEveryTree) {
    struct Case {
        const char* what;
        std::function<CObject3D*()> caster;
        std::function<CObject3D*()> receiver;  // null: the caster itself
        bool sun;
        bool heavy;
    } cases[] = {
        {"sphere of 12 bands on itself", [] { return Ball(2, 12, vmake(10, 6, 10)); }, nullptr, false, false},
        {"sphere of 24 bands on itself", [] { return Ball(2, 24, vmake(10, 6, 10)); }, nullptr, false, true},
        {"sphere of 12 bands along a direction", [] { return Ball(2, 12, vmake(10, 6, 10)); }, nullptr, true, false},
        {"box on the room", [] { return Plain(Solid(vmake(8, 5, 8), vmake(12, 7, 12))); },
         [] { return Recorded(Room(vmake(0, 0, 0), vmake(20, 10, 20))); }, false, false},
        {"box on the elephant", [] { return Plain(Solid(vmake(8, 3, 8), vmake(12, 4, 12))); }, [&] { return cgal("elephant"); }, false, false},
        {"box on the anchor", [] { return Plain(Solid(vmake(8, 3, 8), vmake(12, 4, 12))); }, [&] { return cgal("anchor"); }, false, true},
    };
    const CVector L = vmake(13, 2, 12);
    for (const Case& c : cases) {
        if (c.heavy && cgalmesh::SANITIZED) continue;
        z->Clean();
        AddWorld(*z, Recorded(Room(vmake(0, 0, 0), vmake(20, 10, 20))));
        CObject3D* caster = c.caster();
        ASSERT_NE(caster, nullptr) << c.what;
        AddWorld(*z, caster);
        Light(0, L);
        Prepare(*z);
        z->Boxes(-1);
        z->CalculeBSPLight(0);
        ASSERT_GT(TreeCount(0), 0) << c.what;
        CObject3D* receiver = c.receiver ? c.receiver() : caster->Inverse2();
        ASSERT_NE(receiver, nullptr) << c.what;
        if (!c.receiver) {
            receiver->Coo = caster->Coo;
            receiver->Rot = caster->Rot;
            receiver->Status = 0;  // turned back: baked as it stands, as the builder does
        }
        const CVector dir = vdirection(vsub(vmake(10, 6, 10), L));
        CBSPLight& bsp = *z->LightBSPs[0];
        CObject3D* baked = c.sun ? bsp.BspDirectionnalApply(receiver, 1, dir) : bsp.BspApply(receiver, 1, L);
        CObject3D* every = BakedByEveryTree(bsp, receiver, 1, c.sun ? dir : L, c.sun);
        double lit, dark, lit0, dark0;
        AreasByBit(baked, 1, lit, dark);
        AreasByBit(every, 1, lit0, dark0);
        const double total = lit0 + dark0;
        EXPECT_GT(total, 0) << c.what;
        EXPECT_GT(dark0, 0) << c.what;
        EXPECT_NEAR(lit, lit0, 1e-4 * total) << c.what;
        EXPECT_NEAR(dark, dark0, 1e-4 * total) << c.what;
        for (int f = 0; f < baked->nFaces; f++) {
            const CFace& F = baked->Faces[f];
            for (int v : {F.v0, F.v1, F.v2}) ASSERT_TRUE(v >= 0 && v < baked->nVertices) << c.what;
        }
        DeleteSceneMesh(baked);
        DeleteSceneMesh(every);
        DeleteSceneMesh(receiver);
    }
}

}  // namespace

TEST_F(Trees, DayLightTreesHoldThePlantsButTheirLeaves) {
    AddWorld(*z, Ground(0, 30, 0, 30, 10, 15));
    z->DaylightPosition = vmake(0.5f, 1.0f, 0.3f);
    z->DaylightPosition.Normalise();
    Prepare(*z);
    z->Boxes(-1);
    // A plant at (8, 6, 8) whose trunk level is a 4-unit box; its leaves level is empty.
    CVegetalParams params;
    params.levels = 1;
    CVegetal fine, coarse;
    for (CVegetal* v : {&fine, &coarse}) {
        v->Init();
        v->Params = &params;
        v->Levels[0] = Solid(vmake(-2, -2, -2), vmake(2, 2, 2));
        v->position = vmake(8, 6, 8);
    }
    z->Vegetals[0][0] = &fine;
    z->Vegetals[0][1] = &coarse;
    z->NbVegetals = 1;
    // The ground under the box's middle along the day light, and a ground point far from it.
    const CVector D = z->DaylightPosition;
    const CVector under = vadd(vmake(8, 6, 8), vscale(D, (9.9f - 6) / D.y)), away = vmake(25, 9.9f, 25);
    const struct {
        int mode;
        int onlyLeaves;
        bool shadowed;
    } cases[] = {{0, 0, true}, {-2, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const auto& c : cases) {
        fine.LastLevelOnly = c.onlyLeaves;
        z->CalculeBSPDayLight(c.mode);
        ASSERT_NE(z->BaseBSP, nullptr);
        EXPECT_EQ(!z->BaseBSP->Lighted(under), c.shadowed) << c.mode << " " << c.onlyLeaves;
        EXPECT_TRUE(z->BaseBSP->Lighted(away)) << c.mode;
    }
    z->VegetalShadowMode = 1;  // the plant maps cast instead
    fine.LastLevelOnly = 0;
    z->CalculeBSPDayLight(0);
    EXPECT_TRUE(z->BaseBSP->Lighted(under));
    z->Vegetals[0][0] = z->Vegetals[0][1] = nullptr;
    z->NbVegetals = 0;
    for (CVegetal* v : {&fine, &coarse}) DeleteSceneMesh(v->Levels[0]);
}
