// The animation exports: face projection and clipping under known matrices, the 40-byte triangle
// records, the SWF bytes and lengths, and whole triangle-animation files read back.
#include "media/animexport.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The device of the worked example: world and view the identity, projection (x/z, y/z, (z-1)/z),
// screen (100x + 160, 100y + 100), a 320 x 200 window.
void exampleDevice() {
    // The device is global state, so a test that projects anything must call this first, or it
    // works with what the test before it left.
    Render.SecondaryActive = -1;
    Render.WindowWidth = 320;
    Render.WindowHeight = 200;
    Render.World.Id();
    Render.View.Id();
    // With the rest zero, a point times this matrix gives (x, y, z - 1) and w = z, and the divide
    // by w follows. The point (1, 0, 5) becomes x = 0.2, and the viewport puts it at 100 * 0.2 +
    // 160 = 180.
    std::memset(&Render.Projection, 0, sizeof(CMatrix));
    Render.Projection.m[0][0] = Render.Projection.m[1][1] = Render.Projection.m[2][2] = 1.0f;
    Render.Projection.m[3][2] = -1.0f;
    Render.Projection.m[2][3] = 1.0f;
    Render.Viewport.Id();
    Render.Viewport.m[0][0] = Render.Viewport.m[1][1] = 100.0f;
    Render.Viewport.m[3][0] = 160.0f;
    Render.Viewport.m[3][1] = 100.0f;
}

// f points at the corners in v of the same object, so a copy's f would still refer to the first
// object's corners. Build a Face where it is used and keep it alive as long as its f.
struct Face {
    CVertex v[3];
    CFace f;
    Face(CVector a, CVector b, CVector c, CVector normal) {
        v[0].Stok = a;
        v[1].Stok = b;
        v[2].Stok = c;
        for (int k = 0; k < 3; k++) f.vp[k] = &v[k];
        f.Norm = normal;
    }
};

// Init works on an existing vector, so this wraps it to let points be written straight into the
// case table.
CVector V(float x, float y, float z) {
    CVector p;
    p.Init(x, y, z);
    return p;
}

}  // namespace

// The expected corners follow from a near plane at z = 2. The edge from (0, 0, 1) to (1, 0, 5)
// meets it a quarter of the way along, at x = 0.25, which projects to 100 * 0.25 / 2 + 160 =
// 172.5. The edge to (0, 1, 6) meets it at a fifth, y = 0.2, which gives 110.
TEST(UpTri, ProjectsClipsAndCulls) {
    exampleDevice();
    CRGBA colours[TRI_COLOUR_SLOTS];
    for (auto& c : colours) c.Init(0.5f, 0.5f, 0.5f);
    // Slot 3 differs from the grey of the others and in each of its channels, so a wrong slot or
    // swapped channels would show in the record's colour.
    colours[3].Init(1.0f, 0.5f, 0.25f);
    struct Case {
        const char* name;
        CVector a, b, c, normal;
        // Side picks which winding on the screen is kept. The corners (160, 100), (180, 100),
        // (160, 120) pass with 1, and the same face with two corners swapped passes with -1.
        float side;
        // One corner behind the plane leaves a quadrilateral, hence two records. Two corners
        // behind leave a single smaller triangle, hence one.
        int kept;
        // These may lie far outside the 320 x 200 window. A face that spans it keeps corners such
        // as (-840, -900), while a face wholly left of it, with x from -40 to -20, is dropped.
        float corners[2][3][2];  // of the kept records
        // This is the largest z among the face's own corners, before any cut. Both pieces of the
        // first case carry 6, from the corner (0, 1, 6).
        float depth;
        // The rows expect 1.0 where the normal's z times side is +1 and 0.3 where it is -1. The
        // normal affects the light alone: the first case is kept although its normal points the
        // other way.
        float light;  // the colour's factor
    } cases[] = {
        {"one corner behind: two pieces", V(0, 0, 1), V(1, 0, 5), V(0, 1, 6), V(0, 0, -1), 1, 2,
         {{{172.5f, 100}, {180, 100}, {160, 116.667f}}, {{172.5f, 100}, {160, 116.667f}, {160, 110}}}, 6, 0.3f},
        {"in front", V(0, 0, 5), V(1, 0, 5), V(0, 1, 5), V(0, 0, 1), 1, 1, {{{160, 100}, {180, 100}, {160, 120}}}, 5, 1.0f},
        {"seen from behind", V(0, 0, 5), V(0, 1, 5), V(1, 0, 5), V(0, 0, 1), 1, 0, {}, 0, 0},
        {"seen from behind, side -1", V(0, 0, 5), V(0, 1, 5), V(1, 0, 5), V(0, 0, -1), -1, 1,
         {{{160, 100}, {160, 120}, {180, 100}}}, 5, 1.0f},
        {"two corners behind", V(0, 0, 5), V(1, 0, 1), V(0, 1, 1), V(0, 0, 1), 1, 1,
         {{{160, 100}, {197.5f, 100}, {160, 137.5f}}}, 5, 1.0f},
        {"all behind", V(0, 0, 1), V(1, 0, 1.5f), V(0, 1, 2), V(0, 0, 1), 1, 0, {}, 0, 0},
        {"on the plane, none behind", V(0, 0, 2), V(1, 0, 5), V(0, 1, 6), V(0, 0, 1), 1, 0, {}, 0, 0},
        {"left of the surface", V(-10, 0, 5), V(-9, 0, 5), V(-10, 1, 5), V(0, 0, 1), 1, 0, {}, 0, 0},
        {"spanning the surface", V(-50, -50, 5), V(50, -50, 5), V(-50, 50, 5), V(0, 0, 1), 1, 1,
         {{{-840, -900}, {1160, -900}, {-840, 1100}}}, 5, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The face is built afresh for each case, in place, because its pointers lead into itself.
        Face face(c.a, c.b, c.c, c.normal);
        triangle t[2];
        CVector2 m0{0.1f, 0.2f}, m1{0.3f, 0.4f}, m2{0.5f, 0.6f};
        // A wrong count ends the test here, since the loop below reads as many records as the case
        // expects and the rest of t may be unset.
        ASSERT_EQ(UpTri(&t[0], &t[1], &face.f, colours, c.side, m0, m1, m2, 3), c.kept);
        for (int r = 0; r < c.kept; r++) {
            for (int k = 0; k < 3; k++) {
                EXPECT_NEAR(t[r].corners[k][0], c.corners[r][k][0], 1e-3) << r << " " << k;
                EXPECT_NEAR(t[r].corners[k][1], c.corners[r][k][1], 1e-3) << r << " " << k;
            }
            EXPECT_NEAR(t[r].depth, c.depth, 1e-3);
            EXPECT_NEAR(t[r].colour.r, 1.0f * c.light, 1e-6);
            EXPECT_NEAR(t[r].colour.b, 0.25f * c.light, 1e-6);
            EXPECT_EQ(t[r].texture, 3);
            // The mapping is passed on as given, not interpolated at a cut. In the first case the
            // third corner of the second piece is a new point on an edge, and it still carries m2.
            EXPECT_FLOAT_EQ(t[r].mapping[2][1], 0.6f);
        }
    }
}

TEST(UpTri, TextureOutsideTheTableIsGrey) {
    exampleDevice();
    CRGBA colours[TRI_COLOUR_SLOTS];
    // The table is all white, so a grey result can't have been read from a slot.
    for (auto& c : colours) c.Init(1, 1, 1);
    Face face(V(0, 0, 5), V(1, 0, 5), V(0, 1, 5), V(0, 0, 1));
    triangle t[2];
    // The valid slots are 0 to 447, so these are one below, one above and one far above the range.
    for (int texture : {-1, 448, 30000}) {
        ASSERT_EQ(UpTri(&t[0], &t[1], &face.f, colours, 1, CVector2{}, CVector2{}, CVector2{}, texture), 1);
        EXPECT_FLOAT_EQ(t[0].colour.g, 0.5f) << texture;
    }
}

TEST(TriRecord, ConversionsOfTheFileRecord) {
    // Zeroed first, because depth is not set below and the record must not depend on what was in
    // memory.
    triangle t{};
    // The fractions show that the conversion cuts toward zero, -3.7 giving -3 and not -4. The
    // large values don't fit 16 bits, and their low bits stay: 40000 reads back as -25536 and
    // -70000 as -4464.
    const float corners[3][2] = {{-3.7f, 12.9f}, {40000.0f, 0}, {1.0f, -70000.0f}};
    std::memcpy(t.corners, corners, sizeof corners);
    t.colour.Init(1.0f, 0.5f, 0.0f);
    const float mapping[3][2] = {{0.5f, -0.5f}, {2.0f, 0}, {0, 1.0f}};
    std::memcpy(t.mapping, mapping, sizeof mapping);
    t.texture = 300;
    // The layout read back below is six 16-bit corner coordinates in bytes 0 to 11, three colour
    // bytes from 12, six 32-bit mapping values from 15 and one texture byte at 39. The 32-bit
    // values start at an odd offset, so they are assembled from bytes.
    uint8_t r[TRI_RECORD_BYTES];
    TriRecordBytes(t, r);
    // The cast to int16_t brings back the sign, since the two bytes joined as an int are never
    // negative.
    auto i16 = [&](int o) { return (int16_t)(r[o] | r[o + 1] << 8); };
    // The bytes are widened to unsigned before the shift, so that a top byte of 128 or more does
    // not shift into the sign bit of an int.
    auto i32 = [&](int o) { return (int32_t)((uint32_t)r[o] | (uint32_t)r[o + 1] << 8 | (uint32_t)r[o + 2] << 16 | (uint32_t)r[o + 3] << 24); };
    EXPECT_EQ(i16(0), -3);
    EXPECT_EQ(i16(2), 12);
    EXPECT_EQ(i16(4), (int16_t)40000);  // the low 16 bits
    EXPECT_EQ(i16(10), (int16_t)(-70000));
    EXPECT_EQ(r[12], 255);
    // Half of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(r[13], 127);
    EXPECT_EQ(r[14], 0);
    // Mapping values are stored times 256, so 0.5 becomes 128 and 2.0 becomes 512.
    EXPECT_EQ(i32(15), 128);
    EXPECT_EQ(i32(19), -128);
    EXPECT_EQ(i32(23), 512);
    EXPECT_EQ(i32(35), 256);
    // The byte holds the low 8 bits of the texture number: 300 - 256 = 44.
    EXPECT_EQ(r[39], 44);
}

TEST(AverageColours, EveryOneOfThe448Slots) {
    std::vector<unsigned char> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255;
        // Green is full in every other pixel, 8 of 16, so its average is exactly 0.5. Red is full
        // and blue is zero throughout, which also fixes the order of the channels.
        pixels[i + 1] = (i / 4) % 2 ? 255 : 0;
        pixels[i + 2] = 0;
    }
    InfoTexture& t = Scene.Textures[300];
    t.used = 1;
    // The scene borrows the local vector's memory here, so the slot has to be cleared before the
    // test returns.
    t.pixels = pixels.data();
    t.width = t.height = 4;
    CRGBA colours[TRI_COLOUR_SLOTS];
    AverageTextureColours(colours);
    // The slot is put back before the checks, so the global scene no longer points at pixels,
    // whatever the checks find.
    t.used = 0;
    t.pixels = nullptr;
    t.width = t.height = 0;
    EXPECT_FLOAT_EQ(colours[300].r, 1.0f);
    EXPECT_FLOAT_EQ(colours[300].g, 0.5f);
    EXPECT_FLOAT_EQ(colours[300].b, 0.0f);
    EXPECT_FLOAT_EQ(colours[299].r, 0.5f);  // not in use: grey
    EXPECT_FLOAT_EQ(colours[447].b, 0.5f);
}

namespace {

// There is no bounds check: the caller makes sure that o + 4 bytes are there.
uint32_t le32(const std::vector<uint8_t>& d, size_t o) {
    return (uint32_t)d[o] | (uint32_t)d[o + 1] << 8 | (uint32_t)d[o + 2] << 16 | (uint32_t)d[o + 3] << 24;
}

// Frames of the given triangle counts, W x H pixels.
std::vector<uint8_t> movie(const std::vector<int>& frames, int width, int height) {
    SwfWriter w;
    // The number of frames goes into the header, so it must be known before the first frame is
    // written. After that each frame is opened, filled with its triangles and closed, and the end
    // is written last.
    w.swf_writeheader((int)frames.size(), 0, 0, width, height);
    for (int n : frames) {
        w.swf_writeframe();
        for (int i = 0; i < n; i++) w.swf_writetriangle(100, 200, 3000, 200, 100, 2000, 10, 20, 30);
        w.swf_writecloseframe();
    }
    w.swf_writeend();
    return w.data;
}

}  // namespace

TEST(Swf, BytesOfATwoFrameMovie) {
    // The counter supplies the shape ids and is shared by all writers, so it is set here to make
    // the first shape's id 1, the last two bytes of shape below.
    COUNT_FRAMES = 1;
    const std::vector<uint8_t> d = movie({2, 1}, 320, 200);
    const std::vector<uint8_t> head = {0x46, 0x57, 0x53, 0x05};
    EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 4), head);
    // The first five bits, 01111, say that four fields of 15 bits follow: 0, 6400, 0 and 4000.
    // These are the window's 320 and 200 pixels at 20 twips each, and 5 + 60 bits fill nine bytes.
    const std::vector<uint8_t> rect = {0x78, 0x00, 0x03, 0x20, 0x00, 0x00, 0x07, 0xd0, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 8, d.begin() + 17), rect);
    // The rate is 8.8 fixed point with the fraction first, so 0x00 0x32 is 50 frames a second. The
    // 16-bit frame count follows.
    EXPECT_EQ(d[17], 0x00);
    EXPECT_EQ(d[18], 0x32);
    EXPECT_EQ(d[19], 0x02);
    EXPECT_EQ(d[20], 0x00);
    // A tag's first 16 bits hold its code times 64 plus its length. 0x0243 is code 9, the
    // background colour, with three bytes of black.
    const std::vector<uint8_t> background = {0x43, 0x02, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 21, d.begin() + 26), background);
    // 0x05bf is code 22, DefineShape2, with 63 in the length bits, which means that a 32-bit
    // length follows. It is 0x4d = 77 = 19 + 29 * 2 for the two triangles.
    const std::vector<uint8_t> shape = {0xbf, 0x05, 0x4d, 0x00, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + 26, d.begin() + 34), shape);
    // Two frames took the ids 1 and 2, one for each frame and not one for each triangle.
    EXPECT_EQ(COUNT_FRAMES, 3);
}

TEST(Swf, LengthsFollowTheFormula) {
    for (const std::vector<int>& frames : {std::vector<int>{}, {0}, {2, 1}, {0, 5, 17}}) {
        const std::vector<uint8_t> d = movie(frames, 320, 200);
        // The 26 bytes in front are 8 of signature and length, 9 of RECT, 2 of rate, 2 of frame
        // count and 5 of background. The 2 at the end are the end tag.
        size_t expected = 26 + 2;
        size_t at = 26;
        for (int n : frames) {
            // The 38 bytes are the 6-byte tag header, the shape's fixed 19, and 4 + 7 + 2 for
            // remove, place and show. A frame of two triangles takes 96, so the next one starts at
            // 26 + 96 = 122.
            expected += 38 + 29 * (size_t)n;
            ASSERT_EQ(d[at], 0xbf);
            EXPECT_EQ(le32(d, at + 2), 19u + 29u * (unsigned)n);
            // RemoveObject2 of depth 1, PlaceObject2 of the shape, ShowFrame.
            const size_t tail = at + 6 + 19 + 29 * (size_t)n;
            const std::vector<uint8_t> remove = {0x02, 0x07, 0x01, 0x00, 0x85, 0x06, 0x02, 0x01, 0x00};
            EXPECT_EQ(std::vector<uint8_t>(d.begin() + tail, d.begin() + tail + 9), remove);
            // The two bytes skipped before this one are the id of the placed shape, which differs
            // from frame to frame.
            EXPECT_EQ(d[tail + 11], 0x40);
            at += 38 + 29 * (size_t)n;
        }
        EXPECT_EQ(d.size(), expected);
        EXPECT_EQ(le32(d, 4), expected);
        EXPECT_EQ(d[d.size() - 2], 0);
        EXPECT_EQ(d[d.size() - 1], 0);
    }
}

TEST(Swf, WideStagesWidenTheirFieldsAndIdsWrap) {
    // 820 pixels is 16,400 twips: the RECT's fields take 16 bits.
    const std::vector<uint8_t> d = movie({1}, 820, 200);
    // The fields are signed, and 15 bits reach only to 16,383, so 16,400 needs 16.
    EXPECT_EQ(d[8] >> 3, 16);
    SwfWriter w;
    w.swf_writeheader(1, 0, 0, 1638, 1638);
    w.swf_writeframe();
    w.swf_writetriangle(-32767, 0, 32767, 0, 0, 32767, 1, 2, 3);  // an edge of 65,534 twips
    w.memwritebytes(0, 6);
    w.memwritebits();
    // The edge flags follow the move record: NumBits 15 (17-bit deltas) where they need it.
    COUNT_FRAMES = 65535;
    SwfWriter x;
    x.swf_writeheader(1, 0, 0, 10, 10);
    x.swf_writeframe();
    x.swf_writecloseframe();
    // Ids have 16 bits. After 65,535 the counter goes on with 1 and leaves out 0.
    EXPECT_EQ(COUNT_FRAMES, 1);
    EXPECT_GT(w.data.size(), 26u + 19u + 29u);  // the wider fields take more room
}

namespace {

struct TriFile {
    // The -1 stays when the header can't be read, which tells that apart from a file of no frames.
    int frames = -1, width = 0, height = 0;
    std::vector<int> counts;
    std::vector<std::vector<uint8_t>> records;  // of frame 0
};

// A reader of the triangle-animation layout, refusing anything past the file's end.
bool readTri(const std::string& path, TriFile& out) {
    // When this returns false, out may already hold the header and some of the frames.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> d;
    // An int, so that a byte of 0xFF is not taken for EOF.
    int c;
    while ((c = std::getc(f)) != EOF) d.push_back((uint8_t)c);
    std::fclose(f);
    // The marks contain zero bytes, so they are compared with memcmp, and a string compare would
    // stop after TRI. The size is checked first because the three numbers after the mark reach up
    // to byte 20.
    if (d.size() < 20 || std::memcmp(d.data(), "TRI\0HDR\0", 8) != 0) return false;
    out.frames = (int)le32(d, 8);
    out.width = (int)le32(d, 12);
    out.height = (int)le32(d, 16);
    size_t at = 20;
    for (int k = 0; k < out.frames; k++) {
        if (at + 8 > d.size() || std::memcmp(&d[at], "FRM\0", 4) != 0) return false;
        const size_t n = le32(d, at + 4);
        // Dividing the bytes left avoids the product 40 * n, and the check above ensures that the
        // subtraction does not go below zero. With 80 bytes left, at most 2 records are accepted.
        if (n > (d.size() - at - 8) / 40) return false;
        out.counts.push_back((int)n);
        if (k == 0)
            for (size_t i = 0; i < n; i++) out.records.emplace_back(d.begin() + at + 8 + 40 * i, d.begin() + at + 48 + 40 * i);
        at += 8 + 40 * n;
    }
    // Bytes after the last frame are refused too.
    return at == d.size();
}

// A quad of two faces facing a camera at (0, 0, -20) looking at the origin, texture 300.
class ExportScene : public ::testing::Test {
protected:
    // The scene holds this object's address while a test runs, so it is a member that lives until
    // after TearDown.
    CObject3D quad;
    void SetUp() override {
        Render.SecondaryActive = -1;
        Render.WindowWidth = 320;
        Render.WindowHeight = 200;
        Render.Focal = 128;
        Render.Near = 0.5f;
        Render.Far = 1000;
        quad.Init(4, 2);
        const float xy[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
        for (int i = 0; i < 4; i++) quad.Vertices[i].Stok.Init(xy[i][0], xy[i][1], 0);
        // The two faces share the diagonal from vertex 0 to vertex 2 and have the same winding, so
        // both are seen or neither is.
        quad.Faces[0].Init(0, 1, 2);
        quad.Faces[1].Init(0, 2, 3);
        for (int f = 0; f < 2; f++) {
            quad.Faces[f].Norm.Init(0, 0, -1);
            // A number above 255, so that the cut to the record's one texture byte can be seen.
            quad.Faces[f].nT = 300;
        }
        quad.SetFaces();
        Scene.Clean();
        Scene.WorldObjects[0] = &quad;
        Scene.NbWorldObjects = 1;
        Scene.WorldAnimated[0] = 1;
        Camera.Init(0, 0, -20);
        Target.Init(0, 0, 0);
        TAG_ANIM_EXECUTESCRIPT = 0;
        TAG_ANIM_CAMERA = 1;
    }
    void TearDown() override {
        ANIM_SetNbFrames(0);
        // The scene lets go of the quad before its memory is freed.
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
        quad.Free();
    }
};

}  // namespace

TEST_F(ExportScene, StillAndAnimatedTriangleFiles) {
    ASSERT_TRUE(ANIM_ExportPretADrawing("still.tri", 320, 200));
    TriFile still;
    ASSERT_TRUE(readTri("still.tri", still));
    EXPECT_EQ(still.frames, 1);
    EXPECT_EQ(still.width, 320);
    ASSERT_EQ(still.counts, std::vector<int>{2});
    EXPECT_EQ(still.records[0][39], 44);  // slot 300's low 8 bits

    // Before this call there are no animation frames, and the export above gave a single picture.
    ANIM_SetNbFrames(10);
    Anim.speed = 100;
    // Keys 0 to 10 turn the quad by 9 degrees each.
    for (int k = 0; k <= 10; k++) Anim.rotationKeys[0][k].Init(0, 9.0f * (float)k, 0);
    ASSERT_TRUE(ANIM_ExportPretADrawing("spin.tri", 160, 100));
    TriFile spin;
    ASSERT_TRUE(readTri("spin.tri", spin));
    // The 60 frames are 0.15 of a key apart, so frame 59 samples at 59 * 0.15 = 8.85. The turn
    // ends at 79.65 degrees, short of edge-on, which is why both faces count in all frames.
    EXPECT_EQ(spin.frames, 60);
    EXPECT_EQ(spin.height, 100);
    for (int n : spin.counts) EXPECT_EQ(n, 2);
    // The last frame samples between keys 8 and 9 at 0.85.
    EXPECT_NEAR(quad.Rot.y, 9.0f * 8.85f, 1e-3);

    Anim.speed = 1000;
    ASSERT_TRUE(ANIM_ExportPretADrawingSWF("spin.swf", 160, 100));
    // Ten times the speed gives 10 frames and not a tenth of the 50 expected below, so the count
    // does not simply fall in step with the speed.
    EXPECT_EQ(ANIM_EXPORT_STATS.frames, 10);
    Anim.speed = 100;
    ASSERT_TRUE(ANIM_ExportPretADrawingSWF("spin.swf", 160, 100));
    EXPECT_EQ(ANIM_EXPORT_STATS.frames, 50);
    // Two faces in each of 50 frames.
    EXPECT_EQ(ANIM_EXPORT_STATS.triangles, 100);
}

TEST_F(ExportScene, RefusedSizesAndUnwritablePaths) {
    EXPECT_FALSE(ANIM_ExportPretADrawing("zero.tri", 0, 200));
    EXPECT_FALSE(ANIM_ExportPretADrawingSWF("huge.swf", 320, 20000));
    EXPECT_FALSE(ANIM_ExportPretADrawing("no/such/folder/x.tri", 320, 200));
    EXPECT_FALSE(ANIM_ExportPretADrawingSWF("no/such/folder/x.swf", 320, 200));
    // A refused size must be noticed before the file is opened for writing, or an empty one would
    // be left behind.
    EXPECT_EQ(std::fopen("zero.tri", "rb"), nullptr);
}
