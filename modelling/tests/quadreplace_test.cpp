// Quads replaced by a model stretched over them (single triangles and larger pieces left),
// nothing without a selection, the quad corners read in mapping order, and groups turned upright.
#include "modelfixtures.h"

#include "core/framestate.h"
#include "modelling/quadreplace.h"

#include <cmath>
#include <vector>

using namespace mfix;

namespace {

// Two unit quads in y = 0 at x = 0 and x = 3 (two triangles each, mapped u = x - x0, v = z) and
// a lone triangle at x = 6, all selected.
CObject3D* quads()
{
    CObject3D* o = new CObject3D;
    o->Init(11, 5);
    for (int q = 0; q < 2; q++) {
        const float x0 = 3.0f * (float)q;
        const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            o->Vertices[4 * q + k].Stok = vmake(x0 + p[k][0], 0, p[k][1]);
            o->Vertices[4 * q + k].Map.Init(p[k][0], p[k][1]);
        }
        o->Faces[2 * q].Init(4 * q, 4 * q + 2, 4 * q + 1);
        o->Faces[2 * q + 1].Init(4 * q, 4 * q + 3, 4 * q + 2);
    }
    o->Vertices[8].Stok = vmake(6, 0, 0);
    o->Vertices[9].Stok = vmake(7, 0, 0);
    o->Vertices[10].Stok = vmake(6, 0, 1);
    o->Faces[4].Init(8, 10, 9);
    for (int f = 0; f < 5; f++) o->Faces[f].tag2 = 1;
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

}  // namespace

TEST(QuadReplace, QuadsTakeTheModel)
{
    CObject3D* model = new CObject3D;
    model->Cube(2, 1, 2);  // x and z from -1 to 1, y from -0.5 to 0.5
    placed(model);
    for (int shift : {0, 1}) {
        CObject3D* o = quads();
        TabKeys[329] = shift;
        ReplaceQuadsByMeshOriented(o, model, 0, 0);
        TabKeys[329] = 0;
        EXPECT_EQ(o->nFaces, 1 + 2 * model->nFaces) << shift;
        shapecheck::checkValid(o);
        int inQuads = 0;
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            if (p.x > 5.5f) continue;  // the lone triangle
            inQuads++;
            if (!shift) {
                // Stretched over a quad: x and z within it, heights as the model's.
                const float x0 = p.x < 2 ? 0 : 3;
                EXPECT_GE(p.x, x0 - 1e-5f);
                EXPECT_LE(p.x, x0 + 1 + 1e-5f);
                EXPECT_GE(p.z, -1e-5f);
                EXPECT_LE(p.z, 1 + 1e-5f);
                EXPECT_LE(std::fabs(p.y), 0.5f + 1e-5f);
            } else {
                // Moved onto the quad's centre and top.
                const float cx = p.x < 2 ? 0.5f : 3.5f;
                EXPECT_LE(std::fabs(p.x - cx), 1 + 1e-5f);
                EXPECT_LE(std::fabs(p.z - 0.5f), 1 + 1e-5f);
            }
        }
        EXPECT_EQ(inQuads, 2 * model->nVertices);
        release(o);
    }
    // Nothing selected: nothing changes.
    CObject3D* o = quads();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    ReplaceQuadsByMeshOriented(o, model, 1, 1);
    EXPECT_EQ(o->nFaces, 5);
    EXPECT_EQ(o->Vertices[0].Stok.x, 0.0f);
    release(o);
    release(model);
}

TEST(QuadReplace, CornersInMappingOrder)
{
    CObject3D* o = quads();
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = f < 2 ? 5 : 0;
    o->SetF012();
    CVector p[4];
    CVector2 off;
    ASSERT_TRUE(QuadFromSelectedTag(o, 5, &p[0], &p[1], &p[2], &p[3], &off));
    // v below 0.5 first: the corners at z = 0, then those at z = 1.
    EXPECT_EQ(p[0].z, 0.0f);
    EXPECT_EQ(p[1].z, 0.0f);
    EXPECT_EQ(p[2].z, 1.0f);
    EXPECT_EQ(p[3].z, 1.0f);
    EXPECT_EQ(off.x, 0.0f);
    // Mapping in the tile [1, 2] of v: offset 1 and the same order.
    for (int v = 0; v < 4; v++) o->Vertices[v].Map.y += 1;
    ASSERT_TRUE(QuadFromSelectedTag(o, 5, &p[0], &p[1], &p[2], &p[3], &off));
    EXPECT_EQ(off.y, 1.0f);
    EXPECT_EQ(p[0].z, 0.0f);
    EXPECT_EQ(p[3].z, 1.0f);
    EXPECT_TRUE(fv(o, 0, 0));
    EXPECT_FALSE(fv(o, 0, 1));
    // The stored normal is (v2 - v0) x (v1 - v0): against (v1 - v0) x (v2 - v0) it fails.
    EXPECT_FALSE(normie(o, 0));
    o->Faces[0].Norm = vscale(o->Faces[0].Norm, -1);
    EXPECT_TRUE(normie(o, 0));
    release(o);
}

// A bar leaning 30 degrees from the vertical is turned until its long axis lies level.
TEST(QuadReplace, GroupsTurnedUpright)
{
    CObject3D* o = new CObject3D;
    o->Cube(0.2f, 4, 0.3f);
    CMatrix R;
    R.Id();
    R.RotationAngleVecteurDegre(vmake(0, 0, 1), 30);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vmulDir(o->Vertices[v].Stok, R);
    placed(o);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    OrientationVertical(o);
    // The long axis: the farthest pair of vertices.
    CVector axis = vmake(0, 0, 0);
    float far = 0;
    for (int a = 0; a < o->nVertices; a++)
        for (int b = a + 1; b < o->nVertices; b++)
            if (vdist2(o->Vertices[a].Stok, o->Vertices[b].Stok) > far) {
                far = vdist2(o->Vertices[a].Stok, o->Vertices[b].Stok);
                axis = vdirection(vsub(o->Vertices[a].Stok, o->Vertices[b].Stok));
            }
    EXPECT_NEAR(std::fabs(axis.y), 0.0f, 0.12f) << axis.x << " " << axis.y << " " << axis.z;
    EXPECT_EQ(o->Faces[0].tag2, 1) << "every face selected";
    EXPECT_EQ(o->Modified, 1);
    shapecheck::checkValid(o);
    release(o);
}
