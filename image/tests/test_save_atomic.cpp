// Every file writer replaces its file whole or not at all: on a full disk (simulated with a file
// size limit, as a small file system gives) the old file stays, no temporary file is left
// beside it, and the reason is logged.
#include "core/tests/filesize.h"
#include "image/jpeg.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "image/tga.h"
#include "image/tiff.h"
#include "image/tests/image_test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <string>

namespace {

struct Saver { const char* name; const char* file; void (*save)(const char*, IMAGE_DATAS*); };

const Saver savers[] = {
    {"SAVE_PNG", "atomic.png", [](const char* p, IMAGE_DATAS* im) { SAVE_PNG(p, im, 0); }},
    {"QUICKSAVE_PNG", "atomic_quick.png", [](const char* p, IMAGE_DATAS* im) { QUICKSAVE_PNG(p, im, 0); }},
    {"SAVE_TGA", "atomic.tga", SAVE_TGA},
    {"SAVE_JPEG", "atomic.jpg", SAVE_JPEG},
    {"SAVE_TIFF", "atomic.tif", SAVE_TIFF},
    {"SAVE_JPEG2000", "atomic.jp2", [](const char* p, IMAGE_DATAS* im) { SAVE_JPEG2000(p, im, 100); }},
};

// Names in the current folder that start with prefix.
std::vector<std::string> files_starting(const std::string& prefix)
{
    std::vector<std::string> out;
    DIR* d = opendir(".");
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    if (d) closedir(d);
    return out;
}

TEST(SaveAtomic, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    auto small = test_picture(4, 4, true);
    auto big = test_picture(300, 200, true);  // noise: well over the limit in every format
    for (const Saver& s : savers) {
        SCOPED_TRACE(s.name);
        IMAGE_DATAS old{small.data(), 4, 4, 1, 0};
        s.save(s.file, &old);
        const auto before = read_file(s.file);
        ASSERT_FALSE(before.empty());
        ASSERT_LT(before.size(), 4000u);

        IMAGE_DATAS im{big.data(), 300, 200, 1, 0};
        testing::internal::CaptureStderr();
        {
            FileSizeLimit full(8000);
            s.save(s.file, &im);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(s.file), before);
        EXPECT_EQ(files_starting(std::string(s.file) + "."), std::vector<std::string>{});
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_NOT_WRITTEN);
        EXPECT_NE(log.find(std::string("could not write '") + s.file + "'"), std::string::npos) << log;
        EXPECT_NE(log.find("old file is kept"), std::string::npos) << log;

        // with room, the new image replaces the old one
        IMAGE_ClearReport();
        s.save(s.file, &im);
        EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_FINE) << IMAGE_LastReport().text;
        EXPECT_GT(read_file(s.file).size(), before.size());
        EXPECT_EQ(files_starting(std::string(s.file) + "."), std::vector<std::string>{});
    }
}

TEST(SaveAtomic, PermissionsAndSpecialFilesAreKept)
{
    auto pic = test_picture(8, 8, false);
    IMAGE_DATAS im{pic.data(), 8, 8, 0, 0};
    SAVE_PNG("atomic_mode.png", &im, 0);
    chmod("atomic_mode.png", 0640);
    SAVE_PNG("atomic_mode.png", &im, 1);
    struct stat st;
    ASSERT_EQ(stat("atomic_mode.png", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // a device is written in place, never replaced by a regular file
    SAVE_TGA("/dev/null", &im);
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // through a symbolic link the file it names is replaced and the link stays
    symlink("atomic_mode.png", "atomic_link.png");
    SAVE_PNG("atomic_link.png", &im, 2);
    struct stat lst;
    ASSERT_EQ(lstat("atomic_link.png", &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    // a folder that does not exist: nothing written, the reason said
    testing::internal::CaptureStderr();
    SAVE_JPEG("no_such_folder/atomic.jpg", &im);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create a file beside it"), std::string::npos);
    EXPECT_EQ(IMAGE_LastReport().kind, IMAGE_NOT_WRITTEN);
}

// A save killed midway leaves its temporary file (NAME.PID.N.tmp); a later save of the same
// file removes those of processes that are gone (25 killed saves of a large scene left 1.7 GB),
// and leaves those of live processes and of other files alone.
TEST(SaveAtomic, StaleTemporaryFilesOfTheSameFileAreRemoved)
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);  // its process id now names no process
    const std::string gone = std::to_string(child), live = std::to_string(getppid());
    const std::vector<std::string> stale = {"stale.bin." + gone + ".0.tmp", "stale.bin." + gone + ".17.tmp"};
    const std::vector<std::string> kept = {"stale.bin." + live + ".3.tmp", "other.bin." + gone + ".0.tmp",
                                           "stale.bin." + gone + ".tmp", "stale.bin.x" + gone + ".0.tmp",
                                           "stale.bin." + gone + ".0.tmp.keep"};
    for (const auto& n : stale) ASSERT_TRUE(IMAGE_WriteBytesAtomic(n.c_str(), "test", "x", 1));
    for (const auto& n : kept) ASSERT_TRUE(IMAGE_WriteBytesAtomic(n.c_str(), "test", "x", 1));
    ASSERT_TRUE(IMAGE_WriteBytesAtomic("stale.bin", "test", "new", 3));
    EXPECT_EQ(read_file("stale.bin").size(), 3u);
    struct stat st;
    for (const auto& n : stale) EXPECT_NE(stat(n.c_str(), &st), 0) << n;
    for (const auto& n : kept) EXPECT_EQ(stat(n.c_str(), &st), 0) << n;
    for (const auto& n : kept) std::remove(n.c_str());
}

}  // namespace
