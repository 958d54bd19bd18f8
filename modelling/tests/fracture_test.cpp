/*
 * Breaks closed solids into pieces with BrokenPieces and checks the result by volume, world box,
 * closed surface and byte equality, then runs the same break through the scene entry points. The
 * pass argument is the index of the last pass, so -1 cuts nothing, 0 gives two halves of a cube
 * and 1 gives four pieces. The source object outlives BrokenPieces, so a test releases both it and
 * the pieces, while the scene calls take the broken object out of the scene themselves. The worker
 * count, the scene and the iteration settings are globals shared between tests, which is why tests
 * set them on entry and put some back at the end.
 */
#include "cmake/test_paths.h"
#include "modelling/fracture.h"

#include "modelling/split.h"
#include "modelling/tests/modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mfix::release;

// Clearing after the release leaves no dangling pointers, so the same vector can be handed to the
// next BrokenPieces call.
void releaseAll(std::vector<CObject3D*>& v)
{
    for (CObject3D* o : v) release(o);
    v.clear();
}

// World box of a set of objects.
void worldBox(const std::vector<CObject3D*>& v, CVector& mn, CVector& mx)
{
    // The box starts inverted so the first vertex sets both corners; a set without vertices leaves
    // it inverted.
    mn.Init(1e7f, 1e7f, 1e7f);
    mx.Init(-1e7f, -1e7f, -1e7f);
    for (CObject3D* o : v) {
        // Calc is read as the world position, so it has to be refreshed from the object's current
        // placement first.
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            mn.Init(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
            mx.Init(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
        }
    }
}

// Index of the last pass, so LAST + 1 passes run: 3 allows up to 16 pieces, and sanitized builds
// stop at 2, up to 8.
const int LAST = KESTOMAR_SANITIZED ? 2 : 3;

}  // namespace

TEST(Fracture, PiecesFillTheSourcePlace)
{
    BrokenNBTH = 2;
    for (const mfix::Solid& s : mfix::solids()) {
        SCOPED_TRACE(s.name);
        CObject3D* o = s.make();
        // An offset and a turn on three axes make the checks below depend on the placement being
        // carried into the pieces.
        o->Coo.Init(4, -2, 1);
        o->Rot.Init(15, 40, -20);
        std::strcpy(o->Name, "SOURCE");
        o->Status = 1;
        const double v = mfix::worldVolume(o);
        std::vector<CObject3D*> src = {o};
        CVector smn, smx;
        worldBox(src, smn, smx);
        std::vector<CObject3D*> pieces;
        ASSERT_TRUE(BrokenPieces(o, LAST, 0, pieces));
        // With LAST = 3 the accepted count is 8 to 16: a cut may yield fewer than two parts, but
        // no more than half of the full count may be missing.
        EXPECT_GE((int)pieces.size(), (1 << (LAST + 1)) / 2);
        EXPECT_LE((int)pieces.size(), 1 << (LAST + 1));
        double sum = 0;
        for (CObject3D* p : pieces) {
            mfix::valid(p, false);
            EXPECT_EQ(mfix::openEdgesSplit(p, 1e-4f), 0);
            EXPECT_STREQ(p->Name, "SOURCE");
            EXPECT_EQ(p->Status, 1);
            EXPECT_EQ(p->Rot.x, 0);
            const double pv = mfix::worldVolume(p);
            // The product is positive only when piece and source volumes share a sign, so a piece
            // turned inside out fails whichever way the source is wound.
            EXPECT_GT(pv * v, 0);
            sum += pv;
        }
        // The tolerance is a thousandth of the source volume; together with the box comparison it
        // catches lost, doubled or displaced parts.
        EXPECT_NEAR(sum, v, 1e-3 * std::fabs(v));
        CVector mn, mx;
        worldBox(pieces, mn, mx);
        EXPECT_NEAR(mn.x, smn.x, 1e-3);
        EXPECT_NEAR(mn.y, smn.y, 1e-3);
        EXPECT_NEAR(mn.z, smn.z, 1e-3);
        EXPECT_NEAR(mx.x, smx.x, 1e-3);
        EXPECT_NEAR(mx.y, smx.y, 1e-3);
        EXPECT_NEAR(mx.z, smx.z, 1e-3);
        releaseAll(pieces);
        release(o);
    }
}

// The first worker count supplies the reference and the later ones must match it in piece order,
// vertex positions, face indices and Coo. Comparing bytes is stricter than comparing floats: even
// 0 and -0 would differ.
TEST(Fracture, SameBytesForAnyWorkerCount)
{
    CObject3D* o = mfix::sphere(1, 12);
    std::vector<std::vector<char>> reference;
    for (int workers : {1, 2, 8}) {
        BrokenNBTH = workers;
        std::vector<CObject3D*> pieces;
        ASSERT_TRUE(BrokenPieces(o, LAST, 0, pieces));
        std::vector<std::vector<char>> bytes;
        for (CObject3D* p : pieces) {
            std::vector<char> b;
            for (int i = 0; i < p->nVertices; i++) {
                const char* s = reinterpret_cast<const char*>(&p->Vertices[i].Stok);
                b.insert(b.end(), s, s + sizeof(CVector));
            }
            for (int j = 0; j < p->nFaces; j++) {
                // The indices are copied out so that other CFace fields and any padding stay out
                // of the comparison.
                const int f[3] = {p->Faces[j].v0, p->Faces[j].v1, p->Faces[j].v2};
                const char* s = reinterpret_cast<const char*>(f);
                b.insert(b.end(), s, s + sizeof f);
            }
            const char* c = reinterpret_cast<const char*>(&p->Coo);
            b.insert(b.end(), c, c + sizeof(CVector));
            bytes.push_back(b);
        }
        if (reference.empty())
            reference = bytes;
        else
            EXPECT_TRUE(bytes == reference) << workers << " workers";
        releaseAll(pieces);
    }
    BrokenNBTH = 2;
    release(o);
}

TEST(Fracture, IterationLimitsAndHelpers)
{
    BrokenNBTH = 2;
    CObject3D* o = mfix::cube();
    std::vector<CObject3D*> pieces;
    // A last pass of 11 is refused before anything is added to the output.
    EXPECT_FALSE(BrokenPieces(o, 11, 0, pieces));
    EXPECT_TRUE(pieces.empty());
    // No pass: one piece, the cleaned copy at the source's place.
    ASSERT_TRUE(BrokenPieces(o, -1, 0, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(mfix::worldVolume(pieces[0]), 1.0, 1e-4);
    releaseAll(pieces);
    // One pass on the calling thread: two halves.
    ASSERT_TRUE(BrokenPieces(o, 0, 0, pieces));
    EXPECT_EQ(pieces.size(), 2u);
    releaseAll(pieces);
    CObject3D* empty = new CObject3D;
    EXPECT_FALSE(BrokenPieces(empty, 3, 0, pieces));
    release(empty);

    // Faces all larger than a quarter of the box diagonal: the face with the largest shortest edge.
    const int f = GetLargerFace(o, 67, 25, 0, 1.0f);
    EXPECT_GE(f, 0);
    EXPECT_LT(f, o->nFaces);
    // A box centred on the origin is not turned.
    CMatrix m = UnsetFrom(o);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    release(o);
}

TEST(Fracture, SceneReplacesTheObject)
{
    BrokenNBTH = 2;
    TOGGLE_SELECTION = 0;
    CObject3D* a = mfix::cube();
    std::strcpy(a->Name, "BROKEN");
    a->Status = 1;
    CObject3D* last = mfix::sphere();
    std::strcpy(last->Name, "LAST");
    Scene.WorldObjects[0] = a;
    Scene.WorldObjects[1] = last;
    Scene.NbWorldObjects = 2;
    WorldObjectSelected[0] = 0;
    WorldObjectSelected[1] = 0;
    SimiliVoronoiIterations = 1;
    // The log is emptied first so that entry 0 below comes from this call.
    ClearEditorServiceLog();
    SimiliVoronoi(&Scene, 0);
    ASSERT_FALSE(EditorServiceLog().empty());
    EXPECT_EQ(EditorServiceLog()[0], "macro BROKE 0 1");
    // The last object took the broken one's slot; four pieces follow, selection state 2.
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "LAST");
    // Two objects, less the broken one, plus four pieces from passes 0 and 1 make 5.
    EXPECT_EQ(Scene.NbWorldObjects, 5);
    for (int i = 1; i < Scene.NbWorldObjects; i++) {
        EXPECT_STREQ(Scene.WorldObjects[i]->Name, "BROKEN");
        EXPECT_EQ(WorldObjectSelected[i], 2);
    }
    // Patch mode: the pieces of the cube sit at the centres of the faces of the tessellated
    // patch, which must be another object.
    CObject3D* c = mfix::cube();
    Scene.WorldObjects[Scene.NbWorldObjects++] = c;
    // The object to break is the cube just appended, at index 5, and the patch is the sphere now
    // in slot 0.
    SimiliVoronoiPatchBroke = Scene.NbWorldObjects - 1;
    SimiliVoronoiPatch = 0;
    SimiliVoronoiIterations = 0;
    const int before = Scene.NbWorldObjects;
    fnSimiliVoronoi(&Scene, 0);
    // Six objects, less the cube, plus the two halves of a single pass make 7.
    EXPECT_EQ(Scene.NbWorldObjects, before - 1 + 2);
    EXPECT_EQ(SimiliVoronoiPatch, -1);
    EXPECT_EQ(SimiliVoronoiPatchBroke, -1);
    // Scene is global, so its slots and selection states are emptied here, or later tests would
    // meet released objects.
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        release(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
        WorldObjectSelected[i] = 0;
    }
    Scene.NbWorldObjects = 0;
    SimiliVoronoiIterations = 3;
}
