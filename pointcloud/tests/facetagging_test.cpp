// The face tagging tools of the scan commands and the chained and averaged registrations.
#include "pointcloud/facetagging.h"
#include "pointcloud/scanregistration.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/frustumtags.h"

#include "cloud_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void destroy(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// An object of separate flat strips, one per entry of `sizes` (an even face count each), strip k
// in the plane x = 3k turned by k x 40 degrees about x so that no two share a normal.
CObject3D* strips(const std::vector<int>& sizes)
{
    int nv = 0, nf = 0;
    for (int s : sizes) {
        nv += 2 * (s / 2 + 1);
        nf += s;
    }
    CObject3D* o = new CObject3D();
    o->Init(nv, nf);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
    int v = 0, f = 0;
    for (size_t k = 0; k < sizes.size(); k++) {
        const int quads = sizes[k] / 2;
        const float a = 0.698f * (float)k;
        for (int i = 0; i <= quads; i++)
            for (int j = 0; j < 2; j++) {
                const float y = (float)j, z = (float)i;
                o->Vertices[v + 2 * i + j].Stok.Init(3.0f * (float)k + 0.1f * y, y * std::cos(a) - z * std::sin(a),
                                                     y * std::sin(a) + z * std::cos(a));
            }
        for (int i = 0; i < quads; i++) {
            const int p = v + 2 * i;
            o->Faces[f++].Init(p, p + 1, p + 2);
            o->Faces[f++].Init(p + 1, p + 3, p + 2);
        }
        v += 2 * (quads + 1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    o->SetF012();
    return o;
}

TEST(FaceTagging, InsideFrustumOneVertexRule)
{
    // Apex at the origin, the far rectangle at z = 1 from (-1, -1) to (1, 1).
    CVector F[5] = {vmake(0, 0, 0), vmake(-1, -1, 1), vmake(1, -1, 1), vmake(1, 1, 1), vmake(-1, 1, 1)};
    struct Case {
        CVector a, b, c;
        bool inside;
    } cases[] = {
        {vmake(0, 0, 2), vmake(9, 0, 2), vmake(9, 9, 2), true},     // one corner inside
        {vmake(5, 0, 2), vmake(6, -9, 2), vmake(6, 9, 2), false},   // all beyond x = z, straddling y
        {vmake(0, 0, 1), vmake(0.5f, 0, 1), vmake(0, 0.5f, 1), true},
        {vmake(0, 0, -2), vmake(1, 0, -2), vmake(0, 1, -2), false},  // behind the apex
    };
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D();
        o->Init(3, 1);
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3);
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace));
        o->Vertices[0].Calc = c.a;
        o->Vertices[1].Calc = c.b;
        o->Vertices[2].Calc = c.c;
        o->Faces[0].Init(0, 1, 2);
        o->SetFaces();
        EXPECT_EQ(InsideFrustum(&o->Faces[0], F, 0.0f), c.inside) << c.a.x << " " << c.a.z;
        destroy(o);
    }
}

TEST(FaceTagging, TagWithNormalsCuts)
{
    struct Case {
        std::vector<int> sizes;
        int marked;  // faces given tag2 1
    } cases[] = {
        {{100, 100, 10}, 200},  // 100 > 4 x 10 at the third
        {{100, 20}, 100},       // 100 > 4 x 20 at the second
        {{100, 100}, 200},      // no cut: every region
        {{100, 4}, 100},        // 4 below 104 / 16
    };
    for (const Case& c : cases) {
        CObject3D* o = strips(c.sizes);
        EXPECT_EQ(TagWithNormals(o), (int)c.sizes.size());
        int marked = 0;
        for (int f = 0; f < o->nFaces; f++) marked += o->Faces[f].tag2 == 1;
        EXPECT_EQ(marked, c.marked) << c.sizes.size();
        destroy(o);
    }
}

TEST(FaceTagging, DilationOfATaggedFace)
{
    // The last face of a strip already tagged: one pass gives its lower neighbour the value and
    // stops there (a neighbour of lower index does not spread further in the pass).
    CObject3D* o = strips({20});
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    o->Faces[19].tag = 5;
    TagFacesNormals(o, 19, 5);
    int tagged = 0;
    for (int f = 0; f < o->nFaces; f++) tagged += o->Faces[f].tag == 5;
    EXPECT_EQ(tagged, 2);
    // From an untagged seed the whole flat strip grows.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    TagFacesNormals(o, 7, 3);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag, 3) << f;
    destroy(o);
}

TEST(FaceTagging, GroupsAndBorders)
{
    CObject3D* o = strips({10, 6, 4});
    EXPECT_EQ(TagGroupCloseToCloseObject(o), 4);
    EXPECT_EQ(o->Faces[0].tag, 1);
    EXPECT_EQ(o->Faces[12].tag, 2);
    EXPECT_EQ(o->Faces[19].tag, 3);
    // The border between the first 4 faces of the first strip and the rest: its two vertices.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f < 4 ? 1 : 0;
    Tag2VerticesWithSelected(o);
    int selected = 0;
    for (int i = 0; i < o->nVertices; i++) selected += o->Vertices[i].tag2;
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(o->Vertices[4].tag2, 1);
    EXPECT_EQ(o->Vertices[5].tag2, 1);
    destroy(o);
}

TEST(FaceTagging, Voxels)
{
    CObject3D* o = strips({2});  // one unit square in the plane x = 0.1 y
    CVector mn = vmake(-0.5f, -0.5f, -0.5f), mx = vmake(1.5f, 1.5f, 1.5f);
    std::vector<char> grid(8 * 8 * 8, 0);
    patchvoxel(o, nullptr, grid.data(), 8, 8, 8, 0, mn, mx);
    patchvoxel(o, nullptr, grid.data(), 8, 8, 8, 1, mn, mx);
    EXPECT_EQ(o->Faces[0].tag, 0);
    EXPECT_EQ(o->Faces[1].tag, 0);
    // One marked cell cleared: the faces sampling it keep tag 1.
    int c = 0;
    while (!grid[(size_t)c]) c++;
    grid[(size_t)c] = 0;
    patchvoxel(o, nullptr, grid.data(), 8, 8, 8, 1, mn, mx);
    EXPECT_EQ(o->Faces[0].tag + o->Faces[1].tag >= 1, true);
    // A box smaller than the object: samples outside clamp into the border cells.
    CVector smn = vmake(0.2f, 0.2f, 0.2f), smx = vmake(0.4f, 0.4f, 0.4f);
    std::vector<char> small(2 * 2 * 2, 0);
    patchvoxel(o, nullptr, small.data(), 2, 2, 2, 0, smn, smx);
    std::vector<CVector> normals(4 * 4 * 4, vmake(0, 0, 0));
    patchvoxel2(o, nullptr, normals.data(), 4, 4, 4, 0, smn, smx);
    patchvoxel2(o, nullptr, normals.data(), 4, 4, 4, 1, smn, smx);
    EXPECT_EQ(o->Faces[0].tag, 0);  // its own normal agrees everywhere it samples
    destroy(o);
}

TEST(FaceTagging, OverlapGridAndReduction)
{
    struct Case {
        float dx, dy, dz;
        int nx, ny, nz;
    } cases[] = {{2, 1, 1, 128, 64, 64}, {1, 2, 0.05f, 64, 128, 8}, {1, 1, 1, 128, 128, 128},
                   {4, 1, 4, 128, 32, 128}, {0, 0, 0, 8, 8, 8}};
    for (const Case& c : cases) {
        int nx, ny, nz;
        OverlapGridSize(c.dx, c.dy, c.dz, nx, ny, nz);
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(ny, c.ny);
        EXPECT_EQ(nz, c.nz);
    }
    EXPECT_EQ(AverageReduction(30000), 0);
    EXPECT_EQ(AverageReduction(30001), 66);
    EXPECT_EQ(AverageReduction(400000), 10);
}

}  // namespace
