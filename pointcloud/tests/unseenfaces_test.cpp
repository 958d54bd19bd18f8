// Removal of unseen faces: a shrunken copy inside a closed mesh goes, the outside stays; the
// multi-view pass's rules for faces turned away and for faces covered in every view.
#include "pointcloud/unseenfaces.h"

#include "../../mesh/tests/cgalmeshes.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

CVector vec(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// The mesh with a copy shrunk by k about its centroid appended; the copy's faces carry the
// selection mark 1, the mesh's 0.
CObject3D* withInnerCopy(CObject3D* m, float k)
{
    CVector c = vec(0, 0, 0);
    for (int i = 0; i < m->nVertices; i++) c = vec(c.x + m->Vertices[i].Stok.x, c.y + m->Vertices[i].Stok.y, c.z + m->Vertices[i].Stok.z);
    c = vec(c.x / m->nVertices, c.y / m->nVertices, c.z / m->nVertices);
    CObject3D* o = new CObject3D;
    const int nv = m->nVertices, nf = m->nFaces;
    o->Init(2 * nv, 2 * nf);
    for (int i = 0; i < nv; i++) {
        o->Vertices[i] = m->Vertices[i];
        o->Vertices[nv + i] = m->Vertices[i];
        const CVector& p = m->Vertices[i].Stok;
        o->Vertices[nv + i].Stok = vec(c.x + k * (p.x - c.x), c.y + k * (p.y - c.y), c.z + k * (p.z - c.z));
    }
    for (int j = 0; j < nf; j++) {
        const CFace& f = m->Faces[j];
        o->Faces[j] = f;
        o->Faces[j].tag2 = 0;
        o->Faces[nf + j] = f;
        o->Faces[nf + j].Init(f.v0 + nv, f.v1 + nv, f.v2 + nv);
        o->Faces[nf + j].tag2 = 1;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// One triangle in the plane y = h, corners (x0, z0) (x0 + s, z0) (x0, z0 + s).
void triangle(CObject3D* o, int j, float x0, float z0, float s, float h, bool flip)
{
    const int v = 3 * j;
    o->Vertices[v].Stok = vec(x0, h, z0);
    o->Vertices[v + 1].Stok = vec(x0 + s, h, z0);
    o->Vertices[v + 2].Stok = vec(x0, h, z0 + s);
    if (flip) o->Faces[j].Init(v, v + 2, v + 1);
    else o->Faces[j].Init(v, v + 1, v + 2);
}

CObject3D* triangles(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(3 * n, n);
    return o;
}

// A face by its corners' positions.
using Corners = std::array<float, 9>;
Corners cornersOf(const CObject3D* o, const CFace& f)
{
    Corners c;
    for (int k = 0; k < 3; k++) {
        const CVector& q = o->Vertices[k == 0 ? f.v0 : k == 1 ? f.v1 : f.v2].Stok;
        c[(size_t)(3 * k)] = q.x;
        c[(size_t)(3 * k + 1)] = q.y;
        c[(size_t)(3 * k + 2)] = q.z;
    }
    return c;
}

// The faces the 360-degree pass would keep if each of its views cleared the whole raster and drew
// every face: those that show in some view.
std::set<Corners> shownByFullDraws(CObject3D* o, int width, int steps)
{
    std::vector<char> seen((size_t)o->nFaces, 0);
    std::vector<float> raster((size_t)width * width);
    std::vector<CVector> p((size_t)o->nVertices);
    const float S = (float)(width - 1);
    for (int b = -steps / 2; b < steps - steps / 2; b++)
        for (int c = -steps / 2; c < steps - steps / 2; c++) {
            const float e = (float)b * (3.14159265f / (float)steps), a = (float)c * (6.2831853f / (float)steps);
            const CVector eye = vec(std::cos(a) * std::cos(e), std::sin(e), std::cos(e) * std::sin(a));
            CMatrix V;
            V.Id();
            V.View(eye, vec(-eye.x, -eye.y, -eye.z), 0);
            CVector lo = vec(1e7f, 1e7f, 1e7f), hi = vec(-1e7f, -1e7f, -1e7f);
            for (int i = 0; i < o->nVertices; i++) {
                p[(size_t)i] = vmulPoint(o->Vertices[i].Stok, V);
                lo = vec(std::fmin(lo.x, p[(size_t)i].x), std::fmin(lo.y, p[(size_t)i].y), std::fmin(lo.z, p[(size_t)i].z));
                hi = vec(std::fmax(hi.x, p[(size_t)i].x), std::fmax(hi.y, p[(size_t)i].y), std::fmax(hi.z, p[(size_t)i].z));
            }
            for (CVector& q : p)
                q = vec((q.x - lo.x) * S * (1.0f / (hi.x - lo.x)), (q.y - lo.y) * S * (1.0f / (hi.y - lo.y)), q.z);
            std::fill(raster.begin(), raster.end(), hi.z);
            for (int j = 0; j < o->nFaces; j++) {
                const CFace& f = o->Faces[j];
                TriZ(p[(size_t)f.v0], p[(size_t)f.v1], p[(size_t)f.v2], raster.data(), width, 0, 0);
            }
            for (int j = 0; j < o->nFaces; j++) {
                const CFace& f = o->Faces[j];
                if (!TriZ(p[(size_t)f.v0], p[(size_t)f.v1], p[(size_t)f.v2], raster.data(), width, 1, 0)) seen[(size_t)j] = 1;
            }
        }
    std::set<Corners> shown;
    for (int j = 0; j < o->nFaces; j++)
        if (seen[(size_t)j]) shown.insert(cornersOf(o, o->Faces[j]));
    return shown;
}

}  // namespace

// The pass draws, in a view, only the faces that can cover a face not yet seen, over only that
// part of the raster: it keeps the same faces as full draws would. A closed box hides the faces
// inside it in every view; the faces scattered round it hide each other in some views only, so
// that the part of the raster still to see shrinks from view to view.
TEST(UnseenFaces, PartialDrawsKeepTheFacesOfFullDraws)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.2f, 0.6f);
    const int inside = 60, around = 900;
    CObject3D* o = new CObject3D;
    o->Init(8 + 3 * (inside + around), 12 + inside + around);
    static const float P[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int F[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    for (int i = 0; i < 8; i++) o->Vertices[i].Stok = vec(P[i][0], P[i][1], P[i][2]);
    for (int j = 0; j < 12; j++) o->Faces[j].Init(F[j][0], F[j][1], F[j][2]);
    for (int j = 12; j < 12 + inside + around; j++) {
        const bool in = j < 12 + inside;
        CVector c = vec(unit(random), unit(random), unit(random));
        const float r = in ? 0.6f : 1.3f + 0.2f * (unit(random) + 1), n = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        c = vec(c.x * r / n, c.y * r / n, c.z * r / n);
        const float s = in ? 0.2f : size(random);
        const int v = 8 + 3 * (j - 12);
        for (int k = 0; k < 3; k++)
            o->Vertices[v + k].Stok = vec(c.x + s * unit(random), c.y + s * unit(random), c.z + s * unit(random));
        o->Faces[j].Init(v, v + 1, v + 2);
    }
    std::vector<Corners> inner;
    for (int j = 12; j < 12 + inside; j++) inner.push_back(cornersOf(o, o->Faces[j]));
    o->SetFaces();
    const int width = 1024, steps = 4;
    const std::set<Corners> expected = shownByFullDraws(o, width, steps);
    OptimizeVerticalUpper360Raster(o, width, steps);
    std::set<Corners> kept;
    for (int j = 0; j < o->nFaces; j++) kept.insert(cornersOf(o, o->Faces[j]));
    EXPECT_TRUE(kept == expected) << kept.size() << " kept, " << expected.size() << " shown by full draws";
    // Every face inside the box went; those around it show in some view.
    for (const Corners& c : inner) EXPECT_EQ(kept.count(c), 0u);
    EXPECT_LT((int)expected.size(), 12 + around);
    std::printf("[ figures ] %d of %d faces kept\n", (int)kept.size(), 12 + inside + around);
    cgalmesh::Release(o);
}

// The 360-degree pass (on a 256 raster and 36 views) removes every face of the inner
// copy and keeps nearly all of the outside.
TEST(UnseenFaces, InnerCopyRemovedOuterKept)
{
    // The elephant's thin legs and trunk leave room only for a small copy about its centroid.
    struct Case {
        const char* name;
        float k;
    } cases[] = {{"elephant", 0.05f}, {"geosphere", 0.5f}};
    for (const Case& t : cases) {
        const char* name = t.name;
        CObject3D* m = cgalmesh::Load(name);
        ASSERT_TRUE(m) << name;
        CObject3D* o = withInnerCopy(m, t.k);
        const int outer = m->nFaces;
        cgalmesh::Release(m);
        OptimizeVerticalUpper360Raster(o, 256, 6);
        int inner = 0, kept = 0;
        for (int j = 0; j < o->nFaces; j++) (o->Faces[j].tag2 ? inner : kept)++;
        EXPECT_EQ(inner, 0) << name;
        EXPECT_GE(kept, (int)(0.98 * outer)) << name;
        EXPECT_EQ(o->Modified, 1);
        std::printf("[ figures ] %s: outer faces kept %d of %d\n", name, kept, outer);
        cgalmesh::Release(o);
    }
}

// A lone face is never removed: facing the base view it shows, turned away it stays by the rule
// of view 0. A face covered in every view goes even though it faces the viewer; one that shows a
// single pixel beside its cover stays.
TEST(UnseenFaces, MultiViewRules)
{
    CMatrix I;
    I.Id();
    for (bool flip : {false, true}) {
        CObject3D* o = triangles(1);
        triangle(o, 0, 0, 0, 1, 0, flip);
        o->SetFaces();
        EXPECT_EQ(OptimizeUnseenProjRaster(o, I, 1.0f, 37, 64), o) << flip;
        EXPECT_EQ(o->nFaces, 1);
        cgalmesh::Release(o);
    }
    // Small faces at y = 1 under (nearer to the viewer) a large cover at y = 0; the culling off
    // so that the tilted views do not drop the cover.
    CObject3D* o = triangles(3);
    triangle(o, 0, -10, -10, 30, 0, false);
    triangle(o, 1, 0, 0, 1, 1, false);
    triangle(o, 2, 0, 0, 1, 1, false);
    o->Faces[2].tag2 = 1;
    o->SetFaces();
    ASSERT_EQ(OptimizeUnseenProjRaster(o, I, 0.0f, 1, 256), o);
    ASSERT_EQ(o->nFaces, 1) << "the covered faces go";
    // Every face without extent: no view shows anything, nothing is removed.
    CObject3D* flat = triangles(2);
    triangle(flat, 0, 0, 0, 0, 0, false);
    triangle(flat, 1, 0, 0, 0, 0, false);
    flat->SetFaces();
    EXPECT_EQ(OptimizeUnseenProjRaster(flat, I, 1.0f, 37, 64), nullptr);
    EXPECT_EQ(flat->nFaces, 2);
    OptimizeVerticalUpper360Raster(flat, 64, 4);
    EXPECT_EQ(flat->nFaces, 2);
    // No raster: nothing changes.
    EXPECT_EQ(OptimizeUnseenProjRaster(o, I, 1.0f, 37, 0), nullptr);
    EXPECT_EQ(o->nFaces, 1);
    cgalmesh::Release(flat);
    cgalmesh::Release(o);
}
