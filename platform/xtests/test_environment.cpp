// The built-in environment through the program's start: the start-up starts its decode, the
// frames go on meanwhile, and a frame after the decode has textures 1100 and 1101 of 2,048 x
// 2,048 pixels in group "ENVIRO", which later frames keep.
#include "platform/xtests/harness.h"

#include "editor/environment.h"
#include "editor/globals.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

namespace {

TEST(EditEnvironment, TheStartDecodesItAndAFrameUploadsIt) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(h.TurnUntil([] { return env_jp2_active.load() == 2; }));
    unsigned names[2];
    for (int k = 0; k < 2; k++) {
        ASSERT_TRUE(Render.IsActiveTexture(1100 + k));
        const CTextureAPI* t = Render.Textures->get(1100 + k);
        EXPECT_EQ(t->Width, 2048);
        EXPECT_EQ(t->Height, 2048);
        EXPECT_STREQ(t->Group, "ENVIRO");
        names[k] = t->Name;
    }
    // The probe shows the image's glow copy, made at its first read.
    ASSERT_NE(probe.maker, nullptr);
    const unsigned char* glow = ProbePixels(probe);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow[3], 255);
    EXPECT_EQ(ProbePixels(probe), glow);
    h.Turn(3);
    EXPECT_EQ(Render.Textures->get(1100)->Name, names[0]);
    EXPECT_EQ(Render.Textures->get(1101)->Name, names[1]);
    h.Stop();
    EXPECT_EQ(ptr_enviro, nullptr);  // the editor's end frees them
    EXPECT_EQ(probe.pixels, nullptr);
    EXPECT_EQ(probe.maker, nullptr);
}

}  // namespace
