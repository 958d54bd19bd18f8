// Tiling face regions with bent copies of a reference object, and the bend binding under it.
#include "modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/vecops.h"
#include "modelling/autopatch.h"
#include "modelling/bendbinding.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "scene/zor.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace mfix;

namespace {

std::vector<std::string> infos;
void keepInfo(const char* text) { infos.push_back(text); }

// A quad of two triangles centred on c, half sizes hx along X and hz along Z, facing n.
CObject3D* quad(CVector c, CVector X, CVector Z, float hx, float hz, CVector n)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++)
        o->Vertices[i].Stok = vadd(c, vadd(vscale(X, s[i][0] * hx), vscale(Z, s[i][1] * hz)));
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->SetFaces();
    o->CalculateNormals(-1);
    placed(o);
    if (vdot(o->Faces[0].NormCalc, n) < 0) {
        o->InverseOrientation();
        o->CalculateNormals(-1);
        o->Calculate();
    }
    return o;
}

// The tile: a sphere of diameter 1 flattened to a height of 0.2 (local y in -0.1 .. 0.1).
CObject3D* tile()
{
    CObject3D* o = sphere(0.5f, 16);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.y *= 0.2f;
    o->CalculateNormals(-1);
    return placed(o);
}

// The frame the tools measure a region in, for a region normal N.
void frameOf(CVector N, float facing, CVector& X, CVector& Z)
{
    CMatrix F;
    F.Id();
    F.Orientation_y(vmake(0, 0, 0), vscale(N, -facing));
    X = F.row(0);
    Z = F.row(2);
}

class AutoPatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearAdded();
        infos.clear();
        savedInfo = POK_INFO;
        POK_INFO = keepInfo;
        POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        MODECUT = 0;
        TabKeys[329] = 0;
        RADIUS_IMPOSTORS_PATCHSILLY = 1;
        ANGLE_IMPOSTORS_PATCH = ANGLE_IMPOSTORS_PATCH2 = 0;
    }
    void TearDown() override
    {
        clearAdded();
        POK_INFO = savedInfo;
        ReplicateAdded = nullptr;
        POZADDED_SINGLE = 0;
        POZADDED_SINGLE_START = -666;
        TabKeys[329] = 0;
    }
    static void clearAdded()
    {
        for (int i = 0; i < Scene.NbAddedObjects; i++) {
            release(Scene.AddedObjects[i]);
            Scene.AddedObjects[i] = nullptr;
        }
        Scene.NbAddedObjects = 0;
    }
    // Every stored copy is a valid mesh with faces.
    static void checkCopies()
    {
        for (int i = 0; i < Scene.NbAddedObjects; i++) {
            CObject3D* o = Scene.AddedObjects[i];
            ASSERT_NE(o, nullptr);
            EXPECT_GT(o->nFaces, 0);
            EXPECT_STREQ(o->Name, "SINGLE");
            EXPECT_EQ(o->nKeys, 0);
            shapecheck::checkValid(o);
        }
    }
    void (*savedInfo)(const char*) = nullptr;
};

}  // namespace

TEST(BendBinding, WeightsFollowTheBorderEdges)
{
    // Region: the floor square [-1, 1] x [-1, 1] at y = 0 facing up (-y); the copy stands above it.
    const CVector up = vmake(0, -1, 0);
    CObject3D* target = quad(vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), 1, 1, up);
    for (int j = 0; j < target->nFaces; j++) target->Faces[j].tag = 3;
    CObject3D* copy = new CObject3D;
    copy->Init(4, 0);
    std::memset(static_cast<void*>(copy->Vertices), 0, sizeof(CVertex) * 4);
    const CVector points[4] = {{0, -0.5f, 0},        // inside: unbound
                               {3, -0.5f, 0},        // far beyond x = 1: half bent
                               {1.05f, -0.5f, 0},    // just beyond x = 1: lightly bent
                               {1.5f, -0.5f, 1.5f}};  // beyond a corner: two edges
    for (int i = 0; i < 4; i++) copy->Vertices[i].Calc = points[i];
    EFCBOSF = 0.5f;
    EXPECT_EQ(EdgesForCutByObjSelectedFacesTag(copy, target, 3), 4);  // the diagonal is inside
    const CVertex* v = copy->Vertices;
    EXPECT_EQ(v[0].tag, 1);
    EXPECT_FLOAT_EQ(v[0].Weights[0], 1.0f);
    EXPECT_EQ(v[1].tag, 2);
    EXPECT_FLOAT_EQ(v[1].Weights[0], 0.5f);
    EXPECT_GT(v[1].Index[1], 0);
    EXPECT_EQ(v[2].tag, 2);
    EXPECT_NEAR(v[2].Weights[0], 1.0f / 1.1f, 1e-5f);
    EXPECT_EQ(v[3].tag, 3);
    EXPECT_NEAR(v[3].Weights[0], 1.0f / 3.0f, 1e-5f);
    for (int i = 0; i < 4; i++) {
        float sum = 0;
        for (float w : v[i].Weights) sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }
    // Entry 0 stays the identity; the edge x = 1 folds a point beyond it down, behind the floor
    // (larger y), turning about the edge line.
    const CMatrix& E = EFQMs[v[1].Index[1]];
    const CVector q = vmulPoint(vmake(2, 0, 0), E);
    EXPECT_GT(q.y, 0.5f);
    EXPECT_NEAR(std::sqrt(vdist2(q, vmake(1, 0, 0))), 1.0f, 1e-4f);
    EXPECT_NEAR(vdist2(vmulPoint(vmake(1, 0, 0.3f), E), vmake(1, 0, 0.3f)), 0.0f, 1e-8f);
    EXPECT_EQ(vdist2(vmulPoint(vmake(5, 6, 7), EFQMs[0]), vmake(5, 6, 7)), 0.0f);
    // No face with the tag: no edge, every vertex unbound.
    EXPECT_EQ(EdgesForCutByObjSelectedFacesTag(copy, target, 4), 0);
    EXPECT_EQ(copy->Vertices[1].tag, 1);
    release(copy);
    release(target);
}

TEST_F(AutoPatch, FiveCopiesInARow)
{
    CObject3D* ref = tile();
    CVector mn, mx;
    Box(ref, mn, mx);
    const float sizeX = mx.x - mn.x;
    const CVector up = vmake(0, -1, 0);
    CVector X, Z;
    frameOf(up, 1, X, Z);
    // 2 sizeX long along the frame's x axis, 0.6 wide (under sizeZ / 1.3).
    CObject3D* target = quad(vmake(0, 0, 0), X, Z, sizeX, 0.3f, up);
    ReplicateAdded = ref;
    AutoPatchSillyReplicate(ref, target, 1);
    ASSERT_EQ(Scene.NbAddedObjects, 5);
    checkCopies();
    // In a row along the frame's x axis, the middle three 0.5 x sizeX apart.
    std::vector<float> along;
    for (int i = 0; i < 5; i++) {
        const CVector c = Scene.AddedObjects[i]->Coo;
        along.push_back(vdot(c, X));
        EXPECT_NEAR(vdot(c, Z), 0.0f, 0.01f);
    }
    for (int i = 0; i + 1 < 5; i++) EXPECT_LT(along[(size_t)i], along[(size_t)i + 1]);
    EXPECT_NEAR(along[2], 0.0f, 0.01f);
    EXPECT_NEAR(along[3] - along[2], 0.5f * sizeX, 0.01f);
    EXPECT_NEAR(along[2] - along[1], 0.5f * sizeX, 0.01f);
    // The copies stand on the upper side of the floor (smaller y).
    for (int i = 0; i < 5; i++) EXPECT_LT(Scene.AddedObjects[i]->Coo.y, 0.0f);
    // The target keeps its region number in the face tags and the region as its selection.
    for (int j = 0; j < target->nFaces; j++) {
        EXPECT_EQ(target->Faces[j].tag, 1);
        EXPECT_EQ(target->Faces[j].tag2, 1);
    }
    EXPECT_NEAR(EFCBOSF, 0.7f * 0.1f, 1e-4f);

    // Grouped: the five copies go into one "SINGLE" object.
    clearAdded();
    POZADDED_SINGLE = 1;
    for (int j = 0; j < target->nFaces; j++) target->Faces[j].tag2 = 0;
    AutoPatchSillyReplicate(ref, target, 1);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    checkCopies();
    release(target);
    release(ref);
}

TEST_F(AutoPatch, RegionsSelectionAndGroups)
{
    CObject3D* ref = tile();
    ReplicateAdded = ref;
    // A small region: one copy at the mean of its face centres.
    const CVector up = vmake(0, -1, 0);
    CObject3D* small = quad(vmake(0.2f, 0, 0.1f), vmake(1, 0, 0), vmake(0, 0, 1), 0.3f, 0.3f, up);
    AutoPatchSillyReplicate(ref, small, 1);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    checkCopies();
    EXPECT_NEAR(Pointer.x, 0.2f, 1e-5f);
    EXPECT_NEAR(Pointer.z, 0.1f, 1e-5f);
    // Left Shift: the origin on the face and the shorter falloff.
    TabKeys[329] = 1;
    AutoPatchSillyReplicate(ref, small, 1);
    EXPECT_NEAR(EFCBOSF, 0.3f * 0.1f, 1e-4f);
    TabKeys[329] = 0;
    clearAdded();

    // A box of side 0.7 (under the tile): six regions, one copy each; with three sides selected only
    // those three.
    CObject3D* box = cube(0.7f);
    if (volume(box) < 0) box->InverseOrientation();
    box->CalculateNormals(-1);
    box->Calculate();
    for (int single : {0, 1}) {
        clearAdded();
        POZADDED_SINGLE = single;
        for (int j = 0; j < box->nFaces; j++) box->Faces[j].tag2 = 0;
        AutoPatchSillyReplicate(ref, box, 1);
        const int all = Scene.NbAddedObjects;
        EXPECT_EQ(all, 6);  // one copy per side, in both modes
        checkCopies();
        clearAdded();
        // Select the triangles of three sides (by their normals).
        const CVector picks[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
        for (int j = 0; j < box->nFaces; j++) {
            box->Faces[j].tag2 = 0;
            for (const CVector& p : picks)
                if (vdot(box->Faces[j].NormCalc, p) > 0.99f) box->Faces[j].tag2 = 1;
        }
        AutoPatchSillyReplicate(ref, box, 1);
        EXPECT_EQ(Scene.NbAddedObjects, 3) << single;
        checkCopies();
        // The unselected faces were left out; the last region covered is the selection now.
        for (int j = 0; j < box->nFaces; j++) {
            bool picked = false;
            for (const CVector& p : picks) picked = picked || vdot(box->Faces[j].NormCalc, p) > 0.99f;
            if (!picked) {
                EXPECT_EQ(box->Faces[j].tag, -666);
                EXPECT_EQ(box->Faces[j].tag2, 0);
            }
        }
    }
    // Grouped with a larger side: three regions of several copies each give three objects.
    CObject3D* big = cube(2.0f);
    if (volume(big) < 0) big->InverseOrientation();
    big->CalculateNormals(-1);
    big->Calculate();
    for (int j = 0; j < big->nFaces; j++) big->Faces[j].tag2 = big->Faces[j].NormCalc.y > 0.99f ||
                                                                  big->Faces[j].NormCalc.x > 0.99f ||
                                                                  big->Faces[j].NormCalc.z > 0.99f;
    clearAdded();
    POZADDED_SINGLE = 1;
    AutoPatchSillyReplicate(ref, big, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 3);
    checkCopies();
    clearAdded();
    POZADDED_SINGLE = 0;
    for (int j = 0; j < big->nFaces; j++) big->Faces[j].tag2 = big->Faces[j].NormCalc.y > 0.99f;
    AutoPatchSillyReplicate(ref, big, 1);
    EXPECT_GT(Scene.NbAddedObjects, 1);  // one object per copy
    checkCopies();
    release(big);
    release(box);
    release(small);
    release(ref);
}

// The cut modes 2 and 3 flatten the border of each copy's flat part (its red-marked faces: the
// first weight, the diffuse red, of the vertices the bend leaves alone): an open patch with a
// ragged rim, posed inside a larger region, comes back with its rim flat.
TEST_F(AutoPatch, CutModesFlattenTheCopiesBorder)
{
    CObject3D* ref = heightGrid(6, 6, 0.1f, [](int i, int j) {
        return (i == 0 || j == 0 || i == 6 || j == 6) ? -0.02f * (float)((i + 2 * j) % 3) : -0.05f;
    });
    ref->Coo = vmake(0, 0, 0);
    const CVector up = vmake(0, -1, 0);
    CVector X, Z;
    frameOf(up, 1, X, Z);
    CObject3D* target = quad(vmake(0, 0, 0), X, Z, 0.4f, 0.4f, up);
    ReplicateAdded = ref;
    std::vector<float> rimSpread;
    for (int mode : {0, 2, 3}) {
        clearAdded();
        MODECUT = mode;
        for (int j = 0; j < target->nFaces; j++) target->Faces[j].tag2 = 0;
        AutoPatchSillyReplicate(ref, target, 1);
        ASSERT_GE(Scene.NbAddedObjects, 1) << mode;
        checkCopies();
        // The spread of the rim along the copy's thin axis (its local y: the copies stand upright).
        CObject3D* o = Scene.AddedObjects[0];
        o->SetF012Near();
        float lo = 1e9f, hi = -1e9f;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int n[3] = {f.f01, f.f12, f.f20};
            for (int k = 0; k < 3; k++) {
                if (n[k] >= 0) continue;
                for (const CVertex* v : {f.vp[k], f.vp[(k + 1) % 3]}) {
                    lo = std::fmin(lo, v->Stok.y);
                    hi = std::fmax(hi, v->Stok.y);
                }
            }
        }
        rimSpread.push_back(hi - lo);
    }
    MODECUT = 0;
    EXPECT_GT(rimSpread[0], 0.03f);
    EXPECT_LT(rimSpread[1], 1e-4f);
    EXPECT_LT(rimSpread[2], 1e-4f);
    release(target);
    release(ref);
}

TEST_F(AutoPatch, VariantsPointerAndDroppedCopies)
{
    CObject3D* ref = tile();
    ReplicateAdded = ref;
    const CVector up = vmake(0, -1, 0);
    CObject3D* floor = quad(vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), 1.2f, 1.2f, up);
    // Same seed, same copies.
    std::vector<int> faces[2];
    for (int run = 0; run < 2; run++) {
        clearAdded();
        std::srand(7);
        AutoPatchSillyReplicateCompose(ref, floor, 1);
        ASSERT_GT(Scene.NbAddedObjects, 1);
        checkCopies();
        for (int i = 0; i < Scene.NbAddedObjects; i++) faces[run].push_back(Scene.AddedObjects[i]->nFaces);
    }
    EXPECT_EQ(faces[0], faces[1]);
    for (int step : {10, 25, 40, 0}) {
        clearAdded();
        AutoPatchSillyReplicateComposeRotate(ref, floor, 1, step);
        EXPECT_GT(Scene.NbAddedObjects, 1);
        checkCopies();
    }
    // The interactive form: the caller's tagged region, measured on the given face.
    clearAdded();
    for (int j = 0; j < floor->nFaces; j++) floor->Faces[j].tag = 5;
    AutoPatchSillyReplicatePointer(ref, floor, 5, 1, 1);
    EXPECT_GT(Scene.NbAddedObjects, 1);
    checkCopies();

    // A box reference on a tiny region: every vertex lies beyond the border edges, every face
    // bends, nothing is stored.
    clearAdded();
    CObject3D* boxRef = cube(1);
    ReplicateAdded = boxRef;
    CObject3D* tiny = quad(vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), 0.05f, 0.05f, up);
    AutoPatchSillyReplicate(boxRef, tiny, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    // No reference extent, no faces, no region: nothing.
    CObject3D* empty = new CObject3D;
    AutoPatchSillyReplicate(boxRef, empty, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    release(empty);
    // A reference without x extent, and one so small that a region would need thousands of copies
    // along an axis: refused with a message, nothing stored.
    CObject3D* flat = tile();
    for (int i = 0; i < flat->nVertices; i++) flat->Vertices[i].Stok.x = 0;
    CObject3D* speck = tile();
    for (int i = 0; i < speck->nVertices; i++) speck->Vertices[i].Stok = vscale(speck->Vertices[i].Stok, 1e-4f);
    for (CObject3D* r : {flat, speck}) {
        infos.clear();
        ReplicateAdded = r;
        AutoPatchSillyReplicate(r, floor, 1);
        EXPECT_EQ(Scene.NbAddedObjects, 0);
        EXPECT_EQ(infos.size(), 1u);
    }
    release(speck);
    release(flat);
    release(tiny);
    release(boxRef);
    release(floor);
    release(ref);
}

TEST_F(AutoPatch, FullAddedArrayRefuses)
{
    CObject3D* ref = tile();
    ReplicateAdded = ref;
    const CVector up = vmake(0, -1, 0);
    CObject3D* floor = quad(vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 0, 1), 1.2f, 1.2f, up);
    for (int j = 0; j < floor->nFaces; j++) floor->Faces[j].tag = floor->Faces[j].tag2 = 0;
    Scene.NbAddedObjects = 8192;  // the slots stay empty: only the count is read
    ClearEditorServiceLog();
    AutoPatchSillyReplicate(ref, floor, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 8192);
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos[0].find("8192 added objects"), std::string::npos);
    for (int j = 0; j < floor->nFaces; j++) EXPECT_EQ(floor->Faces[j].tag2, 0);  // target untouched
    EXPECT_TRUE(EditorServiceLog().empty());  // no undo record opened
    infos.clear();
    AutoPatchSillyReplicateTag(ref, floor, 0, 0, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 8192);
    EXPECT_FALSE(infos.empty());
    Scene.NbAddedObjects = 0;
    release(floor);
    release(ref);
}
