// Full-screen image presentation (see presentation.h).
#include "render/presentation.h"

#include "image/dispatch.h"
#include "render/3d_api_base.h"

#include <cstdlib>
#include <cstring>

int INIT_GP = 0;

namespace {

constexpr int TILE = 256;
constexpr int MAX_WINDOW = 4096;  // 16 tile columns

}  // namespace

// TilesMade goes back to 0 so that the next PRESENT_Do builds textures from the new picture.
// PRESENT_Charger frees p->Pixels, so the record must hold null or a heap block there on entry.
int GESTION_PRESENTATION::PRESENT_Begin(PRESENT* p, int type, float value, const char* path, int kind) {
    if (!INIT_GP) INIT_GP = 1;
    p->Unused = 0;
    p->Type = (unsigned char)type;
    p->Value2 = value;
    p->Value1 = type == 2 ? 1.9f : 0.0f;
    p->Kind = (unsigned char)kind;
    p->TilesMade = 0;
    return PRESENT_Charger(p, path);
}

int GESTION_PRESENTATION::PRESENT_Charger(PRESENT* p, const char* path) {
    std::free(p->Pixels);
    p->Pixels = nullptr;
    p->Width = p->Height = 0;
    if (!Render) return 0;
    const int W = Render->WindowWidth, H = Render->WindowHeight;
    if (W <= 0 || H <= 0 || W >= MAX_WINDOW) return 0;
    // The zeroed block is already a black picture, which is why the two early returns of 1 below
    // need no fill.
    p->Pixels = (unsigned char*)std::calloc((size_t)W * H * 3, 1);
    if (!p->Pixels) return 0;
    p->Width = W;
    p->Height = H;
    if (p->Kind != 0) return 1;  // no image: the picture stays black
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    if (!path || !READ_IMAGESTRICT(path, &image, 0) || !image.data || image.X <= 0 || image.Y <= 0) {
        std::free(image.data);
        return 1;  // unreadable: black
    }
    const int w = image.X, h = image.Y, bpp = image.Grey ? 1 : 4;
    // Nearest-pixel sampling: an image 512 wide in a window 1024 wide gives a step of 0.5, so
    // source columns run 0, 0, 1, 1, 2 and so on.
    const float step = (float)w / (float)W;
    for (int y = 0; y < H; y++) {
        int sy = (int)((float)y * (float)h / (float)H);
        if (sy >= h) sy = h - 1;
        float s = 0.0f;
        unsigned char* out = p->Pixels + (size_t)3 * y * W;
        for (int x = 0; x < W; x++, s += step) {
            int sx = (int)s;
            // s is a running float sum, so rounding could carry it up to w near the right edge;
            // the clamp keeps the read inside the row.
            if (sx >= w) sx = w - 1;
            const unsigned char* in = image.data + (size_t)bpp * ((size_t)sy * w + sx);
            out[3 * x] = in[0];
            // A grey image has one byte per pixel, repeated into the three channels; otherwise
            // pixels are 4 bytes apart and the fourth is ignored.
            out[3 * x + 1] = in[bpp == 4 ? 1 : 0];
            out[3 * x + 2] = in[bpp == 4 ? 2 : 0];
        }
    }
    std::free(image.data);
    return 1;
}

void GESTION_PRESENTATION::PRESENT_Portion256x256(int, int tx, int ty, const unsigned char* pixels, int width,
                                                  int height) {
    if (!Render || !pixels) return;
    unsigned char* tile = (unsigned char*)std::calloc((size_t)TILE * TILE * 4, 1);
    if (!tile) return;
    // The part of the tile that the picture covers. With a width of 1000, column 3 starts at 768
    // and copies 232 pixels; with a width of 1024, column 4 gets 0, copies nothing and stays
    // black.
    int cw = tx * TILE + TILE <= width ? TILE : width - tx * TILE;
    int ch = ty * TILE + TILE <= height ? TILE : height - ty * TILE;
    if (cw > 0 && ch > 0)
        for (int j = 0; j < ch; j++)
            for (int i = 0; i < cw; i++) {
                const unsigned char* in = pixels + (size_t)3 * ((size_t)(ty * TILE + j) * width + tx * TILE + i);
                unsigned char* out = tile + (size_t)4 * (j * TILE + i);
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 0;
            }
    Render->SetParams(7, 8);
    Render->SetParams(7, 16);
    Render->CreateTexture(TextureBase + tx + 16 * ty, TILE, tile, TILE, 0);
    Render->SetParams(7, 9);
    Render->SetParams(7, 15);
    std::free(tile);
}

int GESTION_PRESENTATION::PRESENT_Do(PRESENT* p) {
    if (!Render) return -1;
    const int W = p->Pixels ? p->Width : Render->WindowWidth;
    const int H = p->Pixels ? p->Height : Render->WindowHeight;
    if (W <= 0 || H <= 0 || W >= MAX_WINDOW) return -1;
    const int nx = W / TILE, ny = H / TILE;
    // Textures are built on the first call for a record; later calls go straight to drawing.
    if (!p->TilesMade) {
        if (p->Pixels)
            for (int tx = 0; tx <= nx; tx++)
                for (int ty = 0; ty <= ny; ty++) PRESENT_Portion256x256(0, tx, ty, p->Pixels, W, H);
        p->TilesMade = 1;
    }
    for (int tx = 0; tx <= nx; tx++)
        for (int ty = 0; ty <= ny; ty++) {
            Render->SetTexture(TextureBase + tx + 16 * ty);
            // Tiles are drawn at their full 256 size, so the last column and row may reach past
            // the window's edge.
            Render->Quad((float)(TILE * tx), (float)(TILE * ty), (float)TILE, (float)TILE, 0, 0, 1, 1, 1, 1, 1, 1);
            Render->Flush();
        }
    return 0;
}

void GESTION_PRESENTATION::PRESENT_End(PRESENT* p) {
    p->TilesMade = 0;
    if (Render) {
        const int W = p->Pixels ? p->Width : Render->WindowWidth;
        const int H = p->Pixels ? p->Height : Render->WindowHeight;
        // The loops must cover the same grid as PRESENT_Do. The size is read before Pixels is
        // freed and the record cleared, because both decide that grid.
        if (W > 0 && H > 0 && W < MAX_WINDOW)
            for (int tx = 0; tx <= W / TILE; tx++)
                for (int ty = 0; ty <= H / TILE; ty++) Render->FreeTexture(TextureBase + tx + 16 * ty);
    }
    std::free(p->Pixels);
    p->Pixels = nullptr;
    p->Width = p->Height = 0;
}
