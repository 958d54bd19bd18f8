// The clouds field and its height-field mesh.
#include "modelling/clouds.h"

#include "core/random.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>

namespace {

// Generates a byte field by midpoint displacement and turns it into a mesh of separate quads.
// CloudsField allocates the field, restarts the random table, skips draws for the seed and has
// sc_genereclouds fill the cells. CloudsMesh takes that field with the same settings, maps it
// through CloudsBand and builds a quad for the cells that pass its test. A zero byte means an
// unfilled cell during generation and height 0 in the mesh. The order of the random draws shapes
// the result, so moving one changes the whole field.
constexpr int CLOUDS_SIDE_MAX = 16384;

int clampByte(int v) { return v >= 256 ? 255 : v <= 0 ? 0 : v; }

// The displaced value about the mean m, from the next random value; size is the cell span.
int displaced(int size, int half, int m)
{
    const int r = staticrandom();
    // With size 4 and mean 100, a remainder of 3 gives (3 - 2) * 5.5 + 100 = 105.5, cut to 105.
    // The offset shrinks with the span.
    return clampByte((int)((float)(r % size - half) * 5.5f + (float)m));
}

}  // namespace

void sc_genereclouds(unsigned char* b, int width, int x0, int y0, int x1, int y1)
{
    auto at = [b, width](int x, int y) -> unsigned char& { return b[x + width * y]; };
    while (x1 - x0 >= 2) {
        const int A = at(x0, y0), B = at(x1, y0), C = at(x0, y1), D = at(x1, y1);
        const int size = x1 - x0, half = size / 2, mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const int top = displaced(size, half, (A + B) / 2);
        // The draw comes before this test, so a cell already filled by a neighbouring quarter
        // still uses up its random value. The first non-zero value stays, which keeps shared edges
        // in agreement; a value clamped to 0 still counts as unfilled.
        if (at(mx, y0) == 0) at(mx, y0) = (unsigned char)top;
        const int bottom = displaced(size, half, (C + D) / 2);
        if (at(mx, y1) == 0) at(mx, y1) = (unsigned char)bottom;
        const int left = displaced(size, half, (A + C) / 2);
        if (at(x0, my) == 0) at(x0, my) = (unsigned char)left;
        const int right = displaced(size, half, (B + D) / 2);
        if (at(x1, my) == 0) at(x1, my) = (unsigned char)right;
        // Averages the values just computed, even where a cell kept an older one.
        const int centre = displaced(size, half, (top + bottom + left + right) / 4);
        if (at(mx, my) == 0) at(mx, my) = (unsigned char)centre;
        sc_genereclouds(b, width, x0, y0, mx, my);
        sc_genereclouds(b, width, mx, y0, x1, my);
        sc_genereclouds(b, width, x0, my, mx, y1);
        // The loop itself takes the fourth quarter, after the three recursive ones.
        x0 = mx;
        y0 = my;
    }
}

unsigned char* CloudsField(const CloudsSettings& s)
{
    const int W = s.width, H = s.height;
    if (W < 1 || H < 1 || W > CLOUDS_SIDE_MAX || H > CLOUDS_SIDE_MAX) return nullptr;
    // Must be cleared: the generator writes only into cells that are 0.
    unsigned char* field = (unsigned char*)std::calloc((size_t)W * (size_t)H, 1);
    if (!field) return nullptr;
    initrandom();
    // The random table turns every 65536 draws: a typed seed of 2147483647 skips as its remainder
    // does, without seconds of draws.
    for (int k = 0; k < s.seed % 65536; k++) staticrandom();
    sc_genereclouds(field, W, 0, 0, W - 1, H - 1);
    if (s.repeat && W >= 2)
        for (int y = 0; y < H / 2; y++)
            for (int x = 0; x < W / 2; x++) {
                // With W = 64, column 0 is copied to 63 and column 31 to 32.
                const unsigned char v = field[x + W * y];
                field[(W - 1 - x) + W * y] = v;
                field[x + W * (H - 1 - y)] = v;
                field[(W - 1 - x) + W * (H - 1 - y)] = v;
            }
    return field;
}

int CloudsBand(const CloudsSettings& s, int v)
{
    if (!s.frame) return v;
    if (v <= s.min || v >= s.max) return 0;
    const int mid = (s.min + s.max) / 2;
    // For a band of 70 to 130 the middle is 100: 85 gives 15 * 255 / 30 = 127, and 115 gives 255 -
    // 127 = 128.
    if (v < mid) return mid > s.min ? (v - s.min) * 255 / (mid - s.min) : 0;
    return s.max > mid ? 255 - (v - mid) * 255 / (s.max - mid) : 0;
}

CObject3D* CloudsMesh(const CloudsSettings& s, unsigned char* field)
{
    const int W = s.width, H = s.height;
    if (!field || W < 2 || H < 2) return nullptr;
    // Overwrites the caller's field, so a second call with frame on would map it twice.
    if (s.frame)
        for (size_t i = 0; i < (size_t)W * (size_t)H; i++) field[i] = (unsigned char)CloudsBand(s, field[i]);
    auto v = [field, W](int x, int y) { return (int)field[x + W * y]; };
    // Used for both counting and filling, so the arrays match what is written. It reads x - 1 and
    // y - 1, hence loops starting at 1.
    auto produces = [&v](int x, int y) { return v(x, y) != 0 || v(x - 1, y) != 0 || v(x - 1, y - 1) != 0; };
    long long cells = 0;
    for (int x = 1; x < W; x++)
        for (int y = 1; y < H; y++) cells += produces(x, y);
    // A field with no cell above 0 makes no object (an object without vertices is none).
    if (cells == 0 || 4 * cells > 0x7fffffff) return nullptr;
    CObject3D* o = new CObject3D;
    if (!o->Init((int)(4 * cells), (int)(2 * cells))) {
        delete o;
        return nullptr;
    }
    // Every field of the records starts at zero (the arrays come uncleared).
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)o->nVertices);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)o->nFaces);
    auto h = [&v](int x, int y) { return (float)v(x, y) * (-1.0f / 32.0f); };
    int n = 0, f = 0;
    for (int x = 1; x < W; x++)
        for (int y = 1; y < H; y++) {
            if (!produces(x, y)) continue;
            o->Vertices[n].Stok.Init((float)(x - 1), h(x - 1, y - 1), (float)(y - 1));
            o->Vertices[n + 1].Stok.Init((float)x, h(x, y - 1), (float)(y - 1));
            o->Vertices[n + 2].Stok.Init((float)x, h(x, y), (float)y);
            o->Vertices[n + 3].Stok.Init((float)(x - 1), h(x - 1, y), (float)y);
            // Both triangles share the diagonal n to n + 2 and wind the same way.
            o->Faces[f++].Init(n, n + 2, n + 1);
            o->Faces[f++].Init(n, n + 3, n + 2);
            n += 4;
        }
    o->BoundingCentered();
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Group = Scene.SceneId;
    return o;
}
