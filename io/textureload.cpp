// Images and height fields loaded from the texture and raw-file dialogs.
#include "io/textureload.h"

#include "core/files.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/resample.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Selects what LoadTextureFromDialog does with a file: a texture when false, heights when true.
// rawload counts only while this flag is set; it then sends the heights to the InfosRaw_ variables
// and leaves the slot's bump map alone.
bool bumpload = false;
bool rawload = false;
// Owned malloc buffer of InfosRaw_x * InfosRaw_y bytes, one height per byte, row after row; null
// until a first load succeeds.
unsigned char* InfosRaw_raw = nullptr;
int InfosRaw_x = 0, InfosRaw_y = 0;

namespace {

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (ext == e) return true;
    return false;
}

// A raw height file: two int32 sides of 0 to 1,024, then the heights.
bool ReadRawHeights(const char* path, IMAGE_DATAS* image) {
    std::vector<unsigned char> b;
    if (!readFileBytes(path, b) || b.size() < 8) return false;
    int32_t w, h;
    std::memcpy(&w, b.data(), 4);
    std::memcpy(&h, b.data() + 4, 4);
    // The sides are checked before the product, so a negative one never reaches the size_t casts.
    // A 4 by 3 file needs at least 8 + 12 = 20 bytes; extra bytes are ignored. On refusal the
    // image stays untouched, and its null data tells LoadHeights of the failure.
    if (w < 1 || h < 1 || w > RAW_HEIGHT_SIDE || h > RAW_HEIGHT_SIDE || b.size() < 8 + (size_t)w * (size_t)h) return false;
    image->data = static_cast<unsigned char*>(std::malloc((size_t)w * (size_t)h));
    std::memcpy(image->data, b.data() + 8, (size_t)w * (size_t)h);
    image->X = w;
    image->Y = h;
    image->Grey = 1;
    return true;
}

// Takes ownership of heights, which must come from malloc; the caller must not free it afterwards.
void SetRaw(unsigned char* heights, int w, int h) {
    std::free(InfosRaw_raw);  // nothing else owns the previous buffer
    InfosRaw_raw = heights;
    InfosRaw_x = w;
    InfosRaw_y = h;
}

}  // namespace

// The outputs are set only on success, and the caller then owns the malloc buffer. An extension
// outside the list is read as a raw height file.
bool LoadHeights(const char* path, unsigned char** heights, int* width, int* height) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    const std::string ext = getExt(path);
    if (IsOneOf(ext, {"PCX", "LBM", "BMP", "TIF", "TIFF", "JP2", "J2K", "JPG", "JPEG", "TGA", "PNG"})) READ_IMAGESTRICT(path, &image, 0);
    else ReadRawHeights(path, &image);
    if (!image.data || image.X < 1 || image.Y < 1) {
        std::free(image.data);
        return false;
    }
    // The image goes in by pointer and its sides may change here, so the pixel count is taken
    // afterwards.
    RESAMPLEIMG(&image);
    const size_t n = (size_t)image.X * (size_t)image.Y;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(n));
    for (size_t i = 0; i < n; i++) {
        // Grey images hold one byte per pixel, others four. Colours are weighted and truncated:
        // (200, 100, 50) gives 60 + 60 + 5 = 125.
        const unsigned char* p = image.data + (image.Grey ? i : 4 * i);
        out[i] = image.Grey ? p[0] : (unsigned char)(0.3f * p[0] + 0.6f * p[1] + 0.1f * p[2]);
    }
    std::free(image.data);
    *heights = out;
    *width = image.X;
    *height = image.Y;
    return true;
}

// A file that fails to load leaves the previous heights in place.
void LoadRaw(const char* path) {
    unsigned char* heights;
    int w, h;
    if (LoadHeights(path, &heights, &w, &h)) SetRaw(heights, w, h);
}

void LoadTextureFromDialog(int slot, const char* path) {
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    ZOR& z = Scene;
    // Runs before any loading, so a backup is requested even when the file then fails to load.
    z.SaveBackupTexture(slot);
    if (bumpload) {
        unsigned char* heights;
        int w, h;
        if (!LoadHeights(path, &heights, &w, &h)) return;
        if (rawload) {
            SetRaw(heights, w, h);
            return;
        }
        InfoTexture& bump = z.Bumps[slot];
        if (bump.used) z.EmptyBumpSlot(slot);
        std::free(bump.pixels);  // kept by EmptyBumpSlot under raw retention
        bump.used = 1;
        // The slot takes over the buffer from LoadHeights, so it is not freed here.
        bump.pixels = heights;
        bump.width = w;
        bump.height = h;
        bump.pixels512 = nullptr;
        bump.png = nullptr;
        bump.pngSize = 0;
        z.CreateBumpMap(slot, heights, w, h);
        return;
    }
    const std::string ext = getExt(path);
    int result;
    if (IsOneOf(ext, {"JP2", "J2K"})) result = LoadTextureJP2(slot, path, 100, 0, 0, 0, 0);
    else if (ext == "DDS") result = LoadTextureDDS(slot, path, 100, 0, 0, 0, 0);
    else if (IsOneOf(ext, {"JPG", "JPEG"})) result = LoadTextureJPG(slot, path, 100, 0, 0, 0, 0);
    else if (ext == "PCX") result = LoadTexturePCX(slot, path, 100, 0, 0, 0, 0);
    else if (ext == "LBM") result = LoadTextureLBM(slot, path, 100, 0, 0, 0, 0);
    else if (ext == "TGA") result = LoadTextureTGA(slot, path, 100, 0, 0, 0, 0);
    else if (IsOneOf(ext, {"TIFF", "TIF"})) result = LoadTextureTIF(slot, path, 100, 0, 0, 0, 0);
    else if (ext == "GIF") result = LoadTextureGIF(slot, path, 100, 0, 0, 0, 0);
    else if (ext == "BMP") result = LoadTextureBMP(slot, path, 100, 0, 0, 0, 0);
    else result = LoadTexture(slot, path, 100, 0, 0, 0, 0);
    // A failed load leaves the slot's bump map at its old size.
    if (result < 0) return;
    // A bump map of another size follows the new texture (nearest height).
    InfoTexture& bump = z.Bumps[slot];
    const int W = z.Textures[slot].width, H = z.Textures[slot].height;
    if (!bump.used || !bump.pixels || W < 1 || H < 1 || (bump.width == W && bump.height == H)) return;
    const int w = bump.width, h = bump.height;
    unsigned char* scaled = static_cast<unsigned char*>(std::malloc((size_t)W * (size_t)H));
    // Integer division picks the source pixel: widening 2 columns to 4 reads columns 0, 0, 1, 1.
    // As x stays below W, x * w / W stays below w; rows work alike.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) scaled[(size_t)y * W + x] = bump.pixels[(size_t)(y * h / H) * w + (size_t)(x * w / W)];
    // Freed only now, since the loop above still reads the old heights.
    std::free(bump.pixels);
    std::free(bump.png);
    bump.png = nullptr;
    bump.pngSize = 0;
    bump.pixels = scaled;
    bump.width = W;
    bump.height = H;
}
