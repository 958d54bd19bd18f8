// Removal of unseen faces: a shrunken copy inside a closed mesh goes, the outside stays; the
// multi-view pass's rules for faces turned away and for faces covered in every view.
#include "pointcloud/unseenfaces.h"

#include "../../mesh/tests/cgalmeshes.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace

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
