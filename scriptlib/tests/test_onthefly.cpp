// A secondary scene loaded on the fly is finished in parts over the frames (the scene with its
// world objects' buffers, then a tenth of its added objects' buffers a frame, its textures through
// the deferred decoder) and ends as the same scene a whole load makes, freed for play.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "render/3d_api_base.h"
#include "render/tests/renderdevice.h"
#include "render/textures.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "scriptlib/secondaryscenes.h"
#include "scriptlib/tests/scenefolder.h"
#include "scriptlib/tests/scriptruns.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct OnTheFly : RenderDeviceTest {
    std::string folder, keptUser;
    void SetUp() override {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        folder = EnterSceneFolder("onthefly", keptUser);
    }
    void TearDown() override {
        LeaveSceneFolder(keptUser);
        RenderDeviceTest::TearDown();
    }
};

// The buffer of the scene loaded in parts made, as the whole load's, with as many vertices and
// indices.
void ExpectSameSizes(const CVertexBuffer* whole, const CVertexBuffer* parts) {
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->nVertices, whole->nVertices);
    EXPECT_EQ(parts->nIndices, whole->nIndices);
}

// A scene of a textured floor, a box and twelve textured boxes added over them, saved as `path`.
void SaveScene(const std::string& path) {
    std::unique_ptr<ZOR> owner(new ZOR);
    ZOR& z = *owner;
    std::vector<unsigned char> px(16 * 16 * 4);
    for (int s = 1; s <= 2; s++) {
        for (size_t i = 0; i < px.size(); i++) px[i] = (unsigned char)(i * 7 + s * 50);
        z.InitTexture(s, px.data(), 16, 16);
    }
    z.WorldObjects[z.NbWorldObjects++] = levels::Ground(-8, 8, -8, 8, 0, 4, 1);
    z.WorldObjects[z.NbWorldObjects++] = levels::Solid(vmake(-1, -2, -1), vmake(1, 0, 1));
    for (int f = 0; f < z.WorldObjects[0]->nFaces; f++) z.WorldObjects[0]->Faces[f].nT = 1;
    for (int n = 0; n < 12; n++) {
        CObject3D* o = levels::Solid(vmake(-6.0f + n, -4, 3), vmake(-5.5f + n, -3.5f, 3.5f));
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 2;
        z.AddedObjects[z.NbAddedObjects++] = o;
    }
    ASSERT_TRUE(z.Save(path.c_str(), false, 0, false, 0));
    z.Clean();
}

// Texture slot s of a container, read back: width, height, RGBA texels.
std::vector<unsigned char> Texels(CTextureAPIContainer* c, int s) {
    CTextureAPI* t = c ? c->get(s) : nullptr;
    if (!t || !t->name()) return {};
    glBindTexture(GL_TEXTURE_2D, t->name());
    std::vector<unsigned char> out((size_t)t->Width * t->Height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    out.push_back((unsigned char)t->Width);
    out.push_back((unsigned char)t->Height);
    return out;
}

}  // namespace

GTEST_TEST_F(OnTheFly, LoadedInPartsAsAWholeLoadMakesIt) {
    ASSERT_NO_FATAL_FAILURE(SaveScene(folder + "/parts.zor"));
    ASSERT_EQ(secondarySceneLoad(1, "parts.zor"), 0) << TakeScriptError();
    ASSERT_EQ(secondarySceneLoadOnTheFly(2, "parts.zor"), 0) << TakeScriptError();
    SecondaryScene* whole = SCENES[1];
    SecondaryScene* parts = SCENES[2];
    // Until the file is read no call makes anything; then one call makes the scene and its world
    // objects' buffers, and each later one the buffers of two of its twelve added objects.
    while (ProcessLoadingOnTheFly() && !parts->Scene) {
    }
    ASSERT_NE(parts->Scene, nullptr);
    ZOR* p = parts->Scene;
    int calls = 0, built = 0;
    do {
        EXPECT_EQ(parts->LoadFinished.load(), 0);
        int now = 0;
        for (int n = 0; n < p->NbAddedObjects; n++) now += p->AddedVB[n] != nullptr;
        EXPECT_EQ(now, 2 * calls) << calls;
        built = now;
        calls++;
    } while (ProcessLoadingOnTheFly());
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(built, 10);
    EXPECT_EQ(parts->LoadFinished.load(), 1);
    // The textures came 16 x 16 placeholders of their average colour; the deferred decoder gives
    // them their texels, then the scene is freed for play.
    while (ProcessDeferredSecondaryScenes()) {
    }
    ZOR* w = whole->Scene;
    ASSERT_EQ(p->NbWorldObjects, w->NbWorldObjects);
    ASSERT_EQ(p->NbAddedObjects, w->NbAddedObjects);
    for (int i = 0; i < w->NbWorldObjects; i++) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(ExpectSameSizes(w->WorldBonesVB[i], p->WorldBonesVB[i]));
    }
    for (int n = 0; n < w->NbAddedObjects; n++) {
        SCOPED_TRACE(n);
        ASSERT_NO_FATAL_FAILURE(ExpectSameSizes(w->AddedVB[n], p->AddedVB[n]));
        EXPECT_EQ(p->AddedEdgesVB[n] != nullptr, w->AddedEdgesVB[n] != nullptr);
    }
    for (int s = 1; s <= 2; s++) {
        SCOPED_TRACE(s);
        const std::vector<unsigned char> a = Texels(whole->TextureContainer, s), b = Texels(parts->TextureContainer, s);
        EXPECT_GT(a.size(), 2u);
        EXPECT_EQ(a, b);
        EXPECT_NE(w->Textures[s].pixels, nullptr);
        EXPECT_EQ(p->Textures[s].pixels, nullptr);  // freed for play
        EXPECT_EQ(p->Textures[s].png, nullptr);
    }
    EXPECT_EQ(parts->FreedForPlay, 1);
    EXPECT_EQ(TakeScriptError(), "");
}
