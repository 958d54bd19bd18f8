#include "core/usercache.h"

#include "core/tests/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The cache folder pointed at a test folder of its own while the test runs.
struct CacheFolder {
    TempFolder dir;
    std::string saved;
    bool had;
    CacheFolder() {
        const char* s = std::getenv("XDG_CACHE_HOME");
        had = s != nullptr;
        if (had) saved = s;
        setenv("XDG_CACHE_HOME", dir.path.c_str(), 1);
    }
    ~CacheFolder() {
        if (had) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }
    std::string record(const char* name) const { return dir / ("kestomar/" + std::string(name)); }
};

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<char>& b) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(b.data(), (std::streamsize)b.size());
}

const unsigned char KEY[6] = {'T', 'E', 'S', 'T', 1, 2};

// A record's pixels mapped in place read as the copy does; a write into them stays the process's
// own; a record of another key, cut short, grown, or with a pixel changed maps to nothing.
TEST(UserCache, ARecordMappedInPlaceReadsAsItsCopy) {
    CacheFolder cache;
    const int w = 300, h = 7;  // more than a page, not a whole number of pages
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < rgba.size(); i++) rgba[i] = (unsigned char)(i * 7 + i / 251);
    WriteCachedPicture("pixels.rgba", KEY, sizeof KEY, rgba.data(), w, h);
    const std::vector<char> file = bytesOf(cache.record("pixels.rgba"));
    ASSERT_EQ(file.size(), sizeof KEY + 16 + rgba.size());

    int32_t cw = 0, ch = 0;
    unsigned char* copy = ReadCachedPicture("pixels.rgba", KEY, sizeof KEY, w, h, &cw, &ch);
    ASSERT_NE(copy, nullptr);
    int32_t mw = 0, mh = 0;
    unsigned char* mapped = MapCachedPicture("pixels.rgba", KEY, sizeof KEY, w, h, &mw, &mh);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mw, w);
    EXPECT_EQ(mh, h);
    EXPECT_EQ(std::memcmp(mapped, rgba.data(), rgba.size()), 0);
    EXPECT_EQ(std::memcmp(mapped, copy, rgba.size()), 0);
    mapped[0] ^= 0xff;
    mapped[rgba.size() - 1] ^= 0xff;
    EXPECT_EQ(bytesOf(cache.record("pixels.rgba")), file);
    FreeCachedPicture(mapped);
    FreeCachedPicture(copy);  // a copy is freed as free does
    FreeCachedPicture(nullptr);

    // Larger than the bounds, another key.
    EXPECT_EQ(MapCachedPicture("pixels.rgba", KEY, sizeof KEY, w - 1, h, &mw, &mh), nullptr);
    const unsigned char other[6] = {'T', 'E', 'S', 'T', 1, 3};
    EXPECT_EQ(MapCachedPicture("pixels.rgba", other, sizeof other, w, h, &mw, &mh), nullptr);
    struct Damage {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Damage> damages = {{"cut short", file}, {"grown", file}, {"a pixel", file}};
    damages[0].bytes.pop_back();
    damages[1].bytes.push_back(0);
    damages[2].bytes[sizeof KEY + 16 + rgba.size() / 2] ^= 1;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        writeBytes(cache.record("pixels.rgba"), d.bytes);
        mw = mh = -1;
        EXPECT_EQ(MapCachedPicture("pixels.rgba", KEY, sizeof KEY, w, h, &mw, &mh), nullptr);
        EXPECT_EQ(mw, -1);
        EXPECT_EQ(mh, -1);
    }
    EXPECT_EQ(MapCachedPicture("none.rgba", KEY, sizeof KEY, w, h, &mw, &mh), nullptr);
    EXPECT_EQ(MapCachedPicture("../pixels.rgba", KEY, sizeof KEY, w, h, &mw, &mh), nullptr);
}

// A record replaced while its pixels are mapped (the writer's rename) leaves the mapped pixels
// as they were.
TEST(UserCache, AMappedRecordStaysWholeWhenReplaced) {
    CacheFolder cache;
    const int w = 64, h = 64;
    std::vector<unsigned char> a((size_t)w * h * 4, 10), b((size_t)w * h * 4, 20);
    WriteCachedPicture("kept.rgba", KEY, sizeof KEY, a.data(), w, h);
    int32_t mw = 0, mh = 0;
    unsigned char* mapped = MapCachedPicture("kept.rgba", KEY, sizeof KEY, w, h, &mw, &mh);
    ASSERT_NE(mapped, nullptr);
    WriteCachedPicture("kept.rgba", KEY, sizeof KEY, b.data(), w, h);
    EXPECT_EQ(std::memcmp(mapped, a.data(), a.size()), 0);
    unsigned char* again = MapCachedPicture("kept.rgba", KEY, sizeof KEY, w, h, &mw, &mh);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(again, b.data(), b.size()), 0);
    FreeCachedPicture(mapped);
    FreeCachedPicture(again);
}

}  // namespace
