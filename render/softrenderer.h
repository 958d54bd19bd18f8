// The processor rasteriser: off-screen surfaces of one 32-bit value and one float depth per pixel,
// with dots, lines, bitmap text and triangles (flat, depth, mapped, blended, vertex-coloured).
// Tools bake depth maps, masks and textures with it; the scene renders its plants' coverage maps.
// Every user builds its own object and calls Free when done; an object serves one thread at a time.
//
// Values written as colours are packed 0xAARRGGBB. Depths are positive distances in front of the
// eye: clear to zfar and draw with zfunc 0 for a nearest-surface map.
#pragma once

#include "core/vector.h"

#include <atomic>

// A pixel of a surface: value and depth side by side, so a depth-tested write touches one line.
struct SoftPixel {
    unsigned value;
    float z;
};

// The pixels of a flat dot (CSoftwareRenderer::PrimitiveFlatDot), for drawing it on any store of
// pixels: columns x0 .. x1 - 1 and rows y0 .. y1 - 1 of a width x height surface, less, from size 2,
// the end pixels of its first and last rows (those whole rows when they are at most 2 wide).
struct FlatDotPixels {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool trimmed = false;
    // False when the dot covers no pixel (a depth not above 0 included).
    bool Set(const CVector& point, int size, int width, int height);
    // Whether the dot covers pixel (x, y) of its rectangle.
    bool Covers(int x, int y) const {
        if (!trimmed || (y != y0 && y != y1 - 1)) return true;
        return x1 - x0 > 2 && x != x0 && x != x1 - 1;
    }
    // The dot's write at a covered pixel: depth-tested, blended into a value already there.
    static void Draw(SoftPixel& p, unsigned value, float z) {
        if (!(z < p.z)) return;
        p.value = p.value == 0 ? value : ((p.value >> 1) & 0x7F7F7F7Fu) + ((value >> 1) & 0x7F7F7F7Fu);
        p.z = z;
    }
};

// Flags of the span filler's mode.
enum {
    FILL_MAPPING = 0x01,   // texture coordinates interpolated, the bound texture sampled
    FILL_RGB = 0x08,       // the two ends' colours interpolated
    FILL_DEPTH = 0x10,     // depth interpolated across the span (else the left end's)
    FILL_ALPHAMAP = 0x20,  // one-byte coverage texture, nearest texel; writes accumulate coverage
    FILL_BLEND = 0x40,     // averaged with pixels drawn before
    FILL_WINDOW = 0x80,    // only depths within [zmin, zmax]
    FILL_DIRECT = 0x100,   // the interpolated colour written as it is (with FILL_WINDOW)
};

constexpr int SOFT_SURFACES = 16;
constexpr int SOFT_LARGEST_SIDE = 16384;

class CSoftwareRenderer {
public:
    SoftPixel* surfaces[SOFT_SURFACES];
    SoftPixel* target;
    CVector2* coo;  // texture coordinates per pixel (new[] by the caller, delete[] by Free), or null
    int width, height;
    int zfunc;  // 0: smaller depth passes, 1: larger passes, 2: always
    float znear, zfar;
    const unsigned char* texture;  // RGBA texels, or one byte per texel for FILL_ALPHAMAP; not owned
    int texture_width, texture_height;
    float zmin, zmax;

    CSoftwareRenderer()
        : target(nullptr), coo(nullptr), width(0), height(0), zfunc(0), znear(0.01f), zfar(100.0f),
          texture(nullptr), texture_width(0), texture_height(0), zmin(0), zmax(0) {
        for (SoftPixel*& s : surfaces) s = nullptr;
    }

    // Size of the surfaces allocated from now on; a side outside 0..16,384 gives no size (0 x 0).
    void SetScreen(int w, int h);
    // A surface in the first free slot, cleared to value 0 and depth zfar; -1 when the screen has no
    // size, every slot is taken or the memory is short.
    int AddSurface();
    // The slot's surface becomes the target; a free slot or an index outside 0..15 gives none.
    void SetRenderTarget(int slot);
    // Code 1 sets zfunc; other codes are ignored.
    void SetParams(int code, int value);
    void Clear(int value, float depth);
    void Free();

    void SetValue(int x, int y, unsigned value);
    unsigned GetValue(int x, int y) const;  // 0 outside or without a target
    float GetZ(int x, int y) const;         // 0 outside or without a target
    // The depth at (x, y), or of the first drawn one of its twelve nearest neighbours when the pixel
    // is empty (depth above zfar - 1).
    float GetZaround(int x, int y) const;
    CVector2 GetCoo(int x, int y) const;  // (0, 0) outside or without a coordinate buffer
    // Fills empty inner pixels (value 0) from their neighbours, in place, in one pass.
    void borders();
    // A square dot of about 2 x size pixels centred on the point, depth-tested against its z.
    void PrimitiveFlatDot(CVector& point, unsigned value, int size);
    void Line(int x1, int y1, int x2, int y2, int red, int green, int blue);
    // Text in the 7 x 9 glyph font, 8 pixels per character; returns the number of characters.
    int Print(int x, int y, const char* text, int red, int green, int blue);

    // Row y from column x1 (included) to x2 (excluded); the last four pairs are not read.
    void Fill(int y, int x1, int x2, int value1, int value2, float z1, float z2, float w1, float w2, CVector2& uv1,
              CVector2& uv2, CVector2&, CVector2&, CVector2&, CVector2&, int mode);
    void Fill(int y, int x1, int x2, int value, float z);
    void Flat(CVector2& a, CVector2& b, CVector2& c, int value, float z);
    void PrimitiveFlatZ(CVector& a, CVector& b, CVector& c, int value);
    void PrimitiveFlatMapping(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb, CVector2& tc, int value);
    void PrimitiveFlatMappingRGB(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb, CVector2& tc,
                                 int value);
    void PrimitiveFlatMappingRGBBlend(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb, CVector2& tc,
                                      int value);
    void PrimitiveFlatMappingRGBBlendDZ(CVector& a, CVector& b, CVector& c, CVector2& ta, CVector2& tb, CVector2& tc,
                                        int value);
    // Colours ca, cb, cc as (red, green, blue) in 0..1; the last argument is not read.
    void PrimitiveRGBBlendDZ(CVector& a, CVector& b, CVector& c, CVector& ca, CVector& cb, CVector& cc, int);

    // A corner as the triangle walker carries it: screen position, depth, mapping, colour.
    struct Corner {
        float x, y, z, u, v, r, g, b;
    };

private:
    void Triangle(Corner a, Corner b, Corner c, int mode, int kind, int value);
};

// The glyph index of c in the character table (printable ASCII from space), 0 when absent.
int schr(char c);
// The 95 printable characters in code order, and the table's length (-1 until first measured).
extern const char* charconverttextfont;
extern std::atomic<int> lencharconverttextfont;
// 95 glyphs of 9 rows of 7 bytes (1 ink, 0 none); glyph i draws the character 32 + i.
extern const unsigned char (&softrenderbinaryfont)[95][63];
