// The scene file: save -> load -> save gives the same bytes, older block forms load with their
// defaults, damaged and truncated input leaves the scene untouched, failed saves keep the old file.
#include <gtest/gtest.h>

#include "animation/bones/animclass.h"
#include "cmake/test_paths.h"
#include "core/tests/tempfolder.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "image/jpeg2000.h"
#include "scene/insidefiles.h"
#include "scene/lightmapworkers.h"
#include "scene/loadstate.h"
#include "scene/scenefile.h"
#include "scene/textureloader.h"
#include "scene/textureslots.h"
#include "scene/stream/datacontainer.h"
#include "scene/stream/lzcompress.h"
#include "scene/stream/myfile.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <malloc.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string Slurp(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
    return s;
}

void Spit(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

char* Text(const char* s) {
    char* t = (char*)malloc(strlen(s) + 1);
    strcpy(t, s);
    return t;
}

// A scene owning its keyframe record. Scenes are costly to make (their tables are large), so
// the tests reuse them: each load resets what the file describes.
struct Owned {
    std::unique_ptr<ZOR> z{new ZOR};
    std::unique_ptr<anim_class> anim{new anim_class()};
    Owned() {
        memset(anim.get(), 0, sizeof(anim_class));
        z->AnimContainer = anim.get();
    }
    ~Owned() { ANIM_ReleaseTracks(anim.get()); }
};

// A scene with something in every block this version writes.
void Fill(ZOR& z, int frames = 3) {
    free(z.Comment);
    for (char*& t : z.ScriptTexts) {
        free(t);
        t = nullptr;
    }
    ANIM_ReleaseTracks(z.AnimContainer);
    z.Comment = (char*)calloc(4096, 1);
    strcpy(z.Comment, "a comment");
    z.SetThumb(Text("\x89PNG fake"), 9);
    z.ScriptTexts[0] = Text("int main() { return 0; }");
    z.ScriptTexts[2] = Text("// third");
    for (int i = 0; i < 16; i++) z.ScriptParameters[i] = i * 3 - 7;
    for (int i = 0; i < 8192; i += 97) z.WorldSmoothing[i] = 1;
    EXPECT_TRUE(z.setlink(1, 2, vmake(1, 2, 3)));
    EXPECT_TRUE(z.setlink(1, 5, vmake(0, -1, 0)));
    EXPECT_TRUE(z.setlink(7, 3, vmake(4, 4, 4)));
    anim_class& a = *z.AnimContainer;
    a.active = 1;
    a.key = 2;
    a.prevKey = 1;
    a.nbFrames = frames;
    a.frame = frames;
    a.speed = 12;
    a.frameTags[0] = a.frameTags[frames] = 1;
    a.startCamera = vmake(1, 2, 3);
    a.startZoom = 7;
    ANIM_AllocateTracks(&a, frames + 1);
    for (int k = 0; k <= frames; k++) {
        a.cameraKeys[k] = vmake((float)k, 1, 2);
        a.zoomKeys[k] = 5.0f + k;
    }
    z.CurrentWorldObject = 4;
    z.PreviousWorldObject = 2;
    // A loaded precalculated world is drawn with its lighting: the value such a scene holds.
    z.SuperRenderMode = 1;
    z.LightBulbs = 1;
    z.ViewAngleA = 300;
    z.ViewAngleB = -90;
    z.ViewDistance = 22.5f;
    z.AnimPanelChoice = 3;
    z.ToggleAdded = 1;
    z.EditorPanelInts[2] = 9;
    z.EditorPanelBytes[1] = 1;
    z.GroupMasks[3] = 5;
    z.SceneId = 2;
    z.MetaballsPercent = 40;
    z.Ambient = {0.1f, 0.2f, 0.3f, 1};
    z.AmbientSecond = {0.4f, 0.5f, 0.6f, 1};
    z.DaylightColor[0] = 0.9f;
    z.ExtraColour = {0, 0, 1, 0.5f};
    z.DaylightPosition = vmake(0, -1, 0);
    z.ShadowLevel = 3;
    z.Glow = 2;
    z.NbLights = 3;
    for (int i = 0; i < 3; i++) {
        z.LightRecords[i].Position = vmake((float)i, 10, 0);
        z.LightRecords[i].Color[0] = 1;
        z.LightRecords[i].Attenuation = 0.5f;
        z.LightRecords[i].Range = 30.0f + i;
        z.LightRecords[i].Shadow = i;
        z.SoftPenumbra[i] = 0.1f * (i + 1);
        z.LightShadowOptions[i] = i + 1;
    }
}

// Where two byte strings first differ, -1 when they are equal (printing whole files helps no one).
long FirstDifference(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    // The files run to megabytes: the byte looked for only once they are known to differ.
    if (n > 0 && std::memcmp(a.data(), b.data(), n) != 0)
        for (size_t i = 0; i < n; i++)
            if (a[i] != b[i]) return (long)i;
    return a.size() == b.size() ? -1 : (long)n;
}

// The folder of this test program's files, removed when it ends.
const std::string& Dir() {
    static TempFolder folder;
    return folder.path;
}

// The bytes Save writes for the scene.
std::string Saved(ZOR& z, int options, const char* name = "s.zor") {
    const std::string path = Dir() + "/" + name;
    EXPECT_TRUE(z.Save(path.c_str(), false, 0, false, options));
    return Slurp(path);
}

// A test writer of older forms: a header with the given values, then the blocks appended.
struct Writer {
    std::string b = std::string(360, '\0');
    Writer() { memcpy(&b[0], "ZOR", 4); }
    void word(int k, int32_t v) { memcpy(&b[260 + 4 * k], &v, 4); }
    void flag(int k, int v) { b[324 + k] = (char)v; }
    void shortAt(int offset, int16_t v) { memcpy(&b[offset], &v, 2); }
    void i32(int32_t v) { b.append((const char*)&v, 4); }
    void i16(int16_t v) { b.append((const char*)&v, 2); }
    void u8(int v) { b.push_back((char)v); }
    void f32(float v) { b.append((const char*)&v, 4); }
    void vec(float x, float y, float z) {
        f32(x);
        f32(y);
        f32(z);
    }
    void tag(const char* t) { b.append(t, 3).push_back('\0'); }
};

}  // namespace

TEST(SceneFile, RoundTripIsByteIdenticalOverOptionSets) {
    Owned a, b;
    Fill(*a.z);
    for (int options : {0, 0x1, 0x4, 0x200, 0x400, 0x1000}) {
        SCOPED_TRACE(options);
        const std::string first = Saved(*a.z, options, "a.zor");
        ASSERT_TRUE(b.z->Load((Dir() + "/a.zor").c_str(), 0x4 | 0x400)) << b.z->loadError;
        EXPECT_EQ(FirstDifference(Saved(*b.z, options, "b.zor"), first), -1);
        // A memory load reads the same.
        ASSERT_TRUE(b.z->Load("memory", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
        EXPECT_EQ(FirstDifference(Saved(*b.z, options, "c.zor"), first), -1);
    }
}

TEST(SceneFile, LoadedValues) {
    Owned a;
    Fill(*a.z);
    const std::string bytes = Saved(*a.z, 0);
    EXPECT_EQ(bytes.compare(4, 29, "Kestomar scene\r\nversion 6.2\r\n"), 0);
    Owned b;
    ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0));
    ZOR& z = *b.z;
    EXPECT_STREQ(z.Comment, "a comment");
    ASSERT_EQ(z.ThumbnailSize, 9);
    EXPECT_EQ(memcmp(z.Thumbnail, "\x89PNG fake", 9), 0);
    EXPECT_STREQ(z.ScriptTexts[0], "int main() { return 0; }");
    EXPECT_STREQ(z.ScriptTexts[1], "");
    EXPECT_STREQ(z.ScriptTexts[2], "// third");
    EXPECT_EQ(z.ScriptParameters[15], 38);
    EXPECT_EQ(z.WorldSmoothing[97], 1);
    EXPECT_EQ(z.NbLinks, 2);
    EXPECT_EQ(z.Links[0].NbChildren, 2);
    EXPECT_EQ(z.Links[0].Children[1], 5);
    EXPECT_FLOAT_EQ(z.Links[0].Offsets[0].z, 3);
    const anim_class& k = *z.AnimContainer;
    EXPECT_EQ(k.nbFrames, 3);
    EXPECT_EQ(k.speed, 12);
    EXPECT_EQ(k.frameTags[3], 1);
    EXPECT_FLOAT_EQ(k.zoomKeys[2], 7);
    ASSERT_TRUE(k.positionKeys[8191] != nullptr);
    ASSERT_TRUE(k.quaternionAddedKeys[8191] != nullptr);
    EXPECT_FLOAT_EQ(k.positionKeys[8191][3].x, 0);
    EXPECT_FLOAT_EQ(k.quaternionAddedKeys[8191][3].w, 0);
    EXPECT_EQ(z.AnimLoaded, 1);
    EXPECT_EQ(z.ViewAngleB, -90);
    EXPECT_FLOAT_EQ(z.ViewDistance, 22.5f);
    EXPECT_EQ(z.EditorPanelInts[2], 9);
    EXPECT_FLOAT_EQ(z.ExtraColour.a, 0.5f);
    EXPECT_EQ(z.ShadowLevel, 3);
    EXPECT_EQ(z.ShadowLevelLight, 3);
    EXPECT_EQ(z.Glow, 2);
    ASSERT_EQ(z.NbLights, 3);
    EXPECT_FLOAT_EQ(z.LightRecords[2].Range, 32);
    EXPECT_EQ(z.LightRecords[2].Shadow, 2);
    EXPECT_FLOAT_EQ(z.SoftPenumbra[1], 0.2f);
    EXPECT_EQ(z.LightShadowOptions[2], 3);
}

TEST(SceneFile, HeaderValuesByOption) {
    Owned a;
    Fill(*a.z);
    struct Case {
        int options, offset, value;
    } cases[] = {
        {0, 268, 5},          // lights version
        {0x1, 268, 0},        // a texture bank has no lights
        {0x200, 337, 0},      // no keyframes
        {0, 337, 8},
        {0x400, 348, 0},      // no smoothing flags
        {0, 348, 2},
        {0x1000, 350, 1},     // raw records
        {0x80, 332, 4},
        {0x40 | 0x80, 332, 4},
        {0x20, 320, 0},
        {0, 320, 2},
        {0, 338, 5},          // scripts form 5
        {0, 330, 3},          // environment 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        SCOPED_TRACE(c.offset);
        const std::string bytes = Saved(*a.z, c.options);
        EXPECT_EQ((unsigned char)bytes[c.offset], c.value);
    }
    EXPECT_NE(Saved(*a.z, 0x80).find("PACK32!\r\n"), std::string::npos);
    a.z->MetaballPlants = 1;
    const std::string bytes = Saved(*a.z, 0);
    EXPECT_EQ(bytes[292], 4);
    Owned b;
    ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0));
    EXPECT_EQ(b.z->MetaballPlants, 1);
    EXPECT_STREQ(binaire(5), "10100000000000000000000000000000");
}

TEST(SceneFile, OnlyFurtherScriptsStillWriteTheBlock) {
    Owned a;
    a.z->ScriptTexts[3] = Text("fourth");
    const std::string bytes = Saved(*a.z, 0);
    EXPECT_EQ(bytes[338], 5);
    Owned b;
    b.z->ScriptTexts[0] = Text("an older main script");
    ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0));
    EXPECT_STREQ(b.z->ScriptTexts[0], "");
    EXPECT_STREQ(b.z->ScriptTexts[3], "fourth");
}

TEST(SceneFile, ScriptsLongerThanTheBufferReplaceIt) {
    Owned a;
    // Longer than the 131,072-byte buffer of the older forms.
    const std::string main(200000, 'x'), second(5000, 'y');
    a.z->ScriptTexts[0] = Text(main.c_str());
    a.z->ScriptTexts[1] = Text(second.c_str());
    const std::string bytes = Saved(*a.z, 0);
    Owned b;
    for (char*& t : b.z->ScriptTexts) t = (char*)calloc(16, 1);  // short buffers
    ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0)) << b.z->loadError;
    EXPECT_EQ(b.z->ScriptTexts[0], main);
    EXPECT_EQ(b.z->ScriptTexts[1], second);
    EXPECT_STREQ(b.z->ScriptTexts[2], "");
}

TEST(SceneFile, IgnoredChildSlotsAreWrittenAsZeros) {
    Owned a;
    ASSERT_TRUE(a.z->setlink(1, 3, vmake(1, 0, 0)));
    ASSERT_TRUE(a.z->setlink(1, 4, vmake(2, 0, 0)));
    a.z->Links[0].Children[2] = 77;  // stale entries past the count
    a.z->Links[0].Children[3] = 88;
    // Nothing before the links block: count, parent, first child, n, kind, then 2n slots.
    const std::string bytes = Saved(*a.z, 0x200 | 0x400);
    int32_t count;
    int16_t head[4], slots[4];
    memcpy(&count, &bytes[360], 4);
    memcpy(head, &bytes[364], 8);
    memcpy(slots, &bytes[372], 8);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(head[0], 1);
    EXPECT_EQ(head[1], 3);
    EXPECT_EQ(head[2], 2);
    EXPECT_EQ(std::vector<int16_t>(slots, slots + 4), (std::vector<int16_t>{3, 4, 0, 0}));
}

TEST(SceneFile, OlderFormsLoadWithDefaults) {
    Owned o;
    // Header with the given forms, then comment-less leading blocks of older layouts.
    auto header = [](Writer& w, int scripts, int smoothing, int links, int keyframes, int view, int env, int lights) {
        w.flag(14, scripts);
        w.flag(24, smoothing);
        w.flag(27, links);
        w.flag(13, keyframes);
        w.shortAt(292, (int16_t)view);
        w.flag(6, env);
        w.word(2, lights);
    };
    // Scripts forms 1 to 4.
    for (int form = 1; form <= 4; form++) {
        SCOPED_TRACE(form);
        Writer w;
        header(w, form, 0, 0, 0, 0, 0, 0);
        if (form <= 3) {
            std::string text(form == 1 ? 8192 : 131072, '\0');
            memcpy(&text[0], "old", 3);
            w.b += text;
        } else {
            w.i32(4);
            w.b.append("old", 4);
        }
        if (form >= 3)
            for (int i = 0; i < 16; i++) w.i32(i);
        free(o.z->ScriptTexts[1]);
        o.z->ScriptTexts[1] = Text("stays?");
        ASSERT_TRUE(o.z->Load("m", w.b.data(), (int)w.b.size(), 0)) << o.z->loadError;
        EXPECT_STREQ(o.z->ScriptTexts[0], "old");
        EXPECT_STREQ(o.z->ScriptTexts[1], "");
        EXPECT_EQ(o.z->ScriptParameters[5], form >= 3 ? 5 : 0);
    }
    // Smoothing and links form 1.
    {
        Writer w;
        header(w, 0, 1, 1, 0, 0, 0, 0);
        std::string flags(2048, '\0');
        flags[2047] = 1;
        w.b += flags;
        w.i32(1);
        w.i16(3);
        w.i16(4);
        w.i32(2);
        w.i16(4);
        w.i16(6);
        w.i16(99);
        w.i16(99);
        o.z->WorldSmoothing[5000] = 1;
        ASSERT_TRUE(o.z->Load("m", w.b.data(), (int)w.b.size(), 0)) << o.z->loadError;
        EXPECT_EQ(o.z->WorldSmoothing[2047], 1);
        EXPECT_EQ(o.z->WorldSmoothing[5000], 0);
        ASSERT_EQ(o.z->NbLinks, 1);
        EXPECT_EQ(o.z->Links[0].Parent, 3);
        EXPECT_EQ(o.z->Links[0].NbChildren, 2);
        EXPECT_EQ(o.z->Links[0].Children[1], 6);
        EXPECT_EQ(o.z->Links[0].Children[2], 0);
        EXPECT_FLOAT_EQ(o.z->Links[0].Offsets[0].x, 0);
    }
    // Keyframes forms 1 to 7: one world and one added object, N = 1, key number 3.
    for (int form = 1; form <= 7; form++) {
        SCOPED_TRACE(form);
        const int N = 1;
        // The record after "ANM".
        Writer r;
        r.b.clear();
        r.i32(1);
        r.i32(1);
        r.i32(0);
        r.i32(N);
        r.i32(10);
        std::string tags(2048, '\0');
        tags[1] = 1;
        r.b += tags;
        if (form <= 6) r.tag("XXX");
        r.i32(1);
        r.i32(1);
        if (form >= 2) {
            for (int i = 0; i < 9; i++) r.f32(1.0f + i);
            r.f32(8);
            for (int k = 0; k <= N; k++)
                for (int i = 0; i < 10; i++) r.f32((float)k);
        }
        r.vec(1, 1, 1);
        r.vec(0, 0, 0);
        for (int k = 0; k <= N; k++) {
            r.vec((float)k, 0, 0);
            r.vec(0, 0, 0);
            if (form == 4 || form == 5) r.i32(3);
            if (form >= 6) r.f32(3);
        }
        r.vec(2, 2, 2);
        r.vec(0, 0, 0);
        for (int k = 0; k <= N; k++) {
            r.vec(0, (float)k, 0);
            r.vec(0, 0, 0);
            if (form >= 3) {
                r.f32(0.5f);
                r.f32(0.5f);
                r.f32(0.5f);
                r.f32(0.5f);
            }
            if (form == 5) r.i32(2);
            if (form >= 6) r.f32(2);
        }
        if (form <= 6) r.tag("END");
        Writer w;
        header(w, 0, 0, 0, form, 0, 0, 0);
        w.tag("ANM");
        if (form <= 6) {
            w.b += r.b;
        } else {
            w.i32((int)r.b.size());
            w.i32((int)r.b.size());
            w.b += r.b;
            w.flag(26, 1);  // raw records: the frame holds the plain bytes
        }
        o.anim->startCamera = vmake(7, 7, 7);
        ASSERT_TRUE(o.z->Load("m", w.b.data(), (int)w.b.size(), 0)) << o.z->loadError;
        const anim_class& a = *o.anim;
        EXPECT_EQ(a.nbFrames, N);
        EXPECT_EQ(a.frameTags[1], 1);
        EXPECT_EQ(a.frameTags[2048], 0);
        EXPECT_FLOAT_EQ(a.positionKeys[0][1].x, 1);
        EXPECT_FLOAT_EQ(a.positionAddedKeys[0][1].y, 1);
        EXPECT_FLOAT_EQ(a.poseKeys[0][1], form >= 4 ? 3.0f : 0.0f);
        EXPECT_FLOAT_EQ(a.morphKeys[0][1], form >= 5 ? 2.0f : 0.0f);
        EXPECT_FLOAT_EQ(a.quaternionAddedKeys[0][1].w, form >= 3 ? 0.5f : 1.0f);
        // Form 1 has no camera values: the kept start values fill every frame.
        EXPECT_FLOAT_EQ(a.cameraKeys[1].x, form == 1 ? 7.0f : 1.0f);
        EXPECT_EQ(o.z->AnimHeaderKind, form);
    }
    // View 1 and 2, environment 1 and 2.
    for (int v = 1; v <= 2; v++) {
        SCOPED_TRACE(v);
        Writer w;
        header(w, 0, 0, 0, 0, v, v, 0);
        w.i32(6);  // selected
        for (int i = 0; i < 4; i++) w.i32(0);
        w.u8(0xFF);
        w.i32(11);
        w.u8(0);
        w.i32(12);
        w.u8(0);
        w.f32(0.5f);  // below 1: becomes 5
        w.u8(0);
        w.i32(77);  // not taken: marker 0
        w.i32(1);   // added mode
        for (int i = 0; i < 4; i++) w.i32(100 + i);
        for (int i = 0; i < 4; i++) w.u8(9);
        if (v >= 2) {
            for (int i = 0; i < 4; i++) w.i32(3);
            w.i32(1);
        }
        for (int i = 0; i < 4; i++) w.f32(0.25f);  // ambient
        if (v >= 2)
            for (int i = 0; i < 4; i++) w.f32(0.75f);
        for (int i = 0; i < 4; i++) w.f32(1);
        for (int i = 0; i < 4; i++) w.f32(0);
        w.vec(0, 0, -1);
        o.z->ViewAngleA = 55;
        o.z->AnimPanelChoice = 4;
        ASSERT_TRUE(o.z->Load("m", w.b.data(), (int)w.b.size(), 0)) << o.z->loadError;
        EXPECT_EQ(o.z->ViewAngleA, 55);
        EXPECT_EQ(o.z->ViewAngleB, 12);
        EXPECT_FLOAT_EQ(o.z->ViewDistance, 5.0f);
        EXPECT_EQ(o.z->AnimPanelChoice, 4);
        EXPECT_EQ(o.z->EditorPanelInts[3], v == 1 ? 6 : 103);
        EXPECT_EQ(o.z->EditorPanelBytes[0], v == 1 ? 1 : 9);
        EXPECT_FLOAT_EQ(o.z->AmbientSecond.r, v == 1 ? 0.25f : 0.75f);
        EXPECT_FLOAT_EQ(VECTOR_MULTI.y, 10.0f);
        EXPECT_FLOAT_EQ(o.z->DaylightPosition.z, -1);
    }
    // Lights 1 to 4 and 6 (read as 3).
    for (int version : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(version);
        Writer w;
        header(w, 0, 0, 0, 0, 0, 0, version);
        w.i32(1);
        w.vec(1, 2, 3);
        w.vec(1, 1, 1);
        w.f32(0.5f);
        w.f32(30);
        if (version >= 3) w.i32(2);
        if (version == 4) {
            w.f32(0.3f);
            w.i32(4);
        }
        ASSERT_TRUE(o.z->Load("m", w.b.data(), (int)w.b.size(), 0)) << o.z->loadError;
        ASSERT_EQ(o.z->NbLights, 1);
        EXPECT_FLOAT_EQ(o.z->LightRecords[0].Range, version == 1 ? 12.0f : 30.0f);
        EXPECT_EQ(o.z->LightRecords[0].Shadow, version >= 3 ? 2 : 1);
        EXPECT_FLOAT_EQ(o.z->SoftPenumbra[0], version == 4 ? 0.3f : 0.042f);
        EXPECT_EQ(o.z->LightShadowOptions[0], version == 4 ? 4 : 1);
    }
}

TEST(SceneFile, EveryPrefixFailsAndLeavesTheSceneAlone) {
    Owned a;
    Fill(*a.z);
    // Keyframes make each complete load costly: the sweep covers a scene without them, and
    // sampled prefixes of one with them.
    for (int options : {0x200, 0}) {
        SCOPED_TRACE(options);
        const std::string bytes = Saved(*a.z, options, "full.zor");
        Owned b;
        ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0));
        const std::string before = Saved(*b.z, 0, "before.zor");
        // Sampled under the sanitizers; the race checker's loads, dearer again, more sparsely.
#if defined(__SANITIZE_THREAD__)
        const size_t sampled = 29;
#else
        const size_t sampled = 7;
#endif
        const size_t step = KESTOMAR_SANITIZED ? options ? sampled : 331 : options ? 1 : 97;
        // A file may end before its tagged blocks (average colours, point clouds): every
        // shorter prefix is refused, and so is one that ends inside the colours.
        const size_t tagged = bytes.size() - (4 + 4 + 4 * SCENE_TEXTURES + 4 + 4 + 4);
        std::vector<size_t> prefixes;
        for (size_t n = 0; n < tagged; n += step) prefixes.push_back(n);
        prefixes.push_back(tagged + 100);
        for (size_t n : prefixes) {
            const std::string cut = bytes.substr(0, n);
            ASSERT_FALSE(b.z->Load("cut", n ? cut.data() : "", (int)n, 0)) << n;
            if (n == 0) {
                // An empty memory block means the path: it does not exist.
                EXPECT_EQ(b.z->loadError, "Error file cut not found.");
            } else {
                ASSERT_EQ(b.z->loadError.rfind("Error file cut damaged at byte ", 0), 0u) << b.z->loadError;
            }
        }
        EXPECT_EQ(FirstDifference(Saved(*b.z, 0, "after.zor"), before), -1);
    }
}

TEST(SceneFile, DamagedCountsAreRefused) {
    Owned a;
    Fill(*a.z, 0);
    const std::string good = Saved(*a.z, 0x1000);  // raw records: the counts stay visible
    Owned b;
    auto refused = [&](std::string bytes, const char* why) {
        SCOPED_TRACE(why);
        b.z->Load("m", good.data(), (int)good.size(), 0);
        const std::string before = Saved(*b.z, 0, "before.zor");
        EXPECT_FALSE(b.z->Load("bad", bytes.data(), (int)bytes.size(), 0));
        EXPECT_NE(b.z->loadError.find(why), std::string::npos) << b.z->loadError;
        EXPECT_EQ(FirstDifference(Saved(*b.z, 0, "after.zor"), before), -1);
    };
    auto put = [](std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); };
    const size_t anm = good.find(std::string("ANM\0", 4));
    ASSERT_NE(anm, std::string::npos);
    const size_t links = anm - 68;  // count, a link of two children, a link of one
    const size_t record = anm + 12;  // after "ANM" and the frame's two lengths
    const size_t tagged = 4 + 4 + 4 * SCENE_TEXTURES + 4 + 4 + 4;  // colours, no point clouds
    const size_t lights = good.size() - tagged - 4 - 3 * 44;
    struct Case {
        size_t at;
        int32_t value;
        const char* why;
    } cases[] = {
        {360 + 4096, 0x7fffffff, "(thumbnail)"},
        {360 + 4096 + 4 + 9, -5, "(scripts)"},
        {links, 257, "(links)"},
        {links + 4 + 4, 33, "(links)"},
        {record + 12, 8192, "(keyframes)"},
        {record + 12, -1, "(keyframes)"},
        {record + 20 + 8192, 8193, "(keyframes)"},
        {record + 24 + 8192, -3, "(keyframes)"},
        {lights, 1025, "(lights)"},
        {260, 3, "world objects"},
        {276, 2, "textures"},
    };
    for (const Case& c : cases) {
        std::string s = good;
        if (c.at == links + 8) memcpy(&s[c.at], &c.value, 2);
        else put(s, c.at, c.value);
        refused(s, c.why);
    }
    refused(good.substr(0, good.size() - tagged + 100), "(average colours)");
    refused(good.substr(0, good.size() - 4) + std::string("\0\0\0\0", 4), "(point clouds: index");
    // A frame count whose tracks for every slot would not fit is refused before allocating.
    std::string big = good;
    put(big, record + 12, 8191);
    refused(big, "(keyframes)");
}

TEST(SceneFile, ImportAppendsLightsAndDropsKeyframes) {
    Owned a;
    Fill(*a.z);
    const std::string bytes = Saved(*a.z, 0);
    // The file's three lights go after the scene's; past 1024 the rest are dropped, reported.
    struct Case {
        int before, after, lastRange;
        const char* report;
    } cases[] = {
        {2, 5, 32, nullptr},
        {1022, 1024, 31, "1 of its 3 lights are dropped"},
        {1024, 1024, -1, "3 of its 3 lights are dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Owned b;
        b.z->NbLights = c.before;
        b.z->LightRecords[1023].Range = -1;
        b.z->ImportMode = 1;
        b.anim->speed = 99;
        b.z->Comment = Text("mine");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b.z->NbLights, c.after);
        EXPECT_FLOAT_EQ(b.z->LightRecords[c.after - 1].Range, (float)c.lastRange);
        if (c.report) EXPECT_NE(err.find(c.report), std::string::npos) << err;
        else EXPECT_EQ(err.find("dropped"), std::string::npos) << err;
        EXPECT_EQ(b.anim->speed, 99);
        EXPECT_EQ(b.anim->cameraKeys, nullptr);
        EXPECT_STREQ(b.z->Comment, "mine");
        EXPECT_EQ(b.z->ScriptTexts[0], nullptr);
    }
    // Keeping the current lights consumes the block.
    Owned c;
    c.z->NbLights = 1;
    c.z->LightRecords[0].Range = 3;
    ASSERT_TRUE(c.z->Load("m", bytes.data(), (int)bytes.size(), 0x20000));
    EXPECT_EQ(c.z->NbLights, 1);
    EXPECT_FLOAT_EQ(c.z->LightRecords[0].Range, 3);
}

TEST(SceneFile, RedirectBufferIsRead) {
    Owned a;
    Fill(*a.z);
    std::string bytes = Saved(*a.z, 0);
    SetZORTemporaryFile(&bytes[0], (int)bytes.size());
    Owned b;
    ASSERT_TRUE(b.z->Load("/no/such/file.zor", 0));
    EXPECT_EQ(MyFILEBuffer, nullptr);
    EXPECT_EQ(b.z->NbLights, 3);
}

size_t FailingWrite(const void*, size_t, size_t, FILE*) {
    errno = EIO;
    return 0;
}

TEST(SceneFile, FailedSaveKeepsTheOldFile) {
    Owned a;
    Fill(*a.z);
    // A path that cannot be created, and a folder where no file can be made (read-only even to
    // the superuser): false, with a message.
    for (const char* path : {"/no/such/folder/x.zor", "/proc/x.zor"}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(a.z->Save(path, false, 0, false, 0));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
    }
    // A write error: the old file stays, no temporary file is left.
    const std::string dir = Dir() + "/keep";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/old.zor";
    Spit(path, "previous content");
    SCENE_FILE_WRITE = FailingWrite;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(a.z->Save(path.c_str(), false, 0, false, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
    SCENE_FILE_WRITE = fwrite;
    EXPECT_EQ(Slurp(path), "previous content");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"old.zor"});
    // The backup copy of the previous file.
    snprintf(a.z->RepertoireZORTemporaire, sizeof a.z->RepertoireZORTemporaire, "%s", Dir().c_str());
    EXPECT_TRUE(a.z->Save(path.c_str(), false, 0, false, 0));
    EXPECT_EQ(Slurp(Dir() + "/temporary_backup.zor"), "previous content");
}

// A texture bank stores no objects, so it reads none: counts of slots still being filled (null
// objects) do not stop it.
TEST(SceneFile, TextureBankLooksAtNoObjects) {
    Owned a;
    a.z->NbWorldObjects = a.z->NbAddedObjects = 3;
    const std::string bytes = Saved(*a.z, 0x1, "bank.zor");
    a.z->NbWorldObjects = a.z->NbAddedObjects = 0;
    ASSERT_GE(bytes.size(), 360u);
    EXPECT_EQ(SceneHeaderWord(bytes.data(), 1), 0);
    EXPECT_EQ(SceneHeaderFlag(bytes.data(), 3), 0);
}

TEST(SceneFile, MissingFileAndHeaderReader) {
    Owned a;
    EXPECT_FALSE(a.z->Load("/no/such/scene.zor"));
    EXPECT_EQ(a.z->loadError, "Error file /no/such/scene.zor not found.");
    // The header reader stores the fields a short stream holds and keeps the others.
    char header[360];
    memset(header, 7, sizeof header);
    char data[300] = {};
    MyFILE* f = Myfopen(data, sizeof data);
    ZOR::ReadHeader(header, f);
    Myfclose(f);
    EXPECT_EQ(header[299], 0);
    EXPECT_EQ(header[300], 7);
    EXPECT_EQ(header[359], 7);
}

TEST(KeyframeFiles, BinaryAndTextRoundTrips) {
    Owned a, b;
    Fill(*a.z, 0);
    // N = 0 without objects: 8272 bytes and one camera record; 17 text lines.
    const std::string anm = Dir() + "/k.anm", text = Dir() + "/k.anim";
    ASSERT_TRUE(a.z->SaveAnimANM(anm.c_str()));
    EXPECT_EQ(Slurp(anm).size(), 8312u);
    ASSERT_TRUE(a.z->SaveAnim(text.c_str()));
    const std::string lines = Slurp(text);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 17);
    // With objects and more frames, both files load back what was saved.
    Fill(*a.z, 5);
    anim_class& k = *a.anim;
    a.z->NbWorldObjects = 2;
    a.z->NbAddedObjects = 3;
    k.positionKeys[1][4] = vmake(1.5f, 2, 3);
    k.poseKeys[1][2] = 3;
    k.quaternionAddedKeys[2][5].w = 0.25f;
    k.morphKeys[2][1] = 0.125f;
    k.frameTags[3] = 200;
    ASSERT_TRUE(a.z->SaveAnimANM(anm.c_str()));
    ASSERT_TRUE(a.z->SaveAnim(text.c_str()));
    a.z->NbWorldObjects = a.z->NbAddedObjects = 0;
    for (const std::string& file : {anm, text}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(file == anm ? b.z->LoadAnimANM(file.c_str()) : b.z->LoadAnim(file.c_str()));
        const anim_class& l = *b.anim;
        EXPECT_EQ(l.nbFrames, 5);
        EXPECT_EQ(l.frameTags[3], 200);
        EXPECT_FLOAT_EQ(l.positionKeys[1][4].x, 1.5f);
        EXPECT_FLOAT_EQ(l.poseKeys[1][2], 3);
        EXPECT_FLOAT_EQ(l.quaternionAddedKeys[2][5].w, 0.25f);
        EXPECT_FLOAT_EQ(l.morphKeys[2][1], 0.125f);
        EXPECT_FLOAT_EQ(l.zoomKeys[5], 10);
        EXPECT_EQ(b.z->AnimLoaded, 1);
    }
}

TEST(KeyframeFiles, RefusedFilesLeaveTheContainer) {
    Owned a;
    Fill(*a.z, 2);
    const std::string anm = Dir() + "/r.anm", text = Dir() + "/r.anim";
    ASSERT_TRUE(a.z->SaveAnimANM(anm.c_str()));
    ASSERT_TRUE(a.z->SaveAnim(text.c_str()));
    const std::string good = Slurp(anm), goodText = Slurp(text);
    auto put = [](std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); };
    std::string bad = good;
    put(bad, 16, 8192);  // N
    Spit(anm, bad);
    EXPECT_FALSE(a.z->LoadAnimANM(anm.c_str()));
    bad = good;
    put(bad, 4 + 20 + 8192 + 4, 9000);  // W
    Spit(anm, bad);
    EXPECT_FALSE(a.z->LoadAnimANM(anm.c_str()));
    Spit(anm, good.substr(0, good.size() - 5));
    EXPECT_FALSE(a.z->LoadAnimANM(anm.c_str()));
    EXPECT_FALSE(a.z->LoadAnimANM("/no/such.anm"));
    EXPECT_FALSE(a.z->LoadAnim("/no/such.anim"));
    Spit(text, goodText.substr(0, goodText.size() / 2));
    EXPECT_FALSE(a.z->LoadAnim(text.c_str()));
    std::string noValue = goodText;
    noValue.replace(0, noValue.find('\n'), "KEY 3");
    Spit(text, noValue);
    EXPECT_FALSE(a.z->LoadAnim(text.c_str()));
    // Frame counts outside 0 to 8191 and object counts over 8192 in the text form.
    struct Swap {
        const char* from;
        const char* to;
    } swaps[] = {
        {"<NBFRAMES>2</NBFRAMES>", "<NBFRAMES>8192</NBFRAMES>"},
        {"<NBFRAMES>2</NBFRAMES>", "<NBFRAMES>-1</NBFRAMES>"},
        {"<NBWORLD>0</NBWORLD>", "<NBWORLD>8193</NBWORLD>"},
        {"<NBADDED>0</NBADDED>", "<NBADDED>8193</NBADDED>"},
    };
    for (const Swap& w : swaps) {
        SCOPED_TRACE(w.to);
        std::string changed = goodText;
        const size_t at = changed.find(w.from);
        ASSERT_NE(at, std::string::npos);
        changed.replace(at, strlen(w.from), w.to);
        Spit(text, changed);
        EXPECT_FALSE(a.z->LoadAnim(text.c_str()));
    }
    EXPECT_EQ(a.anim->nbFrames, 2);
    EXPECT_FLOAT_EQ(a.anim->zoomKeys[2], 7);
    // A scene without keyframes writes no keyframe file.
    Owned empty;
    EXPECT_FALSE(empty.z->SaveAnimANM(anm.c_str()));
    EXPECT_FALSE(empty.z->SaveAnim(text.c_str()));
}

TEST(KeyframeFiles, SingleObjectFilePastesFromTheCurrentKey) {
    Owned a;
    Fill(*a.z, 100);
    a.z->NbAddedObjects = 2;
    a.z->CurrentWorldObject = 1;
    a.z->SingleKeys = 1;
    for (int k = 0; k <= 100; k++) a.anim->positionAddedKeys[1][k] = vmake((float)k, 0, 0);
    a.anim->key = 0;
    const std::string text = Dir() + "/single.anim";
    ASSERT_TRUE(a.z->SaveAnim(text.c_str()));
    // Written with 10 frames: keep only frames 0 to 10 of the file.
    a.anim->nbFrames = 10;
    ASSERT_TRUE(a.z->SaveAnim(text.c_str()));
    a.anim->nbFrames = 100;
    for (int k = 0; k <= 100; k++) a.anim->positionAddedKeys[1][k] = vmake(-1, 0, 0);
    a.anim->key = 95;
    ASSERT_TRUE(a.z->LoadAnim(text.c_str()));
    EXPECT_FLOAT_EQ(a.anim->positionAddedKeys[1][94].x, -1);
    EXPECT_FLOAT_EQ(a.anim->positionAddedKeys[1][95].x, 0);
    EXPECT_FLOAT_EQ(a.anim->positionAddedKeys[1][100].x, 5);
    a.z->CurrentWorldObject = 7;
    EXPECT_FALSE(a.z->LoadAnim(text.c_str()));
    EXPECT_FALSE(a.z->SaveAnim(text.c_str()));
    // A scene without tracks has nothing to paste into.
    Owned empty;
    empty.z->NbAddedObjects = 2;
    empty.z->CurrentWorldObject = 1;
    empty.z->SingleKeys = 1;
    EXPECT_FALSE(empty.z->LoadAnim(text.c_str()));
    EXPECT_EQ(empty.anim->cameraKeys, nullptr);
    empty.z->NbAddedObjects = 0;
}

// ------------------------------------------------------------------------------- world objects

namespace {

// A small world object: a fan of faces over a ring of vertices, every stored field set.
CObject3D* WorldObject(const char* name, int n, float scale) {
    CObject3D* o = new CObject3D();
    memset(o->Name, 0, sizeof o->Name);
    snprintf(o->Name, sizeof o->Name, "%s", name);
    o->Init(n + 1, n);
    for (int i = 0; i <= n; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok = vmake(scale * (float)i / 3.0f, -0.37f * (float)(i % 4), 2.0f + 0.11f * (float)((long long)i * i % 7));
        v.Map.x = 0.1f * i;
        v.Map.y = 1.0f - 0.05f * i;
        v.Map2.x = 0.25f;
        v.Map2.y = 0.03f * i;
    }
    for (int i = 0; i < n; i++) {
        CFace& f = o->Faces[i];
        f.v0 = 0;
        f.v1 = i;
        f.v2 = (i + 1) % (n + 1);
        f.nT = (short)(i % 3);
        f.tag = i % 8;
        f.ref = (unsigned char)(i % 2);
        f.Flag = (unsigned char)(i % 16);
        f.nL = i % 5 ? 6 + i : 0;
        f.nLV = i % 3;
    }
    o->Coo = vmake(1, 2, 3);
    o->Rot = vmake(0, 90, 0);
    for (int k = 0; k < 24; k++) o->Rare->Params[k] = 0.5f * k;
    o->SceneValues[0] = 7;   // option
    o->SceneValues[1] = 300; // value
    o->SceneValues[2] = 1;   // tagged
    o->SceneValues[3] = 5;   // properties
    o->SceneValues[5] = 1;   // smoothing groups
    for (int k = 0; k < 6; k++) o->LoaderValues[k] = k - 2;
    o->SetFaces();
    return o;
}

void AddWorld(ZOR& z, int count) {
    for (int i = 0; i < count; i++) {
        char name[32];
        snprintf(name, sizeof name, "wall_%d", i);
        z.WorldObjects[z.NbWorldObjects++] = WorldObject(name, 4 + 3 * i, 1.0f + i);
    }
    if (count > 1) z.WorldObjects[1]->Status = 99;
}

void ClearWorld(ZOR& z) {
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        DeleteSceneMesh(z.AddedObjects[i]);
        for (AddedTransform*& t : z.AddedTransforms[i]) {
            delete t;
            t = nullptr;
        }
        DeleteSceneMesh(z.WorldObjects[i]);
        DeleteSceneMesh(z.WorldParts[i]);
        DeleteSceneMesh(z.WorldSecondParts[i]);
    }
    z.NbWorldObjects = 0;
    z.NbAddedObjects = 0;
}

// Added objects of every kind: plain with a text, pose slots and second textures, one with
// two morph keys, a point cloud and splats.
void AddAdded(ZOR& z) {
    CObject3D* plain = WorldObject("crate", 5, 2.0f);
    plain->KeyNames = Text("TEXTURE COMPRESSED");
    plain->Rare->SecondTexture = 1;
    for (int i = 0; i < plain->nFaces; i++) {
        plain->Faces[i].nT2 = (short)(i + 1);
        plain->Faces[i].tag = 0;
    }
    plain->Status2 = 18;
    z.AddedTransforms[0][2] = new AddedTransform{vmake(1, 2, 3), vmake(0, 45, 0), vmake(1, 1, 2)};
    CObject3D* morph = WorldObject("flag", 2, 1.0f);
    morph->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        morph->Keys[k] = new float[(size_t)morph->nVertices * 6]();
        for (int i = 0; i < morph->nVertices; i++) {
            morph->Keys[k][6 * i] = (float)i + 0.5f * k;
            morph->Keys[k][6 * i + 1] = -1.0f * k;
            morph->Keys[k][6 * i + 2] = 0.25f * i;
        }
    }
    CObject3D* cloud = WorldObject("cloud", 3, 1.0f);
    cloud->Status = 88;
    CObject3D* splats = WorldObject("splats", 3, 1.0f);
    splats->Status = 99;
    for (CObject3D* o : {cloud, splats})
        for (int i = 0; i < o->nVertices; i++) {
            o->Vertices[i].Norm = vmake(0, 1, 0);
            o->Vertices[i].Diffuse.Init(0, 0, 1, 128 / 255.0f);
        }
    for (CObject3D* o : {plain, morph, cloud, splats}) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
        z.AddedObjects[z.NbAddedObjects++] = o;
    }
}

std::string SavedLit(ZOR& z, int options, const char* name) {
    const std::string path = Dir() + "/" + name;
    EXPECT_TRUE(z.Save(path.c_str(), true, 0, false, options));
    return Slurp(path);
}

// While it lives, the workers take every frame and every pass after the load, however small.
struct SmallGrain {
    long long kept = SCENE_LOAD_GRAIN;
    SmallGrain() { SCENE_LOAD_GRAIN = 1; }
    ~SmallGrain() { SCENE_LOAD_GRAIN = kept; }
};

// A packed frame of the given bytes, as the scene file stores one.
std::string Frame(CDataContainer& c) {
    c.compressFast();
    std::string s;
    const int32_t packed = c.getLZLength(), raw = c.getLength();
    s.append((const char*)&packed, 4);
    s.append((const char*)&raw, 4);
    s.append(c.getLZData(), packed);
    return s;
}

}  // namespace

TEST(WorldRecords, SaveLoadSaveIsByteIdenticalInEveryForm) {
    Owned a, b;
    Fill(*a.z, 0);
    AddWorld(*a.z, 3);
    for (int two : {0, 1})
        for (int options : {0, 0x20, 0x40, 0x80, 0x1000, 0x40 | 0x1000, 0x80 | 0x20, 0x100, 0x100 | 0x80}) {
            SCOPED_TRACE(testing::Message() << "options " << options << " two copies " << two);
            a.z->TwoCopies = (unsigned char)two;
            const std::string first = SavedLit(*a.z, options, "w1.zor");
            EXPECT_EQ(SceneHeaderWord(first.data(), 0), options & 0x100 ? 2 : 3);
            ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
            ASSERT_EQ(b.z->NbWorldObjects, 3);
            const std::string second = SavedLit(*b.z, options, "w2.zor");
            // The compact forms quantize once and raw records drop face tags: from then on
            // every resave is the same.
            if (options & 0xE0) {
                ASSERT_TRUE(b.z->Load("m", second.data(), (int)second.size(), 0x4 | 0x400)) << b.z->loadError;
                EXPECT_EQ(FirstDifference(SavedLit(*b.z, options, "w3.zor"), second), -1);
            } else {
                EXPECT_EQ(FirstDifference(second, first), -1);
            }
        }
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

TEST(WorldRecords, LoadedFieldsByEncoding) {
    Owned a, b;
    Fill(*a.z, 0);
    AddWorld(*a.z, 1);
    CObject3D& w = *a.z->WorldObjects[0];
    w.Status = 99;
    w.Faces[1].nT = 5;
    w.Faces[1].tag = 3;
    w.Faces[1].ref = 1;
    w.Faces[1].Flag = 2;
    memset(w.Name, 'n', 70);
    struct Case {
        int options;
        size_t nameLength;
        int tag;  // of face 1 in the precalculated copy
    } cases[] = {{0, 70, 3}, {0x20, 70, 3}, {0x40, 64, 3}, {0x80, 64, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string bytes = SavedLit(*a.z, c.options, "f.zor");
        ASSERT_TRUE(b.z->Load("m", bytes.data(), (int)bytes.size(), 0x4 | 0x400)) << b.z->loadError;
        const CObject3D& o = *b.z->WorldObjects[0];
        EXPECT_EQ(strlen(o.Name), c.nameLength);
        EXPECT_EQ(o.nVertices, w.nVertices);
        EXPECT_EQ(o.Status, 99);
        EXPECT_EQ(o.Faces[1].nT, 5);
        EXPECT_EQ(o.Faces[1].tag, c.options == 0x20 ? 0 : 3);  // raw records clear tags
        const CObject3D& p = *b.z->WorldParts[0];
        EXPECT_EQ(p.Faces[1].tag, c.tag);
        EXPECT_EQ(p.Faces[1].nL, w.Faces[1].nL);
        EXPECT_EQ(p.Faces[2].Flag, 2);
        if (c.options != 0x20) {
            EXPECT_EQ(o.SceneValues[3], 5);
            EXPECT_EQ(o.SceneValues[5], 1);
            EXPECT_GT(o.Radius, 0);
        }
        for (int i = 0; i < w.nVertices; i++) {
            EXPECT_NEAR(o.Vertices[i].Stok.x, w.Vertices[i].Stok.x, 1e-4f);
            EXPECT_NEAR(o.Vertices[i].Stok.z, w.Vertices[i].Stok.z, 1e-4f);
        }
    }
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

// Older forms from a test writer: compact flags 1 and 2 in one frame, a version-1 precalculated
// world (lightmaps moved up by 5), a flat axis, 1031 as properties with smoothing groups, the
// packed face value 153,605 and the underwater rule.
TEST(WorldRecords, OlderCompactFormsInOneFrame) {
    struct Case {
        int encoding;
        const char* name;
        int precalcVersion;
        int lightmaps[3];  // read back from stored 0, 1, 7
    } cases[] = {
        {1, "rock", 1, {0, 6, 12}},
        {2, "CAVE_UNDERWATER_2", 3, {1, 1, 7}},
        {0, "CAVE_UNDERWATER_2", 1, {0, 6, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        Writer w;
        w.word(0, 1);
        w.word(10, c.precalcVersion);
        w.word(15, 2);
        w.flag(8, c.encoding);
        w.shortAt(292, 2);  // a version-2 view block (zeros), which adds the properties field
        w.b += std::string(84, '\0');
        const bool compact = c.encoding != 0;
        auto count = [&](CDataContainer& d, int v) {
            if (compact) d.storeWord(v);
            else d.storeInt(v);
        };
        CDataContainer pre;
        count(pre, 1);
        count(pre, 3);
        count(pre, 3);
        pre.storeVector(vmake(0, 0, 0));
        pre.storeVector(vmake(0, 0, 0));
        if (compact) {
            pre.storeVector(vmake(2, 0, 0));
            pre.storeVector(vmake(2, 4, 8));
        }
        for (int i = 0; i < 3; i++) {
            if (compact) {
                pre.storeWord(i * 100);
                pre.storeWord(i == 2 ? 65535 : 0);
                pre.storeWord(0);
            } else {
                pre.storeVector(vmake(2, i == 2 ? 4.0f : 0.0f, 0));
            }
            pre.storeMap(0.5f, 0.5f);
            if (c.encoding == 1) {
                pre.storeWord(65535);
                pre.storeWord(0);
            } else {
                pre.storeMap(1.0f, 0.0f);
            }
        }
        const int stored[3] = {0, 1, 7};
        for (int i = 0; i < 3; i++) {
            count(pre, 0);
            count(pre, 1);
            count(pre, 2);
            if (compact) pre.storeWord(i);
            else pre.storeInt(i);
            pre.storeInt(stored[i]);
            pre.storeInt(0);
            pre.storeChar(1);
            pre.storeChar(2);
            if (c.encoding == 1) pre.storeChar(3);
            else if (c.encoding == 2) pre.storeWord(3);
            else {
                pre.storeWord(0);
                pre.storeInt(3);
            }
        }
        w.b += Frame(pre);
        CDataContainer obj;
        count(obj, 1);
        char name[128] = {};
        snprintf(name, sizeof name, "%s", c.name);
        obj.store(name, compact ? 64 : 128);
        count(obj, 3);
        count(obj, 1);
        obj.storeInt(1031);
        obj.storeVector(vmake(0, 0, 0));
        obj.storeVector(vmake(0, 0, 0));
        if (compact) obj.storeChar(9);
        else obj.storeInt(9);
        for (int k = 0; k < 24; k++) obj.storeFloat(0);
        count(obj, 0);
        count(obj, 0);
        if (compact) {
            obj.storeVector(vmake(2, 0, 0));
            obj.storeVector(vmake(2, 4, 8));
        }
        for (int i = 0; i < 3; i++) {
            if (compact) {
                obj.storeWord(i * 100);
                obj.storeWord(i == 2 ? 65535 : 0);
                obj.storeWord(0);
            } else {
                obj.storeVector(vmake(2, i == 2 ? 4.0f : 0.0f, 0));
            }
            obj.storeMap(0, 0);
        }
        count(obj, 0);
        count(obj, 1);
        count(obj, 2);
        if (compact) obj.storeWord(5);
        else obj.storeInt(5);
        obj.storeChar(1);
        obj.storeChar(2);
        if (compact) obj.storeWord(3);
        else {
            obj.storeWord(0);
            obj.storeInt(3);
        }
        w.b += Frame(obj);
        Owned b;
        ASSERT_TRUE(b.z->Load("old", w.b.data(), (int)w.b.size(), 0x4 | 0x400)) << b.z->loadError;
        ASSERT_EQ(b.z->NbWorldObjects, 1);
        const CObject3D& p = *b.z->WorldParts[0];
        for (int i = 0; i < 3; i++) EXPECT_EQ(p.Faces[i].nL, c.lightmaps[i]) << i;
        // A flat axis reads back as its minimum; the top word as the maximum.
        EXPECT_EQ(p.Vertices[1].Stok.x, 2.0f);
        EXPECT_NEAR(p.Vertices[2].Stok.y, 4.0f, 1e-4f);
        EXPECT_NEAR(p.Vertices[0].Map2.x, 1.0f, 1e-6f);
        EXPECT_EQ(p.Vertices[0].Map2.y, 0.0f);
        const CObject3D& o = *b.z->WorldObjects[0];
        EXPECT_STREQ(o.Name, c.name);
        EXPECT_EQ(o.SceneValues[3], 7);
        EXPECT_EQ(o.SceneValues[5], 1);
        EXPECT_EQ(o.SceneValues[0], 9);
        EXPECT_EQ(o.Faces[0].nT, 5);
        EXPECT_EQ(o.Faces[0].tag, 3);
        ClearWorld(*b.z);
    }
    // Columns of the current compact form: texture 5, tag 3, attributes 1 and 2 pack to 153,605.
    Owned a;
    Fill(*a.z, 0);
    AddWorld(*a.z, 1);
    CFace& f = a.z->WorldObjects[0]->Faces[0];
    f.nT = 5;
    f.tag = 3;
    f.ref = 1;
    f.Flag = 2;
    const std::string bytes = SavedLit(*a.z, 0x40 | 0x1000, "c.zor");  // frames hold plain bytes
    const char packed[3] = {0x05, 0x58, 0x02};
    EXPECT_NE(bytes.find(std::string(packed, 3)), std::string::npos);
    ClearWorld(*a.z);
}

TEST(WorldRecords, DamagedRecordsAreRefusedWhole) {
    Owned a;
    Fill(*a.z, 0);
    AddWorld(*a.z, 2);
    const std::string good = SavedLit(*a.z, 0x20, "g.zor");  // raw records: every field in view
    Owned b;
    const size_t world = good.find("wall_0");
    ASSERT_NE(world, std::string::npos);
    const size_t counts = world + 128;
    const size_t firstFace = counts + 8 + 24 + 4 + 96 + 32 + 12 + 5 * 20;
    auto put = [](std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); };
    struct Case {
        size_t at;
        int32_t value;
    } cases[] = {
        {world - 4, 8193},    // object count
        {world - 4, -1},
        {counts, 0},          // faces without vertices
        {counts + 4, 100000}, // more faces than bytes
        {firstFace + 4, 5},   // index at nbVertices
        {firstFace, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at - world);
        std::string s = good;
        put(s, c.at, c.value);
        EXPECT_FALSE(b.z->Load("bad", s.data(), (int)s.size(), 0));
        EXPECT_NE(b.z->loadError.find("world objects"), std::string::npos) << b.z->loadError;
        EXPECT_EQ(b.z->NbWorldObjects, 0);
    }
    // Every cut of the compact, framed file fails as well.
    const std::string packed = SavedLit(*a.z, 0x80, "p.zor");
#if defined(__SANITIZE_THREAD__)
    const size_t step = 61;  // the race checker's run: a sample of the cuts
#else
    const size_t step = 7;
#endif
    const size_t tagged = packed.size() - (4 + 4 + 4 * SCENE_TEXTURES + 4 + 4 + 4);  // may end there
    for (size_t n = 360; n < tagged; n += step) EXPECT_FALSE(b.z->Load("cut", packed.data(), (int)n, 0)) << n;
    // One bit flipped anywhere in the packed file either refuses it or leaves every mesh as it
    // was: a flip in a frame's packed bytes is found by the frame's own check value.
    ASSERT_TRUE(b.z->Load("good", packed.data(), (int)packed.size(), 0)) << b.z->loadError;
    auto meshes = [](const ZOR& z) {
        std::vector<float> v;
        for (int i = 0; i < z.NbWorldObjects; i++)
            for (const CObject3D* o : {z.WorldObjects[i], z.WorldParts[i]})
                for (int k = 0; o && k < o->nVertices; k++)
                    v.insert(v.end(), {o->Vertices[k].Stok.x, o->Vertices[k].Stok.y, o->Vertices[k].Stok.z,
                                       o->Vertices[k].Map.x, o->Vertices[k].Map2.y});
        return v;
    };
    const std::vector<float> kept = meshes(*b.z);
    // The file's frames: where a frame reader takes the bytes as one.
    std::vector<std::pair<size_t, size_t>> frames;
    for (size_t at = 360; at + 8 < packed.size();) {
        CDataReader r;
        const int used = r.getLZ(packed.data() + at, (int)(packed.size() - at));
        if (used > 8 && r.getSize() > 0) {
            frames.push_back({at + 8, at + (size_t)used});
            at += (size_t)used;
        } else {
            at++;
        }
    }
    ASSERT_GE(frames.size(), 4u);  // the keyframes, the two copies and the two world objects at least
    int refused = 0, flips = 0;
    for (const auto& f : frames)
        for (size_t at = f.first; at < f.second; at += 1 + (f.second - f.first) / 16) {
            std::string s = packed;
            s[at] ^= (char)(1 << (at % 8));
            flips++;
            if (!b.z->Load("flip", s.data(), (int)s.size(), 0)) {
                refused++;
                continue;
            }
            EXPECT_EQ(meshes(*b.z), kept) << "bit " << at % 8 << " of byte " << at;
        }
    EXPECT_GT(refused, flips * 9 / 10);
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

// An object of more than 65,535 faces or vertices asked for in the 16-bit compact form: the
// counts and corner indices were cut, Save said true and the file could not be read back (the
// whole scene lost). It is written in the 32-bit compact form, which says so.
TEST(WorldRecords, CompactObjectsBeyondSixteenBitsTakeTheWideForm) {
    for (bool added : {false, true}) {
        SCOPED_TRACE(added ? "added" : "world");
        Owned a, b;
        Fill(*a.z, 0);
        AddWorld(*a.z, 1);
        CObject3D* big = WorldObject("scan", 70000, 1.0f);
        if (added) {
            for (int i = 0; i < big->nFaces; i++) big->Faces[i].tag = 0;
            a.z->AddedObjects[a.z->NbAddedObjects++] = big;
        } else {
            a.z->WorldObjects[a.z->NbWorldObjects++] = big;
        }
        testing::internal::CaptureStderr();
        const std::string file = SavedLit(*a.z, 0x40, "big.zor");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("'scan' has 70001 vertices and 70000 faces, more than the 16-bit compact form holds"),
                  std::string::npos) << log;
        EXPECT_EQ(SceneHeaderFlag(file.data(), 8), 4);
        ASSERT_TRUE(b.z->Load("big", file.data(), (int)file.size(), 0x4 | 0x400)) << b.z->loadError;
        const CObject3D* back = added ? b.z->AddedObjects[b.z->NbAddedObjects - 1] : b.z->WorldObjects[1];
        ASSERT_EQ(back->nFaces, 70000);
        ASSERT_EQ(back->nVertices, 70001);
        EXPECT_EQ(back->Faces[69999].v2, 70000 % 70001);
        EXPECT_EQ(back->Faces[69999].v1, 69999);
        // A scene within the 16-bit form keeps it.
        ClearWorld(*a.z);
        AddWorld(*a.z, 1);
        EXPECT_EQ(SceneHeaderFlag(SavedLit(*a.z, 0x40, "small.zor").data(), 8), 3);
        ClearWorld(*a.z);
        ClearWorld(*b.z);
    }
}

TEST(WorldRecords, ImportMovesTextureNumbersPastUsedSlots) {
    Owned a, b;
    Fill(*a.z, 0);
    AddWorld(*a.z, 1);
    a.z->WorldObjects[0]->Faces[2].nT = 2;
    const std::string bytes = SavedLit(*a.z, 0, "i.zor");
    AddWorld(*b.z, 2);
    for (int t : {0, 1, 4}) b.z->Textures[t].used = 1;
    b.z->ImportMode = 1;
    ASSERT_TRUE(b.z->Load("imp", bytes.data(), (int)bytes.size(), 0)) << b.z->loadError;
    b.z->ImportMode = 0;
    ASSERT_EQ(b.z->NbWorldObjects, 3);
    EXPECT_EQ(b.z->WorldObjects[2]->Faces[2].nT, 7);
    EXPECT_EQ(SceneHeaderWord(b.z->FileHeader, 10), 0);
    for (int t : {0, 1, 4}) b.z->Textures[t].used = 0;
    // A normal load replaces the world.
    ASSERT_TRUE(b.z->Load("again", bytes.data(), (int)bytes.size(), 0)) << b.z->loadError;
    EXPECT_EQ(b.z->NbWorldObjects, 1);
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

TEST(AddedRecords, SaveLoadSaveIsStableInEveryForm) {
    Owned a, b;
    Fill(*a.z, 0);
    AddWorld(*a.z, 1);
    AddAdded(*a.z);
    for (int options : {0, 0x20, 0x40, 0x80, 0x1000, 0x80 | 0x1000}) {
        SCOPED_TRACE(options);
        const std::string first = SavedLit(*a.z, options, "a1.zor");
        ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
        ASSERT_EQ(b.z->NbAddedObjects, 4);
        const std::string second = SavedLit(*b.z, options, "a2.zor");
        ASSERT_TRUE(b.z->Load("m", second.data(), (int)second.size(), 0x4 | 0x400)) << b.z->loadError;
        const std::string third = SavedLit(*b.z, options, "a3.zor");
        if (!(options & 0xE0)) {
            EXPECT_EQ(FirstDifference(second, first), -1);
        }
        // Compact morph keys quantize against each key's own box, which the reader does not
        // keep: the box stored is one the read positions give again (their corners moved by a
        // unit in the last place per resave).
        EXPECT_EQ(FirstDifference(third, second), -1);
        const CObject3D& plain = *b.z->AddedObjects[0];
        EXPECT_STREQ(plain.KeyNames, "TEXTURE COMPRESSED");
        EXPECT_EQ(plain.Status2, 18);
        EXPECT_EQ(b.z->TextureStatus[1], 1);
        ASSERT_TRUE(b.z->AddedTransforms[0][2]);
        EXPECT_FALSE(b.z->AddedTransforms[0][1]);
        EXPECT_EQ(b.z->AddedTransforms[0][2]->Scale.z, 2.0f);
        EXPECT_EQ(plain.Faces[3].nT2, 4);
        const CObject3D& morph = *b.z->AddedObjects[1];
        ASSERT_EQ(morph.nKeys, 2);
        EXPECT_NEAR(morph.Vertices[2].Stok.x, 2.0f, 1e-4f);  // key 0's positions
        EXPECT_NEAR(morph.Keys[1][6 * 2], 2.5f, 1e-4f);
        const CObject3D& cloud = *b.z->AddedObjects[2];
        EXPECT_EQ(cloud.Vertices[1].Norm.y, 1.0f);
        EXPECT_EQ(cloud.Vertices[1].Diffuse.b, 1.0f);
        EXPECT_NEAR(cloud.Vertices[1].Diffuse.a, 0.50196f, 1e-5f);
        EXPECT_NEAR(b.z->AddedObjects[3]->Vertices[0].Diffuse.a, 0.50196f, 1e-5f);
        // The record leaves the radius unset (-1); the partition boxes after the load give it.
        EXPECT_GT(b.z->AddedObjects[3]->Radius, 0.0f);
    }
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

TEST(AddedRecords, DamagedRecordsAreRefused) {
    Owned a;
    Fill(*a.z, 0);
    AddAdded(*a.z);
    const std::string good = SavedLit(*a.z, 0x20, "ga.zor");  // raw records
    const size_t crate = good.find("crate");
    ASSERT_NE(crate, std::string::npos);
    const size_t keys = crate + 128 + 4 + 8 + 24 + 4;
    const size_t text = keys + 4;
    const size_t pose = text + strlen("TEXTURE COMPRESSED") + 1;
    auto put = [](std::string& s, size_t at, int32_t v) { memcpy(&s[at], &v, 4); };
    struct Case {
        size_t at;
        int32_t value;
    } cases[] = {{keys, 1025}, {pose, 4}, {pose, -2}, {crate - 4, 8193}};
    Owned b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at - crate);
        std::string s = good;
        put(s, c.at, c.value);
        EXPECT_FALSE(b.z->Load("bad", s.data(), (int)s.size(), 0));
        EXPECT_NE(b.z->loadError.find("added objects"), std::string::npos) << b.z->loadError;
    }
    // A raw text of 4096 characters overflows the reader's buffer.
    std::string longText = good.substr(0, text) + std::string(4100, 'x') + good.substr(text);
    EXPECT_FALSE(b.z->Load("long", longText.data(), (int)longText.size(), 0));
    ClearWorld(*a.z);
}

TEST(AddedRecords, WorkerBudgetsGiveTheSameScene) {
    SmallGrain grain;
    Owned a;
    Fill(*a.z, 0);
    AddAdded(*a.z);
    for (int i = 0; i < 12; i++) {
        char name[32];
        snprintf(name, sizeof name, "prop_%d", i);
        a.z->AddedObjects[a.z->NbAddedObjects++] = WorldObject(name, 6 + i, 1.0f + 0.5f * i);
    }
    for (int options : {0, 0x40, 0x1000, 0x100, 0x100 | 0x40}) {
        SCOPED_TRACE(options);
        const std::string first = SavedLit(*a.z, options, "wb.zor");
        // The older arrangement: one frame for the block, which the loader decodes itself.
        EXPECT_EQ(SceneHeaderWord(first.data(), 1), options & 0x100 ? 1 : 2);
        std::string reference;
        for (int budget : {1, 2, 8}) {
            SCOPED_TRACE(budget);
            SCENE_LOAD_WORKERS = budget;
            Owned b;
            ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
            ASSERT_EQ(b.z->NbAddedObjects, 16);
            // The crate's shadow tag 18 groups its normals by texture on a worker (the one-frame
            // arrangement leaves normals to the post-load pass); its face tags end at 0.
            EXPECT_EQ(b.z->AddedNormalsGrouped[0], options & 0x100 ? 0 : 1);
            EXPECT_EQ(b.z->AddedNormalsGrouped[1], 0);
            for (int k = 0; k < b.z->AddedObjects[0]->nFaces; k++) EXPECT_EQ(b.z->AddedObjects[0]->Faces[k].tag, 0);
            EXPECT_EQ(b.z->TextureStatus[1], 1);
            const std::string again = SavedLit(*b.z, options, "wb2.zor");
            if (reference.empty()) reference = again;
            EXPECT_EQ(FirstDifference(again, reference), -1);
            if (!(options & 0x40)) {
                EXPECT_EQ(FirstDifference(again, first), -1);
            }
            for (int k = 0; k < SCENE_LZ_JOBS; k++) ASSERT_EQ(b.z->LZBusy[k].load(), 0) << k;
            ClearWorld(*b.z);
        }
        SCENE_LOAD_WORKERS = 0;
    }
    ClearWorld(*a.z);
}

// What the workers make of world objects, their precalculated copies and added objects, and the
// per-object passes after the load: vertices, normals, placed vertices, boxes, radii, links.
// Fields the load leaves as allocated are left out: normals of raw world records and of added
// objects (some forms store none), the placed vertices of copies.
std::vector<float> LoadedValues(const ZOR& z, bool worldNormals) {
    std::vector<float> v;
    auto object = [&v](const CObject3D& o, bool placed, bool normals) {
        v.insert(v.end(), {(float)o.nVertices, (float)o.nFaces});
        if (placed) {
            v.insert(v.end(), {o.Radius, o.BoundingRadius, (float)o.Rare->Emitting});
            v.insert(v.end(), o.Rare->BoxMinMax, o.Rare->BoxMinMax + 6);
        }
        for (int i = 0; i < o.nVertices; i++) {
            const CVertex& x = o.Vertices[i];
            v.insert(v.end(), {x.Stok.x, x.Stok.y, x.Stok.z});
            if (placed) v.insert(v.end(), {x.Calc.x, x.Calc.y, x.Calc.z});
            if (normals) v.insert(v.end(), {x.Norm.x, x.Norm.y, x.Norm.z});
            if (normals && placed) v.insert(v.end(), {x.NormCalc.x, x.NormCalc.y, x.NormCalc.z});
        }
        for (int i = 0; i < o.nFaces; i++) v.push_back(o.Faces[i].p0 == &o.Vertices[o.Faces[i].v0] ? 1.0f : 0.0f);
    };
    for (int i = 0; i < z.NbWorldObjects; i++) {
        object(*z.WorldObjects[i], true, worldNormals);
        object(*z.WorldParts[i], false, true);
        for (int k = 0; k < z.ZoneNeighbours[i].NbNeighbours; k++) v.push_back(z.ZoneNeighbours[i].Neighbours[k]);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) object(*z.AddedObjects[i], true, false);
    return v;
}

// 24 world objects with their copies and 16 added objects, enough for the passes after the load
// to run on several threads. One frame per object (plain, compact with smoothing groups, frames
// of plain bytes; raw records have no frames) loads with every budget (none, 1, 3) the scene
// that the one-frame arrangement, read by the loading thread, gives; and saves the same bytes.
TEST(WorldRecords, WorkerBudgetsGiveTheSameScene) {
    SmallGrain grain;
    Owned a;
    Fill(*a.z, 0);
    AddWorld(*a.z, 24);
    AddAdded(*a.z);
    for (int i = 0; i < 12; i++) {
        char name[32];
        snprintf(name, sizeof name, "prop_%d", i);
        a.z->AddedObjects[a.z->NbAddedObjects++] = WorldObject(name, 6 + i, 1.0f + 0.5f * i);
    }
    for (int options : {0, 0x20, 0x40, 0x1000}) {
        SCOPED_TRACE(options);
        const bool normals = !(options & 0x20);  // raw world records get none
        std::vector<float> values;
        {
            const std::string oneFrame = SavedLit(*a.z, options | 0x100, "w1.zor");
            Owned b;
            ASSERT_TRUE(b.z->Load("m", oneFrame.data(), (int)oneFrame.size(), 0x4 | 0x400)) << b.z->loadError;
            values = LoadedValues(*b.z, normals);
            ClearWorld(*b.z);
        }
        const std::string first = SavedLit(*a.z, options, "ww.zor");
        std::string reference;
        for (int budget : {-1, 1, 3}) {
            SCOPED_TRACE(budget);
            SCENE_LOAD_WORKERS = budget;
            Owned b;
            ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
            ASSERT_EQ(b.z->NbWorldObjects, 24);
            ASSERT_EQ(b.z->NbAddedObjects, 16);
            const std::vector<float> loaded = LoadedValues(*b.z, normals);
            ASSERT_EQ(loaded.size(), values.size());
            EXPECT_EQ(memcmp(loaded.data(), values.data(), loaded.size() * sizeof(float)), 0);
            const std::string again = SavedLit(*b.z, options, "ww2.zor");
            if (reference.empty()) reference = again;
            EXPECT_EQ(FirstDifference(again, reference), -1);
            if (!(options & 0x60)) {
                EXPECT_EQ(FirstDifference(again, first), -1);
            }
            ClearWorld(*b.z);
        }
        SCENE_LOAD_WORKERS = 0;
    }
    ClearWorld(*a.z);
}

// The workers decode the added objects while the main thread reads on: a damaged record is
// still the error reported, not a later block's.
TEST(AddedRecords, DamagedJobIsReportedBeforeLaterBlocks) {
    SmallGrain grain;
    Owned a;
    Fill(*a.z, 0);
    AddAdded(*a.z);
    std::string bytes = SavedLit(*a.z, 0x1000, "j.zor");  // raw frames: the records in view
    const size_t crate = bytes.find("crate");
    ASSERT_NE(crate, std::string::npos);
    const int32_t vertices = 1 << 20;
    memcpy(&bytes[crate + 128 + 4], &vertices, 4);
    // A bone trees block that the bytes after the lights do not hold: found before the wait.
    const int32_t trees = 10;
    memcpy(&bytes[260 + 4 * 9], &trees, 4);
    bytes += "trailing";
    for (int budget : {1, 8}) {
        SCENE_LOAD_WORKERS = budget;
        Owned b;
        EXPECT_FALSE(b.z->Load("bad", bytes.data(), (int)bytes.size(), 0));
        EXPECT_NE(b.z->loadError.find("added objects"), std::string::npos) << b.z->loadError;
        EXPECT_EQ(b.z->NbAddedObjects, 0);
        for (int k = 0; k < 8; k++) EXPECT_EQ(b.z->LZBusy[k].load(), 0);
    }
    SCENE_LOAD_WORKERS = 0;
    ClearWorld(*a.z);
}

// The scene's job table, used directly: secondary records (a triangle, a frame that does not
// unpack, a record that does not fill its frame) decoded by the workers; the wait resets the table.
TEST(LZJobs, StartWaitAndReset) {
    SmallGrain grain;
    struct Case {
        int damage;  // 0 whole record, 1 cut frame, 2 one face byte missing
        int vertices;
    };
    const Case cases[] = {{0, 3}, {1, 0}, {2, 0}, {0, 3}};
    std::vector<std::string> frames;
    for (const Case& c : cases) {
        CDataContainer d;
        d.storeInt(3);
        d.storeInt(1);
        d.storeChar(0);
        const float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        for (const auto& v : corners) {
            d.storeVector(v[0], v[1], v[2]);
            d.storeMap(v[0], v[2]);
        }
        for (int k : {0, 1, 2, 5}) d.storeInt(k);
        if (c.damage != 2) d.storeChar(0);
        std::string f = Frame(d);
        if (c.damage == 1) f.resize(f.size() - 3);
        frames.push_back(f);
    }
    for (int budget : {1, 2}) {
        SCOPED_TRACE(budget);
        SCENE_LOAD_WORKERS = budget;
        Owned a;
        EXPECT_EQ(a.z->InitLZ(), budget);
        EXPECT_FALSE(a.z->isLZ());
        std::vector<CObject3D*> objects;
        for (size_t i = 0; i < frames.size(); i++) {
            objects.push_back(new CObject3D());
            EXPECT_EQ(a.z->LZGetAdded((int)i, objects.back(), 22, frames[i].data(), (int)frames[i].size()), 0);
        }
        EXPECT_EQ(a.z->LZJobCount, 4);
        EXPECT_EQ(a.z->WaitLZ(), budget);
        EXPECT_FALSE(a.z->isLZ());
        EXPECT_EQ(a.z->LZJobCount, 0);
        for (size_t i = 0; i < frames.size(); i++) {
            SCOPED_TRACE(i);
            const CObject3D& o = *objects[i];
            EXPECT_EQ(o.nVertices, cases[i].vertices);
            // A whole record gets its normals on the worker: the triangle faces +y or -y.
            if (cases[i].vertices) {
                EXPECT_NEAR(std::fabs(o.Vertices[0].Norm.y), 1.0f, 1e-5f);
            }
        }
        // After the wait the next job takes slot 0 again.
        objects.push_back(new CObject3D());
        EXPECT_EQ(a.z->LZGetAdded(0, objects.back(), 22, frames[0].data(), (int)frames[0].size()), 0);
        EXPECT_EQ(a.z->LZJobCount, 1);
        a.z->WaitLZ();
        EXPECT_EQ(objects.back()->nFaces, 1);
        EXPECT_EQ(a.z->LZBusy[0].load(), 0);
        for (CObject3D* o : objects) DeleteSceneMesh(o);
    }
    SCENE_LOAD_WORKERS = 0;
}

// Copies without world objects: nothing is counted as a world object (saving would find none).
TEST(WorldRecords, PrecalculatedCopiesAloneAddNoWorldObjects) {
    Writer w;
    w.word(10, 3);
    w.word(15, 2);
    CDataContainer c;
    c.storeInt(1);
    c.storeInt(3);
    c.storeInt(1);
    c.storeVector(vmake(0, 0, 0));
    c.storeVector(vmake(0, 0, 0));
    for (int i = 0; i < 3; i++) {
        c.storeVector(vmake((float)i, 0, 0));
        c.storeMap(0, 0);
        c.storeMap(0, 0);
    }
    for (int v : {0, 1, 2, 0, 4, 0}) c.storeInt(v);
    c.storeChar(0);
    c.storeChar(0);
    c.storeWord(0);
    c.storeInt(0);
    w.b += Frame(c);
    Owned b;
    ASSERT_TRUE(b.z->Load("copies", w.b.data(), (int)w.b.size(), 0x4 | 0x400)) << b.z->loadError;
    EXPECT_EQ(b.z->NbWorldObjects, 0);
    ASSERT_TRUE(b.z->WorldParts[0]);
    EXPECT_EQ(b.z->WorldParts[0]->Faces[0].nL, 4);
    EXPECT_FALSE(Saved(*b.z, 0, "copies.zor").empty());
    ClearWorld(*b.z);
}

namespace {

// Bone weights of a world object's vertices: references i % 4, 1, 2, 300.
void Weigh(CObject3D& o) {
    for (int i = 0; i < o.nVertices; i++) {
        const unsigned short bones[4] = {(unsigned short)(i % 4), 1, 2, 300};
        const float weights[4] = {0.5f, 0.25f, 0.25f, 0.0f};
        memcpy(o.Vertices[i].Index, bones, sizeof bones);
        memcpy(o.Vertices[i].Weights, weights, sizeof weights);
    }
}

// World object 0 with a node list and weights, object 1 with a bone tree and two morph keys
// (resting on key 0), added object 0 with a secondary object, two property bytes.
void AddSkeletons(ZOR& z) {
    AddWorld(z, 2);
    AddAdded(z);
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    z.WorldTrees[1] = t;
    z.WorldObjects[1]->SceneValues[7] = 3;
    z.WorldObjects[1]->SceneValues[8] = 12;
    z.NbNodes[0] = 3;
    for (int j = 0; j < 3; j++) {
        z.Nodes[0][j] = new CNode(nullptr, j);
        z.Nodes[0][j]->Pivot = vmake((float)j, 2.0f * j, 0);
    }
    z.Nodes[0][0]->Add(z.Nodes[0][1]);
    z.Nodes[0][0]->Add(z.Nodes[0][2]);
    Weigh(*z.WorldObjects[0]);
    Weigh(*z.WorldObjects[1]);
    CObject3D& m = *z.WorldObjects[1];
    m.nKeys = 2;
    for (int k = 0; k < 2; k++) {
        m.Keys[k] = new float[(size_t)m.nVertices * 6]();
        for (int i = 0; i < m.nVertices; i++) {
            const CVector& p = m.Vertices[i].Stok;
            const float at[3] = {p.x, k ? p.y + 0.5f : p.y, p.z};
            memcpy(m.Keys[k] + 6 * i, at, sizeof at);
        }
    }
    CObject3D* sub = WorldObject("sub", 3, 1.0f);
    for (int i = 0; i < sub->nFaces; i++) sub->Faces[i].nT2 = 7;
    z.AddedObjects[0]->SubObject = sub;
    z.AddedCollisionShape[1] = 4;
    z.AddedCollisionShape[3] = 6;
}

void ClearSkeletons(ZOR& z) {
    for (int i = 0; i < 2; i++) {
        DeleteSceneTree(z.WorldTrees[i]);
        for (int j = 0; j < 1024; j++) {
            delete z.Nodes[i][j];
            z.Nodes[i][j] = nullptr;
        }
        z.NbNodes[i] = 0;
    }
    ClearWorld(z);
}

// A hand-made file holding one world object of 3 vertices and 1 face: one frame for the whole
// block (world block version 1) or a frame per object (version 3).
Writer OneWorldObject(int version) {
    Writer w;
    w.word(0, version);
    w.word(15, 2);
    CDataContainer c;
    if (version <= 2) c.storeInt(1);
    char name[128] = "skin";
    c.store(name, 128);
    c.storeInt(3);
    c.storeInt(1);
    c.storeVector(vmake(0, 0, 0));
    c.storeVector(vmake(0, 0, 0));
    c.storeInt(0);
    for (int k = 0; k < 24; k++) c.storeFloat(0);
    c.storeInt(0);
    c.storeInt(0);
    if (version >= 2) c.storeInt(0);
    for (int i = 0; i < 3; i++) {
        c.storeVector(vmake((float)i, (float)(i == 2), 0));
        c.storeMap(0, 0);
    }
    for (int v : {0, 1, 2, 0}) c.storeInt(v);
    c.storeChar(0);
    c.storeChar(0);
    c.storeWord(0);
    c.storeInt(0);
    if (version > 2) w.i32(1);
    w.b += Frame(c);
    return w;
}

// A bone weights block for object 0 of OneWorldObject: every reference `bone`.
void AppendWeights(Writer& w, int version, int arrangement, int vertices, int bone) {
    w.shortAt(312, (int16_t)version);
    CDataContainer c;
    if (arrangement <= 2) c.storeInt(0);
    else w.i32(0);
    c.storeInt(vertices);
    for (int i = 0; i < vertices; i++) {
        for (int k = 0; k < 4; k++) c.storeInt(bone);
        for (int k = 0; k < 4; k++) c.storeFloat(k == 0 ? 1.0f : 0.0f);
    }
    if (arrangement <= 2) c.storeInt(-1);
    w.b += Frame(c);
    if (arrangement > 2) w.i32(-1);
}

}  // namespace

TEST(Skeletons, SaveLoadSaveIsByteIdentical) {
    Owned a;
    Fill(*a.z, 0);
    AddSkeletons(*a.z);
    for (int options : {0, 0x1000, 0x40}) {
        const std::string first = Saved(*a.z, options, "k1.zor");
        std::string reference;
        for (int budget : {1, 8}) {
            SCOPED_TRACE(testing::Message() << "options " << options << " budget " << budget);
            SCENE_LOAD_WORKERS = budget;
            Owned b;
            ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
            const ZOR& z = *b.z;
            ASSERT_TRUE(z.WorldTrees[1]);
            EXPECT_EQ(z.WorldTrees[1]->NbNodes(), a.z->WorldTrees[1]->NbNodes());
            EXPECT_FALSE(z.WorldTrees[0]);
            EXPECT_EQ(z.WorldObjects[1]->SceneValues[7], 3);
            EXPECT_EQ(z.WorldObjects[1]->SceneValues[8], 12);
            ASSERT_EQ(z.NbNodes[0], 3);
            EXPECT_EQ(z.Nodes[0][0]->NbSons, 2);
            EXPECT_EQ(z.Nodes[0][0]->Sons[1], z.Nodes[0][2]);
            EXPECT_EQ(z.Nodes[0][2]->Pivot.y, 4.0f);
            EXPECT_EQ(z.WorldObjects[0]->Vertices[3].Index[3], 300);
            EXPECT_EQ(z.WorldObjects[0]->Vertices[3].Index[0], 3);
            EXPECT_EQ(z.WorldObjects[1]->Vertices[1].Weights[1], 0.25f);
            const CObject3D& m = *z.WorldObjects[1];
            ASSERT_EQ(m.nKeys, 2);
            EXPECT_EQ(m.Vertices[2].Stok.y, m.Keys[0][6 * 2 + 1]);  // rests on key 0
            EXPECT_EQ(m.Keys[1][6 * 2 + 1], a.z->WorldObjects[1]->Keys[1][6 * 2 + 1]);
            const float* n = m.Keys[1] + 3;
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-3f);  // normals per key
            const CObject3D* sub = z.AddedObjects[0]->SubObject;
            ASSERT_TRUE(sub);
            EXPECT_EQ(sub->nFaces, 3);
            EXPECT_EQ(sub->Faces[2].nT2, 7);
            EXPECT_EQ(sub->Status2, 18);  // the shadow tag of its added object
            EXPECT_FALSE(z.AddedObjects[1]->SubObject);
            EXPECT_EQ(z.AddedCollisionShape[1], 4);
            EXPECT_EQ(z.AddedCollisionShape[3], 6);
            const std::string second = Saved(*b.z, options, "k2.zor");
            if (reference.empty()) reference = second;
            EXPECT_EQ(FirstDifference(second, reference), -1);
            // The compact form quantizes once; the plain forms give the same bytes at once.
            if (!(options & 0x40)) {
                EXPECT_EQ(FirstDifference(second, first), -1);
            }
            ClearSkeletons(*b.z);
        }
        SCENE_LOAD_WORKERS = 0;
    }
    ClearSkeletons(*a.z);
}

TEST(Skeletons, OlderWeightsAndNodeLists) {
    struct Case {
        int weights, arrangement, stored, loaded;
    } cases[] = {{2, 1, 260, 4}, {2, 3, 260, 260}, {1, 1, 8, 2}, {1, 3, 8, 2}};
    Owned b;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weights " << c.weights << " arrangement " << c.arrangement);
        Writer w = OneWorldObject(c.arrangement);
        // A node list: the count field's high half is not this object's; node 0 lists node 1 twice.
        w.word(12, 1);
        w.i32(0);
        w.i32(2 | 7 << 16);
        w.vec(1, 2, 3);
        w.i32(2);
        w.i32(1);
        w.i32(1);
        w.vec(0, 0, 0);
        w.i32(0);
        w.i32(-1);
        AppendWeights(w, c.weights, c.arrangement, 3, c.stored);
        ASSERT_TRUE(b.z->Load("old", w.b.data(), (int)w.b.size(), 0x4 | 0x400)) << b.z->loadError;
        ASSERT_EQ(b.z->NbWorldObjects, 1);
        EXPECT_EQ(b.z->WorldObjects[0]->Vertices[2].Index[0], c.loaded);
        EXPECT_EQ(b.z->WorldObjects[0]->Vertices[2].Weights[0], 1.0f);
        ASSERT_EQ(b.z->NbNodes[0], 2);
        EXPECT_EQ(b.z->Nodes[0][0]->NbSons, 1);
        EXPECT_EQ(b.z->Nodes[0][0]->Pivot.z, 3.0f);
    }
    ClearSkeletons(*b.z);
}

TEST(Skeletons, ImportAttachesToTheFilesObjectsAndProperties) {
    Owned a, b;
    Fill(*a.z, 0);
    AddSkeletons(*a.z);
    const std::string bytes = Saved(*a.z, 0, "imp.zor");
    AddWorld(*b.z, 3);
    for (int i = 0; i < 5; i++) b.z->AddedObjects[b.z->NbAddedObjects++] = WorldObject("mine", 2, 1.0f);
    b.z->AddedCollisionShape[1] = 2;
    b.z->AddedCollisionShape[2] = 5;
    b.z->ImportMode = 1;
    ASSERT_TRUE(b.z->Load("imp", bytes.data(), (int)bytes.size(), 0x4 | 0x400)) << b.z->loadError;
    b.z->ImportMode = 0;
    ASSERT_EQ(b.z->NbWorldObjects, 5);
    EXPECT_FALSE(b.z->WorldTrees[1]);
    ASSERT_TRUE(b.z->WorldTrees[4]);  // the file's object 1
    EXPECT_EQ(b.z->NbNodes[3], 3);
    EXPECT_EQ(b.z->WorldObjects[4]->nKeys, 2);
    ASSERT_EQ(b.z->NbAddedObjects, 9);
    EXPECT_TRUE(b.z->AddedObjects[5]->SubObject);
    EXPECT_FALSE(b.z->AddedObjects[0]->SubObject);
    // The file's property bytes 1 and 3 land at 6 and 8; the scene's own stay.
    EXPECT_EQ(b.z->AddedCollisionShape[2], 5);
    EXPECT_EQ(b.z->AddedCollisionShape[6], 4);
    EXPECT_EQ(b.z->AddedCollisionShape[8], 6);
    EXPECT_EQ(b.z->AddedCollisionShape[1], 2);
    for (int i = 0; i < 5; i++) {
        DeleteSceneTree(b.z->WorldTrees[i]);
        for (int j = 0; j < 1024; j++) {
            delete b.z->Nodes[i][j];
            b.z->Nodes[i][j] = nullptr;
        }
        b.z->NbNodes[i] = 0;
    }
    ClearWorld(*b.z);
    ClearSkeletons(*a.z);
}

TEST(Skeletons, DamagedBlocksAreRefusedWhole) {
    struct Case {
        const char* what;
        std::function<void(Writer&)> append;
    } cases[] = {
        {"bone trees", [](Writer& w) { w.word(9, 10); w.i32(1); w.i32(0); w.i32(0); w.i32(-1); }},
        {"bone trees", [](Writer& w) { w.word(9, 10); w.i32(0); w.i32(0); w.i32(0); w.i32(1); w.i32(-1); }},
        {"node lists", [](Writer& w) { w.word(12, 1); w.i32(0); w.i32(1025); w.i32(-1); }},
        {"node lists", [](Writer& w) { w.word(12, 1); w.i32(0); w.i32(1); w.vec(0, 0, 0); w.i32(1); w.i32(1); w.i32(-1); }},
        {"node lists", [](Writer& w) { w.word(12, 1); w.i32(3); w.i32(0); w.i32(-1); }},
        {"bone weights", [](Writer& w) { AppendWeights(w, 2, 3, 4, 0); }},
        {"morph keys", [](Writer& w) {
             w.flag(20, 1);
             w.i32(0);
             CDataContainer c;
             c.storeInt(3);
             c.storeInt(1025);
             w.b += Frame(c);
             w.i32(-1);
         }},
        {"morph keys", [](Writer& w) {
             w.flag(20, 1);
             w.i32(0);
             CDataContainer c;
             c.storeInt(2);
             c.storeInt(1);
             for (int k = 0; k < 6; k++) c.storeFloat(0);
             w.b += Frame(c);
             w.i32(-1);
         }},
        {"secondary objects", [](Writer& w) { w.b[314] = 1; w.i32(0); w.i32(0); w.i32(0); w.i32(-1); }},
    };
    Owned b;
    AddWorld(*b.z, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer w = OneWorldObject(3);
        c.append(w);
        EXPECT_FALSE(b.z->Load("bad", w.b.data(), (int)w.b.size(), 0));
        EXPECT_NE(b.z->loadError.find(c.what), std::string::npos) << b.z->loadError;
        EXPECT_EQ(b.z->NbWorldObjects, 2);
        EXPECT_EQ(b.z->NbNodes[0], 0);
    }
    ClearWorld(*b.z);
}

namespace {

// A file with an empty precalculated world (version `world`) and a lightmaps block of `version`
// whose content `body` appends.
Writer LightmapsFile(int world, int version, const std::function<void(Writer&)>& body) {
    Writer w;
    w.word(10, world);
    w.word(11, version);
    w.word(15, 2);
    w.flag(1, 1);
    CDataContainer c;
    c.storeInt(0);
    w.b += Frame(c);
    body(w);
    return w;
}

void PackedLightmap(Writer& w, Inflate* packed) {
    w.i32(packed->packedLength);
    w.b.append(packed->data, (size_t)packed->packedLength);
    free(packed->data);
    free(packed);
}

}  // namespace

// Without a render device the block is read and dropped; its edge still becomes SIZE_LIGHTMAPS.
TEST(LightmapsBlock, OlderVersionsReadWithoutADevice) {
    const std::vector<char> rgba(8 * 8 * 4, 9), rgb(4 * 4 * 3, 5);
    struct Case {
        int version;
        std::function<void(Writer&)> body;
    } cases[] = {
        {1, [&](Writer& w) { w.i32(8); w.i32(1); w.b.append(rgba.data(), rgba.size()); }},
        {2, [&](Writer& w) { w.i32(8); w.i32(1); PackedLightmap(w, InflateSub4(rgba.data(), (unsigned)rgba.size())); }},
        {3, [&](Writer& w) { w.i32(8); w.i32(2); for (int k = 0; k < 2; k++) { w.i32(2); PackedLightmap(w, InflateSub3(rgb.data(), (unsigned)rgb.size())); } }},
        {5, [&](Writer& w) { w.i32(8); w.i32(1); w.i32(2); w.b.append(rgb.data(), rgb.size()); }},
    };
    Owned b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Writer w = LightmapsFile(1, c.version, c.body);
        ASSERT_TRUE(b.z->Load("old", w.b.data(), (int)w.b.size(), 0x4 | 0x400)) << b.z->loadError;
        EXPECT_EQ(SIZE_LIGHTMAPS, 8);
        EXPECT_EQ(SceneHeaderWord(b.z->FileHeader, 11), c.version);
        EXPECT_EQ(b.z->LoadedLightmaps, c.version == 3 ? 2 : 1);
        SetLightMapSize(16);
    }
    // No lightmaps: the precalculated world counts as absent.
    const Writer none = LightmapsFile(2, 5, [](Writer& w) { w.i32(16); w.i32(0); });
    ASSERT_TRUE(b.z->Load("none", none.b.data(), (int)none.b.size(), 0x4 | 0x400)) << b.z->loadError;
    EXPECT_EQ(SceneHeaderWord(b.z->FileHeader, 10), 0);
    EXPECT_EQ(SceneHeaderWord(b.z->FileHeader, 11), 0);
    EXPECT_EQ(b.z->LoadedLightmaps, 0);
}

TEST(LightmapsBlock, DamagedBlocksAreRefused) {
    struct Case {
        const char* why;
        std::function<void(Writer&)> body;
    } cases[] = {
        {"scale code 3", [](Writer& w) { w.i32(16); w.i32(1); w.i32(3); w.b.append(12 * 12 * 3, '\0'); }},
        {"scale code 8", [](Writer& w) { w.i32(16); w.i32(1); w.i32(8); w.b.append(32 * 32 * 3, '\0'); }},
        {"edge 256", [](Writer& w) { w.i32(256); w.i32(1); w.i32(1); w.b.append(64 * 64 * 3, '\0'); }},
        {"edge 0", [](Writer& w) { w.i32(0); w.i32(1); w.i32(4); }},
        {"negative count", [](Writer& w) { w.i32(16); w.i32(-1); }},
        {"short pixels", [](Writer& w) { w.i32(16); w.i32(2); w.i32(4); w.b.append(16 * 16 * 3, '\0'); w.i32(4); }},
    };
    Owned b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Writer w = LightmapsFile(1, 5, c.body);
        EXPECT_FALSE(b.z->Load("bad", w.b.data(), (int)w.b.size(), 0));
        EXPECT_NE(b.z->loadError.find("lightmaps"), std::string::npos) << b.z->loadError;
    }
    // A packed lightmap longer than twice its raw size.
    const Writer packed = LightmapsFile(1, 3, [](Writer& w) {
        w.i32(16);
        w.i32(1);
        w.i32(4);
        w.i32(8 * 16 * 16 + 1);
        w.b.append(8 * 16 * 16 + 1, '\0');
    });
    EXPECT_FALSE(b.z->Load("bad", packed.b.data(), (int)packed.b.size(), 0));
    EXPECT_NE(b.z->loadError.find("lightmaps"), std::string::npos) << b.z->loadError;
}

namespace {

std::vector<int> generatedSeeds;  // seed x 2 + form of each generation

void FakeGen(CVegetal* v, CVegetalParams*, float, int seed, int form) {
    generatedSeeds.push_back(seed * 2 + form);
    v->Levels[0] = reinterpret_cast<CObject3D*>(v);  // a marker the clones share, never drawn
}
void FakeRelease(CVegetal* v, bool ownsParameters) {
    if (ownsParameters) delete v->Params;
    delete v;
}
bool AlwaysFreeable(CVegetal*) { return true; }

// Plant hooks of the generator's library, set for the test's length.
struct PlantHooks {
    PlantHooks() {
        VEGETAL_GEN = FakeGen;
        VEGETAL_RELEASE = FakeRelease;
        VEGETAL_FREEABLE = AlwaysFreeable;
        generatedSeeds.clear();
    }
    ~PlantHooks() {
        VEGETAL_GEN = nullptr;
        VEGETAL_RELEASE = nullptr;
        VEGETAL_FREEABLE = nullptr;
    }
};

// A plant with top level `top`, size `size` and second top level 7 at x.
void AddPlant(ZOR& z, int top, float size, float x) {
    const int p = z.NbVegetals++;
    int32_t fields[18] = {};
    float* f = reinterpret_cast<float*>(fields);
    fields[0] = top;
    for (int k = 1; k < 10; k++) f[k] = 0.1f * k;
    f[9] = size;
    fields[10] = 7;
    for (int k = 11; k < 18; k++) f[k] = 0.5f * k;
    z.VegetalRecords[p] = (unsigned char*)malloc(VEGETAL_RECORD_BYTES);
    memcpy(z.VegetalRecords[p], fields, sizeof fields);
    CVegetalParams* params = new CVegetalParams;
    for (int k = 0; k < 2; k++) {
        CVegetal* v = new CVegetal;
        v->Init();
        v->Params = params;
        v->setTex(1, 2, 3, 4, 5 + p);
        v->setBump(6, 7, 8, 9, 10);
        v->position = vmake(x, 0, 1);
        v->LastLevelOnly = (unsigned char)(p == 1);
        z.Vegetals[p][k] = v;
    }
}

}  // namespace

TEST(PlantsBlock, SaveLoadSaveAndClones) {
    PlantHooks hooks;
    Owned a, b;
    AddPlant(*a.z, 2, 1.5f, 0);
    AddPlant(*a.z, 2, 1.5f, 10);  // equal to the first: its clone
    AddPlant(*a.z, 3, 1.5f, 20);  // a different one: generated with seed 3
    for (int options : {0, 0x1000}) {
        SCOPED_TRACE(options);
        const std::string first = Saved(*a.z, options, "p1.zor");
        generatedSeeds.clear();
        ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
        ASSERT_EQ(b.z->NbVegetals, 3);
        EXPECT_EQ(generatedSeeds, (std::vector<int>{0, 1, 6, 7}));
        const CVegetal& clone = *b.z->Vegetals[1][0];
        EXPECT_EQ(clone.Clone, 1);
        EXPECT_EQ(clone.Levels[0], b.z->Vegetals[0][0]->Levels[0]);
        EXPECT_EQ(b.z->Vegetals[1][1]->Levels[0], b.z->Vegetals[0][1]->Levels[0]);
        EXPECT_EQ(clone.position.x, 10.0f);
        EXPECT_EQ(clone.LastLevelOnly, 1);
        EXPECT_EQ(clone.Textures[4], 5);  // drawn with its source's textures, its own ones kept
        EXPECT_EQ(clone.RecordTextures[4], 6);
        EXPECT_EQ(clone.Params->foliageLevel, 7);
        EXPECT_EQ(clone.Params->extra[5], 8.5f);
        EXPECT_EQ(b.z->Vegetals[2][0]->Clone, 0);
        EXPECT_EQ(FirstDifference(Saved(*b.z, options, "p2.zor"), first), -1);
    }
    b.z->Clean();
    a.z->Clean();
}

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

// A scene loaded over a loaded one replaces its world and added objects, node lists and plants
// (the fuzz seed twice: fuzzing reported the first load's objects as leaked while the tables
// holding them were mappings LeakSanitizer did not look into). Under LeakSanitizer nothing the
// loads made may be left unreachable.
TEST(SceneFile, LoadingOverALoadedSceneReplacesIt) {
    PlantHooks hooks;
    const std::string seed = Slurp(std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/objects.zor");
    ASSERT_FALSE(seed.empty());
    Owned o;
    for (int load = 0; load < 2; load++) {
        ASSERT_TRUE(o.z->Load("seed", seed.data(), (int)seed.size(), 0x4 | 0x400)) << o.z->loadError;
        EXPECT_EQ(o.z->NbWorldObjects, 2);
        EXPECT_EQ(o.z->NbAddedObjects, 4);
        EXPECT_EQ(o.z->NbVegetals, 2);
    }
    if (__lsan_do_recoverable_leak_check) {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
    o.z->Clean();
}

// Every seed of the fuzz corpus is a good file, so fuzzing starts from inside each block; the
// packed (form 1) embedded files are read (the seed's frames held zlib's own header and were
// refused, so no fuzzing ever reached that reader).
TEST(SceneFile, FuzzSeedsLoad) {
    PlantHooks hooks;
    const std::string dir = std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/";
    int seeds = 0;
    for (const std::string& name : FilesIn(dir)) {
        SCOPED_TRACE(name);
        const std::string bytes = Slurp(dir + name);
        Owned o;
        ASSERT_TRUE(o.z->Load(name.c_str(), bytes.data(), (int)bytes.size(), 0x4 | 0x400)) << o.z->loadError;
        if (name == "textures_raw.zor") {
            EXPECT_EQ(SceneHeaderShort(bytes.data(), 356), 1);
            EXPECT_EQ(o.z->InsideFiles.count, 2);
        }
        o.z->Clean();
        seeds++;
    }
    EXPECT_GE(seeds, 9);
}

// The fields no record carries start at 0, whatever the heap held (glibc's perturbation switch
// fills new blocks, as the sanitizer's allocator does): they were what the heap held, and a save
// wrote them out (two saves of one scene differed, and held pointers and texts). An added
// object's attribute text, kept where key names go, holds a name per key, so that the object
// record's writer measuring them stays inside it (it read past the text).
TEST(SceneFile, FieldsNoRecordCarriesStartAtZero) {
    PlantHooks hooks;
    const std::string seed = Slurp(std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/objects_compact.zor");
    ASSERT_FALSE(seed.empty());
    Owned o;
    mallopt(M_PERTURB, 0x5a);
    const bool loaded = o.z->Load("seed", seed.data(), (int)seed.size(), 0x4 | 0x400);
    mallopt(M_PERTURB, 0);
    ASSERT_TRUE(loaded) << o.z->loadError;
    int objects = 0, named = 0;
    auto check = [&](CObject3D* m, bool added) {
        if (!m || !m->Vertices) return;
        SCOPED_TRACE(m->Name);
        objects++;
        for (int i = 0; i < m->nFaces; i++) {
            const CFace& f = m->Faces[i];
            ASSERT_EQ(f.mp0.x, 0.0f) << i;
            ASSERT_EQ(f.mp2.y, 0.0f) << i;
            ASSERT_EQ(f.nL, 0) << i;
            ASSERT_EQ(f.nLV, 0) << i;
        }
        // (World objects' second mapping, which shares the bone indices' bytes, is computed.)
        for (int i = 0; i < m->nVertices && added; i++) ASSERT_EQ(m->Vertices[i].Index[3], 0) << i;
        if (m->KeyNames && m->nKeys > 1) {
            named++;
            EXPECT_EQ(anim_stringlen(m), (int)strlen(m->KeyNames) + m->nKeys - 1);
        }
    };
    for (int i = 0; i < o.z->NbWorldObjects; i++) check(o.z->WorldObjects[i], false);
    for (int i = 0; i < o.z->NbAddedObjects; i++) check(o.z->AddedObjects[i], true);
    EXPECT_EQ(objects, 6);
    EXPECT_EQ(named, 1);  // the flag: two keys and an attribute text
    o.z->Clean();
}

TEST(PlantsBlock, OlderEntriesImportAndRefusals) {
    PlantHooks hooks;
    // A version 1 block of one plant: field 11 becomes field 1, the extras 0, only-leaves off.
    auto block = [](int version, int count, int entries) {
        Writer w;
        w.flag(5, version);
        CDataContainer c;
        c.storeInt(count);
        for (int e = 0; e < entries; e++) {
            c.storeInt(4);
            for (int k = 1; k < 10; k++) c.storeFloat(k == 9 ? 2.0f : 0.25f);
            for (int k = 0; k < 10; k++) c.storeInt(k);
            c.storeVector(vmake(1, 2, 3));
            if (version == 2) c.storeInt(1);
        }
        w.b += Frame(c);
        return w;
    };
    Owned b;
    const Writer v1 = block(1, 1, 1);
    ASSERT_TRUE(b.z->Load("v1", v1.b.data(), (int)v1.b.size(), 0x4 | 0x400)) << b.z->loadError;
    ASSERT_EQ(b.z->NbVegetals, 1);
    EXPECT_EQ(b.z->Vegetals[0][0]->Params->foliageLevel, 4);
    EXPECT_EQ(b.z->Vegetals[0][0]->Params->extra[0], 0.0f);
    EXPECT_EQ(b.z->Vegetals[0][0]->LastLevelOnly, 0);
    EXPECT_EQ(b.z->Vegetals[0][0]->Bumps[4], 9);
    EXPECT_EQ(SceneHeaderFlag(Saved(*b.z, 0, "v3.zor").data(), 5), 3);
    // An import of a version 2 block appends after the plant already there.
    const Writer v2 = block(2, 2, 2);
    b.z->ImportMode = 1;
    ASSERT_TRUE(b.z->Load("v2", v2.b.data(), (int)v2.b.size(), 0x4 | 0x400)) << b.z->loadError;
    b.z->ImportMode = 0;
    ASSERT_EQ(b.z->NbVegetals, 3);
    EXPECT_EQ(b.z->Vegetals[2][0]->LastLevelOnly, 1);
    EXPECT_EQ(b.z->Vegetals[2][0]->Clone, 1);
    // Without device work no plant is made (the block is still read past).
    ASSERT_TRUE(b.z->Load("v2", v2.b.data(), (int)v2.b.size(), 0x2000)) << b.z->loadError;
    EXPECT_EQ(b.z->NbVegetals, 0);
    ASSERT_TRUE(b.z->Load("v1", v1.b.data(), (int)v1.b.size(), 0x4 | 0x400)) << b.z->loadError;
    struct Case {
        Writer file;
        const char* message;
    } cases[] = {
        {block(2, 8193, 1), "plants"},
        {block(2, 3, 2), "plants"},
        {block(4, 1, 1), "plants of this version"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(b.z->Load("bad", c.file.b.data(), (int)c.file.b.size(), 0));
        EXPECT_NE(b.z->loadError.find(c.message), std::string::npos) << b.z->loadError;
        EXPECT_EQ(b.z->NbVegetals, 1);
    }
    // Without the generator a file holding plants is refused, never half made.
    VEGETAL_GEN = nullptr;
    EXPECT_FALSE(b.z->Load("v1", v1.b.data(), (int)v1.b.size(), 0));
    EXPECT_NE(b.z->loadError.find("the plant generator is not linked"), std::string::npos) << b.z->loadError;
    EXPECT_EQ(b.z->NbVegetals, 1);
    VEGETAL_GEN = FakeGen;
    b.z->Clean();
}

// ------------------------------------------------------------------------------- texture slots,
// embedded files and the tagged blocks at the end

namespace {

// A w x h RGBA image without alpha of its own (every alpha byte 255).
std::vector<unsigned char> Image(int w, int h, unsigned seed) {
    std::vector<unsigned char> v((size_t)w * h * 4);
    for (size_t i = 0; i < v.size(); i++) v[i] = (unsigned char)((i * 29 + seed * 7) ^ (i >> 6));
    for (size_t i = 3; i < v.size(); i += 4) v[i] = 255;
    return v;
}

unsigned char* Copy(const std::vector<unsigned char>& v) {
    unsigned char* p = (unsigned char*)malloc(v.size());
    memcpy(p, v.data(), v.size());
    return p;
}

// Texture slot s as a loaded scene holds it: its pixels decoded from its stored copy (a PNG
// copy, or a JPEG 2000 one when jp2).
void PutTexture(ZOR& z, int s, int w, int h, bool jp2, unsigned seed) {
    InfoTexture& t = z.Textures[s];
    const std::vector<unsigned char> px = Image(w, h, seed);
    t.used = 1;
    t.width = w;
    t.height = h;
    t.opacity = 100;
    t.kind = s % 3;
    t.glowMode = (uint8_t)(s % 4);
    t.glowValue = (uint16_t)(0x123 + s);
    if (jp2) {
        IMAGE_DATAS im = {const_cast<unsigned char*>(px.data()), w, h, 0, 0};
        t.jp2Size = SAVETOMEM_JPEG2000(&im, 50, &t.jp2);
        ASSERT_GT(t.jp2Size, 0);
    } else {
        t.png = EncodeSlotPNG(px.data(), w, h, false, 0, &t.pngSize);
    }
    ProcessTexture(&z, &t, 0, 0);
    ASSERT_TRUE(t.pixels);
}

void PutBump(ZOR& z, int s, int w, int h) {
    InfoTexture& b = z.Bumps[s];
    std::vector<unsigned char> heights((size_t)w * h);
    for (size_t i = 0; i < heights.size(); i++) heights[i] = (unsigned char)(i * 7 % 251);
    b.used = 1;
    b.width = w;
    b.height = h;
    b.pixels = Copy(heights);
}

void ClearSlots(ZOR& z) {
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        z.EmptyTextureSlot(s, false);
        z.EmptyBumpSlot(s);
        z.Textures[s] = InfoTexture();
        z.Bumps[s] = InfoTexture();
    }
    z.DeleteAllInsideFiles();
}

// A scene with textures (a 1 x 1 one without a bump map), bump maps, two embedded files and a
// point cloud beside a world object.
void FillSlots(ZOR& z, bool jp2) {
    PutTexture(z, 0, 64, 64, jp2, 1);
    PutBump(z, 0, 64, 64);
    PutTexture(z, 5, 1, 1, jp2, 2);
    if (jp2) {
        PutTexture(z, 447, 40, 24, jp2, 3);
    } else {
        // A PNG copy another program wrote (ImageMagick, with its own alpha).
        const std::string png = Slurp(std::string(KESTOMAR_TEST_DATA) + "/rgba48x20.png");
        InfoTexture& t = z.Textures[447];
        t.used = 1;
        t.opacity = 100;
        t.pngSize = (int)png.size();
        t.png = (unsigned char*)malloc(png.size());
        memcpy(t.png, png.data(), png.size());
        ProcessTexture(&z, &t, 0, 0);
        ASSERT_EQ(t.width, 48);
        ASSERT_EQ(t.alpha, 1);
    }
    PutBump(z, 447, 40, 40);
    z.SavingInsideFile("music.xm", "XM\0module", 9);
    z.SavingInsideFile("level/two.txt", "two", 3);
    const std::string image = Slurp(std::string(KESTOMAR_TEST_DATA) + "/rgb100x30.png");
    z.SavingInsideFile("rgb100x30.png", image.data(), (int)image.size());
    AddWorld(z, 1);
    CObject3D* cloud = new CObject3D();
    snprintf(cloud->Name, sizeof cloud->Name, "cloud");
    cloud->Init(3, 0);
    for (int k = 0; k < 3; k++) {
        cloud->Vertices[k].Stok = vmake((float)k, 1, 2);
        cloud->Vertices[k].Norm = vmake(0, 1, 0.5f * k);
        cloud->Vertices[k].Diffuse.Init(0.1f * k, 0.5f, 1, 0.75f);
    }
    z.WorldObjects[z.NbWorldObjects++] = cloud;
    z.PointCloudSize = 7;
}

}  // namespace

// Embedded files of several pieces of the loader's copy (and odd sizes, around the empty one)
// come back byte for byte from a file and from memory, with the blocks after them, and are
// written again unchanged; an import reads them through and keeps none.
TEST(SceneFile, LargeEmbeddedFilesAreReadOnce) {
    std::vector<std::string> files;
    for (size_t n : {(size_t)(17 << 20) + 4097, (size_t)0, (size_t)4095, (size_t)(1 << 20) + 3}) {
        std::string bytes(n, '\0');
        uint32_t x = (uint32_t)n;
        for (char& c : bytes) c = (char)((x = x * 1103515245u + 12345u) >> 24);
        files.push_back(bytes);
    }
    Owned a, b;
    for (size_t k = 0; k < files.size(); k++)
        a.z->SavingInsideFile(("f" + std::to_string(k)).c_str(), files[k].data(), (int)files[k].size());
    a.z->PointCloudSize = 5;
    const std::string path = Dir() + "/embedded.zor";
    ASSERT_TRUE(a.z->Save(path.c_str(), false, 0, false, 0));
    const std::string saved = Slurp(path);
    for (bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "memory" : "file");
        ASSERT_TRUE(fromMemory ? b.z->Load("m", saved.data(), (int)saved.size(), 0x4 | 0x400)
                               : b.z->Load(path.c_str(), 0x4 | 0x400))
            << b.z->loadError;
        ASSERT_EQ(b.z->InsideFiles.count, (int)files.size());
        size_t k = 0;
        for (const CElement<ZORFile>* e = b.z->InsideFiles.first; e; e = e->next, k++) {
            ASSERT_EQ((size_t)e->data.size, files[k].size()) << k;
            EXPECT_TRUE(std::string(e->data.data, (size_t)e->data.size) == files[k]) << k;
        }
        EXPECT_EQ(b.z->PointCloudSize, 5);
        const std::string again = Dir() + "/embedded2.zor";
        ASSERT_TRUE(b.z->Save(again.c_str(), false, 0, false, 0));
        EXPECT_EQ(FirstDifference(Slurp(again), saved), -1);
    }
    Owned c;
    c.z->ImportMode = 1;
    ASSERT_TRUE(c.z->Load(path.c_str(), 0x4 | 0x400)) << c.z->loadError;
    EXPECT_EQ(c.z->InsideFiles.count, 0);
    c.z->ImportMode = 0;
}

TEST(SlotBlocks, SaveLoadSaveIsByteIdenticalInEveryForm) {
    struct Case {
        const char* name;
        int options, textureForm;
        bool jp2Copies;
        int rawFlag, jp2Flag;
    } cases[] = {
        {"PNG copies, packed heights", 0, 0, false, 0, 0},
        {"JPEG 2000 copies and heights", 0, 1, true, 0, 1},
        {"raw pixels and heights", 0x800, 0, false, 1, 0},
        {"plain heights", 0x20, 0, false, 0, 0},
    };
    Owned a, b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSlots(*a.z);
        ClearWorld(*a.z);
        FillSlots(*a.z, c.jp2Copies);
        const std::string path = Dir() + "/slots1.zor";
        ASSERT_TRUE(a.z->Save(path.c_str(), false, c.textureForm, false, c.options));
        const std::string first = Slurp(path);
        EXPECT_EQ(SceneHeaderWord(first.data(), 4), 2);
        EXPECT_EQ(SceneHeaderWord(first.data(), 7), 2);
        EXPECT_EQ(SceneHeaderFlag(first.data(), 28), c.rawFlag);
        EXPECT_EQ(SceneHeaderFlag(first.data(), 0), c.jp2Flag);
        EXPECT_EQ(SceneHeaderShort(first.data(), 356), 2);
        // The texture without a bump map was given a flat one.
        EXPECT_EQ(a.z->Bumps[5].used, 1);
        ASSERT_TRUE(b.z->Load("m", first.data(), (int)first.size(), 0x4 | 0x400)) << b.z->loadError;
        for (int s : {0, 5, 447}) {
            EXPECT_EQ(b.z->Textures[s].used, 1) << s;
            EXPECT_EQ(b.z->Textures[s].averageColor, a.z->Textures[s].averageColor) << s;
            EXPECT_EQ(b.z->Textures[s].glowValue, a.z->Textures[s].glowValue) << s;
        }
        EXPECT_EQ(b.z->Textures[1].averageColor, 0xFF707070u);
        EXPECT_EQ(b.z->Bumps[0].width, 64);
        EXPECT_EQ(b.z->InsideFiles.count, 3);
        ASSERT_TRUE(b.z->LoadingInsideFile("two.txt"));
        EXPECT_EQ(b.z->PointCloudSize, 7);
        EXPECT_FLOAT_EQ(b.z->WorldObjects[1]->Vertices[2].Norm.z, 1.0f);
        EXPECT_FLOAT_EQ(b.z->WorldObjects[1]->Vertices[1].Diffuse.r, 0.1f);
        const std::string again = Dir() + "/slots2.zor";
        ASSERT_TRUE(b.z->Save(again.c_str(), false, c.textureForm, false, c.options));
        if (c.options & 0x20) {
            // Plain world records drop face tags once (see WorldRecords): from then on the same.
            const std::string second = Slurp(again);
            ASSERT_TRUE(b.z->Load("m", second.data(), (int)second.size(), 0x4 | 0x400)) << b.z->loadError;
            ASSERT_TRUE(b.z->Save(again.c_str(), false, c.textureForm, false, c.options));
            EXPECT_EQ(FirstDifference(Slurp(again), second), -1);
        } else {
            EXPECT_EQ(FirstDifference(Slurp(again), first), -1);
        }
    }
    ClearSlots(*a.z);
    ClearSlots(*b.z);
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

TEST(SlotBlocks, AverageColourOfFiveSamples) {
    InfoTexture t;
    EXPECT_EQ(SlotAverageColour(t), 0xFF707070u);  // not in use
    t.used = 1;
    t.averageColor = 0x11223344u;
    EXPECT_EQ(SlotAverageColour(t), 0x11223344u);  // no pixels: kept
    // A 1 x 1 image samples its one pixel five times.
    unsigned char one[4] = {10, 20, 30, 40};
    t.pixels = one;
    t.width = t.height = 1;
    EXPECT_EQ(SlotAverageColour(t), 10u + 20u * 256 + 30u * 65536 + 40u * 16777216);
    // 8 x 4: samples (4, 2), (2, 2), (6, 2), (4, 1), (4, 3); the red byte holds 10 x column +
    // row, the others 0, 1, 2.
    std::vector<unsigned char> px(8 * 4 * 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) {
            unsigned char* p = &px[4 * (y * 8 + x)];
            p[0] = (unsigned char)(10 * x + y);
            p[1] = 0;
            p[2] = 1;
            p[3] = 2;
        }
    t.pixels = px.data();
    t.width = 8;
    t.height = 4;
    const unsigned red = (42 + 22 + 62 + 41 + 43) / 5;
    EXPECT_EQ(SlotAverageColour(t), red + 0u * 256 + 1u * 65536 + 2u * 16777216);
    t.pixels = nullptr;
}

namespace {

// A file of only a header and the blocks after it (no objects, no lights).
struct SlotWriter : Writer {
    void copy(const std::string& bytes) {
        i32((int32_t)bytes.size());
        b += bytes;
    }
};

}  // namespace

TEST(SlotBlocks, DamagedBlocksAreRefused) {
    struct Case {
        const char* name;
        std::function<void(SlotWriter&)> make;
        const char* reason;
    } cases[] = {
        {"texture index 448", [](SlotWriter& w) { w.word(4, 2); w.i32(448); }, "slot 448 outside 0 to 447"},
        {"texture index -3", [](SlotWriter& w) { w.word(4, 1); w.i32(-3); }, "slot -3 outside"},
        {"texture copy past the end", [](SlotWriter& w) {
             w.word(4, 1);
             w.i32(0);
             w.i32(100);
             w.i32(1 << 30);
         }, "(textures)"},
        {"raw texture pixels past the end", [](SlotWriter& w) {
             w.word(4, 1);
             w.flag(28, 1);
             w.i32(0);
             w.i32(0);
             w.i32(100);
             w.i32(70000);
             w.i32(70000);
         }, "pixels past the end"},
        // Found by fuzzing: the byte count overflowed 64 bits and passed the check.
        {"raw texture bytes past 64 bits", [](SlotWriter& w) {
             w.word(4, 1);
             w.flag(28, 1);
             w.i32(0);
             w.i32(0);
             w.i32(100);
             w.i32(0x7fffffff);
             w.i32(0x7fffffff);
         }, "pixels past the end"},
        {"texture blocks of version 3", [](SlotWriter& w) { w.word(4, 3); }, "texture blocks of version 3"},
        {"unknown image form", [](SlotWriter& w) {
             w.word(4, 2);
             w.i32(0);
             w.i32(3 << 16);
             w.i32(100);
         }, "unknown image form"},
        {"bump heights past the end", [](SlotWriter& w) {
             w.word(7, 1);
             w.i32(1);
             w.i32(64);
             w.i32(64);
         }, "heights past the end"},
        {"bump size over the limit", [](SlotWriter& w) {
             w.word(7, 1);
             w.word(15, 2);
             w.i32(1);
             w.i32(1 << 20);
             w.i32(1 << 20);
         }, "size outside the slot limit"},
        {"embedded file past its record", [](SlotWriter& w) {
             w.shortAt(356, 2);
             w.i32(666);
             w.i32(9);
             w.b.append("a.b\0", 4);
             w.i32(1000);
             w.u8(1);
         }, "size past the record"},
        {"embedded record past the end", [](SlotWriter& w) {
             w.shortAt(356, 2);
             w.i32(666);
             w.i32(1 << 30);
         }, "record past the end"},
        {"embedded name without its end", [](SlotWriter& w) {
             w.shortAt(356, 2);
             w.i32(666);
             w.i32(3);
             w.b.append("abc", 3);
         }, "name without its end"},
        {"empty packed embedded record", [](SlotWriter& w) {
             w.shortAt(356, 1);
             w.i32(666);
             w.i32(0);
             w.i32(0);
         }, "name without its end"},
        {"point-cloud index of no object", [](SlotWriter& w) {
             w.i32(1992);
             w.i32(448);
             w.b.append(448 * 4, '\0');
             w.i32(1997);
             w.i32(3);
             w.i32(0);
         }, "index of no world object without faces"},
        {"older text past the end", [](SlotWriter& w) {
             w.word(5, 1);
             w.i32(100);
             w.i32(1000);
             w.i32(-1);
         }, "(packed texts)"},
    };
    Owned o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlotWriter w;
        c.make(w);
        o.z->Textures[3].used = 1;
        o.z->Textures[3].averageColor = 0x12345678u;
        EXPECT_FALSE(o.z->Load("bad", w.b.data(), (int)w.b.size(), 0x4 | 0x400));
        EXPECT_NE(o.z->loadError.find(c.reason), std::string::npos) << o.z->loadError;
        EXPECT_EQ(o.z->Textures[3].averageColor, 0x12345678u);  // the scene is untouched
    }
    ClearSlots(*o.z);
}

TEST(SlotBlocks, OlderFormsLoad) {
    Owned o;
    const std::vector<unsigned char> px = Image(32, 32, 9);
    int pngSize = 0;
    unsigned char* png = EncodeSlotPNG(px.data(), 32, 32, false, 0, &pngSize);
    std::string pngBytes((const char*)png, (size_t)pngSize);
    free(png);
    // Version 1 texture records carry no kind word: the JPEG 2000 flag says what follows; an
    // entry -2 is empty; a 31 x 31 JPEG 2000 bump record is read and clears its slot; the
    // embedded files come in packed records (form 1); the file ends with the older point-cloud
    // tag 1994, which leaves the point size alone.
    SlotWriter w;
    w.word(4, 1);
    w.word(7, 2);
    w.word(15, 2);
    w.shortAt(356, 1);
    w.i32(-2);
    w.i32(2);
    w.u8(80);
    w.u8(1);
    w.i16(5);
    w.copy(pngBytes);
    w.i32(-1);
    // The PNG form has no JPEG 2000 flag: bumps carry their format.
    w.i32(2);
    w.i32(31);
    w.i32(31);
    w.i32(1);
    Inflate* packed = InflateSub(std::string(31 * 31, '\x40').data(), 31 * 31);
    w.copy(std::string(packed->data, (size_t)packed->packedLength));
    free(packed->data);
    free(packed);
    w.i32(-1);
    CDataContainer c;
    c.storeString("old.wav");
    c.storeInt(4);
    c.storeData("RIFF", 4);
    w.i32(666);
    w.b += Frame(c);
    w.i32(-1);
    w.i32(1994);
    w.i32(-1);
    o.z->PointCloudSize = 11;
    ASSERT_TRUE(o.z->Load("old", w.b.data(), (int)w.b.size(), 0x4 | 0x400)) << o.z->loadError;
    const InfoTexture& t = o.z->Textures[2];
    EXPECT_EQ(t.used, 1);
    EXPECT_EQ(t.opacity, 80);
    EXPECT_EQ(t.width, 32);
    EXPECT_EQ(t.glowValue, 5);
    EXPECT_EQ(t.averageColor, 0xFF707070u);  // the file gave no colours
    ASSERT_TRUE(o.z->LoadingInsideFile("old.wav"));
    EXPECT_EQ(o.z->LoadingInsideFile("old.wav")->size, 4);
    EXPECT_EQ(o.z->PointCloudSize, 11);
    ClearSlots(*o.z);
}

TEST(SlotBlocks, SmallJpeg2000BumpRecordsClearTheirSlot) {
    SlotWriter w;
    w.word(7, 2);
    w.word(15, 2);
    w.flag(0, 1);
    w.i32(4);
    w.i32(31);
    w.i32(31);
    w.i32(2);
    w.copy("not read");
    w.i32(-1);
    Owned o;
    o.z->Bumps[4].used = 1;
    ASSERT_TRUE(o.z->Load("old", w.b.data(), (int)w.b.size(), 0x4 | 0x400)) << o.z->loadError;
    EXPECT_EQ(o.z->Bumps[4].used, 0);
    EXPECT_FALSE(o.z->Bumps[4].pixels);
    EXPECT_EQ(o.z->Bumps[4].width, 0);
}

TEST(SlotBlocks, ImportShiftsSlotsAndColoursAndLeavesFiles) {
    Owned a, b;
    FillSlots(*a.z, false);
    a.z->EmptyTextureSlot(447, false);
    a.z->EmptyBumpSlot(447);
    const std::string path = Dir() + "/import.zor";
    ASSERT_TRUE(a.z->Save(path.c_str(), false, 0, false, 0));
    PutTexture(*b.z, 0, 4, 4, false, 5);
    b.z->SavingInsideFile("own.txt", "own", 3);
    b.z->ImportMode = 1;
    ASSERT_TRUE(b.z->Load(path.c_str(), 0x4 | 0x400)) << b.z->loadError;
    b.z->ImportMode = 0;
    // The file's slots 0 and 5 land past the scene's slot 0, with their colours.
    EXPECT_EQ(b.z->Textures[1].used, 1);
    EXPECT_EQ(b.z->Textures[6].used, 1);
    EXPECT_EQ(b.z->Textures[1].averageColor, a.z->Textures[0].averageColor);
    EXPECT_EQ(b.z->Textures[6].averageColor, a.z->Textures[5].averageColor);
    EXPECT_EQ(b.z->InsideFiles.count, 1);
    // The cloud's values go to the object the import appended.
    EXPECT_FLOAT_EQ(b.z->WorldObjects[b.z->NbWorldObjects - 1]->Vertices[2].Norm.z, 1.0f);
    // A slot 447 in the file has no room past slot 0: the import is refused whole.
    PutTexture(*a.z, 447, 8, 8, false, 6);
    ASSERT_TRUE(a.z->Save(path.c_str(), false, 0, false, 0));
    b.z->ImportMode = 1;
    EXPECT_FALSE(b.z->Load(path.c_str(), 0x4 | 0x400));
    b.z->ImportMode = 0;
    EXPECT_NE(b.z->loadError.find("pass 448 slots"), std::string::npos) << b.z->loadError;
    ClearSlots(*a.z);
    ClearSlots(*b.z);
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

namespace {

std::vector<std::string> Captions;
void KeepCaption(const char* caption, float value) {
    char line[96];
    snprintf(line, sizeof line, "%s %.2f", caption, value);
    Captions.push_back(line);
}

}  // namespace

TEST(PostLoad, CaptionsInOrder) {
    const std::vector<std::string> common = {
        "keyframes... 0.00", "vegetals... 0.05", "world precalc... 0.10", "lightmaps... 0.15",
        "world objects... 0.20", "objects added... 0.25", "misc stuffs... 0.30", "textures... 0.35",
        "bump maps... 0.50", "... 0.65", "... 0.65"};
    std::vector<std::string> plain = common, lit = common;
    for (const char* c : {"post... 0.65", "compile needed shaders... 0.70", "ligthing and shadows... 0.75",
                          "bounds, links... 0.70"}) {
        plain.push_back(c);
        lit.push_back(c);
    }
    plain.push_back("settings... 1.00");
    for (const char* c : {"bump map void... 0.80", "vertex buffer creations... 0.90", "settings... 1.00"})
        lit.push_back(c);
    struct Case {
        const char* name;
        bool lighting;
        unsigned options;
        std::vector<std::string> captions;
        bool precalc;
    } cases[] = {
        {"no precalculated world", false, 0x4 | 0x400, plain, false},
        {"precalculated world", true, 0x4 | 0x400, lit, true},
        {"stop after the bump maps", false, 0x4 | 0x400 | 0x8000, common, true},
    };
    Owned a, b;
    AddWorld(*a.z, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Dir() + "/captions.zor";
        ASSERT_TRUE(a.z->Save(path.c_str(), c.lighting, 0, false, 0));
        Captions.clear();
        b.z->LoadProgress = KeepCaption;
        ASSERT_TRUE(b.z->Load(path.c_str(), c.options)) << b.z->loadError;
        b.z->LoadProgress = nullptr;
        EXPECT_EQ(Captions, c.captions);
        EXPECT_EQ(LoadState(*b.z).PrecalcLoaded, c.precalc);
    }
    ClearWorld(*a.z);
    ClearWorld(*b.z);
}

TEST(PostLoad, LightmapSizeAndWorkers) {
    struct Case {
        int renderMode;
        unsigned options;
        int size;
    } cases[] = {{-1, 0, 16}, {0, 0x20, 16}, {1, 0, 8}, {1, 0x10, 16}, {1, 0x20, 4}, {1, 0x30, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(LightmapSizeAfterLoad(c.renderMode, c.options), c.size) << c.renderMode << " " << c.options;
    EXPECT_EQ(LightmapWorkerCount(40, false), 32);
    EXPECT_EQ(LightmapWorkerCount(1, false), 1);
}

TEST(PostLoad, LightmapCoordinatesMoveToTheChosenSize) {
    // One face on lightmap 1 (scale code 1) of an interior object; vertex u values at the band's
    // ends and middle.
    struct Case {
        int size;
        float u[3];
    } cases[] = {{8, {0.25f, 0.75f, 0.5f}}, {4, {0.5f, 0.5f, 0.5f}}, {16, {0.125f, 0.875f, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CObject3D o;
        o.Init(4, 2);
        const float u[4] = {1.0f / 8, 7.0f / 8, 0.5f, 0.9f};
        for (int k = 0; k < 4; k++) o.Vertices[k].Map2 = {u[k], u[k]};
        o.Faces[0].v0 = 0;
        o.Faces[0].v1 = 1;
        o.Faces[0].v2 = 2;
        o.Faces[0].nL = 1;
        o.Faces[1].v0 = o.Faces[1].v1 = o.Faces[1].v2 = 0;
        o.Faces[1].nL = 9;  // no such lightmap
        o.Status = 0;
        // Face 1 is the last to use vertex 0: lightmap 9 is none, so 0, then 3 (not exterior).
        AdjustLightmapCoordinates(&o, {4, 1, 1, 1}, c.size);
        EXPECT_EQ(o.Faces[1].nL, 3);
        EXPECT_FLOAT_EQ(o.Vertices[1].Map2.x, c.u[1]);
        EXPECT_FLOAT_EQ(o.Vertices[2].Map2.y, c.u[2]);
        EXPECT_FLOAT_EQ(o.Vertices[0].Map2.x, c.u[0]);
        EXPECT_FLOAT_EQ(o.Vertices[3].Map2.x, 0.9f);  // used by no face
        o.Free();
    }
}

TEST(DeferredTextures, NoSlotsFirstPollTrueThenFalse) {
    Owned o;
    StartDeferredTextures(*o.z, SCENE_LOAD_DEFERRED | SCENE_LOAD_NO_DEFERRED_START);
    EXPECT_TRUE(ProcessDeferredTextures(*o.z));
    EXPECT_FALSE(ProcessDeferredTextures(*o.z));
}

// A state that goes while a worker still runs (the table at exit, with scenes never deleted)
// joins the worker and frees the pending text (under LeakSanitizer this would leak otherwise).
TEST(DeferredTextures, StateGoneWithARunningWorkerJoinsIt) {
    std::atomic<int> ran{0};
    {
        std::unique_ptr<SceneLoadState> s(new SceneLoadState);
        s->PendingText = (char*)malloc(1);
        s->PendingText[0] = 0;
        s->DeferredJobs[5].worker = std::thread([&ran] { ran.store(1); });
    }
    EXPECT_EQ(ran.load(), 1);
}

TEST(DeferredTextures, PlaceholdersUntilThePollUploads) {
    Owned a, b;
    PutTexture(*a.z, 3, 48, 32, false, 4);
    PutTexture(*a.z, 9, 16, 16, true, 5);
    const std::string path = Dir() + "/deferred.zor";
    ASSERT_TRUE(a.z->Save(path.c_str(), false, 0, false, 0));
    ASSERT_TRUE(b.z->Load(path.c_str(), 0x4 | 0x400 | SCENE_LOAD_DEFERRED | SCENE_LOAD_NO_DEFERRED_START))
        << b.z->loadError;
    // Placeholders: 16 x 16, nothing decoded, every job waiting.
    EXPECT_EQ(LoadState(*b.z).DeferredActive, 1);
    EXPECT_EQ(b.z->Textures[3].width, 16);
    EXPECT_FALSE(b.z->Textures[3].pixels);
    EXPECT_EQ(LoadState(*b.z).DeferredJobs[3].state.load(), 0);
    EXPECT_EQ(LoadState(*b.z).DeferredJobs[4].state.load(), -1);
    // Polls until every slot is uploaded (each poll starts workers and takes what they finished).
    while (ProcessDeferredTextures(*b.z)) std::this_thread::yield();
    EXPECT_EQ(b.z->Textures[3].width, 48);
    EXPECT_EQ(b.z->Textures[9].width, 16);
    ASSERT_TRUE(b.z->Textures[3].pixels);
    EXPECT_EQ(0, memcmp(b.z->Textures[3].pixels, a.z->Textures[3].pixels, 48 * 32 * 4));
    ClearSlots(*a.z);
    ClearSlots(*b.z);
}
