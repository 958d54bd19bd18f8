/*
 * Checks that a mesh stored away by sleep, pack or sleepLater comes back from awake with the same
 * geometry, whether its image went to a memory block (Block) or to a numbered file (TempId). The
 * store in use hangs on process-wide state, the protocol switch and the folder string: the TEST_F
 * cases turn both on in SetUp and off in TearDown, so the plain TEST cases store in memory. The
 * usual path is to store an object, look at the result and the fields, wake it, and compare it
 * with an untouched twin. Where the stored image is damaged, the object must stay asleep and keep
 * its store.
 */
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "mesh/tests/mesh_fixtures.h"

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Runs the test body with the temporary-file store on, in a fresh folder of the build tree.
class TemporaryFiles : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        dir = std::string("sleep_tmp_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(dir.c_str(), 0700);
        std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK, sizeof TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK,
                      "%s/", dir.c_str());
        InitTemporaryFilesProtocol();
    }
    // Emptying the string as well as freeing the protocol gives the next test the state
    // ProtocolSwitch expects on entry. One test has already freed the protocol by then, so a
    // second free must do no harm.
    void TearDown() override {
        FreeTemporaryFilesProtocol();
        TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[0] = 0;
    }
    // Rebuilds the name the store gives to file number n, such as file_3.temp for 3; the two must
    // stay in step.
    std::string file(int n) { return dir + "/file_" + std::to_string(n) + ".temp"; }
};

// Coordinates are compared exactly, since storing must lose nothing. The counts are asserted first
// because the loops index both objects by a's counts; a failed assertion leaves only this helper,
// and the calling test goes on.
void expect_same_geometry(CObject3D* a, CObject3D* b) {
    ASSERT_EQ(a->nVertices, b->nVertices);
    ASSERT_EQ(a->nFaces, b->nFaces);
    for (int i = 0; i < a->nVertices; i++) {
        EXPECT_EQ(a->Vertices[i].Stok.x, b->Vertices[i].Stok.x);
        EXPECT_EQ(a->Vertices[i].Stok.y, b->Vertices[i].Stok.y);
        EXPECT_EQ(a->Vertices[i].Stok.z, b->Vertices[i].Stok.z);
    }
    for (int i = 0; i < a->nFaces; i++) {
        EXPECT_EQ(a->Faces[i].v0, b->Faces[i].v0);
        EXPECT_EQ(a->Faces[i].v2, b->Faces[i].v2);
        // Waking makes new arrays, so the vertex pointers in the faces must be set again from the
        // indices; one kept from before the sleep would fail here.
        EXPECT_EQ(a->Faces[i].p1, &a->Vertices[a->Faces[i].v1]);
    }
}

}  // namespace

// The protocol is on only while it is initialised and the folder string is set. The string is
// looked at on each query, so it may be set after Init.
TEST(Sleep, ProtocolSwitch) {
    EXPECT_FALSE(TemporaryFilesProtocol());
    InitTemporaryFilesProtocol();
    EXPECT_FALSE(TemporaryFilesProtocol());  // no folder yet
    std::strcpy(TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK, "./");
    EXPECT_TRUE(TemporaryFilesProtocol());
    FreeTemporaryFilesProtocol();
    EXPECT_FALSE(TemporaryFilesProtocol());
    TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[0] = 0;
}

TEST(Sleep, NoFacesNothingDone) {
    CObject3D o;
    o.Init(3, 0);
    // Zero means nothing was stored: without faces the object stays live and keeps its vertices.
    EXPECT_EQ(o.sleep(), 0);
    EXPECT_EQ(o.Asleep, 0);
    EXPECT_NE(o.Vertices, nullptr);
    o.Free();
}

TEST(Sleep, MemoryBlockPackAndSleep) {
    CObject3D* ref = fixtures::cube();
    CObject3D* a = fixtures::cube();
    CObject3D* b = fixtures::cube();
    std::strcpy(a->Name, "packed");
    // 12 + 436 + 512 + 1008 = 1968 bytes, the last two terms being the cube's 8 vertices and 12
    // faces. The block puts 8 bytes in front, so pack returns 1976.
    const int image = 12 + 436 + 8 * 64 + 12 * 84;
    EXPECT_EQ(a->pack(), image + 8);
    EXPECT_EQ(a->Asleep, 1);
    EXPECT_EQ(a->Vertices, nullptr);
    ASSERT_NE(a->Block, nullptr);
    int32_t head[2];
    std::memcpy(head, a->Block, 8);
    // The first header word is -1 for an image stored as it is, and the packed byte count for a
    // compressed one; the second is the unpacked size in both cases.
    EXPECT_EQ(head[0], -1);
    EXPECT_EQ(head[1], image);
    EXPECT_EQ(a->pack(), -1);  // already stored

    int slept = b->sleep();
    ASSERT_GT(slept, 8);
    std::memcpy(head, b->Block, 8);
    EXPECT_EQ(slept, head[0] + 8);
    EXPECT_EQ(head[1], image);
    EXPECT_LT(slept, image + 8);

    // A good wake from a block returns -1, just as a refused one does, so success has to be read
    // from Asleep and Block.
    EXPECT_EQ(a->awake(), -1);
    EXPECT_EQ(a->Asleep, 0);
    EXPECT_EQ(a->Block, nullptr);
    EXPECT_STREQ(a->Name, "packed");
    expect_same_geometry(a, ref);
    EXPECT_EQ(b->awake(), -1);
    expect_same_geometry(b, ref);
    EXPECT_EQ(b->awake(), 0);  // the second call does nothing
    expect_same_geometry(b, ref);
    fixtures::destroy(a);
    fixtures::destroy(b);
    fixtures::destroy(ref);
}

// Waking gives back Child and SubObject but not Child3, so code that needs Child3 after a sleep
// has to attach it again.
TEST(Sleep, AttachedObjectsComeBackExceptChild3) {
    CObject3D* o = fixtures::cube();
    o->Child = fixtures::tetrahedron();
    o->Child3 = fixtures::tetrahedron();
    o->SubObject = fixtures::seam();
    ASSERT_GT(o->sleep(), 0);
    EXPECT_EQ(o->Child, nullptr);
    EXPECT_EQ(o->Child3, nullptr);
    o->awake();
    ASSERT_NE(o->Child, nullptr);
    EXPECT_EQ(o->Child->nFaces, 4);
    EXPECT_EQ(o->Child2, nullptr);
    EXPECT_EQ(o->Child3, nullptr);
    ASSERT_NE(o->SubObject, nullptr);
    EXPECT_EQ(o->SubObject->nVertices, 6);
    fixtures::destroy(o);
}

TEST(Sleep, ADamagedBlockLeavesTheObjectAsleepWithItsBlock) {
    CObject3D* o = fixtures::cube();
    ASSERT_GT(o->pack(), 0);
    // Damage a face index inside the image: the record check refuses it.
    char* block = static_cast<char*>(o->Block);
    int32_t bad = 99;
    // Offset 8 + 12 + 436 + 512 = 968 is the start of the first face record. The cube's indices
    // run from 0 to 7, so 99 is out of range. The object was stored with pack because its image is
    // uncompressed and can be altered in place.
    std::memcpy(block + 8 + 12 + 436 + 8 * 64, &bad, 4);
    void* kept = o->Block;
    EXPECT_EQ(o->awake(), -1);
    EXPECT_EQ(o->Asleep, 1);
    EXPECT_EQ(o->Block, kept);
    EXPECT_EQ(o->Vertices, nullptr);
    fixtures::destroy(o);
}

TEST_F(TemporaryFiles, FilesAreNumberedAndRemovedOnWaking) {
    CObject3D* ref = fixtures::cube();
    CObject3D* a = fixtures::cube();
    CObject3D* b = fixtures::tetrahedron();
    const int image = 12 + 436 + 8 * 64 + 12 * 84;
    // Sizes in the file store have no 8-byte header, and sleep returns the same full image size as
    // pack: 1968 for the cube, 1040 for the tetrahedron.
    EXPECT_EQ(a->sleep(), image);
    EXPECT_EQ(b->pack(), 12 + 436 + 4 * 64 + 4 * 84);
    // Numbers run on from wherever earlier runs of the protocol left them.
    const int first = a->TempId;
    EXPECT_GE(first, 0);
    EXPECT_EQ(b->TempId, first + 1);
    EXPECT_TRUE(exists(file(first)));
    EXPECT_TRUE(exists(file(first + 1)));
    EXPECT_EQ(a->Vertices, nullptr);
    EXPECT_EQ(a->sleep(), 0);   // no faces left to sleep
    EXPECT_EQ(a->pack(), -1);   // already stored
    a->awake();
    EXPECT_FALSE(exists(file(first)));
    EXPECT_TRUE(exists(file(first + 1)));
    EXPECT_EQ(a->TempId, -1);
    expect_same_geometry(a, ref);
    b->awake();
    EXPECT_FALSE(exists(file(first + 1)));
    EXPECT_EQ(b->nFaces, 4);
    fixtures::destroy(a);
    fixtures::destroy(b);
    fixtures::destroy(ref);
}

TEST_F(TemporaryFiles, AnUnwritableFolderKeepsTheObjectLive) {
    // This folder is never created, so the file cannot be opened. A failed sleep must leave the
    // object with its arrays and no file number; awake then finds nothing to do and returns 0.
    std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK, sizeof TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK,
                  "%s/missing/", dir.c_str());
    CObject3D* o = fixtures::cube();
    EXPECT_EQ(o->sleep(), -1);
    EXPECT_EQ(o->Asleep, 0);
    EXPECT_EQ(o->TempId, -1);
    ASSERT_NE(o->Vertices, nullptr);
    EXPECT_EQ(o->nFaces, 12);
    EXPECT_EQ(o->awake(), 0);
    fixtures::destroy(o);
}

TEST_F(TemporaryFiles, ADamagedFileIsKeptAndTheWakeCanBeRetried) {
    CObject3D* ref = fixtures::cube();
    CObject3D* o = fixtures::cube();
    ASSERT_GT(o->sleep(), 0);
    // Built while TempId is still known, since a successful wake sets it back to -1.
    std::string path = file(o->TempId);
    // Cut the file short.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Large enough for the cube's 1968-byte image in one read; the same bytes later restore the
    // file.
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(buf, 1, n / 2, f);
    std::fclose(f);
    EXPECT_EQ(o->awake(), -1);
    EXPECT_EQ(o->Asleep, 1);
    // Keeping the number and the file after a failed wake is what lets the later awake find the
    // restored data.
    EXPECT_GE(o->TempId, 0);
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(o->Vertices, nullptr);
    // Restored, the same file wakes the object.
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(buf, 1, n, f);
    std::fclose(f);
    o->awake();
    EXPECT_EQ(o->Asleep, 0);
    expect_same_geometry(o, ref);
    EXPECT_FALSE(exists(path));
    fixtures::destroy(o);
    fixtures::destroy(ref);
}

TEST_F(TemporaryFiles, AMissingFileIsAFailedWake) {
    CObject3D* o = fixtures::cube();
    ASSERT_GT(o->sleep(), 0);
    std::remove(file(o->TempId).c_str());
    EXPECT_EQ(o->awake(), -1);
    EXPECT_EQ(o->Vertices, nullptr);
    fixtures::destroy(o);
}

TEST_F(TemporaryFiles, AnObjectStoredInTheOtherStoreIsNeitherStoredAgainNorLost) {
    CObject3D* ref = fixtures::cube();
    CObject3D* o = fixtures::cube();
    // The folder string stays set, so freeing and initialising the protocol is enough to change
    // stores.
    FreeTemporaryFilesProtocol();
    ASSERT_GT(o->pack(), 0);  // into a memory block
    InitTemporaryFilesProtocol();
    EXPECT_EQ(o->pack(), -1);   // already stored: no empty image over the real one
    EXPECT_NE(o->Block, nullptr);
    EXPECT_EQ(o->TempId, -1);
    EXPECT_EQ(o->awake(), -1);  // the file store holds nothing for it
    EXPECT_EQ(o->Asleep, 1);
    FreeTemporaryFilesProtocol();
    o->awake();
    EXPECT_EQ(o->Asleep, 0);
    expect_same_geometry(o, ref);
    fixtures::destroy(o);
    fixtures::destroy(ref);
}

// A file number stays taken while an object holds it, also across a restart of the protocol: a
// later sleep never overwrites the file of an object that has not woken.
TEST_F(TemporaryFiles, NumbersAreNotReusedAfterTheProtocolRestarts) {
    CObject3D* refA = fixtures::cube();
    CObject3D* refB = fixtures::tetrahedron();
    CObject3D* a = fixtures::cube();
    CObject3D* b = fixtures::tetrahedron();
    ASSERT_GT(a->sleep(), 0);
    // Object a sleeps on through the restart. If b were given a's number, its tetrahedron would
    // replace the cube, and a would wake with 4 faces instead of 12.
    FreeTemporaryFilesProtocol();
    InitTemporaryFilesProtocol();
    ASSERT_GT(b->sleep(), 0);
    EXPECT_NE(a->TempId, b->TempId);
    a->awake();
    b->awake();
    expect_same_geometry(a, refA);
    expect_same_geometry(b, refB);
    for (CObject3D* o : {a, b, refA, refB}) fixtures::destroy(o);
}

// Two processes sharing the folder: the second one to sleep an object with the same next number
// takes another file instead of overwriting the first one's.
TEST_F(TemporaryFiles, TwoProcessesNeverShareAFile) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child starts with a copy of the parent's numbering state, so both processes would go for
    // the same next number.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CObject3D* t = fixtures::tetrahedron();
        int id = t->sleep() > 0 ? t->TempId : -1;
        ssize_t w = write(fds[1], &id, sizeof id);
        // Leaves without the fixture's TearDown or the exit handlers, so output buffered by the
        // parent is not written twice. The child's object never wakes, which keeps its file for
        // the parent to check.
        _exit(w == (ssize_t)sizeof id ? 0 : 1);
    }
    int childId = -1;
    ASSERT_EQ(read(fds[0], &childId, sizeof childId), (ssize_t)sizeof childId);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    close(fds[1]);
    ASSERT_GE(childId, 0);
    struct stat before;
    ASSERT_EQ(stat(file(childId).c_str(), &before), 0);

    CObject3D* ref = fixtures::cube();
    CObject3D* o = fixtures::cube();
    ASSERT_GT(o->sleep(), 0);
    EXPECT_NE(o->TempId, childId);
    // The size tells whose image is in the file: 1040 bytes for a tetrahedron, 1968 for a cube.
    struct stat after;
    ASSERT_EQ(stat(file(childId).c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);  // the other process's tetrahedron is still there
    o->awake();
    expect_same_geometry(o, ref);
    std::remove(file(childId).c_str());
    fixtures::destroy(o);
    fixtures::destroy(ref);
}

// sleepLater: the same image as sleep() once packed, the same object woken whether the packing
// was stopped, waited for or never begun, and released while it runs.
TEST(Sleep, LaterPackingWakesTheSameObject) {
    CObject3D* ref = fixtures::cube();
    CObject3D* slept = fixtures::cube();
    const int packed = slept->sleep();
    ASSERT_GT(packed, 8);
    const int image = 12 + 436 + 8 * 64 + 12 * 84;
    EXPECT_EQ(ref->storedSize(), image - 12);

    CObject3D* a = fixtures::cube();
    // The result is the unpacked size with its header, 1976, not the compressed size that sleep
    // returns.
    EXPECT_EQ(a->sleepLater(), image + 8);
    EXPECT_EQ(a->Asleep, 1);
    EXPECT_EQ(a->Vertices, nullptr);
    // With false the packing is carried to its end, so Block then holds the compressed image.
    a->settlePacking(false);
    EXPECT_EQ(a->Packing, nullptr);
    ASSERT_NE(a->Block, nullptr);
    EXPECT_EQ(std::memcmp(a->Block, slept->Block, (size_t)packed), 0);  // the very bytes of sleep()
    EXPECT_EQ(a->awake(), -1);
    expect_same_geometry(a, ref);

    // Woken at once (the packing stopped or not begun), and many slept then released at once.
    CObject3D* b = fixtures::cube();
    EXPECT_EQ(b->sleepLater(), image + 8);
    EXPECT_EQ(b->awake(), -1);
    EXPECT_EQ(b->Asleep, 0);
    EXPECT_EQ(b->Packing, nullptr);
    EXPECT_EQ(b->Block, nullptr);
    expect_same_geometry(b, ref);
    std::vector<CObject3D*> many;
    // With forty packings asked for in a row, some are likely to be unfinished when their objects
    // are destroyed; releasing an object must settle its packing first.
    for (int i = 0; i < 40; i++) {
        many.push_back(fixtures::cube());
        many.back()->sleepLater();
    }
    for (CObject3D* o : many) fixtures::destroy(o);

    CObject3D none;
    none.Init(3, 0);
    EXPECT_EQ(none.sleepLater(), 0);
    EXPECT_EQ(none.Asleep, 0);
    none.Free();
    for (CObject3D* o : {ref, slept, a, b}) fixtures::destroy(o);
}

TEST_F(TemporaryFiles, LaterSleepGoesToTheFile) {
    CObject3D* o = fixtures::cube();
    // With the file store on nothing is put off: the file exists when the call returns, and the
    // size has no block header.
    EXPECT_EQ(o->sleepLater(), 12 + 436 + 8 * 64 + 12 * 84);
    EXPECT_GE(o->TempId, 0);
    EXPECT_EQ(o->Packing, nullptr);
    EXPECT_TRUE(exists(file(o->TempId)));
    o->awake();
    EXPECT_EQ(o->nFaces, 12);
    fixtures::destroy(o);
}
