// The environment image: its glow copy, the patch copy, the loaders from files and memory with
// what they refuse, and the start-up decode on its thread with the frame's hand-over. Fixtures
// (editor/tests/data/environment): earth.jp2 is assimp-testmodels' earthSpherical.jpg scaled
// to 256 x 128 and encoded by opj_compress -r 10, earth.png the same pixels, damaged.jp2 the
// first 3,000 bytes of earth.jp2.
#include "editor/environment.h"
#include "core/usercache.h"
#include "editor/globals.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/textures.h"
#include "softrender/raytrace.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern const char* const kestomar_test_data_dir;

namespace {

std::string fixture(const char* name) { return std::string(kestomar_test_data_dir) + "/environment/" + name; }

std::vector<char> bytesOf(const char* name) {
    std::ifstream f(fixture(name), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every pixel of glow is the cube law of the image's, alpha 255.
void expectGlowOf(const char* image, const char* glow, int n) {
    int wrong = 0;
    for (int i = 0; i < n; i++)
        for (int c = 0; c < 4; c++) {
            const unsigned v = (unsigned char)image[4 * i + c];
            const unsigned want = c == 3 ? 255 : (v * v * v) >> 16;
            wrong += (unsigned char)glow[4 * i + c] != want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Environment, GlowCopyAndPatches) {
    const unsigned char pixel[4] = {255, 128, 0, 17}, grey[4] = {64, 1, 200, 0};
    for (const unsigned char* p : {pixel, grey}) {
        char* g = ENVGlowCopy(p, 1, 1);
        expectGlowOf((const char*)p, g, 1);
        std::free(g);
    }
    char* g = ENVGlowCopy(pixel, 1, 1);
    EXPECT_EQ((unsigned char)g[0], 253);
    EXPECT_EQ((unsigned char)g[1], 32);
    EXPECT_EQ((unsigned char)g[2], 0);
    EXPECT_EQ((unsigned char)g[3], 255);
    EXPECT_EQ(pixel[1], 128);  // the image itself unchanged
    std::free(g);
    // A 2 x 2 block (pixels A B / C D, one byte each marking them) of a 3 x 3 source at (1, 1)
    // into a 4 x 2 destination at (2, 0).
    struct Case {
        int mode, flip;
        char want[4];  // destination (2,0) (3,0) (2,1) (3,1)
    } cases[] = {{0, 0, {'A', 'B', 'C', 'D'}}, {0, 1, {'C', 'D', 'A', 'B'}},
                 {1, 0, {'B', 'A', 'D', 'C'}}, {1, 1, {'D', 'C', 'B', 'A'}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 2 + c.flip);
        char src[9 * 4], dst[8 * 4];
        std::memset(src, '.', sizeof src);
        std::memset(dst, '-', sizeof dst);
        const char marks[4] = {'A', 'B', 'C', 'D'};
        for (int k = 0; k < 4; k++) std::memset(src + 4 * ((1 + k / 2) * 3 + 1 + k % 2), marks[k], 4);
        ENVPatch(dst, 2, 0, src, 1, 1, 2, 2, 4, 2, 3, 3, c.mode, c.flip);
        for (int k = 0; k < 4; k++) {
            const char* p = dst + 4 * ((k / 2) * 4 + 2 + k % 2);
            EXPECT_EQ(std::string(p, 4), std::string(4, c.want[k])) << k;
        }
        EXPECT_EQ(std::string(dst, 8), std::string(8, '-'));  // columns 0 and 1 untouched
    }
}

// The loaders: by file, and from memory by the upper-cased extension; a refused name or an
// undecodable image keeps the previous environment.
TEST(Environment, LoadersAndWhatTheyRefuse) {
    const std::vector<char> jp2 = bytesOf("earth.jp2"), png = bytesOf("earth.png"), damaged = bytesOf("damaged.jp2");
    ASSERT_GT(jp2.size(), 1000u);
    ASSERT_GT(png.size(), 1000u);
    struct Case {
        const char* name;
        const std::vector<char>* data;  // null: ENVLoadTexture of the fixture file `name`
        bool loads;
    } cases[] = {
        {"earth.jp2", nullptr, true},
        {"earth.png", nullptr, true},
        {"damaged.jp2", nullptr, false},
        {"missing.png", nullptr, false},
        {"sky.jp2", &jp2, true},
        {"SKY.JP2", &jp2, true},
        {"folder/sky.J2k", &jp2, true},
        {"sky.Png", &png, true},
        {"sky.png", &jp2, false},  // JPEG 2000 bytes under a PNG name
        {"sky.tga", &png, false},
        {"sky", &png, false},
        {"sky.jp2", &damaged, false},
    };
    char* image = nullptr;
    char* glow = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RayProbe kept = probe;
        char* keptImage = image;
        char* keptGlow = glow;
        const int r = c.data ? ENVLoadTextureMem(1024, c.name, 128, &image, &glow, c.data->data(), (int)c.data->size())
                             : ENVLoadTexture(1024, fixture(c.name).c_str(), 128, &image, &glow);
        EXPECT_EQ(r, c.loads ? 1 : 0);
        if (!c.loads) {
            EXPECT_EQ(image, keptImage);
            EXPECT_EQ(glow, keptGlow);
            EXPECT_EQ(probe.pixels, kept.pixels);
            continue;
        }
        ASSERT_NE(image, keptImage);
        EXPECT_EQ(probe.width, 256u);
        EXPECT_EQ(probe.height, 128u);
        EXPECT_EQ(probe.pixels, (const unsigned char*)image);  // a script's load shows the image itself
        expectGlowOf(image, glow, 256 * 128);
        for (int i = 0; i < 256 * 128; i++)
            if ((unsigned char)image[4 * i + 3] != 255) {
                ADD_FAILURE() << "alpha " << (int)(unsigned char)image[4 * i + 3] << " at " << i;
                break;
            }
        // The old blocks go to whoever holds them: here the test.
        std::free(keptImage);
        std::free(keptGlow);
    }
    std::free(image);
    std::free(glow);
    probe = RayProbe();
}

// The start-up decode keeps its pixels in the cache folder: a start with no record decodes and
// writes one; a start with the record reads it (the record stays the same file); a damaged record
// (a pixel changed, cut short) is decoded again and written anew, whole.
TEST(Environment, TheStartUpDecodeIsKeptInTheCacheFolder) {
    char pattern[] = "/tmp/kestomar-envcache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, record = dir + "/kestomar/environment.rgba";
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string keep = saved ? saved : "";
    setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    const size_t n = (size_t)2048 * 2048 * 4;
    std::vector<char> want;  // the first start's decode
    auto start = [&] {
        char* image = nullptr;
        ENVLoadTexture2(1024, 128, &image);
        ENVJoin();
        bool same = image != nullptr;
        if (same && want.empty()) want.assign(image, image + n);
        else same = same && std::memcmp(image, want.data(), n) == 0;
        FreeCachedPicture(image);
        env_jp2_active.store(0);
        return same;
    };
    auto inode = [&] {
        struct stat st {};
        return stat(record.c_str(), &st) == 0 ? (long long)st.st_ino : -1LL;
    };
    auto bytes = [&] {
        std::vector<char> b((size_t)std::filesystem::file_size(record));
        std::ifstream(record, std::ios::binary).read(b.data(), (std::streamsize)b.size());
        return b;
    };
    EXPECT_TRUE(start());
    const std::vector<char> first = bytes();
    EXPECT_EQ(first.size(), 36 + n);
    const long long written = inode();
    EXPECT_TRUE(start());
    EXPECT_EQ(inode(), written);
    struct Damage {
        const char* what;
        size_t at;  // the byte changed, or the length cut to
        bool cut;
    } damages[] = {{"a pixel", 36 + n / 2, false}, {"cut short", 36 + n - 1, true}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<char> b = first;
        if (d.cut) b.resize(d.at);
        else b[d.at] ^= 1;
        std::ofstream(record, std::ios::binary | std::ios::trunc).write(b.data(), (std::streamsize)b.size());
        EXPECT_TRUE(start());
        EXPECT_EQ(bytes(), first);
    }
    if (saved) setenv("XDG_CACHE_HOME", keep.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(dir);
}

// The built-in environment decoded on its thread: no textures 1100 and 1101 before the hand-over
// sees it decoded, both 2,048 x 2,048 in group "ENVIRO" after, made from the image and the glow
// copy at their first bind, never made again; the probe shows the glow copy, made once at its
// first read.
struct EnvironmentFrames : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(GLTest::WIDTH, GLTest::HEIGHT, 0), 1);
        Render.FreeTexture(1100);
        Render.FreeTexture(1101);
    }
    void TearDown() override {
        ENVWaitForDecode = false;
        ENVJoin();
        Render.FreeTexture(1100);
        Render.FreeTexture(1101);
        probe = RayProbe();
        FreeCachedPicture(ptr_enviro);
        ptr_enviro = nullptr;
        env_jp2_active.store(0);
        GLTest::TearDown();
    }
};

TEST_F(EnvironmentFrames, StartUpDecodeAndHandOver) {
    ENVLoadTexture2(1024, 128, &ptr_enviro);
    int frames = 0;
    while (env_jp2_active.load() != 2) {
        ENVHandOver();
        frames++;
        // A frame that did not see the decode finished made nothing; the probe is the main
        // thread's alone until the hand-over.
        if (env_jp2_active.load() != 2) {
            EXPECT_EQ(probe.pixels, nullptr);
            EXPECT_EQ(probe.maker, nullptr);
            EXPECT_FALSE(Render.IsActiveTexture(1100));
            EXPECT_FALSE(Render.IsActiveTexture(1101));
            std::this_thread::yield();
        }
    }
    EXPECT_GE(frames, 1);
    ASSERT_NE(ptr_enviro, nullptr);
    ASSERT_NE(probe.maker, nullptr);
    EXPECT_EQ(probe.width, 2048u);
    EXPECT_EQ(probe.height, 2048u);
    // The glow copy: one block, the same at every read and for texture 1101.
    const char* glow = (const char*)ProbePixels(probe);
    ASSERT_NE(glow, nullptr);
    EXPECT_NE(glow, ptr_enviro);
    EXPECT_EQ(ProbePixels(probe), (const unsigned char*)glow);
    unsigned names[2];
    for (int k = 0; k < 2; k++) {
        ASSERT_TRUE(Render.IsActiveTexture(1100 + k));
        CTextureAPI* t = Render.Textures->get(1100 + k);
        EXPECT_EQ(t->Width, 2048);
        EXPECT_EQ(t->Height, 2048);
        EXPECT_STREQ(t->Group, "ENVIRO");
        EXPECT_EQ(t->Name, 0u) << "made before a draw bound it";
        names[k] = t->name();
        ASSERT_NE(names[k], 0u);
        // The texels the first bind made: the image, then its glow copy.
        std::vector<char> texels((size_t)2048 * 2048 * 4);
        glBindTexture(GL_TEXTURE_2D, names[k]);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(std::memcmp(texels.data(), k == 0 ? ptr_enviro : glow, texels.size()), 0) << 1100 + k;
    }
    EXPECT_EQ(Render.GetTextureGroup(), nullptr);
    expectGlowOf(ptr_enviro, glow, 2048 * 2048);
    EXPECT_EQ(ProbePixels(probe), (const unsigned char*)glow);
    for (int k = 0; k < 3; k++) ENVHandOver();
    EXPECT_EQ(Render.Textures->get(1100)->name(), names[0]);
    EXPECT_EQ(Render.Textures->get(1101)->name(), names[1]);
    EXPECT_EQ(env_jp2_active.load(), 2);
}

// A headless run's decode waits for its first hand-over: a run that ends before drawing a frame
// decodes nothing; the first hand-over decodes and makes both textures at once.
TEST_F(EnvironmentFrames, HeadlessDecodeWaitsForTheFirstHandOver) {
    ENVWaitForDecode = true;
    ENVLoadTexture2(1024, 128, &ptr_enviro);
    ENVRelease();
    EXPECT_EQ(env_jp2_active.load(), 0);  // a decode that ran would have made it 1
    EXPECT_EQ(ptr_enviro, nullptr);
    ENVLoadTexture2(1024, 128, &ptr_enviro);
    EXPECT_EQ(env_jp2_active.load(), 0);
    ENVHandOver();
    EXPECT_EQ(env_jp2_active.load(), 2);
    ASSERT_NE(ptr_enviro, nullptr);
    EXPECT_TRUE(Render.IsActiveTexture(1100));
    EXPECT_TRUE(Render.IsActiveTexture(1101));
    ASSERT_NE(ProbePixels(probe), nullptr);
    expectGlowOf(ptr_enviro, (const char*)ProbePixels(probe), 2048 * 2048);
}

// Textures handed over but never bound are not made once their decode is gone: after the end
// (ENVRelease, which frees its blocks) or a new decode.
TEST_F(EnvironmentFrames, TexturesNeverBoundAreNotMadeFromAGoneDecode) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "the end" : "a new decode");
        ENVWaitForDecode = true;
        ENVLoadTexture2(1024, 128, &ptr_enviro);
        ENVHandOver();
        ASSERT_EQ(env_jp2_active.load(), 2);
        ASSERT_TRUE(Render.IsActiveTexture(1100));
        ASSERT_TRUE(Render.IsActiveTexture(1101));
        if (release) {
            ENVRelease();
        } else {
            probe = RayProbe();
            FreeCachedPicture(ptr_enviro);  // the new decode writes the global again
            ptr_enviro = nullptr;
            ENVLoadTexture2(1024, 128, &ptr_enviro);
        }
        EXPECT_EQ(Render.Textures->get(1100)->name(), 0u);
        EXPECT_EQ(Render.Textures->get(1101)->name(), 0u);
        if (!release) {
            // The new decode's hand-over places them again, made at their first bind.
            ENVHandOver();
            EXPECT_NE(Render.Textures->get(1100)->name(), 0u);
            EXPECT_NE(Render.Textures->get(1101)->name(), 0u);
        }
        Render.FreeTexture(1100);
        Render.FreeTexture(1101);
        ENVRelease();
    }
}

// A script's load between the decode's end and the next frame wins: the hand-over then only
// marks the decode handed over, making no textures and leaving the script's probe.
TEST_F(EnvironmentFrames, AScriptsLoadBeforeTheHandOverWins) {
    ENVLoadTexture2(1024, 128, &ptr_enviro);
    ENVJoin();
    ASSERT_EQ(env_jp2_active.load(), 1);
    char* decodedImage = ptr_enviro;
    char* glow = nullptr;
    ASSERT_EQ(ENVLoadTexture(1024, fixture("earth.png").c_str(), 128, &ptr_enviro, &glow), 1);
    ENVHandOver();
    EXPECT_EQ(env_jp2_active.load(), 2);
    EXPECT_FALSE(Render.IsActiveTexture(1100));
    EXPECT_FALSE(Render.IsActiveTexture(1101));
    EXPECT_EQ(probe.pixels, (const unsigned char*)ptr_enviro);
    EXPECT_EQ(probe.maker, nullptr);
    EXPECT_EQ(probe.width, 256u);
    FreeCachedPicture(decodedImage);
    std::free(glow);
}

}  // namespace
