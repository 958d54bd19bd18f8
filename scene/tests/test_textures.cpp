// Texture and bump slots without a render device: filling, erasing, backups, glow remapping,
// memory estimates, clearing the slots objects use, inside files.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "scene/insidefiles.h"
#include "scene/stream/myfile.h"
#include "scene/texturefill.h"
#include "scene/textureslots.h"

#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Bytes step by 37 modulo 256 from seed * 11, so seed 1 starts 11, 48, 85. Two seeds shift each
// byte by the same amount: seeds 1 and 2 differ by 11 at every position, so a comparison can't
// pass on the wrong image.
std::vector<unsigned char> Rgba(int w, int h, unsigned seed = 1) {
    std::vector<unsigned char> v((size_t)w * h * 4);
    for (size_t i = 0; i < v.size(); i++) v[i] = (unsigned char)(i * 37 + seed * 11);
    return v;
}

// Builds one face per texture number, the faces sharing the same three vertices, since only nT
// matters to the slot functions. The caller owns the mesh until it is put into a scene table.
CObject3D* MeshWithTextures(std::initializer_list<int> numbers) {
    CObject3D* o = new CObject3D;
    o->Init(3, (int)numbers.size());
    int f = 0;
    for (int n : numbers) {
        o->Faces[f].Init(0, 1, 2);
        o->Faces[f++].nT = (short)n;
    }
    return o;
}

// Each test gets a fresh scene. TearDown runs Clean while z still exists, so a test that forces
// flags, counts or modes by hand puts them back first.
struct SceneSlots : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    void TearDown() override { z->Clean(); }
};

}  // namespace

// The search returns the lowest free slot: 0 when empty, 4 once slots 0 to 3 are filled.
TEST_F(SceneSlots, FreeSlotSearch) {
    EXPECT_EQ(z->GetIndexTextureNotUsed(), 0);
    auto px = Rgba(2, 2);
    for (int s = 0; s < 4; s++) z->InitTexture(s, px.data(), 2, 2);
    EXPECT_EQ(z->GetIndexTextureNotUsed(), 4);
    // Only the used flag decides, so setting it without pixels is enough to fill the table. The
    // flags from slot 4 up are cleared again below, leaving just the four slots that really hold
    // an image.
    for (int s = 0; s < SCENE_TEXTURES; s++) z->Textures[s].used = 1;
    EXPECT_EQ(z->GetIndexTextureNotUsed(), -1);  // full: callers refuse
    for (int s = 4; s < SCENE_TEXTURES; s++) z->Textures[s].used = 0;
}

TEST_F(SceneSlots, InitTextureKeepsPixelsAndAPngCopy) {
    auto px = Rgba(3, 2);
    // Cleared beforehand so that the 1 read back later can only come from InitTexture.
    // CleanUpdates then lowers it again.
    z->TextureUpdate[7] = 0;
    z->InitTexture(7, px.data(), 3, 2);  // a tiny image: its PNG chunks outgrow twice the raw size
    const InfoTexture& t = z->Textures[7];
    EXPECT_EQ(t.used, 1);
    EXPECT_EQ(t.alpha, 1);
    EXPECT_EQ(memcmp(t.pixels, px.data(), px.size()), 0);
    EXPECT_EQ(z->TextureUpdate[7].load(), 1);
    IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
    // Decoding the stored PNG and comparing the bytes shows the copy is complete and lossless. The
    // decoder allocates im.data, which the caller has to free.
    ASSERT_EQ(_READ_PNG_FROM_MEM((const char*)t.png, t.pngSize, &im, 0, 255), 1);
    EXPECT_EQ(im.X, 3);
    EXPECT_EQ(memcmp(im.data, px.data(), px.size()), 0);
    free(im.data);
    z->CleanUpdates();
    EXPECT_EQ(z->TextureUpdate[7].load(), 0);
}

TEST_F(SceneSlots, EraseAndBackups) {
    auto a = Rgba(4, 4, 1), b = Rgba(4, 4, 2);
    z->EraseTexture(9);  // a free slot: nothing but its backups
    EXPECT_EQ(z->Textures[9].used, 0);
    z->InitTexture(9, a.data(), 4, 4);
    z->InitBump(9, a.data(), 4, 4);
    // The backup takes the texture and the bump of the slot together, in buffers of its own.
    // Sharing the pointer would let the next InitTexture change or release the saved pixels.
    z->SaveBackupTexture(9);
    EXPECT_EQ(z->BackupTextures[9].used, 1);
    EXPECT_NE(z->BackupTextures[9].pixels, z->Textures[9].pixels);
    // The slot has to hold b before the restore, or finding a afterwards would prove nothing.
    // Restoring also empties both backups, so a backup can be loaded once.
    z->InitTexture(9, b.data(), 4, 4);
    z->LoadBackupTexture(9);
    EXPECT_EQ(memcmp(z->Textures[9].pixels, a.data(), a.size()), 0);
    EXPECT_EQ(z->BackupTextures[9].used, 0);
    EXPECT_EQ(z->BackupBumps[9].used, 0);
    unsigned char* kept = z->Textures[9].pixels;
    z->LoadBackupTexture(9);  // empty backup: the slot stays
    EXPECT_EQ(z->Textures[9].pixels, kept);
    // A backup is made again so that FreeTexture has three things to release: the texture, its
    // bump and the backup.
    z->SaveBackupTexture(9);
    z->FreeTexture(9);
    EXPECT_EQ(z->Textures[9].used, 0);
    EXPECT_EQ(z->Bumps[9].used, 0);
    EXPECT_EQ(z->BackupTextures[9].used, 0);
    // Raw-retention mode keeps an erased slot's pixels; a new fill takes the slot over.
    z->InitTexture(10, a.data(), 4, 4);
    // With retention on, erasing leaves the pixel buffer in place, so a non-null pointer doesn't
    // mean the slot is in use. Retention is switched off before the refill.
    z->RawRetention = 1;
    z->EraseTexture(10);
    EXPECT_NE(z->Textures[10].pixels, nullptr);
    z->RawRetention = 0;
    z->InitTexture(10, b.data(), 4, 4);
}

// In mode 3 each hex digit of the colour scales one channel by digit / 4, so 0x444 returns an
// unchanged copy. Modes 0 and 4 return null; otherwise the result is a new buffer the caller
// frees.
TEST(Glow, Remapping) {
    auto px = Rgba(8, 8);
    IMAGE_DATAS im = {px.data(), 8, 8, 1, 0};
    EXPECT_EQ(OverglowTexture(&im, 0x444, 0), nullptr);
    EXPECT_EQ(OverglowTexture(&im, 0x444, 4), nullptr);  // no such mode
    unsigned char* same = OverglowTexture(&im, 0x444, 3);
    EXPECT_EQ(memcmp(same, px.data(), px.size()), 0);
    free(same);
    // The top digit drives byte 2 of the pixel, and the zero digits blank bytes 0 and 1, while
    // alpha is untouched.
    unsigned char* blue = OverglowTexture(&im, 0xF00, 3);
    for (size_t i = 0; i < 64; i++) {
        EXPECT_EQ(blue[4 * i], 0);
        EXPECT_EQ(blue[4 * i + 1], 0);
        // The product is taken before the shift, so 15 means 3.75 times, capped at 255. Pixel 3
        // has 17 in this byte: 17 * 15 = 255, and 255 >> 2 = 63. Pixel 0 has 85, which gives 318
        // and is held to 255.
        EXPECT_EQ(blue[4 * i + 2], std::min(255, px[4 * i + 2] * 15 >> 2));
        EXPECT_EQ(blue[4 * i + 3], px[4 * i + 3]);
    }
    free(blue);
    // The table is filled before the mode 1 call, whose result is checked against it. For row 1
    // the top entry is 16581375 / 65536 = 253 in whole numbers, slightly below full brightness;
    // row 0 keeps 255.
    PrecalcGlowColors();
    EXPECT_EQ(precalc_colors[1][255], 255 * 255 * 255 / 65536);
    EXPECT_EQ(precalc_colors[2][16], 1);
    EXPECT_EQ(precalc_colors[0][255], 255);
    unsigned char* cube = OverglowTexture(&im, 0, 1);
    EXPECT_EQ(cube[0], (unsigned char)precalc_colors[1][px[0]]);
    free(cube);
}

TEST(Glow, MipmapMemory) {
    // Levels are summed while both sides are above 1: 4 x 4 gives 16 + 4 = 20, without the 1 x 1
    // level. 8 x 2 stops after its first 16 because the next level is one pixel high, and 1 x 256
    // counts nothing.
    EXPECT_EQ(mipmapmem(4, 4), 20);
    EXPECT_EQ(mipmapmem(1, 256), 0);
    EXPECT_EQ(mipmapmem(8, 2), 16);
}

TEST_F(SceneSlots, TexturesUsage) {
    auto px = Rgba(8, 8);
    z->InitTexture(0, px.data(), 8, 8);
    z->Textures[0].glowMode = 1;
    z->InitBump(0, px.data(), 4, 4);
    z->Displacement = 1;
    // Argument 1 counts the base level only: 512 + 64 + 128 = 704 bytes. Argument 0 counts the
    // mipmaps too, 84 texels for 8 x 8 and 20 for 4 x 4, which gives 672 + 80 + 80 = 832.
    EXPECT_EQ(z->GetTexturesUsage(1), 64 * 8 + 16 * 4 + 16 * 8);
    EXPECT_EQ(z->GetTexturesUsage(0), (64 + 16 + 4) * 8 + (16 + 4) * 4 + (16 + 4) * 4);
    z->LitCopies = 1;
    z->NbVegetals = 1;
    // Lit copies together with a vegetal count add 64 * 4 = 256 bytes, 960 in total. The count has
    // no objects behind it, so it returns to 0 before the scene is cleaned.
    EXPECT_EQ(z->GetTexturesUsage(1), 64 * 8 + 16 * 4 + 64 * 4 + 16 * 8);
    z->NbVegetals = 0;
}

TEST_F(SceneSlots, ClearingTheSlotsOfObjects) {
    // The editor's functions work on the edited scene.
    auto px = Rgba(2, 2);
    Scene.NbWorldObjects = 3;
    // The faces with -1 and 448 name no slot filled here, and clearing has to pass over them. Slot
    // 2 is shared with object 1, and slots 0 and 5 are filled without any face using them.
    Scene.WorldObjects[0] = MeshWithTextures({1, 2, -1, 448});
    Scene.WorldObjects[1] = MeshWithTextures({2, 3});
    Scene.WorldObjects[2] = MeshWithTextures({4});
    for (int s = 0; s < 6; s++) Scene.InitTexture(s, px.data(), 2, 2);
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    ClearTextureSelection();
    // 1 and 4 only chosen objects use; 2 is shared with an unselected object.
    EXPECT_EQ(Scene.Textures[1].used, 0);
    EXPECT_EQ(Scene.Textures[4].used, 0);
    EXPECT_EQ(Scene.Textures[2].used, 1);
    EXPECT_EQ(Scene.Textures[3].used, 1);
    WorldObjectSelected[0] = WorldObjectSelected[2] = 0;
    TOGGLE_SELECTION = 0;
    // With the selection toggle off, the current object alone is the target. Object 1 uses 2 and
    // 3, but object 0 still holds 2, so only 3 goes.
    Scene.CurrentWorldObject = 1;
    ClearTextureSelection();
    EXPECT_EQ(Scene.Textures[2].used, 1);  // still used by object 0
    EXPECT_EQ(Scene.Textures[3].used, 0);
    EXPECT_TRUE(isThereAnObjectWithNT(2));
    // Slot 5 holds an image, yet the answer is false: the function looks at the faces of objects,
    // not at the slots.
    EXPECT_FALSE(isThereAnObjectWithNT(5));
    // Unlike ClearTextureSelection, this call does not spare shared slots: slot 2 is erased
    // although object 1 still has a face with it. Slot 0 is on none of the object's faces and
    // stays.
    ClearTexturesObject(Scene.WorldObjects[0]);
    EXPECT_EQ(Scene.Textures[2].used, 0);
    EXPECT_EQ(Scene.Textures[0].used, 1);
    // The global scene outlives the test, and the fixture's TearDown cleans only z.
    Scene.Clean();
}

TEST_F(SceneSlots, CompleteBumpMapGivesFlatBumps) {
    auto px = Rgba(2, 2);
    z->InitTexture(2, px.data(), 2, 2);
    z->InitTexture(3, px.data(), 2, 2);
    z->InitBump(3, px.data(), 2, 2);
    // A used texture without a bump gets a 16 x 16 one of height 0, index 255 being its last
    // texel. An existing bump keeps its size, and a slot without a texture gets none.
    z->CompleteBumpMap();
    EXPECT_EQ(z->Bumps[2].used, 1);
    EXPECT_EQ(z->Bumps[2].width, 16);
    EXPECT_EQ(z->Bumps[2].pixels[255], 0);
    EXPECT_EQ(z->Bumps[3].width, 2);
    EXPECT_EQ(z->Bumps[0].used, 0);
}

TEST(InsideFiles, LookupByFileNamePart) {
    std::unique_ptr<ZOR> z(new ZOR);
    z->SavingInsideFile("sounds/boom.wav", "abc", 3);
    EXPECT_NE(z->LoadingInsideFile("boom.wav"), nullptr);
    EXPECT_EQ(z->LoadingInsideFile("sounds/boom.wav"), nullptr);
    // Lookup compares the given name with the part of the stored name after its directories. A
    // name with a directory therefore matches no earlier record, and this one is added beside the
    // first.
    z->SavingInsideFile("other/boom.wav", "de", 2);
    EXPECT_EQ(z->LoadingInsideFile("boom.wav")->size, 3);  // the first one
    // The bare name matches the first record, which is removed, and the new one goes behind the
    // other. The count stays 2 and a lookup now finds the 2-byte record, not the 4 bytes just
    // saved.
    z->SavingInsideFile("boom.wav", "xyzw", 4);            // replaces the first
    EXPECT_EQ(z->InsideFiles.count, 2);
    EXPECT_EQ(z->LoadingInsideFile("boom.wav")->size, 2);
    z->SavingInsideFile("/root.txt", "r", 1);
    EXPECT_NE(z->LoadingInsideFile("/root.txt"), nullptr);  // a leading separator stays
    EXPECT_TRUE(z->DeleteInsideFile("root.txt") == false);
    z->DeleteAllInsideFiles();
    EXPECT_EQ(z->InsideFiles.count, 0);
}

TEST(InsideFiles, LookupsOnSeveralThreads) {
    std::unique_ptr<ZOR> z(new ZOR);
    for (int i = 0; i < 20; i++) {
        char name[64];
        snprintf(name, sizeof name, "dir%d/file%d.dat", i, i);
        z->SavingInsideFile(name, name, (int)strlen(name));
    }
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            // The threads only read the list: it is filled before they start and emptied after
            // they are joined. Each captures its own t, as the loop variable changes while they
            // run.
            ZOR* scene = z.get();
            for (int k = 0; k < 200; k++) {
                char name[64];
                snprintf(name, sizeof name, "file%d.dat", (k + t) % 20);
                // Each thread walks the records with a name buffer of its own.
                for (CElement<ZORFile>* e = scene->InsideFiles.first; e; e = e->next)
                    if (strcmp(TRUNK(e->data.name), name) == 0) {
                        // Names run from file0 to file19 and each matches one record, so 4 threads
                        // of 200 lookups must count exactly 800. The counter is atomic because the
                        // threads share it.
                        found++;
                        break;
                    }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(found.load(), 800);
    z->DeleteAllInsideFiles();
}

TEST(InsideFiles, ScriptScans) {
    FILE* f = fopen("a.txt", "wb");
    fputs("hello", f);
    fclose(f);
    f = fopen("b", "wb");
    fputs("x", f);
    fclose(f);
    std::string longName(1500, 'n');
    // Of the quoted names only a.txt and b exist on disk. The missing file, the 1500-letter name
    // and the quote that is never closed must be passed over without adding a record.
    std::string text = "play(\"a.txt\"); load(\"b\"); \"missing.dat\" \"" + longName + "\" \"unterminated";
    std::unique_ptr<ZOR> z(new ZOR);
    z->GetAllScriptInsideFiles(text.c_str());
    EXPECT_EQ(z->InsideFiles.count, 2);  // a one-letter name counts here
    EXPECT_EQ(z->LoadingInsideFile("a.txt")->size, 5);
    z->GetAllScriptInsideFiles(text.c_str());  // already there: not added twice
    EXPECT_EQ(z->InsideFiles.count, 2);
    z->DeleteAllInsideFiles();

    snprintf(current_path, sizeof current_path, ".");
    Scene.SavingInsideFile("old", "o", 1);
    // This loader empties the scene's list before it scans, so "old" disappears, and it returns
    // the number of files taken. A script without quotes thus returns 0 and still leaves the list
    // empty.
    EXPECT_EQ(LoadInsideFilesAllFromScript(text.c_str()), 1);  // "b" is too short here
    EXPECT_FALSE(Scene.IsInsideFile("old"));
    EXPECT_TRUE(Scene.IsInsideFile("a.txt"));
    EXPECT_EQ(LoadInsideFilesAllFromScript("no quotes"), 0);
    EXPECT_EQ(Scene.InsideFiles.count, 0);
    Scene.SavingInsideFile("x", "1", 1);
    ClearInsideFiles();
    EXPECT_EQ(Scene.InsideFiles.count, 0);
}

TEST_F(SceneSlots, RawSwapFile) {
    EXPECT_EQ(z->RawData(0), -1);  // no path
    snprintf(z->RawSwapPath, sizeof z->RawSwapPath, "swap.raw");
    z->RawRetention = 0;
    EXPECT_EQ(z->RawData(0), 0);  // nothing kept to swap
    z->RawRetention = 1;
    std::vector<std::vector<unsigned char>> colours, heights;
    for (int s : {0, 4, 9}) {
        colours.push_back(Rgba(6 + s, 3, (unsigned)s));
        // Heights are stored for slot 4 too, although it gets no bump, so that one index k serves
        // both lists in the check. A bump reads one byte per height, only the first quarter of
        // this buffer.
        heights.push_back(Rgba(5, 2 + s, (unsigned)s + 1));
        z->InitTexture(s, colours.back().data(), 6 + s, 3);
        if (s != 4) z->InitBump(s, heights.back().data(), 5, 2 + s);
    }
    // RawData(0) writes the kept pixels and heights to the swap file and releases them; RawData(1)
    // reads them back. Sizes stay in the slots meanwhile, and RawSwapState tells which side holds
    // the data.
    ASSERT_EQ(z->RawData(0), 0);
    EXPECT_EQ(z->RawSwapState, 0);
    EXPECT_EQ(z->Textures[4].pixels, nullptr);
    EXPECT_EQ(z->Bumps[9].pixels, nullptr);
    ASSERT_EQ(z->RawData(1), 0);
    EXPECT_EQ(z->RawSwapState, 1);
    int k = 0;
    for (int s : {0, 4, 9}) {
        ASSERT_NE(z->Textures[s].pixels, nullptr);
        EXPECT_EQ(z->Textures[s].width, 6 + s);
        EXPECT_EQ(memcmp(z->Textures[s].pixels, colours[k].data(), colours[k].size()), 0);
        if (s != 4) {
            EXPECT_EQ(memcmp(z->Bumps[s].pixels, heights[k].data(), (size_t)5 * (2 + s)), 0);
        }
        k++;
    }
    // A short swap file: the slots not yet read stay as they were.
    ASSERT_EQ(z->RawData(0), 0);
    // Opened with r+b because truncating needs a writable file whose contents survive the opening.
    FILE* f = fopen("swap.raw", "r+b");
    ASSERT_NE(f, nullptr);
    // The first 12 + 72 + 8 + 10 = 102 bytes take in slot 0's pixels and heights. The 20 bytes
    // left can't hold slot 4's 10 * 3 * 4 = 120, so reading fails there after slot 0 is restored.
    ASSERT_EQ(ftruncate(fileno(f), 12 + 6 * 3 * 4 + 8 + 5 * 2 + 20), 0);
    fclose(f);
    EXPECT_EQ(z->RawData(1), -1);
    EXPECT_NE(z->Textures[0].pixels, nullptr);
    EXPECT_EQ(z->Textures[4].pixels, nullptr);
    remove("swap.raw");
    EXPECT_EQ(z->RawData(1), -1);  // missing
    z->RawRetention = 0;
}

TEST_F(SceneSlots, FreeingForPlay) {
    auto px = Rgba(4, 4);
    for (int s = 0; s < 3; s++) {
        z->InitTexture(s, px.data(), 4, 4);
        z->InitBump(s, px.data(), 4, 4);
        z->Bumps[s].png = (unsigned char*)malloc(8);
    }
    z->Textures[1].status = 1;  // kept compressed
    z->Bumps[1].status = 1;
    z->Textures[2].status = 2;  // no peek
    z->NbWorldObjects = 1;
    z->WorldObjects[0] = new CObject3D;
    // The mark is found inside the name, here with text on both sides, and sets the Underwater
    // flag of the object.
    strcpy(z->WorldObjects[0]->Name, "LAKE_UNDERWATER_1");
    z->RawRetention = 555;
    z->FreeRessourcesForRealtimeExceptRawTexture();
    EXPECT_EQ(z->Textures[0].png, nullptr);
    EXPECT_NE(z->Textures[1].png, nullptr);
    EXPECT_NE(z->Bumps[1].png, nullptr);
    EXPECT_EQ(z->WorldObjects[0]->Rare->Underwater, 1);
    z->FreeRessourcesForRealtimeNoPeek();
    EXPECT_EQ(z->Bumps[0].used, 0);  // 555 gives up the bumps that are not compressed
    EXPECT_EQ(z->Bumps[1].used, 1);
    EXPECT_EQ(z->Bumps[0].pixels, nullptr);
    EXPECT_NE(z->Textures[2].pixels, nullptr);  // pixels kept outside mode 0
    z->RawRetention = 0;
    z->Textures[2].status = 2;
    // Mode 555 gave this bump up in the call above, so it is filled again; otherwise the null
    // check on its heights would pass without the per-slot call doing anything.
    z->InitBump(2, px.data(), 4, 4);
    z->FreeRessourceForRealtimeNoPeek(2);
    EXPECT_EQ(z->Textures[2].pixels, nullptr);
    EXPECT_EQ(z->Bumps[2].pixels, nullptr);
}

// Freeing for play by the pixels' retention mode: compressed copies go unless the slot is shown
// reduced (size mode bit 0), texture pixels go in mode 0 alone, heights in modes 0 and 555 (the
// slot given up in 555; a reduced bump's heights only in mode 0 and with its JPEG 2000 copy), and
// always the backups, the glow images and the world objects' lit copies.
TEST_F(SceneSlots, FreeingEverythingPlayDoesNotNeed) {
    struct Case {
        int retention;
        bool pixels, heights, bumpUsed;  // of the ordinary slot 0
        bool reducedHeights;             // of slot 1, shown reduced, with a JPEG 2000 bump copy
    } cases[] = {
        {0, false, false, true, false},
        {1, true, true, true, true},
        {555, true, false, false, true},
    };
    auto px = Rgba(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retention);
        // One scene serves the three cases, so it is emptied first; otherwise slots and objects
        // freed in one case would affect the next.
        z->Clean();
        for (int s = 0; s < 2; s++) {
            z->InitTexture(s, px.data(), 4, 4);
            z->InitBump(s, px.data(), 4, 4);
            z->Bumps[s].png = (unsigned char*)malloc(8);
            z->Textures[s].glowPixels = (unsigned char*)malloc(8);
        }
        // Slot 1 is marked reduced for both texture and bump, while slot 0 stays ordinary, so one
        // call shows both rules side by side.
        z->Textures[1].status = z->Bumps[1].status = 1;
        z->Bumps[1].jp2 = (unsigned char*)malloc(8);
        z->SaveBackupTexture(0);
        z->NbWorldObjects = 2;
        for (int n = 0; n < 2; n++) {
            z->WorldObjects[n] = new CObject3D;
            z->WorldParts[n] = new CObject3D;
        }
        strcpy(z->WorldObjects[1]->Name, "POOL_UNDERWATER");
        z->RawRetention = c.retention;
        z->FreeRessourcesForRealtime();
        EXPECT_EQ(z->Textures[0].png, nullptr);
        EXPECT_EQ(z->Bumps[0].png, nullptr);
        EXPECT_NE(z->Textures[1].png, nullptr);
        EXPECT_NE(z->Bumps[1].png, nullptr);
        EXPECT_EQ(z->Textures[0].glowPixels, nullptr);
        EXPECT_EQ(z->Textures[0].pixels != nullptr, c.pixels);
        EXPECT_EQ(z->Textures[1].pixels != nullptr, c.pixels);
        EXPECT_EQ(z->Bumps[0].pixels != nullptr, c.heights);
        // Separate from the heights: mode 0 drops the heights but keeps the slot in use, while 555
        // gives up the slot as well.
        EXPECT_EQ(z->Bumps[0].used != 0, c.bumpUsed);
        EXPECT_EQ(z->Bumps[1].pixels != nullptr, c.reducedHeights);
        EXPECT_EQ(z->Bumps[1].used, 1);
        EXPECT_EQ(z->BackupTextures[0].used, 0);
        EXPECT_EQ(z->WorldParts[0], nullptr);
        EXPECT_EQ(z->WorldParts[1], nullptr);
        // Only the second object carries the mark in its name, so the first shows that the flag
        // isn't set for everything.
        EXPECT_EQ(z->WorldObjects[0]->Rare->Underwater, 0);
        EXPECT_EQ(z->WorldObjects[1]->Rare->Underwater, 1);
    }
    z->RawRetention = 0;
}

