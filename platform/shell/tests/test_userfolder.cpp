// The copies of the bundle's data folders into the user data folder.
#include "platform/shell/userfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void setTime(const std::string& path, time_t seconds) {
    timeval t[2] = {{seconds, 0}, {seconds, 0}};
    utimes(path.c_str(), t);
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

TEST(UserFolder, CopyRules) {
    system("rm -rf bundle user && mkdir -p bundle/Edit/sub/deeper user");
    write("bundle/Edit/a.txt", "alpha");
    write("bundle/Edit/sub/b.txt", "beta");
    write("bundle/Edit/sub/deeper/c.txt", "");
    setTime("bundle/Edit/a.txt", 1000000);
    FilesCopiedFromBundle = 0;
    CopyDirectoryIfChanged("bundle", "user", "Edit");
    EXPECT_EQ(FilesCopiedFromBundle, 3);
    EXPECT_EQ(read("user/Edit/a.txt"), "alpha");
    EXPECT_EQ(read("user/Edit/sub/b.txt"), "beta");
    EXPECT_TRUE(exists("user/Edit/sub/deeper/c.txt"));
    struct stat st;
    ASSERT_EQ(stat("user/Edit", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Second start with nothing changed: nothing is copied.
    CopyDirectoryIfChanged("bundle", "user", "Edit");
    EXPECT_EQ(FilesCopiedFromBundle, 3);

    // A user file of the same size, newer than the bundle's, stays; one of another size is
    // replaced; one only in the user folder is left alone; a missing one comes back.
    write("user/Edit/a.txt", "ALPHA");
    setTime("user/Edit/a.txt", 2000000);
    write("user/Edit/sub/b.txt", "changed and longer");
    write("user/Edit/mine.txt", "user's");
    std::remove("user/Edit/sub/deeper/c.txt");
    CopyDirectoryIfChanged("bundle", "user", "Edit");
    EXPECT_EQ(FilesCopiedFromBundle, 5);
    EXPECT_EQ(read("user/Edit/a.txt"), "ALPHA");
    EXPECT_EQ(read("user/Edit/sub/b.txt"), "beta");
    EXPECT_EQ(read("user/Edit/mine.txt"), "user's");
    EXPECT_TRUE(exists("user/Edit/sub/deeper/c.txt"));

    // An older user copy of the same size is replaced.
    write("user/Edit/a.txt", "ALPHA");
    setTime("user/Edit/a.txt", 500000);
    CopyDirectoryIfChanged("bundle", "user", "Edit");
    EXPECT_EQ(read("user/Edit/a.txt"), "alpha");

    // A file of several megabytes (a typeface of the bundle) arrives whole, and no temporary file
    // is left beside it.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 2654435761u >> 13);
    write("bundle/Edit/big.ttf", big);
    CopyDirectoryIfChanged("bundle", "user", "Edit");
    EXPECT_TRUE(read("user/Edit/big.ttf") == big);
    EXPECT_FALSE(exists("user/Edit/big.ttf.copying"));
}

TEST(UserFolder, SkipsWhatIsNoFile) {
    system("rm -rf bundle user && mkdir -p bundle/Fonts user");
    write("bundle/Fonts/ok.txt", "ok");
    write("bundle/Fonts/locked.txt", "locked");
    chmod("bundle/Fonts/locked.txt", 0);
    symlink("..", "bundle/Fonts/loop");
    mkfifo("bundle/Fonts/pipe", 0600);
    testing::internal::CaptureStderr();
    CopyDirectoryIfChanged("bundle", "user", "Fonts");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read("user/Fonts/ok.txt"), "ok");
    EXPECT_FALSE(exists("user/Fonts/loop"));
    EXPECT_FALSE(exists("user/Fonts/pipe"));
    EXPECT_NE(err.find("loop' is neither a file nor a folder"), std::string::npos) << err;
    EXPECT_NE(err.find("pipe' is neither a file nor a folder"), std::string::npos) << err;
    if (getuid() != 0) {  // root reads every file
        EXPECT_FALSE(exists("user/Fonts/locked.txt"));
        EXPECT_NE(err.find("cannot read the bundle file"), std::string::npos) << err;
    }
    chmod("bundle/Fonts/locked.txt", 0600);

    // A missing source folder still makes the destination folder, and says so.
    testing::internal::CaptureStderr();
    CopyDirectoryIfChanged("bundle", "user", "Tutorials");
    err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(exists("user/Tutorials"));
    EXPECT_NE(err.find("cannot read the bundle folder"), std::string::npos);
}

TEST(UserFolder, LongPathsRefused) {
    std::string longName(1100, 'x');
    testing::internal::CaptureStderr();
    CopyDirectoryIfChanged("bundle", "user", longName.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("too long"), std::string::npos);
}

}  // namespace
