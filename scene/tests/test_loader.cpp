// Decoding slots after a scene file was read: size reduction, the raw cache and its checks, bump
// slots, status keywords, on-demand decoding and the loader pool.
#include <gtest/gtest.h>

#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "scene/imagekernels.h"
#include "scene/stream/lzcompress.h"
#include "scene/textureloader.h"
#include "scene/textureslots.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The bytes depend on the index and the seed alone, so a test can call this again with the same
// arguments to get the expected data. With seed 1, byte 0 is 101 and byte 1 is 13 + 101 = 114. The
// shift by 7 alters the sequence every 128 bytes, so rows are less likely to repeat.
std::vector<unsigned char> Pattern(int w, int h, int bpp, unsigned seed) {
    std::vector<unsigned char> v((size_t)w * h * bpp);
    for (size_t i = 0; i < v.size(); i++) v[i] = (unsigned char)((i * 13 + seed * 101) ^ (i >> 7));
    return v;
}

// A slot as the scene file leaves it: only its PNG copy.
void PackedTexture(ZOR* z, int s, int w, int h, unsigned seed, bool alpha = true) {
    auto px = Pattern(w, h, 4, seed);
    InfoTexture& t = z->Textures[s];
    t.used = 1;
    int len = 0;
    // The slot takes over the encoded buffer, while the source pixels vanish with px on return.
    // Tests rebuild them from the same seed.
    t.png = EncodeSlotPNG(px.data(), w, h, alpha, 0, &len);
    t.pngSize = len;
}

// Packs one byte per height. The packed bytes carry no dimensions, so width and height must be set
// on the slot for the decoder to use.
void PackedBump(ZOR* z, int s, int w, int h, unsigned seed) {
    auto heights = Pattern(w, h, 1, seed);
    Inflate* rec = InflateSub((const char*)heights.data(), (unsigned)heights.size());
    InfoTexture& b = z->Bumps[s];
    b.used = 1;
    b.width = w;
    b.height = h;
    b.png = (unsigned char*)rec->data;
    b.pngSize = rec->packedLength;
    // Just the wrapper record is released; its data buffer now belongs to the slot.
    free(rec);
}

unsigned char* Jp2Of(int w, int h, bool grey, int* length) {
    auto px = Pattern(w, h, grey ? 1 : 4, 3);
    // The last two fields are 0, 1 for one grey channel and 1, 0 for four channels. The struct
    // borrows px, but the encoded result is a separate buffer that the caller frees or gives to a
    // slot.
    IMAGE_DATAS im = {px.data(), w, h, grey ? 0 : 1, grey ? 1 : 0};
    unsigned char* out = nullptr;
    *length = SAVETOMEM_JPEG2000(&im, 100, &out);
    return out;
}

// The cache folder is a global, so it is emptied before and after a test; otherwise a folder set
// by one test would switch the cache on for the next. StatusOff is set to 0 so that StatusIT reads
// the keywords.
struct Loader : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    void SetUp() override {
        TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
        z->StatusOff = 0;
    }
    void TearDown() override {
        TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
        z->Clean();
    }
};

}  // namespace

TEST(ReDim, Sizes) {
    struct Case {
        int w, h;
        unsigned flags;
        int ew, eh;
    } cases[] = {
        {4096, 4096, 0x1000, 256, 256}, {4096, 1024, 0x1000, 128, 128}, {100, 100, 0x1000, 100, 100},
        {1024, 1024, 0x1000 | 0x800, 512, 512}, {300, 200, 0x40000, 300, 200}, {600, 400, 0x40000, 300, 200},
        {3000, 3000, 0x400000, 2048, 2048}, {2000, 1500, 0x100, 256, 256}, {256, 256, 0x100, 256, 256},
    };
    // The flags decide both limit and shape. 0x40000 halves 600 x 400 to 300 x 200 but leaves 300
    // x 200 alone, while 0x100 turns 2000 x 1500 into a square of 256, so the proportions are not
    // kept in every mode.
    for (const Case& c : cases) {
        int w, h;
        ReDimSize(c.w, c.h, c.flags, &w, &h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " " << std::hex << c.flags;
        EXPECT_EQ(h, c.eh);
    }
    // The average of the four source texels at each sampled position.
    int w = 600, h = 400;
    auto px = Pattern(w, h, 4, 1);
    // ReDim changes the struct it is given, so it gets its own malloc copy and px stays intact for
    // the comparison. Whatever im.data points to afterwards is freed at the end.
    IMAGE_DATAS im = {(unsigned char*)malloc(px.size()), w, h, 1, 0};
    memcpy(im.data, px.data(), px.size());
    ReDim(&im, 0x40000);
    ASSERT_EQ(im.X, 300);
    ASSERT_EQ(im.Y, 200);
    for (int i : {0, 57, 199})
        for (int j : {0, 123, 299}) {
            // Output positions are spread so that the first and last meet the source edges: column
            // 0 reads 0, column 123 reads 123 * 599 / 299 = 246 and column 299 reads 599.
            int x = j * (w - 1) / 299, y = (h - 1) * i / 199;
            // At the last column or row the neighbour falls back to the texel itself, so nothing
            // past the edge is read.
            int x1 = x + 1 < w ? x + 1 : x, y1 = y + 1 < h ? y + 1 : y;
            for (int c = 0; c < 4; c++) {
                int sum = px[4 * (y * w + x) + c] + px[4 * (y * w + x1) + c] + px[4 * (y1 * w + x) + c] +
                          px[4 * (y1 * w + x1) + c];
                ASSERT_EQ(im.data[4 * (i * 300 + j) + c], sum / 4);
            }
        }
    free(im.data);
}

TEST_F(Loader, CacheNamesAndChecks) {
    unsigned char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    char path[1024];
    unsigned int key = 0;
    EXPECT_FALSE(RawCachePath(path, data, 10, 0, &key));  // no folder: no cache
    // The result is ignored, so a folder left by an earlier run does no harm.
    mkdir("RAW", 0700);
    // The trailing slash is needed because the file name is appended directly.
    strcpy(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, "RAW/");
    ASSERT_TRUE(RawCachePath(path, data, 10, 0, &key));
    EXPECT_EQ(key, (unsigned int)crc("IRAW", data, 10));
    char expect[1024];
    // The name is the key followed by the compressed length, 10 here, with no separator: a key of
    // 123 would give raw12310.dat.
    snprintf(expect, sizeof expect, "RAW/raw%u10.dat", key);
    EXPECT_STREQ(path, expect);
    struct {
        unsigned flags;
        const char* suffix;
    } suffixes[] = {{0x1000 | 0x100, "H"}, {0x100 | 0x800, "G"}, {0x800, "F"}, {0x400000, "E"}, {0x40000, "D"}};
    // Each reduction has its own suffix, so the same picture decoded at two sizes does not share a
    // file. Order matters for combined flags: 0x100 with 0x1000 gives H, 0x100 with 0x800 gives G,
    // and 0x800 alone gives F.
    for (auto& s : suffixes) {
        RawCachePath(path, data, 10, s.flags, &key);
        snprintf(expect, sizeof expect, "RAW/raw%u10%s.dat", key, s.suffix);
        EXPECT_STREQ(path, expect);
    }

    RawCachePath(path, data, 10, 0, &key);
    unsigned char px[4 * 3 * 2];
    for (int i = 0; i < 24; i++) px[i] = (unsigned char)i;
    RawCacheSave(path, 10, px, 3, 2, 1, true, key);
    int w, h, a;
    // Loading must repeat the length and key used for saving; the calls further down change one
    // argument at a time and expect null.
    unsigned char* back = RawCacheLoad(path, 10, &w, &h, &a, true, key);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w * h, 6);
    EXPECT_EQ(memcmp(back, px, 24), 0);
    free(back);
    EXPECT_EQ(RawCacheLoad(path, 11, &w, &h, &a, true, key), nullptr);      // first field differs
    EXPECT_EQ(RawCacheLoad(path, 10, &w, &h, &a, true, key + 1), nullptr);  // CRC differs
    EXPECT_EQ(RawCacheLoad(path, 10, &w, &h, &a, false, key), nullptr);     // length does not fit
    // A header whose sizes ask for more bytes than the file holds.
    RawCacheSave(path, 10, px, 3, 2, 1, true, key);
    FILE* f = fopen(path, "r+b");
    int32_t huge = 40000;
    // Offset 4 skips the compressed length and lands on a stored dimension. Opening with r+b keeps
    // the rest of the file, so the header now asks for at least 40000 * 2 * 4 = 320000 bytes where
    // 24 follow.
    fseek(f, 4, SEEK_SET);
    fwrite(&huge, 4, 1, f);
    fclose(f);
    EXPECT_EQ(RawCacheLoad(path, 10, &w, &h, &a, true, key), nullptr);
    EXPECT_EQ(RawCacheLoad("RAW/none.dat", 10, &w, &h, &a, true, key), nullptr);
}

TEST_F(Loader, TextureThroughTheCache) {
    mkdir("RAW", 0700);
    strcpy(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, "RAW/");
    PackedTexture(z.get(), 0, 20, 10, 1);
    ProcessTexture(z.get(), &z->Textures[0], 0, 0);
    InfoTexture& t = z->Textures[0];
    ASSERT_NE(t.pixels, nullptr);
    auto px = Pattern(20, 10, 4, 1);
    EXPECT_EQ(memcmp(t.pixels, px.data(), px.size()), 0);
    char path[1024];
    unsigned key;
    RawCachePath(path, t.png, t.pngSize, 0, &key, 255);  // the slot's opacity, 100, as alpha
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    // A 20 byte header and then four bytes per pixel: 20 + 800 = 820.
    EXPECT_EQ(st.st_size, 20 + 20 * 10 * 4);

    // The cached file is used: mark its pixels to see it.
    FILE* f = fopen(path, "r+b");
    // Past the header lies the first pixel byte. Its decoded value is 101 (0x65), so reading 0xAB
    // later proves that the pixels came from the file and not from the PNG.
    fseek(f, 20, SEEK_SET);
    fputc(0xAB, f);
    fclose(f);
    free(t.pixels);
    // With its pixels gone but its PNG kept, the slot is back in the undecoded state and can be
    // processed again.
    t.pixels = nullptr;
    ProcessTexture(z.get(), &t, 0, 0);
    EXPECT_EQ(t.pixels[0], 0xAB);

    // A cache file whose size disagrees with the image's own header is not trusted: the slot is
    // decoded afresh and the file written again.
    std::vector<unsigned char> wrong(10 * 20 * 4, 7);
    RawCacheSave(path, t.pngSize, wrong.data(), 10, 20, 1, true, key);
    free(t.pixels);
    t.pixels = nullptr;
    ProcessTexture(z.get(), &t, 0, 0);
    EXPECT_EQ(t.width, 20);
    EXPECT_EQ(t.height, 10);
    EXPECT_EQ(memcmp(t.pixels, px.data(), px.size()), 0);
    int w, h, a;
    // Reading the file back shows width 20, so the wrong copy was replaced on disk as well as in
    // the slot.
    unsigned char* again = RawCacheLoad(path, t.pngSize, &w, &h, &a, true, key);
    EXPECT_EQ(w, 20);
    free(again);
}

// The alpha a slot's opacity gives an image without alpha is part of the cache key: the same
// picture decoded at opacity 100, then 40, then 100 again gets the alpha of each, from the cache
// or not.
TEST_F(Loader, CacheKeysTheOpacity) {
    mkdir("RAW", 0700);
    strcpy(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, "RAW/");
    auto rgba = Pattern(16, 8, 4, 5);
    int len = 0;
    unsigned char* png = EncodeSlotPNG(rgba.data(), 16, 8, false, 0, &len);  // stored without alpha
    ASSERT_NE(png, nullptr);
    char path100[1024], path40[1024];
    unsigned k100, k40;
    // The last argument is the opacity scaled to a byte: 100 gives 255 and 40 gives 40 * 255 / 100
    // = 102. The two must lead to different files.
    ASSERT_TRUE(RawCachePath(path100, png, len, 0, &k100, 255));
    ASSERT_TRUE(RawCachePath(path40, png, len, 0, &k40, 102));
    EXPECT_STRNE(path100, path40);
    // By the second round both files exist, so the same checks then cover pixels read from the
    // cache.
    for (int round = 0; round < 2; round++) {
        for (int opacity : {100, 40, 100}) {
            InfoTexture& t = z->Textures[0];
            // On the first pass there is nothing to release, and free accepts the null pointers of
            // a new scene.
            free(t.pixels);
            t.pixels = nullptr;
            free(t.png);
            t.used = 1;
            t.opacity = (uint8_t)opacity;
            // The slot owns its PNG, so it receives a copy, and the original png can be reused on
            // the next pass.
            t.png = (unsigned char*)malloc((size_t)len);
            memcpy(t.png, png, (size_t)len);
            t.pngSize = len;
            ProcessTexture(z.get(), &t, 0, 0);
            ASSERT_NE(t.pixels, nullptr);
            const unsigned char want = (unsigned char)(opacity * 255 / 100);
            for (int i = 0; i < 16 * 8; i++) {
                ASSERT_EQ(t.pixels[4 * i + 3], want) << "opacity " << opacity << " round " << round;
                ASSERT_EQ(t.pixels[4 * i], rgba[4 * i]);
            }
        }
    }
    free(png);
}

TEST_F(Loader, CompressedImageSizes) {
    int w, h, len;
    auto px = Pattern(33, 21, 4, 2);
    unsigned char* png = EncodeSlotPNG(px.data(), 33, 21, true, 0, &len);
    ASSERT_TRUE(CompressedImageSize(png, len, &w, &h));
    // Both sizes are checked in one number: 33 * 100 + 21 = 3321.
    EXPECT_EQ(w * 100 + h, 3321);
    // In a PNG the width sits in bytes 16 to 19 and the height in bytes 20 to 23, so a 20 byte
    // piece ends before the height.
    EXPECT_FALSE(CompressedImageSize(png, 20, &w, &h));
    free(png);
    unsigned char* jp2 = Jp2Of(40, 24, false, &len);
    ASSERT_GT(len, 0);
    ASSERT_TRUE(CompressedImageSize(jp2, len, &w, &h));
    EXPECT_EQ(w * 100 + h, 4024);
    free(jp2);
    unsigned char junk[64] = {0};
    // Zero bytes match neither the PNG nor the JPEG 2000 signature, so no size is reported.
    EXPECT_FALSE(CompressedImageSize(junk, 64, &w, &h));
}

TEST_F(Loader, BumpSlots) {
    PackedBump(z.get(), 0, 32, 32, 1);  // dropped
    PackedBump(z.get(), 1, 33, 8, 2);   // kept
    // The limit is not on area: 32 x 32 has 1024 heights and is dropped, while 33 x 8 has 264 and
    // is kept.
    ProcessBump(z.get(), &z->Bumps[0], 0);
    ProcessBump(z.get(), &z->Bumps[1], 0);
    EXPECT_EQ(z->Bumps[0].used, 0);
    // Dropping a slot also clears its packed pointer, so a later Clean does not see a stale one.
    EXPECT_EQ(z->Bumps[0].png, nullptr);
    InfoTexture& b = z->Bumps[1];
    ASSERT_NE(b.pixels, nullptr);
    auto heights = Pattern(33, 8, 1, 2);
    EXPECT_EQ(memcmp(b.pixels, heights.data(), heights.size()), 0);
    ASSERT_NE(b.normalMap, nullptr);  // prepared for the bump texture
    // The expected map comes from the same routine run on the original heights, at four bytes per
    // height.
    unsigned char* expect = getnormalmapfromheightfield(heights.data(), 33, 8);
    EXPECT_EQ(memcmp(b.normalMap, expect, 33 * 8 * 4), 0);
    free(expect);

    // Stored 64 x 64, decoding to 10 x 10: a flat 16 x 16 bump.
    int len;
    InfoTexture& small = z->Bumps[2];
    small.used = 1;
    small.width = small.height = 64;
    small.jp2 = Jp2Of(10, 10, true, &len);
    small.jp2Size = len;
    ProcessBump(z.get(), &small, 0);
    EXPECT_EQ(small.width, 16);
    EXPECT_EQ(small.height, 16);
    for (int i = 0; i < 256; i++) ASSERT_EQ(small.pixels[i], 0);
    // Colour data in a bump slot: dropped, sizes 0.
    InfoTexture& colour = z->Bumps[3];
    colour.used = 1;
    colour.width = colour.height = 64;
    colour.jp2 = Jp2Of(40, 40, false, &len);
    colour.jp2Size = len;
    ProcessBump(z.get(), &colour, 0);
    EXPECT_EQ(colour.used, 0);
    EXPECT_EQ(colour.width, 0);
    // Absurd stored sizes are refused before anything is allocated for them.
    InfoTexture& absurd = z->Bumps[4];
    absurd.used = 1;
    // 60000 * 60000 is 3.6 billion, beyond a signed 32-bit int, so the sizes have to be rejected
    // before they are multiplied for a buffer.
    absurd.width = absurd.height = 60000;
    absurd.png = (unsigned char*)malloc(4);
    absurd.pngSize = 4;
    ProcessBump(z.get(), &absurd, 0);
    EXPECT_EQ(absurd.used, 0);
    // Raw heights reduced in place.
    InfoTexture& raw = z->Bumps[5];
    raw.used = 1;
    raw.width = raw.height = 600;
    raw.pixels = (unsigned char*)calloc(600 * 600, 1);
    // This entry point takes heights already unpacked in pixels. They are reduced first, 600 to
    // 300, and the normal map must exist afterwards too.
    ProcessBumpW(z.get(), &raw, 0x40000);
    EXPECT_EQ(raw.width, 300);
    EXPECT_NE(raw.normalMap, nullptr);
}

TEST_F(Loader, StatusKeywords) {
    struct Case {
        const char* text;
        int t, b;
    } cases[] = {
        {"TEXTURE BUMP COMPRESSED\nNO PEEK", 3, 3}, {"NO POKE", 2, 2}, {"NO PEEK NO POKE", 4, 4},
        {"TEXTURE AND BUMP COMPRESSED", 1, 1},      {"BUMP COMPRESSED", 0, 1}, {"UNPEEKABLE", 2, 2},
        {"nothing here", 0, 0},
    };
    int slot = 0;
    // Each case gets its own slot, because a status once set stays. The keywords combine: NO POKE
    // gives 2, NO PEEK together with compression gives 3, and both prohibitions give 4. BUMP
    // COMPRESSED touches the bump status alone.
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D;
        o->Init(3, 1);
        // The face's texture number is what ties the object's keywords to a slot.
        o->Faces[0].nT = (short)slot;
        o->KeyNames = strdup(c.text);
        z->StatusIT(o);
        EXPECT_EQ(z->TextureStatus[slot], c.t) << c.text;
        EXPECT_EQ(z->BumpStatus[slot], c.b) << c.text;
        // A second object naming the slot leaves the first one's status.
        free(o->KeyNames);
        // The text belongs to the object, so the old string is freed before it is replaced.
        o->KeyNames = strdup("TEXTURE COMPRESSED NO POKE");
        z->StatusIT(o);
        // A slot still at 0 is open to the second object's keywords, so there is no earlier status
        // to check.
        if (c.t) {
            EXPECT_EQ(z->TextureStatus[slot], c.t);
        }
        o->Free();
        delete o;
        slot++;
    }
    // With StatusOff set the keywords are ignored. Slot 50 is used because the cases above touched
    // slots 0 to 6.
    z->StatusOff = 1;
    CObject3D o;
    o.Init(3, 1);
    o.Faces[0].nT = 50;
    o.KeyNames = strdup("NO PEEK");
    z->StatusIT(&o);
    EXPECT_EQ(z->TextureStatus[50], 0);
    // This object is on the stack, so its contents are freed but the object is not deleted.
    o.Free();
}

TEST_F(Loader, UnpackOnce) {
    auto px = Pattern(8, 8, 4, 5);
    InfoTexture& t = z->Textures[3];
    t.used = 1;
    int len;
    t.png = EncodeSlotPNG(px.data(), 8, 8, false, 2, &len);  // RGB: alpha from the opacity
    t.pngSize = len;
    t.opacity = 50;
    EXPECT_EQ(z->UnpackTexture(3), 1);
    // Opacity 50 becomes 50 * 255 / 100 = 127 after truncation.
    for (int i = 0; i < 64; i++) ASSERT_EQ(t.pixels[4 * i + 3], 127);
    EXPECT_EQ(t.pixels[4], px[4]);
    // The result is 1 just when a decode took place; the second call finds the slot done and
    // returns 0.
    EXPECT_EQ(z->UnpackTexture(3), 0);
    EXPECT_EQ(z->UnpackTexture(4), 0);  // unused
    // An unused slot is still marked, so it need not be examined again.
    EXPECT_EQ(z->Unpacked[4], 1);
}

TEST_F(Loader, PoolDecodesAsOneThreadDoes) {
    std::unique_ptr<ZOR> one(new ZOR);
    // Both scenes get identical slots, and one of them is decoded with the flag 0x80000 for
    // comparison. Sizes and seeds vary with i, so pixels delivered to the wrong slot would show
    // up.
    for (ZOR* s : {z.get(), one.get()})
        for (int i = 0; i < 24; i++) {
            // RGBA and RGB copies: both decode into buffers the pool allocates beforehand
            PackedTexture(s, i * 3, 16 + i, 9 + i, (unsigned)i, i % 2 == 0);
            s->Textures[i * 3].glowMode = 3;
            s->Textures[i * 3].glowValue = 0x8F4;
            s->Overglow = 1;
            // A width of 40 is above the limit at which bumps are dropped, so these slots survive
            // decoding.
            PackedBump(s, i * 3, 40, 36 + i, (unsigned)i);
            s->TextureStatus[i * 3] = i % 4 == 0 ? 1 : 0;
        }
    // Both passes, 0 and 1, are run on each scene before anything is compared.
    LOADTEXTURE_DecodeSlots(z.get(), 0, 0);
    LOADTEXTURE_DecodeSlots(z.get(), 0, 1);
    LOADTEXTURE_DecodeSlots(one.get(), 0x80000, 0);
    LOADTEXTURE_DecodeSlots(one.get(), 0x80000, 1);
    for (int i = 0; i < 24; i++) {
        const InfoTexture &a = z->Textures[i * 3], &b = one->Textures[i * 3];
        ASSERT_NE(a.pixels, nullptr);
        // The widths must agree first, since the comparison below takes its length from one of the
        // two slots.
        ASSERT_EQ(a.width, b.width);
        EXPECT_EQ(memcmp(a.pixels, b.pixels, (size_t)a.width * a.height * 4), 0);
        EXPECT_EQ(a.status, i % 4 == 0 ? 1 : 0);
        EXPECT_EQ(a.glowPixels != nullptr, i % 4 != 0);  // no glow copy for a switchable slot
        const InfoTexture &c = z->Bumps[i * 3], &d = one->Bumps[i * 3];
        EXPECT_EQ(memcmp(c.pixels, d.pixels, (size_t)c.width * c.height), 0);
        EXPECT_EQ(memcmp(c.normalMap, d.normalMap, (size_t)c.width * c.height * 4), 0);
    }
    // After decoding, -1 in a thread's entry means that it holds no slot number.
    for (int i = 0; i < LOADTEXTURE_NBTH; i++) EXPECT_EQ(LOADTEXTURE_obj_num[i].load(), -1);
    // TearDown cleans z alone, so the second scene is cleaned here before its unique_ptr deletes
    // it.
    one->Clean();
}
