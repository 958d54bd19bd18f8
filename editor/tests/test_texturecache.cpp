// The texture cache clearing: the reported size in Mo and Go at its edges, sub-folders and links
// kept, the current folder unchanged, an empty or missing cache folder.
#include "core/messages.h"
#include "editor/texturecache.h"
#include "scene/textureloader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace texturecache_test {

// A plain function pointer such as POK_INFO carries no context, so captured messages go to a
// namespace-scope list; SetUp empties it so that no test sees another's.
std::vector<std::string> shown;
void capture(const char* text) { shown.push_back(text); }

struct TextureCache : ::testing::Test {
    std::string root, cache;
    char savedPath[sizeof TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES] = {};
    void (*savedInfo)(const char*) = nullptr;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestomar-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The trailing slash matters: the tests build paths by appending the file name directly to
        // cache.
        cache = root + "/RAW/";
        ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
        // The whole buffer is saved before it is overwritten, because the path is a global that
        // outlives the test.
        std::memcpy(savedPath, TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof savedPath);
        std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES,
                      "%s", cache.c_str());
        savedInfo = POK_INFO;
        POK_INFO = capture;
        shown.clear();
    }
    void TearDown() override {
        POK_INFO = savedInfo;
        std::memcpy(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, savedPath, sizeof savedPath);
        // rm removes a symbolic link itself and does not follow it; the quotes keep the path one
        // shell word.
        std::system(("rm -rf '" + root + "'").c_str());
    }
    // A sparse file of `size` bytes (no disk blocks).
    static void File(const std::string& path, off_t size) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << path;
        // Setting the length without writing data lets a case use 1.5 GB files cheaply. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }
    static bool Exists(const std::string& path) {
        struct stat st;
        // lstat looks at the link itself, so a link counts as present whatever its target.
        return lstat(path.c_str(), &st) == 0;
    }
};

TEST_F(TextureCache, ReportsTheSizeInMoOrGo) {
    // One Mo is 1048576 bytes: 3000 bytes give 0.00286, shown as 0.003, and 3 * 2^29 bytes are
    // 1536 Mo, shown as 1.500 Go.
    const struct {
        std::vector<off_t> files;
        const char* message;
    } cases[] = {
        {{}, "Texture cache of 0.000 Mo deleted."},
        {{1000, 2000}, "Texture cache of 0.003 Mo deleted."},
        {{off_t(1) << 29, off_t(1) << 29}, "Texture cache of 1024.000 Mo deleted."},  // m = 1024: still Mo
        {{off_t(3) << 29}, "Texture cache of 1.500 Go deleted."},
    };
    // The cases share one folder and run in order, so each also checks that the total restarts: a
    // carried-over 1 Go would turn the last message into 2.500 Go.
    for (const auto& c : cases) {
        for (size_t k = 0; k < c.files.size(); k++) File(cache + "t" + std::to_string(k) + ".raw", c.files[k]);
        shown.clear();
        ClearTextureCache();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.message);
        for (size_t k = 0; k < c.files.size(); k++) EXPECT_FALSE(Exists(cache + "t" + std::to_string(k) + ".raw"));
    }
}

TEST_F(TextureCache, SubFoldersAndLinksStayAndTheCurrentFolderKeeps) {
    ASSERT_EQ(mkdir((cache + "sub").c_str(), 0700), 0);
    // Sizes are chosen to show in the message if counted by mistake: 5000 more bytes would read
    // 1.005 Mo, 7000 more 1.007 Mo.
    File(cache + "sub/kept.raw", 5000);
    File(root + "/outside.raw", 7000);
    ASSERT_EQ(symlink((root + "/outside.raw").c_str(), (cache + "link.raw").c_str()), 0);
    File(cache + "gone.raw", 1048576);
    char before[PATH_MAX], after[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ClearTextureCache();
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Texture cache of 1.000 Mo deleted.");
    EXPECT_EQ(sizecleartexturecache, 1048576);
    EXPECT_FALSE(Exists(cache + "gone.raw"));
    EXPECT_TRUE(Exists(cache + "sub/kept.raw"));
    EXPECT_TRUE(Exists(cache + "link.raw"));  // a link is not opened, so neither counted nor deleted
    EXPECT_TRUE(Exists(root + "/outside.raw"));
}

TEST_F(TextureCache, NoCacheOrAFolderThatCannotBeRead) {
    // An empty path gives no message at all, unlike the missing folder below, which reports a size
    // of zero.
    TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] = 0;
    ClearTextureCache();
    EXPECT_TRUE(shown.empty());
    std::snprintf(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, sizeof TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES,
                  "%s/missing/", root.c_str());
    ClearTextureCache();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Texture cache of 0.000 Mo deleted.");
    // One file by path: counted and deleted; a folder by path: neither.
    File(root + "/one.raw", 300);
    // Starting from 10 shows that ProcessDeletion adds to the running total and does not set it:
    // 10 + 300 = 310.
    sizecleartexturecache = 10;
    // The temporary string lives until the end of the full statement, so the pointer stays valid
    // during the call.
    ProcessDeletion(const_cast<char*>((root + "/one.raw").c_str()));
    EXPECT_EQ(sizecleartexturecache, 310);
    EXPECT_FALSE(Exists(root + "/one.raw"));
    ProcessDeletion(const_cast<char*>(cache.c_str()));
    EXPECT_EQ(sizecleartexturecache, 310);
    EXPECT_TRUE(Exists(cache));
}

}  // namespace texturecache_test
