// The scripts' detail streaming: the objects' lists of streamable slots, raises and lowerings by
// object, slot and distance, the decodes of slots without pixels on their workers (each with its
// own slot's opacity) handed over to the poll, and the refused object index.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "scriptlib/script_details.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The bytes of an 8 x 4 RGB PNG (no alpha of its own) of one grey level.
std::string greyPng(unsigned char level) {
    unsigned char rgba[8 * 4 * 4];
    std::memset(rgba, level, sizeof rgba);
    IMAGE_DATAS im = {rgba, 8, 4, 0, 0};
    const std::string path = "/tmp/kestomar-details-" + std::to_string(getpid()) + ".png";
    SAVE_PNG(path.c_str(), &im, 1);
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    std::remove(path.c_str());
    return bytes;
}

// Streamable slots 3 and 8 (compressed copies only, opacity 50 and 100) and 4 (full-size pixels
// in memory), slot 7 in use and not streamable; added cubes 0 (slot 3) at the origin, 1 (slot 4)
// at (100, 0, 0) and 2 (slots 4 and 7) at (5, 0, 0); every slot at its reduced copy.
struct DetailScene : testing::Test {
    CObject3D added[3];
    ScriptLoopRuns runs;
    void SetUp() override {
        ZOR& z = Scene;
        ActualScene = &z;
        const std::string png = greyPng(200);
        for (int s : {3, 8}) {
            InfoTexture& t = z.Textures[s];
            t.used = 1;
            t.status = 1;
            t.fullSize = 0;
            t.opacity = s == 3 ? 50 : 100;
            t.png = (unsigned char*)malloc(png.size());
            std::memcpy(t.png, png.data(), png.size());
            t.pngSize = (int)png.size();
        }
        InfoTexture& full = z.Textures[4];
        full.used = 1;
        full.status = 1;
        full.fullSize = 0;
        full.width = full.height = 4;
        full.pixels = (unsigned char*)calloc(64, 1);
        z.Textures[7].used = 1;
        const int slots[3][2] = {{3, 3}, {4, 4}, {4, 7}};
        const float x[3] = {0, 100, 5};
        for (int i = 0; i < 3; i++) {
            CObject3D& o = added[i];
            o.Cube(2, 2, 2);
            for (int f = 0; f < o.nFaces; f++) o.Faces[f].nT = slots[i][f % 2];
            o.MatrixObj.Id();
            o.MatrixObj.Translation(vmake(x[i], 0, 0));
            z.AddedObjects[i] = &o;
            z.AddedVisible[i] = 1;
        }
        z.NbAddedObjects = 3;
    }
    void TearDown() override {
        ScriptDetailsJoin();
        ZOR& z = Scene;
        for (int s : {3, 4, 7, 8}) {
            free(z.Textures[s].pixels);
            free(z.Textures[s].png);
            z.Textures[s] = InfoTexture();
            z.TextureDetailState[s] = z.BumpDetailState[s] = 0;
        }
        for (int i = 0; i < 3; i++) z.AddedObjects[i] = nullptr;
        for (CObject3D& o : added) o.Free();
        z.NbAddedObjects = 0;
        z.NbClones = 0;
    }
    int value(const char* name) { return runs.global(name).intValue; }
    // The sum a script's call gives, after the lists were built.
    int call(const std::string& expression) {
        EXPECT_EQ(runs.run("int n;\nvector p;\n", "p.x = " + px + ";\nn = " + expression + ";\n"), "") << expression;
        return value("n");
    }
    std::string px = "0.0";
};

TEST_F(DetailScene, RaisedNearLoweredFarDecodedOnWorkers) {
    ZOR& z = Scene;
    ASSERT_EQ(runs.run("", "resetAddedTexturesDetails();\n"), "");

    // Slot 4 is far from object 1 and near object 2: raised; slot 3 waits for its decode.
    EXPECT_EQ(call("processAddedTexturesDetails(p, 10.0)"), 2);
    EXPECT_EQ(z.Textures[4].fullSize, 1);
    // Decoding (-1), or decoded and waiting for the poll (1) when the worker was quick.
    EXPECT_NE(z.TextureDetailState[3], 0);
    EXPECT_EQ(call("getTextureDetails(3) * 10 + getTexturesDetails(3)"), 0) << "not before the poll";
    EXPECT_EQ(call("processAddedTexturesDetails(p, 10.0)"), 0) << "a decoding slot is left alone";
    ScriptDetailsJoin();
    EXPECT_EQ(z.TextureDetailState[3], 1);
    EXPECT_EQ(call("pollAddedTexturesDetails()"), 1);
    EXPECT_EQ(call("pollAddedTexturesDetails()"), 0);
    EXPECT_EQ(call("getTextureDetails(3) * 10 + getTexturesDetails(3)"), 11);
    ASSERT_NE(z.Textures[3].pixels, nullptr);
    EXPECT_EQ(z.Textures[3].width * 10 + z.Textures[3].height, 84);
    EXPECT_EQ(z.Textures[3].pixels[0], 200);
    EXPECT_EQ(z.Textures[3].pixels[3], 50 * 255 / 100) << "the slot's opacity";

    // Everything far: both lowered, the decoded pixels kept; at exactly the radius is far.
    px = "1000.0";
    EXPECT_EQ(call("processAddedTexturesDetails(p, 1.0)"), 2);
    EXPECT_EQ(z.Textures[3].fullSize + z.Textures[4].fullSize, 0);
    EXPECT_NE(z.Textures[3].pixels, nullptr);
    px = "0.0";
    EXPECT_EQ(call("processAddedTexturesDetails(p, 5.0)"), 1) << "object 2 at exactly 5";
    EXPECT_EQ(z.Textures[3].fullSize * 10 + z.Textures[4].fullSize, 10);

    // The clones of added objects at their own positions.
    z.NbClones = 1;
    z.Clones[0].Type = 2;
    z.Clones[0].WO = 1;
    z.Clones[0].Position = vmake(1, 0, 0);
    EXPECT_EQ(call("processClonesTexturesDetails(p, 2.0)"), 1);
    EXPECT_EQ(z.Textures[4].fullSize, 1);

    // By slot: a lowering reports a half at full detail and idle even when that half was not asked.
    EXPECT_EQ(call("setTextureBumpDetails(4, 0, 0, 0)"), 0);
    EXPECT_EQ(call("setTextureBumpDetails(4, 0, 0, 1)"), 1);
    EXPECT_EQ(z.Textures[4].fullSize, 1);
    EXPECT_EQ(call("setTexturesDetails(4, 0)"), 1);
    EXPECT_EQ(z.Textures[4].fullSize, 0);
    EXPECT_EQ(call("setTexturesDetails(7, 1)"), 0) << "not streamable";
    EXPECT_EQ(call("getTextureDetails(100) * 10 + getBumpDetails(3)"), -11) << "slots not in use";
    EXPECT_EQ(call("getTextureDetails(-1)"), -1);
    EXPECT_EQ(call("setTexturesDetails(500, 1)"), 0);

    // By object.
    EXPECT_EQ(call("setAddedTexturesDetails(1, 1)"), 1);
    EXPECT_EQ(call("setAddedTexturesDetails(1, 1)"), 0) << "already at full detail";
    EXPECT_EQ(runs.run("int n;\n", "n = setAddedTexturesDetails(-1, 1);\n"), "Number of -Additionnals- is overpassed.");
    EXPECT_EQ(value("n"), 0);
    EXPECT_EQ(runs.run("int n;\n", "n = setAddedTexturesDetails(3, 1);\n"), "Number of -Additionnals- is overpassed.");
}

// The lists are the objects' own: the streamable slots of their faces in increasing order, built
// when first asked, stopping at their room of 256 slots.
TEST_F(DetailScene, ObjectsListTheirStreamableSlots) {
    ZOR& z = Scene;
    EXPECT_EQ(added[2].DetailTextureCount, -1);
    EXPECT_EQ(call("setAddedTexturesDetails(2, 0)"), 0);
    ASSERT_EQ(added[2].DetailTextureCount, 1) << "slot 7 is not streamable";
    EXPECT_EQ(added[2].DetailTextureList[0], 4);
    EXPECT_EQ(added[0].DetailTextureCount, -1) << "only the object asked";

    CObject3D& o = added[0];
    o.Free();
    ASSERT_TRUE(o.Init(3, 440));
    for (int f = 0; f < 440; f++) {
        o.Faces[f].Init(0, 1, 2);
        o.Faces[f].nT = 439 - f;
    }
    for (int s = 0; s < 440; s++) z.Textures[s].status |= 1;
    ASSERT_EQ(runs.run("", "resetAddedTexturesDetails();\n"), "");
    for (int s = 0; s < 440; s++) z.Textures[s].status &= ~1;
    z.Textures[3].status = z.Textures[4].status = z.Textures[8].status = 1;
    ASSERT_EQ(o.DetailTextureCount, 256);
    EXPECT_EQ(o.DetailTextureList[0] + o.DetailTextureList[255] * 1000, 255000);
}

// Two slots decoded at once, each with the opacity of its own slot.
TEST_F(DetailScene, EachDecodeHasItsSlotsOpacity) {
    ZOR& z = Scene;
    EXPECT_EQ(call("setTexturesDetails(3, 1) + setTexturesDetails(8, 1)"), 2);
    ScriptDetailsJoin();
    EXPECT_EQ(ScriptDetailsPending(), 0);
    EXPECT_EQ(call("pollAddedTexturesDetails()"), 1);
    ASSERT_NE(z.Textures[3].pixels, nullptr);
    ASSERT_NE(z.Textures[8].pixels, nullptr);
    EXPECT_EQ(z.Textures[3].pixels[3], 127);
    EXPECT_EQ(z.Textures[8].pixels[3], 255);
    // A slot freed while its decode runs takes nothing.
    free(z.Textures[3].pixels);
    z.Textures[3].pixels = nullptr;
    z.Textures[3].fullSize = 0;
    EXPECT_EQ(call("setTexturesDetails(3, 1)"), 1);
    z.Textures[3].used = 0;
    ScriptDetailsJoin();
    EXPECT_EQ(z.Textures[3].pixels, nullptr);
}

}  // namespace
