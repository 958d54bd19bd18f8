// Face intersection tools, the medial axis runs, the merge of similar segments, boxes as metaballs
// and the metaball approximation command.
#include "../../mesh/tests/cgalmeshes.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "procedural/medialaxis.h"
#include "procedural/metaapprox.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Free vertices and faces given by their indices (normals from the positions).
CObject3D* mesh(std::initializer_list<CVector> points, std::initializer_list<std::array<int, 3>> faces)
{
    CObject3D* o = new CObject3D;
    o->Init((int)points.size(), (int)faces.size());
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * points.size());
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * faces.size());
    int i = 0;
    for (const CVector& p : points) o->Vertices[i++].Stok = p;
    i = 0;
    for (const auto& f : faces) {
        o->Faces[i].Init(f[0], f[1], f[2]);
        o->Faces[i].f01 = o->Faces[i].f12 = o->Faces[i].f20 = -1;
        i++;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

// The meshes both runs are checked on: two balls, a long box and the named test models.
void runMeshes(const std::vector<const char*>& names, std::vector<CObject3D*>& meshes)
{
    for (int n : {8, 20}) {
        CObject3D* ball = new CObject3D;
        ball->Sphere(1.0f, n);
        meshes.push_back(ball);
    }
    CObject3D* box = new CObject3D;
    box->Cube(4, 1, 1);
    meshes.push_back(box);
    for (const char* name : names) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr) << name;
        meshes.push_back(o);
    }
}

// The run's segments begin with these, ends for ends.
void expectSegmentsBegin(const std::vector<MedialSegment>& expected)
{
    for (size_t k = 0; k < expected.size(); k++) {
        const MedialSegment &a = SegmentsMedialAxis[k], &b = expected[k];
        ASSERT_TRUE(a.start.x == b.start.x && a.start.y == b.start.y && a.start.z == b.start.z &&
                    a.end.x == b.end.x && a.end.y == b.end.y && a.end.z == b.end.z)
            << k;
    }
}

struct CleanScene {
    CleanScene()
    {
        Scene.Clean();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        TabKeys[329] = 0;
    }
    ~CleanScene() { Scene.Clean(); }
};

GTEST_TEST(FaceTools, SecantFacesAndCrossingSegments)
{
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    for (int f = 0; f < cube->nFaces; f++) EXPECT_FALSE(FaceSecante(cube, f)) << f;
    cube->InverseOrientation();
    for (int f = 0; f < cube->nFaces; f++) EXPECT_TRUE(FaceSecante(cube, f)) << f;
    release(cube);

    // Triangle 0 1 2 in z = 0; faces 1 and 2 are segments' carriers.
    CObject3D* o = mesh({vmake(0, 0, 0), vmake(2, 0, 0), vmake(0, 2, 0), vmake(0.5f, 0.5f, -1), vmake(0.5f, 0.5f, 1),
                         vmake(0.6f, 0.5f, 1), vmake(0.5f, 0.5f, 0.0005f)},
                        {{0, 1, 2}, {3, 4, 5}, {0, 4, 5}});
    struct Case {
        const char* what;
        CVector p, q;
        bool crosses;
    } cases[] = {
        {"through", vmake(0.5f, 0.5f, -1), vmake(0.5f, 0.5f, 1), true},
        {"ends on the triangle", vmake(0.5f, 0.5f, -1), vmake(0.5f, 0.5f, 0.0005f), false},
        {"parallel", vmake(0.1f, 0.1f, 0), vmake(1, 0.5f, 0), false},
        {"beside", vmake(3, 3, -1), vmake(3, 3, 1), false},
    };
    for (Case& c : cases) EXPECT_EQ(IntersectNewFace(o, c.p, c.q, 0, 1, 2), c.crosses) << c.what;
    // Face 1 (no shared vertex) crosses triangle 0 1 2; face 2 touches it at vertex 0 and is not tested.
    EXPECT_TRUE(FaceInterstionnante(o, 0, 1, 2));
    o->Faces[1].Init(0, 4, 5);
    o->SetFaces();
    EXPECT_FALSE(FaceInterstionnante(o, 0, 1, 2));
    release(o);

    // Two faces sharing the edge 1-2 become each other's neighbours across it.
    CObject3D* q = mesh({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0), vmake(1, 1, 0)}, {{0, 1, 2}, {2, 1, 3}});
    SetF012(q, 0, 1);
    EXPECT_EQ(q->Faces[0].f12, 1);
    EXPECT_EQ(q->Faces[1].f01, 0);
    EXPECT_EQ(q->Faces[0].f01, -1);
    release(q);
}

GTEST_TEST(MedialAxis, ConvexMeshesGiveNothingAndBoxesAnInnerAxis)
{
    CleanScene scene;
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    ObjectMedialAxis(cube, -1);
    EXPECT_EQ(nSegmentsMedialAxis, 0);
    ObjectMedialAxis2(cube, -1, true);
    EXPECT_EQ(nSegmentsMedialAxis, 0);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    release(cube);
    // A long box turned inside out collapses onto segments inside it.
    CObject3D* box = new CObject3D;
    box->Cube(4, 1, 1);
    box->Coo.Init(10, 0, 0);
    ObjectMedialAxis2(box, 1, false);
    ASSERT_GT(nSegmentsMedialAxis, 0);
    for (int k = 0; k < nSegmentsMedialAxis; k++)
        for (const CVector& p : {SegmentsMedialAxis[k].start, SegmentsMedialAxis[k].end}) {
            EXPECT_LE(std::fabs(p.x), 2.001f);
            EXPECT_LE(std::fabs(p.y), 0.501f);
            EXPECT_LE(std::fabs(p.z), 0.501f);
        }
    ASSERT_GT(Scene.NbAddedObjects, 0);
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        const char* n = Scene.AddedObjects[i]->Name;
        EXPECT_TRUE(!std::strcmp(n, "POINTER") || !std::strcmp(n, "NODE")) << n;
        EXPECT_GT(Scene.AddedObjects[i]->Coo.x, 7.9f);  // placed with the object
    }
    release(box);
}

GTEST_TEST(MedialAxis, MergesSegmentsOfSimilarLength)
{
    struct Case {
        float second;
        int left;
    } cases[] = {{0.8f, 1}, {0.6f, 2}};
    for (const Case& c : cases) {
        nSegmentsMedialAxis = 2;
        SegmentsMedialAxis[0] = {vmake(0, 0, 0), vmake(1, 0, 0), 0};
        SegmentsMedialAxis[1] = {vmake(0.5f - c.second / 2, 0.5f, 0), vmake(0.5f + c.second / 2, 0.5f, 0), 0};
        MergeSegmentsMedialAxis();
        EXPECT_EQ(nSegmentsMedialAxis, c.left) << c.second;
    }
    EXPECT_FLOAT_EQ(SegmentsMedialAxis[0].length, 1.0f);
    nSegmentsMedialAxis = 0;
}

GTEST_TEST(MedialAxis, BoxesBecomeBallsOrTubes)
{
    CleanScene scene;
    CObject3D* o = new CObject3D;
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    CPOB box;
    box.centre = vmake(1, 2, 3);
    box.axis1 = vmake(1, 0, 0);
    box.axis2 = vmake(0, 1, 0);
    box.axis3 = vmake(0, 0, 1);
    // Cube-like (S = 2): two balls at +-0.625 S along the main axis (z wins the tie), no link.
    for (int i = 0; i < 3; i++) box.upper[i] = 2.0f;
    const int links = Scene.NbLinks;
    genPOBMeta(o, &box);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_NEAR(Scene.WorldObjects[0]->Coo.z, 3 + 1.25f, 1e-5f);
    EXPECT_NEAR(Scene.WorldObjects[1]->Coo.z, 3 - 1.25f, 1e-5f);
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "BALL +");
    EXPECT_EQ(Scene.WorldObjects[0]->Status, 666);
    EXPECT_EQ(Scene.NbLinks, links);
    // Long (S = 4 along x): a linked tube from +S to -S.
    box.upper[0] = 4.0f;
    box.upper[1] = box.upper[2] = 0.5f;
    genPOBMeta(o, &box);
    ASSERT_EQ(Scene.NbWorldObjects, 4);
    EXPECT_NEAR(Scene.WorldObjects[2]->Coo.x, 1 + 4.0f, 1e-5f);
    EXPECT_NEAR(Scene.WorldObjects[3]->Coo.x, 1 - 4.0f, 1e-5f);
    EXPECT_EQ(Scene.NbLinks, links + 1);
    // Too thin a box: nothing.
    box.upper[1] = 0.02f;
    genPOBMeta(o, &box);
    EXPECT_EQ(Scene.NbWorldObjects, 4);
    delete o;
}

GTEST_TEST(Metaballs, SelectedBoxesBecomeABallOrATube)
{
    CleanScene scene;
    CObject3D* cube = new CObject3D;
    cube->Cube(2, 3, 4);  // well apart extents: the box fit of a near cube turns freely
    CObject3D* bar = new CObject3D;
    bar->Cube(10, 1, 1);
    bar->Coo.Init(0, 5, 0);
    Scene.WorldObjects[0] = cube;
    Scene.WorldObjects[1] = bar;
    Scene.NbWorldObjects = 2;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    TOGGLE_SELECTION = 1;
    CALC_METABALLS = 0;
    CVector c, a[3];
    OrientedVectors(cube, &c, &a[0], &a[1], &a[2]);
    float l[3];
    for (int k = 0; k < 3; k++) l[k] = std::sqrt(vdot(a[k], a[k]));
    std::sort(l, l + 3);
    const int links = Scene.NbLinks;
    MegaFunction();
    EXPECT_EQ(CALC_METABALLS, 1);
    // The box: one ball at its centre of radius half the diagonal of its two shorter half axes (the
    // longest is below 1.5 times that); the bar: two balls 10 apart and one link.
    ASSERT_EQ(Scene.NbWorldObjects, 5);
    EXPECT_STREQ(Scene.WorldObjects[2]->Name, "BALL +");
    EXPECT_NEAR(std::sqrt(vdot(Scene.WorldObjects[2]->Coo, Scene.WorldObjects[2]->Coo)), 0.0f, 1e-4f);
    float r = 0;
    for (int i = 0; i < Scene.WorldObjects[2]->nVertices; i++)
        r = std::fmax(r, std::sqrt(vdot(Scene.WorldObjects[2]->Vertices[i].Stok, Scene.WorldObjects[2]->Vertices[i].Stok)));
    EXPECT_NEAR(r, 0.5f * std::sqrt(l[0] * l[0] + l[1] * l[1]), 1e-4f);
    EXPECT_NEAR(std::sqrt(vdist2(Scene.WorldObjects[3]->Coo, Scene.WorldObjects[4]->Coo)), 10.0f, 0.05f);
    EXPECT_NEAR(0.5f * (Scene.WorldObjects[3]->Coo.y + Scene.WorldObjects[4]->Coo.y), 5.0f, 1e-3f);
    EXPECT_EQ(Scene.NbLinks, links + 1);
    WorldObjectSelected[0] = WorldObjectSelected[1] = 0;
    TOGGLE_SELECTION = 0;
}

}  // namespace

namespace {

GTEST_TEST(Metaballs, CurrentObjectApproximatedByItsBoxTree)
{
    CleanScene scene;
    CObject3D* bar = new CObject3D;
    bar->Cube(10, 1, 1);
    Scene.WorldObjects[0] = bar;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    CALC_METABALLS = 0;
    MegaFunction();
    EXPECT_EQ(CALC_METABALLS, 1);
    ASSERT_GT(Scene.NbWorldObjects, 1);
    for (int i = 1; i < Scene.NbWorldObjects; i++) {
        const CObject3D* b = Scene.WorldObjects[i];
        EXPECT_STREQ(b->Name, "BALL +");
        // Every ball lies along the bar.
        EXPECT_LE(std::fabs(b->Coo.x), 5.5f);
        EXPECT_LE(std::fabs(b->Coo.y), 0.6f);
        EXPECT_LE(std::fabs(b->Coo.z), 0.6f);
    }
    // A plane: its boxes are flat, nothing becomes a ball.
    CObject3D* plane = new CObject3D;
    plane->Cube(4, 4, 0.0f);
    const int before = Scene.NbWorldObjects;
    ApproximateForMetaballs(plane, 0, false);
    EXPECT_EQ(Scene.NbWorldObjects, before);
    release(plane);
}

}  // namespace

namespace {

// A closed fan of n triangles around vertex 0 (the apex above a ring in z = 0).
CObject3D* fan(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(n + 1, n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(n + 1));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)n);
    o->Vertices[0].Stok = vmake(0, 0, 1);
    for (int i = 0; i < n; i++) {
        const float a = 6.2831853f * i / n;
        o->Vertices[i + 1].Stok = vmake(std::cos(a), std::sin(a), 0);
        o->Faces[i].Init(0, 1 + i, 1 + (i + 1) % n);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

GTEST_TEST(MedialAxis, FanCollapseAndItsLimits)
{
    CVector axis = vmake(0, 1, 0);
    int out = -1;
    // A fan of 12 faces closes with 10 faces from its ring and records one segment.
    CObject3D* small = fan(12);
    nSegmentsMedialAxis = 0;
    ASSERT_TRUE(IterationObjectMedialAxis2cone(small, 0, 0, 0, out, true, axis));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(small->nFaces, 10);
    EXPECT_EQ(nSegmentsMedialAxis, 1);
    release(small);
    // A full segment list takes no more.
    small = fan(12);
    nSegmentsMedialAxis = MEDIAL_SEGMENTS;
    ASSERT_TRUE(IterationObjectMedialAxis2cone(small, 0, 0, 0, out, true, axis));
    EXPECT_EQ(nSegmentsMedialAxis, MEDIAL_SEGMENTS);
    release(small);
    // More than 4096 faces around one vertex: refused, the mesh unchanged.
    CObject3D* big = fan(MEDIAL_FAN + 4);
    ASSERT_FALSE(IterationObjectMedialAxis2cone(big, 0, 0, 0, out, true, axis));
    EXPECT_EQ(big->nFaces, MEDIAL_FAN + 4);
    release(big);
    // An open fan (a border vertex) is never collapsed.
    CObject3D* open = fan(12);
    open->nFaces = 11;
    EXPECT_FALSE(IterationObjectMedialAxis2cone(open, 0, 0, 0, out, true, axis));
    open->nFaces = 12;
    release(open);
    nSegmentsMedialAxis = 0;
}

}  // namespace

namespace {

// The collapse run as the whole-mesh steps make it: every fan found, every crossing tested and the
// links and normals rebuilt over the whole face array, the loop started again from face 0 after
// every collapse. The run of ObjectMedialAxis2 must record the same segments, in the same order.
namespace wholemesh {

std::vector<MedialSegment> segments;

bool cone(CObject3D* mesh, int v, int& out)
{
    struct Edge {
        int a, b;
        bool taken;
    };
    std::vector<Edge> edges;
    for (int j = 0; j < mesh->nFaces; j++) mesh->Faces[j].tag = 0;
    for (int j = 0; j < mesh->nFaces; j++) {
        CFace& f = mesh->Faces[j];
        if (f.v0 != v && f.v1 != v && f.v2 != v) continue;
        f.tag = 1;
        if (f.v0 == v) edges.push_back({f.v1, f.v2, false});
        else if (f.v1 == v) edges.push_back({f.v2, f.v0, false});
        else edges.push_back({f.v0, f.v1, false});
    }
    if (edges.empty()) return false;
    std::vector<int> ring = {edges[0].a, edges[0].b};
    edges[0].taken = true;
    for (bool grown = true; grown;) {
        grown = false;
        for (Edge& e : edges)
            if (!e.taken && e.a == ring.back()) {
                e.taken = true;
                ring.push_back(e.b);
                grown = true;
                break;
            }
    }
    if (ring.back() != ring.front()) return false;
    ring.pop_back();
    const int n = (int)ring.size();
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (ring[i] == ring[j]) return false;
    if (n < 3) return false;
    for (int k = 0; k + 1 < n - 1; k++)
        if (FaceInterstionnante(mesh, v, ring[k], ring[k + 1])) return false;
    for (int i = 0; i < mesh->nFaces;) {
        if (mesh->Faces[i].tag != 1) {
            i++;
            continue;
        }
        const CFace& last = mesh->Faces[mesh->nFaces - 1];
        mesh->Faces[i].Init(last.v0, last.v1, last.v2);
        mesh->Faces[i].tag = last.tag;
        mesh->nFaces--;
    }
    out = mesh->nFaces;
    CVector mean = vmake(0, 0, 0);
    for (int r : ring) mean = vadd(mean, mesh->Vertices[r].Stok);
    segments.push_back({mesh->Vertices[v].Stok, vscale(mean, 1.0f / (float)n), 0});
    for (int k = 1; k <= n - 2; k++) {
        CFace& f = mesh->Faces[mesh->nFaces++];
        f.Init(ring[0], ring[k], ring[k + 1]);
        f.tag = 0;
    }
    mesh->SetFaces();
    mesh->SetF012Cull(0);
    for (int j = 0; j < mesh->nFaces; j++) FaceNormalePrecalc(&mesh->Faces[j], mesh);
    return true;
}

bool step(CObject3D* mesh, int A, int B, int& out)
{
    const CFace& fa = mesh->Faces[A];
    if (!(vdot(fa.Norm, mesh->Faces[B].Norm) > 0.0f) || !FaceSecante(mesh, A)) return false;
    int a, b;
    if (fa.f01 == B) a = fa.v0, b = fa.v1;
    else if (fa.f12 == B) a = fa.v1, b = fa.v2;
    else if (fa.f20 == B) a = fa.v2, b = fa.v0;
    else return false;
    return cone(mesh, a, out) || cone(mesh, b, out);
}

bool iterations(int depth, CObject3D* mesh, int f)
{
    if (f < 0 || depth >= mesh->nFaces || f >= mesh->nFaces) return false;
    for (int k = 0; k < 3; k++) {
        const int A = (&mesh->Faces[f].f01)[k];
        if (A < 1) return false;
        int out;
        if (!step(mesh, A, f, out)) continue;
        if (iterations(depth + 1, mesh, out)) return true;
        for (int b = out + 1; b < mesh->nFaces; b++)
            if (iterations(depth + 1, mesh, b)) break;
        return true;
    }
    return false;
}

// The merge: lengths, the exchange sort, then each segment absorbing the later ones of similar
// length near it (those after it moving down one place).
void merge()
{
    std::vector<MedialSegment>& S = segments;
    auto length = [](const MedialSegment& g) { return std::sqrt(vdist2(g.start, g.end)); };
    auto middle = [](const MedialSegment& g) { return vscale(vadd(g.start, g.end), 0.5f); };
    for (MedialSegment& g : S) g.length = length(g);
    for (size_t i = 0; i < S.size(); i++)
        for (size_t j = i + 1; j < S.size(); j++)
            if (S[j].length > S[i].length) std::swap(S[i], S[j]);
    for (size_t i = 0; i + 1 < S.size(); i++)
        for (size_t j = i + 1; j < S.size();) {
            const float Li = S[i].length, Lj = S[j].length;
            const bool similar = 0.5f * Lj > 0.35f * Li && 0.5f * Lj < 0.55f * Li;
            if (similar && std::sqrt(vdist2(middle(S[i]), middle(S[j]))) < (Li + Lj) / 2) {
                S[i].start = vscale(vadd(S[i].start, S[j].start), 0.5f);
                S[i].end = vscale(vadd(S[i].end, S[j].end), 0.5f);
                S.erase(S.begin() + (long)j);
                S[i].length = length(S[i]);
            } else {
                j++;
            }
        }
}

// The run on the welded copy turned inside out (the object unturned, at the origin).
void run(CObject3D* object)
{
    segments.clear();
    CObject3D* w = ConvertLinear(object, SMALLF, 1000, 1);
    ASSERT_NE(w, nullptr);
    w->InverseOrientation();
    for (int j = 0; j < w->nFaces; j++) FaceNormalePrecalc(&w->Faces[j], w);
    w->SetF012Cull(0);
    for (int i = 0; i < w->nFaces;) i = iterations(0, w, i) ? 0 : i + 1;
    w->Free();
    delete w;
}

}  // namespace wholemesh

GTEST_TEST(MedialAxis, CollapseRunAsTheWholeMeshStepsMakeIt)
{
    CleanScene scene;
    std::vector<CObject3D*> meshes;
    // Scans and parts with folds, thin necks and flat regions.
    ASSERT_NO_FATAL_FAILURE(runMeshes(cgalmesh::SANITIZED ? std::vector<const char*>{"blob-closed", "dragknob"}
                                                          : std::vector<const char*>{"blob-closed", "dragknob", "eight",
                                                                                     "joint", "cactus", "helmet"},
                                      meshes));
    int recorded = 0, merged = 0;
    for (CObject3D* o : meshes) {
        SCOPED_TRACE(o->nFaces);
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        wholemesh::run(o);
        recorded += (int)wholemesh::segments.size();
        for (const bool merge : {false, true}) {
            SCOPED_TRACE(merge ? "merged" : "as recorded");
            if (merge) {
                merged -= (int)wholemesh::segments.size();
                wholemesh::merge();
                merged += (int)wholemesh::segments.size();
            }
            ObjectMedialAxis2(o, 1, merge);
            ASSERT_EQ(nSegmentsMedialAxis, (int)wholemesh::segments.size());
            ASSERT_NO_FATAL_FAILURE(expectSegmentsBegin(wholemesh::segments));
            Scene.Clean();
        }
    }
    EXPECT_GT(recorded, cgalmesh::SANITIZED ? 500 : 1000);
    EXPECT_LT(merged, -100);  // the merge took part
    for (CObject3D* o : meshes) release(o);
}

}  // namespace

namespace {

// The flip run as the whole-mesh steps make it: every secant and crossing test over the whole
// mesh, the recursion on the thread's stack, at most `cap` segments (a flip records one, so the
// first segments of a longer run are these). The flip run of ObjectMedialAxis must record the same
// segments, in the same order.
namespace wholeflips {

std::vector<MedialSegment> segments;
size_t cap = 0;

bool flip(CObject3D* mesh, int A, int B, int& out1, int& out2)
{
    CFace& fa = mesh->Faces[A];
    CFace& fb = mesh->Faces[B];
    if (!(std::fabs(vdot(fa.Norm, fb.Norm)) > 0.3f) || !FaceSecante(mesh, A)) return false;
    const int va[3] = {fa.v0, fa.v1, fa.v2}, vb[3] = {fb.v0, fb.v1, fb.v2};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            if (vb[j] != va[i] || vb[(j + 1) % 3] != va[(i + 2) % 3]) continue;
            const int s1 = va[i], oA = va[(i + 1) % 3], s2 = va[(i + 2) % 3], oB = vb[(j + 2) % 3];
            out1 = (&fa.f01)[i];
            out2 = (&fa.f01)[(i + 1) % 3];
            if (FaceInterstionnante(mesh, s2, oA, oB) || FaceInterstionnante(mesh, s1, oB, oA)) return false;
            segments.push_back({mesh->Vertices[oA].Stok, mesh->Vertices[oB].Stok, 0});
            fb.Init(s2, oA, oB);
            fa.Init(s1, oB, oA);
            SetF012(mesh, A, B);
            mesh->SetFaces();
            FaceNormalePrecalc(&mesh->Faces[A], mesh);
            FaceNormalePrecalc(&mesh->Faces[B], mesh);
            return true;
        }
    return false;
}

void iterations(int depth, CObject3D* mesh, int f)
{
    if (f < 0 || depth >= mesh->nFaces || segments.size() >= cap) return;
    for (int k = 0; k < 3; k++) {
        const int A = (&mesh->Faces[f].f01)[k];
        if (A <= 0) return;
        int out1, out2;
        if (flip(mesh, A, f, out1, out2)) {
            iterations(depth + 1, mesh, out1);
            iterations(depth + 1, mesh, out2);
            return;
        }
    }
}

void run(CObject3D* object, size_t most)
{
    segments.clear();
    cap = most;
    CObject3D* w = ConvertLinear(object, SMALLF, 1000, 1);
    ASSERT_NE(w, nullptr);
    w->InverseOrientation();
    for (int j = 0; j < w->nFaces; j++) FaceNormalePrecalc(&w->Faces[j], w);
    w->SetF012Cull(0);
    for (int i = 0; i < w->nFaces && segments.size() < cap; i++) iterations(0, w, i);
    w->Free();
    delete w;
}

}  // namespace wholeflips

GTEST_TEST(MedialAxis, FlipRunAsTheWholeMeshStepsMakeIt)
{
    CleanScene scene;
    std::vector<CObject3D*> meshes;
    // Scans and parts with folds and thin necks; the elephant's run fills the segment list.
    ASSERT_NO_FATAL_FAILURE(runMeshes({"blob-closed", "dragknob", "elephant"}, meshes));
    const size_t prefix = cgalmesh::SANITIZED ? 400 : 1500;
    int compared = 0;
    for (CObject3D* o : meshes) {
        SCOPED_TRACE(o->nFaces);
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        wholeflips::run(o, prefix);
        ObjectMedialAxis(o, 1);
        // A run ended by the whole mesh's steps records the same segments; a longer one begins so.
        if (wholeflips::segments.size() < prefix) ASSERT_EQ(nSegmentsMedialAxis, (int)wholeflips::segments.size());
        else ASSERT_GE(nSegmentsMedialAxis, (int)prefix);
        ASSERT_NO_FATAL_FAILURE(expectSegmentsBegin(wholeflips::segments));
        compared += (int)wholeflips::segments.size();
        Scene.Clean();
    }
    EXPECT_GT(compared, 1000);
    for (CObject3D* o : meshes) release(o);
}

// The knot's flips go on past any segment the list can hold: the run stops when the list is full
// (the markers are made from the segments alone) and says so; a cancel of either run adds nothing.
GTEST_TEST(MedialAxis, FlipRunStopsAtAFullListOrACancel)
{
    CleanScene scene;
    CObject3D* o = cgalmesh::Load("knot1");
    ASSERT_NE(o, nullptr);
    std::vector<std::string> told;
    auto* shown = POK_INFO;
    static std::vector<std::string>* sink;
    sink = &told;
    POK_INFO = [](const char* text) { sink->push_back(text); };
    ObjectMedialAxis(o, 1);
    EXPECT_EQ(nSegmentsMedialAxis, MEDIAL_SEGMENTS);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The medial axis holds 65536 segments: the run stopped there.");
    EXPECT_GT(Scene.NbAddedObjects, 0);
    for (int i = 0; i < Scene.NbAddedObjects; i++) EXPECT_STREQ(Scene.AddedObjects[i]->Name, "POINTER");
    Scene.Clean();
    told.clear();
    COMMAND_CANCEL.store(true);
    ObjectMedialAxis(o, 1);
    ObjectMedialAxis2(o, 1, true);
    COMMAND_CANCEL.store(false);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_TRUE(told.empty());
    POK_INFO = shown;
    release(o);
}

}  // namespace

