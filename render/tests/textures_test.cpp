// Texture objects and containers: uploads read back with glGetTexImage, resampling, mipmap
// levels, slots, clones, groups, normal maps, half-size images and the stage selections.
#include "render/tests/rendertest.h"

#include "render/gl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each channel follows its own rule, so swapped channels, rows or columns change the bytes: texel
// (3, 2) is 21, 26, 1, 252. The casts let larger products wrap, as 40 * 7 = 280 becomes 24.
std::vector<unsigned char> pattern(int w, int h) {
    std::vector<unsigned char> p((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* t = &p[((size_t)y * w + x) * 4];
            t[0] = (unsigned char)(x * 7);
            t[1] = (unsigned char)(y * 13);
            t[2] = (unsigned char)(x ^ y);
            t[3] = (unsigned char)(255 - x);
        }
    return p;
}

// Reads one level back through GL. The texture stays bound and the pack alignment stays 1
// afterwards, so a test that cares about the binding must set it again.
std::vector<unsigned char> readTexture(GLuint name, int w, int h, GLenum format, int level = 0) {
    int bpp = format == GL_RGBA ? 4 : 3;
    std::vector<unsigned char> out((size_t)w * h * bpp);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL pads rows to four bytes by default. A 2 x 2 RGB image would then need 8 + 6 = 14 bytes
    // and overrun the 12 held by out.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

GLint texParameter(GLuint name, GLenum p) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
    return v;
}

}  // namespace

TEST_F(RenderTest, TextureReadsBackAsItsSource) {
    auto src = pattern(64, 32);
    int n = Render.AddTexture(64, 32, src.data(), 64, 32, 1);
    ASSERT_GE(n, 0);
    CTextureAPI* t = Render.Textures->get(n);
    EXPECT_EQ(readTexture(t->Name, 64, 32, GL_RGBA), src);
    EXPECT_EQ(texParameter(t->Name, GL_TEXTURE_MAX_LEVEL), 1);
    EXPECT_EQ(texParameter(t->Name, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Render.GetWidthTexture(n), 64);
    EXPECT_EQ(Render.GetHeightTexture(n), 32);
    EXPECT_EQ(t->Size, 64);

    // RGB drops the fourth byte; clamp flag.
    Render.CreateTexture(5, 64, 32, src.data(), 64, 32, 4);
    t = Render.Textures->get(5);
    auto rgb = readTexture(t->Name, 64, 32, GL_RGB);
    for (int i = 0; i < 64 * 32; i++)
        for (int c = 0; c < 3; c++) ASSERT_EQ(rgb[i * 3 + c], src[i * 4 + c]);
    EXPECT_EQ(texParameter(t->Name, GL_TEXTURE_WRAP_T), GL_CLAMP);
}

TEST_F(RenderTest, MipmapLevelsAndGLURescaling) {
    auto src = pattern(256, 256);
    Render.CreateTexture(1, 256, 256, src.data(), 256, 256, 17);
    CTextureAPI* t = Render.Textures->get(1);
    // 256 halves eight times to reach 1. For the 256 x 64 texture below the last level is 6, the
    // number of halvings of its shorter side.
    EXPECT_EQ(texParameter(t->Name, GL_TEXTURE_MAX_LEVEL), 8);
    EXPECT_EQ(texParameter(t->Name, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(readTexture(t->Name, 256, 256, GL_RGBA), src);
    auto wide = pattern(256, 64);
    Render.CreateTexture(2, 256, 64, wide.data(), 256, 64, 17);
    EXPECT_EQ(texParameter(Render.Textures->get(2)->Name, GL_TEXTURE_MAX_LEVEL), 6);
    EXPECT_EQ(readTexture(Render.Textures->get(2)->Name, 256, 64, GL_RGBA), wide);

    // Non-power-of-two sizes are rescaled by GLU to 128 x 64 at level 0.
    auto odd = pattern(100, 60);
    Render.CreateTexture(3, 100, 60, odd.data(), 100, 60, 17);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, Render.Textures->get(3)->Name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(Render.GetWidthTexture(3), 100);

    // Mipmapping as a render option: state 88 set to 1 adds the bit.
    Render.SetParams(7, 15);
    Render.CreateTexture(4, 16, 16, src.data(), 16, 16, 0);
    EXPECT_EQ(Render.Textures->get(4)->Mipmap, 1);
    Render.SetParams(7, 16);
    Render.SetParams(7, 8);
    // Slot 4 is made again with flags 0, so the Clamp of 1 comes from the option switched on above
    // and not from the call.
    Render.CreateTexture(4, 16, 16, src.data(), 16, 16, 0);
    EXPECT_EQ(Render.Textures->get(4)->Clamp, 1);
    Render.SetParams(7, 9);
}

TEST_F(RenderTest, NearestTexelResamplingAndSizeLimits) {
    auto src = pattern(4, 2);
    Render.CreateTexture(0, 8, 4, src.data(), 4, 2, 1);
    // Both sides double, so each source texel covers a 2 x 2 block: the texel at (5, 3) must be
    // the source's (2, 1).
    auto got = readTexture(Render.Textures->get(0)->Name, 8, 4, GL_RGBA);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            for (int c = 0; c < 4; c++)
                ASSERT_EQ(got[(y * 8 + x) * 4 + c], src[((y / 2) * 4 + x / 2) * 4 + c]) << x << "," << y;
    auto small = pattern(64, 64);
    // The limit applies to each side alone: 10000 falls to 8192 while 30 stays, and is not rounded
    // to a power of two either.
    Render.CreateTexture(1, 10000, 30, small.data(), 64, 64, 1);
    EXPECT_EQ(Render.GetWidthTexture(1), 8192);
    EXPECT_EQ(Render.GetHeightTexture(1), 30);

    // Before video start-up the limit is 256; the power-of-two rounding only for CreateTexture.
    std::unique_ptr<C3DAPI> fresh(new C3DAPI);
    fresh->CreateTexture(0, 1000, 300, small.data(), 64, 64, 1);
    EXPECT_EQ(fresh->GetWidthTexture(0), 256);
    // The switch is a global, so it is on just for the two calls and set back to 0 at once. With
    // it CreateTexture rounds 100 up to 128 and AddTexture keeps 100.
    LIB3D_GL_VERSION_EXPOSANT = 1;
    fresh->CreateTexture(1, 100, 100, small.data(), 64, 64, 1);
    int added = fresh->AddTexture(100, small.data(), 64, 1);
    LIB3D_GL_VERSION_EXPOSANT = 0;
    EXPECT_EQ(fresh->GetWidthTexture(1), 128);
    EXPECT_EQ(fresh->GetWidthTexture(added), 100);
    fresh->Textures->clean();
}

TEST_F(RenderTest, SlotsCloneAndRefusedNumbers) {
    auto src = pattern(4, 4);
    // A container of its own starts with no slots taken, so the numbers given out can be foretold:
    // 0 to 9 in order, and then the freed 3 before 10.
    CTextureAPIContainer c;
    c.init(&Render);
    for (int i = 0; i < 10; i++) EXPECT_EQ(c.add(4, 4, src.data(), 4, 4, 1), i);
    c.del(3);
    EXPECT_EQ(c.add(4, 4, src.data(), 4, 4, 1), 3);

    // The first argument is the slot written and the second the one copied. Slot 5 already held a
    // texture and is replaced by a record that shares the GL name of slot 2.
    c.clone(5, 2);
    EXPECT_EQ(c.get(5)->Name, c.get(2)->Name);
    EXPECT_EQ(c.get(5)->Width, 4);
    EXPECT_EQ(c.get(5)->Clone, 1);
    GLuint shared = c.get(2)->Name;
    // Deleting a clone must leave the GL texture alone, since slot 2 still uses it; deleting the
    // owner in slot 2 does remove it.
    c.del(5);
    EXPECT_TRUE(glIsTexture(shared));
    c.clone(5, 2);
    c.del(2);
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_EQ(c.get(5)->Name, shared);  // the clone still names the deleted texture

    // Numbers outside 0 to 4095, and clones of empty slots, are refused.
    c.create(4096, 4, 4, src.data(), 4, 4, 1);
    c.create(-1, 4, 4, src.data(), 4, 4, 1);
    EXPECT_FALSE(c.is(4096));
    EXPECT_EQ(c.get(-7), nullptr);
    c.del(5000);
    c.clone(20, 77);
    EXPECT_FALSE(c.is(20));
    EXPECT_EQ(c.addclone(77), -1);
    c.clone(4096, 1);
    c.modifyRGBA(9999, 0, 0, 1, 1, src.data());
    EXPECT_FALSE(Render.IsActiveTexture(-3));

    // A full table: the search ends and answers -1.
    for (int n = 0; n < TEXTURE_SLOTS; n++)
        if (!c.is(n)) c.addRef(n);
    EXPECT_EQ(c.add(4, 4, src.data(), 4, 4, 1), -1);
    EXPECT_EQ(c.newRef(), nullptr);
    EXPECT_EQ(c.addclone(1), -1);
    c.clean();
    EXPECT_EQ(c.Slots, nullptr);
    EXPECT_EQ(c.Records.count, 0);
}

TEST_F(RenderTest, GroupsDeleteOnlyTheirOwn) {
    auto src = pattern(2, 2);
    CTextureAPIContainer c;
    c.init(&Render);
    int none = c.add(2, 2, src.data(), 2, 2, 1);
    char groupA[] = "A";
    // Two arrays with the same text have different addresses, so delAll can find a only if groups
    // are matched by their text.
    char sameText[] = "A";
    c.setGroup(groupA);
    int a = c.add(2, 2, src.data(), 2, 2, 1);
    c.setGroup("B");
    int b = c.add(2, 2, src.data(), 2, 2, 1);
    c.setGroup(sameText);  // another pointer to an equal text
    c.delAll();
    EXPECT_TRUE(c.is(none));
    EXPECT_FALSE(c.is(a));
    EXPECT_TRUE(c.is(b));
    c.clean();
    EXPECT_FALSE(c.is(none));
    EXPECT_FALSE(c.is(b));

    c.setGroup("C");
    // Making a container current clears the group set on it, so a caller sets the group after this
    // call.
    Render.SetTextureContainer(&c);
    EXPECT_EQ(c.getGroup(), nullptr);
    EXPECT_EQ(Render.StageTextureContainer, &c);
    // Render holds the address of c, a local of this test, so its own container must be put back
    // before c goes out of scope.
    Render.SetTextureContainer(Render.OwnTextures);
}

TEST_F(RenderTest, NormalMapsOfBothForms) {
    const unsigned char flat = 77;
    Render.CreateBumpMap(7, &flat, 1, 1, 1.0f);
    // A single height has no slope, so the normal is (0, 0, 1). Scaled by 127 and shifted by 128
    // it becomes 128, 128, 255.
    auto first = readTexture(Render.Textures->get(7)->Name, 1, 1, GL_RGB);
    EXPECT_EQ(first, (std::vector<unsigned char>{128, 128, 255}));
    CTextureAPIContainer c;
    c.init(&Render);
    c.createBump(0, &flat, 1, 1, 1.0f);
    auto second = readTexture(c.get(0)->Name, 1, 1, GL_RGB);
    EXPECT_EQ(second, (std::vector<unsigned char>{128, 128, 1}));
    c.clean();

    // A ramp along x: the first form leans towards +x.
    const unsigned char ramp[4] = {0, 255, 0, 255};
    int n = Render.AddBumpMap(ramp, 2, 2, 1.0f);
    auto r = readTexture(Render.Textures->get(n)->Name, 2, 2, GL_RGB);
    CVector v;
    v.Init(1.0f, 0.0f, 1.0f);
    v.Normalise();
    // The height rises by the full 255 over one texel, a slope of 1. The normalised vector has x
    // and z of about 0.707, and 127 * 0.707 + 128 = 217.8 is cut to 217 in both bytes.
    EXPECT_EQ(r[0], (unsigned char)(int)(127.0f * v.x + 128.0f));
    EXPECT_EQ(r[2], (unsigned char)(int)(127.0f * v.z + 128.0f));
}

TEST(Textures, HalfSizeImage) {
    // 4 x 2 source: the four corner rules of the 3-bit average.
    unsigned char src[4 * 2 * 4];
    // A texel's first byte is ten times its index, so the averages can be worked out: the first
    // result is (6 * 0 + 10 + 40) >> 3 = 6 and the second (5 * 20 + 10 + 30 + 60) >> 3 = 25.
    for (int i = 0; i < 8; i++)
        for (int c = 0; c < 4; c++) src[i * 4 + c] = (unsigned char)(10 * i + c);
    unsigned char* half = CreateMipMap(src, 4, 2, 4);
    auto at = [&](int x, int y, int c) { return (int)src[(y * 4 + x) * 4 + c]; };
    // The weights add up to 8, hence the shift by 3. A missing neighbour's share goes to the texel
    // itself: 6 in the corner, where two are missing, and 5 on the top edge, where one is.
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(half[c], (6 * at(0, 0, c) + at(1, 0, c) + at(0, 1, c)) >> 3);
        EXPECT_EQ(half[4 + c], (5 * at(2, 0, c) + at(1, 0, c) + at(3, 0, c) + at(2, 1, c)) >> 3);
    }
    std::free(half);
    EXPECT_EQ(CreateMipMap(src, 1, 1, 4), nullptr);
}

TEST_F(RenderTest, StageSelections) {
    Render.SetTexture(7);
    Render.Stage0Lightmap = 3;
    // Selecting the texture that is already in the stage must still drop the lightmap, so the call
    // may not skip an equal number.
    Render.SetTexture(7);
    EXPECT_EQ(Render.Stage0Lightmap, -666);
    EXPECT_EQ(Render.StageTextures[0], 7);
    Render.Stage1Lightmap = 4;
    Render.RenderTextures = 0;
    // With render textures off, -1 is stored for the stage but the lightmap stays at 4; the
    // selection of 2 then drops it.
    Render.SetTexture2(-1);
    EXPECT_EQ(Render.Stage1Lightmap, 4);
    EXPECT_EQ(Render.StageTextures[1], -1);
    Render.SetTexture2(2);
    EXPECT_EQ(Render.Stage1Lightmap, -666);
    Render.SetTexture8(9);
    EXPECT_EQ(Render.StageTextures[7], 9);
    // The stage comes first in this form. 8 and -1 lie just outside stages 0 to 7, and the 9 in
    // stage 7 must survive both.
    Render.SetTexture(8, 5);
    Render.SetTexture(-1, 5);
    EXPECT_EQ(Render.StageTextures[7], 9);
    Render.SaveStates();
    Render.SetTexture(0, 11);
    Render.ReloadStates();
    EXPECT_EQ(Render.StageTextures[0], 7);
}

namespace {

// Pixels of a pattern per part, counting how often they are asked for.
class CountingSource : public CTextureSource {
public:
    int w, h;
    mutable int made = 0;
    CountingSource(int w, int h) : w(w), h(h) {}
    unsigned char* pixels(int part) const override {
        made++;
        std::vector<unsigned char> p = pattern(w, h);
        // Each part shifts the third byte by 40, so part 2 adds 80 and a texture built from
        // another part would not match.
        for (size_t i = 0; i < p.size(); i += 4) p[i + 2] = (unsigned char)(p[i + 2] + 40 * part);
        // The caller owns the buffer and releases it with free, so it has to come from malloc and
        // not from a vector or new.
        unsigned char* out = (unsigned char*)std::malloc(p.size());
        std::copy(p.begin(), p.end(), out);
        return out;
    }
};

}  // namespace

TEST_F(RenderTest, TextureMadeAtItsFirstUseAsWhenMadeAtOnce) {
    // Each way a record is first used: the texels, size and options are those of a texture made
    // at once from the same pixels; the source is asked once; the caller's GL state stays.
    struct Case {
        const char* name;
        int flags, states68;  // options, the device's largest side
        int w, h;
        std::function<GLuint(CTextureAPIContainer&, int)> use;
        bool keepsState;  // a modify binds and enables as it always did
    };
    const std::vector<Case> cases = {
        {"name", 1, 2048, 64, 32, [](CTextureAPIContainer& c, int n) { return c.get(n)->name(); }, true},
        {"RGB, clamped, mipmaps", 4 | 16, 2048, 64, 32, [](CTextureAPIContainer& c, int n) { return c.get(n)->getApiID(); }, true},
        {"resampled to the largest side", 1, 16, 64, 32, [](CTextureAPIContainer& c, int n) { return c.get(n)->name(); },
         true},
        {"clone", 1, 2048, 64, 32, [](CTextureAPIContainer& c, int n) { c.clone(n + 5, n); return c.get(n + 5)->Name; }, true},
        {"modify", 1, 2048, 8, 8,
         [](CTextureAPIContainer& c, int n) {
             const unsigned char texel[4] = {1, 2, 3, 4};
             c.modifyRGBA(n, 0, 0, 1, 1, texel);
             return c.get(n)->Name;
         },
         false},
        {"plain white asked", 1, 2048, 8, 8, [](CTextureAPIContainer& c, int n) { c.get(n)->plainWhite(); return c.get(n)->Name; }, true},
    };
    const int keep = Render.States.getState(68);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Render.States.set(68, k.states68);
        auto source = std::make_shared<CountingSource>(k.w, k.h);
        Render.CreateTextureLater(40, k.w, k.h, source, 2, k.w, k.h, k.flags);
        std::unique_ptr<unsigned char, decltype(&std::free)> pixels(source->pixels(2), &std::free);
        // The test's own call to pixels was counted as well, so the count starts again from 0.
        source->made = 0;
        Render.CreateTexture(41, k.w, k.h, pixels.get(), k.w, k.h, k.flags);
        CTextureAPI* later = Render.Textures->get(40);
        CTextureAPI* now = Render.Textures->get(41);
        ASSERT_NE(later, nullptr);
        // Name is the bare field and does not make the texture; name() does, which is why it is
        // not called yet.
        EXPECT_EQ(later->Name, 0u);  // nothing made yet
        EXPECT_EQ(source->made, 0);
        // Slot 40 is taken though empty of texels.
        EXPECT_TRUE(Render.IsActiveTexture(40));
        for (int f : {0, 1, 2, 3}) EXPECT_NE(Render.AddTexture(4, 4, pixels.get(), 4, 4, 1), 40) << f;
        EXPECT_EQ(later->Width, now->Width);
        EXPECT_EQ(later->Height, now->Height);
        EXPECT_EQ(later->Size, now->Size);
        EXPECT_EQ(later->Clamp, now->Clamp);
        EXPECT_EQ(later->Mipmap, now->Mipmap);

        GLuint other = 0;
        glGenTextures(1, &other);
        glBindTexture(GL_TEXTURE_2D, other);
        // Unusual state on purpose: an upload that ignored it would read wrong rows, and one that
        // did not put it back would be caught below.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
        glDisable(GL_TEXTURE_2D);
        const GLuint name = k.use(*Render.Textures, 40);
        EXPECT_NE(name, 0u);
        EXPECT_EQ(source->made, 1);
        GLint bound = 0, alignment = 0, rowLength = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        if (k.keepsState) {
            EXPECT_EQ((GLuint)bound, other);
            EXPECT_EQ(alignment, 8);
            EXPECT_EQ(rowLength, 3);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        }
        // Back to GL's defaults before more uploads: a row length of 3 would make them step
        // through their pixels wrongly.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glEnable(GL_TEXTURE_2D);
        if (std::string(k.name) == "modify") {
            const unsigned char texel[4] = {1, 2, 3, 4};
            Render.ModifyTextureFromMem4_RGB(41, 0, 0, 1, 1, texel);
        }

        EXPECT_EQ(later->name(), name);
        EXPECT_EQ(source->made, 1);  // made once
        const GLenum format = k.flags & 1 ? GL_RGBA : GL_RGB;
        const int W = now->Width, H = now->Height;
        EXPECT_EQ(readTexture(name, W, H, format), readTexture(now->Name, W, H, format));
        EXPECT_EQ(texParameter(name, GL_TEXTURE_MAX_LEVEL), texParameter(now->Name, GL_TEXTURE_MAX_LEVEL));
        EXPECT_EQ(texParameter(name, GL_TEXTURE_WRAP_S), texParameter(now->Name, GL_TEXTURE_WRAP_S));
        EXPECT_EQ(texParameter(name, GL_TEXTURE_MIN_FILTER), texParameter(now->Name, GL_TEXTURE_MIN_FILTER));
        if (k.flags & 16) {
            EXPECT_EQ(readTexture(name, W / 4, H / 4, format, 2), readTexture(now->Name, W / 4, H / 4, format, 2));
        }
        glDeleteTextures(1, &other);
        Render.Textures->delAll();
    }
    Render.States.set(68, keep);
}

namespace {

// Pixels kept whole by their source, read in place: a copy is never asked for.
class KeepingSource : public CountingSource {
public:
    std::vector<unsigned char> kept;
    mutable int viewed = 0;
    KeepingSource(int w, int h) : CountingSource(w, h), kept(pattern(w, h)) {}
    // The pointer stays valid as long as the source lives, since kept is not resized after
    // construction. pixels is inherited unchanged, so a copy taken after all would show in made.
    const unsigned char* view(int) const override {
        viewed++;
        return kept.data();
    }
};

}  // namespace

TEST_F(RenderTest, TextureMadeFromPixelsItsSourceKeepsReadsThemInPlace) {
    // RGBA and RGB with mipmaps, and resampled: the texels of a texture made at once from the same
    // pixels, which the source still holds as they were.
    for (int flags : {1, 4 | 16, 1 | 16}) {
        SCOPED_TRACE(flags);
        auto source = std::make_shared<KeepingSource>(64, 32);
        const std::vector<unsigned char> before = source->kept;
        const int w = flags == (1 | 16) ? 32 : 64;
        Render.CreateTextureLater(40, w, 32, source, 0, 64, 32, flags);
        Render.CreateTexture(41, w, 32, before.data(), 64, 32, flags);
        const GLuint name = Render.Textures->get(40)->name();
        EXPECT_NE(name, 0u);
        EXPECT_EQ(source->viewed, 1);
        EXPECT_EQ(source->made, 0);
        // A conversion to RGB or a resampling done in the source's own buffer would show up here.
        EXPECT_EQ(source->kept, before);
        const GLenum format = flags & 1 ? GL_RGBA : GL_RGB;
        EXPECT_EQ(readTexture(name, w, 32, format), readTexture(Render.Textures->get(41)->Name, w, 32, format));
        if (flags & 16) {
            EXPECT_EQ(readTexture(name, w / 4, 8, format, 2), readTexture(Render.Textures->get(41)->Name, w / 4, 8, format, 2));
        }
        Render.Textures->delAll();
    }
}

namespace {

// w x h RGBA texels of seeded noise: every byte value, so that the means of the levels round both
// ways.
std::vector<unsigned char> noise(int w, int h, uint32_t seed) {
    std::vector<unsigned char> p((size_t)w * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        std::memcpy(&p[i], &seed, 4);
    }
    return p;
}

// Each level of a texture, 0 to 12: its size and texels (0 x 0 and none for a level it lacks).
std::vector<std::vector<unsigned char>> allLevels(GLuint name, GLenum format) {
    std::vector<std::vector<unsigned char>> levels;
    glBindTexture(GL_TEXTURE_2D, name);
    // A side of 2048 has its last level at 11, so level 12 checks that no level too many was made.
    for (int level = 0; level <= 12; level++) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        std::vector<unsigned char> texels = w > 0 && h > 0 ? readTexture(name, w, h, format, level)
                                                           : std::vector<unsigned char>{};
        // The size goes in front, low byte first (2048 is 0, 8), so levels with equal texels but
        // other shapes, such as 8 x 2 and 4 x 4, do not compare equal.
        texels.insert(texels.begin(), {(unsigned char)w, (unsigned char)(w >> 8), (unsigned char)h, (unsigned char)(h >> 8)});
        levels.push_back(texels);
    }
    return levels;
}

}  // namespace

TEST_F(RenderTest, MipmappedTextureHasTheLevelsGluBuildsFromItsTexels) {
    // RGB and RGBA, of the picture's size or resampled: every level (size and texels) of a
    // mipmapped texture is the level GLU's gluBuild2DMipmaps makes from the same level 0, for
    // power-of-two sides of 1 to 2048 (bands of one row up to the whole picture, one side down to
    // a single texel before the other) and for sides that are not.
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 256; w *= 2)
        for (int h = 1; h <= 256; h *= 2) sizes.push_back({w, h});
    for (std::pair<int, int> s : {std::pair<int, int>{2048, 2048}, {2048, 64}, {64, 2048}, {2048, 1}, {1, 2048},
                                  {1024, 128}, {512, 16}, {100, 60}, {48, 256}})
        sizes.push_back(s);
    uint32_t seed = 1;
    for (auto [w, h] : sizes)
        for (int alpha : {0, 1})
            for (bool resampled : {false, true}) {
                // 65536 is 256 x 256, so the sides up to 256 are resampled too and larger pictures
                // such as 1024 x 128 are passed over.
                if (resampled && w * h > 65536) continue;  // rows resampled as the smaller ones
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (alpha ? " RGBA" : " RGB") +
                             (resampled ? " resampled" : ""));
                const int sw = resampled ? w + 3 : w, sh = resampled ? h + 5 : h;
                const std::vector<unsigned char> picture = noise(sw, sh, seed++);
                const GLenum format = alpha ? GL_RGBA : GL_RGB;
                Render.CreateTexture(50, w, h, picture.data(), sw, sh, alpha | 16);
                // The same texture without mipmaps shows level 0 after any resampling and loss of
                // alpha, so GLU starts from the same texels and only the lower levels are in
                // question.
                Render.CreateTexture(51, w, h, picture.data(), sw, sh, alpha);
                const std::vector<unsigned char> level0 = readTexture(Render.Textures->get(51)->Name, w, h, format);
                GLuint glu = 0;
                glGenTextures(1, &glu);
                glBindTexture(GL_TEXTURE_2D, glu);
                // level0 has packed rows. With the default alignment of 4, an RGB row of width 1
                // would be stepped over as 4 bytes and a tall picture read past its end.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, format, w, h, format, GL_UNSIGNED_BYTE, level0.data()), 0);
                // Compared as a bool, so a failure prints the trace and not the megabytes of both
                // textures.
                EXPECT_TRUE(allLevels(Render.Textures->get(50)->Name, format) == allLevels(glu, format));
                glDeleteTextures(1, &glu);
                Render.Textures->delAll();
            }
    // A white picture is known as plain white, one with a single other byte in its last row is not.
    for (bool last : {false, true}) {
        std::vector<unsigned char> white((size_t)256 * 128 * 4, 255);
        // Six from the end is the third byte of the last texel but one. The texture is RGB, and a
        // change to a fourth byte would be dropped and prove nothing.
        if (last) white[white.size() - 6] = 254;
        Render.CreateTexture(52, 256, 128, white.data(), 256, 128, 16);
        EXPECT_EQ(Render.Textures->get(52)->plainWhite(), !last);
        Render.Textures->delAll();
    }
}

TEST_F(RenderTest, TextureFreedBeforeItsFirstUseIsNeverMade) {
    // Freed, replaced in its slot, or its container cleaned: the source is never asked and is let go.
    const std::vector<std::function<void(CTextureAPIContainer&)>> ends = {
        [](CTextureAPIContainer& c) { c.del(7); },
        [](CTextureAPIContainer& c) {
            auto p = pattern(4, 4);
            c.create(7, 4, 4, p.data(), 4, 4, 1);
        },
        [](CTextureAPIContainer& c) { c.delAll(); },
        [](CTextureAPIContainer& c) { c.clean(); },
    };
    for (size_t e = 0; e < ends.size(); e++) {
        SCOPED_TRACE(e);
        CTextureAPIContainer c;
        c.init(&Render);
        auto source = std::make_shared<CountingSource>(8, 8);
        c.createLater(7, 8, 8, source, 0, 8, 8, 1);
        EXPECT_EQ(source.use_count(), 2);
        ends[e](c);
        // c is still alive here, so the count of 1 shows that the record let the source go when it
        // ended and not when the container was destroyed.
        EXPECT_EQ(source.use_count(), 1);
        EXPECT_EQ(source->made, 0);
        // For the last case this is a second clean in a row, so clean must accept a container that
        // is already empty.
        c.clean();
    }
}
