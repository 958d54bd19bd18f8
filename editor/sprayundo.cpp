// The spray undo histories (editor/undo.h's undo_spray_mgr).
#include "editor/undo.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sprayundo {

void copyRect(unsigned char* dst, int W, const UndoSprayRecord& r, int bpp) {
    for (int row = 0; row < r.h; row++)
        std::memcpy(dst + ((size_t)(r.y + row) * W + r.x) * bpp, r.pixels + (size_t)row * r.w * bpp,
                    (size_t)r.w * bpp);
}

}  // namespace sprayundo

void undo_spray_mgr::Init(int s, const unsigned char* image, int W, int H, int bytes) {
    for (UndoSprayRecord* r = records.GetFirst(); r; r = records.GetNext()) std::free(r->pixels);
    records.Free();
    std::free(snapshot);
    snapshot = nullptr;
    slot = s;
    width = W;
    height = H;
    bpp = bytes;
    const size_t size = (size_t)W * H * bytes;
    if (image && size > 0) {
        snapshot = static_cast<unsigned char*>(std::malloc(size));
        if (snapshot) std::memcpy(snapshot, image, size);
    }
    dirty[0] = W;
    dirty[1] = H;
    dirty[2] = dirty[3] = 0;
}

unsigned char* undo_spray_mgr::Image() const {
    if (slot < 0 || slot >= SCENE_TEXTURES || !snapshot) return nullptr;
    const InfoTexture& t = bpp == 1 ? Scene.Bumps[slot] : Scene.Textures[slot];
    if (!t.pixels || t.width != width || t.height != height) return nullptr;
    return t.pixels;
}

void undo_spray_mgr::grow(int x, int y, int w, int h) {
    dirty[0] = std::min(dirty[0], x);
    dirty[1] = std::min(dirty[1], y);
    dirty[2] = std::max(dirty[2], x + w);
    dirty[3] = std::max(dirty[3], y + h);
}

void undo_spray_mgr::push(const unsigned char* image) {
    UndoSprayRecord* r = records.InsertLast();
    records.cached_index = -1;
    const int W = width, H = height;
    r->empty = 1;
    if (dirty[0] < W && dirty[2] > 0 && dirty[1] < H && dirty[3] > 0 && image && bpp > 0) {
        const int x0 = std::max(dirty[0], 0), x1 = std::min(dirty[2], W);
        const int y0 = std::max(dirty[1], 0), y1 = std::min(dirty[3], H);
        if (x1 - x0 > 0 && y1 - y0 > 0) {
            const size_t rowBytes = (size_t)(x1 - x0) * bpp;
            r->pixels = static_cast<unsigned char*>(std::malloc(rowBytes * (y1 - y0)));
            if (r->pixels) {
                for (int row = y0; row < y1; row++)
                    std::memcpy(r->pixels + (size_t)(row - y0) * rowBytes, image + ((size_t)row * W + x0) * bpp,
                                rowBytes);
                r->empty = 0;
                r->x = x0;
                r->y = y0;
                r->w = x1 - x0;
                r->h = y1 - y0;
            }
        }
    }
    if (records.count > SPRAY_UNDO_RECORDS) {
        // The oldest record goes into the first image, so replays from it stay exact.
        UndoSprayRecord* oldest = records.GetFirst();
        if (!oldest->empty && snapshot) sprayundo::copyRect(snapshot, width, *oldest, bpp);
        std::free(oldest->pixels);
        records.Del(0);
    }
    dirty[0] = W;
    dirty[1] = H;
    dirty[2] = dirty[3] = 0;
}

void undo_spray_mgr::save(int x, int y, int w, int h, unsigned char* image, int W, int H, int bytes) {
    if (W != width || H != height || bytes != bpp) return;
    grow(x, y, w, h);
    const float area = (float)(dirty[3] - dirty[1]) * (float)(dirty[2] - dirty[0]);
    if (reference < 0) {
        reference = area;
        return;
    }
    if (area <= 3 * reference) return;
    push(image);
    reference = -1.0f;
    // The record holds the region before this dab; the dab's own square stays dirty, so the
    // frame's record holds it after painting and a replay of every record gives the image.
    grow(x, y, w, h);
}

void undo_spray_mgr::saveinstant(int x, int y, int w, int h, unsigned char* image, int W, int H, int bytes) {
    if (W != width || H != height || bytes != bpp) return;
    grow(x, y, w, h);
    push(image);
    grow(x, y, w, h);  // as in save: the region is about to change
}

void undo_spray_mgr::actual(int s, unsigned char* image, int W, int H, int bytes) {
    if (dirty[0] >= dirty[2] || dirty[1] >= dirty[3]) return;
    // A slot that changed size since the history began: the history is dropped.
    if (W != width || H != height || bytes != bpp) {
        Free();
        return;
    }
    push(image);
    slot = s;
}

void undo_spray_mgr::apply(int n) {
    unsigned char* image = Image();
    if (!image) return;
    std::memcpy(image, snapshot, (size_t)width * height * bpp);
    const int c = records.count;
    int box[4] = {width, height, 0, 0};
    int i = 0;
    for (CElement<UndoSprayRecord>* e = records.first; e; e = e->next, i++) {
        const UndoSprayRecord& r = e->data;
        if (i < c - n) {
            if (!r.empty) sprayundo::copyRect(image, width, r, bpp);
        } else {
            box[0] = std::min(box[0], r.x);
            box[1] = std::min(box[1], r.y);
            box[2] = std::max(box[2], r.x + r.w);
            box[3] = std::max(box[3], r.y + r.h);
        }
    }
    const int x0 = std::max(box[0] - 10, 0), y0 = std::max(box[1] - 10, 0);
    const int x1 = box[2] + 10 < width ? box[2] + 10 : width - 1;
    const int y1 = box[3] + 10 < height ? box[3] + 10 : height - 1;
    const int w = x1 - x0, h = y1 - y0;
    refreshed[0] = x0;
    refreshed[1] = y0;
    refreshed[2] = w;
    refreshed[3] = h;
    if (w <= 0 || h <= 0) return;
    if (bpp == 1) {
        Scene.FastBumpMap(slot, image, x0, y0, w, h);
        return;
    }
    if (!Render.IsActiveTexture(slot)) return;
    std::vector<unsigned char> block((size_t)w * h * 4);
    for (int row = 0; row < h; row++)
        std::memcpy(block.data() + (size_t)row * w * 4, image + ((size_t)(y0 + row) * width + x0) * 4, (size_t)w * 4);
    Render.ModifyTextureFromMem4_RGB(slot, x0, y0, w, h, block.data());
}

void undo_spray_mgr::undo(int n) {
    if (records.count <= 0 || slot < 0) return;
    unsigned char* image = Image();
    // The slot was resized, replaced or freed since: its history no longer describes it.
    if (!image) {
        Free();
        return;
    }
    // Another tool changed the pixels since the last record (a projection, a loaded image): an
    // undo would throw that work away, so the history is dropped instead.
    {
        const size_t size = (size_t)width * height * bpp;
        std::vector<unsigned char> replay(snapshot, snapshot + size);
        for (CElement<UndoSprayRecord>* e = records.first; e; e = e->next)
            if (!e->data.empty) sprayundo::copyRect(replay.data(), width, e->data, bpp);
        if (std::memcmp(replay.data(), image, size) != 0) {
            Free();
            return;
        }
    }
    apply(n);
    if (records.count < n) {
        for (UndoSprayRecord* r = records.GetFirst(); r; r = records.GetNext()) std::free(r->pixels);
        records.Free();
    } else {
        for (int k = 0; k < n; k++) {
            std::free(records.last->data.pixels);
            records.DelEl(records.last);
        }
    }
    // The whole slot is uploaded again at the next frame step, by the history's kind.
    if (bpp == 1) Scene.BumpUpdate[slot] = 1;
    else Scene.TextureUpdate[slot] = 1;
}
