/*
 * Turns a list of patch images into one atlas: sizes are packed into rectangles, texels copied to
 * them, the rectangles recorded as fractions and the finished buffer handed to a scene texture.
 * PackPatches comes first, since it may shrink the images and fixes the atlas size and places
 * which PastePatch and RecordPatchPlaces then take. The places stay parallel to the image list, so
 * that list must keep its order until pasting is done. StoreAtlasSlot comes last and passes the
 * pixels on through two atomic upload posts.
 */
#include "pointcloud/patchatlas.h"

#include "image/image.h"
#include "image/textureatlas.h"
#include "modelling/atlastiles.h"
#include "pointcloud/lightcopies.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "textures/rescale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

int ATLAS_LARGEST_SIDE = 16384;

namespace {

// Rows of images, tallest first, each row as wide as the widest image or 1.1 times the square
// root of the total area: every image finds a place.
void packShelves(const std::vector<Texs>& images, int& W, int& H, std::vector<PatchPlace>& places)
{
    double area = 0;
    int widest = 1;
    for (const Texs& t : images) {
        area += (double)t.width * t.height;
        widest = std::max(widest, t.width);
    }
    // For images of 100 x 50 and 60 x 80 the area is 9800, so W is 109; the 80-high image opens
    // the first row, the other no longer fits beside it and starts at y = 80, and H becomes 130.
    W = std::max(widest, (int)std::ceil(1.1 * std::sqrt(area)));
    std::vector<size_t> order(images.size());
    for (size_t k = 0; k < order.size(); k++) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return images[a].height > images[b].height; });
    places.assign(images.size(), PatchPlace{0, 0, 0, 0, false});
    int x = 0, y = 0, row = 0;
    for (size_t k : order) {
        const Texs& t = images[k];
        if (x + t.width > W) {
            x = 0;
            y += row;
            row = 0;
        }
        places[k] = {x, y, t.width, t.height, false};
        x += t.width;
        row = std::max(row, t.height);
    }
    H = y + row;
}

void packOnce(const std::vector<Texs>& images, bool roundHeight, bool squareStart, int& W, int& H,
              std::vector<PatchPlace>& places)
{
    TexturePacker* packer = createTexturePacker();
    packer->setTextureCount((int)images.size());
    for (const Texs& t : images) packer->addTexture(t.width, t.height);
    packer->packTextures(W, H, roundHeight, squareStart, 0);
    const bool all = packer->getUnplacedCount() == 0;
    if (all) {
        places.resize(images.size());
        for (size_t k = 0; k < images.size(); k++) {
            PatchPlace& p = places[k];
            p.turned = packer->getTextureLocation((int)k, p.x, p.y, p.w, p.h);
        }
    }
    releaseTexturePacker(packer);
    // The packer sets aside what its free rectangles cannot hold (a few large images among
    // many): rows then hold them all.
    if (!all) packShelves(images, W, H, places);
}

void shrink(Texs& t, int w, int h)
{
    IMAGE_DATAS im{t.pixels, t.width, t.height, 1, 0};
    RescaleImage(w, h, &im);
    t.pixels = im.data;
    if (t.depth) {
        // The depth is rescaled from the old width and height, so these may be updated only
        // afterwards.
        if (float* z = RescaleImageFloat(t.width, t.height, t.depth, w, h)) t.depth = z;
    }
    t.width = w;
    t.height = h;
}

}  // namespace

bool PackPatches(std::vector<Texs>& images, std::vector<Texs>* second, bool roundHeight, bool squareStart, int& W,
                 int& H, std::vector<PatchPlace>& places)
{
    places.clear();
    packOnce(images, roundHeight, squareStart, W, H, places);
    while (W > ATLAS_LARGEST_SIDE || H > ATLAS_LARGEST_SIDE) {
        // The cap of 0.95 makes each pass shrink something even when the product is near or above
        // 1: W = 20000 with H = 16384 gives 0.8192, but W = 20000 with H = 1000 gives 13.4, cut to
        // 0.95.
        const float scale = std::min(((float)ATLAS_LARGEST_SIDE / (float)W) * ((float)ATLAS_LARGEST_SIDE / (float)H), 0.95f);
        bool shrunk = false;
        for (size_t k = 0; k < images.size(); k++) {
            Texs& t = images[k];
            if (t.width < 3 || t.height < 3) continue;
            const int w = (int)((float)t.width * scale), h = (int)((float)t.height * scale);
            if (w < 3 || h < 3) continue;
            // Both images take the w and h computed from the first list, which keeps one set of
            // places valid for both.
            if (second && k < second->size() && (*second)[k].pixels) shrink((*second)[k], w, h);
            shrink(t, w, h);
            shrunk = true;
        }
        // Images too small to shrink any further hold the atlas above the largest side.
        if (!shrunk) {
            // Images shrunk in earlier passes keep their reduced size here.
            places.clear();
            return false;
        }
        packOnce(images, roundHeight, squareStart, W, H, places);
    }
    return true;
}

void PastePatch(unsigned char* atlas, int W, const unsigned char* image, int imageWidth, const PatchPlace& place, int bytes)
{
    for (int r = 0; r < place.h; r++)
        for (int c = 0; c < place.w; c++) {
            // A turned place has w and h exchanged, so its column c is the source row. A 4 x 2
            // image laid as 2 x 4 reads, at r = 3 and c = 1, texel 1 * 4 + 3 = 7, its last.
            const size_t src = place.turned ? (size_t)c * imageWidth + r : (size_t)r * imageWidth + c;
            std::memcpy(atlas + ((size_t)(place.y + r) * W + (place.x + c)) * bytes, image + src * bytes, (size_t)bytes);
        }
}

void RecordPatchPlaces(const std::vector<PatchPlace>& places, int W, int H)
{
    for (size_t k = 0; k < places.size() && k < (size_t)TEXCOO_ROWS; k++) {
        const PatchPlace& p = places[k];
        texcoo[k] = {(float)p.x / (float)W, (float)p.y / (float)H, (float)p.w / (float)W, (float)p.h / (float)H,
                     (unsigned char)(p.turned ? 1 : 0)};
    }
}

void FreePatches(std::vector<Texs>& images)
{
    for (Texs& t : images) {
        std::free(t.pixels);
        std::free(t.depth);
    }
    images.clear();
}

void PostDeferredUpload(std::atomic<int>& first, std::atomic<int>& second, int slot)
{
    int idle = -1;
    // Test and store are one atomic step, so a slot still waiting in first is not overwritten; -1
    // marks it idle.
    if (!first.compare_exchange_strong(idle, slot)) second.store(slot);
}

int StoreAtlasSlot(unsigned char* pixels, int W, int H)
{
    const int s = Scene.GetIndexTextureNotUsed();
    if (s < 0) return -1;
    InfoTexture& t = Scene.Textures[s];
    // The slot owns its buffers, so the previous ones are released before the pointers are
    // replaced.
    std::free(t.pixels);
    std::free(t.png);
    t.png = nullptr;
    t.pngSize = 0;
    t.used = 1;
    t.alpha = 1;
    t.opacity = 100;
    t.glowMode = 0;
    t.glowValue = 0;
    t.generated = 1;
    t.pixels = pixels;
    t.width = W;
    t.height = H;
    // Posted after every field is set, so that whoever picks up the index finds the new pixels and
    // size.
    PostDeferredUpload(UploadTextureDeferred, UploadTextureDeferred2, s);
    return s;
}
