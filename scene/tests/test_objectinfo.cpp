// The selected object's info text, memory estimates and attribute setters.
#include <gtest/gtest.h>

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/objectinfo.h"
#include "scene/zor.h"

#include <string>
#include <vector>

namespace {

// Checks the info text, the size estimates and the setters for the selected object. The setters
// take no scene argument, so the fixture works on the global Scene and empties it before and after
// each test. Script lines that the setters emit go through a hook, which is pointed at Log to
// collect them here and is put back afterwards. The selection is an index, and TOGGLE_ADDED
// decides whether it refers to the world objects or the added ones.
std::vector<std::string> macro;
void Log(const char* line) { macro.push_back(line); }

struct ObjectInfo : ::testing::Test {
    ZOR& z = Scene;
    void (*saved)(const char*) = nullptr;
    void SetUp() override {
        z.Clean();
        macro.clear();
        saved = ADDSCRIPT_LINE;
        ADDSCRIPT_LINE = Log;
        TOGGLE_ADDED = 0;
    }
    void TearDown() override {
        z.Clean();
        TOGGLE_ADDED = 0;
        ADDSCRIPT_LINE = saved;
    }
};

}  // namespace

// A unit is left behind only once its limit is passed, so 1024 still prints in bytes and 1048576
// as 1024.000Ko.
TEST_F(ObjectInfo, ByteCountsAndTextureSizes) {
    const std::pair<int, const char*> cases[] = {
        {1024, "1024o"}, {1025, "1.001Ko"}, {1048576, "1024.000Ko"}, {1048577, "1.000Mo"}, {3800, "3.711Ko"}};
    for (const auto& c : cases) {
        char out[64];
        printMOKOGO(out, c.first);
        EXPECT_STREQ(out, c.second);
    }
    // Four bytes per texel summed over the mip levels, stopping once a side reaches 1: 256 x 256
    // down to 2 x 2 is 87380 texels, and 8 x 2 counts its first level alone.
    EXPECT_EQ(sizetex(256, 256), 349520);
    EXPECT_EQ(sizetex(1, 64), 0);
    EXPECT_EQ(sizetex(64, 1), 0);
    EXPECT_EQ(sizetex(2, 2), 16);
    EXPECT_EQ(sizetex(8, 2), 64);
    CObject3D o;
    o.Init(100, 50);
    EXPECT_STREQ(sizeVBKO(&o), "3.711Ko");
    // Two faces share slot 5, which must count once; the faces with -1 and 448 must add nothing.
    for (int f = 0; f < 50; f++) o.Faces[f].nT = f < 2 ? 5 : f == 2 ? -1 : 448;
    z.Textures[5].width = z.Textures[5].height = 256;
    z.Bumps[5].width = z.Bumps[5].height = 2;
    EXPECT_STREQ(sizeVBTEX(&o), "341.328Ko");  // slot 5 once
    EXPECT_STREQ(sizeVBBUMP(&o), "16o");
    // Scene outlives this test, so the made-up sizes are taken back out.
    z.Textures[5].width = z.Textures[5].height = 0;
    z.Bumps[5].width = z.Bumps[5].height = 0;
    o.Free();
}

TEST_F(ObjectInfo, TextsAndSetters) {
    char text[4096], name[1024];
    z.CurrentWorldObject = -1;
    SetTextForSelectedWorldObject(text, name);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(name, "(null)");
    ModifySelectedWOEnv(true);  // no selection: only the macro line
    EXPECT_EQ(macro, std::vector<std::string>{"ENV 1"});
    CObject3D* w = new CObject3D;
    w->CubeWorld(0, 0, 0, 2, 4, 6);
    snprintf(w->Name, sizeof w->Name, "wall");
    z.WorldObjects[z.NbWorldObjects++] = w;
    CObject3D* a = new CObject3D;
    a->CubeWorld(0, 0, 0, 1, 1, 1);
    snprintf(a->Name, sizeof a->Name, "crate");
    a->LightSlots[0] = -666;
    a->LightSlots[1] = 3;
    // Index of the world object whose name the tag shows, here the wall. Further down, 5 lies past
    // the single world object and reads as no reference, and -1 as void.
    a->RefObject = 0;
    a->Status2 = 8 | 1;
    a->Status = 0;
    z.AddedObjects[z.NbAddedObjects++] = a;
    z.CurrentWorldObject = 0;
    SetTextForSelectedWorldObject(text, name);
    EXPECT_STREQ(name, "wall");
    EXPECT_NE(std::string(text).find("DX:2.000 , DY:4.000 , DZ:6.000 \r\nObject 0 [wall]"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("Lights:(-1)[NO][NO][NO]"), std::string::npos) << text;
    // The selection stays 0 but now means the crate.
    TOGGLE_ADDED = 1;
    SetTextForSelectedWorldObject(text, name);
    const std::string t = text;
    EXPECT_NE(t.find("Tag:(wall) [DAYLIGHT,LIGHT3]"), std::string::npos) << t;
    EXPECT_NE(t.find("PLAIN\r\nDONT CAST SHADOWS\r\nFIRST SCENE\r\n"), std::string::npos) << t;
    a->RefObject = 5;
    SetTextForSelectedWorldObject(text, name);
    EXPECT_NE(std::string(text).find("Tag:(NO REFERENCE)"), std::string::npos);
    a->RefObject = -1;
    a->Status = 88;
    SetTextForSelectedWorldObject(text, name);
    EXPECT_NE(std::string(text).find("Tag:(VOID)"), std::string::npos);
    EXPECT_NE(std::string(text).find("\r\nGAUSSIAN SPLATS\r\n"), std::string::npos);
    ModifySelectedWOName(std::string(200, 'n').c_str());
    // Names are cut to 127 characters plus the terminator.
    EXPECT_EQ(std::string(a->Name), std::string(127, 'n'));
    ModifySelectedWOAttributes(7);
    EXPECT_EQ(a->Status, 7);
    // Cleared first, so the 1 found below must come from the Env setter.
    a->Modified = 0;
    ModifySelectedWOEnv(false);
    EXPECT_EQ(a->Env, 0);
    EXPECT_EQ(a->Modified, 1);
    // The rename left no script line.
    EXPECT_EQ(macro, (std::vector<std::string>{"ENV 1", "ATTR 7", "ENV 0"}));
}
