// The font atlas generator: a TrueType or OpenType font rendered with FreeType into the row
// picture that a bitmap font (Fonte::sMemLoad, Fonte::MemLoad) cuts into glyphs: the characters
// 33 to 255 side by side, separated by empty columns, in RGBA, with an optional vertical colour
// gradient, an outline of its own colours, a drop shadow, a bolder stroke and a texture fill.
//
// The face is rendered at twice the requested size, thresholded, outlined, coloured and shadowed,
// then halved. A generator is a short-lived value: init, parameters (setParams or readScript,
// which loads too), load or memload, one or more generations, clean.
//
// Font files and description scripts are user input: a generation whose row would exceed
// FONT2D_MAX_PIXELS, or whose size, outline, bold factor or shadow lies outside the bounds below,
// is refused (null) with the reason in `error`.
#pragma once

#include <cstdint>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

constexpr int FONT2D_MAX_SIZE = 256;          // the requested em in pixels
constexpr int FONT2D_MAX_OUTLINE = 64;        // outline passes
constexpr int FONT2D_MAX_BOLD = 64;           // bold factor
constexpr int FONT2D_MAX_SHADOW = 1024;       // shadow offsets, pixels of the double-size render
constexpr int64_t FONT2D_MAX_PIXELS = 1 << 26;  // pixels of the double-size render
constexpr int FONT2D_MAX_SCRIPT = 1 << 20;    // bytes of a font description script

class CFont2DGenerator {
public:
    FT_FaceRec_* face = nullptr;
    FT_LibraryRec_* library = nullptr;
    unsigned char failed = 0;        // initialising FreeType failed
    int32_t ascent = 0;              // pixels of the double-size render
    int32_t descent = 0;
    int32_t extraAdvance = 0;        // 1/64 pixel, from the bold factor at load time
    int64_t yScale = 0;              // the size's 16.16 vertical scale
    int32_t bitmapWidth = 0;         // size of the last picture made
    int32_t bitmapHeight = 0;
    int32_t textTop[3] = {255, 255, 255};
    int32_t textBottom[3] = {255, 255, 255};
    int32_t outlineTop[3] = {0, 0, 0};
    int32_t outlineBottom[3] = {0, 0, 0};
    int32_t shadowX = 0;
    int32_t shadowY = 0;
    unsigned char shadow = 0;
    int32_t size = 48;               // the requested em in pixels
    int32_t outlinePasses = 1;
    const unsigned char* texture = nullptr;  // RGBA fill of the text (not owned); null: colours
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t shadowOpacity = 128;
    int32_t bold = 0;                // 0: no bolding and no extra advance
    int32_t simple = 0;              // raised while generate_simple runs
    char error[192] = "";            // why the last load, script or generation failed

    CFont2DGenerator() = default;
    ~CFont2DGenerator();
    CFont2DGenerator(const CFont2DGenerator&) = delete;
    CFont2DGenerator& operator=(const CFont2DGenerator&) = delete;

    void init();
    // Opens the face (index 0) at twice the size; false when FreeType cannot open it.
    bool load(const char* path);
    // The same from memory; the data must outlive the face.
    bool memload(const unsigned char* data, int length);
    // One parameter by type code: 1 text colour, 2 size, 3 text colour top, 4 text colour bottom,
    // 5 outline passes, 6 shadow offsets (x low 16 bits, y high) and shadow on, 7 nothing,
    // 8 outline colour, 9 outline top, 10 outline bottom, 11 bold factor, 12 texture width (low)
    // and height (high), 13 shadow opacity. Colours pack red, green, blue from the low byte.
    void setParams(unsigned code, unsigned value);
    // The coverage picture of a text (one byte a pixel, malloc'd, the caller frees it); sets
    // bitmapWidth and bitmapHeight (both even). Null when refused.
    unsigned char* string(const char* text);
    // The outline grown by one pixel: a new picture; the given one is freed.
    unsigned char* makeOutline(unsigned char* coverage, int width, int height);
    // The row of codes 33 to 255 at the requested size, RGBA (malloc'd, the caller frees it).
    unsigned char* generate();
    unsigned char* generate(const char* text);
    // The row at the double size with the coverage as alpha: no threshold, outline or shadow.
    unsigned char* generate_simple();
    // load(path) and generate() through the user's cache folder (core/usercache.h): the row that
    // an earlier generation made of the same file bytes with the same parameters, generator and
    // FreeType is read back instead, with no face loaded; else the row made is kept there. A row
    // with a texture fill is made and not kept. Null as load or generate, with the reason.
    unsigned char* generateCached(const char* path);
    // Reads a font description script and loads the font it names; false when the script cannot
    // be read, names no font or FreeType cannot open it.
    bool readScript(const char* path);
    void clean();

    // The steps after the rasterisation: paint turns a coverage picture (freed) into the work
    // picture, RGBA of the same size (threshold at 120, outlines, shadow, colours); colourRow makes
    // the same picture of the text drawn last, halved (each pixel the mean of a 2 x 2 block): the
    // row's RGBA of bitmapWidth / 2 x bitmapHeight / 2, which it sets.
    unsigned char* paint(unsigned char* coverage, int width, int height);
    unsigned char* colourRow();
    // The text and outline colours of row k of a picture `height` rows high (the gradients).
    void rowColour(int k, int height, int32_t* text, int32_t* outline) const;
    // Threshold and outline passes of a coverage picture (freed on failure, with the reason).
    unsigned char* prepareMask(unsigned char* coverage, int width, int height);
    // Row k of the work picture from the prepared mask, as packed RGBA.
    void paintRow(const unsigned char* mask, int width, int height, int k, uint32_t* out) const;

    // The packed text, outline and shadow colours of one row of the work picture.
    struct Ink {
        uint32_t fill, edge, shade;
    };
    Ink ink(int k, int height) const;
    const unsigned char* shadowRow(const unsigned char* mask, int width, int k) const;
    // Columns x0 to x1 of row k of the work picture into out[0] onwards.
    void paintSpan(const unsigned char* mask, int width, int k, const Ink& ink, int x0, int x1, uint32_t* out) const;

private:
    // The coverage of the text drawn last and a second picture of its size for the outline
    // passes, kept from one generation to the next: rows of one text reuse their memory.
    std::vector<unsigned char> coverage, outline;
    // Draws a text's coverage into `coverage` (bitmapWidth x bitmapHeight); false when refused.
    // With deferSpread the bold spread is left to colourRow (its passes in pendingSpread).
    bool draw(const char* text, bool deferSpread);
    int pendingSpread = 0;
    bool afterOpen(int status, const char* what);
    bool bounded();
};

// Bit (bit mod 8) of byte (offset + bit / 8), from the least significant bit.
int readbit(const unsigned char* bytes, int bit, int offset);

// The text of a generated row: each code 33 to 255 followed by two blanks (669 bytes and a zero);
// generate_simple writes an apostrophe for the double quote.
void Font2DRowText(char* text, bool simple);
