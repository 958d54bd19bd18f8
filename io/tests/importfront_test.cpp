// The import front end's first stage: list box, reader choice, refusals and the 3DS copy.
#include "iofixtures.h"

#include "core/files.h"

using namespace iofix;

namespace {

std::vector<std::string>& Shown = ShownLines();

struct FrontEnd : ::testing::Test {
    ShowRecorder recorder;
    void SetUp() override {
        Import.Free();
        Loaded = false;
        initLisBox();
    }
    void TearDown() override {
        Import.Free();
        Loaded = false;
    }
};

}  // namespace

TEST_F(FrontEnd, ListBox) {
    const std::string seventy(70, 'n');
    listbox_addstring("first");
    listbox_addstring(seventy.c_str());
    listbox_addstring("third");
    EXPECT_EQ(getNumberSub(), 3);
    EXPECT_EQ(std::string(getSubStringAt(1)), std::string(63, 'n'));
    EXPECT_STREQ(getSubStringAt(3), "");
    EXPECT_STREQ(getSubStringAt(-1), "");
    EXPECT_EQ(getIndexSubSelected(-1), -1);
    selectSub(0, 1);
    selectSub(2, 5);
    selectSub(LISTBOX_ENTRIES, 1);  // outside: ignored
    EXPECT_EQ(getNumberSubSelected(), 2);
    EXPECT_EQ(getIndexSubSelected(-1), 0);
    EXPECT_EQ(getIndexSubSelected(0), 2);
    EXPECT_EQ(getIndexSubSelected(2), -1);
    initLisBox();
    EXPECT_EQ(getNumberSub(), 0);
    EXPECT_EQ(getNumberSubSelected(), 0);
    EXPECT_STREQ(listbox_strings[1], "");
}

// Rows by extension (compared upper-cased): the readers' refusals and what they list.
TEST_F(FrontEnd, ReadersByExtension) {
    for (const char* file : {"absent.splat", "absent.sfm", "absent.ply"}) {
        Shown.clear();
        EXPECT_FALSE(PreLoadImport(file)) << file;
        EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."}) << file;
        EXPECT_FALSE(Loaded);
        EXPECT_EQ(getNumberSub(), 0);
        EXPECT_TRUE(ImportExtensionKnown(std::string(getExt(file)).c_str())) << file;
    }
    for (const char* file : {"absent.xyzuv", "absent.gltf"}) {
        Shown.clear();
        EXPECT_TRUE(PreLoadImport(file)) << file;  // results not looked at: an empty list
        EXPECT_TRUE(Shown.empty());
        EXPECT_EQ(getNumberSub(), 0);
    }
    // The FBX row (extension compared upper-cased) lists the meshes FBX_Load made; result 0
    // shows nothing.
    Shown.clear();
    const std::string box = iofix::Scratch("/usr/share/assimp/models/FBX/box.fbx", "model.Fbx");
    EXPECT_TRUE(PreLoadImport(box.c_str()));
    EXPECT_TRUE(Shown.empty());
    EXPECT_TRUE(Loaded);
    EXPECT_EQ(getNumberSub(), 1);
    // The chunk file's reader is built: a file it cannot read is invalid.
    Shown.clear();
    EXPECT_FALSE(PreLoadImport("missing.3d"));
    EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."});
    EXPECT_FALSE(Loaded);
    // So is the Ogre mesh reader's.
    Shown.clear();
    EXPECT_FALSE(PreLoadImport("missing.mesh"));
    EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."});
    // A name without a dot: its whole name is its extension, no reader reads it.
    Shown.clear();
    EXPECT_TRUE(PreLoadImport("model"));
    EXPECT_TRUE(Shown.empty());
    EXPECT_EQ(getNumberSub(), 0);
    EXPECT_FALSE(ImportExtensionKnown("MODEL"));
    EXPECT_TRUE(PreLoadImportVO("scene.txt"));
}

TEST_F(FrontEnd, FBXResultTexts) {
    EXPECT_EQ(FBXResultText(0), nullptr);
    EXPECT_EQ(FBXResultText(4), nullptr);
    EXPECT_STREQ(FBXResultText(1), "Multiple roots detected.");
    EXPECT_STREQ(FBXResultText(2), "Number of nodes was greater than 128.");
    // Both problems in one message.
    EXPECT_STREQ(FBXResultText(3), "Number of nodes was greater than 128 and Multiple roots detected.");
}

TEST_F(FrontEnd, ThreeDSCopyAndRefusals) {
    Mesh3DS points = Tetra("points", 10);
    points.faces.clear();  // object 1: listed, but no mesh
    Mesh3DS textured = Tetra("tex", 10);
    textured.materials = {"wood", "wood", "plain", "wood"};
    ASSERT_TRUE(Write3DS("three.3ds", {{"plain", ""}, {"wood", "WOOD.JPG"}}, {Tetra("a", 10), points, textured}));
    ASSERT_TRUE(PreLoadImport("three.3ds"));
    EXPECT_TRUE(Shown.empty());
    ASSERT_EQ(getNumberSub(), 3);
    EXPECT_STREQ(getSubStringAt(0), "Object 0 : (4,4)");
    EXPECT_STREQ(getSubStringAt(1), "Object 1 : (4,0)");
    EXPECT_EQ(Import.meshes.count, 2);
    EXPECT_EQ(Import.GetMesh("Object 1 : (4,0)"), nullptr);
    ASSERT_NE(Import.GetMesh("Object 2 : (4,4)"), nullptr);
    EXPECT_EQ(Import.GetMesh("Object 2 : (4,4)")->flags, 1);
    // One textured material: texture and material 0.
    ASSERT_EQ(Import.textures.count, 1);
    EXPECT_STREQ(Import.textures.first->data.name, "WOOD.JPG");
    EXPECT_EQ(Import.textures.first->data.tiling[0], 1);
    EXPECT_EQ(Import.materials.first->data.textureIndex, 0);
    EXPECT_TRUE(Loaded);

    // A second read frees the first model.
    ASSERT_TRUE(Write3DS("one.3ds", {}, {Tetra("solo", 3)}));
    ASSERT_TRUE(PreLoadImport("one.3ds"));
    EXPECT_EQ(Import.meshes.count, 1);
    EXPECT_EQ(Import.textures.count, 0);

    // A refused file: one message; what any reader left in the model is released at once.
    Loaded = false;  // as after a reader that failed: the model is not marked loaded
    CObject3D* left = Cube();
    ADD2BASIC3D(&Import, 9, "left", left, Identity());
    Release(left);
    std::FILE* f = std::fopen("empty.3ds", "wb");
    std::fclose(f);
    Shown.clear();
    EXPECT_FALSE(PreLoadImport("empty.3ds"));
    EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."});
    EXPECT_EQ(Import.meshes.count, 0);
    EXPECT_FALSE(Loaded);
    Shown.clear();
    EXPECT_FALSE(PreLoadImport("missing.3ds"));
    EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."});
}

TEST_F(FrontEnd, FileUtilities) {
    std::filesystem::create_directory("dir");
    std::FILE* f = std::fopen("dir/Wood.PNG", "wb");
    std::fclose(f);
    char found[256];
    EXPECT_TRUE(fexistcase("dir/Wood.PNG"));
    EXPECT_FALSE(fexistcase("dir/wood.png"));
    ASSERT_TRUE(FindFileIgnoringCase("dir/wood.png", found, sizeof found));
    EXPECT_STREQ(found, "dir/Wood.PNG");
    EXPECT_FALSE(FindFileIgnoringCase("dir/wood.jpg", found, sizeof found));
    EXPECT_FALSE(FindFileIgnoringCase("nodir/wood.png", found, sizeof found));
    EXPECT_FALSE(FindFileIgnoringCase("DIR", found, sizeof found));  // a folder is no file
    EXPECT_EQ(isDirCase("dir"), 1);
    EXPECT_EQ(isDirCase("dir/Wood.PNG"), 0);
    EXPECT_EQ(isDirCase("nothing"), -1);
    char text[] = "abc.Def-9z";
    UPCASEFEX(text);
    EXPECT_STREQ(text, "ABC.DEF-9Z");
}
