#include "image/textureatlas.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The packer's two caller errors stop the program, as an assertion would in every build.
[[noreturn]] void packerMisuse(const char* what, int index, int count)
{
    fprintf(stderr, "TexturePacker: %s (index %d, count %d)\n", what, index, count);
    abort();
}

int roundUp128(int v)
{
    if (v <= 0)
        return 0;
    return (v + 127) / 128 * 128;
}

} // namespace

TexturePacker* createTexturePacker()
{
    return new MyTexturePacker();
}

void releaseTexturePacker(TexturePacker* packer)
{
    delete static_cast<MyTexturePacker*>(packer);
}

MyTexturePacker::~MyTexturePacker()
{
    reset();
}

void MyTexturePacker::reset()
{
    while (freeList) {
        FreeRect* next = freeList->next;
        delete freeList;
        freeList = next;
    }
    delete[] textures;
    textures = nullptr;
    textureCount = 0;
    textureIndex = 0;
    longestEdge = 0;
    totalArea = 0;
}

void MyTexturePacker::setTextureCount(int count)
{
    reset();
    if (count < 0)
        count = 0;
    textureCount = count;
    textures = new Texture[count > 0 ? count : 1]();
}

void MyTexturePacker::addTexture(int width, int height)
{
    if (textureIndex >= textureCount)
        packerMisuse("more textures added than announced", textureIndex, textureCount);
    Texture& t = textures[textureIndex++];
    t.width = width;
    t.height = height;
    t.x = 0;
    t.y = 0;
    t.longestEdge = width > height ? width : height;
    t.area = width * height;
    t.flags = 0;
    if (t.longestEdge > longestEdge)
        longestEdge = t.longestEdge;
    // The sum saturates rather than overflow on huge sets.
    const int64_t area = (int64_t)totalArea + t.area;
    totalArea = area > INT32_MAX ? INT32_MAX : (int32_t)area;
}

void MyTexturePacker::newFree(int x, int y, int width, int height)
{
    FreeRect* f = new FreeRect;
    f->next = freeList;
    f->x = x;
    f->y = y;
    f->width = width;
    f->height = height;
    freeList = f;
}

bool MyTexturePacker::mergeNodes()
{
    for (FreeRect* f = freeList; f; f = f->next) {
        FreeRect* previous = nullptr;
        for (FreeRect* c = freeList; c; previous = c, c = c->next) {
            if (c == f)
                continue;
            bool merged = false;
            if (f->x == c->x && f->width == c->width) {
                if (c->y + c->height == f->y) {
                    f->y = c->y;
                    f->height += c->height;
                    merged = true;
                } else if (f->y + f->height == c->y) {
                    f->height += c->height;
                    merged = true;
                }
            } else if (f->y == c->y && f->height == c->height) {
                if (c->x + c->width == f->x) {
                    f->x = c->x;
                    f->width += c->width;
                    merged = true;
                } else if (f->x + f->width == c->x) {
                    f->width += c->width;
                    merged = true;
                }
            }
            if (merged) {
                if (previous)
                    previous->next = c->next;
                else
                    freeList = c->next;
                delete c;
                return true;
            }
        }
    }
    return false;
}

void MyTexturePacker::placeOne(int sizingRule)
{
    // The unplaced texture with the longest edge, then the larger area, then the earlier one.
    Texture* t = nullptr;
    for (int i = 0; i < textureIndex; i++) {
        Texture& c = textures[i];
        if (c.flags & PLACED)
            continue;
        if (!t || c.longestEdge > t->longestEdge || (c.longestEdge == t->longestEdge && c.area > t->area))
            t = &c;
    }
    if (!t)
        return;
    const int W = t->width, H = t->height;

    FreeRect* best = nullptr;
    FreeRect* bestPrevious = nullptr;
    int bestEdges = 0;
    FreeRect* previous = nullptr;
    for (FreeRect* f = freeList; f; previous = f, f = f->next) {
        const bool upright = W <= f->width && H <= f->height;
        const bool turned = H <= f->width && W <= f->height;
        if (!upright && !turned)
            continue;
        int edges = 0;
        if ((W == f->width && H == f->height) || (W == f->height && H == f->width))
            edges = 2;
        else if (W == f->width || W == f->height || H == f->width || H == f->height)
            edges = 1;
        // Rule 666 never turns a texture it splits a rectangle for, so such a rectangle must
        // hold the texture as it stands (a turned-only fit would overlap its neighbours).
        if (sizingRule == 666 && edges == 0 && !upright)
            continue;
        if (edges == 2) {
            best = f;
            bestPrevious = previous;
            bestEdges = 2;
            break;
        }
        if (!best || f->y < best->y || (f->y == best->y && f->x < best->x)) {
            best = f;
            bestPrevious = previous;
            bestEdges = edges;
        }
    }
    if (!best)
        return;  // chosen again in the next pass

    FreeRect& f = *best;
    t->x = f.x;
    t->y = f.y;
    t->flags = PLACED;
    if (bestEdges == 2) {
        if (!(W == f.width && H == f.height))
            t->flags |= TURNED;
        if (bestPrevious)
            bestPrevious->next = f.next;
        else
            freeList = f.next;
        delete best;
    } else if (bestEdges == 1) {
        if (W == f.width) {
            f.y += H;
            f.height -= H;
        } else if (H == f.height) {
            f.x += W;
            f.width -= W;
        } else if (W == f.height) {
            t->flags |= TURNED;
            f.x += H;
            f.width -= H;
        } else {
            t->flags |= TURNED;
            f.y += W;
            f.height -= W;
        }
    } else {
        const int longest = t->longestEdge;
        bool turn;
        if (longest <= f.width)
            turn = H > W;  // longer edge along the width
        else
            turn = H < W;  // longer edge upright
        if (sizingRule == 666)
            turn = false;
        if (turn)
            t->flags |= TURNED;
        const int lw = turn ? H : W;
        const int lh = turn ? W : H;
        const int x = f.x, y = f.y, w = f.width, h = f.height;
        newFree(x, y + lh, w, h - lh);
        // newFree put the strip at the head; best still points at the split rectangle.
        f.x = x + lw;
        f.y = y;
        f.width = w - lw;
        f.height = lh;
    }
    while (mergeNodes()) {
    }
}

int MyTexturePacker::packTextures(int& width, int& height, bool roundHeight, bool squareStart, int sizingRule)
{
    width = 0;
    height = 0;
    const int S = totalArea;
    if (squareStart) {
        longestEdge = roundUp128(longestEdge);
        const int L = longestEdge;
        const int m = (int)sqrt((double)S);
        if (L > 0)
            width = height = (m / L + 2) * L;
    } else if (longestEdge > 0) {
        // Single precision, in the order the sizes were always computed, so atlases keep
        // their sizes to the pixel.
        const float fL = (float)longestEdge;
        const float inv = 1.0f / fL;
        const float fm = (float)(int)(1.05f * sqrtf((float)S));
        switch (sizingRule) {
        case 0:
        case 666:
            width = (int)(fm * (fL * inv));
            height = (int)(fL * (fm * inv + 1.0f));
            break;
        case 1:
            width = (int)(fL * (fm * inv + 1.0f));
            height = (int)((fL * fm) * inv);
            break;
        case 2:
            width = (int)((fL * inv) * fm);
            height = (int)((fL * fm) * inv);
            break;
        case 3:
            width = height = (int)(fL * (fm * inv + 1.0f));
            break;
        default:
            width = height = (int)fm;
            break;
        }
    }
    packCount = 0;
    newFree(0, 0, width, height);

    for (int pass = 0; pass < textureIndex; pass++)
        placeOne(sizingRule);

    int bottom = 0;
    for (int i = 0; i < textureIndex; i++) {
        const Texture& t = textures[i];
        const int end = t.y + ((t.flags & TURNED) ? t.width : t.height);
        if (end > bottom)
            bottom = end;
    }
    height = roundHeight ? roundUp128(bottom) : bottom;
    return (int)((int64_t)width * height - totalArea);
}

bool MyTexturePacker::getTextureLocation(int index, int& x, int& y, int& width, int& height)
{
    if (index < 0 || index >= textureCount)
        packerMisuse("texture index out of range", index, textureCount);
    const Texture& t = textures[index];
    x = t.x;
    y = t.y;
    const bool turned = (t.flags & TURNED) != 0;
    width = turned ? t.height : t.width;
    height = turned ? t.width : t.height;
    return turned;
}
