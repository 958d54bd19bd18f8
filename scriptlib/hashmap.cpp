#include "scriptlib/hashmap.h"

#include <cstdint>

#include "scene/zor.h"
#include "script/variable.h"

namespace {

// The slot of a bound variable, or null for one outside the table or a scene without it.
InfoTexture* slotOf(ZOR* z, int map, int b)
{
    if (!z || b < 0 || b >= SCENE_TEXTURES) return nullptr;
    InfoTexture* t = map == 1 ? &z->Bumps[b] : &z->Textures[b];
    return t->used && t->pixels && t->width > 0 && t->height > 0 ? t : nullptr;
}

bool inside(const InfoTexture* t, int x, int y) { return x >= 0 && y >= 0 && x < t->width && y < t->height; }

// The byte at (x, y) (channel c of a texel, or the height), or null outside the picture.
unsigned char* at(InfoTexture* t, bool height, int x, int y, int c)
{
    if (!inside(t, x, y)) return nullptr;
    const int64_t i = (int64_t)x + (int64_t)y * t->width;
    if (height) return t->pixels + i;
    if (c < 0 || c > 3) return nullptr;
    return t->pixels + 4 * i + c;
}

unsigned char combine(int op, int d, int s)
{
    switch (op) {
        case 0: return (unsigned char)s;
        case 1: return (unsigned char)((d + s) & 255);
        case 2:
        case 5: return (unsigned char)(d + s > 255 ? 255 : d + s);
        case 3: return (unsigned char)((d * s) >> 8);
        default: return (unsigned char)(d - s < 0 ? 0 : d - s);
    }
}

}  // namespace

int HashMap(Variable* var, int map, int x0, int y0, int x1, int y1, int a, int b, int op)
{
    ZOR* z = ActualTextureScene;
    const int slot = var ? var->initialInt : -1;
    InfoTexture* t = slotOf(z, map == 1 ? 1 : 0, slot);
    if (!t) return -1;
    const bool height = map == 1;
    if (op < 1 || op > 4) return -1;
    (height ? z->BumpUpdate : z->TextureUpdate)[slot].store(1);
    if (op == 1) {
        unsigned char* p = at(t, height, x0, y0, x1);
        return p ? *p : -1;
    }
    if (op == 2) {
        unsigned char* p = at(t, height, x0, y0, x1);
        if (p) *p = (unsigned char)(height ? x1 : y1);
        return -1;
    }
    // The rectangle, held to the picture.
    const int xa = x0 < 0 ? 0 : x0, ya = y0 < 0 ? 0 : y0;
    const int xb = x1 > t->width ? t->width : x1, yb = y1 > t->height ? t->height : y1;
    if (op == 3) {
        for (int y = ya; y < yb; y++)
            for (int x = xa; x < xb; x++) {
                unsigned char* p = at(t, height, x, y, height ? 0 : a);
                if (p) *p = (unsigned char)(height ? a : b);
            }
        return -1;
    }
    // 4: combine with slot a, the source, by b (above 5: nothing).
    InfoTexture* s = slotOf(z, height ? 1 : 0, a);
    if (!s || b < 0 || b > 5) return -1;
    for (int y = ya; y < yb; y++)
        for (int x = xa; x < xb; x++) {
            if (!inside(s, x, y)) continue;
            if (height) {
                unsigned char* d = at(t, true, x, y, 0);
                *d = combine(b, *d, *at(s, true, x, y, 0));
            } else if (b == 5) {
                for (int c = 0; c < 4; c++) {
                    unsigned char* d = at(t, false, x, y, c);
                    const int v = *d - *at(s, false, x, y, c);
                    *d = (unsigned char)(v >= 255 ? 255 : v & 255);
                }
            } else {
                // Textures combine the channel whose index is the source slot number.
                unsigned char* d = at(t, false, x, y, a & 3);
                *d = combine(b, *d, *at(s, false, x, y, a & 3));
            }
        }
    return -1;
}
