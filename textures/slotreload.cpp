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
