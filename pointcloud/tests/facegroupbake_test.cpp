// Textures baked by planar face groups and for layered objects, and the bone star impostors the
// texture tools paint through the hook this library sets.
#include "pointcloud/facegroupbake.h"

#include "animation/bones/tree.h"
#include "bake_fixtures.h"
#include "core/framestate.h"
#include "modelling/atlastiles.h"
#include "pointcloud/colorref.h"
#include "pointcloud/hooks.h"
#include "textures/bonestars.h"
#include "textures/cloudhooks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The tests share the global texture slots and key table. Cleaning up in TearDown, which runs even
// when an ASSERT ends a test early, keeps slots and label mode from leaking into the next test.
class FaceGroupBake : public ::testing::Test {
protected:
    void TearDown() override
    {
        ReleaseSlots();
        TabKeys[329] = 0;
    }
};

ObjectPtr Cube()
{
    ObjectPtr c(new CObject3D());
    c->Cube(2, 2, 2);
    c->CalculateNormals(-1);
    return c;
}

// Two triangles over one edge (x axis), the second turned so that its normal's dot product with
// the first's is exactly `dot`.
ObjectPtr Hinge(float dot)
{
    ObjectPtr o(new CObject3D());
    o->Init(4, 2);
    // s and dot are the sine and cosine of one angle, so the normal (0, s, dot) has unit length:
    // dot = 0.985 gives s = 0.1726.
    const float s = std::sqrt(1 - dot * dot);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(1, 0, 0);
    o->Vertices[2].Stok.Init(0, 1, 0);
    o->Vertices[3].Stok.Init(0, -dot, -s);
    o->Faces[0].Init(0, 1, 2);
    // The shared edge is listed as 1, 0 here and as 0, 1 in the first face, so both triangles have
    // consistent winding.
    o->Faces[1].Init(1, 0, 3);
    o->SetFaces();
    // Written by hand after SetFaces instead of being computed: (0, 0, 1) times (0, s, dot) is
    // then exactly dot, with no rounding to blur a threshold test.
    o->Faces[0].Norm.Init(0, 0, 1);
    o->Faces[1].Norm.Init(0, s, dot);
    return o;
}

// Sums the flags, which gives a count as long as each is 0 or 1. Tests compare it before and after
// a bake to see how many slots were taken.
int UsedSlots()
{
    int n = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) n += Scene.Textures[s].used;
    return n;
}

}  // namespace

TEST_F(FaceGroupBake, CubeSidesAreGroupsOf68Texels)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr c = Cube();
    ObjectPtr ref = SphericallyMapped(c.get(), slot);
    ObjectPtr target = Cube();
    const int s = GenerateTextureFromVerticesColorRefTotalBake(target.get(), ref.get(), 128);
    ASSERT_GE(s, 0);
    ASSERT_NE(s, slot);
    // Set by the bake, like texcoo below; both describe the latest bake, so read them before
    // starting another.
    EXPECT_EQ(COLORREF_PATCHES, 6);
    const InfoTexture& a = Scene.Textures[s];
    for (int k = 0; k < 6; k++) {
        // su and sv are fractions of the atlas, so multiplying by its size gives texels: 68 texels
        // in an atlas 256 wide would be su = 0.265625. Rounding absorbs the float error.
        EXPECT_EQ((int)std::lround(texcoo[k].su * a.width), 68) << k;
        EXPECT_EQ((int)std::lround(texcoo[k].sv * a.height), 68) << k;
    }
    for (int f = 0; f < target->nFaces; f++) {
        EXPECT_EQ(target->Faces[f].nT, s);
        // Face tags number the groups from 1, so tag 1 belongs to texcoo[0].
        const TexCoo& t = texcoo[target->Faces[f].tag - 1];
        for (const CVertex* v : target->Faces[f].vp) {
            // The slack of 1e-5 allows for float error only; even in an atlas 2048 wide a texel
            // measures about 0.0005.
            EXPECT_GE(v->Map.x, t.u - 1e-5f);
            EXPECT_LE(v->Map.x, t.u + t.su + 1e-5f);
        }
    }
    EXPECT_EQ(UploadTextureDeferred.load(), s);
}

TEST_F(FaceGroupBake, GroupsSplitAtTheThresholdAndImagesStayWithin2048)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr c = Cube();
    ObjectPtr ref = SphericallyMapped(c.get(), slot);
    struct Case {
        float dot;
        int groups;
    } cases[] = {{0.985f, 2}, {0.9851f, 1}};
    // The two dots bracket the limit: 0.985 itself still splits the hinge into two groups, while
    // 0.9851 joins it into one.
    for (const Case& k : cases) {
        ObjectPtr h = Hinge(k.dot);
        ASSERT_GE(GenerateTextureFromVerticesColorRefTotalBake(h.get(), ref.get(), 64), 0);
        EXPECT_EQ(COLORREF_PATCHES, k.groups) << k.dot;
        ReleaseSlots();
        // ReleaseSlots also dropped the reference picture. It has to come back in the same slot,
        // because the faces of ref still name that number.
        ASSERT_EQ(PictureSlot(Picture("logo:")), slot);
    }
    // One flat group at a resolution far past the cap.
    ObjectPtr flat = Hinge(0.9999f);
    const int s = GenerateTextureFromVerticesColorRefTotalBake(flat.get(), ref.get(), 100000);
    ASSERT_GE(s, 0);
    // The limit is checked on the image of the single group, which texcoo[0] describes, not on the
    // atlas size.
    EXPECT_LE(std::lround(texcoo[0].su * Scene.Textures[s].width), 2048);
    EXPECT_LE(std::lround(texcoo[0].sv * Scene.Textures[s].height), 2048);
}

TEST_F(FaceGroupBake, RefusalsAndUnusableReferenceSlots)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr c = Cube();
    ObjectPtr ref = SphericallyMapped(c.get(), slot);
    const int used = UsedSlots();
    // Every group degenerate (all corners at one point): no image, no slot.
    ObjectPtr point(new CObject3D());
    point->Init(3, 1);
    for (int v = 0; v < 3; v++) point->Vertices[v].Stok.Init(1, 1, 1);
    point->Faces[0].Init(0, 1, 2);
    point->SetFaces();
    // A triangle without area gives no direction, so the normal is set by hand; the group then
    // lacks only an extent.
    point->Faces[0].Norm.Init(0, 0, 1);
    EXPECT_EQ(GenerateTextureFromVerticesColorRefTotalBake(point.get(), ref.get(), 128), -1);
    EXPECT_EQ(point->Faces[0].tag, -1);
    EXPECT_EQ(UsedSlots(), used);
    // No free slot: the target is left alone.
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    ObjectPtr target = Cube();
    // 9 is a marker: a bake that wrote to the faces before finding out that no slot is free would
    // overwrite it.
    for (int f = 0; f < target->nFaces; f++) target->Faces[f].nT = 9;
    EXPECT_EQ(GenerateTextureFromVerticesColorRefTotalBake(target.get(), ref.get(), 128), -1);
    for (int f = 0; f < target->nFaces; f++) EXPECT_EQ(target->Faces[f].nT, 9);
    // Undoes the forced flags, leaving just the reference slot in use; otherwise the next bake
    // would be refused as well.
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = s == slot;
    // Reference faces naming slots that hold nothing, or numbers outside the table, are not drawn.
    const short numbers[] = {-7, 1023, 300};
    for (int f = 0; f < ref->nFaces; f++) ref->Faces[f].nT = numbers[f % 3];
    const int s = GenerateTextureFromVerticesColorRefTotalBake(target.get(), ref.get(), 32);
    // The bake still succeeds and returns an atlas when no reference face can be drawn; the check
    // below finds each texel's alpha at 0.
    ASSERT_GE(s, 0);
    const InfoTexture& a = Scene.Textures[s];
    for (int t = 0; t < a.width * a.height; t++) EXPECT_EQ(a.pixels[4 * t + 3], 0) << t;  // nothing drawn
}

TEST_F(FaceGroupBake, LabelModeCopiesTheReferenceLabels)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr c = Cube();
    ObjectPtr ref = SphericallyMapped(c.get(), slot);
    for (int v = 0; v < ref->nVertices; v++) ref->Vertices[v].Index[0] = 0x1207;  // low byte 7
    ObjectPtr target = Cube();
    // Switches the bake to label mode, in which it writes to the target's vertices as well.
    TabKeys[329] = 1;
    ASSERT_GE(GenerateTextureFromVerticesColorRefTotalBake(target.get(), ref.get(), 64), 0);
    int labelled = 0;
    for (int v = 0; v < target->nVertices; v++) {
        const CVertex& x = target->Vertices[v];
        // The colour and Index[1] are expected on every vertex, whether or not a label was found
        // under it.
        EXPECT_EQ(x.Diffuse.r, 1);
        EXPECT_EQ(x.Diffuse.a, 0);
        EXPECT_EQ(x.Index[1], 0);
        labelled += x.Index[0] == 7;
    }
    // More than half is enough, so a few corners may miss the label without failing the test.
    EXPECT_GT(labelled, target->nVertices / 2);
}

// The labels under each corner: a flat target square of side 2 over a reference of two rectangles
// labelled 0x0111 (x < 0) and 0x0222 (x > 0), four units each way; only with the left Shift key.
TEST_F(FaceGroupBake, LabelModeTakesTheLowByteUnderEachCorner)
{
    // Builds one rectangle per entry of x, spanning that x range and -half to half in y. Each has
    // its own four vertices, so labels do not mix where two rectangles meet. labels needs one
    // entry per rectangle.
    auto quads = [](const std::vector<std::array<float, 2>>& x, std::vector<unsigned short> labels, float half) {
        ObjectPtr o(new CObject3D());
        const int n = (int)x.size();
        o->Init(4 * n, 2 * n);
        for (int q = 0; q < n; q++) {
            const float c[4][2] = {{x[q][0], -half}, {x[q][1], -half}, {x[q][1], half}, {x[q][0], half}};
            for (int k = 0; k < 4; k++) {
                CVertex& v = o->Vertices[4 * q + k];
                v.Stok.Init(c[k][0], c[k][1], 0);
                v.Map.Init(0.5f, 0.5f);
                v.Index[0] = labels[(size_t)q];
                // A starting colour that differs from what label mode writes (red 1, alpha 0), so
                // an untouched vertex can be told from a labelled one.
                v.Diffuse.Init(0.5f, 0.5f, 0.5f, 1);
            }
            o->Faces[2 * q].Init(4 * q, 4 * q + 1, 4 * q + 2);
            o->Faces[2 * q + 1].Init(4 * q, 4 * q + 2, 4 * q + 3);
        }
        o->SetFaces();
        o->CalculateNormals(-1);
        return o;
    };
    const int slot = PictureSlot(Picture("logo:"));
    // The second pass is the control: the same bake without the key must leave labels and colours
    // as they were.
    for (bool held : {true, false}) {
        ObjectPtr ref = quads({{-4, 0}, {0, 4}}, {0x0111, 0x0222}, 4);
        for (int f = 0; f < ref->nFaces; f++) ref->Faces[f].nT = (short)slot;
        // The corners lie at x = -1 and x = 1, away from the seam at x = 0, so each is over one
        // label only.
        ObjectPtr target = quads({{-1, 1}}, {77}, 1);
        TabKeys[329] = held;
        ASSERT_GE(GenerateTextureFromVerticesColorRefTotalBake(target.get(), ref.get(), 64), 0);
        for (int v = 0; v < target->nVertices; v++) {
            const CVertex& x = target->Vertices[v];
            // With the key, the corner at x = -1 takes 0x0111 & 0xFF = 0x11 and the one at x = 1
            // takes 0x22; without it 77 stays.
            const int label = held ? (x.Stok.x < 0 ? 0x11 : 0x22) : 77;
            EXPECT_EQ(x.Index[0], label) << held << " " << v;
            EXPECT_EQ(x.Diffuse.r, held ? 1 : 0.5f) << held;
            EXPECT_EQ(x.Diffuse.a, held ? 0 : 1) << held;
        }
    }
}

TEST_F(FaceGroupBake, LayeredObjectsTakeColourAndNormalAtlases)
{
    // A layer: one two-sided square at height 0; the reference a textured square there, facing up.
    const int slot = PictureSlot(Picture("logo:"));
    // Faces 2 and 3 repeat the first two with reversed corner order, so both sides exist over the
    // same four vertices.
    auto square = [](float half) {
        ObjectPtr o(new CObject3D());
        o->Init(4, 4);
        const float q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; k++) {
            o->Vertices[k].Stok.Init(half * q[k][0], 0, half * q[k][1]);
            o->Vertices[k].Map.Init(q[k][0] > 0 ? 1.0f : 0.0f, q[k][1] > 0 ? 1.0f : 0.0f);
        }
        o->Faces[0].Init(0, 1, 2);
        o->Faces[1].Init(0, 2, 3);
        o->Faces[2].Init(0, 2, 1);
        o->Faces[3].Init(0, 3, 2);
        o->SetFaces();
        o->CalculateNormals(-1);
        return o;
    };
    // Twice the size of the layer, so the reference extends past it on all sides.
    ObjectPtr ref = square(2);
    ref->nFaces = 2;  // one side
    for (int f = 0; f < 2; f++) {
        ref->Faces[f].nT = (short)slot;
        // Faces and vertices get their normals by hand so that they point up whatever the corner
        // order and the shared vertices gave; the normal atlas check below depends on it.
        ref->Faces[f].Norm.Init(0, 1, 0);
    }
    for (int v = 0; v < 4; v++) ref->Vertices[v].Norm.Init(0, 1, 0);
    ObjectPtr stack = square(1);
    EXPECT_EQ(GenerateTextureFromStackColorRefTotalBake(stack.get(), ref.get(), 64, 0, 0), -1);  // no layer
    const int used = UsedSlots();
    // The last argument selects the result: 0 returns the slot of a colour atlas, 1 that of a
    // normal atlas.
    const int colour = GenerateTextureFromStackColorRefTotalBake(stack.get(), ref.get(), 64, 8, 0);
    ASSERT_GE(colour, 0);
    EXPECT_EQ(UsedSlots(), used + 1);
    for (int f = 0; f < stack->nFaces; f++) EXPECT_EQ(stack->Faces[f].nT, colour);
    const int normals = GenerateTextureFromStackColorRefTotalBake(stack.get(), ref.get(), 64, 8, 1);
    ASSERT_GE(normals, 0);
    // The second call takes two slots, a new colour atlas and the normal atlas, while the first
    // colour atlas keeps its own: 1 + 2 = 3.
    EXPECT_EQ(UsedSlots(), used + 3);
    EXPECT_NE(stack->Faces[0].nT, normals);  // the faces use the colour atlas
    // The normal (0, 1, 0) as the colour (0.5, 1, 0.5).
    const InfoTexture& n = Scene.Textures[normals];
    int drawn = 0, up = 0;
    for (int t = 0; t < n.width * n.height; t++) {
        const unsigned char* p = n.pixels + (size_t)t * 4;
        if (p[3] == 0) continue;
        drawn++;
        // A component c is stored as (c + 1) / 2 * 255, cut to an integer: 0 gives 127.5 and so
        // 127, 1 gives 255.
        up += p[0] == 127 && p[1] == 255 && p[2] == 127;
    }
    // Without this check an empty atlas would pass the next one as 0 == 0.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(up, drawn);
    // Gives the object back the face count it was allocated with before its pointer releases it.
    ref->nFaces = 4;
}

TEST_F(FaceGroupBake, BoneStarImpostorsComeOutTextured)
{
    // Installs the function pointer through which the impostor code reaches the bake; the test
    // puts it back to null at the end.
    PointCloudHooks();
    ASSERT_NE(GenerateTextureFromVerticesColorRefTotal, nullptr);
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr c = Cube();
    // The scene holds raw pointers, so ownership leaves the smart pointer here and the loop at the
    // end deletes the body.
    CObject3D* body = SphericallyMapped(c.get(), slot).release();
    // Index 0 matches the tree's single node and its palette of one matrix.
    for (int v = 0; v < body->nVertices; v++) body->Vertices[v].Index[0] = 0;
    std::strcpy(body->Name, "BODY");
    Scene.WorldObjects[0] = body;
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->Root = new CNode(nullptr, 0);
    tree->Palette = new CMatrix[1];
    Scene.WorldTrees[0] = tree;
    Scene.NbWorldObjects = 1;
    const int i = StarImpostorBonesTexture(0, body, 128);
    ASSERT_EQ(i, 1);
    CObject3D* imp = Scene.WorldObjects[1];
    const int s = imp->Faces[0].nT;
    // A slot other than the body's shows that the impostor got a texture of its own.
    EXPECT_NE(s, slot);
    ASSERT_GE(s, 0);
    ASSERT_LT(s, SCENE_TEXTURES);
    EXPECT_NE(Scene.Textures[s].pixels, nullptr);
    for (int f = 0; f < imp->nFaces; f++) EXPECT_EQ(imp->Faces[f].nT, s);
    // Entry 0 is the body, entry 1 the impostor. The pointers are cleared because the scene
    // outlives the test.
    for (int k = 0; k < 2; k++) {
        ObjectDeleter()(Scene.WorldObjects[k]);
        Scene.WorldObjects[k] = nullptr;
        if (Scene.WorldTrees[k]) {
            Scene.WorldTrees[k]->Free();
            delete[] Scene.WorldTrees[k]->Palette;
            delete[] Scene.WorldTrees[k]->Reference;
            delete Scene.WorldTrees[k];
            Scene.WorldTrees[k] = nullptr;
        }
    }
    Scene.NbWorldObjects = 0;
    GenerateTextureFromVerticesColorRefTotal = nullptr;
}
