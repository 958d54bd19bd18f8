// Oriented-box display, alignment, fitting and stretching.
#include "modelfixtures.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "modelling/mapping.h"
#include "modelling/orientedboxes.h"
#include "modelling/pointcloudhooks.h"
#include "render/vertexbuffer.h"

#include <cmath>
#include <set>

using namespace mfix;

namespace {

CPOB* unitBox()
{
    CPOB* b = new CPOB;
    b->InitCube(2, 4, 6);
    b->centre.Init(1, 0, 0);
    return b;
}

// Half extents of the object's local box, sorted.
std::vector<float> extentsSorted(CObject3D* o)
{
    CVector lo, hi;
    StokBox(o, lo, hi);
    std::vector<float> e = {0.5f * (hi.x - lo.x), 0.5f * (hi.y - lo.y), 0.5f * (hi.z - lo.z)};
    std::sort(e.begin(), e.end());
    return e;
}

// A box 1 x 2 x 4 turned by some angles about its centre (3, 1, 0).
CObject3D* turnedBox()
{
    CObject3D* b = new CObject3D;
    b->Cube(1, 2, 4);
    CMatrix M;
    M.Id();
    M.RotationDegre(25, 40, 10);
    M.Translation(3, 1, 0);
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].Stok = vmulPoint(b->Vertices[i].Stok, M);
    b->CalculateNormals(-1);
    return placed(b);
}

}  // namespace

TEST(OrientedBoxes, DisplaySlots)
{
    EXPECT_EQ(UploadVertexBufferPOB, &BuildVertexBufferPOB) << "the box mappings reach the display slots";
    ClearMappingPOB();  // the mapping tests before this one showed their boxes
    CObject3D* o = cube();
    o->Coo.Init(5, 0, 0);
    CPOB* box = unitBox();
    BuildVertexBufferPOB(0, o, nullptr);
    EXPECT_EQ(vb_mapping_oriented[0], nullptr) << "no box: nothing";
    BuildVertexBufferPOB(0, o, box);
    BuildVertexBufferPOB(3, o, box);
    BuildVertexBufferPOB(3, o, box);  // again: one buffer
    BuildVertexBufferPOB(8, o, box);  // no such slot
    ASSERT_NE(vb_mapping_oriented[0], nullptr);
    ASSERT_NE(vb_mapping_oriented[3], nullptr);
    for (int s : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(vb_mapping_oriented[s], nullptr);
    CVertexBuffer* red = vb_mapping_oriented[0];
    CVertexBuffer* cyan = vb_mapping_oriented[3];
    EXPECT_EQ(red->nVertices, 24);
    EXPECT_EQ(red->nIndices, 36);
    for (int i = 0; i < 24; i++) {
        EXPECT_EQ(red->Colors[4 * i], 1.0f);
        EXPECT_EQ(red->Colors[4 * i + 1], 0.0f);
        EXPECT_EQ(red->Colors[4 * i + 3], 0.5f);
        EXPECT_EQ(cyan->Colors[4 * i], 0.0f);
        EXPECT_EQ(cyan->Colors[4 * i + 2], 1.0f);
        // Placed by the box (centre 1, half sizes 1, 2, 3) and the object (position 5).
        EXPECT_NEAR(std::fabs(red->Positions[3 * i] - 6), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(red->Positions[3 * i + 2]), 3.0f, 1e-5f);
    }
    ClearMappingPOB();
    for (CVertexBuffer* vb : vb_mapping_oriented) EXPECT_EQ(vb, nullptr);
    delete box;
    release(o);
}

TEST(OrientedBoxes, AlignToTheBoxOfTheSelection)
{
    CObject3D* b = turnedBox();
    UnsetFromOrientedBox(b);
    // The box of the turned object lies along the coordinate axes (the corners' spread of the
    // triangulated cube is not quite its edges', so its extents are not the cube's exactly).
    for (int j = 0; j < b->nFaces; j++) b->Faces[j].tag = 1;
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(b, 1, 0);
    for (const CVector& a : {box->axis1, box->axis2, box->axis3})
        EXPECT_NEAR(std::fmax(std::fabs(a.x), std::fmax(std::fabs(a.y), std::fabs(a.z))), 1.0f, 1e-4f);
    delete box;
    const std::vector<float> e = extentsSorted(b);
    EXPECT_LT(e[0], e[1]);
    EXPECT_LT(e[1], e[2]);
    EXPECT_LT(e[2], 2.1f);
    closed(b);
    // Already aligned: it stays (up to the axis order and signs).
    const std::vector<float> again = extentsSorted(b);
    UnsetFromOrientedBox(b);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(extentsSorted(b)[(size_t)k], again[(size_t)k], 1e-3f);
    release(b);

    // A tree turns along: a pivot on a corner stays on that corner.
    CObject3D* t = turnedBox();
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->Root = new CNode(nullptr, 0);
    tree->Root->Pivot = t->Vertices[2].Stok;
    UnsetFromOrientedBox(t, tree);
    EXPECT_LT(vdist2(tree->Root->Pivot, t->Vertices[2].Stok), 1e-8f);
    tree->Free();
    delete tree;
    release(t);

    // Faces selected: their box decides. Without faces and without point-cloud meshing: logged,
    // left as it is.
    CObject3D* cloud = new CObject3D;
    cloud->Init(3, 0);
    std::memset(static_cast<void*>(cloud->Vertices), 0, sizeof(CVertex) * 3);
    cloud->Vertices[1].Stok.Init(1, 1, 0);
    ClearEditorServiceLog();
    UnsetFromOrientedBox(cloud, nullptr);
    EXPECT_EQ(cloud->Vertices[1].Stok.x, 1.0f);
    EXPECT_EQ(EditorServiceLog().size(), 1u);
    UnsetFromOrientedBox(cloud);
    EXPECT_EQ(cloud->Vertices[1].Stok.y, 1.0f);
    ClearEditorServiceLog();
    release(cloud);
}

namespace {

CMatrix shift(CObject3D* a, CObject3D* b)
{
    a->Calculate();
    b->Calculate();
    CMatrix m;
    m.Id();
    m.Translation(0.05f, 0, 0);
    return m;
}

}  // namespace

TEST(OrientedBoxes, FitSelectedVerticesOntoAnother)
{
    CObject3D* a = sphere(1, 8);
    CObject3D* b = sphere(1, 8);
    a->Coo.Init(0.1f, 0, 0);
    b->Coo.Init(0, 0, 0);
    b->Rot.Init(0, 20, 0);
    for (int i = 0; i < a->nVertices; i++) a->Vertices[i].tag2 = a->Vertices[i].Stok.y > 0.2f;
    for (int i = 0; i < b->nVertices; i++) b->Vertices[i].tag2 = b->Vertices[i].Stok.y > 0.2f;
    b->Calculate();
    std::vector<CVector> bWorld;
    for (int i = 0; i < b->nVertices; i++) bWorld.push_back(b->Vertices[i].Calc);
    ClearEditorServiceLog();
    FitFromSelectedVertices(a, b);
    EXPECT_EQ(EditorServiceLog().size(), 1u) << "no scan registration: the identity, logged";
    a->Calculate();
    b->Calculate();
    for (int i = 0; i < a->nVertices; i++) {
        if (!a->Vertices[i].tag2) continue;
        float best = 1e30f;
        for (int k = 0; k < b->nVertices; k++)
            if (b->Vertices[k].tag2) best = std::fmin(best, vdist2(a->Vertices[i].Calc, b->Vertices[k].Calc));
        EXPECT_LT(best, 1e-8f) << i;
    }
    for (int i = 0; i < b->nVertices; i++) EXPECT_LT(vdist2(b->Vertices[i].Calc, bWorld[(size_t)i]), 1e-8f) << "B stays";
    // With the fit service the transform comes first; nothing selected: nothing at all.
    ICP_FIT_VERTICESSEL = shift;
    for (int i = 0; i < a->nVertices; i++) a->Vertices[i].tag2 = 0;
    const CVector before = a->Vertices[0].Stok;
    FitFromSelectedVertices(a, b);
    EXPECT_EQ(a->Vertices[0].Stok.x, before.x);
    ICP_FIT_VERTICESSEL = nullptr;
    ClearEditorServiceLog();
    release(a);
    release(b);
}

TEST(OrientedBoxes, StretchLevels)
{
    CObject3D* o = new CObject3D;
    const float ys[] = {-0.5f, 0.5f, 3.0f, 0.0f, -1.0f, 2.0f};
    o->Init(6, 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 6);
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok.Init((float)i, ys[i], 0);
    o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
    StretchDown(o);
    EXPECT_NEAR(o->Vertices[2].Stok.y, 3.91155f, 1e-4f);
    EXPECT_NEAR(o->Vertices[1].Stok.y, 0.55f, 1e-6f);
    EXPECT_EQ(o->Vertices[0].Stok.y, -0.5f);
    EXPECT_EQ(o->Vertices[3].Stok.y, 0.0f);
    EXPECT_EQ(o->Vertices[4].Stok.y, -1.0f);
    for (int i = 0; i < 6; i++) EXPECT_EQ(o->Vertices[i].tag2, 0) << "the selection is cleared";
    // Upwards, mirrored: the selection at 0.5 and -0.5 again, the lowest y -1 gives 2 levels.
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok.y = ys[i];
    o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
    StretchUp(o);
    // Two levels at 0 and -0.5.
    EXPECT_NEAR(o->Vertices[4].Stok.y, -1.16f, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Stok.y, -0.555f, 1e-6f);
    EXPECT_EQ(o->Vertices[2].Stok.y, 3.0f);
    // A selection at one height, or none: nothing moves, nothing becomes invalid.
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok.y = ys[i];
    o->Vertices[3].tag2 = o->Vertices[5].tag2 = 0;
    o->Vertices[0].tag2 = 1;
    StretchDown(o);
    StretchUp(o);
    for (int i = 0; i < 6; i++) EXPECT_EQ(o->Vertices[i].Stok.y, ys[i]);
    release(o);
}
