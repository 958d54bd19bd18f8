// Snapshots and pose renders through the frame's requests: one view or the axis views (six, or
// three with left Shift) into new slots and shot(X_Y_Z).png files, transparent around the object,
// fitted or not; no free slot or no object; the pose texture and its quad, a second pose hiding
// the first.
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/probes.h"
#include "editor/tests/memoryscene.h"
#include "editor/tool_snapshot.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace snapshot_test {

// Runs the snapshot and pose code against a headless renderer and reads the results back from the
// scene. The fixture builds one box, a fixed camera and a 48 x 48 capture target, and points the
// program's path and message callback at a temporary directory and a list. A test then raises a
// request flag and calls ProcessSnapshotRequests, or calls a creation function directly, and
// checks texture slots, files, messages and added objects. All of this state is global, so SetUp
// records what TearDown must put back, including which slots were already in use.
constexpr int CAPTURE = PROBE_SURFACE - SURFACE_SECONDARY, N = 48;

// Filled through POK_INFO and shared by the tests, so SetUp empties it.
std::vector<std::string> shown;
void capture(const char* text) { shown.push_back(text); }

struct Snapshot : GLTest {
    char savedPath[sizeof ExecutablePath] = {};
    std::string dir;
    void (*savedInfo)(const char*) = nullptr;
    std::vector<unsigned char> before;  // the slots other tests of the process left in use
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        Render.cleanRenderTexture(CAPTURE);
        ASSERT_TRUE(Render.setupRenderTexture(CAPTURE, N, N));
        RENDERX = WIDTH;
        RENDERY = 768;
        Render.Focal = 768;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        ANIM = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/kestomar-shots-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::memcpy(savedPath, ExecutablePath, sizeof savedPath);
        // Saved pictures land under this path, where File() looks for them.
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", dir.c_str());
        savedInfo = POK_INFO;
        POK_INFO = capture;
        shown.clear();
        Scene.CurrentWorldObject = memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
        // The pose test expects its quad at exactly this eye position.
        memoryscene::Look(vmake(0, 0, -8), vmake(0, 0, 0));
        before.assign(SCENE_TEXTURES, 0);
        for (int s = 0; s < SCENE_TEXTURES; s++) before[(size_t)s] = Scene.Textures[s].used;
    }
    void TearDown() override {
        // Slots that were in use before the test belong to others and must survive it.
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used && !before[(size_t)s]) Scene.FreeTexture(s);
        memoryscene::Clear();
        Scene.CurrentWorldObject = -1;
        Render.cleanRenderTexture(CAPTURE);
        std::memcpy(ExecutablePath, savedPath, sizeof savedPath);
        POK_INFO = savedInfo;
        std::fill(TabKeys, TabKeys + 512, 0);
        TAG_SNAPSHOT_OBJECT = TAG_PROBE_POSE = 0;
        std::system(("rm -rf '" + dir + "'").c_str());
        GLTest::TearDown();
    }
    // The slots this test filled.
    int Used() const {
        int n = 0;
        // The comparison and the && bind tighter than +=, so a slot adds 0 or 1 whatever its used
        // value.
        for (int s = 0; s < SCENE_TEXTURES; s++) n += Scene.Textures[s].used != 0 && !before[(size_t)s];
        return n;
    }
    // Counts pixels whose alpha, the fourth byte of four, is not zero; a full 48 x 48 picture
    // gives 2304.
    static int Covered(int slot) {
        const InfoTexture& t = Scene.Textures[slot];
        int n = 0;
        for (int i = 0; i < t.width * t.height; i++) n += t.pixels[4 * i + 3] > 0;
        return n;
    }
    bool File(const char* name) const { return access((dir + "/" + name).c_str(), F_OK) == 0; }
};

TEST_F(Snapshot, AxisViewsSixOrThreeWithShift) {
    TAG_SNAPSHOT_OBJECT = 3;
    ProcessSnapshotRequests();
    EXPECT_EQ(TAG_SNAPSHOT_OBJECT, 0);
    EXPECT_EQ(Used(), 6);
    for (const char* f : {"shot(255_0_0).png", "shot(-255_0_0).png", "shot(0_255_0).png", "shot(0_-255_0).png",
                          "shot(0_0_255).png", "shot(0_0_-255).png"})
        EXPECT_TRUE(File(f)) << f;
    TabKeys[329] = 1;
    TAG_SNAPSHOT_OBJECT = 33;
    ProcessSnapshotRequests();
    // The first request's slots stay filled: 6 + 3 = 9.
    EXPECT_EQ(Used(), 9);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Snapshot, TransparentAroundTheObjectAndFittedOnRequest) {
    // A small square (0.2 a side, facing +z) far away: a few pixels unfitted, about 1 / 1.3 of
    // the picture's height fitted.
    memoryscene::Clear();
    CObject3D* small = memoryscene::MappedGrid(1, 1, 0);
    // Scaling about the origin leaves the square spanning 0 to 0.2, hence the aim at (0.1, 0.1).
    for (int i = 0; i < small->nVertices; i++) small->Vertices[i].Stok = vscale(small->Vertices[i].Stok, 0.2f);
    small->Calculate();
    Scene.CurrentWorldObject = memoryscene::World(small);
    const int far = CreateNewTextureFromObject(vmake(0.1f, 0.1f, 30), vmake(0.1f, 0.1f, 0), 0, 0, 0);
    // Differs from the call above only in the last argument, which asks for fitting.
    const int fitted = CreateNewTextureFromObject(vmake(0.1f, 0.1f, 30), vmake(0.1f, 0.1f, 0), 0, 0, 1);
    ASSERT_GE(far, 0);
    ASSERT_GE(fitted, 0);
    EXPECT_EQ(Scene.Textures[far].width, N);
    EXPECT_LT(Covered(far), N * N / 50);
    // A side of 48 / 1.3, about 37 pixels, covers some 1360 pixels, between the bounds 576 and
    // 2304.
    EXPECT_GT(Covered(fitted), N * N / 4);
    EXPECT_LT(Covered(fitted), N * N);  // the corners stay transparent
    EXPECT_EQ(Scene.Textures[fitted].pixels[3], 0);
    EXPECT_FALSE(File("shot(0_0_-255).png"));  // not asked to save
}

TEST_F(Snapshot, NoFreeSlotOrNoObject) {
    // Only the flags are set, no pixels are given; the real values are in before.
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    EXPECT_EQ(CreateNewTextureFromObject(vmake(0, 0, -8), vmake(0, 0, 0), 0, 1, 0), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Every texture slot is in use: the picture cannot be stored.");
    // The name follows the direction from eye to target, (0, 0, 1) times 255. Saving was
    // requested, yet a failed store must leave no file either.
    EXPECT_FALSE(File("shot(0_0_255).png"));
    EXPECT_EQ(CreateNewTexturePose(nullptr), -1);
    EXPECT_EQ(shown.size(), 2u);
    // Must precede TearDown, which would otherwise free slots that were merely marked.
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = before[(size_t)s];
    Scene.CurrentWorldObject = 5;  // no object there
    shown.clear();
    EXPECT_EQ(CreateNewTextureFromObject(vmake(0, 0, -8), vmake(0, 0, 0), 0, 1, 0), -1);
    // A missing object fails silently, unlike a full slot table.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Used(), 0);
}

TEST_F(Snapshot, PoseTexturesAreOpaqueAndASecondPoseHidesTheFirst) {
    TAG_PROBE_POSE = 1;
    ProcessSnapshotRequests();
    EXPECT_EQ(TAG_PROBE_POSE, 0);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    const CObject3D* q = Scene.AddedObjects[0];
    EXPECT_STREQ(q->Name, "5-QUAD");
    EXPECT_EQ(q->nVertices, 5);
    EXPECT_EQ(q->nFaces, 2);
    ASSERT_NE(q->KeyNames, nullptr);
    EXPECT_STREQ(q->KeyNames, "DRAWFLAT");
    // Both triangles show the same picture, so one slot serves the whole quad.
    EXPECT_EQ(q->Faces[0].nT, q->Faces[1].nT);
    const int slot = q->Faces[0].nT;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Covered(slot), Scene.Textures[slot].width * Scene.Textures[slot].height);
    EXPECT_EQ(vdist2(q->Coo, vmake(0, 0, -8)), 0.0f);
    EXPECT_EQ(Scene.AddedVisible[0], 1);
    TAG_PROBE_POSE = 1;
    ProcessSnapshotRequests();
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    // The first quad stays in the list with only its visibility cleared, and its texture is kept,
    // so two slots are in use at the end.
    EXPECT_EQ(Scene.AddedVisible[0], 0);
    EXPECT_EQ(Scene.AddedVisible[1], 1);
    EXPECT_EQ(Used(), 2);
}

}  // namespace snapshot_test
