// Image kernels and resamplers of the bump maps.
#include "scene/imagekernels.h"

#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int absl(int a) { return a > 0 ? a : -a; }

// memcpy reads the float's bits as an integer without breaking the aliasing rules. The height map
// code passes at least 0.64, so zero never gets here from it.
float normalinvsqrtf(float x) {
    int32_t i;
    memcpy(&i, &x, 4);
    i = 0x5F3759DF - (i >> 1);
    float y;
    memcpy(&y, &i, 4);
    y = (1.5f - (y * y) * (0.5f * x)) * y;
    y = (1.5f - (y * y) * (0.5f * x)) * y;
    return y;
}

// Turns the line into control points, then gives each texel the slope of the segment it lies in.
// len must be at least 1. Positions strictly increase, so the division by n never meets zero.
void linesmooth(pix* points, const unsigned char* line, int len, float* slopes) {
    int np = 0;
    int L = line[0], a = 0;
    points[np++] = {0, (int16_t)L};
    for (int j = 1; j < len; j++) {
        if (line[j] == L) continue;
        // A step of two or more levels after a run gets an extra point at the run's last texel, so
        // the run stays flat and the whole step falls on one texel: 20 20 20 30 30 gives points at
        // 0, 2, 3, 4 and 5, and only texels 2 and 4 have a slope. A step of one level gets no such
        // point and becomes a ramp: in 20 21 21 21 22 the last step is shared by texels 1 to 3.
        if (j > a + 1 && absl(L - line[j]) >= 2) points[np++] = {(int16_t)(j - 1), (int16_t)L};
        points[np++] = {(int16_t)j, (int16_t)line[j]};
        L = line[j];
        a = j;
    }
    // The line closes on its own first height at position len, so the last texels slope towards
    // the start and the map tiles.
    if (len > a + 1 && absl(L - line[0]) >= 2) points[np++] = {(int16_t)(len - 1), (int16_t)L};
    points[np++] = {(int16_t)len, (int16_t)line[0]};
    for (int k = 0; k + 1 < np; k++) {
        int p = points[k].position, q = points[k + 1].position, n = q - p;
        // A first segment of two or more texels is kept flat, even when it ends in a single-level
        // step.
        float s = (k == 0 && n >= 2) ? 0.0f : ((float)(points[k + 1].level - points[k].level) * 0.09803922f) / (float)n;
        for (int i = p; i < q; i++) slopes[i] = s;
    }
}

unsigned char* getnormalmapfromheightfield(const unsigned char* heights, int w, int h) {
    if (!heights || w < 1 || h < 1) return nullptr;
    // Lines hold up to 32767 texels (the control points are 16-bit).
    if (w > 32767 || h > 32767) return nullptr;
    // The line buffers are sized by the longer side because rows and columns share them.
    int m = w > h ? w : h;
    unsigned char* line = static_cast<unsigned char*>(malloc((size_t)2 * m));
    float* slopes = static_cast<float*>(malloc(sizeof(float) * 2 * m));
    pix* points = static_cast<pix*>(malloc(sizeof(pix) * (2 * m + 2)));
    float* dxy = static_cast<float*>(malloc(sizeof(float) * 2 * (size_t)w * h));
    unsigned char* out = static_cast<unsigned char*>(malloc((size_t)w * h * 4));
    if (!line || !slopes || !points || !dxy || !out) {
        free(line);
        free(slopes);
        free(points);
        free(dxy);
        free(out);
        return nullptr;
    }
    // Rows fill the even entries of dxy with the x slopes, and the column pass below fills the odd
    // ones with the y slopes. Each entry sums the slopes of a texel and its next neighbour, the
    // last one wrapping to the first.
    for (int y = 0; y < h; y++) {
        memcpy(line, heights + (size_t)y * w, (size_t)w);
        linesmooth(points, line, w, slopes);
        float* d = dxy + 2 * (size_t)y * w;
        for (int x = 0; x < w - 1; x++) d[2 * x] = slopes[x] + slopes[x + 1];
        d[2 * (w - 1)] = slopes[0] + slopes[w - 1];
    }
    for (int x = 0; x < w; x++) {
        // linesmooth needs contiguous heights, so each column is gathered into line first.
        for (int y = 0; y < h; y++) line[y] = heights[(size_t)y * w + x];
        linesmooth(points, line, h, slopes);
        for (int y = 0; y < h - 1; y++) dxy[2 * ((size_t)y * w + x) + 1] = slopes[y] + slopes[y + 1];
        dxy[2 * ((size_t)(h - 1) * w + x) + 1] = slopes[0] + slopes[h - 1];
    }
    // The normal before scaling is (dx, -dy, 0.8), and c is its z squared. Hence blue uses 101.6 =
    // 127 x 0.8. On flat ground f is 0.64 and g about 1.25, so red and green are 128 and blue
    // comes out close to 255.
    const float c = 0.8f * 0.8f;
    for (size_t i = 0; i < (size_t)w * h; i++) {
        float dx = dxy[2 * i], dy = dxy[2 * i + 1];
        float f = dx * dx + c + dy * dy;
        float g = normalinvsqrtf(f);
        float s = 127.0f * g;
        out[4 * i] = (unsigned char)(int)(dx * s + 128.0f);
        out[4 * i + 1] = (unsigned char)(int)(128.0f - s * dy);
        out[4 * i + 2] = (unsigned char)(int)(101.6f * g + 128.0f);
        int hh = heights[i];
        out[4 * i + 3] = (unsigned char)(hh > 32 ? hh - 32 : 0);
    }
    free(line);
    free(slopes);
    free(points);
    free(dxy);
    return out;
}

// Averages the unit normals of the four quadrants around the texel, then normalises the sum. x
// must lie in 0 to A - 1 and y in 0 to B - 1; out[3] is left untouched.
void FourQuadrantNormal(const unsigned char* heights, int A, int B, int x, int y, const float* T,
                        unsigned char* out) {
    // Adding A - 1 rather than subtracting 1 keeps the remainder from going negative at x = 0.
    int right = (x + 1) % A, left = (x + A - 1) % A, down = (y + 1) % B, upRow = (y + B - 1) % B;
    float C = T[heights[(size_t)y * A + x]];
    float Rt = T[heights[(size_t)y * A + right]], Lt = T[heights[(size_t)y * A + left]];
    float Dn = T[heights[(size_t)down * A + x]], Up = T[heights[(size_t)upRow * A + x]];
    float a = Rt - C, e = C - Lt, b = Dn - C, f = C - Up;
    const float c = 0.8f * 0.8f;
    // r1 to r4 are the inverse lengths for the left-up, right-up, right-down and left-down
    // quadrants. Each side's difference belongs to two quadrants, so it is weighted by the sum of
    // their two factors.
    float r1 = 1.0f / sqrtf(c + e * e + f * f);
    float r2 = 1.0f / sqrtf(c + a * a + f * f);
    float r3 = 1.0f / sqrtf(c + a * a + b * b);
    float r4 = 1.0f / sqrtf(c + e * e + b * b);
    float Nx = (r2 + r3) * a + (r1 + r4) * e;
    float Ny = (r3 + r4) * b + (r1 + r2) * f;
    float Nz = r1 + r2 + r3 + r4;
    float z = 0.8f * Nz;
    float g = 1.0f / sqrtf(Nx * Nx + Ny * Ny + z * z);
    out[0] = (unsigned char)(int)(Nx * 127.0f * g + 128.0f);
    out[1] = (unsigned char)(int)(Ny * 127.0f * g + 128.0f);
    out[2] = (unsigned char)(int)(Nz * 101.6f * g + 128.0f);
}

// The longer the run of equal bytes around a texel, the wider the average, so flat steps blend
// while isolated detail stays. Equality is tested on the bytes, but the averages are taken over
// values.
float* blury(const unsigned char* image, int w, int h, const float* values) {
    if (!image || !values || w < 3 || h < 3) return nullptr;
    float* out = static_cast<float*>(malloc(sizeof(float) * (size_t)w * h));
    if (!out) return nullptr;
    auto at = [&](int x, int y) { return image[(size_t)y * w + x]; };
    // The second remainder brings negative coordinates back into range: with w = 5, x = -2 gives
    // 3.
    auto wx = [w](int x) { return ((x % w) + w) % w; };
    auto wy = [h](int y) { return ((y % h) + h) % h; };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int c = at(x, y);
            int R1 = at(x == w - 1 ? 0 : x + 1, y), L1 = at(x == 0 ? w - 1 : x - 1, y);
            int D1 = at(x, y == h - 1 ? 0 : y + 1), U1 = at(x, y == 0 ? h - 1 : y - 1);
            int R2 = at(wx(x + 2), y), R3 = at(wx(x + 3), y), L2 = at(wx(x - 2), y), L3 = at(wx(x - 3), y);
            int D2 = at(x, wy(y + 2)), D3 = at(x, wy(y + 3)), U2 = at(x, wy(y - 2)), U3 = at(x, wy(y - 3));
            float v;
            // Equal neighbours on both sides, along either axis, put the texel inside a run; the
            // test two texels out then picks the wider average. The weights add up to the divisor
            // in each case, so an even area keeps its value.
            if ((c == R1 && c == L1) || (c == D1 && c == U1)) {
                if ((c == R2 && c == L2) || (c == D2 && c == U2)) {
                    float r = (values[R2] + values[R3]) / 2, l = (values[L2] + values[L3]) / 2;
                    float d = (values[D2] + values[D3]) / 2, u = (values[U2] + values[U3]) / 2;
                    v = (r + l + d + u + 3 * values[c]) / 7;
                } else {
                    v = (values[R2] + values[L2] + values[D2] + values[U2] + 4 * values[c]) / 8;
                }
            } else if (c == R1 || c == L1 || c == D1 || c == U1) {
                // With values equal to the bytes, a 10 beside one 10 and three 11s gives (20 + 10
                // + 33) / 6 = 10.5.
                v = (2 * values[c] + values[R1] + values[L1] + values[D1] + values[U1]) * 0.16666667f;
            } else {
                v = values[c];
            }
            out[(size_t)y * w + x] = v;
        }
    return out;
}

// Works through a copy, because each result needs the unsmoothed neighbours. If the copy can't be
// allocated, the image stays as it was.
void ZOR::Smooth(unsigned char* image, int w, int h) {
    if (!image || w < 1 || h < 1) return;
    unsigned char* tmp = static_cast<unsigned char*>(malloc((size_t)w * h));
    if (!tmp) return;
    static const int K[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sum = 0;
            for (int j = -1; j <= 1; j++)
                for (int i = -1; i <= 1; i++) {
                    int xx = x + i, yy = y + j;
                    // Texels beyond the border add nothing while the divisor stays 16, so borders
                    // darken: in an even image of 160 a corner has weights of 9 and becomes 90.
                    if (xx >= 0 && xx < w && yy >= 0 && yy < h) sum += K[j + 1][i + 1] * image[(size_t)yy * w + xx];
                }
            tmp[(size_t)y * w + x] = (unsigned char)(sum >> 4);
        }
    memcpy(image, tmp, (size_t)w * h);
    free(tmp);
}

// Unlike Smooth, this repeats the border texels, so an even image keeps its value up to the edge.
// The sum is an int and can reach seven times the largest entry, which must leave room for that.
void ZOR::Conv(int* image, int w, int h) {
    if (!image || w < 1 || h < 1) return;
    int* tmp = static_cast<int*>(malloc(sizeof(int) * (size_t)w * h));
    if (!tmp) return;
    auto at = [&](int x, int y) {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        return image[(size_t)y * w + x];
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            tmp[(size_t)y * w + x] = (at(x, y - 1) + at(x - 1, y) + 3 * at(x, y) + at(x + 1, y) + at(x, y + 1)) / 7;
    memcpy(image, tmp, sizeof(int) * (size_t)w * h);
    free(tmp);
}

// A slot out of range gives null, while a texture without pixels gives a single zero byte that can
// still be freed. A caller must therefore check the texture's size before reading width x height
// bytes.
unsigned char* ZOR::CalculateBumpMap(int slot) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& t = Textures[slot];
    if (t.width < 1 || t.height < 1 || !t.pixels) return static_cast<unsigned char*>(calloc(1, 1));
    size_t n = (size_t)t.width * t.height;
    unsigned char* out = static_cast<unsigned char*>(malloc(n));
    if (!out) return nullptr;
    for (size_t i = 0; i < n; i++) {
        const unsigned char* p = t.pixels + 4 * i;
        // Weighs the first three bytes of the texel and ignores the fourth: 100, 50, 20 gives 30 +
        // 30 + 2 = 62.
        int g = (int)(0.1f * p[2] + (0.6f * p[1] + 0.3f * p[0]));
        out[i] = (unsigned char)(g >= 255 ? 255 : g);
    }
    return out;
}

// Nearest-neighbour copy to 512 x 512 of bpp-byte texels.
static unsigned char* Strech(const unsigned char* image, int w, int h, int bpp) {
    if (!image || w < 1 || h < 1) return nullptr;
    unsigned char* out = static_cast<unsigned char*>(malloc((size_t)512 * 512 * bpp));
    if (!out) return nullptr;
    int col[512];
    // The source column is x * w / 512, rounded down, so x = 511 still falls below w. With w = 256
    // each column is used twice; with w = 1024 every second one is skipped.
    for (int x = 0; x < 512; x++) col[x] = (int)(((int64_t)x * w) >> 9);
    for (int y = 0; y < 512; y++) {
        const unsigned char* src = image + (size_t)((int64_t)y * h / 512) * w * bpp;
        unsigned char* dst = out + (size_t)y * 512 * bpp;
        for (int x = 0; x < 512; x++) memcpy(dst + x * bpp, src + (size_t)col[x] * bpp, (size_t)bpp);
    }
    return out;
}

// The result is a new buffer even when the image is already 512 x 512, so the caller owns it
// separately from the source.
unsigned char* ZOR::StrechRGBATo512(const unsigned char* image, int w, int h) { return Strech(image, w, h, 4); }
unsigned char* ZOR::StrechGrayTo512(const unsigned char* image, int w, int h) { return Strech(image, w, h, 1); }
