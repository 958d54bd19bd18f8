// Scene scaling with stand-ins for the modelling and plant hooks: what moves, what scales, what is
// kept, and the NaN repair.
#include <gtest/gtest.h>

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The hooks are plain functions with no object to hold state, so they note their calls in these
// lists. SetUp empties them, and each test then reads only its own calls.
std::vector<std::string> messages;
std::vector<CObject3D*> treeCalls, nanCalls;
std::vector<std::pair<int, float>> regenerations;

void Record(const char* text) { messages.push_back(text); }
// Scales the vertices just as a plain mesh is scaled, so a boned object can be checked with the
// same arithmetic. If the scene also scaled the mesh itself, the factors would show up squared.
void TreeScale(CObject3D* o, CTree*, CVector s) {
    treeCalls.push_back(o);
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok.x *= s.x;
        o->Vertices[v].Stok.y *= s.y;
        o->Vertices[v].Stok.z *= s.z;
    }
}
// Only notes which object was passed and changes no vertex, so zeroed components seen in the tests
// come from the caller and not from this hook.
int NaNRepair(CObject3D* o) {
    nanCalls.push_back(o);
    return 1;
}
CVector plantAt[4];
CVector* Position(CVegetal* p) { return reinterpret_cast<CVector*>(p); }
void Regenerate(ZOR*, int p, float sizeFactor, CVector) { regenerations.push_back({p, sizeFactor}); }
void Release(CVegetal*, bool) {}

// Six random vertices joined by four overlapping triangles, the last using vertices 3, 4 and 5.
// The rotation is not zero, so a baked or lost rotation changes the result. The coordinates are
// random, so tests compare with values saved beforehand.
CObject3D* Mesh(std::mt19937& rng) {
    CObject3D* o = new CObject3D;
    o->Init(6, 4);
    std::uniform_real_distribution<float> c(-3, 3);
    for (int k = 0; k < 6; k++) o->Vertices[k].Stok.Init(c(rng), c(rng), c(rng));
    for (int f = 0; f < 4; f++) o->Faces[f].Init(f, f + 1, f + 2);
    o->Coo.Init(c(rng), c(rng), c(rng));
    o->Rot.Init(30, 45, 60);
    return o;
}

// World position of vertex v by the object's placement.
CVector World(CObject3D* o, int v) {
    // Calc is rewritten from the present vertices and placement on each call, so a position wanted
    // for later comparison must be copied before the scene is scaled.
    o->Calculate();
    return o->Vertices[v].Calc;
}

void ExpectNear(const CVector& a, float x, float y, float z) {
    EXPECT_NEAR(a.x, x, 1e-4f);
    EXPECT_NEAR(a.y, y, 1e-4f);
    EXPECT_NEAR(a.z, z, 1e-4f);
}

struct Scaling : ::testing::Test {
    // The global scene, because FullSceneScaling has no scene parameter. It outlives each test,
    // hence the cleaning both before and after.
    ZOR& z = Scene;
    // The fixture is built anew for each test, so each starts from the same seed and its meshes do
    // not depend on which tests ran before.
    std::mt19937 rng{153};
    void (*oldInfo)(const char*) = nullptr;

    void SetUp() override {
        z.Clean();
        messages.clear();
        treeCalls.clear();
        nanCalls.clear();
        regenerations.clear();
        oldInfo = POK_INFO;
        POK_INFO = Record;
        SCENE_APPLY_SCALING_TREE = TreeScale;
        SCENE_CLEAN_NAN = NaNRepair;
        VEGETAL_POSITION = Position;
        VEGETAL_REGENERATE = Regenerate;
        VEGETAL_RELEASE = Release;
        memset(WorldObjectSelected, 0, sizeof(WorldObjectSelected));
    }
    void TearDown() override {
        z.AnimContainer = nullptr;
        z.RenderDevice = nullptr;
        z.Clean();
        POK_INFO = oldInfo;
        SCENE_APPLY_SCALING_TREE = nullptr;
        SCENE_CLEAN_NAN = nullptr;
        VEGETAL_POSITION = nullptr;
        VEGETAL_REGENERATE = nullptr;
        VEGETAL_RELEASE = nullptr;
        memset(WorldObjectSelected, 0, sizeof(WorldObjectSelected));
    }
    // Returns the index the object got, which is also the index of its tree in WorldTrees. Tests
    // do not delete what they add here; it stays with the scene until Clean.
    int AddWorld(CObject3D* o) {
        z.WorldObjects[z.NbWorldObjects] = o;
        return z.NbWorldObjects++;
    }
    int AddAdded(CObject3D* o) {
        z.AddedObjects[z.NbAddedObjects] = o;
        return z.NbAddedObjects++;
    }
};

TEST_F(Scaling, NaNTest) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(_is_nan(std::nanf("")));
    EXPECT_TRUE(_is_nan(-std::nanf("")));
    for (float x : {inf, -inf, 0.0f, -0.0f, 1e38f, -3.5f}) EXPECT_FALSE(_is_nan(x)) << x;
    CObject3D* o = Mesh(rng);
    // With no NaN in the placement the result is 0 and the vertex hook is not called at all.
    EXPECT_EQ(CleanNaNCoo(o), 0);
    EXPECT_TRUE(nanCalls.empty());
    // One bad component is enough: it becomes 0, the result is 1 and the hook gets the object
    // once.
    o->Rot.y = std::nanf("");
    o->Coo.z = -inf;  // an infinity is no NaN and stays
    EXPECT_EQ(CleanNaNCoo(o), 1);
    EXPECT_EQ(o->Rot.y, 0.0f);
    EXPECT_EQ(o->Coo.z, -inf);
    EXPECT_EQ(nanCalls, std::vector<CObject3D*>{o});
    // This mesh never entered the scene, so the test has to release it.
    o->Free();
    delete o;
}

TEST_F(Scaling, WorldObjectsTreesAndNodes) {
    CObject3D* plain = Mesh(rng);
    CObject3D* boned = Mesh(rng);
    CObject3D before = plain->Duplicate();
    CObject3D bonedBefore = boned->Duplicate();
    AddWorld(plain);
    AddWorld(boned);
    // Only index 1 gets a tree, so the first object takes the plain path and the second goes
    // through the tree hook.
    z.WorldTrees[1] = new CTree();
    z.WorldTrees[1]->MakeEmpty();
    CNode* node = new CNode();
    node->Pivot.Init(1, 2, 3);
    // The first and last of the 1024 keys are filled, to show that the scaling runs over the whole
    // track.
    node->KeyTranslation[0].Init(1, 1, 1);
    node->KeyTranslation[1023].Init(-1, 0, 2);
    z.Nodes[0][0] = node;
    z.NbNodes[0] = 1;
    // The arguments are the overall factor, the x, y and z factors, then the two keep switches.
    // Here the overall factor 2 equals none of x and z, so using it for a mesh axis by mistake
    // would show.
    FullSceneScaling(2, 1, 2, 3, 0, 0);
    for (int v = 0; v < 6; v++) {
        const CVector& a = before.Vertices[v].Stok;
        ExpectNear(plain->Vertices[v].Stok, a.x, 2 * a.y, 3 * a.z);
        const CVector& b = bonedBefore.Vertices[v].Stok;
        // The factors must be applied exactly once: y doubles. Scaling by both the hook and the
        // scene would give four times y and nine times z.
        ExpectNear(boned->Vertices[v].Stok, b.x, 2 * b.y, 3 * b.z);
    }
    ExpectNear(plain->Coo, before.Coo.x, 2 * before.Coo.y, 3 * before.Coo.z);
    ExpectNear(boned->Coo, bonedBefore.Coo.x, 2 * bonedBefore.Coo.y, 3 * bonedBefore.Coo.z);
    EXPECT_EQ(treeCalls, std::vector<CObject3D*>{boned});
    // The pivot (1, 2, 3) times the factors (1, 2, 3) gives (1, 4, 9).
    ExpectNear(node->Pivot, 1, 4, 9);
    ExpectNear(node->KeyTranslation[0], 1, 2, 3);
    ExpectNear(node->KeyTranslation[1023], -1, 0, 6);
    EXPECT_GT(plain->Radius, 0);
    EXPECT_TRUE(messages.empty());
    before.Free();
    bonedBefore.Free();
    // The node is deleted here and its slot and count cleared, so the scene's Clean does not meet
    // it again.
    delete node;
    z.Nodes[0][0] = nullptr;
    z.NbNodes[0] = 0;
}

TEST_F(Scaling, AddedObjectsImpostorsAndKeep) {
    CObject3D* plain = Mesh(rng);
    CObject3D* lod = Mesh(rng);
    // The level of detail is reachable only through its parent and is not in the added list, so it
    // is scaled only if the code follows this pointer.
    plain->Lod = lod;
    CObject3D* source = Mesh(rng);
    // Three special cases are set up: a source recognised by its name, a placeholder by its
    // ImpostorIndex, and an object named TAG, which must behave like the placeholder.
    snprintf(source->Name, sizeof source->Name, "BASEIMP1");
    CObject3D* placeholder = Mesh(rng);
    placeholder->ImpostorIndex = 1;
    CObject3D* tag = Mesh(rng);
    snprintf(tag->Name, sizeof tag->Name, "TAG");
    std::vector<CObject3D*> all = {plain, source, placeholder, tag};
    std::vector<CObject3D> before;
    for (CObject3D* o : all) {
        before.push_back(o->Duplicate());
        before.back().Coo = o->Coo;
        before.back().Rot = o->Rot;
        AddAdded(o);
    }
    CObject3D lodBefore = lod->Duplicate();
    const CVector lodCoo = lod->Coo;
    // The source's own vertices cannot be compared directly, since its rotation is worked into
    // them. World positions taken before the call stay comparable.
    std::vector<CVector> sourceWorld;
    for (int v = 0; v < 6; v++) sourceWorld.push_back(World(source, v));
    AddedTransform* t = new AddedTransform();
    t->Position.Init(1, 2, 3);
    t->Rotation.Init(4, 5, 6);
    z.AddedTransforms[3][2] = t;

    FullSceneScaling(2, 2, 2, 2, 0, 0);
    for (int v = 0; v < 6; v++) {
        const CVector& a = before[0].Vertices[v].Stok;
        ExpectNear(plain->Vertices[v].Stok, 2 * a.x, 2 * a.y, 2 * a.z);
        const CVector& l = lodBefore.Vertices[v].Stok;
        ExpectNear(lod->Vertices[v].Stok, 2 * l.x, 2 * l.y, 2 * l.z);
        // The source: rotation baked, placed at its old position × 2, same shape × 2 in the world.
        const CVector w = World(source, v);
        ExpectNear(w, 2 * sourceWorld[v].x, 2 * sourceWorld[v].y, 2 * sourceWorld[v].z);
    }
    ExpectNear(lod->Coo, 2 * lodCoo.x, 2 * lodCoo.y, 2 * lodCoo.z);
    ExpectNear(source->Rot, 0, 0, 0);
    ExpectNear(source->Coo, 2 * before[1].Coo.x, 2 * before[1].Coo.y, 2 * before[1].Coo.z);
    // Only the source carries the mark afterwards; an ordinary object scaled in the same pass does
    // not.
    EXPECT_EQ(source->Rare->ImpostorMark, 1);
    EXPECT_EQ(plain->Rare->ImpostorMark, 0);
    // Placeholders only move and keep their rotation.
    for (int i : {2, 3}) {
        for (int v = 0; v < 6; v++) {
            const CVector& a = before[i].Vertices[v].Stok;
            ExpectNear(all[i]->Vertices[v].Stok, a.x, a.y, a.z);
        }
        ExpectNear(all[i]->Rot, 30, 45, 60);
        ExpectNear(all[i]->Coo, 2 * before[i].Coo.x, 2 * before[i].Coo.y, 2 * before[i].Coo.z);
    }
    // Of a stored transform only the position scales: (1, 2, 3) becomes (2, 4, 6), while the
    // angles stay as they were.
    ExpectNear(t->Position, 2, 4, 6);
    ExpectNear(t->Rotation, 4, 5, 6);

    // keepAddedMeshes: meshes stay, positions scale.
    CObject3D kept = plain->Duplicate();
    const CVector coo = plain->Coo;
    // The fifth argument is the keep switch for added meshes. With factors of 0.5 the position
    // halves and the vertices must equal the copy taken just before.
    FullSceneScaling(1, 0.5f, 0.5f, 0.5f, 1, 0);
    for (int v = 0; v < 6; v++) ExpectNear(plain->Vertices[v].Stok, kept.Vertices[v].Stok.x, kept.Vertices[v].Stok.y, kept.Vertices[v].Stok.z);
    ExpectNear(plain->Coo, coo.x / 2, coo.y / 2, coo.z / 2);
    for (CObject3D& o : before) o.Free();
    lodBefore.Free();
    kept.Free();  // the level of detail goes with its object at the scene's clean
}

TEST_F(Scaling, KeyframesCameraAndLights) {
    std::unique_ptr<anim_class> anim(new anim_class());
    const int N = 3;
    // Frames run from 0 to N inclusive, so each track needs N + 1 entries; with N = 3 that is
    // four.
    anim->zoomKeys = new float[N + 1];
    anim->cameraKeys = new CVector[N + 1];
    anim->targetKeys = new CVector[N + 1];
    anim->decalKeys = new CVector[N + 1];
    anim->positionKeys[0] = new CVector[N + 1];
    // The scene of this test has no added object at all, yet track 5 must still be scaled: what
    // counts is that the track exists, not the number of objects.
    anim->positionAddedKeys[5] = new CVector[N + 1];
    anim->rotationKeys[0] = new CVector[N + 1];
    // Run before each scaling, because the call changes the keys in place and the factors would
    // otherwise pile up.
    auto fill = [&] {
        for (int f = 0; f <= N; f++) {
            anim->zoomKeys[f] = 10;
            anim->cameraKeys[f].Init(1, 1, 1);
            anim->targetKeys[f].Init(1, 2, 3);
            anim->decalKeys[f].Init(3, 2, 1);
            anim->positionKeys[0][f].Init(1, 0, 0);
            anim->positionAddedKeys[5][f].Init(0, 1, 0);
            anim->rotationKeys[0][f].Init(7, 7, 7);
        }
        anim->startZoom = 10;
        anim->startCamera.Init(1, 1, 1);
        anim->startPosition[0].Init(1, 1, 1);
        anim->startRotation[0].Init(7, 7, 7);
    };
    z.AnimContainer = anim.get();
    AddWorld(Mesh(rng));
    std::unique_ptr<C3DAPIBASE> device(new C3DAPIBASE);
    z.RenderDevice = device.get();
    CVector lightAt;
    lightAt.Init(1, 2, 3);
    device->SetLightPoint(0, lightAt, 0.5f, 0.25f, 1, 0.3f, 40);
    // The count is set by hand so that light 0 is among those the scaling visits.
    device->NumberOfLights = 1;

    fill();
    anim->frame = N;
    FullSceneScaling(2, 1, 2, 3, 0, 0);  // m = 2
    for (int f = 0; f <= N; f++) {
        // Zoom is a single number, so it follows the overall factor: 10 times 2 is 20. The
        // positions follow the three axis factors.
        EXPECT_NEAR(anim->zoomKeys[f], 20, 1e-4f);
        ExpectNear(anim->cameraKeys[f], 1, 2, 3);
        ExpectNear(anim->targetKeys[f], 1, 4, 9);
        ExpectNear(anim->positionKeys[0][f], 1, 0, 0);
        ExpectNear(anim->positionAddedKeys[5][f], 0, 2, 0);
        // Angles do not change with size, so the rotation keys and the starting rotation keep
        // their 7s.
        ExpectNear(anim->rotationKeys[0][f], 7, 7, 7);
    }
    EXPECT_NEAR(anim->startZoom, 20, 1e-4f);
    ExpectNear(anim->startPosition[0], 1, 2, 3);
    ExpectNear(anim->startRotation[0], 7, 7, 7);
    const CLightAPI& l = device->Lights[0];
    // Only the light's position moves, (1, 2, 3) to (1, 4, 9); range, attenuation and colour keep
    // the values they were set with.
    ExpectNear(l.Position, 1, 4, 9);
    EXPECT_FLOAT_EQ(l.Range, 40);
    EXPECT_FLOAT_EQ(l.Attenuation, 0.3f);
    EXPECT_FLOAT_EQ(l.Color[1], 0.25f);

    // N = 0: tracks untouched, camera and per-object positions scaled.
    fill();
    // The tracks are still allocated here, so it is the frame count of 0 that must keep them
    // untouched, key 0 included. The starting values are scaled all the same.
    anim->frame = 0;
    FullSceneScaling(2, 2, 2, 2, 0, 0);
    ExpectNear(anim->cameraKeys[0], 1, 1, 1);
    EXPECT_FLOAT_EQ(anim->startZoom, 20);
    ExpectNear(anim->startCamera, 2, 2, 2);
    ExpectNear(anim->startPosition[0], 2, 2, 2);
    // A negative frame count: nothing of the keyframes.
    fill();
    // Below zero even the starting values are left alone, unlike at 0.
    anim->frame = -1;
    FullSceneScaling(2, 2, 2, 2, 0, 0);
    EXPECT_FLOAT_EQ(anim->startZoom, 10);
    ExpectNear(anim->startPosition[0], 1, 1, 1);
    ExpectNear(anim->cameraKeys[N], 1, 1, 1);

    delete[] anim->zoomKeys;
    delete[] anim->cameraKeys;
    delete[] anim->targetKeys;
    delete[] anim->decalKeys;
    delete[] anim->positionKeys[0];
    delete[] anim->positionAddedKeys[5];
    delete[] anim->rotationKeys[0];
}

TEST_F(Scaling, NaNRepairedAndSaidOnce) {
    CObject3D* a = Mesh(rng);
    CObject3D* b = Mesh(rng);
    CObject3D* c = Mesh(rng);
    a->Coo.x = std::nanf("");
    c->Rot.z = std::nanf("");
    AddWorld(a);
    AddAdded(b);
    AddAdded(c);
    // With all factors at 1 the scaling itself changes nothing, so any difference comes from the
    // NaN repair.
    FullSceneScaling(1, 1, 1, 1, 0, 0);
    EXPECT_EQ(a->Coo.x, 0.0f);
    EXPECT_EQ(c->Rot.z, 0.0f);
    // World objects are gone through before added ones, which fixes the order a, c. The sound
    // object b is never passed to the hook.
    EXPECT_EQ(nanCalls, (std::vector<CObject3D*>{a, c}));
    // Two objects were repaired, but the user is told once per call and not once per object.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Selected Object has incorrect vertex data (NaN)...has been corrected.");
}

// A factor of 0 (the dialog's sliders start at 0) or one that is no finite number: refused with
// a message, every object as it was (0 flattened the whole scene, with no undo record).
TEST_F(Scaling, ZeroOrNoNumberIsRefused) {
    CObject3D* a = Mesh(rng);
    AddWorld(a);
    CObject3D before = a->Duplicate();
    const float inf = std::numeric_limits<float>::infinity();
    // The order is overall factor, x, y, z. The rows after the first spoil one value each, so
    // every factor has to be checked by itself, the overall one included.
    const struct {
        float m, x, y, z;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, 1, std::nanf("")}, {1, inf, 1, 1}, {0, 1, 1, 1}};
    for (const auto& c : cases) {
        // Emptied for each case, so the comparison also proves that a refusal gives exactly one
        // message.
        messages.clear();
        FullSceneScaling(c.m, c.x, c.y, c.z, 0, 0);
        EXPECT_EQ(messages, (std::vector<std::string>{"You cannot apply those parameters."})) << c.x << " " << c.y;
        for (int v = 0; v < a->nVertices; v++) ExpectNear(a->Vertices[v].Stok, before.Vertices[v].Stok.x,
                                                          before.Vertices[v].Stok.y, before.Vertices[v].Stok.z);
    }
    before.Free();
}

TEST_F(Scaling, Plants) {
    // Stand-in plants: their position is all there is of them.
    for (int p = 0; p < 2; p++) {
        for (int k = 0; k < 2; k++) {
            // Plant p has two copies at (1, 1, p), stored at 2p + k. The z of 0 or 1 tells the two
            // plants apart after scaling.
            plantAt[2 * p + k].Init(1, 1, (float)p);
            z.Vegetals[p][k] = reinterpret_cast<CVegetal*>(&plantAt[2 * p + k]);
        }
        z.VegetalRecords[p] = static_cast<unsigned char*>(calloc(VEGETAL_RECORD_BYTES, 1));
        const float sizes[3] = {1, 2, 3};
        // The sizes are floats at byte offsets 16, 20 and 36 of a raw record, so they are copied
        // in and out as bytes and not through a cast pointer.
        memcpy(z.VegetalRecords[p] + 16, &sizes[0], 4);
        memcpy(z.VegetalRecords[p] + 20, &sizes[1], 4);
        memcpy(z.VegetalRecords[p] + 36, &sizes[2], 4);
    }
    z.NbVegetals = 2;
    FullSceneScaling(3, 2, 3, 4, 0, 1);  // keep the plants: move them only
    ExpectNear(plantAt[0], 2, 3, 0);
    // Element 3 is plant 1, copy 1: (1, 1, 1) times (2, 3, 4).
    ExpectNear(plantAt[3], 2, 3, 4);
    EXPECT_TRUE(regenerations.empty());
    FullSceneScaling(3, 2, 3, 4, 0, 0);  // m = 3
    // One call for each plant, not for each of its two copies, and with the overall factor 3.
    EXPECT_EQ(regenerations, (std::vector<std::pair<int, float>>{{0, 3.0f}, {1, 3.0f}}));
    float v[3];
    memcpy(&v[0], z.VegetalRecords[1] + 16, 4);
    memcpy(&v[1], z.VegetalRecords[1] + 20, 4);
    memcpy(&v[2], z.VegetalRecords[1] + 36, 4);
    // The sizes 1, 2, 3 became 3, 6, 9. Had the earlier call, which kept the plants, also touched
    // the records, they would be 9, 18, 27.
    EXPECT_NEAR(v[0], 3, 1e-5f);
    EXPECT_NEAR(v[1], 6, 1e-5f);
    EXPECT_NEAR(v[2], 9, 1e-5f);
}

TEST_F(Scaling, SpreadingTheSelection) {
    for (int i = 0; i < 4; i++) {
        CObject3D* o = Mesh(rng);
        // World objects stand at x 0, 2, 4, 6 and added ones at y 0, 1, 2, 3, so centres and
        // results are whole numbers and can be compared exactly.
        o->Coo.Init((float)i * 2, 0, 1);
        AddWorld(o);
        CObject3D* a = Mesh(rng);
        a->Coo.Init(0, (float)i, 0);
        AddAdded(a);
    }
    ScaleWorldCoo(&z, 0.5f);  // nothing selected: nothing moves
    EXPECT_EQ(z.WorldObjects[3]->Coo.x, 6);
    WorldObjectSelected[1] = WorldObjectSelected[3] = 1;  // centre x 4
    // A factor of 1 is the neutral value: distances from the centre stay as they are.
    ScaleWorldCoo(&z, 1);
    EXPECT_EQ(z.WorldObjects[1]->Coo.x, 2);
    // Each selected object moves to centre + (position - centre) * factor: 4 + (2 - 4) * 3 = -2
    // and 4 + (6 - 4) * 3 = 10.
    ScaleWorldCoo(&z, 3);
    EXPECT_EQ(z.WorldObjects[1]->Coo.x, -2);
    EXPECT_EQ(z.WorldObjects[3]->Coo.x, 10);
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 0);
    // Added objects use the same selection array, so 1 and 3 are selected here too. Their centre
    // is y 2, and a factor of 0 brings both onto it; unlike in the full scaling, 0 is accepted.
    ScaleAddedCoo(&z, 0);
    EXPECT_EQ(z.AddedObjects[1]->Coo.y, 2);
    EXPECT_EQ(z.AddedObjects[3]->Coo.y, 2);
    EXPECT_EQ(z.AddedObjects[2]->Coo.y, 2);  // not selected, already there
    EXPECT_EQ(z.AddedObjects[0]->Coo.y, 0);
}

}  // namespace
