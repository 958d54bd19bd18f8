#include "editor/texturedetail.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>

int textures_tags[448];
int dyn_selectedwo = -1, dyn_ancienwo = -1;

namespace {

// The pixel pointer of each texture and bump slot seen at the last check.
const unsigned char* seenTexture[SCENE_TEXTURES];
const unsigned char* seenBump[SCENE_TEXTURES];

constexpr int16_t REUPLOAD = -666;

void clearMarks(ZOR& z) {
    std::memset(z.TextureDetail, 0, sizeof z.TextureDetail);
    std::memset(z.TextureDetailState, 0, sizeof z.TextureDetailState);
    std::memset(z.BumpDetailState, 0, sizeof z.BumpDetailState);
}

unsigned char* reduced(ZOR& z, const InfoTexture& t, bool bump) {
    return bump ? z.StrechGrayTo512(t.pixels, t.width, t.height) : z.StrechRGBATo512(t.pixels, t.width, t.height);
}

// One slot's state from the object's status word: a reduced copy for a large image when bit 0
// asks for one, full resolution otherwise.
void apply(ZOR& z, InfoTexture& t, int status, bool bump) {
    if (!t.used) return;
    if (status & 1) {
        if (!(t.status & 1)) {
            int s = status;
            // Only images larger than 1024 in both directions are reduced.
            if (t.width <= 1024 || t.height <= 1024) s &= ~1;
            t.status = (uint16_t)s;
            if (s & 1) {
                std::free(t.pixels512);
                t.pixels512 = t.pixels ? reduced(z, t, bump) : nullptr;
            }
        }
        t.fullSize = 0;
    } else {
        std::free(t.pixels512);
        t.pixels512 = nullptr;
        t.status = (uint16_t)status;
        t.fullSize = 1;
    }
}

// Replaced pixels: copies remade and the slots marked; true when any was.
bool followReplacedPixels(ZOR& z, InfoTexture* slots, const unsigned char** seen, bool bump) {
    bool changed = false;
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        InfoTexture& t = slots[i];
        // A freed slot forgets its pixels: the next image put there is new even when the heap
        // hands it the freed block's address.
        if (!t.used) seen[i] = nullptr;
        if (!t.used || t.pixels == seen[i]) continue;
        seen[i] = t.pixels;
        if (!t.pixels512) continue;
        std::free(t.pixels512);
        t.pixels512 = t.pixels ? reduced(z, t, bump) : nullptr;
        z.TextureDetail[i] = REUPLOAD;
        changed = true;
    }
    return changed;
}

void tagAdded(ZOR& z, int n) {
    if (n >= 0 && n < z.NbAddedObjects && n < SCENE_OBJECTS) TagTextures(z.AddedObjects[n]);
}

}  // namespace

CObject3D* TagTextures(CObject3D* o) {
    if (!o) return o;
    for (int f = 0; f < o->nFaces; f++) {
        const int n = o->Faces[f].nT;
        if (n >= 0 && n < 448) textures_tags[n] = 1;
    }
    return o;
}

void ResetDyn() {
    dyn_ancienwo = dyn_selectedwo = -1;
    clearMarks(Scene);
}

void ProcessCompressTexturesEditor(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= z.NbAddedObjects || n >= SCENE_OBJECTS || !z.AddedObjects[n]) return;
    ResetDyn();
    std::memset(textures_tags, 0, sizeof textures_tags);
    std::memset(z.TextureStatus, 0, sizeof z.TextureStatus);
    std::memset(z.BumpStatus, 0, sizeof z.BumpStatus);
    z.StatusIT(z.AddedObjects[n]);
    TagTextures(z.AddedObjects[n]);
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        if (!textures_tags[i]) continue;
        apply(z, z.Textures[i], z.TextureStatus[i], false);
        apply(z, z.Bumps[i], z.BumpStatus[i], true);
    }
}

void DynamicallyTexturesDetails() {
    ZOR& z = Scene;
    const bool textures = followReplacedPixels(z, z.Textures, seenTexture, false);
    const bool bumps = followReplacedPixels(z, z.Bumps, seenBump, true);
    if (textures || bumps)
        for (int i = 0; i < SCENE_TEXTURES; i++) {
            if (z.TextureDetail[i] != REUPLOAD) continue;
            z.TextureDetail[i] = 0;
            if (z.Textures[i].used && (z.Textures[i].status & 1)) z.SetTextureTo(i, 666);
            if (z.Bumps[i].used && (z.Bumps[i].status & 1)) z.SetBumpTo(i, 666);
        }
    if (!TOGGLE_ADDED) return;
    if (z.CurrentWorldObject == dyn_selectedwo && z.PreviousWorldObject == dyn_ancienwo) return;
    dyn_selectedwo = z.CurrentWorldObject;
    dyn_ancienwo = z.PreviousWorldObject;
    std::memset(textures_tags, 0, sizeof textures_tags);
    tagAdded(z, dyn_selectedwo);
    tagAdded(z, dyn_ancienwo);
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        const int mode = textures_tags[i] ? 1 : 0;
        if (z.Textures[i].used && (z.Textures[i].status & 1)) z.SetTextureTo(i, mode);
        if (z.Bumps[i].used && (z.Bumps[i].status & 1)) z.SetBumpTo(i, mode);
    }
}
