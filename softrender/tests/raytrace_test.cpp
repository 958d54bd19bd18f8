// The raytracer: the per-mesh hierarchy against a scan of every face (real scans, duplicated
// faces), the sphere, quad and box tests, shading cases (highlights, mirror weights, texel
// addresses), miss values, worker batches, images whatever the worker count, and the stereo pair
// giving the camera back.
#include "softrender/raytrace.h"
#include "softrender/shot.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Nearest front face by a scan of every face in order, as the hierarchy must answer. The facing
// test spells out vdot's products in their order: this source is not optimised, and the two calls
// a face took a third of the scan's time.
bool Scan(RAYCAST& rc, CObject3D* o, CVector A, CVector B, float& best, int& face) {
    bool found = false;
    const CVector d = vsub(B, A);
    const CFace* faces = o->Faces;
    for (int f = 0; f < o->nFaces; f++) {
        const CVector& n = faces[f].NormCalc;
        if (n.x * d.x + n.y * d.y + n.z * d.z >= 0.0f) continue;
        if (rc.objIntersectFace(o, A, B, f, best)) {
            best = rc.hit.t;
            face = f;
            found = true;
        }
    }
    return found;
}

// A mesh as world object 0 of the scene, prepared for rays; taken out again at the end.
struct Prepared {
    CObject3D* o;
    explicit Prepared(CObject3D* mesh) : o(mesh) {
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Tags();
    }
    ~Prepared() {
        RayRelease();
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
    }
};

// Random segments through the mesh's bounding sphere from outside it.
std::vector<std::pair<CVector, CVector>> Segments(CObject3D* o, int n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const float r = o->CalculateRadius();
    std::vector<std::pair<CVector, CVector>> s;
    for (int i = 0; i < n; i++) {
        CVector a = vmake(u(g), u(g), u(g)), b = vmake(u(g), u(g), u(g));
        a.Normalise();
        s.push_back({vadd(o->Coo, vscale(a, 2.0f * r)), vadd(o->Coo, vscale(b, 0.7f * r))});
    }
    // Along the axes, through the centre and a few offsets: directions with zero components.
    for (int axis = 0; axis < 3; axis++)
        for (float off : {0.0f, 0.1f, -0.37f}) {
            CVector a = o->Coo, b = o->Coo;
            (&a.x)[axis] -= 2.0f * r;
            (&a.x)[(axis + 1) % 3] += off * r;
            (&b.x)[(axis + 1) % 3] += off * r;
            s.push_back({a, b});
        }
    return s;
}

// The segments' hits on the prepared mesh, each checked against the scan of every face: met
// alike, the same face, distance, point and normal, a finite distance and point.
int HitsAsTheScan(CObject3D* o, const std::vector<std::pair<CVector, CVector>>& segments, const char* name) {
    RAYCAST rc;
    int hits = 0;
    for (std::pair<CVector, CVector> s : segments) {
        float scanBest = 10000000.0f, treeBest = 10000000.0f;
        int scanFace = -1;
        const bool scan = Scan(rc, o, s.first, s.second, scanBest, scanFace);
        const RayHit scanned = rc.hit;
        const bool tree = rc._intersection(o, s.first, s.second, treeBest);
        if (scan != tree) {
            ADD_FAILURE() << name << ": met by the scan " << scan << ", by the hierarchy " << tree;
            return hits;
        }
        if (!scan) continue;
        hits++;
        EXPECT_EQ(rc.hit.face, scanFace) << name;
        EXPECT_EQ(treeBest, scanBest) << name;
        const CVector* got[2] = {&rc.hit.point, &rc.hit.normal};
        const CVector* want[2] = {&scanned.point, &scanned.normal};
        for (int v = 0; v < 2; v++) {
            EXPECT_EQ(got[v]->x, want[v]->x) << name;
            EXPECT_EQ(got[v]->y, want[v]->y) << name;
            EXPECT_EQ(got[v]->z, want[v]->z) << name;
        }
        EXPECT_TRUE(std::isfinite(rc.hit.t) && std::isfinite(rc.hit.point.x) && std::isfinite(rc.hit.point.y) &&
                    std::isfinite(rc.hit.point.z))
            << name;
    }
    return hits;
}

TEST(Raycast, HierarchyAnswersAsTheScanOfEveryFace) {
    const int rays = cgalmesh::SANITIZED ? 60 : 300;
    // The large scan only in release: its loading alone takes seconds under the sanitizers.
    std::vector<const char*> names = {"knot1", "cube-meshed", "sphere"};
    if (!cgalmesh::SANITIZED) names.push_back("bunny00");
    for (const char* name : names) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        {
            Prepared p(o);
            EXPECT_EQ(o->Radius, o->CalculateRadius()) << name;  // found by chunks, the same
            EXPECT_GT(HitsAsTheScan(o, Segments(o, rays, 7), name), rays / 4) << name;
            // The edge planes stored by the preparation (which the scan's face test reads) are
            // those of PrecomputeSides, bit for bit.
            auto sides = [o] {
                std::vector<float> v;
                for (int f = 0; f < o->nFaces; f++) {
                    const CFace& F = o->Faces[f];
                    v.insert(v.end(), {F.Center.x, F.Center.y, F.Center.z, F.mp0.x, F.mp0.y, F.mp1.x, F.mp1.y, F.mp2.x, F.mp2.y});
                }
                return v;
            };
            const std::vector<float> stored = sides();
            o->PrecomputeSides();
            const std::vector<float> precomputed = sides();
            EXPECT_EQ(std::memcmp(stored.data(), precomputed.data(), stored.size() * sizeof(float)), 0) << name;
        }
        cgalmesh::Release(o);
    }
}

// Segments that graze the mesh: through a corner or the middle of an edge of sampled faces from
// outside the bounding sphere in random directions, and along each axis through such points, so
// that two components of the direction are zero and the segment lies in the planes of the
// corner's coordinates (where the boxes of the faces meeting there end).
std::vector<std::pair<CVector, CVector>> Grazing(CObject3D* o, int n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, o->nFaces - 1);
    const float r = o->CalculateRadius();
    std::vector<std::pair<CVector, CVector>> s;
    for (int i = 0; i < n; i++) {
        const CFace& F = o->Faces[pick(g)];
        const int k = i % 3;
        const CVector p = F.vp[k]->Calc, q = F.vp[(k + 1) % 3]->Calc;
        const CVector at = i % 2 ? p : vscale(vadd(p, q), 0.5f);
        if (i % 4 < 2) {
            CVector d = vmake(u(g), u(g), u(g));
            d.Normalise();
            s.push_back({vadd(at, vscale(d, 2.5f * r)), vsub(at, vscale(d, 0.5f * r))});
        } else {
            const int axis = (i / 4) % 3;
            CVector a = at, b = at;
            (&a.x)[axis] -= 3.0f * r;
            (&b.x)[axis] += 3.0f * r;
            s.push_back(i % 8 < 4 ? std::make_pair(a, b) : std::make_pair(b, a));
        }
    }
    return s;
}

// The walk of the wide nodes against a scan of every face, on grazing segments over real
// meshes: the same face and distance for every segment, and hits of finite distance and point.
TEST(Raycast, GrazingSegmentsMeetWhatTheScanMeets) {
    const int rays = cgalmesh::SANITIZED ? 120 : 600;
    std::vector<const char*> names = {"knot1", "cube-meshed", "elephant", "mushroom", "fandisk"};
    if (!cgalmesh::SANITIZED) names.push_back("bunny00");
    for (const char* name : names) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr) << name;
        {
            Prepared p(o);
            EXPECT_GT(HitsAsTheScan(o, Grazing(o, rays, 5), name), rays / 4) << name;
        }
        cgalmesh::Release(o);
    }
}

// Every face given twice, the copies at the end: equal t keeps the earlier face.
TEST(Raycast, EqualDistancesKeepTheEarlierFace) {
    CObject3D* base = cgalmesh::Load("elephant");
    ASSERT_NE(base, nullptr);
    const int n = base->nFaces;
    CObject3D* o = new CObject3D;
    o->Init(base->nVertices, 2 * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)(2 * n));
    for (int i = 0; i < base->nVertices; i++) o->Vertices[i] = base->Vertices[i];
    for (int f = 0; f < 2 * n; f++) o->Faces[f].Init(base->Faces[f % n].v0, base->Faces[f % n].v1, base->Faces[f % n].v2);
    o->SetFaces();
    o->CalculateNormals(-1);
    cgalmesh::Release(base);
    {
        Prepared p(o);
        RAYCAST rc;
        int hits = 0;
        for (auto& s : Segments(o, cgalmesh::SANITIZED ? 100 : 800, 11)) {
            float best = 10000000.0f;
            if (!rc._intersection(o, s.first, s.second, best)) continue;
            hits++;
            EXPECT_LT(rc.hit.face, n);
        }
        EXPECT_GT(hits, 0);
    }
    cgalmesh::Release(o);
}

TEST(Raycast, SphereAndQuadTests) {
    const CVector A = vmake(-5, 0, 0), B = vmake(5, 0, 0);
    EXPECT_TRUE(test_sphere(&A, &B, 0, 0, 0, 1));
    EXPECT_TRUE(test_sphere(&A, &B, 0, 1, 0, 1));  // tangent
    EXPECT_FALSE(test_sphere(&A, &B, 0, 1.01f, 0, 1));
    EXPECT_TRUE(test_sphere(&A, &B, 20, 0, 0, 1));  // the line, not the segment
    const CVector n = vmake(1, 0, 0);
    struct Case {
        float y, z;
        bool crosses;
    } cases[] = {{0, 0, true}, {0.99f, 0.99f, true}, {1.01f, 0, false}, {0, -1.01f, false}};
    for (const Case& c : cases) {
        const CVector a = vmake(-1, c.y, c.z), b = vmake(1, c.y, c.z);
        // Corners turning so that each edge's test is non-negative inside.
        EXPECT_EQ(intersectABCD(a, b, vmake(0, -1, -1), vmake(0, -1, 1), vmake(0, 1, 1), vmake(0, 1, -1), n), c.crosses)
            << c.y << "," << c.z;
    }
    const CVector a = vmake(1, 0, 0), b = vmake(2, 0, 0);  // both on one side
    EXPECT_FALSE(intersectABCD(a, b, vmake(0, -1, -1), vmake(0, -1, 1), vmake(0, 1, 1), vmake(0, 1, -1), n));
}

// An added object keeps its box test: a segment wholly inside its root box misses it, one that
// crosses the box reaches its faces.
TEST(Raycast, SegmentInsideTheRootBoxMisses) {
    CObject3D* o = cgalmesh::Load("sphere");
    ASSERT_NE(o, nullptr);
    Scene.AddedObjects[0] = o;
    Scene.NbAddedObjects = 1;
    Tags();
    RAYCAST rc;
    const float r = o->CalculateRadius();
    CVector in1 = vmake(-0.2f * r, 0, 0), in2 = vmake(0.2f * r, 0, 0);
    float best = 10000000.0f;
    EXPECT_FALSE(rc._intersection(o, in1, in2, best));
    CVector out1 = vmake(-3 * r, 0, 0), out2 = vmake(0, 0, 0);
    EXPECT_TRUE(rc._intersection(o, out1, out2, best));
    int added = -1, level = 0, object = -1, face = -1;
    CVector P;
    EXPECT_TRUE(rc.raycast_intersect(out1, out2, &added, &level, &object, &face, &P, 0));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(object, 0);
    EXPECT_NEAR(P.x, -r, 0.05f * r);
    RayRelease();
    Scene.AddedObjects[0] = nullptr;
    Scene.NbAddedObjects = 0;
    cgalmesh::Release(o);
}

// The square -1..1 in the plane z = 0, mapped 0..1, its faces turned towards -z.
CObject3D* Quad() {
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++) {
        o->Vertices[i].Stok = vmake(corners[i][0], corners[i][1], 0);
        o->Vertices[i].Map.Init(0.5f * (corners[i][0] + 1), 0.5f * (corners[i][1] + 1));
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// A plant's leaves block a ray only where their texel's alpha is above 150; they are met in the
// plant's frame, at its position, by every worker at once.
TEST(Raycast, LeavesBlockAboveAlpha150) {
    CVegetalParams params;
    params.levels = 1;
    CVegetal v;
    v.Params = &params;
    v.Levels[1] = Quad();
    v.Textures[1] = 3;
    v.position = vmake(0.5f, 0, 5);
    unsigned char texel[4] = {0, 255, 0, 0};
    InfoTexture& t = Scene.Textures[3];
    t.used = 1;
    t.pixels = texel;
    t.width = t.height = 1;
    Scene.Vegetals[0][0] = &v;
    Scene.NbVegetals = 1;
    Tags();
    struct Case {
        unsigned char alpha;
        bool blocks;
    } cases[] = {{150, false}, {151, true}, {255, true}, {0, false}};
    for (const Case& c : cases) {
        texel[3] = c.alpha;
        // Four workers at once, each with its own hits.
        std::vector<std::thread> workers;
        std::atomic<int> agree{0};
        for (int w = 0; w < 4; w++)
            workers.emplace_back([&, w] {
                RAYCAST rc;
                rc.index = w;
                int added = -1, level = -1, object = -1, face = -1;
                CVector P;
                const bool met = rc.raycast_intersect(vmake(0.5f, 0, -10), vmake(0.5f, 0, 20), &added, &level, &object, &face,
                                                      &P, 0);
                CVector A = vmake(0, 0.2f, -10), B = vmake(0, 0.2f, 20);
                const bool shadowed = rc.test_intersect_raytracing(A, B, 0, -1, -1);
                if (met == c.blocks && shadowed == c.blocks && (!met || (level == 1 && object == 0 && std::fabs(P.z - 5) < 1e-4f)))
                    agree++;
            });
        for (std::thread& th : workers) th.join();
        EXPECT_EQ(agree.load(), 4) << (int)c.alpha;
    }
    RayRelease();
    Scene.Vegetals[0][0] = nullptr;
    Scene.NbVegetals = 0;
    t = InfoTexture();
    v.Levels[1]->Free();
    delete v.Levels[1];
    v.Levels[1] = nullptr;
    v.Params = nullptr;
}

// Posed copies of an added object (clone records of kind 2) cast shadows where they stand, seen by
// every worker at once; free records (object -1) are skipped without ending the list.
TEST(Raycast, PosedCopiesCastShadows) {
    CObject3D* o = Quad();
    Scene.AddedObjects[0] = o;
    Scene.NbAddedObjects = 1;
    InfoClone& free = Scene.Clones[0];
    InfoClone& copy = Scene.Clones[1];
    free.WO = -1;
    copy.WO = 0;
    copy.Type = 2;
    copy.Position = vmake(5, 0, 0);
    copy.Rotation = vmake(0, 0, 0);
    Scene.NbClones = 2;
    Tags();
    struct Case {
        float x;
        bool shadowed;
    } cases[] = {{5.5f, true}, {0.5f, true}, {2.5f, false}, {10, false}};
    std::vector<std::thread> workers;
    std::atomic<int> agree{0};
    for (int w = 0; w < 4; w++)
        workers.emplace_back([&, w] {
            RAYCAST rc;
            rc.index = w;
            int ok = 0;
            for (const Case& c : cases) {
                CVector A = vmake(c.x, 0.3f, -10), B = vmake(c.x, 0.3f, 10);  // towards the faces
                ok += rc.test_intersect_raytracing(A, B, 0, -1, -1) == c.shadowed;
            }
            if (ok == 4) agree++;
        });
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(agree.load(), 4);
    // Shadows of the copy do not fall on the object it copies.
    RAYCAST rc;
    CVector A = vmake(5.5f, 0.3f, -10), B = vmake(5.5f, 0.3f, 10);
    EXPECT_FALSE(rc.test_intersect_raytracing(A, B, 1, 0, -1));
    RayRelease();
    Scene.NbClones = 0;
    free.WO = copy.WO = -1;
    Scene.AddedObjects[0] = nullptr;
    Scene.NbAddedObjects = 0;
    cgalmesh::Release(o);
}

// A world object with a bone tree is posed by it: a vertex by its first two bone links (four
// times a palette index) weighted 0.92 and 0.08, the same bone twice meaning that bone alone;
// rays meet it on the faces turned along them, links beyond the palette fall back on the first.
// A root bone and a child 3 along y, the pose stored as keys 0 and 1.
CTree* TwoBones() {
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->Root = new CNode(nullptr, 0);
    CNode* child = new CNode(tree->Root, 1);
    tree->Root->Add(child);
    child->SetTranslate(0, 3, 0);
    tree->Palette = new CMatrix[2];
    tree->StoreKey(0);
    tree->StoreKey(1);
    return tree;
}

void FreeTree(CTree* tree) {
    delete[] tree->Palette;
    tree->Palette = nullptr;
    tree->Free();
    delete tree;
}

TEST(Raycast, BonesPoseWorldObjects) {
    CTree* tree = TwoBones();
    CObject3D* o = Quad();
    const unsigned short links[4][2] = {{4, 4}, {0, 4}, {0, 0}, {400, 4}};
    for (int i = 0; i < 4; i++) {
        o->Vertices[i].Index[0] = links[i][0];
        o->Vertices[i].Index[1] = links[i][1];
    }
    Scene.WorldTrees[0] = tree;
    {
        Prepared p(o);
        const CMatrix& B0 = tree->Palette[0];
        const CMatrix& B1 = tree->Palette[1];
        const CVector expected[4] = {vmulPoint(vmake(-1, -1, 0), B1),
                                     vadd(vscale(vmulPoint(vmake(1, -1, 0), B0), 0.92f), vscale(vmulPoint(vmake(1, -1, 0), B1), 0.08f)),
                                     vmulPoint(vmake(1, 1, 0), B0),
                                     vadd(vscale(vmulPoint(vmake(-1, 1, 0), B0), 0.92f), vscale(vmulPoint(vmake(-1, 1, 0), B1), 0.08f))};
        EXPECT_GT(std::fabs(B1.m[3][1] - B0.m[3][1]), 1.0f);  // the two bones place differently
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(o->Vertices[i].Calc.x, expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(o->Vertices[i].Calc.y, expected[i].y, 1e-5f) << i;
        }
        // Faces turned towards -z: a ray along -z (from +z) meets them, one along +z does not.
        RAYCAST rc;
        const CVector c = vscale(vadd(vadd(o->Vertices[0].Calc, o->Vertices[1].Calc), o->Vertices[2].Calc), 1.0f / 3.0f);
        int added, level, object, face;
        CVector P;
        EXPECT_TRUE(rc.raycast_intersect(vadd(c, vmake(0, 0, 5)), vadd(c, vmake(0, 0, -5)), &added, &level, &object, &face, &P, 0));
        EXPECT_FALSE(rc.raycast_intersect(vadd(c, vmake(0, 0, -5)), vadd(c, vmake(0, 0, 5)), &added, &level, &object, &face, &P, 0));
    }
    Scene.WorldTrees[0] = nullptr;
    FreeTree(tree);
    cgalmesh::Release(o);
}

// A world object turned inside out keeps its root-box test (a segment inside the box misses) and
// is met on the faces turned along the ray, with the shading normal negated; one that is not
// skips the box test.
TEST(Raycast, InvertedFacesAreMetFromInside) {
    CObject3D* o = cgalmesh::Load("sphere");
    ASSERT_NE(o, nullptr);
    const float r = o->CalculateRadius();
    struct Case {
        int inverted;
        bool insideSegmentMeets;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SetInvertedFaces(o, c.inverted);
        Prepared p(o);
        RAYCAST rc;
        CVector in1 = vmake(-0.2f * r, 0.01f * r, 0), in2 = vmake(0.2f * r, 0.01f * r, 0);
        EXPECT_EQ(rc.AP(o, in1, in2), c.insideSegmentMeets) << c.inverted;
        // From outside towards the centre: the near side's outer face, or the far side's inner one.
        const CVector A = vmake(-3 * r, 0.01f * r, 0.013f * r), B = vmake(3 * r, 0.01f * r, 0.013f * r);
        int added, level, object, face;
        CVector P;
        ASSERT_TRUE(rc.raycast_intersect(A, B, &added, &level, &object, &face, &P, 0)) << c.inverted;
        EXPECT_NEAR(P.x, c.inverted ? r : -r, 0.05f * r) << c.inverted;
        float x, y, z;
        rc.function_calculate_normal(0, A, B, vmake(1, 0, 0), &x, &y, &z);
        EXPECT_NEAR(x, -1.0f, 0.1f) << c.inverted;  // facing the ray: the far side's negated
    }
    SetInvertedFaces(o, 0);
    cgalmesh::Release(o);
}

// An added object that refers to another shows the other's mesh at its own place and turn: rays
// meet it there (the segment moves into the shown mesh's frame), its hit reads the shown mesh's
// mapping, and the shown object stays where it is.
TEST(Raycast, ReferencedMeshesShowAtTheirInstances) {
    CObject3D* shown = Quad();
    CObject3D* instance = new CObject3D;  // no mesh of its own
    instance->AddedReference = 0;
    instance->Coo = vmake(5, 0, 0);
    instance->Rot = vmake(0, 0, 90);  // a quarter turn about z
    Scene.AddedObjects[0] = shown;
    Scene.AddedObjects[1] = instance;
    Scene.NbAddedObjects = 2;
    Tags();
    RAYCAST rc;
    struct Case {
        float x, y;
        int object;  // -1: nothing
    } cases[] = {{0.5f, 0.3f, 0}, {5.3f, 0.5f, 1}, {3.5f, 0.0f, -1}, {5.0f, 1.5f, -1}};
    for (const Case& c : cases) {
        int added = -1, level = 0, object = -1, face = -1;
        CVector P;
        const bool met = rc.raycast_intersect(vmake(c.x, c.y, -10), vmake(c.x, c.y, 10), &added, &level, &object, &face, &P, 0);
        EXPECT_EQ(met, c.object >= 0) << c.x;
        if (!met) continue;
        EXPECT_EQ(added, 1);
        EXPECT_EQ(object, c.object);
        EXPECT_NEAR(P.x, c.x, 1e-4f);
        EXPECT_NEAR(P.y, c.y, 1e-4f);
        EXPECT_NEAR(P.z, 0.0f, 1e-4f);
    }
    // The instance's mapping: the shown quad's (u, v) at the point turned back into it.
    float u, v;
    int t;
    rc.function_calculate_mapping(0, vmake(5.3f, 0.5f, -10), vmake(5.3f, 0.5f, 10), vmake(0, 0, 1), &u, &v, &t);
    CMatrix turn;
    turn.Id();
    turn.RotationDegre(0, 0, -90);
    const CVector local = vmulDir(vmake(0.3f, 0.5f, 0), turn);
    EXPECT_NEAR(u, 0.5f * (local.x + 1), 1e-3f);
    EXPECT_NEAR(v, 0.5f * (local.y + 1), 1e-3f);
    // The shadow test meets the instance too, and a posed copy of it (clone record of kind 2).
    CVector A = vmake(5.3f, 0.5f, -10), B = vmake(5.3f, 0.5f, 10);
    EXPECT_TRUE(rc.test_intersect_raytracing(A, B, 0, -1, -1));
    InfoClone& copy = Scene.Clones[0];
    copy.WO = 1;
    copy.Type = 2;
    copy.Position = vmake(0, 10, 0);
    copy.Rotation = vmake(0, 0, 0);
    Scene.NbClones = 1;
    CVector C = vmake(0.5f, 10.5f, -10), D = vmake(0.5f, 10.5f, 10), E = vmake(0.5f, 12, -10), F = vmake(0.5f, 12, 10);
    EXPECT_TRUE(rc.test_intersect_raytracing(C, D, 0, -1, -1));
    EXPECT_FALSE(rc.test_intersect_raytracing(E, F, 0, -1, -1));
    Scene.NbClones = 0;
    copy.WO = -1;
    EXPECT_NEAR(shown->Vertices[0].Calc.x, -1.0f, 1e-6f);
    RayRelease();
    Scene.AddedObjects[0] = Scene.AddedObjects[1] = nullptr;
    Scene.NbAddedObjects = 0;
    cgalmesh::Release(shown);
    delete instance;
}

// Morph keys of the quad: key 0 the quad, key 1 the quad raised 3 along y.
void MorphKeys(CObject3D* o) {
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        o->Keys[k] = new float[(size_t)o->nVertices * 6];
        for (int i = 0; i < o->nVertices; i++) {
            float* r = o->Keys[k] + (size_t)i * 6;
            const CVector& p = o->Vertices[i].Stok;
            r[0] = p.x;
            r[1] = p.y + 3.0f * k;
            r[2] = p.z;
            r[3] = 0;
            r[4] = 0;
            r[5] = -2;  // normalised by the pose
        }
    }
}

// SetMorphObject blends two keys and places the result: t = 0 gives key a, t = 1 key b, each
// moved by the matrix; keys the object does not have pose nothing.
TEST(Raycast, MorphPosesBlendKeysAndPlaceThem) {
    CObject3D* o = Quad();
    MorphKeys(o);
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    CMatrix M;
    M.Id();
    M.Translation(10, 0, 0);
    struct Case {
        float t, y;  // of vertex 0
    } cases[] = {{0, -1}, {1, 2}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SetMorphObject(0, 0, 1, c.t, M);
        EXPECT_NEAR(o->Vertices[0].Calc.x, 9.0f, 1e-5f) << c.t;
        EXPECT_NEAR(o->Vertices[0].Calc.y, c.y, 1e-5f) << c.t;
        EXPECT_NEAR(o->Vertices[0].NormCalc.z, -1.0f, 1e-5f) << c.t;  // normalised, not moved
    }
    SetMorphObject(0, 0, 7, 0.5f, CMatrix());  // no key 7: unchanged
    EXPECT_NEAR(o->Vertices[0].Calc.x, 9.0f, 1e-5f);
    SetBonesObject(0, 0, 1, 0.5f, M);  // no bone tree: unchanged
    EXPECT_NEAR(o->Vertices[0].Calc.x, 9.0f, 1e-5f);
    // Local positions kept and given back.
    SaveMorphObject(0);
    o->Vertices[0].Stok = vmake(7, 7, 7);
    RestoreMorphObject(0);
    EXPECT_EQ(o->Vertices[0].Stok.x, -1.0f);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    cgalmesh::Release(o);
}

// Clone records posing a world object by its morph keys or its bone tree cast shadows where the
// pose puts them, seen by every worker at once (each reads the copy the preparation made); the
// object keeps its own world data, and bone poses are met on the faces turned along the ray.
TEST(Raycast, PosedInstancesCastShadows) {
    struct Kind {
        int type;
        float towards;  // the shadow segments run along z from -towards 10 to towards 10
    } kinds[] = {{1, 1.0f}, {0, -1.0f}};
    for (const Kind& kind : kinds) {
        CObject3D* o = Quad();
        CTree* tree = nullptr;
        if (kind.type == 1) {
            MorphKeys(o);
        } else {
            tree = TwoBones();
            for (int i = 0; i < 4; i++) o->Vertices[i].Index[0] = o->Vertices[i].Index[1] = 4;  // the child bone
            Scene.WorldTrees[0] = tree;
        }
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        InfoClone& copy = Scene.Clones[0];
        copy.WO = 0;
        copy.Type = (int8_t)kind.type;
        copy.Position = vmake(5, 0, 0);
        copy.Rotation = vmake(0, 0, 0);
        copy.Key1 = 0;
        copy.Key2 = 1;
        copy.T1 = 1.0f;  // raised by 3: key 1, or the child bone
        // The same pose elsewhere, half a turn about z (it shares the first copy), and another
        // pose that the corner budget leaves out.
        InfoClone& turned = Scene.Clones[1];
        turned = copy;
        turned.Position = vmake(-5, 0, 0);
        turned.Rotation = vmake(0, 0, 180);
        InfoClone& over = Scene.Clones[2];
        over = copy;
        over.Position = vmake(0, 20, 0);
        over.T1 = 0.5f;
        Scene.NbClones = 3;
        RAY_POSED_CORNERS = 6;  // one copy of the quad
        Tags();
        RAY_POSED_CORNERS = (size_t)1 << 24;
        const CVector own = o->Vertices[0].Calc;
        struct Case {
            float x, y;
            bool shadowed;
        } cases[] = {{5.5f, 3.3f, true}, {5.5f, 0.3f, false}, {3.5f, 3.3f, false}, {-5.5f, -3.3f, true}, {-5.5f, 3.3f, false}, {0.3f, 21.5f, false}};
        std::vector<std::thread> workers;
        std::atomic<int> agree{0};
        for (int w = 0; w < 4; w++)
            workers.emplace_back([&, w] {
                RAYCAST rc;
                rc.index = w;
                int ok = 0;
                for (int pass = 0; pass < 20; pass++)
                    for (const Case& c : cases) {
                        CVector A = vmake(c.x, c.y, -10 * kind.towards), B = vmake(c.x, c.y, 10 * kind.towards);
                        ok += rc.test_intersect_raytracing(A, B, 1, -1, -1) == c.shadowed;
                    }
                if (ok == 20 * 6) agree++;
            });
        for (std::thread& t : workers) t.join();
        EXPECT_EQ(agree.load(), 4) << kind.type;
        EXPECT_EQ(std::memcmp(&own, &o->Vertices[0].Calc, sizeof own), 0) << kind.type;  // its own world data kept
        RayRelease();
        Scene.NbClones = 0;
        copy.WO = turned.WO = over.WO = -1;
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
        Scene.WorldTrees[0] = nullptr;
        if (tree) FreeTree(tree);
        cgalmesh::Release(o);
    }
}

// A clone record posing by a bone tree that cannot pose (no palette) casts no shadow, rather than
// the object's last world data at the record's place.
TEST(Raycast, TreesThatCannotPoseCastNoShadow) {
    CObject3D* o = Quad();
    CTree* tree = TwoBones();
    delete[] tree->Palette;
    tree->Palette = nullptr;
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.WorldTrees[0] = tree;
    InfoClone& copy = Scene.Clones[0];
    copy.WO = 0;
    copy.Type = 0;
    copy.Position = vmake(5, 0, 0);
    copy.Rotation = vmake(0, 0, 0);
    copy.Key1 = copy.Key2 = 0;
    copy.T1 = 0;
    Scene.NbClones = 1;
    Tags();
    Tags();  // the object's world data are now those of its own place
    RAYCAST rc;
    for (float towards : {1.0f, -1.0f}) {
        CVector A = vmake(5.5f, 0.3f, -10 * towards), B = vmake(5.5f, 0.3f, 10 * towards);
        EXPECT_FALSE(rc.test_intersect_raytracing(A, B, 1, -1, -1)) << towards;
    }
    RayRelease();
    Scene.NbClones = 0;
    copy.WO = -1;
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.WorldTrees[0] = nullptr;
    FreeTree(tree);
    cgalmesh::Release(o);
}

// A unit quad facing the camera, as the shot's scene (RayShot) sets it up.
struct QuadScene : ::testing::Test {
    CObject3D* o = nullptr;
    RayShot* shot = nullptr;
    unsigned char texels[8 * 4];
    void SetUp() override {
        // In the plane z = 0, through the world origin.
        o = Quad();
        shot = new RayShot(o);
        Tags();
    }
    void TearDown() override {
        RayRelease();
        delete shot;
        o->Free();
        delete o;
    }
    // The ray from the camera through the quad's middle.
    void Ray(CVector& A, CVector& B, CVector& dir) {
        A = Camera;
        dir = vsub(vmake(0, 0, 0), A);
        dir.Normalise();
        B = vadd(A, vscale(dir, 100.0f));
    }
    void Texture(int w, const unsigned char* rgba) {
        std::memcpy(texels, rgba, (size_t)w * 4);
        InfoTexture& t = Scene.Textures[1];
        t.used = 1;
        t.pixels = texels;
        t.width = w;
        t.height = 1;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 1;
    }
    void TearTexture() {
        Scene.Textures[1] = InfoTexture();
    }
};

TEST_F(QuadScene, FourHighlightsOnAWhiteTexelGive459) {
    // Lights 0 to 3 all at the camera, in the quad's light list: each adds a full highlight.
    for (int k = 0; k < 4; k++) {
        Render.SetLightPoint(k, Camera, 1, 1, 1, 0.0f, 1000.0f);
        o->LightSlots[k] = k;
    }
    RAYCAST rc;
    CVector A, B, dir;
    Ray(A, B, dir);
    int r, g, b;
    rc.function_calculate_color(0, A, B, dir, &r, &g, &b);
    EXPECT_EQ(r, 459);
    EXPECT_EQ(g, 459);
    // Without lights: the ambient alone.
    for (int k = 0; k < 4; k++) o->LightSlots[k] = -1;
    rc.function_calculate_color(0, A, B, dir, &r, &g, &b);
    EXPECT_EQ(r, (int)(255 * SHOT_AMBIENT));  // the ambient alone
}

// An added object whose attached light has an intensity is a lamp, lit through the worker's own
// light slot (32 + worker).
TEST_F(QuadScene, LampsLightThroughTheWorkersSlot) {
    for (int k = 0; k < 6; k++) o->LightSlots[k] = -1;  // the quad's own lights off
    CObject3D* lamp = Quad();
    lamp->Coo = vmake(0, 0, -100);  // behind the camera, turned away from its rays
    lamp->ObjectLights[0].Position = vsub(Camera, lamp->Coo);
    lamp->ObjectLights[0].Color.Init(1, 1, 1);
    lamp->ObjectLights[0].Range = 1000;
    Scene.AddedObjects[0] = lamp;
    Scene.NbAddedObjects = 1;
    struct Case {
        float intensity;
        bool lit;
    } cases[] = {{-1, false}, {0, false}, {1.0f / 3.5f, true}};
    for (const Case& c : cases) {
        lamp->ObjectLights[0].Attenuation = c.intensity;
        Tags();
        RAYCAST rc;
        rc.index = 3;
        CVector A, B, dir;
        Ray(A, B, dir);
        int r, g, b;
        rc.function_calculate_color(0, A, B, dir, &r, &g, &b);
        if (c.lit) {
            EXPECT_GT(r, 255) << c.intensity;  // full light and a highlight
            EXPECT_NEAR(Render.Lights[RAY_LAMP_BASE + 3].Position.z, Camera.z, 1e-4f);
        } else {
            EXPECT_EQ(r, (int)(255 * SHOT_AMBIENT)) << c.intensity;
        }
    }
    // Four workers setting their own lamp slots at once.
    TRI_screen_x = TRI_screen_y = 16;
    RAY_NBTH = 4;
    EXPECT_TRUE(function_raytracing_rendering_color_single("lamp.png"));
    EXPECT_TRUE(function_raytracing_rendering("lamp.png"));
    RayRelease();
    Scene.AddedObjects[0] = nullptr;
    Scene.NbAddedObjects = 0;
    cgalmesh::Release(lamp);
}

TEST_F(QuadScene, MirrorWeightIsTheTextureAlpha) {
    o->Status3 = 1;  // the object reflects
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = 1;
    struct Case {
        unsigned char alpha;
        bool lit;
    } cases[] = {{255, true}, {0, false}};
    for (const Case& c : cases) {
        const unsigned char texel[4] = {255, 255, 255, c.alpha};
        Texture(1, texel);
        RAYCAST rc;
        CVector A, B, dir;
        Ray(A, B, dir);
        int r, g, b;
        rc.function_calculate_color(0, A, B, dir, &r, &g, &b);
        // The mirror ray goes back past the camera and meets nothing: black.
        if (c.lit)
            EXPECT_GT(r, 200) << (int)c.alpha;
        else
            EXPECT_EQ(r, 0) << (int)c.alpha;
    }
    TearTexture();
    o->Status3 = 0;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].ref = 0;
}

TEST_F(QuadScene, TexelAddressesRepeatBelowZero) {
    // Eight texels of red 10, 20, ... 80; u = -0.25 everywhere selects column 8 - 2 - 1 = 5, and
    // u = 0 the second branch, column 7.
    unsigned char strip[8 * 4];
    for (int i = 0; i < 8; i++) {
        strip[4 * i] = (unsigned char)(10 * (i + 1));
        strip[4 * i + 1] = strip[4 * i + 2] = 0;
        strip[4 * i + 3] = 255;
    }
    Texture(8, strip);
    struct Case {
        float u;
        int red;
    } cases[] = {{-0.25f, 60}, {0.0f, 80}, {0.25f, 30}};
    for (const Case& c : cases) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(c.u, 0.5f);
        RAYCAST rc;
        CVector A, B, dir;
        Ray(A, B, dir);
        int r, g, b;
        rc.function_calculate_color_single(0, A, B, dir, &r, &g, &b);
        EXPECT_NEAR(r, c.red, 1) << c.u;  // the interpolated u may miss the texel's edge by an ulp
    }
    TearTexture();
}

TEST_F(QuadScene, MissesAndNormals) {
    RAYCAST rc;
    const CVector A = Camera, away = vadd(Camera, vmake(0, 0, -100)), dir = vmake(0, 0, -1);
    int r, g, b;
    rc.function_calculate_color(0, A, away, dir, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    float x, y, z;
    rc.function_calculate_normal(0, A, away, dir, &x, &y, &z);
    EXPECT_EQ(z, 1.0f);
    float u, v;
    int t;
    rc.function_calculate_mapping(0, A, away, dir, &u, &v, &t);
    EXPECT_EQ(t, 255);
    CVector B, d;
    CVector A2;
    Ray(A2, B, d);
    rc.function_calculate_normal(0, A2, B, d, &x, &y, &z);
    EXPECT_NEAR(z, -1.0f, 1e-4f);  // facing the camera, which looks along +z
}

// An added object lit by no world object's light list: with either low property bit it takes the
// ambient and the daylight, without them the interior ambient alone; an environment-mapped one
// adds its face's second texture.
TEST_F(QuadScene, AddedObjectsAmbientDaylightAndEnvironment) {
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.AddedObjects[0] = o;
    Scene.NbAddedObjects = 1;
    Scene.AmbientSecond.Init(0.4f, 0.4f, 0.4f);
    Scene.DaylightColor[0] = Scene.DaylightColor[1] = Scene.DaylightColor[2] = 0.5f;
    Scene.DaylightPosition = vmake(0, 0, 1);  // along the camera's view, onto the quad
    unsigned char grey[4] = {100, 100, 100, 255};
    InfoTexture& e = Scene.Textures[2];
    e.used = 1;
    e.pixels = grey;
    e.width = e.height = 1;
    const unsigned char black[4] = {0, 0, 0, 255};
    struct Case {
        int flags, daylight, env;
        int red;
    } cases[] = {
        {0, 0, 0, 0},                         // black texture: nothing to light
        {0, 1, 1, (int)(100 * 0.4f)},         // interior ambient, no daylight
        {2, 0, 1, (int)(100 * 0.2f)},         // ambient
        {1, 1, 1, (int)(100 * (0.2f + 0.5f))},  // ambient and daylight
    };
    Texture(1, black);
    for (const Case& c : cases) {
        o->Status2 = c.flags;
        o->Env = (unsigned char)c.env;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT2 = 2;
        Scene.DaylightOn = (unsigned char)c.daylight;
        Tags();
        RAYCAST rc;
        CVector A, B, dir;
        Ray(A, B, dir);
        int r, g, b;
        rc.function_calculate_color(0, A, B, dir, &r, &g, &b);
        EXPECT_NEAR(r, c.red, 1) << c.flags << " " << c.daylight;
    }
    TearTexture();
    Scene.Textures[2] = InfoTexture();
    Scene.DaylightOn = 0;
    o->Status2 = 2;
    o->Env = 0;
    Scene.AddedObjects[0] = nullptr;
    Scene.NbAddedObjects = 0;
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
}

// The probe: the row from the longitude and the column from the latitude of a direction; camera
// rays that miss show it (turned 90 degrees about x), mirror rays that miss stay black.
TEST_F(QuadScene, ProbeBehindCameraRaysOnly) {
    unsigned char texels[8 * 8 * 4];
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++) {
            unsigned char* t = texels + (row * 8 + col) * 4;
            t[0] = (unsigned char)(16 * row + col);
            t[1] = t[2] = 7;
            t[3] = 255;
        }
    probe.pixels = texels;
    probe.width = probe.height = 8;
    struct Case {
        CVector d;
        int red;
    } cases[] = {{vmake(1, 0, 0), 16 * 2 + 2}, {vmake(0, 1, 0), 16 * 6 + 2}, {vmake(0, 0, 1), 16 * 2 + 6}, {vmake(0, 0, 0), 16 * 2 + 2}};
    for (const Case& c : cases) {
        int r, g, b;
        Environment(c.d, &r, &g, &b);
        EXPECT_EQ(r, c.red) << c.d.x << c.d.y << c.d.z;
    }
    RAYCAST rc;
    const CVector A = Camera, away = vadd(Camera, vmake(0, 0, -100)), dir = vmake(0, 0, -1);
    CMatrix turn;
    turn.Id();
    turn.RotationDegre(90, 0, 0);
    int want[3], r, g, b;
    Environment(vmulDir(dir, turn), &want[0], &want[1], &want[2]);
    struct Drawn {
        int drawenv, depth;
        bool probe;
    } drawn[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}};
    for (const Drawn& d : drawn) {
        TAG_ANIM_DRAWENV = d.drawenv;
        rc.function_calculate_color(d.depth, A, away, dir, &r, &g, &b);
        EXPECT_EQ(r, d.probe ? want[0] : 0) << d.drawenv << d.depth;
        rc.function_calculate_color_single(d.depth, A, away, dir, &r, &g, &b);
        EXPECT_EQ(g, d.probe ? 7 : 0) << d.drawenv << d.depth;
    }
    TAG_ANIM_DRAWENV = 0;
    probe = RayProbe();
}

// A probe whose pixels are made at their first read: the render's workers reading it together
// make them once and see the colours of the same pixels given at once; a maker that makes none
// leaves rays black, asked once too.
TEST(RayProbeMaker, MadeOnceForWorkersReadingTogether) {
    std::vector<unsigned char> texels(16 * 8 * 4);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = (unsigned char)(i * 37 + 11);
    struct Counted : ProbePixelsMaker {
        const unsigned char* from;
        mutable std::atomic<int> made{0};
        explicit Counted(const unsigned char* p) : from(p) {}
        const unsigned char* make() const override {
            made++;
            return from;
        }
    };
    std::vector<CVector> directions;
    for (int k = 0; k < 64; k++)
        directions.push_back(vmake(std::cos(k * 0.7f), std::sin(k * 1.3f), std::cos(k * 0.29f + 1.0f)));
    auto colours = [&] {
        std::vector<int> c;
        for (const CVector& d : directions) {
            int r, g, b;
            Environment(d, &r, &g, &b);
            c.insert(c.end(), {r, g, b});
        }
        return c;
    };
    probe = RayProbe();
    probe.pixels = texels.data();
    probe.width = 16;
    probe.height = 8;
    const std::vector<int> want = colours();
    for (const bool makesNone : {false, true}) {
        SCOPED_TRACE(makesNone ? "makes none" : "makes the texels");
        const auto maker = std::make_shared<const Counted>(makesNone ? nullptr : texels.data());
        probe = RayProbe();
        probe.maker = maker;
        probe.width = 16;
        probe.height = 8;
        std::vector<std::vector<int>> seen(8);
        std::vector<std::thread> workers;
        for (auto& s : seen) workers.emplace_back([&s, &colours] { s = colours(); });
        for (std::thread& w : workers) w.join();
        EXPECT_EQ(maker->made.load(), 1);
        for (const auto& s : seen) EXPECT_EQ(s, makesNone ? std::vector<int>(want.size(), 0) : want);
        EXPECT_EQ(ProbePixels(probe), makesNone ? nullptr : texels.data());
        EXPECT_EQ(maker->made.load(), 1);
    }
    probe = RayProbe();
}

// The normal image reads the bump map by its own rule (slopes over 2 x 2 texels against 45), the
// lit colour by the plain neighbours against 16: on a ramp rising 10 per column they tilt the
// normal by different angles.
TEST_F(QuadScene, NormalImageBumpSlopes) {
    const unsigned char white[4] = {255, 255, 255, 255};
    Texture(1, white);
    unsigned char heights[8 * 8];
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) heights[j * 8 + i] = (unsigned char)(10 * i);
    InfoTexture& bump = Scene.Bumps[1];
    bump.used = 1;
    bump.pixels = heights;
    bump.width = bump.height = 8;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.5f, 0.5f);
    RAYCAST rc;
    CVector A, B, dir;
    Ray(A, B, dir);
    float x, y, z;
    rc.function_calculate_normal(0, A, B, dir, &x, &y, &z);
    // (dx, dy) = (-(2 (-20 - 20) / 4), 0) = (20, 0) against 45: the cosine to the face normal.
    EXPECT_NEAR(-z, 45.0f / std::sqrt(20.0f * 20.0f + 45.0f * 45.0f), 1e-4f);
    Scene.Bumps[1] = InfoTexture();
    TearTexture();
}

// The video frames' caption names the frame and the total.
TEST_F(QuadScene, FramesCaptionTheirNumber) {
    static std::string caption;
    void (*before)(const char*) = SetNameProgressBar;
    SetNameProgressBar = [](const char* c) { caption = c; };
    nb_jpeg2000_total_sequences = 12;
    TRI_screen_x = TRI_screen_y = 8;
    EXPECT_TRUE(function_raytracing_rendering_jpeg2000("cap", 0, 3));
    EXPECT_EQ(caption, "Going... (3 / 12)");
    SetNameProgressBar = before;
    nb_jpeg2000_total_sequences = 0;
}

// Fewer rows than workers start only as many; each render's PNG is the same whatever the worker
// count; the stereo pair gives the camera back exactly.
TEST_F(QuadScene, WorkersRowsAndStereo) {
    std::vector<uint8_t> samples(64 * 3 * 4);
    RAY_NBTH = 8;
    EXPECT_EQ(CreateThreadsRaytracing(1, 0, 64, 3, samples.data()), 3);
    EXPECT_EQ(CreateThreadsRaytracing(1, 3, 64, 3, samples.data()), 0);
    TRI_screen_x = TRI_screen_y = 48;
    auto bytes = [](const char* path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    std::string first;
    for (int threads : {1, 2, 8}) {
        RAY_NBTH = threads;
        ASSERT_TRUE(function_raytracing_rendering("quad.png"));
        const std::string b = bytes("quad.png");
        ASSERT_FALSE(b.empty());
        if (first.empty())
            first = b;
        else
            EXPECT_EQ(b, first) << threads << " workers";
    }
    // Video frames: numbered PNG files, or JPEG 2000 records appended to a stream; a world
    // object hidden in the frames is left out of them.
    TRI_screen_x = TRI_screen_y = 24;
    ASSERT_TRUE(function_raytracing_rendering_jpeg2000("frame", 1, 7));
    const std::string seen = bytes("frame7.png");
    EXPECT_FALSE(seen.empty());
    Scene.WorldVisible[0] = 0;
    ASSERT_TRUE(function_raytracing_rendering_jpeg2000("frame", 0, 8));
    EXPECT_EQ(RAY_HIT_COUNT.load(), 0);
    Scene.WorldVisible[0] = 1;
    ASSERT_TRUE(function_raytracing_rendering_jpeg2000("frame", 0, 9));
    EXPECT_GT(RAY_HIT_COUNT.load(), 0);
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(function_raytracing_rendering_jpeg2000(stream, 0, 1));
    EXPECT_GT(std::ftell(stream), 0);
    std::fclose(stream);
    TRI_screen_x = TRI_screen_y = 48;

    const CVector before = Camera;
    RAY_NBTH = 4;
    ASSERT_TRUE(function_raytracing_rendering2_3d("stereo.png"));
    EXPECT_EQ(std::memcmp(&before, &Camera, sizeof before), 0);
    ASSERT_TRUE(function_raytracing_rendering_zbuffer("depth.png"));
    EXPECT_FALSE(function_raytracing_rendering("no/such/folder/x.png"));
}

}  // namespace
