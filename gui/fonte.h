// Bitmap fonts: a row of glyph images side by side in one RGBA picture, separated by fully empty
// pixel columns, cut into glyphs at the empty columns and packed into atlas textures of the render
// device of at most 2048 x 2048 (each page the power of two sides that hold its strips with an
// empty texel row and column past them, so the filtering and the wrap read empty texels there, as
// on a whole page); text is drawn as one textured screen quad per glyph.
//
// Every glyph is as tall as the row picture, which is the line height of the font. A character
// outside the font's character set shows the set's first glyph; a blank (code 32) draws nothing.
// Row pictures come from user files (fonts of scripts): a load refuses rows it cannot pack (a
// glyph 2,048 or more pixels wide, a row taller than 2,047 pixels or empty, a set of more than 256
// characters, more than 64 atlas pages) and leaves the font empty; an empty font draws nothing.
#pragma once

#include <cstdint>

class C3DAPIBASE;

// Side of an atlas page in pixels.
constexpr int FONTE_PAGE = 2048;
// The most atlas pages, characters and the tallest row a font takes.
constexpr int FONTE_MAX_PAGES = 64;
constexpr int FONTE_MAX_CHARACTERS = 256;
constexpr int FONTE_MAX_HEIGHT = 2047;

// One glyph: where it stands in the row picture and where it sits in the atlas.
struct FonteGlyph {
    int32_t x;        // first column in the row picture
    int32_t width;    // 0: the character has no glyph
    int32_t atlasX;   // left column in its page
    int32_t atlasY;   // top row in its page
    int32_t texture;  // texture number of its page
    // The rows of the cell that hold ink, a row of margin kept each side for the filtering: the
    // quad covers only them (llvmpipe pays for every covered pixel). 0 rows: the whole cell.
    int32_t inkTop;
    int32_t inkRows;
};

class Fonte {
public:
    C3DAPIBASE* api = nullptr;       // draws and owns the atlas textures (not owned by the font)
    unsigned char* pixels = nullptr; // the row picture while a load runs
    int32_t rowWidth = 0;
    int32_t height = 0;              // glyph height = line height; 0 while empty
    int32_t firstTexture = 0;        // the pages take consecutive numbers from it
    int32_t lastPage = -1;           // index of the last page; -1: no page (empty font)
    float spacing = 1.0f;            // letter spacing, after every glyph
    float blank = 4.0f;              // advance of a blank
    char set[512];                   // the characters of the row, left to right
    FonteGlyph glyphs[FONTE_MAX_CHARACTERS];
    int32_t background[4] = {0, 0, 0, 0};  // empty-column colour of Load without alpha
    float alpha = 1.0f;              // opacity of every drawn glyph
    float divisor = 1.0f;            // the scaled members divide glyph widths by it
    int32_t user = 0;                // the panels' mark; read by no font operation
    int32_t widest = 0;              // widest glyph of the last load
    int32_t map[256];                // glyph index of each byte code (0 when not in the set)
    int32_t digit = -1;              // widest of "0" to "9"; computed by LenStringW when negative
    int32_t pageWidth[FONTE_MAX_PAGES];   // each page's texture size (powers of two)
    int32_t pageHeight[FONTE_MAX_PAGES];
    // A copy of the font made from a row of a smaller size (not owned; null: none): text that
    // AffString2 draws at smallScale (within 8 %) takes its glyphs from it, each on a whole pixel
    // where this font's own advances put it. Drawn smaller than its row, a glyph's thin strokes
    // fell between the pixels' samples and dropped out; the small row keeps every stroke.
    Fonte* small = nullptr;
    float smallScale = 0;

    Fonte();

    // Loads. Each returns true when the font holds the row; false (font empty) when refused.
    // Without a render device the tables are filled and no texture is made (measuring only).
    // From a PNG file, cut by alpha when it has alpha, else by the background colour.
    bool Load(const char* path, const char* charset, int first);
    // From RGBA pixels (malloc'd; the font takes and frees them), cut by alpha.
    bool MemLoad(unsigned char* rgba, int width, int height, const char* charset, int first);
    // The same for a row made by the font atlas generator.
    bool sMemLoad(unsigned char* rgba, int width, int height, const char* charset, int first);

    void SetAPI(C3DAPIBASE* device) { api = device; }
    void SetEspace(float w) { blank = w; }
    void SetEspacement(float s) { spacing = s; }
    void SetAlpha(float a) { alpha = a; }
    void SetBackgroundColor(int r, int g, int b, int a);
    int RechercheCarac(char c) const { return map[(unsigned char)c]; }
    // Releases every atlas texture; the font is empty afterwards.
    void Free();
    bool Empty() const { return height == 0; }

    // Measures (pixels).
    float LenString(const char* text);
    float LenStrings(const char* text, float scale);
    float LenStringW(const char* text);

    // Drawing: (x, y) is the first glyph's top-left corner in pixels; r, g, b in 0..1. Characters
    // return their advance; strings return the text's length in bytes.
    float AffCaractere(float x, float y, char c, float r, float g, float b);
    float AffCaractere1(float x, float y, char c, float scale, float r, float g, float b);
    float AffCaractere1a(float x, float y, char c, float scale, float r, float g, float b);
    float AffCaractere1i(float x, float y, char c, float scale, float r, float g, float b);
    float AffCaractere2(float x, float y, int shown, int limit, char c, float r, float g, float b);
    float AffCaractereW(float x, float y, char c, float r, float g, float b);
    float AffCaractereW2(float x, float y, char c, float scale, float r, float g, float b);
    float AffCaractereYY(float x, float y, char c, float r, float g, float b);
    float AffCaractereYY2(float x, float y, char c, float scale, float r, float g, float b);
    int AffString(float x, float y, const char* text, float r, float g, float b);
    int AffString2(float x, float y, const char* text, float scale, float r, float g, float b);
    int AffString_c(float x, float y, const char* text, float r, float g, float b);
    int AffString_c2(float x, float y, const char* text, float scale, float r, float g, float b);
    int AffStringW(float x, float y, const char* text, float r, float g, float b);
    int AffStringW2(float x, float y, const char* text, float scale, float r, float g, float b);
    int AffStringYY(float x, float y, const char* text, float r, float g, float b);
    int AffStringYY2(float x, float y, const char* text, float scale, float r, float g, float b);
    int AffString_portion(float x, float y, float fraction, const char* text, float r, float g, float b);
    int AffString_c_portion(float x, float y, float fraction, const char* text, float r, float g, float b);

    // The glyph of a byte (through the character map).
    const FonteGlyph& Glyph(char c) const { return glyphs[map[(unsigned char)c]]; }
    // The texture coordinates of a glyph's page per atlas pixel (1 / the page's width and height).
    float PageU(const FonteGlyph& g) const { return 1.0f / (float)pageWidth[page(g)]; }
    float PageV(const FonteGlyph& g) const { return 1.0f / (float)pageHeight[page(g)]; }

private:
    enum class Cut { Alpha, Background };
    bool begin(unsigned char* rgba, int width, int height, const char* charset, int first);
    void clear();
    bool finish(Cut cut, bool doubleAlpha);
    bool drawable() const;
    void quad(float x, float y, float w, float h, const FonteGlyph& gl, float uw, float r, float g, float b);
    // The rows of g's cell holding ink, from the row picture: x0 is its strip's first column in
    // the row and stripWidth the strip's width.
    void inkRows(FonteGlyph& g, int x0, int stripWidth, bool cutBackground) const;
    int page(const FonteGlyph& g) const {
        const int p = g.texture - firstTexture;
        return p >= 0 && p < FONTE_MAX_PAGES ? p : 0;
    }
};

// The engine's default font: empty until the editor's start loads it (editor/guitextures.h); the
// texts drawn when no other font is chosen use it.
extern Fonte Rfont;

// Empty-column tests: every pixel of the column equals (r, g, b, a); every pixel has alpha 0 (the
// four colour arguments are not read).
bool TestColonneVide(int column, const unsigned char* pixels, int width, int height, int r, int g, int b, int a);
bool TestColonneVideAlpha(int column, const unsigned char* pixels, int width, int height, int r, int g, int b,
                          int a);

// The pages a row needs and where each glyph goes, without pixels: for n glyphs of the given row
// positions and widths (each below FONTE_PAGE) at glyph height h, fills atlas x, atlas y and the
// page index (into texture) of every glyph; returns the page count.
int FontePack(FonteGlyph* glyphs, int n, int h);
