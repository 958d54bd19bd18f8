// Merging into another frame, wrap-around moves, grid snapping.
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/merging.h"
#include "core/framestate.h"
#include "scene/zor.h"

#include <cstring>

#include <random>

using namespace mfix;

// Appends a source to a target with a different position and rotation, then compares each appended
// vertex with the world place it had before the call.
TEST(Merging, AddCalcKeepsWorldPlaces)
{
    std::mt19937 rng(5);
    // Gives a value from -a to a in steps of a / 1000: a remainder of 0 gives -a, 1000 gives 0 and
    // 2000 gives a.
    auto u = [&](float a) { return a * ((float)(rng() % 2001) / 1000.0f - 1.0f); };
    for (int r = 0; r < 20; r++) {
        CObject3D* t = cube(1);
        CObject3D* s = r % 2 ? sphere(0.5f, 8) : cube(0.7f);
        t->Coo.Init(u(5), u(5), u(5));
        t->Rot.Init(u(180), u(180), u(180));
        // Round 0 puts the target's frame on the world's, so the source's rewritten Stok can be
        // compared directly with its old world positions.
        if (r == 0) {
            t->Coo.Init(0, 0, 0);
            t->Rot.Init(0, 0, 0);
        }
        s->Coo.Init(u(5), u(5), u(5));
        s->Rot.Init(u(180), u(180), u(180));
        s->Calculate();
        // World positions and volume are taken before the call, because AddCalc changes the
        // source's own Stok.
        std::vector<CVector> world;
        for (int i = 0; i < s->nVertices; i++) world.push_back(s->Vertices[i].Calc);
        const int nv = t->nVertices, nf = t->nFaces;
        const double vol = worldVolume(s);
        AddCalc(t, s);
        ASSERT_EQ(t->nVertices, nv + s->nVertices);
        ASSERT_EQ(t->nFaces, nf + s->nFaces);
        // Calc has to be refreshed from Stok and the target's frame before world places are
        // compared. The source's vertices follow the old ones in their own order, from index nv
        // on.
        t->Calculate();
        for (int i = 0; i < s->nVertices; i++) {
            EXPECT_NEAR(t->Vertices[nv + i].Calc.x, world[(size_t)i].x, 1e-3f);
            EXPECT_NEAR(t->Vertices[nv + i].Calc.y, world[(size_t)i].y, 1e-3f);
            EXPECT_NEAR(t->Vertices[nv + i].Calc.z, world[(size_t)i].z, 1e-3f);
            if (r == 0) {
                EXPECT_NEAR(s->Vertices[i].Stok.x, world[(size_t)i].x, 1e-5f);
            }
        }
        valid(t);
        // The target cube of side 1 gives the 1.0, and a move between rigid frames leaves the
        // source's volume as it was.
        EXPECT_NEAR(volume(t), 1.0 + vol, 1e-3);
        release(t);
        release(s);
    }
}

TEST(Merging, WarpAndMagnet)
{
    struct Case {
        int type;
        CVector pos;
        bool moved;
        CVector after;
    };
    CVector a = vmake(-100, 0, -50), b = vmake(100, 0, 50);
    // With radius 1, an object at x = 99.5 reaches 100.5, past the limit of 100, and moves by the
    // width of 200 to -100.5. At 98 it reaches only 99 and stays. Types 0 and 1 are the high and
    // low x sides, 2 and 3 the same for z, and type 4 moves nothing.
    for (const Case& c : std::vector<Case>{{0, vmake(99.5f, 0, 0), true, vmake(-100.5f, 0, 0)},
                                           {0, vmake(98, 0, 0), false, vmake(98, 0, 0)},
                                           {1, vmake(-99.5f, 0, 0), true, vmake(100.5f, 0, 0)},
                                           {2, vmake(0, 0, 49.5f), true, vmake(0, 0, -50.5f)},
                                           {3, vmake(0, 0, -49.5f), true, vmake(0, 0, 50.5f)},
                                           {4, vmake(99.5f, 0, 0), false, vmake(99.5f, 0, 0)}}) {
        CObject3D o;
        o.Coo = c.pos;
        o.Radius = 1;
        EXPECT_EQ(XZWarpObject(&o, a, b, c.type), c.moved) << c.type;
        EXPECT_NEAR(vsub(o.Coo, c.after).Norme(), 0, 1e-4f) << c.type;
    }
    CVector p = vmake(1.3f, -1.3f, 0.2f);
    // Snapping cuts towards zero instead of rounding: 1.3 / 0.5 = 2.6 becomes 2 steps, so 1.0, and
    // -1.3 becomes -1.0 where rounding down would give -1.5.
    CVector m = Magnet(p, 0.5f);
    EXPECT_EQ(m.x, 1.0f);
    EXPECT_EQ(m.y, -1.0f);
    EXPECT_EQ(m.z, 0.0f);
    CVector huge = vmake(1e30f, -1e30f, 0);
    m = Magnet(huge, 0.5f);  // saturates instead of overflowing the integer
    EXPECT_GT(m.x, 0);
    EXPECT_LT(m.y, 0);
}

TEST(Merging, DoubleSelectionKeepsTheMaskedIndices)
{
    CObject3D* o = cube(1);
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    auto selectAll = [&] {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = 1;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 1;
    };
    auto count = [&](bool faces) {
        int n = 0;
        if (faces)
            for (int j = 0; j < o->nFaces; j++) n += o->Faces[j].tag2 != 0;
        else
            for (int i = 0; i < o->nVertices; i++) n += o->Vertices[i].tag2 != 0;
        return n;
    };
    std::memset(tag_faces_selected, 0, sizeof tag_faces_selected);
    // One mask serves both vertices and faces, by index.
    tag_faces_selected[1] = tag_faces_selected[3] = 1;
    // -1: every index stays selected; 2: only the masked indices 1 and 3.
    struct Case {
        int on, vertexMode, faceMode, vertices, faces;
    };
    // With the option off nothing is filtered, even with both modes on; with it on, only the kinds
    // whose mode is on are cut down to two.
    for (const Case& c : {Case{0, 1, 1, -1, -1}, Case{1, 1, 0, 2, -1}, Case{1, 0, 1, -1, 2}, Case{1, 1, 1, 2, 2},
                          Case{1, 0, 0, -1, -1}}) {
        // Each case starts from a full selection, since the previous call may have cleared tags.
        selectAll();
        DOUBLE_SELECTION = c.on;
        Scene.VertexSelection = c.vertexMode;
        Scene.FaceSelectionMode = c.faceMode;
        DoubleSelection();
        EXPECT_EQ(count(false), c.vertices < 0 ? o->nVertices : c.vertices);
        EXPECT_EQ(count(true), c.faces < 0 ? o->nFaces : c.faces);
    }
    // A current index outside the array or on an empty slot does nothing.
    selectAll();
    // DOUBLE_SELECTION is still 1 from the last case, so with both modes on a valid index would
    // leave two faces; a full count proves the early exit.
    Scene.VertexSelection = Scene.FaceSelectionMode = 1;
    for (int current : {-1, 1, 9000}) {
        Scene.CurrentWorldObject = current;
        DoubleSelection();
        EXPECT_EQ(count(true), o->nFaces);
    }
    // These globals outlive the test, so the slot, modes and mask are reset before the cube is
    // released.
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.CurrentWorldObject = -1;
    Scene.VertexSelection = Scene.FaceSelectionMode = 0;
    DOUBLE_SELECTION = 0;
    std::memset(tag_faces_selected, 0, sizeof tag_faces_selected);
    release(o);
}
