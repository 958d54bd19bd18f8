#include "textures/atlas.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/textureatlas.h"
#include "mesh/object3d.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int PTTS_tex[448];

void PTTS_tagtex(CObject3D* obj) {
    for (int f = 0; f < obj->nFaces; f++) {
        const int t = obj->Faces[f].nT;
        if (t >= 0 && t < SCENE_TEXTURES) PTTS_tex[t] = 1;
    }
}

void PTTS_remap(CObject3D* obj, int tex) { RemapIntoTiles(obj, tex, REMAP_WRAP); }

void PTTS_remapNL(CObject3D* obj, int tex) { RemapIntoTiles(obj, tex, REMAP_WRAP | REMAP_BY_LIGHTMAP); }

static void remapCorners(CObject3D* obj, int tex, bool byLightmap) {
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        const int t = byLightmap ? F.nL : F.nT;
        if (byLightmap && t < 0) continue;
        if (t >= 0 && t < TEXCOO_ROWS) {
            const TexCoo& c = texcoo[t];
            for (CVector2* m : {&F.mp0, &F.mp1, &F.mp2}) {
                const float u = modulone(m->x), v = modulone(m->y);
                if (c.turned)
                    m->Init(v * c.su + c.u, u * c.sv + c.v);
                else
                    m->Init(u * c.su + c.u, v * c.sv + c.v);
            }
        }
        F.nT = (short)tex;
    }
    obj->Modified = 1;
}

void PTTS_remapMps(CObject3D* obj, int tex) { remapCorners(obj, tex, false); }

void PTTS_remapMpsNL(CObject3D* obj, int tex) { remapCorners(obj, tex, true); }

namespace {

// The part of a w x h block at (x, y) of a stride-wide buffer that the slot can give (its own
// size bounds the block), copied straight or transposed.
void PasteBlock(int slot, char* data, int x, int y, int w, int h, int stride, bool turned) {
    if (slot < 0 || slot >= SCENE_TEXTURES || !data || h < 1 || w < 1) return;
    const InfoTexture& t = Scene.Textures[slot];
    if (!t.pixels) return;
    const uint32_t* src = reinterpret_cast<const uint32_t*>(t.pixels);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const int sx = turned ? j : i, sy = turned ? i : j;
            if (sx >= t.width || sy >= t.height) continue;
            std::memcpy(data + 4 * ((size_t)(y + j) * stride + (size_t)(x + i)), &src[(size_t)sy * t.width + sx], 4);
        }
}

}  // namespace

void PTTS_PasteTexture(int slot, char* data, int x, int y, int w, int h, int stride) {
    PasteBlock(slot, data, x, y, w, h, stride, false);
}

void PTTS_PasteTexture90(int slot, char* data, int x, int y, int w, int h, int stride) {
    PasteBlock(slot, data, x, y, w, h, stride, true);
}

void MakeBlur(unsigned char* data, int width, int height, int x, int y, int* r, int* g, int* b) {
    int n = 0, sr = 0, sg = 0, sb = 0;
    for (int j = std::max(0, y - 8); j < std::min(height, y + 8); j++)
        for (int i = std::max(0, x - 8); i < std::min(width, x + 8); i++) {
            const unsigned char* p = data + 4 * ((size_t)j * width + i);
            if (p[0] + p[1] + p[2] <= 10) continue;
            sr += p[0];
            sg += p[1];
            sb += p[2];
            n++;
        }
    *r = n ? sr / n : 0;
    *g = n ? sg / n : 0;
    *b = n ? sb / n : 0;
}

void MakeBlur(unsigned char* data, int width, int height, int x, int y, int* v) {
    int n = 0, s = 0;
    for (int j = std::max(0, y - 8); j < std::min(height, y + 8); j++)
        for (int i = std::max(0, x - 8); i < std::min(width, x + 8); i++) {
            const int p = data[(size_t)j * width + i];
            if (p <= 10) continue;
            s += p;
            n++;
        }
    *v = n ? s / n : 0;
}

int compose(int a, int b, int c, int d) { return std::max(std::max(std::max(a, b), std::max(c, d)), 0); }

namespace {

// The objects PackTexturesToSingle works on: the current one or the selection, world or added.
std::vector<CObject3D*> ObjectsToPack() {
    std::vector<CObject3D*> out;
    CObject3D** table = TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (!table) return out;
    if (!TOGGLE_SELECTION) {
        const int k = Scene.CurrentWorldObject;
        if (k >= 0 && k < count && table[k]) out.push_back(table[k]);
        return out;
    }
    for (int k = 0; k < count && k < 8192; k++)
        if (WorldObjectSelected[k] && table[k]) out.push_back(table[k]);
    return out;
}

}  // namespace

namespace {

// A face's corners as one piece of its texture's plane: shifted by whole tiles so that the face
// starts in the first tile (each corner wrapped on its own tore a face that crosses a tile border
// across the whole tile), and how many tiles it then reaches along u and v.
struct FacePlace {
    float su, sv;  // the whole tiles taken off
    int ru, rv;    // tiles reached
};

FacePlace PlaceFace(const CObject3D* o, const CFace& F) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int v : {F.v0, F.v1, F.v2}) {
        const CVector2& m = o->Vertices[v].Map;
        const float c[2] = {std::isfinite(m.x) ? m.x : 0.0f, std::isfinite(m.y) ? m.y : 0.0f};
        for (int k = 0; k < 2; k++) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    FacePlace p;
    // A face within [0, 1] (1 kept, as modulone keeps it) stays where it is.
    p.su = lo[0] >= 0.0f && hi[0] <= 1.0f ? 0.0f : std::floor(lo[0]);
    p.sv = lo[1] >= 0.0f && hi[1] <= 1.0f ? 0.0f : std::floor(lo[1]);
    p.ru = std::max(1, (int)std::ceil(hi[0] - p.su - 1e-5f));
    p.rv = std::max(1, (int)std::ceil(hi[1] - p.sv - 1e-5f));
    return p;
}

// Tiles of one texture a rectangle may repeat along a side: a face repeating its texture more
// often than that is wrapped corner by corner as before.
constexpr int MOST_REPEATS = 8;
constexpr int MOST_TILE_SIDE = 4096;

}  // namespace

int PackTexturesToSingle() {
    std::memset(PTTS_tex, 0, sizeof PTTS_tex);
    TooltipMessage("PACK TEXTURES TO SINGLE");
    const std::vector<CObject3D*> objects = ObjectsToPack();
    for (CObject3D* o : objects) PTTS_tagtex(o);
    // Only slots with pixels can be copied.
    std::vector<int> marked, missing;
    for (int t = 0; t < SCENE_TEXTURES; t++) {
        if (!PTTS_tex[t]) continue;
        if (Scene.Textures[t].pixels && Scene.Textures[t].width > 0 && Scene.Textures[t].height > 0) marked.push_back(t);
        else missing.push_back(t);
    }
    if (marked.empty()) {
        POK_NOTHING();
        return -1;
    }
    // A face naming an empty slot has no texel to keep: refused, rather than mapped into a
    // rectangle of nothing (its corners all came to one point).
    if (!missing.empty()) {
        std::string text = missing.size() == 1 ? "Texture slot" : "Texture slots";
        for (size_t k = 0; k < missing.size(); k++) text += (k ? ", " : " ") + std::to_string(missing[k]);
        text += missing.size() == 1 ? " used by faces holds no image." : " used by faces hold no image.";
        POK_INFO(text.c_str());
        return -1;
    }
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) {
        POK_INFO("Every texture slot is in use.");
        return -1;
    }
    // Room for the faces that repeat their texture: each rectangle holds its texture as many
    // times along u and v as its faces reach once shifted into the first tile.
    int ru[448], rv[448];
    for (int t = 0; t < SCENE_TEXTURES; t++) ru[t] = rv[t] = 1;
    for (CObject3D* o : objects)
        for (int f = 0; f < o->nFaces; f++) {
            const int t = o->Faces[f].nT;
            if (t < 0 || t >= SCENE_TEXTURES || !PTTS_tex[t]) continue;
            const FacePlace p = PlaceFace(o, o->Faces[f]);
            const InfoTexture& T = Scene.Textures[t];
            if (p.ru <= MOST_REPEATS && p.ru * T.width <= MOST_TILE_SIDE) ru[t] = std::max(ru[t], p.ru);
            if (p.rv <= MOST_REPEATS && p.rv * T.height <= MOST_TILE_SIDE) rv[t] = std::max(rv[t], p.rv);
        }
    TexturePacker* packers[2] = {createTexturePacker(), createTexturePacker()};
    int W[2] = {0, 0}, H[2] = {0, 0};
    for (int k = 0; k < 2; k++) {
        packers[k]->setTextureCount((int)marked.size());
        for (int t : marked) packers[k]->addTexture(Scene.Textures[t].width * ru[t], Scene.Textures[t].height * rv[t]);
        packers[k]->packTextures(W[k], H[k], true, false, k);
    }
    const int keep = (long long)W[1] * H[1] < (long long)W[0] * H[0] ? 1 : 0;
    releaseTexturePacker(packers[1 - keep]);
    TexturePacker* packer = packers[keep];
    const int aw = W[keep], ah = H[keep];
    unsigned char* atlas = aw > 0 && ah > 0 ? (unsigned char*)std::calloc((size_t)aw * ah, 4) : nullptr;
    if (!atlas) {
        releaseTexturePacker(packer);
        POK_INFO("Not enough memory for the texture atlas.");
        return -1;
    }
    const float rw = 1.0f / (float)aw, rh = 1.0f / (float)ah;
    for (size_t k = 0; k < marked.size(); k++) {
        const int t = marked[k];
        int x = 0, y = 0, w = 0, h = 0;
        const bool turned = packer->getTextureLocation((int)k, x, y, w, h);
        texcoo[t].turned = turned ? 1 : 0;
        if (w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= aw && y + h <= ah) {
            // The texture once per tile of the rectangle (transposed in a turned one).
            const int tw = Scene.Textures[t].width, th = Scene.Textures[t].height;
            for (int a = 0; a < ru[t]; a++)
                for (int b = 0; b < rv[t]; b++) {
                    const int ox = turned ? b * th : a * tw, oy = turned ? a * tw : b * th;
                    PasteBlock(t, (char*)atlas, x + ox, y + oy, std::min(w - ox, turned ? th : tw), std::min(h - oy, turned ? tw : th),
                               aw, turned);
                }
        }
        texcoo[t].u = (float)x * rw;
        texcoo[t].v = (float)y * rh;
        texcoo[t].su = (float)w * rw;
        texcoo[t].sv = (float)h * rh;
    }
    releaseTexturePacker(packer);
    IMAGE_DATAS im = {atlas, aw, ah, 1, 0};
    LoadTextureIM(slot, &im, 100, 0, 0, 0, 0);
    std::free(atlas);
    // Each face's corners together into its rectangle, then onto the vertices (a vertex that
    // faces shifted by different tiles split).
    for (CObject3D* o : objects) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& F = o->Faces[f];
            const int t = F.nT;
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            const int v[3] = {F.v0, F.v1, F.v2};
            for (int c = 0; c < 3; c++) *mp[c] = o->Vertices[v[c]].Map;
            if (t >= 0 && t < SCENE_TEXTURES && PTTS_tex[t]) {
                const TexCoo& r = texcoo[t];
                const FacePlace p = PlaceFace(o, F);
                const bool fits = p.ru <= ru[t] && p.rv <= rv[t];
                for (CVector2* m : mp) {
                    // Within the rectangle's tiles; a face reaching past them wrapped corner by corner.
                    const float u = fits ? (m->x - p.su) / (float)ru[t] : modulone(m->x) / (float)ru[t];
                    const float w = fits ? (m->y - p.sv) / (float)rv[t] : modulone(m->y) / (float)rv[t];
                    if (r.turned)
                        m->Init(w * r.su + r.u, u * r.sv + r.v);
                    else
                        m->Init(u * r.su + r.u, w * r.sv + r.v);
                }
            }
            F.nT = (short)slot;
        }
        o->SetMappingVerticesFromFaces();
        o->Modified = 1;
    }
    return slot;
}
