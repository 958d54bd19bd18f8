// Texture objects, texture containers of 4096 numbered slots, normal maps from height fields,
// half-size images, and the texture operations of the render object with the eight stages.
#include "render/textures.h"

#include "render/3d_api_base.h"
#include "render/gl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

// ---------------------------------------------------------------------------------------------
// Materials.

void CMaterial::setAmbient(float r, float g, float b, float a) {
    Ambient.Init(r, g, b, a);
}

void CMaterial::setDiffuse(float r, float g, float b, float a) {
    Diffuse.Init(r, g, b, a);
}

void CMaterial::setSpecular(float r, float g, float b, float a) {
    Specular.Init(r, g, b, a);
}

void CMaterial::setPower(int p) {
    Power = p;
}

// ---------------------------------------------------------------------------------------------
// One texture.

namespace {

// The GL names of the plain white textures, by name: clones share the texture of their source,
// and a modify through either changes it for both.
std::unordered_set<uint32_t>& plainWhiteNames() {
    static std::unordered_set<uint32_t> names;
    return names;
}

}  // namespace

bool CTextureAPI::plainWhite() {
    const uint32_t n = name();
    return n && plainWhiteNames().count(n) != 0;
}

void CTextureAPI::createLater(int width, int height, std::shared_ptr<const CTextureSource> source, int part,
                              int sourceWidth, int sourceHeight, int alpha, int clamp, int mipmap) {
    // The fields create32 sets before it makes the GL texture.
    Clamp = clamp;
    Mipmap = mipmap;
    Width = width;
    Height = height;
    Size = width > height ? width : height;
    Material = nullptr;
    Source = std::move(source);
    SourcePart = part;
    SourceWidth = sourceWidth;
    SourceHeight = sourceHeight;
    SourceAlpha = alpha;
}

uint32_t CTextureAPI::name() {
    if (!Source) return Name;
    const std::shared_ptr<const CTextureSource> source = std::move(Source);
    Source = nullptr;
    const unsigned char* kept = source->view(SourcePart);
    unsigned char* made = kept ? nullptr : source->pixels(SourcePart);
    const unsigned char* pixels = kept ? kept : made;
    if (!pixels) return Name;
    GLint bound = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    const GLboolean enabled = glIsEnabled(GL_TEXTURE_2D);
    create32(Width, Height, pixels, SourceWidth, SourceHeight, SourceAlpha, Clamp, Mipmap, 0);
    std::free(made);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    if (!enabled) glDisable(GL_TEXTURE_2D);
    return Name;
}

CTextureAPI::~CTextureAPI() { release(); }

void CTextureAPI::release() {
    Source = nullptr;
    if (Clone) {
        Name = 0;
        Material = nullptr;
        Clone = 0;
        return;
    }
    if (Name) {
        plainWhiteNames().erase(Name);
        GLuint t = Name;
        glDeleteTextures(1, &t);
    }
    Name = 0;
    delete Material;
    Material = nullptr;
}

namespace {

// Rows y0 to y0 + rows - 1 of a texture's texels (width x height, bpp bytes each, rows packed)
// from an RGBA picture: its own texels as RGB when the sizes agree (an RGBA texture of the
// picture's size is the picture itself), else the nearest picture texel. Texels copied in place,
// never by a call a texel (a library copy of three or four bytes made the copy of a large picture
// cost more than its upload).
void texelRows(unsigned char* out, int y0, int rows, int width, int height, int bpp, const unsigned char* pixels,
               int sourceWidth, int sourceHeight) {
    if (width == sourceWidth && height == sourceHeight) {
        const size_t n = (size_t)width * rows;
        const unsigned char* in = pixels + (size_t)y0 * width * 4;
        // Four texels at a time: four RGBA words (little-endian) make three words of RGB.
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            uint32_t p[4];
            std::memcpy(p, in + 4 * i, sizeof p);
            const uint32_t q[3] = {(p[0] & 0xffffffu) | p[1] << 24, (p[1] >> 8 & 0xffffu) | p[2] << 16,
                                   (p[2] >> 16 & 0xffu) | p[3] << 8};
            std::memcpy(out + 3 * i, q, sizeof q);
        }
        for (; i < n; i++) {
            out[3 * i] = in[4 * i];
            out[3 * i + 1] = in[4 * i + 1];
            out[3 * i + 2] = in[4 * i + 2];
        }
        return;
    }
    // Nearest texel: rows by integer division, columns by a 24.8 fixed-point step.
    int64_t step = (int64_t)sourceWidth * 256 / width;
    for (int y = y0; y < y0 + rows; y++) {
        const unsigned char* srow = pixels + (size_t)((int64_t)sourceHeight * y / height) * sourceWidth * 4;
        unsigned char* drow = out + (size_t)(y - y0) * width * bpp;
        int64_t pos = 0;
        for (int x = 0; x < width; x++, pos += step) {
            const unsigned char* s = srow + (pos >> 8) * 4;
            unsigned char* d = drow + x * bpp;
            for (int c = 0; c < bpp; c++) d[c] = s[c];
        }
    }
}

bool allWhite(const unsigned char* t, size_t bytes) {
    return std::all_of(t, t + bytes, [](unsigned char c) { return c == 255; });
}

// Three bytes, one to a 16-bit lane.
uint64_t lanes3(uint64_t x) { return (x & 0xff) | (x & 0xff00) << 8 | (x & 0xff0000) << 16; }

// The next mipmap level of a level of w x h texels of bpp bytes (rows packed), as GLU's
// gluBuild2DMipmaps makes it: each texel the rounded mean of its 2 x 2 block, or the truncated
// mean of its pair where one side is a single texel. to may be from: no texel is written before
// it has been read. A block's texels are read whole, their channels summed a 16-bit lane each (a
// load a byte made the sanitizer build slower than GLU's own halving).
void halveLevel(const unsigned char* from, unsigned char* to, int w, int h, int bpp) {
    if (w == 1 || h == 1) {
        const int n = (w > h ? w : h) / 2;
        for (int i = 0; i < n; i++, from += 2 * bpp, to += bpp)
            for (int c = 0; c < bpp; c++) to[c] = (unsigned char)((from[c] + from[bpp + c]) / 2);
        return;
    }
    const size_t row = (size_t)w * bpp;
    for (int y = 0; y < h / 2; y++, from += 2 * row) {
        const unsigned char* a = from;
        const unsigned char* b = from + row;
        for (int x = 0; x < w / 2; x++, a += 2 * bpp, b += 2 * bpp, to += bpp) {
            if (bpp == 4) {
                // Channels 0 and 2 of both texels in the even lanes, 1 and 3 in the odd ones.
                const uint64_t m = 0x00ff00ff00ff00ffull;
                uint64_t p, q;
                std::memcpy(&p, a, 8);
                std::memcpy(&q, b, 8);
                uint64_t even = (p & m) + (q & m), odd = (p >> 8 & m) + (q >> 8 & m);
                even = (even + (even >> 32) + 0x00020002u) >> 2 & 0x00ff00ffu;
                odd = (odd + (odd >> 32) + 0x00020002u) >> 2 & 0x00ff00ffu;
                const uint32_t t = (uint32_t)(even | odd << 8);
                std::memcpy(to, &t, 4);
            } else {
                uint32_t a4, b4;
                uint16_t a2, b2;
                std::memcpy(&a4, a, 4);
                std::memcpy(&a2, a + 4, 2);
                std::memcpy(&b4, b, 4);
                std::memcpy(&b2, b + 4, 2);
                const uint64_t p = a4 | (uint64_t)a2 << 32, q = b4 | (uint64_t)b2 << 32;
                const uint64_t sum = lanes3(p) + lanes3(p >> 24) + lanes3(q) + lanes3(q >> 24) + 0x000200020002ull;
                const uint64_t r = sum >> 2 & 0x00ff00ff00ffull;
                const uint32_t t = (uint32_t)((r & 0xff) | (r >> 8 & 0xff00) | (r >> 16 & 0xff0000));
                std::memcpy(to, &t, 3);
            }
        }
    }
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

constexpr int CHAIN_BAND = 64;

// Level 0 rows made and reduced at a time by chainUpload: their buffer stays in the caches, where
// a whole level 0 copy of a 2048 x 2048 picture took 12 MB of fresh pages.
int chainBand(int height) { return std::min(height, CHAIN_BAND); }
int chainBandLevels(int height) {
    int levels = 0;
    while ((chainBand(height) >> levels) > 1) levels++;
    return levels;
}
size_t chainTailBytes(int width, int height, int bpp) {
    return (size_t)std::max(width >> chainBandLevels(height), 1) * (height / chainBand(height)) * bpp;
}

// The whole mipmap chain of a power-of-two texture (width x height texels of bpp bytes made by
// texelRows, or the picture itself when direct): the levels GLU's gluBuild2DMipmaps uploads, with
// the same texels. Level 0 is made and reduced a band of rows at a time (work holds one band), the
// band's rows of each level uploaded as they come, until a band is one row high; those rows make
// that level whole (tail, chainTailBytes), reduced in place down to 1 x 1. *white: every level 0
// byte is 255.
void chainUpload(int width, int height, int bpp, GLenum format, const unsigned char* pixels, int sourceWidth,
                 int sourceHeight, bool direct, unsigned char* work, unsigned char* tail, bool* white) {
    const int band = chainBand(height), bandLevels = chainBandLevels(height);
    const int tailWidth = std::max(width >> bandLevels, 1), tailHeight = height / band;
    for (int j = 0; j < bandLevels; j++)
        glTexImage2D(GL_TEXTURE_2D, j, format, std::max(width >> j, 1), height >> j, 0, format, GL_UNSIGNED_BYTE,
                     nullptr);
    *white = true;
    for (int y0 = 0; y0 < height; y0 += band) {
        const unsigned char* level = pixels + (size_t)y0 * width * 4;
        if (!direct) {
            texelRows(work, y0, band, width, height, bpp, pixels, sourceWidth, sourceHeight);
            level = work;
        }
        if (*white) *white = allWhite(level, (size_t)band * width * bpp);
        int w = width, rows = band;
        for (int j = 0; j < bandLevels; j++) {
            glTexSubImage2D(GL_TEXTURE_2D, j, 0, y0 >> j, w, rows, format, GL_UNSIGNED_BYTE, level);
            halveLevel(level, work, w, rows, bpp);
            level = work;
            w = std::max(w / 2, 1);
            rows /= 2;
        }
        std::memcpy(tail + (size_t)(y0 / band) * tailWidth * bpp, level, (size_t)tailWidth * bpp);
    }
    int w = tailWidth, h = tailHeight;
    for (int j = bandLevels;; j++) {
        glTexImage2D(GL_TEXTURE_2D, j, format, w, h, 0, format, GL_UNSIGNED_BYTE, tail);
        if (w == 1 && h == 1) break;
        halveLevel(tail, tail, w, h, bpp);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
}

}  // namespace

void CTextureAPI::create32(int width, int height, const unsigned char* pixels, int sourceWidth,
                           int sourceHeight, int alpha, int clamp, int mipmap, int) {
    Clamp = clamp;
    Mipmap = mipmap;
    Width = width;
    Height = height;
    Size = width > height ? width : height;
    Material = nullptr;
    if (width < 1 || height < 1 || !pixels || sourceWidth < 1 || sourceHeight < 1) return;

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);

    int bpp = alpha ? 4 : 3;
    // A picture of the texture's own size and layout is uploaded as it stands (a copy of a 2048 x
    // 2048 font page cost as much as its upload).
    const bool direct = width == sourceWidth && height == sourceHeight && bpp == 4;
    // Mipmaps of a power-of-two texture are made here a band at a time (chainUpload), others by
    // GLU from the whole level 0, as is a texture past the largest the driver takes (GLU scales
    // it down until it fits).
    bool chain = mipmap && powerOfTwo(width) && powerOfTwo(height);
    if (chain) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        chain = width <= largest && height <= largest;
    }
    unsigned char* texels = nullptr;
    unsigned char* tail = nullptr;
    if (chain) {
        texels = (unsigned char*)std::malloc((size_t)chainBand(height) * width * bpp);
        tail = (unsigned char*)std::malloc(chainTailBytes(width, height, bpp));
        if (!texels || !tail) {
            std::free(texels);
            std::free(tail);
            texels = tail = nullptr;
            chain = false;
        }
    }
    if (!chain && !direct) {
        texels = (unsigned char*)std::malloc((size_t)width * height * bpp);
        if (!texels) return;
        texelRows(texels, 0, height, width, height, bpp, pixels, sourceWidth, sourceHeight);
    }

    glEnable(GL_TEXTURE_2D);
    GLuint t = 0;
    glGenTextures(1, &t);
    Name = t;
    glBindTexture(GL_TEXTURE_2D, t);
    int maxLevel = 1;
    if (mipmap) {
        int smaller = width < height ? width : height;
        maxLevel = 1;
        while ((smaller >> maxLevel) > 1) maxLevel++;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clamp ? GL_CLAMP : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clamp ? GL_CLAMP : GL_REPEAT);
    GLenum format = alpha ? GL_RGBA : GL_RGB;
    // The mipmap levels of white texels are white too.
    bool white = false;
    if (chain) {
        chainUpload(width, height, bpp, format, pixels, sourceWidth, sourceHeight, direct, texels, tail, &white);
    } else {
        const unsigned char* upload = direct ? pixels : texels;
        if (mipmap)
            gluBuild2DMipmaps(GL_TEXTURE_2D, format, width, height, format, GL_UNSIGNED_BYTE, upload);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, upload);
        white = allWhite(upload, (size_t)width * height * bpp);
    }
    std::free(texels);
    std::free(tail);
    if (!clamp && white)
        plainWhiteNames().insert(Name);
    else
        plainWhiteNames().erase(Name);
}

namespace {

// Height field neighbours: the texel, its right and its lower neighbour, wrapping.
void neighbours(const unsigned char* h, int width, int height, int x, int y, int* c, int* r, int* d) {
    *c = h[(size_t)y * width + x];
    *r = h[(size_t)y * width + (x + 1) % width];
    *d = h[(size_t)((y + 1) % height) * width + x];
}

// The first form of normal map: (k (r - c), k (d - c), 1) normalised, RGBA.
unsigned char* normalMap(const unsigned char* heights, int width, int height, float scale) {
    unsigned char* map = (unsigned char*)std::malloc((size_t)width * height * 4);
    if (!map) return nullptr;
    float k = scale * 0.003921569f;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int c, r, d;
            neighbours(heights, width, height, x, y, &c, &r, &d);
            CVector n;
            n.Init(k * (float)(r - c), k * (float)(d - c), 1.0f);
            n.Normalise();
            unsigned char* t = map + ((size_t)y * width + x) * 4;
            t[0] = (unsigned char)(int)(127.0f * n.x + 128.0f);
            t[1] = (unsigned char)(int)(127.0f * n.y + 128.0f);
            t[2] = (unsigned char)(int)(127.0f * n.z + 128.0f);
            t[3] = 255;
        }
    return map;
}

}  // namespace

void CTextureAPI::createBump(const unsigned char* heights, int width, int height, float scale) {
    if (!heights || width < 1 || height < 1) return;
    unsigned char* map = (unsigned char*)std::malloc((size_t)width * height * 4);
    if (!map) return;
    float k = scale * 0.003921569f;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int c, r, d;
            neighbours(heights, width, height, x, y, &c, &r, &d);
            float a = -k * (float)(r - c), b = -k * (float)(d - c);
            float s = 1.0f / std::sqrt(a * a + b * b + 1.0f);
            unsigned char* t = map + ((size_t)y * width + x) * 4;
            t[0] = (unsigned char)(int)(128.0f + 127.0f * a * s);
            t[1] = (unsigned char)(int)(128.0f + 127.0f * b * s);
            t[2] = (unsigned char)(int)(128.0f - 127.0f * s);
            t[3] = 255;
        }
    create32(width, height, map, width, height, 0, 0, 0, 0);
    std::free(map);
}

void CTextureAPI::modifyRGB(int x, int y, int w, int h, const unsigned char* pixels) {
    name();
    plainWhiteNames().erase(Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

void CTextureAPI::modifyRGBA(int x, int y, int w, int h, const unsigned char* pixels) {
    name();
    plainWhiteNames().erase(Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

unsigned char* CTextureAPI::get() {
    if (Width < 1 || Height < 1) return nullptr;
    return (unsigned char*)std::calloc((size_t)Width * Height, 4);
}

unsigned char* CreateMipMap(const unsigned char* pixels, int width, int height, int pixelStride) {
    int w = width / 2, h = height / 2;
    if (!pixels || w < 1 || h < 1 || pixelStride < 4) return nullptr;
    unsigned char* out = (unsigned char*)std::calloc((size_t)w * h, pixelStride);
    if (!out) return nullptr;
    auto at = [&](int x, int y, int c) { return (int)pixels[((size_t)y * width + x) * 4 + c]; };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sx = 2 * x, sy = 2 * y;
            for (int c = 0; c < 4; c++) {
                int C = at(sx, sy, c);
                int R = at(sx + 1, sy, c);
                int D = at(sx, sy + 1, c);
                int v;
                if (x == 0 && y == 0) v = 6 * C + R + D;
                else if (y == 0) v = 5 * C + at(sx - 1, sy, c) + R + D;
                else if (x == 0) v = 5 * C + R + at(sx, sy - 1, c) + D;
                else v = 4 * C + at(sx - 1, sy, c) + R + at(sx, sy - 1, c) + D;
                out[((size_t)y * w + x) * pixelStride + c] = (unsigned char)(v >> 3);
            }
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Containers.

// The records (and their GL textures) go with the list.
CTextureAPIContainerBase::~CTextureAPIContainerBase() { std::free(Slots); }

void CTextureAPIContainerBase::init(C3DAPIBASE* api) {
    API = api;
    GroupName = nullptr;
}

bool CTextureAPIContainerBase::is(int n) { return valid(n) && Slots && Slots[n]; }

CTextureAPI* CTextureAPIContainerBase::get(int n) { return valid(n) && Slots ? Slots[n] : nullptr; }

void CTextureAPIContainerBase::del(int n) {
    CTextureAPI* t = get(n);
    if (!t) return;
    t->release();
    Records.DelEl(reinterpret_cast<CElement<CTextureAPI>*>(t));  // the value is the node's first field
    Slots[n] = nullptr;
}

void CTextureAPIContainerBase::delAll() {
    if (!Slots) return;
    for (int n = 0; n < TEXTURE_SLOTS; n++) {
        CTextureAPI* t = Slots[n];
        if (!t) continue;
        if (GroupName && !(t->Group && std::strcmp(t->Group, GroupName) == 0)) continue;
        del(n);
    }
}

void CTextureAPIContainerBase::clean() {
    delAll();
    std::free(Slots);
    Slots = nullptr;
    Records.Free();
}

int CTextureAPIContainerBase::firstFree() {
    if (!Slots) Slots = (CTextureAPI**)std::calloc(TEXTURE_SLOTS, sizeof(CTextureAPI*));
    for (int n = 0; n < TEXTURE_SLOTS; n++)
        if (!Slots[n]) return n;
    return -1;
}

CTextureAPI* CTextureAPIContainerBase::place(int n) {
    if (!valid(n)) return nullptr;
    if (!Slots) Slots = (CTextureAPI**)std::calloc(TEXTURE_SLOTS, sizeof(CTextureAPI*));
    if (Slots[n]) Slots[n]->release();  // stays in the list until clean
    CTextureAPI* t = Records.InsertLast();
    t->Slot = n;
    t->Group = GroupName;
    Slots[n] = t;
    return t;
}

CTextureAPI* CTextureAPIContainerBase::addRef(int n) { return place(n); }

CTextureAPI* CTextureAPIContainerBase::newRef() { return place(firstFree()); }

int CTextureAPIContainer::add(int width, int height, const unsigned char* pixels, int sourceWidth,
                              int sourceHeight, int flags) {
    int n = firstFree();
    if (n < 0) return -1;
    create(n, width, height, pixels, sourceWidth, sourceHeight, flags);
    return n;
}

void CTextureAPIContainer::create(int n, int width, int height, const unsigned char* pixels, int sourceWidth,
                                  int sourceHeight, int flags) {
    CTextureAPI* t = place(n);
    if (t) t->create32(width, height, pixels, sourceWidth, sourceHeight, flags & 1, (flags >> 2) & 1,
                       (flags >> 4) & 1, 0);
}

void CTextureAPIContainer::createLater(int n, int width, int height, std::shared_ptr<const CTextureSource> source,
                                       int part, int sourceWidth, int sourceHeight, int flags) {
    CTextureAPI* t = place(n);
    if (t) t->createLater(width, height, std::move(source), part, sourceWidth, sourceHeight, flags & 1,
                          (flags >> 2) & 1, (flags >> 4) & 1);
}

void CTextureAPIContainer::clone(int destination, int source) {
    CTextureAPI* s = get(source);
    if (!s || destination == source || !valid(destination)) return;
    CTextureAPI* t = place(destination);
    t->Clamp = s->Clamp;
    t->Size = s->Size;
    t->Width = s->Width;
    t->Height = s->Height;
    t->Mipmap = s->Mipmap;
    t->Group = s->Group;
    t->Material = s->Material;
    t->Name = s->name();
    t->Clone = 1;
}

int CTextureAPIContainer::addclone(int source) {
    if (!get(source)) return -1;
    int n = firstFree();
    if (n < 0) return -1;
    clone(n, source);
    return n;
}

void CTextureAPIContainer::addBump(const unsigned char* heights, int width, int height, float scale) {
    CTextureAPI* t = newRef();
    if (t) t->createBump(heights, width, height, scale);
}

void CTextureAPIContainer::createBump(int n, const unsigned char* heights, int width, int height, float scale) {
    CTextureAPI* t = place(n);
    if (t) t->createBump(heights, width, height, scale);
}

void CTextureAPIContainer::modifyRGB(int n, int x, int y, int w, int h, const unsigned char* pixels) {
    if (CTextureAPI* t = get(n)) t->modifyRGB(x, y, w, h, pixels);
}

void CTextureAPIContainer::modifyRGBA(int n, int x, int y, int w, int h, const unsigned char* pixels) {
    if (CTextureAPI* t = get(n)) t->modifyRGBA(x, y, w, h, pixels);
}

// ---------------------------------------------------------------------------------------------
// The render object's texture operations.

namespace {

// Option bits of the render object's creations: mipmaps unless state 88 says 0, clamping unless
// state 89 says 0.
int optionBits(C3DAPIBASE* api) {
    int flags = 0;
    if (api->States.getState(88) != 0) flags |= 16;
    if (api->States.getState(89) != 0) flags |= 4;
    return flags;
}

void limit(C3DAPIBASE* api, int* width, int* height, bool round) {
    int maxSize = api->States.getState(68);
    if (*width > maxSize) *width = maxSize;
    if (*height > maxSize) *height = maxSize;
    if (round && LIB3D_GL_VERSION_EXPOSANT) {
        *width = Exposantde2(*width);
        *height = Exposantde2(*height);
    }
}

}  // namespace

void C3DAPIBASE::CreateTexture(int n, int width, int height, const unsigned char* pixels, int sourceWidth,
                               int sourceHeight, int flags) {
    if (!GLContextCurrent()) {
        // A thread without the context (a command worker): its upload would fault in GLU.
        std::fprintf(stderr, "kestomar: texture %d was not made: no GL context on this thread\n", n);
        return;
    }
    limit(this, &width, &height, true);
    Textures->create(n, width, height, pixels, sourceWidth, sourceHeight, flags | optionBits(this));
}

void C3DAPIBASE::CreateTextureLater(int n, int width, int height, std::shared_ptr<const CTextureSource> source,
                                    int part, int sourceWidth, int sourceHeight, int flags) {
    limit(this, &width, &height, true);
    Textures->createLater(n, width, height, std::move(source), part, sourceWidth, sourceHeight,
                          flags | optionBits(this));
}

int C3DAPIBASE::AddTexture(int width, int height, const unsigned char* pixels, int sourceWidth, int sourceHeight,
                           int flags) {
    limit(this, &width, &height, false);
    return Textures->add(width, height, pixels, sourceWidth, sourceHeight, flags | optionBits(this));
}

void C3DAPIBASE::CreateBumpMap(int n, const unsigned char* heights, int width, int height, float scale) {
    if (!heights || width < 1 || height < 1) return;
    unsigned char* map = normalMap(heights, width, height, scale);
    if (!map) return;
    int W = width, H = height;
    limit(this, &W, &H, true);
    Textures->create(n, W, H, map, width, height, optionBits(this));
    std::free(map);
}

int C3DAPIBASE::AddBumpMap(const unsigned char* heights, int width, int height, float scale) {
    if (!heights || width < 1 || height < 1) return -1;
    unsigned char* map = normalMap(heights, width, height, scale);
    if (!map) return -1;
    int W = width, H = height;
    limit(this, &W, &H, false);
    int n = Textures->add(W, H, map, width, height, optionBits(this));
    std::free(map);
    return n;
}

int C3DAPIBASE::GetWidthTexture(int n) {
    CTextureAPI* t = Textures->get(n);
    return t ? t->Width : 0;
}

int C3DAPIBASE::GetHeightTexture(int n) {
    CTextureAPI* t = Textures->get(n);
    return t ? t->Height : 0;
}

void C3DAPIBASE::SetTextureContainer(CTextureAPIContainer* container) {
    Flush();
    Textures = MaterialTextures = StageTextureContainer = EffectTextures = container;
    container->init(this);
}

void C3DAPIBASE::SetTexture(int n) {
    UpdateLines();
    if (n != StageTextures[0]) Flush();
    Stage0Lightmap = -666;
    StageTextures[0] = n;
}

void C3DAPIBASE::SetTexture2(int n) {
    if (Multitexture) {
        if (n != StageTextures[1]) Flush();
        if (n >= 0 || RenderTextures) Stage1Lightmap = -666;
    }
    StageTextures[1] = n;
}

void C3DAPIBASE::SetTexture(int stage, int n) {
    if (stage >= 0 && stage < 8) StageTextures[stage] = n;
}
