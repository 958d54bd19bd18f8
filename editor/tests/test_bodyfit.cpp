// The rigged bodies built into the program and "Upload Male Fit;Upload Female Fit": the embedded
// scene read through the scene reader's memory redirection (both bodies with their shoulder
// nodes, every vertex bound, a walk cycle posing them without a NaN); the fit to a box outside
// face edit mode (the box's extents, then the shoulder width at 0.9 or 0.75 of the part above the
// shoulders), in face edit mode (uniform height, turn and move by the oriented box), two presses,
// and the refusals that leave the scene as it was.
#include "animation/bones/animclass.h"
#include "animation/bones/gaits.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/tests/bonekeyscheck.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scene/stream/myfile.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern const unsigned char FILE_biped_zor[];
extern const int SIZE_biped_zor;

namespace {

// A closed box of sizes (sx, sy, sz) about the origin.
CObject3D* BoxObject(float sx, float sy, float sz)
{
    CObject3D* o = new CObject3D;
    o->Cube(sx, sy, sz);
    o->Coo = o->Rot = vmake(0, 0, 0);
    return o;
}

CVector pivot(CTree* t, const char* name)
{
    CNode* n = nullptr;
    t->GetNodeByName(t->Root, &n, name);
    return n ? n->Pivot : vmake(NAN, NAN, NAN);
}

class BodyFit : public bonekeyscheck::BoneKeys {
protected:
    int world(CObject3D* o)
    {
        ZOR& z = Scene;
        z.WorldObjects[z.NbWorldObjects] = o;
        z.CurrentWorldObject = z.NbWorldObjects;
        return z.NbWorldObjects++;
    }
};

TEST(BuiltinBodies, BothRiggedWeightedAndWalking)
{
    std::unique_ptr<ZOR> t(new ZOR);
    std::unique_ptr<anim_class> keys(new anim_class);
    std::memset(static_cast<void*>(keys.get()), 0, sizeof *keys);
    t->AnimContainer = keys.get();
    SetZORTemporaryFile((char*)FILE_biped_zor, SIZE_biped_zor);
    const bool loaded = t->Load("/nowhere/data/biped.zor", 0x8A008);
    ClearZORTemporaryFile();
    ASSERT_TRUE(loaded);
    ASSERT_GE(t->NbWorldObjects, 2);
    for (int b = 0; b < 2; b++) {
        SCOPED_TRACE(b);
        CObject3D* o = t->WorldObjects[b];
        CTree* tree = t->WorldTrees[b];
        ASSERT_TRUE(o && tree && tree->Root);
        EXPECT_EQ(tree->Skinned, 1);
        const int N = tree->NbNodes();
        EXPECT_EQ(N, 17);
        for (const char* name : {"R_shoulder", "L_shoulder", "R_elbow", "L_hand", "R_knee", "head", "basin"})
            EXPECT_TRUE(std::isfinite(pivot(tree, name).x)) << name;
        ASSERT_GT(o->nVertices, 500);
        for (int v = 0; v < o->nVertices; v++) {
            const CVertex& x = o->Vertices[v];
            float sum = 0;
            for (int j = 0; j < 4; j++) {
                if (x.Weights[j] != 0) {
                    ASSERT_LT(x.Index[j], N) << v;
                }
                sum += x.Weights[j];
            }
            ASSERT_NEAR(sum, 1, 1e-5f) << v;
        }
        // A walk of 8 poses (keys 0 to 15), each key posing every vertex finitely.
        auto id = [&](const char* name) {
            CNode* n = nullptr;
            tree->GetNodeByName(tree->Root, &n, name);
            return n ? n->Id : -1;
        };
        ASSERT_EQ(DoFrameWalkRunJump(tree, 0, 0, 8, 3, 20, 5, id("L_elbow"), id("R_elbow"), id("L_knee"), id("R_knee")), 1);
        CVector lo0, hi0;
        Box(o, lo0, hi0);
        for (int k = 0; k < 16; k++) {
            tree->InterpolateKeys(k, k, 0);
            tree->MatrixPalette();
            for (int v = 0; v < o->nVertices; v++) {
                const CVertex& x = o->Vertices[v];
                const CVector p = vadd(vscale(vmulPoint(x.Stok, tree->Palette[x.Index[0]]), x.Weights[0]),
                                       vscale(vmulPoint(x.Stok, tree->Palette[x.Index[1]]), x.Weights[1]));
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << k << " " << v;
                ASSERT_LT(std::fabs(p.y), 4 * (hi0.y - lo0.y)) << k << " " << v;
            }
        }
    }
    ANIM_ReleaseTracks(keys.get());
    t->AnimContainer = nullptr;
    t->Clean();
}

// Outside face edit mode: the body takes the object's box, then the shoulders stand f times the
// width of the object's part above the right shoulder apart; placement copied; a press a body.
TEST_F(BodyFit, BoxFitOutsideFaceMode)
{
    struct Case {
        unsigned code;
        float f;
    } cases[] = {{44289, 0.9f}, {44290, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bonekeyscheck::ClearBones();
        const int b = world(BoxObject(2, 8, 1));
        Scene.WorldObjects[b]->Coo = vmake(3, -1, 2);
        Scene.WorldObjects[b]->Rot = vmake(0, 20, 0);
        command_wotree_misc(c.code);
        ASSERT_EQ(Scene.NbWorldObjects, 2);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(Scene.CurrentWorldObject, 1);
        CObject3D* o = Scene.WorldObjects[1];
        CTree* t = Scene.WorldTrees[1];
        ASSERT_TRUE(o && t);
        EXPECT_EQ(o->Coo.x, 3.0f);
        EXPECT_EQ(o->Coo.z, 2.0f);
        EXPECT_EQ(o->Rot.y, 20.0f);
        CVector lo, hi;
        Box(o, lo, hi);
        EXPECT_NEAR(hi.y - lo.y, 8, 1e-3f);
        EXPECT_NEAR(hi.z - lo.z, 1, 1e-3f);
        const CVector R = pivot(t, "R_shoulder"), L = pivot(t, "L_shoulder");
        ASSERT_GT(std::fabs(L.x - R.x), std::fabs(L.z - R.z));
        // The part of the box above the shoulders is the box's full width, 2.
        EXPECT_NEAR(std::fabs(L.x - R.x), 2 * c.f, 1e-3f);
        // The object fitted is left as it was.
        Box(Scene.WorldObjects[0], lo, hi);
        EXPECT_EQ(hi.y - lo.y, 8.0f);
    }
    // A second press adds a second body.
    Scene.CurrentWorldObject = 0;
    command_wotree_misc(44289);
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_TRUE(Scene.WorldTrees[2]);
}

// In face edit mode: uniform scale to the height, then x and z so the shoulders stand 0.6 of the
// box's longer half size apart; turned by the box's angle and moved by the face centroid and the
// box centre's height; face edit mode ends.
TEST_F(BodyFit, FaceModeFollowsTheOrientedBox)
{
    const int b = world(BoxObject(1, 8, 4));  // deeper than wide: the box's long axis is z
    Scene.WorldObjects[b]->Coo = vmake(0, 0, 0);
    // The half size the shoulders follow: the larger of the oriented box's first and third.
    CPOBGenerator g;
    CPOB* box = g.POBFrom2(Scene.WorldObjects[b], 0, 0);
    const float half = std::fmax(box->upper[0], box->upper[2]);
    delete box;
    EXPECT_NEAR(half, 2, 0.5f);
    Scene.FaceSelectionMode = 1;
    command_wotree_misc(44290);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    CObject3D* o = Scene.WorldObjects[1];
    CTree* t = Scene.WorldTrees[1];
    CVector lo, hi;
    Box(o, lo, hi);
    EXPECT_NEAR(hi.y - lo.y, 8, 1e-3f);
    const CVector R = pivot(t, "R_shoulder"), L = pivot(t, "L_shoulder");
    EXPECT_NEAR(std::sqrt(vdist2(R, L)), 0.6f * half, 1e-3f);  // shoulders level
    // Turned a quarter (either way, with the half turn the box's halves decide) onto the z axis.
    const float turn = std::fmod(std::fabs(o->Rot.y), 180.0f);
    EXPECT_NEAR(turn, 90.0f, 3.0f);
    EXPECT_NEAR(o->Coo.x, 0, 1e-4f);
    EXPECT_NEAR(o->Coo.z, 0, 1e-4f);
    // Without faces the body is added, the refusal said, face edit mode kept.
    bonekeyscheck::ClearBones();
    CObject3D* empty = new CObject3D;
    empty->Init(3, 0);
    std::memset(static_cast<void*>(empty->Vertices), 0, sizeof(CVertex) * 3);
    empty->Vertices[1].Stok = vmake(1, 2, 0);
    empty->Vertices[2].Stok = vmake(0, 4, 1);
    world(empty);
    Scene.FaceSelectionMode = 1;
    command_wotree_misc(44289);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
}

TEST_F(BodyFit, RefusalsLoadNothing)
{
    struct Case {
        int selection, added;
        CVector size;  // 0 in x: no current object
    } cases[] = {
        {1, 0, vmake(2, 8, 1)},
        {0, 1, vmake(2, 8, 1)},
        {0, 0, vmake(0, 0, 0)},
        {0, 0, vmake(2, 8, 0)},  // flat: no depth to scale to
        {0, 0, vmake(2, 0, 1)},  // no height
    };
    for (const Case& c : cases) {
        bonekeyscheck::ClearBones();
        if (c.size.y != 0 || c.size.x != 0) world(BoxObject(c.size.x, c.size.y, c.size.z));
        TOGGLE_SELECTION = c.selection;
        TOGGLE_ADDED = c.added;
        const int before = Scene.NbWorldObjects;
        command_wotree_misc(44289);
        TOGGLE_SELECTION = TOGGLE_ADDED = 0;
        EXPECT_EQ(Scene.NbWorldObjects, before);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
    }
}

}  // namespace
