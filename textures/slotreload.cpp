#include "textures/slotreload.h"

#include "image/image.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstdlib>

void ReloadTexture11(int slot)
{
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    // The load releases the slot's pixels and keeps its own copy, so it reads the old block.
    IMAGE_DATAS im = {t.pixels, t.width, t.height, 1, 0};
    t.pixels = nullptr;
    if (LoadTextureIM(slot, &im, 100, 0, 0, 0, 0) != 0) {
        t.pixels = im.data;  // refused: the slot keeps its block
        return;
    }
    std::free(im.data);
}

void ReloadTexture22(int slot)
{
    ReloadTexture11(slot);
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& b = Scene.Bumps[slot];
    std::free(b.normalMap);
    b.normalMap = nullptr;
    std::free(b.glowPixels);
    b.glowPixels = nullptr;
    if (b.used && b.pixels) Scene.CreateBumpMap(slot, b.pixels, b.width, b.height);
}
