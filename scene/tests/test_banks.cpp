// Object bank files: layout, round trips and damaged files.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "core/tests/filesize.h"
#include "core/tests/tempfolder.h"
#include "core/log.h"
#include "mesh/object3d.h"
#include "scene/banks.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A missing file and an empty one both come back as an empty vector, so a bank that was never
// written shows up as a failed size check in the tests.
std::vector<char> ReadFile(const char* path) {
    std::vector<char> v;
    FILE* f = fopen(path, "rb");
    if (!f) return v;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

// An empty vector still creates the file or cuts it to zero bytes; only the fwrite is skipped,
// since data() may be null then.
void WriteFile(const char* path, const std::vector<char>& v) {
    FILE* f = fopen(path, "wb");
    if (!v.empty()) fwrite(v.data(), 1, v.size(), f);
    fclose(f);
}

// Points ExecutablePath at a fresh temporary folder, so that SaveBank and LoadBank work on
// bankN.tmp files there. Bank_Object is global and outlives the fixture, so each test must leave
// its slots empty for the next.
struct Banks : ::testing::Test {
    TempFolder folder;
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        snprintf(ExecutablePath, sizeof ExecutablePath, "%s", folder.path.c_str());
    }
    std::string Bank(int n) const { return folder / ("bank" + std::to_string(n) + ".tmp"); }
    void TearDown() override {
        // The loop variable is a reference to the pointer, so setting it to null clears the slot
        // itself and not a copy.
        for (CObject3D*& o : Bank_Object) {
            if (o) {
                o->Free();
                delete o;
            }
            o = nullptr;
        }
    }
};

// A box of 8 vertices and 12 faces, with nk morph keys and the text given.
CObject3D* Box(int nk, const char* text, int textLength) {
    CObject3D* o = new CObject3D;
    o->CubeWorld(-1, -2, -3, 1, 2, 3);
    for (int v = 0; v < o->nVertices; v++) {
        // Multiples of 1/4 and 1/8 are exact in a float, so the round trip can be compared with
        // EXPECT_EQ.
        o->Vertices[v].Map.x = v * 0.25f;
        o->Vertices[v].Map.y = 1 - v * 0.125f;
    }
    o->nKeys = nk;
    for (int k = 0; k < nk; k++) {
        // Six floats per vertex, all zero but the second, which tells key and vertex apart: key 1,
        // vertex 3 holds 13.
        o->Keys[k] = new float[6 * (size_t)o->nVertices]();
        for (int v = 0; v < o->nVertices; v++) o->Keys[k][6 * v + 1] = (float)(k * 10 + v);
    }
    if (text) {
        // The text may hold zeros inside, so it is copied by length; the added terminator is not
        // counted in textLength.
        o->KeyNames = (char*)malloc((size_t)textLength + 1);
        memcpy(o->KeyNames, text, (size_t)textLength);
        o->KeyNames[textLength] = 0;
    }
    o->Faces[0].nT = -1;
    o->Faces[1].ref = 1;
    o->Faces[1].tag2 = 1;
    o->Faces[2].tag = 0x12345678;
    o->Env = 1;
    o->Status = 3;
    o->Status2 = 9;
    o->Status3 = 1;
    return o;
}

}  // namespace

TEST_F(Banks, LayoutAndRoundTrip) {
    Bank_Object[1] = Box(0, nullptr, 0);
    SaveBank(1);
    // A 32-byte header, 20 bytes per vertex and 32 per face: 32 + 160 + 384 = 576. Text follows
    // the header directly, and each key adds 12 bytes per vertex after the vertices.
    EXPECT_EQ(ReadFile(Bank(1).c_str()).size(), 32u + 20 * 8 + 32 * 12);
    Bank_Object[2] = Box(0, "SCALE 2", 7);
    SaveBank(2);
    std::vector<char> bytes = ReadFile(Bank(2).c_str());
    ASSERT_EQ(bytes.size(), 32u + 7 + 20 * 8 + 32 * 12);
    EXPECT_EQ(std::string(bytes.data() + 32, 7), "SCALE 2");
    Bank_Object[3] = Box(2, "open\0shut", 9);
    SaveBank(3);
    EXPECT_EQ(ReadFile(Bank(3).c_str()).size(), 32u + 9 + 20 * 8 + 12 * 2 * 8 + 32 * 12);
    for (int n = 1; n <= 3; n++) {
        // The loaded object is separate from the one in the slot, which stays as the reference;
        // the test has to free it.
        CObject3D* o = LoadBank(n);
        ASSERT_NE(o, nullptr) << n;
        const CObject3D* s = Bank_Object[n];
        ASSERT_EQ(o->nVertices, s->nVertices);
        ASSERT_EQ(o->nFaces, s->nFaces);
        ASSERT_EQ(o->nKeys, s->nKeys);
        for (int v = 0; v < o->nVertices; v++) {
            EXPECT_EQ(o->Vertices[v].Stok.y, s->Vertices[v].Stok.y);
            EXPECT_EQ(o->Vertices[v].Map.y, s->Vertices[v].Map.y);
            for (int k = 0; k < o->nKeys; k++) EXPECT_EQ(o->Keys[k][6 * v + 1], s->Keys[k][6 * v + 1]);
        }
        for (int f = 0; f < o->nFaces; f++) {
            EXPECT_EQ(o->Faces[f].v1, s->Faces[f].v1);
            EXPECT_EQ(o->Faces[f].tag, s->Faces[f].tag);
        }
        EXPECT_EQ(o->Faces[0].nT, -1);
        EXPECT_EQ(o->Faces[1].ref, 1);
        EXPECT_EQ(o->Faces[1].tag2, 1);
        EXPECT_EQ(o->Env, 1);
        EXPECT_EQ(o->Status, 3);
        EXPECT_EQ(o->Status2, 9);
        if (n == 2) {
            EXPECT_STREQ(o->KeyNames, "SCALE 2");
        }
        if (n == 3) {
            // Ten bytes cover the nine of the text and its terminator; a string comparison would
            // stop after "open".
            EXPECT_EQ(memcmp(o->KeyNames, "open\0shut\0", 10), 0);
        }
        o->Free();
        delete o;
    }
    // Any env word other than 1 reads as not set.
    bytes[20] = 2;
    WriteFile(Bank(2).c_str(), bytes);
    CObject3D* o = LoadBank(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Env, 0);
    o->Free();
    delete o;
    // An empty slot writes nothing; a missing file gives an empty slot.
    SaveBank(0);
    EXPECT_EQ(LoadBank(0), nullptr);
    EXPECT_EQ(LoadBank(4), nullptr);
}

// A damaged file gives an empty slot, never a partly filled object: the 8-byte file, every
// truncation, counts the file cannot hold, indices past the vertices, random damage.
TEST_F(Banks, DamagedFilesGiveEmptySlots) {
    // Text and keys together put every section in the file, 777 bytes in all.
    Bank_Object[1] = Box(2, "open\0shut", 9);
    SaveBank(1);
    const std::vector<char> good = ReadFile(Bank(1).c_str());
    WriteFile(Bank(1).c_str(), std::vector<char>(good.begin(), good.begin() + 8));
    EXPECT_EQ(LoadBank(1), nullptr);
    // Lengths run 0, 23, 46 and so on to 759, so the intact 777-byte file is never among them.
    for (size_t n = 0; n < good.size(); n += 23) {
        WriteFile(Bank(1).c_str(), std::vector<char>(good.begin(), good.begin() + n));
        EXPECT_EQ(LoadBank(1), nullptr) << n;
    }
    // Patches one 32-bit word in a fresh copy, so the cases don't add up. memcpy is needed because
    // offsets past the 9-byte text are not aligned.
    auto with = [&](size_t at, int32_t v) {
        std::vector<char> b = good;
        memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Offset of the first face record: 32 + 9 + 160 + 192 = 393.
    const size_t faces = 32 + 9 + 20 * 8 + 12 * 2 * 8;
    // The first seven cases change header words, the last three vertex indices. With 8 vertices
    // the highest valid index is 7, so 8 is the nearest bad one; the last case hits the third word
    // of face 11, the final record.
    for (const std::vector<char>& bad :
         {with(0, 0), with(0, -1), with(0, 1 << 30), with(4, 100000), with(8, 3), with(28, -5), with(28, 8),
          with(faces, 8), with(faces + 4, -1), with(faces + 32 * 11 + 8, 1 << 20)}) {
        WriteFile(Bank(1).c_str(), bad);
        EXPECT_EQ(LoadBank(1), nullptr);
    }
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(5);
    const int runs = KESTOMAR_SANITIZED ? 100 : 400;
    for (int run = 0; run < runs; run++) {
        std::vector<char> b = good;
        // Overwrites one to four bytes; about one file in four is then also cut short, possibly to
        // nothing.
        for (int k = 0, n = 1 + (int)(rng() % 4); k < n; k++) b[rng() % b.size()] = (char)rng();
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        WriteFile(Bank(1).c_str(), b);
        CObject3D* o = LoadBank(1);
        // Either outcome is accepted here, as damage to a coordinate, say, need not make the file
        // invalid.
        if (!o) continue;
        // A file that loads is whole: every face names vertices of the object.
        for (int f = 0; f < o->nFaces; f++) {
            // The unsigned casts catch negative indices too: -1 becomes a huge value and fails the
            // comparison.
            ASSERT_LT((unsigned)o->Faces[f].v0, (unsigned)o->nVertices);
            ASSERT_LT((unsigned)o->Faces[f].v2, (unsigned)o->nVertices);
        }
        o->Free();
        delete o;
    }
}

// A bank that cannot be written whole (a full disk) keeps the file written before, byte for byte,
// and leaves no temporary file beside it.
TEST_F(Banks, AFailedSaveKeepsTheOldBank) {
    Bank_Object[2] = Box(0, "SCALE 2", 7);
    SaveBank(2);
    const std::vector<char> before = ReadFile(Bank(2).c_str());
    ASSERT_EQ(before.size(), 32u + 7 + 20 * 8 + 32 * 12);
    // The slot is about to be overwritten, so the box must be released first.
    Bank_Object[2]->Free();
    delete Bank_Object[2];
    Bank_Object[2] = new CObject3D;
    Bank_Object[2]->Sphere(2, 24);  // some tens of KB: past the limit below
    testing::internal::CaptureStderr();
    {
        // The inner block ends the limit before the log is read back and the bank is saved again.
        FileSizeLimit full(4096);
        SaveBank(2);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("bank2.tmp"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(Bank(2).c_str()), before);
    // Eight vertices and the old text show that the box is still on disk, not the sphere.
    CObject3D* o = LoadBank(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nVertices, 8);
    EXPECT_STREQ(o->KeyNames, "SCALE 2");
    o->Free();
    delete o;
    // The bank itself ends in ".tmp" with nothing after it, so searching for ".tmp." matches only
    // leftovers with a further suffix.
    DIR* d = opendir(folder.path.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) EXPECT_EQ(std::string(e->d_name).find(".tmp."), std::string::npos) << e->d_name;
    if (d) closedir(d);
    // Without the limit the new bank is written.
    SaveBank(2);
    // A size above 4096 also proves that the earlier save really had to run into the limit.
    EXPECT_GT(ReadFile(Bank(2).c_str()).size(), 4096u);
}
