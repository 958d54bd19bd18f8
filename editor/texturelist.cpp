/*
 * Maps positions in the list of used slots to slot numbers, and edits the parallel Textures and
 * Bumps arrays of Scene, where one index serves a texture and its bump map. The getters rescan the
 * used flags on each call, so a list position stays valid only until a slot is filled or freed,
 * while a slot number goes straight to the array. Actions that replace pixels change the slot
 * first and then call the refresh for the device or the strip. Giving a texture to faces only
 * writes slot numbers into them, which is why inserting a slot must also renumber faces.
 */
#include "editor/texturelist.h"

#include "core/editorhooks.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/options.h"
#include "editor/tool_bumpmap.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// With all three at 0 and no selection active, ApplyTextureToScene reaches just the tagged faces
// of the current object.
int TAG_ALL = 0, TAG_GROUND = 0, TAG_WHOLE_SCENE = 0;

namespace {

bool slotOk(int slot) { return slot >= 0 && slot < SCENE_TEXTURES; }

// Nearest-sample resampling of w x h pixels of `bytes` bytes each to W x H (a new malloc block).
unsigned char* nearest(const unsigned char* in, int w, int h, int W, int H, int bytes) {
    // The product is computed in size_t, so large images don't overflow int. The caller owns the
    // block and releases it with std::free.
    unsigned char* out = (unsigned char*)std::malloc((size_t)W * H * bytes);
    if (!out) return nullptr;
    for (int y = 0; y < H; y++) {
        // The 64-bit product avoids overflow, and rounding down keeps the source row below h:
        // going from 256 rows to 512, row 511 reads 511 * 256 / 512 = 255.
        const int sy = (int)((long long)y * h / H);
        for (int x = 0; x < W; x++) {
            const int sx = (int)((long long)x * w / W);
            std::memcpy(out + ((size_t)y * W + x) * bytes, in + ((size_t)sy * w + sx) * bytes, (size_t)bytes);
        }
    }
    return out;
}

void dump(const InfoTexture& t, bool bump, const char* stem) {
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return;
    char path[1200];
    // Numbers are probed from 0 on each dump, so gaps are filled: with 0000 and 0002 on disk, the
    // next file is 0001.
    for (int i = 0;; i++) {
        std::snprintf(path, sizeof path, "%s/%s%04d.png", TEXTURES_DIRECTORY, stem, i);
        if (!fexist(path)) break;
    }
    IMAGE_DATAS image = {t.pixels, t.width, t.height, bump ? 0 : 1, bump ? 1 : 0};
    SAVE_PNG(path, &image, 0);
    POK_SAVED();
}

// CurrentWorldObject indexes whichever list TOGGLE_ADDED selects, so it is checked against that
// list's count. Callers must handle null, which also comes back for an empty entry.
CObject3D* currentObject() {
    const ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    if (i < 0 || i >= n) return nullptr;
    return TOGGLE_ADDED ? z.AddedObjects[i] : z.WorldObjects[i];
}

void setField(CFace& f, int slot, bool second) {
    if (second)
        f.nT2 = (short)slot;
    else
        f.nT = (short)slot;
}

void allFaces(CObject3D* o, int slot, bool second) {
    for (int f = 0; f < o->nFaces; f++) setField(o->Faces[f], slot, second);
}

void taggedFaces(CObject3D* o, int slot, bool second) {
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag == 1) setField(o->Faces[f], slot, second);
}

// The faces whose world normal points down the world's up vector (y below -0.5).
void groundFaces(CObject3D* o, int slot, bool second) {
    // Calculate runs before the loop reads NormCalc. For a unit normal, -0.5 means 60 degrees from
    // straight down, and a face exactly at that limit is left out.
    o->Calculate();
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].NormCalc.y < -0.5f) setField(o->Faces[f], slot, second);
}

void rebuildStrip() {
    if (TOGGLE_SHOWTEXTURES) NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
}

}  // namespace

int getNBTextureList() {
    int n = 0;
    for (const InfoTexture& t : Scene.Textures) n += t.used != 0;
    return n;
}

// The && makes k count down on used slots only. With slots 0, 2 and 5 in use, k = 1 passes slot 0
// and returns 2, while k = 3 runs out and returns -1.
int getTextureIndexAt(int k) {
    if (k < 0) return -1;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Scene.Textures[s].used && k-- == 0) return s;
    return -1;
}

int getTextureX(int k) {
    const int s = getTextureIndexAt(k);
    return s < 0 ? 0 : Scene.Textures[s].width;
}
int getTextureY(int k) {
    const int s = getTextureIndexAt(k);
    return s < 0 ? 0 : Scene.Textures[s].height;
}
unsigned char* getTexturePtr(int k) {
    const int s = getTextureIndexAt(k);
    return s < 0 ? nullptr : Scene.Textures[s].pixels;
}
// Bump getters go through the texture's used flag, so a bump map in a slot without a used texture
// can't be reached by list position.
int getBumpX(int k) {
    const int s = getTextureIndexAt(k);
    return s < 0 ? 0 : Scene.Bumps[s].width;
}
int getBumpY(int k) {
    const int s = getTextureIndexAt(k);
    return s < 0 ? 0 : Scene.Bumps[s].height;
}
unsigned char* getBumpPtr(int k) {
    const int s = getTextureIndexAt(k);
    return s < 0 ? nullptr : Scene.Bumps[s].pixels;
}
bool isBump(int k) {
    const int s = getTextureIndexAt(k);
    return s >= 0 && Scene.Bumps[s].used == 1;
}

void DumpTexture(int slot) {
    if (slotOk(slot)) dump(Scene.Textures[slot], false, "dumptex");
}
void DumpBump(int slot) {
    if (slotOk(slot)) dump(Scene.Bumps[slot], true, "dumpbump");
}

// With a 512 x 256 texture, a 256 x 256 bump map shrinks the texture to 256 x 256, whereas a 300 x
// 200 one is itself resampled to 512 x 256.
void FitTextureBump(int slot) {
    if (!slotOk(slot)) return;
    InfoTexture& t = Scene.Textures[slot];
    InfoTexture& b = Scene.Bumps[slot];
    if (!t.used || !b.used || !t.pixels || !b.pixels || t.width <= 0 || t.height <= 0 || b.width <= 0 || b.height <= 0)
        return;
    if (t.width == b.width && t.height == b.height) return;
    if (b.width == b.height) {
        // Textures hold 4 bytes a texel, bump maps 1. The new block is made before the old one is
        // freed, so a failed allocation leaves the slot as it was.
        unsigned char* p = nearest(t.pixels, t.width, t.height, b.width, b.height, 4);
        if (!p) return;
        std::free(t.pixels);
        t.pixels = p;
        t.width = b.width;
        t.height = b.height;
    } else {
        unsigned char* p = nearest(b.pixels, b.width, b.height, t.width, t.height, 1);
        if (!p) return;
        std::free(b.pixels);
        b.pixels = p;
        b.width = t.width;
        b.height = t.height;
    }
    UpdateTextureAfterPaintingOrPaste(slot);
}

void CreateBumpFromObject(int slot) {
    CObject3D* o = currentObject();
    if (!slotOk(slot) || !o) return;
    InfoTexture& t = Scene.Textures[slot];
    // The texture's dimensions are used so that both maps of the slot match in size.
    unsigned char* heights = CreateBumpMapFromObject(o, t.width, t.height);
    if (!heights) return;
    InfoTexture& b = Scene.Bumps[slot];
    std::free(b.pixels);  // the new heights replace the slot's
    b.pixels = heights;
    b.used = 1;
    b.width = t.width;
    b.height = t.height;
    Scene.CreateBumpMap(slot, heights, t.width, t.height);
    POK_INFO("The selected object values has been set to bump map.");
}

void EraseTexture(int slot) {
    if (!slotOk(slot) || !Scene.Textures[slot].used) return;
    Scene.FreeTexture(slot);
    rebuildStrip();
    POK_INFO("The selected texture has been deleted.");
}

void InsertTexture(int n) {
    ZOR& z = Scene;
    if (!slotOk(n) || !z.Textures[n].used) return;
    int u = -1;
    for (int s = n + 1; s < SCENE_TEXTURES && u < 0; s++)
        if (!z.Textures[s].used) u = s;
    if (u < 0) {
        POK_INFO("Can not insert a new texture.");
        return;
    }
    // No compression job may still write a slot that moves.
    z.WaitThreads();
    // Copying runs from the free slot downwards so each entry is read before it is overwritten:
    // for n = 3 and u = 6, 5 goes to 6, 4 to 5, then 3 to 4.
    for (int s = u; s > n; s--) {
        z.Textures[s] = z.Textures[s - 1];
        z.Bumps[s] = z.Bumps[s - 1];
    }
    // Slot n + 1 now holds the old entry, so slot n is reset before InitTextureZero fills it.
    z.Textures[n] = InfoTexture();
    z.Bumps[n] = InfoTexture();
    InitTextureZero(n, 128);
    for (int k = n; k <= u; k++) {
        z.FreeRenderSideTexture(k);
        z.ReloadTextureAndBumpMap(k);
    }
    // Slot u was free and did not move, hence the strict upper bound. For n = 3 and u = 6, faces
    // with 3, 4 and 5 become 4, 5 and 6, and other numbers stay.
    auto renumber = [n, u](short& t) {
        if (t >= n && t < u) t++;
    };
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        for (int f = 0; f < o->nFaces; f++) renumber(o->Faces[f].nT);
        o->Modified = 1;
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        for (int f = 0; f < o->nFaces; f++) {
            renumber(o->Faces[f].nT);
            renumber(o->Faces[f].nT2);
        }
        o->Modified = 1;
    }
    NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
    POK_INFO("The new texture has been created.");
}

void SetTextureParams(int slot, int red, int green, int blue, int overglow, int opacity) {
    if (!slotOk(slot)) return;
    InfoTexture& t = Scene.Textures[slot];
    // The old opacity must be read before it is overwritten, since the comparison below picks the
    // reload call.
    const int old = t.opacity;
    t.opacity = (unsigned char)opacity;
    t.glowMode = (unsigned char)overglow;
    // Each colour takes four bits, so components must lie in 0 to 15 or they spill into the next
    // one. Red 3, green 5, blue 2 gives 3 + 80 + 512 = 595.
    t.glowValue = (uint16_t)(red + 16 * green + 256 * blue);
    if (old == opacity)
        GetTexture(slot, opacity, overglow, red, green, blue);
    else
        GetTextureAlpha(slot, opacity, overglow, red, green, blue);
    POK_INFO("Settings have been saved.");
}

int CreateNewTexture() {
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) {
        POK_INFO("Every texture slot is in use: no texture can be created.");
        return -1;
    }
    InitTextureZero(slot, 1024);
    return slot;
}

void ApplyTextureToScene(int slot, bool second) {
    ZOR& z = Scene;
    const char* keyword = TAG_ALL ? (second ? "TEXTUREENV" : "TEXTURE") : TAG_GROUND ? "FACES TEXTURE GROUND" : "FACES TEXTURE";
    // The macro line is recorded before any object is looked at, so it is written even when no
    // face ends up changed.
    ADDSCRIPT(keyword, slot);
    const bool added = TOGGLE_ADDED != 0;
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    CObject3D** list = added ? z.AddedObjects : z.WorldObjects;
    if (TAG_WHOLE_SCENE && TOGGLE_SELECTION) {
        bool any = false;
        for (int i = 0; i < count; i++)
            if (list[i] && WorldObjectSelected[i]) {
                allFaces(list[i], slot, second);
                list[i]->Modified = 1;
                any = true;
            }
        CObject3D* current = currentObject();
        // With nothing selected, the current object's name decides: every object of the active
        // list sharing it is changed, the current one included.
        if (!any && count > 0 && current)
            for (int i = 0; i < count; i++)
                if (list[i] && std::strcmp(list[i]->Name, current->Name) == 0) {
                    allFaces(list[i], slot, second);
                    list[i]->Modified = 1;
                }
    } else if (TAG_WHOLE_SCENE) {
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (z.WorldObjects[i]) allFaces(z.WorldObjects[i], slot, second);
    } else if (TOGGLE_SELECTION) {
        for (int i = 0; i < count; i++) {
            CObject3D* o = list[i];
            if (!o || !WorldObjectSelected[i]) continue;
            o->Modified = 1;
            if (TAG_ALL)
                allFaces(o, slot, second);
            else if (TAG_GROUND)
                groundFaces(o, slot, true);
            else
                taggedFaces(o, slot, second);
        }
        ADDSCRIPT("SELECTED", z.CurrentWorldObject);
    } else {
        CObject3D* o = currentObject();
        if (!o) return;
        o->Modified = 1;
        // The order of tests matters: TAG_ALL wins over the rest, and an added object takes its
        // tagged faces before TAG_GROUND is consulted.
        if (TAG_ALL) {
            allFaces(o, slot, second);
        } else if (added) {
            taggedFaces(o, slot, second);
        } else if (TAG_GROUND) {
            groundFaces(o, slot, second);
        } else {
            taggedFaces(o, slot, second);
            // Only this branch touches Env and EnvFactor; the others here write face texture
            // numbers and leave both as they are.
            if (second) {
                o->Env = 1;
                o->Rare->EnvFactor = 255;
            }
        }
    }
}
