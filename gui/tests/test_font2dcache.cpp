// The generated rows kept in the user's cache folder: a second generation reads the row back, the
// same bytes as generating; a damaged or foreign record is generated again and written anew; other
// parameters keep a record of their own; a texture fill and a missing file keep nothing.
#include "gui/font2d.h"

#include "core/tests/tempfolder.h"
#include "core/usercache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

struct Row {
    std::vector<unsigned char> rgba;
    int32_t width = 0, height = 0;
    bool loaded = false;  // a face was loaded: the row was generated, not read back
};

// The script editor's parameters: outlines, a bold spread and a shadow.
void editorParameters(CFont2DGenerator& g, unsigned size) {
    g.setParams(1, 0xFFFFFF);
    g.setParams(8, 0x323232);
    g.setParams(2, size);
    g.setParams(11, 2);
    g.setParams(5, 2);
    g.setParams(6, 0x40004);
    g.setParams(13, 150);
}

Row row(bool cached, unsigned size = 12, const unsigned char* texture = nullptr, const char* path = MONO) {
    CFont2DGenerator g;
    g.init();
    editorParameters(g, size);
    if (texture) {
        g.texture = texture;
        g.setParams(12, 2 | 2 << 16);
    }
    unsigned char* p = cached ? g.generateCached(path) : (g.load(path) ? g.generate() : nullptr);
    Row r;
    r.loaded = g.face != nullptr;
    if (p) {
        r.rgba.assign(p, p + (size_t)g.bitmapWidth * g.bitmapHeight * 4);
        r.width = g.bitmapWidth;
        r.height = g.bitmapHeight;
    }
    std::free(p);
    return r;
}

std::vector<unsigned char> bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void put(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char*)b.data(), (std::streamsize)b.size());
}

std::vector<std::string> records(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().string());
    return names;
}

long long inode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_ino : -1LL;
}

// The cache folder pointed at a folder of the test's own while it lives.
struct CacheHome {
    TempFolder dir;
    std::string saved;
    bool had;
    CacheHome() : had(std::getenv("XDG_CACHE_HOME") != nullptr) {
        if (had) saved = std::getenv("XDG_CACHE_HOME");
        setenv("XDG_CACHE_HOME", dir.path.c_str(), 1);
    }
    ~CacheHome() {
        if (had) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }
    std::string folder() const { return dir / "kestomar"; }
};

}  // namespace

TEST(Font2DCache, ASecondGenerationReadsTheSameRowBack) {
    CacheHome home;
    const Row made = row(false);
    ASSERT_FALSE(made.rgba.empty());
    const Row first = row(true);
    EXPECT_TRUE(first.loaded);
    EXPECT_EQ(first.width, made.width);
    EXPECT_EQ(first.height, made.height);
    EXPECT_TRUE(first.rgba == made.rgba);
    const std::vector<std::string> kept = records(home.folder());
    ASSERT_EQ(kept.size(), 1u);
    const std::string record = kept[0];
    const std::vector<unsigned char> good = bytes(record);
    const size_t n = made.rgba.size();
    ASSERT_GT(good.size(), n + 16);
    EXPECT_TRUE(std::equal(made.rgba.begin(), made.rgba.end(), good.end() - (std::ptrdiff_t)n));

    const long long written = inode(record);
    const Row second = row(true);
    EXPECT_FALSE(second.loaded);
    EXPECT_EQ(second.width, made.width);
    EXPECT_EQ(second.height, made.height);
    EXPECT_TRUE(second.rgba == made.rgba);
    EXPECT_EQ(inode(record), written);

    // A whole record of other pixels is what comes back: the row is read, not generated.
    {
        std::vector<unsigned char> other = good;
        const size_t pixels = other.size() - n;
        for (size_t i = pixels; i < other.size(); i += 4) other[i + 3] ^= 0x55;
        CachePut64(&other[pixels - 8], CacheHash(&other[pixels], n));
        put(record, other);
        const Row read = row(true);
        EXPECT_FALSE(read.loaded);
        EXPECT_TRUE(std::equal(read.rgba.begin(), read.rgba.end(), other.begin() + (std::ptrdiff_t)pixels));
    }

    // A damaged or foreign record is generated again and written anew.
    enum Change { FLIP, CUT, GROW };
    struct Damage {
        const char* what;
        size_t at;  // the byte flipped, or the length cut to
        Change change;
    } damages[] = {{"a pixel", good.size() - n / 2, FLIP},
                   {"cut short", good.size() - 1, CUT},
                   {"one byte longer", 0, GROW},
                   {"another version", 4, FLIP},
                   {"another generator", 8 + 8 + 8 + 4 * 19 + 3, FLIP},
                   {"the width", good.size() - n - 16, FLIP}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<unsigned char> b = good;
        if (d.change == CUT) b.resize(d.at);
        else if (d.change == GROW) b.push_back(0);
        else b[d.at] ^= 1;
        put(record, b);
        const Row again = row(true);
        EXPECT_TRUE(again.loaded);
        EXPECT_TRUE(again.rgba == made.rgba);
        EXPECT_TRUE(bytes(record) == good);
    }
    EXPECT_EQ(records(home.folder()).size(), 1u);
}

TEST(Font2DCache, OtherParametersKeepTheirOwnRecordAndFillsNone) {
    CacheHome home;
    const Row small = row(true, 12), large = row(true, 16);
    ASSERT_FALSE(small.rgba.empty());
    ASSERT_FALSE(large.rgba.empty());
    EXPECT_NE(small.height, large.height);
    EXPECT_EQ(records(home.folder()).size(), 2u);
    EXPECT_TRUE(row(true, 12).rgba == small.rgba);
    EXPECT_TRUE(row(true, 16).rgba == large.rgba);

    // A texture fill is generated each time and kept nowhere.
    const unsigned char fill[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255};
    const Row filled = row(true, 12, fill), plain = row(false, 12, fill);
    EXPECT_TRUE(filled.loaded);
    EXPECT_TRUE(filled.rgba == plain.rgba);
    EXPECT_FALSE(filled.rgba == small.rgba);
    EXPECT_EQ(records(home.folder()).size(), 2u);

    // A missing file: refused as a load, nothing kept.
    CFont2DGenerator g;
    g.init();
    EXPECT_EQ(g.generateCached((home.dir / "none.ttf").c_str()), nullptr);
    EXPECT_NE(std::strstr(g.error, "FreeType cannot open"), nullptr) << g.error;
    EXPECT_EQ(records(home.folder()).size(), 2u);
}
