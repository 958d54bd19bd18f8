// `kestomar font`: the font atlas generator's row of a font file or a font description script.
#include "platform/cli.h"

#include "gui/font2d.h"
#include "gui/fonte.h"
#include "image/image.h"
#include "image/png.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* ROW = "kestomar font row";

// SIZE: a whole number from 1 to the generator's largest size.
bool parseSize(const char* text, int* size) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < 1 || v > FONT2D_MAX_SIZE) return false;
    *size = (int)v;
    return true;
}

// The generator of the font: a font file with the editor font's parameters, else a description
// script with its own; null with a message.
std::unique_ptr<CFont2DGenerator> openFont(const char* path, int size, bool sizeGiven) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot read '%s'\n", ROW, path);
        return nullptr;
    }
    std::fclose(f);
    auto g = std::make_unique<CFont2DGenerator>();
    g->init();
    if (g->failed) {
        std::fprintf(stderr, "%s: FreeType cannot start\n", ROW);
        return nullptr;
    }
    g->setParams(1, 0xffffff);
    g->setParams(8, 0x000000);
    g->setParams(2, (unsigned)size);
    g->setParams(11, 12);
    g->setParams(5, 0);
    // The shadow lies 10 pixels off a 48-pixel glyph: scaled with the size, so that it stays on
    // its glyph at small sizes (at 12 pixels a fixed 10 left it apart, a run of its own).
    const unsigned offset = (unsigned)std::max(1, (10 * size + 24) / 48);
    g->setParams(6, offset | offset << 16);
    g->setParams(13, 150);
    if (g->load(path)) return g;
    g = std::make_unique<CFont2DGenerator>();
    g->init();
    if (!g->readScript(path)) {
        std::fprintf(stderr, "%s: '%s' is neither a font FreeType can open nor a font description script that "
                             "loads one (%s)\n", ROW, path, g->error);
        return nullptr;
    }
    if (sizeGiven) {
        std::fprintf(stderr, "%s: SIZE goes with a font file; the description script '%s' gives its own\n", ROW, path);
        return nullptr;
    }
    return g;
}

int FontRow(const char* font, const char* out, const char* sizeText) {
    int size = 48;
    if (sizeText && !parseSize(sizeText, &size)) {
        std::fprintf(stderr, "%s: SIZE must be a whole number from 1 to %d, not '%s'\n", ROW, FONT2D_MAX_SIZE, sizeText);
        return 1;
    }
    std::unique_ptr<CFont2DGenerator> g = openFont(font, size, sizeText != nullptr);
    if (!g) return 1;
    unsigned char* row = g->generate();
    if (!row) {
        std::fprintf(stderr, "%s: no row for '%s': %s\n", ROW, font, g->error);
        return 1;
    }
    const int width = g->bitmapWidth, height = g->bitmapHeight;
    // The glyphs a bitmap font cuts from the row (the font takes a copy).
    const size_t bytes = (size_t)width * height * 4;
    unsigned char* copy = (unsigned char*)std::malloc(bytes);
    if (!copy) {
        std::free(row);
        std::fprintf(stderr, "%s: out of memory\n", ROW);
        return 1;
    }
    std::memcpy(copy, row, bytes);
    Fonte cut;
    if (!cut.sMemLoad(copy, width, height, nullptr, 0)) {
        std::free(row);
        std::fprintf(stderr, "%s: a bitmap font cannot take the row of '%s' (%d x %d pixels: glyphs must be under "
                             "%d pixels wide and the row at most %d high)\n",
                     ROW, font, width, height, FONTE_PAGE, FONTE_MAX_HEIGHT);
        return 1;
    }
    int glyphs = 0;
    for (int i = 0; cut.set[i]; i++)
        if (cut.glyphs[i].width > 0) glyphs++;
    if (glyphs == 0) {
        // A symbol font without these characters, or a damaged one: an empty row is no font.
        std::free(row);
        std::fprintf(stderr, "%s: '%s' draws none of the characters 33 to 255: a bitmap font cannot take its row "
                             "(nothing written)\n", ROW, font);
        return 1;
    }
    IMAGE_DATAS image = {row, width, height, 1, 0};
    IMAGE_ClearReport();
    SAVE_PNG(out, &image, 1);
    std::free(row);
    if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", ROW, out);
        return 1;
    }
    std::printf("glyphs %d\nheight %d\nwidth %d\n", glyphs, height, width);
    return 0;
}

}  // namespace

int cli_font(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "row") != 0) {
        std::fprintf(stderr, "kestomar font: unknown form '%s' (see 'kestomar font --help')\n", argc < 2 ? "" : argv[1]);
        return 2;
    }
    if (argc > 5) {
        std::fprintf(stderr, "%s: too many arguments (FONT OUT.png [SIZE])\n", ROW);
        return 2;
    }
    return FontRow(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
}
