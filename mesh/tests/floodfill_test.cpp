#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmake/test_paths.h"
#include "mesh/floodfill.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

int countTag(CObject3D* o, int t)
{
    int n = 0;
    for (int i = 0; i < o->nFaces; i++) n += o->Faces[i].tag == t;
    return n;
}

CObject3D* normalCube()
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    return o;
}

TEST(FloodFill, CubeRegions)
{
    struct Case {
        const char* name;
        void (CObject3D::*fill)(int, int, int);
        int tagged;
    } cases[] = {
        {"TagCoplanarFaces", &CObject3D::TagCoplanarFaces, 2},
        {"TagCoplanarFacesCool", &CObject3D::TagCoplanarFacesCool, 2},
        {"TagHCoplanarFaces", &CObject3D::TagHCoplanarFaces, 2},
        {"TagCoplanarFaces_nT", &CObject3D::TagCoplanarFaces_nT, 2},
        {"TagCloseToCloseFaces2", &CObject3D::TagCloseToCloseFaces2, 12},
    };
    for (const Case& c : cases) {
        CObject3D* o = normalCube();
        o->SetF012();
        (o->*c.fill)(0, 0, 1);
        EXPECT_EQ(countTag(o, 1), c.tagged) << c.name;
        EXPECT_EQ(o->Faces[1].tag, 1) << c.name;
        fixtures::destroy(o);
    }
    CObject3D* o = normalCube();
    o->TagCloseToCloseFaces(0);
    EXPECT_EQ(countTag(o, 1), 12);
    o->SetF012();
    EXPECT_EQ(o->TagGroupCloseToClose(), 2);
    fixtures::destroy(o);
}

TEST(FloodFill, TwoCubesAreTwoParts)
{
    CObject3D* a = normalCube();
    CObject3D* b = fixtures::cube();
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok.x += 3;
    a->Add(b);
    a->SetF012();
    EXPECT_EQ(a->TagGroupCloseToClose(), 3);
    EXPECT_EQ(countTag(a, 1), 12);
    EXPECT_EQ(countTag(a, 2), 12);
    EXPECT_EQ(a->Faces[12].tag, 2);
    fixtures::destroy(b);
    fixtures::destroy(a);

    CObject3D* e = fixtures::make({{0, 0, 0}}, {});
    EXPECT_EQ(e->TagGroupCloseToClose(), 1);
    fixtures::destroy(e);
}

TEST(FloodFill, TaggedStartAndZeroRegion)
{
    CObject3D* o = normalCube();
    o->Faces[0].tag = 7;
    o->TagCoplanarFaces(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 0);
    o->TagCloseToCloseFaces(0, 0, 3);  // overwrites the start face
    EXPECT_EQ(countTag(o, 3), 12);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->TagCoplanarFaces(0, 0, 0);  // region 0 would read as free: refused, no endless walk
    o->TagCoplanarFaces2(0, 0, 65536);  // low 16 bits are 0
    EXPECT_EQ(countTag(o, 0), 12);
    for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].tag2, 0);
    fixtures::destroy(o);
}

// A strip of triangles in the plane z = 0, with face 1 degenerate and face 3 of texture 2.
CObject3D* strip()
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}},
                                  {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}, {4, 5, 6}});
    o->CalculateNormals(-1);
    o->Faces[1].Norm.Init(0, 0, 0);
    o->Faces[3].nT = 2;
    return o;
}

TEST(FloodFill, DegenerateAndTextureBorders)
{
    CObject3D* o = strip();
    o->TagCoplanarFaces(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 5);  // crosses the degenerate face
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->TagCoplanarFaces_nT(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 1);  // stops at it
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->Faces[1].Norm = o->Faces[0].Norm;
    o->TagCoplanarFaces_nT(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 3);  // stops at the face of another texture
    fixtures::destroy(o);
}

TEST(FloodFill, Tag2FillsAndGroupFaces)
{
    CObject3D* o = normalCube();
    o->TagCoplanarFaces2(0, 0, 4);
    EXPECT_EQ(o->Faces[0].tag2, 4);
    EXPECT_EQ(o->Faces[1].tag2, 4);
    EXPECT_EQ(o->Faces[2].tag2, 0);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
    o->TagGroupFaces(0, 2, 5);  // start face whatever its normal, then its neighbours against face 2
    EXPECT_EQ(o->Faces[0].tag2, 5);
    fixtures::destroy(o);
}

TEST(FloodFill, ObjectCoplanarRangeAndCool2)
{
    CObject3D* o = normalCube();
    o->SetWF012();
    o->Rare->CoplanarFaceRange[0] = o->Rare->CoplanarFaceRange[1] = 1;
    o->TagObjetCoplanarFacesTag(1, 1, 3, 0);
    EXPECT_EQ(o->Faces[0].tag2, 3);
    EXPECT_EQ(o->Faces[1].tag2, 3);
    EXPECT_EQ(o->Rare->CoplanarFaceRange[0], 0);
    EXPECT_EQ(o->Rare->CoplanarFaceRange[1], 1);
    // a face whose tag is not s is not entered
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
    o->Faces[1].tag = 9;
    o->TagObjetCoplanarFacesTag(0, 0, 3, 0);
    EXPECT_EQ(o->Faces[1].tag2, 0);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->TagCoplanarFacesCool2(0, 0, 6);  // cube sides meet at 90 degrees
    EXPECT_EQ(countTag(o, 6), 2);
    fixtures::destroy(o);
}

// An open cylinder side of n segments: neighbouring faces differ by 360 / n degrees.
CObject3D* cylinder(int n)
{
    std::vector<CVector> pts;
    CObject3D* o = new CObject3D;
    o->Init(2 * n, 2 * n);
    for (int i = 0; i < n; i++) {
        float a = 6.2831853f * i / n;
        o->Vertices[2 * i].Stok.Init(std::cos(a), std::sin(a), 0);
        o->Vertices[2 * i + 1].Stok.Init(std::cos(a), std::sin(a), 1);
    }
    for (int i = 0; i < n; i++) {
        int a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % n), d = c + 1;
        o->Faces[2 * i].Init(a, c, b);
        o->Faces[2 * i + 1].Init(b, c, d);
        o->Faces[2 * i].tag = o->Faces[2 * i + 1].tag = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetF012();
    return o;
}

TEST(FloodFill, CoolFillsOnACylinder)
{
    CObject3D* o = cylinder(12);  // 30 degrees between neighbouring sides
    o->TagCoplanarFacesCool2(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 24);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->TagCoplanarFacesCool(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 6);  // sides within 30 degrees of the start: 0, +-30 -> 3 sides
    fixtures::destroy(o);
}

TEST(FloodFill, CoplanarOnlyTagsUnconnectedFaces)
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {0, 0, 3}, {1, 0, 3}, {0, 1, 3}},
                                  {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    o->CalculateNormals(-1);
    o->TagCoplanarOnlyFaces(0, 2);
    EXPECT_EQ(o->Faces[1].tag, 2);
    EXPECT_EQ(o->Faces[2].tag, 0);
    o->Tag2CoplanarOnlyFaces(0, 3);
    EXPECT_EQ(o->Faces[1].tag2, 3);
    EXPECT_EQ(o->Faces[2].tag2, 0);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->TagCoplanarFaces(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 1);
    fixtures::destroy(o);
}

TEST(FloodFill, MappingIslands)
{
    CObject3D* o = fixtures::seam();
    for (int i = 0; i < 6; i++) o->Vertices[i].Map.Init(o->Vertices[i].Stok.x, o->Vertices[i].Stok.y);
    o->SetF012Near();
    EXPECT_TRUE(o->ChecFaceMapCoord(1, o->Vertices[2].Map, o->Vertices[0].Map));
    o->TagMappingCoordiantesFaces(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 2);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->Vertices[5].Map.Init(0.5f, 0);
    o->TagMappingCoordiantesFaces(0, 0, 1);
    EXPECT_EQ(countTag(o, 1), 1);
    fixtures::destroy(o);
}

TEST(FloodFill, PlanarOptimizeCube)
{
    CObject3D* o = normalCube();
    o->Status = 3;
    o->RefObject = 5;
    CObject3D* r = o->PlanarOptimize();
    EXPECT_EQ(r->nVertices, 24);
    EXPECT_EQ(r->nFaces, 12);
    EXPECT_EQ(r->Faces[11].tag, 6);
    EXPECT_EQ(o->Faces[11].tag, 6);
    EXPECT_EQ(r->Status, 3);
    EXPECT_EQ(r->RefObject, -1);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

TEST(FloodFill, ReMeshByMappingQuad)
{
    for (float off : {0.0f, 0.05f}) {
        CObject3D* o = fixtures::make({{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{0, 1, 2}, {0, 2, 3}});
        for (int i = 0; i < 4; i++) o->Vertices[i].Map.Init(o->Vertices[i].Stok.x, o->Vertices[i].Stok.z);
        o->Vertices[3].Map.x += off;
        o->CalculateNormals(-1);
        CObject3D* r = o->ReMeshByMapping();
        EXPECT_EQ(r->nVertices, off == 0.0f ? 4 : 6);
        EXPECT_EQ(r->nFaces, 2);
        fixtures::destroy(r);
        fixtures::destroy(o);
    }
    // In the plane y = 0 the basis is singular and the mapping never blocks.
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
    for (int i = 0; i < 4; i++) o->Vertices[i].Map.Init(7.0f * i, 0);
    o->CalculateNormals(-1);
    CObject3D* r = o->ReMeshByMapping();
    EXPECT_EQ(r->nVertices, 4);
    fixtures::destroy(r);
    fixtures::destroy(o);
}

// A long strip in one plane: the fills must walk it on their own stack.
CObject3D* longStrip(int faces)
{
    CObject3D* o = new CObject3D;
    int columns = faces / 2 + 1;
    o->Init(2 * columns, faces);
    for (int i = 0; i < columns; i++) {
        o->Vertices[2 * i].Stok.Init((float)i, 0, 0);
        o->Vertices[2 * i + 1].Stok.Init((float)i, 1, 0);
    }
    for (int f = 0; f < faces; f++) {
        int i = f / 2;
        if (f % 2 == 0) o->Faces[f].Init(2 * i, 2 * i + 1, 2 * i + 2);
        else o->Faces[f].Init(2 * i + 2, 2 * i + 1, 2 * i + 3);
        o->Faces[f].tag = 0;
        o->Faces[f].tag2 = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

struct BigFill {
    CObject3D* o;
    int byFields, byIndex, breadth;
};

void* runBigFills(void* arg)
{
    BigFill* b = static_cast<BigFill*>(arg);
    CObject3D* o = b->o;
    o->SetF012();
    o->TagCoplanarFacesSet(0, 0, 1);
    b->byFields = countTag(o, 1);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    o->TagCoplanarFaces(o->nFaces / 2, 0, 2);
    b->byIndex = countTag(o, 2);
    b->breadth = o->TagGroupCloseToClose();
    return nullptr;
}

// A fill that recursed once a face would need some megabytes of stack for 100,000 faces already,
// against the 256 KB here: the sanitizer builds, ten times slower on the fills, walk a strip of
// 200,000 faces, enough to overflow it.
TEST(FloodFill, MillionFaceStripOnASmallStack)
{
    const int faces = KESTOMAR_SANITIZED ? 200000 : 1000000;
    BigFill b = {longStrip(faces), 0, 0, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t th;
    ASSERT_EQ(pthread_create(&th, &attr, runBigFills, &b), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(b.byFields, faces);
    EXPECT_EQ(b.byIndex, faces);
    EXPECT_EQ(b.breadth, 2);
    fixtures::destroy(b.o);
}

// The coplanar fill as a recursive walk that asks Face_01, Face_12 and Face_20 (a scan of every
// face) at each step.
void scanFill(CObject3D* o, int g, int r, int t)
{
    CFace& f = o->Faces[g];
    if (f.tag != 0 || !(vdot(f.Norm, o->Faces[r].Norm) > 1.0f - SMALLF2 || f.Norm.Norme2() < 0.01f)) return;
    f.tag = t;
    for (int k = 0; k < 3; k++) {
        int h = k == 0 ? o->Face_01(g) : k == 1 ? o->Face_12(g) : o->Face_20(g);
        if (h >= 0) scanFill(o, h, r, t);
    }
}

// Index soups over a few vertices (edges shared by several faces, both ways or not at all) whose
// normals come from a small set: equal, opposite, zero, and too short to be usable.
CObject3D* randomSoup(std::mt19937& rng)
{
    const CVector normals[] = {fixtures::V(0, 0, 1), fixtures::V(1, 0, 0), fixtures::V(0, 0, -1), fixtures::V(0, 0, 0),
                               fixtures::V(0, 0, 0.7f), fixtures::V(0, 0.6f, 0.8f), fixtures::V(0, 0, 0.55f)};
    int nv = 4 + (int)(rng() % 20), nf = 1 + (int)(rng() % 150);
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * nf);
    for (int j = 0; j < nf; j++) {
        int a = (int)(rng() % nv), b, c;
        do b = (int)(rng() % nv); while (b == a);
        do c = (int)(rng() % nv); while (c == a || c == b);
        o->Faces[j].Init(a, b, c);
        o->Faces[j].Norm = normals[rng() % (rng() % 2 ? 2 : 7)];  // mostly the first two
    }
    return o;
}

// The keyed regions (one edge table, a seed cursor, the region's own faces) are the regions of
// the scans from the first face: same seeds, same faces in the same order, same tags.
TEST(FloodFill, CoplanarRegionsMatchTheScans)
{
    std::mt19937 rng(31);
    for (int m = 0; m < 400; m++) {
        CObject3D* o = nullptr;
        if (m < 3) {
            o = new CObject3D;
            if (m == 0) o->Sphere(1, 12);
            else if (m == 1) o->Tore(1, 0.4f, 10);
            else o->Cube(1, 1, 1);
            o->CalculateNormals(-1);
        } else {
            o = randomSoup(rng);
        }
        for (bool usableSeeds : {false, true}) {
            SCOPED_TRACE("mesh " + std::to_string(m) + (usableSeeds ? " usable seeds" : " any seed"));
            auto seedable = [&](int j) {
                return o->Faces[j].tag == 0 && (!usableSeeds || vdot(o->Faces[j].Norm, o->Faces[j].Norm) > 0.25f);
            };
            std::vector<std::vector<int>> scans, keyed;
            std::vector<int> scanTags, region;
            for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
            for (int t = 1;; t++) {
                int seed = -1;
                for (int j = 0; j < o->nFaces && seed < 0; j++)
                    if (seedable(j)) seed = j;
                if (seed < 0) break;
                scanFill(o, seed, seed, t);
                o->Faces[seed].tag = t;
                scans.emplace_back(1, seed);
                for (int j = 0; j < o->nFaces; j++)
                    if (o->Faces[j].tag == t) scans.back().push_back(j);
            }
            for (int j = 0; j < o->nFaces; j++) scanTags.push_back(o->Faces[j].tag);

            for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
            // Every other mesh with a stop that never answers true: the same regions.
            CoplanarFills fills(o, m % 2 ? +[] { return false; } : nullptr);
            ASSERT_FALSE(fills.stopped);
            int seed = 0;
            for (int t = 1;; t++) {
                while (seed < o->nFaces && !seedable(seed)) seed++;
                if (seed >= o->nFaces) break;
                fills.Region(seed, t, region);
                keyed.emplace_back(1, seed);
                keyed.back().insert(keyed.back().end(), region.begin(), region.end());
            }
            EXPECT_EQ(keyed, scans);
            for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].tag, scanTags[j]) << "face " << j;
        }
        fixtures::destroy(o);
    }
}

}  // namespace
