#pragma once
// The known pictures of the jpeg_, tiff_, gif_ and jp2_ fixtures (see data/make-fixtures-b.sh),
// and small helpers of the JPEG, TIFF, GIF and JPEG 2000 tests.
#include "image/tests/image_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace pattern {

const int W = 6, H = 5;

inline unsigned char r(int x, int y) { return (unsigned char)((x * 40 + y * 3) & 255); }
inline unsigned char g(int /*x*/, int y) { return (unsigned char)((y * 50) & 255); }
inline unsigned char b(int x, int y) { return (unsigned char)(((x + y) * 20) & 255); }
inline unsigned char alpha(int x, int y) { return (unsigned char)(60 + x * 30 + y * 7); }
inline unsigned char grey(int x, int y) { return (unsigned char)(x * 40 + y * 9); }

// The 6 x 5 pattern as RGBA bytes, with the given alpha (or the pattern's own when negative).
inline std::vector<unsigned char> rgba(int fixedAlpha)
{
    std::vector<unsigned char> v;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            v.push_back(r(x, y));
            v.push_back(g(x, y));
            v.push_back(b(x, y));
            v.push_back(fixedAlpha < 0 ? alpha(x, y) : (unsigned char)fixedAlpha);
        }
    return v;
}

inline std::vector<unsigned char> greys()
{
    std::vector<unsigned char> v;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            v.push_back(grey(x, y));
    return v;
}

} // namespace pattern

// A record over a malloc copy of the bytes (released by the test with free).
inline IMAGE_DATAS make_record(const std::vector<unsigned char>& bytes, int w, int h, int alpha, int grey)
{
    IMAGE_DATAS im;
    im.data = (unsigned char*)malloc(bytes.size() ? bytes.size() : 1);
    std::copy(bytes.begin(), bytes.end(), im.data);
    im.X = w;
    im.Y = h;
    im.Alpha = alpha;
    im.Grey = grey;
    return im;
}

// A record the readers must not touch: any change shows as a difference.
inline IMAGE_DATAS sentinel_record()
{
    static unsigned char dummy[4] = {1, 2, 3, 4};
    return IMAGE_DATAS{dummy, 77, 88, 5, 6};
}

inline bool is_sentinel(const IMAGE_DATAS& im)
{
    const IMAGE_DATAS s = sentinel_record();
    return im.data == s.data && im.X == s.X && im.Y == s.Y && im.Alpha == s.Alpha && im.Grey == s.Grey;
}

// Largest difference between two byte vectors of the same size (256 when sizes differ).
inline int max_diff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size())
        return 256;
    int d = 0;
    for (size_t i = 0; i < a.size(); i++)
        d = std::max(d, std::abs((int)a[i] - (int)b[i]));
    return d;
}

// Runs a shell command; true when it exits with 0.
inline bool run(const std::string& cmd) { return system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// The first n bytes of a file, written as a new scratch file.
inline std::string truncated_copy(const std::vector<unsigned char>& bytes, size_t n, const std::string& name)
{
    write_file(name, std::vector<unsigned char>(bytes.begin(), bytes.begin() + (long)std::min(n, bytes.size())));
    return name;
}
