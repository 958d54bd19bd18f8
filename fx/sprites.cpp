/*
 * Keeps a fixed table of named texture rectangles and turns them into quads for the render device.
 * Scripts' sprites are appended by spriteAdd, found again by name or by index, and then passed by
 * reference to a draw function. Each draw function selects the sprite's texture before it queues
 * any quad. The bent form cuts the sprite into segments, and bentCorners computes each one's
 * corners without touching the device.
 */
#include "fx/sprites.h"

#include "render/3d_api_base.h"

#include <cmath>
#include <cstring>

SpriteRecord SpriteList[SPRITES_MAX];
int nSpriteList = 0;

namespace {

// Bytes after the terminator count as zero and are not read, so a short name stays within its
// storage: "ab" gives 0x61620000. The unsigned char cast keeps bytes above 127 from spreading
// their sign over the key.
int keyOf(const char* name) {
    unsigned k = 0;
    bool ended = false;
    for (int i = 0; i < 4; i++) {
        const unsigned char c = ended ? 0 : (unsigned char)name[i];
        ended = ended || c == 0;
        k = (k << 8) | c;
    }
    return (int)k;
}

// Secondary surfaces 50038 to 50058 are addressed as -1 to -21.
void selectTexture(int nt) { Render.SetTexture(nt >= 50038 && nt <= 50058 ? 50037 - nt : nt); }

}  // namespace

int getSpriteNum(const char* name) {
    if (!name) return -1;
    const int key = keyOf(name);
    // Equal keys only mean equal first four bytes, so strcmp still has to decide.
    for (int i = 0; i < nSpriteList; i++)
        if (SpriteList[i].key == key && std::strcmp(SpriteList[i].name, name) == 0) return i;
    return -1;
}

int spriteAdd(const char* name, int nt, float xm1, float ym1, float xm2, float ym2) {
    // The length must stay below SPRITE_NAME to leave room for the terminator that strcpy writes.
    if (!name || nSpriteList >= SPRITES_MAX || std::strlen(name) >= (size_t)SPRITE_NAME) return -1;
    SpriteRecord& s = SpriteList[nSpriteList];
    s.xm1 = xm1;
    s.ym1 = ym1;
    s.xm2 = xm2;
    s.ym2 = ym2;
    s.nt = nt;
    std::memset(s.name, 0, sizeof(s.name));
    std::strcpy(s.name, name);
    s.key = keyOf(name);
    // The count grows last, once the record is complete. A duplicate name is appended too, but
    // lookup keeps finding the earlier one.
    return nSpriteList++;
}

const SpriteRecord* spriteAt(int id) { return id >= 0 && id < nSpriteList ? &SpriteList[id] : nullptr; }

void spriteDraw(const SpriteRecord& s, float x, float y, float w, float h, float r, float g, float b, float a) {
    selectTexture(s.nt);
    Render.Quad(x, y, w, h, s.xm1, s.ym1, s.xm2, s.ym2, r, g, b, a);
}

void spriteDrawRot(const SpriteRecord& s, float x, float y, float w, float h, float ang, float r, float g, float b,
                   float a) {
    selectTexture(s.nt);
    Render.QuadRot(x, y, w, h, ang, s.xm1, s.ym1, s.xm2, s.ym2, r, g, b, a);
}

void bentCorners(float x, float y, int k, int def, float R, float wide, float angle, float rot, float corners[8]) {
    const float A = std::fabs(angle * 0.017453292f);
    const float s = angle >= 0 ? 1.0f : -1.0f;
    const float rIn = R - wide / 2, rOut = R + wide / 2;
    const float left = s > 0 ? rIn : rOut, right = s > 0 ? rOut : rIn;  // the edge from x - wide/2 is "left"
    // def must not be zero here; spriteDrawBend's loop guarantees that for its own calls.
    const float b0 = (float)k * A / (float)def, b1 = (float)(k + 1) * A / (float)def;
    const float radius[4] = {left, right, right, left}, beta[4] = {b1, b1, b0, b0};
    const float t = rot * 0.017453292f, c = std::cos(t), sn = std::sin(t);
    for (int i = 0; i < 4; i++) {
        // Example with R 100, wide 20, angle 90, def 1, rot 0: the base runs from x - 10 to x + 10
        // at y, and the far edge lies at x - 100 from y - 90 to y - 110. Screen y grows downwards,
        // hence the minus on dy.
        const float dx = -s * R + s * radius[i] * std::cos(beta[i]), dy = -radius[i] * std::sin(beta[i]);
        corners[2 * i] = x + dx * c + dy * sn;
        corners[2 * i + 1] = y - dx * sn + dy * c;
    }
}

void spriteDrawBend(const SpriteRecord& s, float x, float y, int def, float R, float wide, float angle, float rot,
                    float r, float g, float b, float a) {
    selectTexture(s.nt);
    for (int k = 0; k < def; k++) {
        float q[8];
        bentCorners(x, y, k, def, R, wide, angle, rot, q);
        // Texture rows run from ym2 at the base to ym1 at the tip: with ym1 0, ym2 1 and def 4,
        // segment 0 spans 1 to 0.75.
        const float vA = s.ym2 + (float)(k + 1) * (s.ym1 - s.ym2) / (float)def;
        const float vB = s.ym2 + (float)k * (s.ym1 - s.ym2) / (float)def;
        // QuadDef maps (left, top), (right, top), (right, bottom), (left, bottom) to the corners.
        Render.QuadDef(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], s.xm1, vA, s.xm2, vB, r, g, b, a);
    }
}
