// 2D sprites: named rectangles of textures that scripts draw on screen in pixels, plain,
// rotated or bent along a circular arc, through the render device's quad batch.
#pragma once

constexpr int SPRITES_MAX = 1024;
constexpr int SPRITE_NAME = 64;

struct SpriteRecord {
    float xm1, ym1, xm2, ym2;  // texture rectangle: left, top, right, bottom
    int nt;                    // texture number
    char name[SPRITE_NAME];
    int key;                   // the name's first four bytes, big-endian: a quick first test
};

extern SpriteRecord SpriteList[SPRITES_MAX];
extern int nSpriteList;

// The first sprite of that name, or -1.
int getSpriteNum(const char* name);
// Appends a sprite; its index, or -1 when the list is full or the name does not fit (63 bytes).
int spriteAdd(const char* name, int nt, float xm1, float ym1, float xm2, float ym2);
// Sprite id of the list, or null.
const SpriteRecord* spriteAt(int id);
// Queues the sprite's quad with top-left corner (x, y) and size w x h.
void spriteDraw(const SpriteRecord& s, float x, float y, float w, float h, float r, float g, float b, float a);
// Queues it rotated by ang degrees about its centre (x, y), w and h its half extents.
void spriteDrawRot(const SpriteRecord& s, float x, float y, float w, float h, float ang, float r, float g, float b,
                   float a);
// The four corners (x, y pairs, in QuadDef's order) of segment k of a sprite bent along an arc
// of mean radius R and thickness wide, from its base centred at (x, y) upwards through angle
// degrees in def segments (positive bends left), all turned by rot degrees about (x, y).
void bentCorners(float x, float y, int k, int def, float R, float wide, float angle, float rot, float corners[8]);
// Queues the def segments of the bent sprite (nothing for def <= 0).
void spriteDrawBend(const SpriteRecord& s, float x, float y, int def, float R, float wide, float angle, float rot,
                    float r, float g, float b, float a);
