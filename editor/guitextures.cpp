#include "editor/guitextures.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "gui/font2d.h"
#include "gui/fontfiles.h"
#include "image/png.h"
#include "modelling/randomtexture.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

Fonte Rfont2, font, fontz, fontzg;
Fonte fontSmall, fontzgSmall;
CRGBA LIGHTCOLOR = {1.0f, 0.85f, 0.3f, 0.0f};
unsigned char* font_ptr = nullptr;
int32_t font_w = -1, font_h = -1;

namespace {

// Texture creation flag: keep the fourth byte.
constexpr int WITH_ALPHA = 1, WITHOUT_ALPHA = 0;

struct Pixels {
    int size;
    std::vector<unsigned char> rgba;
    explicit Pixels(int side) : size(side), rgba((size_t)side * side * 4) {}
    unsigned char* at(int x, int y) { return &rgba[4 * ((size_t)y * size + x)]; }
    void fill(int r, int g, int b, int a) {
        for (int i = 0; i < size * size; i++) set(&rgba[4 * (size_t)i], r, g, b, a);
    }
    static void set(unsigned char* p, int r, int g, int b, int a) {
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
        p[3] = (unsigned char)a;
    }
};

void square(int n, Pixels& p, int flags) { Render.CreateTexture(n, p.size, p.rgba.data(), p.size, flags); }

void flat(int n, int side, int r, int g, int b) {
    Pixels p(side);
    p.fill(r, g, b, 255);
    square(n, p, WITHOUT_ALPHA);
}

void picture(int n, const unsigned char* png, int length) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_PNG_FROM_MEM((const char*)png, length, &image, 0);
    if (image.data) Render.CreateTexture(n, image.X, image.Y, image.data, image.X, image.Y, WITH_ALPHA);
    std::free(image.data);
}

// v = 1 - min(d / radius, 1), d the distance of pixel (x, y) from (centre, centre).
float falloff(int x, int y, float centre, float radius) {
    const float d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre));
    return 1.0f - std::fmin(d / radius, 1.0f);
}

// A generated row of the fonts folder's typeface with the given colours, size and shadow (RGBA,
// malloc'd; null with a message when it cannot be made).
unsigned char* generateRow(unsigned outline, unsigned size, unsigned bold, unsigned shadow, unsigned opacity,
                           int32_t* width, int32_t* height) {
    CFont2DGenerator g;
    g.init();
    g.setParams(1, 0xffffff);
    g.setParams(8, outline);
    g.setParams(2, size);
    g.setParams(11, bold);
    g.setParams(5, 0);
    g.setParams(6, shadow);
    g.setParams(13, opacity);
    char path[FONT_PATH_SIZE];
    GetFontFile(path, "tahoma.ttf");
    unsigned char* row = g.generateCached(path);
    if (!row)
        std::fprintf(stderr, "kestomar: no editor font from %s: %s\n", path, g.error[0] ? g.error : "FreeType fails");
    *width = g.bitmapWidth;
    *height = g.bitmapHeight;
    g.clean();
    return row;
}

unsigned char* copyRow(const unsigned char* row, int width, int height) {
    const size_t bytes = (size_t)width * height * 4;
    unsigned char* copy = (unsigned char*)std::malloc(bytes);
    if (copy) std::memcpy(copy, row, bytes);
    return copy;
}

// The panel fonts' row (a copy, malloc'd; null when it cannot be made), generated once a run for
// the fonts' file: a start makes the panel fonts twice and the panel column's font once.
unsigned char* panelRow(int32_t* width, int32_t* height) {
    static std::vector<unsigned char> kept;
    static std::string keptPath;
    static int32_t keptWidth = 0, keptHeight = 0;
    char path[FONT_PATH_SIZE];
    GetFontFile(path, "tahoma.ttf");
    if (kept.empty() || keptPath != path) {
        unsigned char* row = generateRow(180 | 180 << 8 | 180 << 16, 25, 0, 3 | 3 << 16, 110, width, height);
        if (!row) return nullptr;
        kept.assign(row, row + (size_t)*width * *height * 4);
        std::free(row);
        keptPath = path;
        keptWidth = *width;
        keptHeight = *height;
    }
    *width = keptWidth;
    *height = keptHeight;
    return copyRow(kept.data(), keptWidth, keptHeight);
}

}  // namespace

void MAIN_INIT_SCENE_TEXTURES() {
    C3DAPIBASE& R = Render;
    // The pictures.
    R.SetTextureGroup("CLIPART");
    R.SetParams(7, 15);
    picture(1016, check_data, check_size);
    picture(1017, camera_data, camera_size);
    picture(1018, ampoule_data, ampoule_size);

    // Plain squares and the noise.
    R.SetTextureGroup("USEFULL");
    R.SetParams(7, 15);
    flat(1023, 32, 255, 255, 255);
    R.SetParams(7, 16);
    R.CreateTexture(999, RANDOM_TEXTURE_SIDE, ptr_rand, RANDOM_TEXTURE_SIDE, WITHOUT_ALPHA);
    flat(1024, 32, 0, 0, 0);

    Pixels glow(128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const float v = falloff(x, y, 64.0f, 64.0f);
            const int c = (int)(255.0f * v);
            Pixels::set(glow.at(x, y), c, c, c, (int)(255.0f * v * v));
        }
    square(1022, glow, WITH_ALPHA);

    R.SetParams(7, 8);
    Pixels spot(64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            Pixels::set(spot.at(x, y), 255, 255, 255, 1.0f - falloff(x, y, 32.0f, 32.0f) <= 0.6f ? 178 : 0);
    square(1029, spot, WITH_ALPHA);

    Pixels disc(256), fading(256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const float v = falloff(x, y, 128.0f, 128.0f);
            const int inside = v > 0.5f ? 255 : 0;
            Pixels::set(disc.at(x, y), inside, inside, inside, inside);
            Pixels::set(fading.at(x, y), inside, inside, inside, (int)(255.0f * v * v));
        }
    square(1026, disc, WITH_ALPHA);
    R.SetParams(7, 9);
    R.SetParams(7, 8);
    square(1027, fading, WITH_ALPHA);
    R.SetParams(7, 9);

    Pixels check(128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const int grey = ((x / 32 + y / 32) & 1) ? 170 : 100;
            Pixels::set(check.at(x, y), grey, grey, grey, 255);
        }
    square(1025, check, WITHOUT_ALPHA);
    flat(1021, 8, 155, 40, 155);
    flat(1020, 8, 128, 128, 128);

    Pixels dome(256);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++) {
            const float x = 128.0f - c, y = 128.0f - r, z = 128.0f;
            const float l = std::sqrt(x * x + y * y + z * z);
            Pixels::set(dome.at(c, r), (int)(127.0f * x / l + 128.0f), (int)(127.0f * y / l + 128.0f),
                        (int)(127.0f * z / l + 128.0f), 255);
        }
    square(998, dome, WITHOUT_ALPHA);

    // The scene's light colour, texture slot 0, the precision.
    R.SetTextureGroup(nullptr);
    R.SetParams(7, 9);
    LIGHTCOLOR = {1.0f, 0.85f, 0.3f, 0.0f};
    Scene.DaylightColor[0] = LIGHTCOLOR.r;
    Scene.DaylightColor[1] = LIGHTCOLOR.g;
    Scene.DaylightColor[2] = LIGHTCOLOR.b;
    InitTextureZero(0, 128);
    Scene.SetLowPrecision();

    R.SetTextureGroup("USEFULL2");
    flat(1090, 16, 255, 0, 0);
    flat(1091, 16, 0, 255, 0);
    flat(1092, 16, 0, 0, 255);
    flat(1093, 16, 255, 0, 255);
    flat(1094, 16, 255, 128, 255);
    flat(1095, 16, 255, 255, 255);

    // The editor font: the row is generated once a run and copied for every container.
    R.SetTextureGroup("RFONTS");
    if (!font_ptr) {
        R.SetParams(7, 16);
        int32_t w = 0, h = 0;
        font_ptr = generateRow(0x000000, 48, 12, 10 | 10 << 16, 150, &w, &h);
        if (font_ptr) {
            font_w = w;
            font_h = h;
        }
    }
    Rfont.SetAPI(&R);
    R.SetParams(7, 16);
    if (font_ptr) Rfont.sMemLoad(copyRow(font_ptr, font_w, font_h), font_w, font_h, nullptr, 1014);
    R.SetParams(7, 15);
    Rfont.SetEspace(12.0f);
    Rfont.SetEspacement(5.0f);
    R.SetTextureGroup(nullptr);
}

namespace {

// The pixel at p as one word, red in the low byte whatever the byte order (one load and one store
// here: the colourings run over rows of a million pixels at every start).
inline uint32_t getPixel(const unsigned char* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline void putPixel(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// Red and blue of v swapped.
inline uint32_t swapRedBlue(uint32_t v) { return (v & 0xff00ff00u) | (v >> 16 & 0xffu) | (v & 0xffu) << 16; }

}  // namespace

void FontColoursDark(unsigned char* p, int pixels) {
    // 255 - c is c with its eight bits flipped.
    for (int i = 0; i < pixels; i++, p += 4) putPixel(p, swapRedBlue(getPixel(p) ^ 0x00ffffffu));
}

void FontColoursLight(unsigned char* p, int pixels) {
    for (int i = 0; i < pixels; i++, p += 4) putPixel(p, swapRedBlue(getPixel(p)));
}

void FontColoursGrey(unsigned char* p, int pixels) {
    for (int i = 0; i < pixels; i++, p += 4) {
        const uint32_t v = getPixel(p);
        const uint32_t g = (v & 0xffu) + 6 * (v >> 8 & 0xffu) + 3 * (v >> 16 & 0xffu);
        const uint32_t level = g < 2550 ? (((g / 10) * (g / 10) * 55) >> 16) + 100 : 154;
        putPixel(p, (v & 0xff000000u) | level * 0x010101u);
    }
}

namespace {

// The em of the panel fonts' small copies made (0: none yet).
int smallSize = 0;

// The small copies of font and fontzg (textures from 2060 and 2070, group MISCFONTS, in the
// container current) for the size the panels draw their labels at: 0.45 of the row, times the
// panel scale (gui/textpanel.h), from a row generated at that size with the same colourings.
void smallPanelFonts() {
    C3DAPIBASE& R = Render;
    const int size = std::clamp((int)std::lround(25.0f * 0.45f * FONT_SCALING_TEMP), 6, 24);
    if (size == smallSize && !fontSmall.Empty()) return;
    // Without the big row's drop shadow: at this size its offset (half a pixel) would cover half
    // of every one-pixel stroke and turn it grey.
    int32_t w = 0, h = 0;
    unsigned char* row = generateRow(180 | 180 << 8 | 180 << 16, (unsigned)size, 0, 0, 110, &w, &h);
    R.SetTextureGroup("MISCFONTS");
    R.SetParams(7, 16);
    struct Made {
        Fonte& big;
        Fonte& copy;
        void (*colour)(unsigned char*, int);
        int first;
    };
    const Made made[] = {{font, fontSmall, FontColoursDark, 2060}, {fontzg, fontzgSmall, FontColoursGrey, 2070}};
    for (const Made& m : made) {
        m.copy.SetAPI(&R);
        m.copy.Free();
        m.big.small = nullptr;
        if (unsigned char* copy = row ? copyRow(row, w, h) : nullptr) {
            // The halving of the generator's render leaves a stroke's edge pixels their share of
            // the text colour at the same share of alpha: taken back to the colour itself, so
            // that a one-pixel stroke keeps the text colour (the colourings invert it) and its
            // coverage stays in the alpha.
            for (size_t i = 0; i < (size_t)w * h; i++) {
                unsigned char* p = copy + 4 * i;
                if (p[3] == 0) continue;
                for (int c = 0; c < 3; c++) p[c] = (unsigned char)std::min(255, p[c] * 255 / p[3]);
            }
            m.colour(copy, w * h);
            m.copy.MemLoad(copy, w, h, nullptr, m.first);
        }
        if (!m.copy.Empty()) {
            m.big.small = &m.copy;
            m.big.smallScale = (float)size / 25.0f;
        }
    }
    std::free(row);
    R.SetParams(7, 15);
    R.SetTextureGroup(nullptr);
    smallSize = size;
}

}  // namespace

void InitFonts() {
    C3DAPIBASE& R = Render;
    R.SetTextureGroup("MISCFONTS");
    R.SetParams(7, 16);
    int32_t w = 0, h = 0;
    unsigned char* row = panelRow(&w, &h);
    struct Made {
        Fonte& font;
        void (*colour)(unsigned char*, int);
        int first;
        float blank;
    };
    const Made made[] = {{font, FontColoursDark, 2013, 5.0f},
                         {fontz, FontColoursLight, 2023, 5.0f},
                         {fontzg, FontColoursGrey, 2003, 8.0f}};
    for (const Made& m : made) {
        m.font.SetAPI(&R);
        if (unsigned char* copy = row ? copyRow(row, w, h) : nullptr) {
            m.colour(copy, w * h);
            m.font.MemLoad(copy, w, h, nullptr, m.first);
        }
        m.font.SetEspace(m.blank);
        m.font.SetEspacement(0.7f);
    }
    std::free(row);
    R.SetParams(7, 15);
    R.SetTextureGroup(nullptr);
    smallSize = 0;
    smallPanelFonts();
}

void InitPanelFont() {
    C3DAPIBASE& R = Render;
    Rfont2.SetAPI(&R);
    int32_t w = 0, h = 0;
    // The same row as the panel fonts, in its light colouring.
    unsigned char* row = panelRow(&w, &h);
    R.SetParams(7, 16);
    if (row) {
        FontColoursLight(row, w * h);
        Rfont2.MemLoad(row, w, h, nullptr, 1010);
    }
    R.SetParams(7, 15);
    Rfont2.SetEspace(4.0f);
    Rfont2.SetEspacement(0.0f);
    R.SetTextureGroup(nullptr);
}

void KillFonts() {
    Render.SetTextureGroup("MISCFONTS");
    Render.FreeAllTextures();
    Render.SetTextureGroup(nullptr);
    // The small copies' pages went with the group.
    font.small = fontzg.small = nullptr;
    smallSize = 0;
}

void RESIZERMENU() {
    const float s = Render.DisplayScale * FONT_SCALING;
    FONT_SCALING_TEMP = s;
    // A scale below 1 (a display scale under 1) would take the root of a negative number.
    const float r = std::sqrt(std::sqrt(std::fmax(s - 1.0f, 0.0f)));
    SIZE_RIGHT_WINDOW = saveSIZE_RIGHT_WINDOW = 290.0f + (300.0f * s - 290.0f) * r;
    HEIGHT_PANEL_TITLEBAR = 19.0f * s;
    // The labels' size changed: their small fonts again, where the panel fonts live.
    if (!font.Empty() && Render.DeviceObjectsCreated && Render.OwnTextures) {
        CTextureAPIContainer* kept = Render.Textures;
        Render.SetTextureContainer(Render.OwnTextures);
        smallPanelFonts();
        Render.SetTextureContainer(kept);
    }
}
