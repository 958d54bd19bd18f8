// Texture detail levels: the attribute text run through FSM_Execute reduces a 2048 x 2048
// texture and not a 2048 x 1024 one, the reduced copy is uploaded once at the next frame, the
// current and previous added objects show at full resolution while the others go back to
// 512 x 512, replaced pixels remake the copy and upload it once, and world mode switches nothing.
#include "editor/texturedetail.h"

#include "core/framestate.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "scene/attributetext.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct TextureDetails : GLTest {
    const int slots[4] = {3, 4, 5, 6};
    int a = -1, b = -1, c = -1, statusOff = 0;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        ProcessCompressTextures = ProcessCompressTexturesEditor;
        TOGGLE_ADDED = 0;
        // As after a load: the status keywords are read.
        statusOff = Scene.StatusOff;
        Scene.StatusOff = 0;
        // Slot 3 2048 x 2048, slot 4 2048 x 1024 (objects a), slot 5 (b) and 6 (c) 2048 x 2048.
        const int sizes[4][2] = {{2048, 2048}, {2048, 1024}, {2048, 2048}, {2048, 2048}};
        for (int k = 0; k < 4; k++) slot(slots[k], sizes[k][0], sizes[k][1], (unsigned char)(40 * k + 20));
        a = object({3, 4});
        b = object({5});
        c = object({6});
        for (int n : {a, b, c}) FSM_Execute(&Scene, n, 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
    }
    void TearDown() override {
        for (int s : slots) {
            InfoTexture& t = Scene.Textures[s];
            std::free(t.pixels);
            std::free(t.pixels512);
            t = InfoTexture();
            Render.FreeTexture(s);
        }
        DynamicallyTexturesDetails();  // forgets the freed pointers
        memoryscene::Clear();
        ProcessCompressTextures = nullptr;
        Scene.StatusOff = statusOff;
        TOGGLE_ADDED = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        ResetDyn();
        GLTest::TearDown();
    }
    static void slot(int s, int w, int h, unsigned char grey) {
        InfoTexture& t = Scene.Textures[s];
        t.used = 1;
        t.width = w;
        t.height = h;
        t.pixels = (unsigned char*)std::malloc((size_t)w * h * 4);
        std::memset(t.pixels, grey, (size_t)w * h * 4);
        Render.CreateTexture(s, w, h, t.pixels, w, h, 1);
    }
    static int object(std::initializer_list<int> textures) {
        CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
        int f = 0;
        for (int n : textures) o->Faces[f++].nT = (short)n;
        for (; f < o->nFaces; f++) o->Faces[f].nT = (short)*textures.begin();
        o->KeyNames = strdup("TEXTURE COMPRESSED");
        return memoryscene::Added(o);
    }
    static int width(int s) { return Render.GetWidthTexture(s); }
    static unsigned name(int s) { return Render.Textures->get(s)->Name; }
};

TEST_F(TextureDetails, ReducedCopiesFollowTheCurrentObject) {
    // Only the image larger than 1024 both ways is reduced.
    EXPECT_NE(Scene.Textures[3].pixels512, nullptr);
    EXPECT_EQ(Scene.Textures[3].status & 1, 1);
    EXPECT_EQ(Scene.Textures[4].pixels512, nullptr);
    EXPECT_EQ(Scene.Textures[4].status & 1, 0);
    // The first frame uploads each copy once, at the lower level; the next frame nothing.
    EXPECT_EQ(width(3), 2048);
    DynamicallyTexturesDetails();
    EXPECT_EQ(width(3), 512);
    EXPECT_EQ(width(4), 2048);
    const unsigned uploaded = name(3);
    DynamicallyTexturesDetails();
    EXPECT_EQ(name(3), uploaded);
    // World mode: no switching whatever the current object.
    Scene.CurrentWorldObject = a;
    DynamicallyTexturesDetails();
    EXPECT_EQ(width(3), 512);
    // Added mode: the current and the previous object at full resolution, the others reduced.
    TOGGLE_ADDED = 1;
    const struct {
        int current, previous;
        int w3, w5, w6;
    } steps[] = {{a, -1, 2048, 512, 512}, {b, a, 2048, 2048, 512}, {c, b, 512, 2048, 2048}};
    for (const auto& s : steps) {
        Scene.CurrentWorldObject = s.current;
        Scene.PreviousWorldObject = s.previous;
        DynamicallyTexturesDetails();
        EXPECT_EQ(width(3), s.w3) << s.current;
        EXPECT_EQ(width(5), s.w5) << s.current;
        EXPECT_EQ(width(6), s.w6) << s.current;
    }
    // The same selection again uploads nothing.
    const unsigned five = name(5);
    DynamicallyTexturesDetails();
    EXPECT_EQ(name(5), five);
}

TEST_F(TextureDetails, ReplacedPixelsRemakeTheCopyOnce) {
    DynamicallyTexturesDetails();
    InfoTexture& t = Scene.Textures[3];
    const unsigned char* before = t.pixels512;
    ASSERT_NE(before, nullptr);
    // A paint tool hands the slot new pixels: white.
    unsigned char* fresh = (unsigned char*)std::malloc((size_t)2048 * 2048 * 4);
    std::memset(fresh, 255, (size_t)2048 * 2048 * 4);
    std::free(t.pixels);
    t.pixels = fresh;
    const unsigned uploaded = name(3);
    DynamicallyTexturesDetails();
    EXPECT_EQ(t.pixels512[0], 255);
    EXPECT_NE(name(3), uploaded);
    EXPECT_EQ(width(3), 512);
    const unsigned again = name(3);
    DynamicallyTexturesDetails();
    EXPECT_EQ(name(3), again);
    // The slot freed, then taken by an image that the heap put at the freed block's address: a new
    // image all the same, its copy made again.
    t.used = 0;
    DynamicallyTexturesDetails();
    std::memset(t.pixels, 7, (size_t)2048 * 2048 * 4);
    t.used = 1;
    DynamicallyTexturesDetails();
    EXPECT_EQ(t.pixels512[0], 7);
    // An object whose text no longer asks for it goes back to full resolution and frees its copy.
    std::free(Scene.AddedObjects[a]->KeyNames);
    Scene.AddedObjects[a]->KeyNames = strdup("");
    FSM_Execute(&Scene, a, 0);
    EXPECT_EQ(t.pixels512, nullptr);
    EXPECT_EQ(t.fullSize, 1);
}

}  // namespace
