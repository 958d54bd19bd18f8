// Lightmap atlases: square textures of LightmapAtlasSide() texels in the lightmap container (128,
// or a full lightmap's side when that is larger), each with a grid of cells (g = 4 side /
// SIZE_LIGHTMAPS per side; a tile is 4 x 4 cells) that records which cells are taken. Lightmaps
// of 1, 2 or 4 cells are spread over the atlas chains in turn (render state 66 gives the chain
// count); a lightmap takes only a block of cells that lies whole in its atlas.
#include "render/3d_api_base.h"

#include "render/gl.h"

#include <cstdlib>
#include <cstring>

int TILE_LIGHTMAPS = 128;

int LightmapAtlasSide() { return SIZE_LIGHTMAPS > TILE_LIGHTMAPS ? SIZE_LIGHTMAPS : TILE_LIGHTMAPS; }

CLightmap::~CLightmap() {
    std::free(Backup);
    std::free(Backup2);
}

namespace {

int gridSide() { return SIZE_LIGHTMAPS > 0 ? 4 * LightmapAtlasSide() / SIZE_LIGHTMAPS : 0; }

int chains(C3DAPIBASE* api) {
    int t = api->States.getState(66);
    return t >= 1 && t <= 15 ? t : 1;
}

void freeGrids(C3DAPIBASE* api) {
    for (unsigned char*& g : api->LightmapGrids) {
        std::free(g);
        g = nullptr;
    }
}

// Record n of the lightmap list, reached from the nearest of the first, the last and the cached
// record (patches follow their creation, at the end of the list): a walk from the first record
// each time made uploading N lightmaps cost N^2 / 2 steps.
CLightmap* lightmapRecord(CList<CLightmap>* list, int n) {
    if (n < 0 || n >= list->count) return list->Get(n);
    CElement<CLightmap>* e = list->first;
    int at = 0, distance = n;
    if (list->count - 1 - n < distance) {
        e = list->last;
        at = list->count - 1;
        distance = at - n;
    }
    if (list->cached_index >= 0 && list->cached_node && list->cached_index < list->count &&
        std::abs(n - list->cached_index) < distance) {
        e = list->cached_node;
        at = list->cached_index;
    }
    while (at < n) {
        e = e->next;
        at++;
    }
    while (at > n) {
        e = e->prev;
        at--;
    }
    list->cached_index = n;
    list->cached_node = e;
    return &e->data;
}

}  // namespace

void setLMG(unsigned char* grid, int x, int y, int size, int) {
    int g = gridSide();
    if (!grid || (size != 1 && size != 2 && size != 4)) return;
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++)
            if (x + i < g && y + j < g) grid[(y + j) * g + x + i] = 1;
}

void clearLMG(unsigned char* grid, int x, int y, int size, int) {
    int g = gridSide();
    if (!grid || (size != 1 && size != 2 && size != 4)) return;
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++)
            if (x + i < g && y + j < g) grid[(y + j) * g + x + i] = 0;
}

int seekLMG(unsigned char* grid, int stepX, int stepY) {
    int g = gridSide();
    if (!grid || stepX < 1 || stepY < 1) return -1;
    // Only blocks that lie whole in the grid: with a side that is no multiple of the tile's, a
    // block at the edge would leave the atlas and its texels would be lost.
    for (int y = 0; y + stepY <= g; y += stepY)
        for (int x = 0; x + stepX <= g; x += stepX)
            if (!grid[y * g + x]) return y * 65536 + x;
    return -1;
}

void C3DAPIBASE::emptyAtlas(int n) {
    if (n < 0 || n >= 4096) return;
    int side = LightmapAtlasSide();
    unsigned char* pixels = (unsigned char*)std::calloc((size_t)side * side, 4);
    Lightmaps->create(n, side, side, pixels, side, side, 0);
    std::free(pixels);
    int g = gridSide();
    std::free(LightmapGrids[n]);
    LightmapGrids[n] = (unsigned char*)std::calloc((size_t)(g > 0 ? g * g : 1), 1);
}

void C3DAPIBASE::plainLightmapTexture(int n, float r, float g, float b) {
    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 256; i++) {
        pixels[4 * i] = (unsigned char)(int)(r * 255.0f);
        pixels[4 * i + 1] = (unsigned char)(int)(g * 255.0f);
        pixels[4 * i + 2] = (unsigned char)(int)(b * 255.0f);
        pixels[4 * i + 3] = 255;
    }
    Lightmaps->create(n, 16, 16, pixels, 16, 16, 0);
}

void C3DAPIBASE::CreateTextureLightmap(int n) { emptyAtlas(n); }

void C3DAPIBASE::CreateTextureLightmapCache(int n, float r, float g, float b) { plainLightmapTexture(n, r, g, b); }

namespace {

// Starts a set: t empty atlases from `first`, the first tile of the first atlas taken by record 0.
void beginSet(C3DAPIBASE* api, int first) {
    int t = chains(api);
    for (int i = 0; i < t; i++) {
        api->LightmapChainAtlas[i] = first + i;
        api->CreateTextureLightmap(first + i);
    }
    setLMG(api->LightmapGrids[first], 0, 0, 4, 0);
    CLightmap* l = api->LightmapList->InsertLast();
    l->Atlas = first;
    l->Width = l->Height = 4;
    api->LightmapChain = 1 % t;
}

}  // namespace

void C3DAPIBASE::BeginLightmaps() {
    freeGrids(this);
    beginSet(this, 0);
}

void C3DAPIBASE::BeginLightmapsCache(float r, float g, float b) {
    freeGrids(this);
    plainLightmapTexture(0, r, g, b);
    beginSet(this, 1);
}

void C3DAPIBASE::BeginLightmapsCache3(float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3,
                                      float b3) {
    freeGrids(this);
    plainLightmapTexture(0, r1, g1, b1);
    plainLightmapTexture(1, r2, g2, b2);
    plainLightmapTexture(2, 1, 1, 1);
    plainLightmapTexture(3, r3, g3, b3);
    for (int i = 4; i < 8; i++) plainLightmapTexture(i, 1, 1, 1);
    LightmapChain = 0;
    beginSet(this, 8);
}

// First free position of the grid in the allocation order, as row * 65536 + column, or -1.
int C3DAPIBASE::lightmapPosition(unsigned char* grid, int step) { return seekLMG(grid, step, step); }

int C3DAPIBASE::CreateNewLightmap() { return CreateNewLightmap(4); }

int C3DAPIBASE::CreateNewLightmap(int s) {
    if (s != 1 && s != 2 && s != 4) return -1;
    int t = chains(this);
    int atlas = -1, position = -1;
    if (t == 1) {
        int j = 1;
        while (j < 4096 && LightmapGrids[j]) j++;
        if (j >= 4096) return -1;  // every atlas number is taken
        atlas = j - 1;
        position = lightmapPosition(LightmapGrids[atlas], s);
        if (position < 0) {
            atlas = j;
            emptyAtlas(atlas);
            position = 0;
        }
        LightmapChain = 0;
    } else {
        int c = LightmapChain;
        atlas = LightmapChainAtlas[c];
        position = lightmapPosition(LightmapGrids[atlas], s);
        if (position < 0) {
            atlas += t;
            if (atlas >= 4096) return -1;  // atlas numbers end at the slot table's size
            LightmapChainAtlas[c] = atlas;
            emptyAtlas(atlas);
            position = 0;
        }
        LightmapChain = (LightmapChain + 1) % t;
    }
    int x = position & 0xFFFF, y = position >> 16;
    setLMG(LightmapGrids[atlas], x, y, s, 0);
    CLightmap* l = LightmapList->InsertLast();
    l->Atlas = atlas;
    l->TileX = x / 4;
    l->TileY = y / 4;
    l->OffsetX = x % 4;
    l->OffsetY = y % 4;
    l->Width = l->Height = s;
    return LightmapList->count - 1;
}

void C3DAPIBASE::PatchLightmap(int n, const unsigned char* rgba) {
    if (!LightmapList->count || !rgba) return;
    CLightmap* l = lightmapRecord(LightmapList, n);
    const int S = SIZE_LIGHTMAPS;
    int w = l->Width * S / 4, h = l->Height * S / 4;
    if (w < 1 || h < 1) return;
    int keep = States.getState(86);
    if (keep != 0) {  // unset counts as on
        if (!l->Backup) l->Backup = (unsigned char*)std::malloc((size_t)w * h * 4);
        std::memcpy(l->Backup, rgba, (size_t)w * h * 4);
    }
    unsigned char* rgb = (unsigned char*)std::malloc((size_t)w * h * 3);
    for (int i = 0; i < w * h; i++) std::memcpy(rgb + 3 * i, rgba + 4 * i, 3);
    int x = l->TileX * S + l->OffsetX * S / 4, y = l->TileY * S + l->OffsetY * S / 4;
    Lightmaps->modifyRGB(l->Atlas, x, y, w, h, rgb);
    std::free(rgb);
}

void C3DAPIBASE::PatchLightmapRGB(int n, const unsigned char* rgb) {
    if (!LightmapList->count || !rgb) return;
    CLightmap* l = lightmapRecord(LightmapList, n);
    const int S = SIZE_LIGHTMAPS;
    int w = l->Width * S / 4, h = l->Height * S / 4;
    if (w < 1 || h < 1) return;
    if (States.getState(86) != 0) {
        if (!l->Backup) l->Backup = (unsigned char*)std::calloc((size_t)w * h, 4);
        for (int i = 0; i < w * h; i++) std::memcpy(l->Backup + 4 * i, rgb + 3 * i, 3);
    }
    int x = l->TileX * S + l->OffsetX * S / 4, y = l->TileY * S + l->OffsetY * S / 4;
    Lightmaps->modifyRGB(l->Atlas, x, y, w, h, rgb);
}

namespace {

void bindLightmap(C3DAPIBASE* api, int n, int stage) {
    if (!api->LightmapList->count) {
        api->LightmapList->cached_index = -1;
        return;
    }
    CLightmap* l = api->LightmapList->Get(n);
    CTextureAPI* t = api->LightmapsDraw->get(l->Atlas);
    if (!t || !t->name()) return;
    if (stage == 0) {
        api->Stage0Lightmap = l->Atlas;
        api->Stage0LightmapNumber = n;
    } else {
        api->Stage1Lightmap = l->Atlas;
        api->Stage1LightmapNumber = n;
    }
    glActiveTextureARB(GL_TEXTURE0_ARB + stage);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t->name());
}

}  // namespace

void C3DAPIBASE::SetLightmap(int n) { bindLightmap(this, n, 0); }

void C3DAPIBASE::SetLightmap2(int n) { bindLightmap(this, n, 1); }

void C3DAPIBASE::ReleaseLightmapBackups() {
    for (CElement<CLightmap>* e = LightmapList->first; e; e = e->next) {
        std::free(e->data.Backup);
        std::free(e->data.Backup2);
        e->data.Backup = e->data.Backup2 = nullptr;
    }
}

void C3DAPIBASE::ReleaseLightmaps() {
    LightmapList->Free();  // records free their backups
    Lightmaps->clean();
    freeGrids(this);
}

void C3DAPIBASE::SetLightmapContainer(CTextureAPIContainer* container) {
    Flush();
    Lightmaps = LightmapsDraw = container;
    container->init(this);
}
