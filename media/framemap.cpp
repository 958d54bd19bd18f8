/*
 * Draws one RGBA image into a quadrilateral of another, and joins an image with itself across its
 * edges, all on the CPU. MappingFrame walks the four edges with WalkEdge, which records in the
 * table MapFrame the leftmost and rightmost point of the rows they cross; DrawSpan then fills each
 * row between them. That table is one static array, so two calls must not run at once. The two
 * joins take weights and partner positions from BuildJoin, write into a work buffer and copy it
 * back over the pixels.
 */
#include "media/framemap.h"

#include "media/movie.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Extent of the shape on one row, with the source position at both ends in 0..1. A row keeps one
// span, so a notch in a concave shape is filled.
struct MapRow {
    int xmin, xmax;
    float umin, vmin, umax, vmax;
};
MapRow MapFrame[MAPFRAME_ROWS];

int Clamp(long long v, long long lo, long long hi) { return (int)(v < lo ? lo : (v > hi ? hi : v)); }

// After the swap an edge covers rows ya to yb - 1: one from y 10 to y 14 touches rows 10 to 13,
// and a horizontal one touches none.
void WalkEdge(int xa, int ya, float ua, float va, int xb, int yb, float ub, float vb, int H) {
    if (yb < ya) {
        std::swap(xa, xb);
        std::swap(ya, yb);
        std::swap(ua, ub);
        std::swap(va, vb);
    }
    int n = yb - ya;
    if (n == 0) return;
    float inv = 1.0f / n;
    for (int i = 0; i < n; i++) {
        int r = ya + i;
        if (r < 0 || r >= H) continue;
        // Corners reach 1,000,000 either way, so i * (xb - xa) can come to 4e12 and needs 64 bits.
        int x = xa + (int)(((long long)i * (xb - xa)) / n);
        float u = ua + i * (ub - ua) * inv, v = va + i * (vb - va) * inv;
        MapRow& row = MapFrame[r];
        if (x < row.xmin) {
            row.xmin = x;
            row.umin = u;
            row.vmin = v;
        }
        if (x > row.xmax) {
            row.xmax = x;
            row.umax = u;
            row.vmax = v;
        }
    }
}

// Per pixel: vertical weight, vertical partner row, horizontal weight, horizontal partner column.
struct JoinRecord {
    int16_t vw, vp, hw, hp;
};

// Band widths and the join table of both joins; null when the image is refused.
JoinRecord* BuildJoin(int w, int h, int jh, int jv, float base) {
    if (w <= 0 || h <= 0 || w > JOIN_MAX_SIDE || h > JOIN_MAX_SIDE) return nullptr;
    // The divisor stays 2 or more: bands never pass half the image.
    float f = base - 0.001f * w;
    // With base 6 and w 1000, f is 5 and the left band is 200 columns wide. The height of the top
    // band uses the same f, taken from w.
    if (f < 2) f = 2;
    int bh = jh ? (int)(w / f) : 0, bv = jv ? (int)(h / f) : 0;
    JoinRecord* t = (JoinRecord*)calloc((size_t)w * h, sizeof(JoinRecord));
    for (int i = 0; i < bv; i++) {
        // The weight falls from 255 at the edge to 0 at the band's inner end: for 5 rows, 255,
        // 191, 127, 63, 0.
        int g = bv > 1 ? ((bv - 1 - i) * 255) / (bv - 1) : 255;  // a one-row band takes its partner whole
        for (int x = 0; x < w; x++) {
            t[(size_t)i * w + x].vw = (int16_t)g;
            t[(size_t)i * w + x].vp = (int16_t)(h - 1 - i);
            t[(size_t)(h - 1 - i) * w + x].vp = (int16_t)i;
        }
    }
    for (int i = 0; i < bh; i++) {
        int g = bh > 1 ? ((bh - 1 - i) * 255) / (bh - 1) : 255;
        for (int y = 0; y < h; y++) {
            t[(size_t)y * w + i].hw = (int16_t)g;
            t[(size_t)y * w + i].hp = (int16_t)(w - 1 - i);
            t[(size_t)y * w + w - 1 - i].hp = (int16_t)i;
        }
    }
    return t;
}

float Jitter(int weight, std::minstd_rand& gen) {
    int j = weight + (int)(gen() % 20);
    float s = 0.15f * std::sin(j * 0.024639944f - 3.1415927f) + j * 0.003921569f;
    return s >= 1 ? 1.0f : (s <= 0 ? 0.0f : s);
}

unsigned char Byte(float v) { return (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : (int)v)); }

// One destination span of MappingFrame: bilinear samples at the fixed-point source positions
// (10 fraction bits), blended by their alpha or, with Dark, their brightness.
template <bool Dark>
void DrawSpan(unsigned char* o, int start, int end, long long U, long long V, long long dx, long long dy,
              const unsigned char* src, int w, int h) {
    const size_t stride = (size_t)w * 4;
    for (int x = start; x < end; x++, o += 4, U += dx, V += dy) {
        int sx = Clamp(U >> 10, 0, w - 1), sy = Clamp(V >> 10, 0, h - 1);
        // The top 8 of the 10 fraction bits become blend weights of 0 to 255.
        int fx = (int)((U >> 2) & 255), fy = (int)((V >> 2) & 255);
        const unsigned char* A = src + (size_t)sy * stride + (size_t)sx * 4;
        const unsigned char* B = sx >= w - 1 ? A : A + 4;
        const unsigned char* C = sy >= h - 1 ? A : A + stride;
        const unsigned char* D = sy >= h - 1 ? B : B + stride;
        int s0 = BlendByte(BlendByte(A[0], C[0], fy), BlendByte(B[0], D[0], fy), fx);
        int s1 = BlendByte(BlendByte(A[1], C[1], fy), BlendByte(B[1], D[1], fy), fx);
        int s2 = BlendByte(BlendByte(A[2], C[2], fy), BlendByte(B[2], D[2], fy), fx);
        int v8 = Dark ? (3 * s0 + 6 * s1 + s2) / 10 : BlendByte(BlendByte(A[3], C[3], fy), BlendByte(B[3], D[3], fy), fx);
        int k = 255 - v8;
        o[0] = (unsigned char)((v8 * s0 + k * o[0]) >> 8);
        o[1] = (unsigned char)((v8 * s1 + k * o[1]) >> 8);
        o[2] = (unsigned char)((v8 * s2 + k * o[2]) >> 8);
        // The weight is itself blended in as the new alpha. The shift divides by 256, so a value
        // of 255 at weight 255 ends as 254.
        o[3] = (unsigned char)((k * o[3] + v8 * v8) >> 8);
    }
}

}  // namespace

int MappingFrame(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned char* dst, int W, int H,
                 const IMAGE_DATAS* source, bool dark) {
    if (!dst || !source || !source->data || W <= 0 || H <= 0 || H > MAPFRAME_ROWS || source->X <= 0 ||
        source->Y <= 0)
        return 0;
    const int L = 1000000;
    int c[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    for (int& v : c) v = Clamp(v, -L, L);
    for (int r = 0; r < MAPFRAME_ROWS; r++) {
        // An empty row keeps xmin W and xmax 0 and is skipped below. A row wholly to the right
        // keeps xmin at W, so its span comes out empty too.
        MapFrame[r].xmin = W;
        MapFrame[r].xmax = 0;
    }
    WalkEdge(c[0], c[1], 0, 0, c[2], c[3], 1, 0, H);
    WalkEdge(c[2], c[3], 1, 0, c[4], c[5], 1, 1, H);
    WalkEdge(c[4], c[5], 1, 1, c[6], c[7], 0, 1, H);
    WalkEdge(c[6], c[7], 0, 1, c[0], c[1], 0, 0, H);
    const int w = source->X, h = source->Y;
    const unsigned char* src = source->data;
    for (int r = 0; r < H; r++) {
        const MapRow& row = MapFrame[r];
        if (row.xmin >= row.xmax) continue;
        long long tx = (long long)(row.umin * (w - 1)), txe = (long long)(row.umax * (w - 1));
        long long ty = (long long)(row.vmin * (h - 1)), tye = (long long)(row.vmax * (h - 1));
        long long span = (long long)row.xmax - row.xmin;
        // Step per destination pixel in 1/1024 of a source pixel: 100 source pixels over a span of
        // 50 give 2048, two pixels a step.
        long long dx = ((txe - tx) * 1024) / span, dy = ((tye - ty) * 1024) / span;
        long long U = tx * 1024, V = ty * 1024;
        int start = row.xmin;
        if (start < 0) {
            // The source position is moved on by the clipped pixels before start becomes 0: a
            // start of -10 adds ten steps.
            U -= (long long)start * dx;
            V -= (long long)start * dy;
            start = 0;
        }
        int end = row.xmax < W ? row.xmax : W;
        unsigned char* o = dst + ((size_t)r * W + start) * 4;
        if (dark) DrawSpan<true>(o, start, end, U, V, dx, dy, src, w, h);
        else DrawSpan<false>(o, start, end, U, V, dx, dy, src, w, h);
    }
    return 0;
}

// Runs the horizontal mix twice. The first pass reads the opposite columns before their own
// vertical join, the second reads them from the joined image, which matters where both bands meet.
// Away from the top band, a weight of 127 so ends near three quarters of the partner.
void RaccordRGBATex(unsigned char* pixels, int w, int h, int jh, int jv) {
    if (!pixels || (!jh && !jv)) return;
    JoinRecord* t = BuildJoin(w, h, jh, jv, 6.0f);
    if (!t) return;
    size_t n = (size_t)w * h * 4;
    unsigned char* work = (unsigned char*)malloc(n);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const JoinRecord& j = t[(size_t)y * w + x];
            for (int ch = 0; ch < 4; ch++) {
                int a = pixels[((size_t)y * w + x) * 4 + ch];
                int m = a + ((pixels[((size_t)j.vp * w + x) * 4 + ch] - a) * j.vw) / 255;
                work[((size_t)y * w + x) * 4 + ch] =
                    (unsigned char)(m + ((pixels[((size_t)y * w + j.hp) * 4 + ch] - m) * j.hw) / 255);
            }
        }
    memcpy(pixels, work, n);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const JoinRecord& j = t[(size_t)y * w + x];
            for (int ch = 0; ch < 4; ch++) {
                int a = pixels[((size_t)y * w + x) * 4 + ch];
                work[((size_t)y * w + x) * 4 + ch] =
                    (unsigned char)(a + ((pixels[((size_t)y * w + j.hp) * 4 + ch] - a) * j.hw) / 255);
            }
        }
    memcpy(pixels, work, n);
    free(work);
    free(t);
}

// Mixes x with a jittered weight and y with the plain one, and copies alpha. Each pixel draws two
// jitters, inside the bands or not, so the noise at a place depends only on seed, width and
// position.
void RaccordXYTex(unsigned char* pixels, int w, int h, int jh, int jv, unsigned seed) {
    if (!pixels || (!jh && !jv)) return;
    JoinRecord* t = BuildJoin(w, h, jh, jv, 12.0f);
    if (!t) return;
    // The + 1 keeps seeds 0 and 1 apart, because this generator replaces a seed of 0 by 1.
    std::minstd_rand gen(seed + 1);
    size_t n = (size_t)w * h * 4;
    unsigned char* work = (unsigned char*)malloc(n);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const JoinRecord& j = t[(size_t)y * w + x];
            const unsigned char* P = pixels + ((size_t)y * w + x) * 4;
            const unsigned char* Q = pixels + ((size_t)j.vp * w + x) * 4;
            const unsigned char* R = pixels + ((size_t)y * w + j.hp) * 4;
            float py = P[2] + P[1] * 0.003921569f;
            float s = Jitter(j.vw, gen);
            float x1 = (float)(int)((Q[0] - P[0]) * s + P[0]);
            // The constants cancel out to py + (Qy - py) * vw / 255: y 10 against 20 at weight 51
            // gives 12.
            float Y = (j.vw * 3.0757405e-05f * ((Q[1] * 0.003921569f - py) + Q[2]) + py * 0.007843138f - 1) * 127.5f +
                      127.5f;
            float yi = (float)(int)Y;
            float y1 = yi + (int)((Y - yi) * 255) * 0.003921569f;
            float s2 = Jitter(j.hw, gen);
            float x2 = (float)(int)((R[0] - x1) * s2 + x1);
            float Y2 = (j.hw * 3.0757405e-05f * ((R[2] + R[1] * 0.003921569f) - y1) + y1 * 0.007843138f - 1) * 127.5f +
                       127.5f;
            unsigned char* o = work + ((size_t)y * w + x) * 4;
            o[0] = Byte(x2);
            o[1] = Byte((Y2 - (int)Y2) * 255);
            o[2] = Byte((float)(int)Y2);
            o[3] = P[3];
        }
    memcpy(pixels, work, n);
    free(work);
    free(t);
}
