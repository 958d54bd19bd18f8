// Re-creating a scene's render textures from its slots, switching slots between their reduced
// and full-size images, flat bump maps, and freeing what play does not need, including the raw
// swap file that moves every decoded pixel to disk and back.
//
// Raw swap file (native little-endian), one block per used texture slot in slot order: int32 slot
// number, int32 width, int32 height, width x height x 4 RGBA bytes, int32 bump width, int32 bump
// height, bump width x height bytes. A slot without pixels (or without a used bump) writes 0 x 0.
#include "scene/textureslots.h"
#include "scene/zor.h"

#include "core/str.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

void (*VEGETAL_FREE_UNUSEFUL)(CVegetal* plant) = nullptr;

static void PrepareCreation(ZOR* z) {
    if (z->RenderDevice) z->RenderDevice->SetParams(7, 15);
}

static void ReleaseIfActive(C3DAPIBASE* R, int n) {
    if (R->IsActiveTexture(n)) R->FreeTexture(n);
}

void ZOR::ShiftTexture(bool on) {
    if (on) {
        PrepareCreation(this);
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            InfoTexture& t = Textures[s];
            if (!t.used || !RenderDevice) continue;
            ReleaseIfActive(RenderDevice, TEXTURE_GLOW + s);
            if (t.pixels) MakeGlowTexture(s, t.pixels, t.width, t.height);
        }
        Overglow = 1;
    } else {
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Textures[s].used && RenderDevice) ReleaseIfActive(RenderDevice, TEXTURE_GLOW + s);
        Overglow = 0;
    }
}

// Colour texture s from its pixels, and its glow texture when the glow switch is on.
static void CreateColour(ZOR* z, int s) {
    InfoTexture& t = z->Textures[s];
    if (!z->RenderDevice || !t.pixels || t.width < 1 || t.height < 1) return;
    z->RenderDevice->CreateTexture(s, t.width, t.height, t.pixels, t.width, t.height, 1);
    if (z->Overglow) z->MakeGlowTexture(s, t.pixels, t.width, t.height);
}

void ZOR::ReloadTextureAndBumpMap(int s) {
    if (s < 0 || s >= SCENE_TEXTURES) return;
    PrepareCreation(this);
    if (Textures[s].used) CreateColour(this, s);
    if (Bumps[s].used) CreateBumpMap(s, Bumps[s].pixels, Bumps[s].width, Bumps[s].height);
}

void ZOR::ReloadTexturesSnd() {
    PrepareCreation(this);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Textures[s].used) CreateColour(this, s);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Bumps[s].used) CreateBumpMap(s, Bumps[s].pixels, Bumps[s].width, Bumps[s].height);
}

void ZOR::ReloadTextures() {
    PrepareCreation(this);
    if (RenderDevice) {
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            if (Textures[s].used) {
                RenderDevice->FreeTexture(s);
                RenderDevice->FreeTexture(TEXTURE_GLOW + s);
                if (LitCopies) RenderDevice->FreeTexture(TEXTURE_LIT + s);
            }
            if (Bumps[s].used) {
                RenderDevice->FreeTexture(TEXTURE_BUMP + s);
                RenderDevice->FreeTexture(TEXTURE_RELIEF + s);
                RenderDevice->FreeTexture(TEXTURE_HORIZON + s);
            }
        }
    }
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Textures[s].used) CreateColour(this, s);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Bumps[s].used) CreateBumpMap(s, Bumps[s].pixels, Bumps[s].width, Bumps[s].height);
    if (LightmapsOn) {
        InitLightmaps();
        UploadLightmapWorldObjects();
    }
    ShadowMapsVegetalsReload();
}

void ZOR::ShadowMapsVegetalsReload() {
    if (NbVegetals == 0) {
        if (HighPrecision) {
            SMALLF = 0.000001f;
            SMALLF2 = 0.00001f;
            SMALLF3 = 0.001f;
        } else {
            SMALLF = 0.00001f;
            SMALLF2 = 0.001f;
            SMALLF3 = 0.01f;
            HighPrecision = 0;
        }
        return;
    }
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Textures[s].used) GenerateFakeBumpTexture(s, Bumps[s].pixels, Bumps[s].width, Bumps[s].height);
    if (!RenderDevice) return;
    // A plant that casts a shadow has its shadow map in the scene's tables.
    for (int j = 0; j < NbVegetals; j++) UploadVegetalShadowMap(j);
}

// The colour texture (and its glow) of slot s at full size or from its 512 x 512 copy.
static void ShowTexture(ZOR* z, int s, bool full) {
    InfoTexture& t = z->Textures[s];
    C3DAPIBASE* R = z->RenderDevice;
    const unsigned char* image = full ? t.pixels : t.pixels512;
    int w = full ? t.width : 512, h = full ? t.height : 512;
    if (!R || !image || w < 1 || h < 1) return;
    ReleaseIfActive(R, s);
    ReleaseIfActive(R, TEXTURE_GLOW + s);
    R->CreateTexture(s, w, h, image, w, h, 1);
    z->MakeGlowTexture(s, image, w, h);
}

void ZOR::SetTextureTo(int s, int mode) {
    if (s < 0 || s >= SCENE_TEXTURES || !(Textures[s].status & 1)) return;
    InfoTexture& t = Textures[s];
    if (mode == 1 && t.fullSize == 0) {
        PrepareCreation(this);
        ShowTexture(this, s, true);
        t.fullSize = 1;
    } else if (mode == 0 && t.fullSize == 1) {
        PrepareCreation(this);
        ShowTexture(this, s, false);
        t.fullSize = 0;
    } else if (mode == 666) {
        PrepareCreation(this);
        ShowTexture(this, s, t.fullSize == 1);
    }
}

void ZOR::SetBumpTo(int s, int mode) {
    if (s < 0 || s >= SCENE_TEXTURES || !(Bumps[s].status & 1)) return;
    InfoTexture& b = Bumps[s];
    auto show = [&](bool full) {
        if (full) CreateBumpMap(s, b.pixels, b.width, b.height);
        else if (b.pixels512) CreateBumpMap(s, b.pixels512, 512, 512);
    };
    if (mode == 1 && b.fullSize == 0) {
        PrepareCreation(this);
        show(true);
        b.fullSize = 1;
    } else if (mode == 0 && b.fullSize == 1) {
        PrepareCreation(this);
        show(false);
        b.fullSize = 0;
    } else if (mode == 666) {
        PrepareCreation(this);
        show(b.fullSize == 1);
    }
}

void ZOR::BlankBumpMap(int s, int w, int h) {
    if (s < 0 || s >= SCENE_TEXTURES || w < 1 || h < 1 || Bumps[s].used) return;
    InfoTexture& b = Bumps[s];
    free(b.pixels);
    b.pixels = static_cast<unsigned char*>(calloc((size_t)w * h, 1));
    b.used = 1;
    b.width = w;
    b.height = h;
    free(b.png);
    free(b.jp2);
    b.png = b.jp2 = nullptr;
    b.pngSize = b.jp2Size = 0;
    CreateBumpMap(s, b.pixels, w, h);
}

void ZOR::BumpMapVoid(int s) { BlankBumpMap(s, 16, 16); }

static void MarkUnderwater(ZOR* z) {
    for (int n = 0; n < z->NbWorldObjects; n++)
        if (z->WorldObjects[n]) z->WorldObjects[n]->Rare->Underwater = strstr(z->WorldObjects[n]->Name, "UNDERWATER") != nullptr;
}

static void FreePlantBuildData(ZOR* z) {
    if (z->NbVegetals <= 0) return;
    if (!VEGETAL_FREE_UNUSEFUL) {
        fprintf(stderr, "scene: plants to trim but the plant generator is not linked\n");
        abort();
    }
    for (int p = 0; p < z->NbVegetals; p++)
        for (int k = 0; k < 2; k++)
            if (z->Vegetals[p][k]) VEGETAL_FREE_UNUSEFUL(z->Vegetals[p][k]);
}

static void DropCompressed(InfoTexture& t) {
    free(t.png);
    free(t.jp2);
    t.png = t.jp2 = nullptr;
    t.pngSize = t.jp2Size = 0;
}

// Of a texture in use, what real time does not read: its compressed files (unless its status keeps
// them), its generated mark and its glow copy.
static void DropEditingCopies(InfoTexture& t) {
    if (!(t.status & 1)) DropCompressed(t);
    t.generated = 0;
    free(t.glowPixels);
    t.glowPixels = nullptr;
}

void ZOR::FreeRessourcesForRealtimeExceptRawTexture() {
    WaitThreads();
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Textures[s].used) DropEditingCopies(Textures[s]);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Bumps[s].used && !(Bumps[s].status & 1)) DropCompressed(Bumps[s]);
    MarkUnderwater(this);
    FreePlantBuildData(this);
}

void ZOR::FreeRessourcesForRealtime() {
    WaitThreads();
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = Textures[s];
        if (!t.used) continue;
        DropEditingCopies(t);
        if (RawRetention == 0) {
            free(t.pixels);
            t.pixels = nullptr;
            FullSizeTexturePixels[s] = nullptr;
        }
        InfoTexture& b = Bumps[s];
        auto dropHeights = [&] {
            free(b.pixels);
            b.pixels = nullptr;
            FullSizeBumpPixels[s] = nullptr;
        };
        if (!(b.status & 1)) {
            DropCompressed(b);
            // Mode 555 gives the heights up too: freed, and the slot marked free.
            if (RawRetention == 0 || RawRetention == 555) dropHeights();
            if (RawRetention == 555) b.used = 0;
        } else if (RawRetention == 0 && b.jp2) {
            dropHeights();
        }
    }
    FreeBackupTextures();
    MarkUnderwater(this);
    for (int n = 0; n < NbWorldObjects; n++) DeleteSceneMesh(WorldParts[n]);
    if (VideoMode >= 0) FreePlantBuildData(this);
    if (RawSwapPath[0] && RawSwapState == 1) RawData(0);
}

void ZOR::FreeRessourceForRealtimeNoPeek(int s) {
    if (s < 0 || s >= SCENE_TEXTURES || !Textures[s].used) return;
    InfoTexture& t = Textures[s];
    InfoTexture& b = Bumps[s];
    if (!(t.status & 1)) DropCompressed(t);
    t.generated = 0;
    free(t.glowPixels);
    t.glowPixels = nullptr;
    if (RawRetention == 0 && (t.status & 2)) {
        free(t.pixels);
        t.pixels = nullptr;
        FullSizeTexturePixels[s] = nullptr;
    }
    if (b.status & 1) {
        if (RawRetention == 0 && b.jp2) {
            free(b.pixels);
            b.pixels = nullptr;
            FullSizeBumpPixels[s] = nullptr;
        }
    } else {
        DropCompressed(b);
        // Mode 555 gives the heights up too: freed, and the slot marked free.
        if (RawRetention == 0 || RawRetention == 555) {
            free(b.pixels);
            b.pixels = nullptr;
            FullSizeBumpPixels[s] = nullptr;
        }
        if (RawRetention == 555) b.used = 0;
    }
}

void ZOR::FreeRessourcesForRealtimeNoPeek() {
    WaitThreads();
    for (int s = 0; s < SCENE_TEXTURES; s++) FreeRessourceForRealtimeNoPeek(s);
    FreeBackupTextures();
}

void ZOR::FreeRessourcesForRealtimeWorldParts() {
    MarkUnderwater(this);
    for (int n = 0; n < NbWorldObjects; n++) DeleteSceneMesh(WorldParts[n]);
    FreePlantBuildData(this);
    if (RawSwapPath[0] && RawSwapState == 1) RawData(0);
}

// Writing: every block first, the pixels freed only once the whole file is on disk.
static int WriteSwap(ZOR* z) {
    FILE* f = fopen(z->RawSwapPath, "wb");
    if (!f) return -1;
    bool ok = true;
    for (int s = 0; s < SCENE_TEXTURES && ok; s++) {
        InfoTexture& t = z->Textures[s];
        if (!t.used) continue;
        InfoTexture& b = z->Bumps[s];
        int32_t w = t.pixels ? t.width : 0, h = t.pixels ? t.height : 0;
        bool bump = b.used && b.pixels;
        int32_t bw = bump ? b.width : 0, bh = bump ? b.height : 0;
        int32_t head[3] = {s, w, h};
        size_t n = (size_t)w * h * 4, bn = (size_t)bw * bh;
        ok = fwrite(head, 4, 3, f) == 3 && (n == 0 || fwrite(t.pixels, 1, n, f) == n);
        int32_t bhead[2] = {bw, bh};
        ok = ok && fwrite(bhead, 4, 2, f) == 2 && (bn == 0 || fwrite(b.pixels, 1, bn, f) == bn);
    }
    if (fclose(f) != 0) ok = false;
    if (!ok) {
        remove(z->RawSwapPath);
        return -1;
    }
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = z->Textures[s];
        if (!t.used) continue;
        free(t.pixels);
        t.pixels = nullptr;
        if (z->Bumps[s].used) {
            free(z->Bumps[s].pixels);
            z->Bumps[s].pixels = nullptr;
        }
    }
    z->RawSwapState = 0;
    return 0;
}

// Reads count x bytes of a block after checking that the file still holds them.
static unsigned char* ReadBlock(FILE* f, int64_t remaining, int32_t w, int32_t h, int bpp) {
    if (w < 0 || h < 0 || (int64_t)w * h * bpp > remaining) return nullptr;
    size_t n = (size_t)w * h * bpp;
    unsigned char* p = static_cast<unsigned char*>(malloc(n ? n : 1));
    if (p && fread(p, 1, n, f) != n) {
        free(p);
        p = nullptr;
    }
    return p;
}

// Reading: slot by slot; at the first block that does not belong or does not fit, the rest of the
// slots stay as they are.
static int ReadSwap(ZOR* z) {
    z->RawSwapState = 1;
    FILE* f = fopen(z->RawSwapPath, "rb");
    if (!f) return -1;
    struct stat st;
    int64_t size = fstat(fileno(f), &st) == 0 ? (int64_t)st.st_size : 0;
    int result = 0;
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        InfoTexture& t = z->Textures[s];
        if (!t.used) continue;
        int32_t head[3];
        if (fread(head, 4, 3, f) != 3 || head[0] != s) {
            result = -1;
            break;
        }
        unsigned char* px = ReadBlock(f, size - ftell(f), head[1], head[2], 4);
        int32_t bhead[2];
        unsigned char* heights = nullptr;
        if (px && fread(bhead, 4, 2, f) == 2) heights = ReadBlock(f, size - ftell(f), bhead[0], bhead[1], 1);
        if (!px || !heights) {
            free(px);
            result = -1;
            break;
        }
        free(t.pixels);
        t.pixels = (int64_t)head[1] * head[2] > 0 ? px : (free(px), nullptr);
        if (t.pixels) {
            t.width = head[1];
            t.height = head[2];
        }
        InfoTexture& b = z->Bumps[s];
        if ((int64_t)bhead[0] * bhead[1] > 0) {
            free(b.pixels);
            b.pixels = heights;
            b.width = bhead[0];
            b.height = bhead[1];
        } else {
            free(heights);
        }
    }
    fclose(f);
    return result;
}

int ZOR::RawData(int read) {
    if (!RawSwapPath[0]) return -1;
    if (RawRetention == 0) return 0;
    if (read) return ReadSwap(this);
    return WriteSwap(this);
}

void ZOR::FreeRessourcesTextureSingleForRealtime(int) {
    // Nothing is freed per slot at this point of play: the whole-scene forms above do it.
}
