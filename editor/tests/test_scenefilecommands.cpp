// The scene-file commands: the names a save takes, its flags and thumbnail, the preview of a
// file (sound or damaged), the thumbnail of the view and the new scene.
#include "editor/scenefilecommands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/options.h"
#include "editor/panels.h"
#include "editor/scriptcompile.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "editor/undo.h"
#include "editor/viewframe.h"
#include "image/png.h"
#include "scene/scenefile.h"
#include "scene/texturefill.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string bytesOf(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char b[65536];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) text.append(b, n);
    std::fclose(f);
    return text;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The render device on a headless window, a scene folder of the test's own (the scene folder and
// the user data folder inside it).
struct SceneFiles : Overlay {
    std::string folder;
    void SetUp() override {
        Overlay::SetUp();
        char dir[] = "/tmp/kestomar-scenefiles-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        std::snprintf(current_path, sizeof current_path, "%s", dir);
        savezor_objectsonly = savezor_texturebank = savezor_sethighcompression = 0;
        savezor_packindex16 = savezor_packindex32 = savezor_rawtexture = savezor_savelightingandshadows = 0;
        savezor_dontsavelightmaps = 1;
        thumbnailoption = 1;
        thumbnails_filename[0] = 0;
        InitTextureZero(0, 128);
    }
    void TearDown() override {
        memoryscene::Clear();
        std::free(image_thumbnail);
        image_thumbnail = nullptr;
        size_thumbnail = 0;
        std::free(im_thumb.data);
        im_thumb.data = nullptr;
        std::system(("rm -rf '" + folder + "'").c_str());
        Overlay::TearDown();
    }
    // The preview's thumbnail size of a file, 16 x 16 for the placeholder.
    std::string preview(const std::string& path, int* w, int* h) {
        std::free(im_thumb.data);
        im_thumb.data = nullptr;
        char* text = ReadPreviewZOR(path.c_str());
        EXPECT_NE(text, nullptr);
        std::string t = text ? text : "";
        std::free(text);
        *w = im_thumb.X;
        *h = im_thumb.Y;
        return t;
    }
};

TEST_F(SceneFiles, BareNamesTakeTheSceneFolder) {
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"name", folder + "/name"},
        {"/abs/name", "/abs/name"},
        {"sub\\name", "sub\\name"},
        {"", ""},
        // The first character is not looked at.
        {"/name", folder + "//name"},
    };
    for (const auto& c : cases) {
        char name[1024];
        std::snprintf(name, sizeof name, "%s", c.in);
        EXPECT_TRUE(format_file_directory(name));
        EXPECT_EQ(std::string(name), c.out) << c.in;
    }
    std::snprintf(current_path_textures, sizeof current_path_textures, "/textures");
    char name[1024] = "wood.png";
    EXPECT_TRUE(format_file_directory_image(name));
    EXPECT_STREQ(name, "/textures/wood.png");
    // A folder and a name that together do not fit: refused, the name kept (a name cut short
    // would be another file's).
    const std::string longFolder = "/" + std::string(700, 'f');
    std::snprintf(current_path, sizeof current_path, "%s", longFolder.c_str());
    const std::string longName = std::string(400, 'n') + ".zor";
    std::snprintf(name, sizeof name, "%s", longName.c_str());
    EXPECT_FALSE(format_file_directory(name));
    EXPECT_EQ(std::string(name), longName);
    EXPECT_FALSE(DoSaveZOR(longName.c_str()));
}

TEST_F(SceneFiles, SaveNamesFlagsAndThumbnails) {
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    // The ".zor" naming.
    const struct {
        std::string path, file;
    } names[] = {
        {"bare", folder + "/bare.zor"},
        {folder + "/kept.zor", folder + "/kept.zor"},
        {folder + "/Kept2.ZorVr", folder + "/Kept2.ZorVr"},
        {folder + "/KEPT3.ZOR", folder + "/KEPT3.ZOR"},
        {folder + "/x.png", folder + "/x.png.zor"},
    };
    for (const auto& n : names) {
        EXPECT_TRUE(DoSaveZOR(n.path.c_str())) << n.path;
        EXPECT_TRUE(exists(n.file)) << n.file;
        EXPECT_EQ(std::string(recent_file_1), n.file);
    }
    EXPECT_EQ(std::string(str_directory_zor), folder);

    // The flags: the lightmaps stay out unless asked for.
    EXPECT_EQ(SaveZORFlags(), SCENE_SAVE_NO_LIGHTMAPS);
    savezor_dontsavelightmaps = 0;
    savezor_packindex32 = 1;
    EXPECT_EQ(SaveZORFlags(), SCENE_SAVE_PACK32);
    savezor_sethighcompression = savezor_packindex16 = savezor_rawtexture = 1;
    EXPECT_EQ(SaveZORFlags(), SCENE_SAVE_PACK32 | SCENE_SAVE_PACK16 | SCENE_SAVE_BEST_PACKING | SCENE_SAVE_RAW_TEXTURES);
    savezor_sethighcompression = savezor_packindex16 = savezor_rawtexture = savezor_packindex32 = 0;

    // A full save carries the capture; objects-only saves carry none, and win over the texture bank.
    makeThumbnail(&image_thumbnail, &size_thumbnail);
    ASSERT_NE(image_thumbnail, nullptr);
    int w = 0, h = 0;
    const std::string full = folder + "/full.zor";
    ASSERT_TRUE(DoSaveZOR(full.c_str()));
    std::string text = preview(full, &w, &h);
    EXPECT_EQ(w, Overlay::W / 4);
    EXPECT_EQ(h, Overlay::H / 4);
    EXPECT_EQ(text.rfind("File [.ZOR] : \"" + full + "\"\r\nKestomar scene", 0), 0u) << text;
    EXPECT_EQ(Scene.Thumbnail, nullptr);  // only for the save
    savezor_objectsonly = savezor_texturebank = 1;
    const std::string objects = folder + "/objects.zor";
    ASSERT_TRUE(DoSaveZOR(objects.c_str()));
    preview(objects, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_NE(SceneHeaderWord(bytesOf(objects).data(), 0), 0);  // objects, not a texture bank
    savezor_objectsonly = 0;
    // The texture bank alone: no objects.
    const std::string bank = folder + "/bank.zor";
    ASSERT_TRUE(DoSaveZOR(bank.c_str()));
    EXPECT_EQ(SceneHeaderWord(bytesOf(bank).data(), 0), 0);
    savezor_texturebank = 0;
    // An image file chosen as thumbnail: 256 wide.
    const std::string picture = folder + "/thumb.png";
    std::vector<unsigned char> pixels(64 * 32 * 4, 200);
    IMAGE_DATAS image = {pixels.data(), 64, 32, 1, 0};
    SAVE_PNG(picture.c_str(), &image, 0);
    std::snprintf(thumbnails_filename, sizeof thumbnails_filename, "%s", picture.c_str());
    ASSERT_TRUE(DoSaveZOR(full.c_str()));
    preview(full, &w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    // A missing one: the capture.
    std::snprintf(thumbnails_filename, sizeof thumbnails_filename, "%s/none.png", folder.c_str());
    ASSERT_TRUE(DoSaveZOR(full.c_str()));
    preview(full, &w, &h);
    EXPECT_EQ(w, Overlay::W / 4);
    thumbnailoption = 0;
    ASSERT_TRUE(DoSaveZOR(full.c_str()));
    preview(full, &w, &h);
    EXPECT_EQ(w, 16);
}

TEST_F(SceneFiles, ThumbnailWidths) {
    const struct {
        int width, height, w, h;
    } cases[] = {{1600, 900, 350, 196}, {800, 600, 200, 150}, {1400, 700, 350, 175}, {3, 3, 0, 0}};
    for (const auto& c : cases) {
        int w, h;
        ThumbnailSize(c.width, c.height, &w, &h);
        EXPECT_EQ(w, c.w) << c.width;
        EXPECT_EQ(h, c.h) << c.width;
    }
}

// Files that are not what a preview expects: a text naming the file and the placeholder.
TEST_F(SceneFiles, PreviewsOfMissingShortAndDamagedFiles) {
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    makeThumbnail(&image_thumbnail, &size_thumbnail);
    const std::string good = folder + "/good.zor";
    ASSERT_TRUE(DoSaveZOR(good.c_str()));
    const std::string bytes = bytesOf(good);
    ASSERT_GT(bytes.size(), 364u);
    ASSERT_NE(bytes[339], 0);
    ASSERT_EQ(bytes[336], 0);  // no information block: the length follows the header
    std::string huge = bytes;
    const int32_t length = 0x7fffffff;
    std::memcpy(&huge[360], &length, 4);
    std::string garbage = bytes;
    for (size_t k = 364; k < 380 && k < garbage.size(); k++) garbage[k] = 'x';
    const struct {
        std::string name, bytes;
        const char* says;
    } cases[] = {
        {"missing.zor", "", "can not be read"},
        {"short.zor", std::string(100, 'k'), "too short"},
        {"huge.zor", huge, "damaged"},
        {"garbage.zor", garbage, "damaged"},
        {"cut.zor", bytes.substr(0, 370), "damaged"},
    };
    for (const auto& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (!c.bytes.empty()) writeBytes(path, c.bytes);
        int w = 0, h = 0;
        const std::string text = preview(path, &w, &h);
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(w, 16) << c.name;
        EXPECT_EQ(h, 16) << c.name;
        ASSERT_NE(im_thumb.data, nullptr);
        EXPECT_EQ(im_thumb.data[1023], 0x40);
    }
    // A folder is no file.
    int w, h;
    EXPECT_NE(preview(folder, &w, &h).find("can not be read"), std::string::npos);
}

TEST_F(SceneFiles, NewScene) {
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    memoryscene::Added(memoryscene::Box(vmake(1, 0, 0)));
    LoadCheckBoardTexture(0, "", 100, 0, 0, 0, 0);
    LoadCheckBoardTexture(3, "", 100, 0, 0, 0, 0);
    Scene.NbLights = 1;
    Scene.ViewAngleA = Scene.ViewAngleB = 7;
    Scene.ViewDistance = 3;
    METABALLS_PERCENT = METABALLS_POTENTIEL = 1;
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    Scene.RenderMode = 1;
    // Keeping the world objects only.
    tag_preserve1 = 1;
    doNewZOR();
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    tag_preserve1 = 0;
    doNewZOR();
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_EQ(Scene.NbLights, 0);
    EXPECT_EQ(Scene.Textures[3].used, 0);
    ASSERT_EQ(Scene.Textures[0].used, 1);
    EXPECT_EQ(Scene.Textures[0].width, 128);
    EXPECT_EQ(Scene.Textures[0].height, 128);
    ASSERT_NE(Scene.Textures[0].pixels, nullptr);
    for (int k = 0; k < 128 * 128 * 4; k += 4097) EXPECT_EQ(Scene.Textures[0].pixels[k], 255) << k;
    EXPECT_EQ(Scene.ViewAngleA, 512);
    EXPECT_EQ(Scene.ViewAngleB, -128);
    EXPECT_FLOAT_EQ(Scene.ViewDistance, 15.0f);
    EXPECT_EQ(METABALLS_PERCENT, 25);
    EXPECT_EQ(METABALLS_POTENTIEL, 7);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(Scene.RenderMode, 0);
    EXPECT_EQ(Scene.CurrentWorldObject, -1);
    // Keeping the textures.
    LoadCheckBoardTexture(3, "", 100, 0, 0, 0, 0);
    tag_preserve4 = 1;
    doNewZOR();
    EXPECT_EQ(Scene.Textures[3].used, 1);
    tag_preserve4 = 0;
    doNewZOR();
}

}  // namespace

// A save over an existing file copies that file to the backup folder first (the user data folder
// the start sets); a scratch copy does not, nor does it name the scene, its folder or a recent file
// after itself. A command that takes an undo record, and an undo, mark the scene changed ("Scene
// Modified." in the Informations panel); a whole save clears the mark, an objects-only save and a
// scratch copy do not.
TEST_F(SceneFiles, SavesKeepTheFileTheyReplaceAndClearTheChangedMark) {
    memoryscene::World(memoryscene::Box(vmake(0, 0, 0)));
    const std::string backupFolder = folder + "/user", backup = backupFolder + "/temporary_backup.zor";
    ASSERT_EQ(mkdir(backupFolder.c_str(), 0700), 0);
    const std::string kept = RepertoireZORTemporaire;
    std::snprintf(RepertoireZORTemporaire, sizeof RepertoireZORTemporaire, "%s", backupFolder.c_str());
    const std::string scene = folder + "/scene.zor";
    ASSERT_TRUE(DoSaveZOR(scene.c_str()));
    EXPECT_FALSE(exists(backup));  // nothing was replaced
    const std::string first = bytesOf(scene);
    auto panel = [] {
        compteur_panel1 = 4;
        ManagePanel1();
        return std::string(PANEL1_txt5ss);
    };
    EXPECT_EQ(SCENE_MODIFIED, 0);
    EXPECT_EQ(panel(), "Scene Saved.");
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    auto* hook = backup_undo;
    backup_undo = backup_undo_editor;
    InitUndo();
    RunCommand(666, 40038, 0);  // scale by 2: an object record
    backup_undo = hook;
    ASSERT_EQ(nb_Undo, 1);
    EXPECT_EQ(SCENE_MODIFIED, 1);
    EXPECT_EQ(panel(), "Scene Modified.");
    const std::string name = ZOR_FILENAME, sceneFolder = str_directory_zor;
    const std::vector<std::string> recent(RecentFiles, RecentFiles + RECENT_FILES);
    ASSERT_EQ(mkdir((folder + "/scratch").c_str(), 0700), 0);
    const std::string scratch = folder + "/scratch/copy.zor";
    ASSERT_TRUE(DoSaveZOR(scratch.c_str(), false));  // a scratch copy
    EXPECT_FALSE(exists(backup));
    EXPECT_EQ(SCENE_MODIFIED, 1);
    EXPECT_EQ(ZOR_FILENAME, name);
    EXPECT_EQ(str_directory_zor, sceneFolder);
    EXPECT_EQ(std::vector<std::string>(RecentFiles, RecentFiles + RECENT_FILES), recent);
    ASSERT_TRUE(DoSaveZOR(scene.c_str(), false));  // over the scene's own file
    EXPECT_FALSE(exists(backup));
    EXPECT_EQ(bytesOf(scene), bytesOf(scratch));
    writeBytes(scene, first);
    savezor_objectsonly = 1;
    ASSERT_TRUE(DoSaveZOR(scene.c_str()));
    savezor_objectsonly = 0;
    EXPECT_EQ(bytesOf(backup), first);
    EXPECT_EQ(SCENE_MODIFIED, 1);
    const std::string objectsOnly = bytesOf(scene);
    ASSERT_TRUE(DoSaveZOR(scene.c_str()));
    EXPECT_EQ(bytesOf(backup), objectsOnly);
    EXPECT_EQ(SCENE_MODIFIED, 0);
    EXPECT_EQ(panel(), "Scene Saved.");
    execute_undo();
    EXPECT_EQ(SCENE_MODIFIED, 1);
    std::snprintf(RepertoireZORTemporaire, sizeof RepertoireZORTemporaire, "%s", kept.c_str());
}
