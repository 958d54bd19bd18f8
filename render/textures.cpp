// Texture objects, texture containers of 4096 numbered slots, normal maps from height fields,
// half-size images, and the texture operations of the render object with the eight stages.
#include "render/textures.h"

#include "render/3d_api_base.h"
#include "render/gl.h"

#include <algorithm>
#include <cmath>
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
    unsigned char* texels = direct ? nullptr : (unsigned char*)std::malloc((size_t)width * height * bpp);
    if (!direct && !texels) return;
    // Texels copied in place, never by a call a texel (a library copy of three or four bytes made
    // the copy of a large picture cost more than its upload).
    if (direct) {
        // no copy
    } else if (width == sourceWidth && height == sourceHeight) {
        const size_t n = (size_t)width * height;
        // Four texels at a time: four RGBA words (little-endian) make three words of RGB.
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            uint32_t p[4];
            std::memcpy(p, pixels + 4 * i, sizeof p);
            const uint32_t q[3] = {(p[0] & 0xffffffu) | p[1] << 24, (p[1] >> 8 & 0xffffu) | p[2] << 16,
                                   (p[2] >> 16 & 0xffu) | p[3] << 8};
            std::memcpy(texels + 3 * i, q, sizeof q);
        }
        for (; i < n; i++) {
            texels[3 * i] = pixels[4 * i];
            texels[3 * i + 1] = pixels[4 * i + 1];
            texels[3 * i + 2] = pixels[4 * i + 2];
        }
    } else {
        // Nearest texel: rows by integer division, columns by a 24.8 fixed-point step.
        int64_t step = (int64_t)sourceWidth * 256 / width;
        for (int y = 0; y < height; y++) {
            const unsigned char* srow = pixels + (size_t)((int64_t)sourceHeight * y / height) * sourceWidth * 4;
            unsigned char* drow = texels + (size_t)y * width * bpp;
            int64_t pos = 0;
            for (int x = 0; x < width; x++, pos += step) {
                const unsigned char* s = srow + (pos >> 8) * 4;
                unsigned char* d = drow + x * bpp;
                for (int c = 0; c < bpp; c++) d[c] = s[c];
            }
        }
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
    const unsigned char* upload = direct ? pixels : texels;
    if (mipmap)
        gluBuild2DMipmaps(GL_TEXTURE_2D, format, width, height, format, GL_UNSIGNED_BYTE, upload);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, upload);
    // The mipmap levels of white texels are white too.
    const size_t bytes = (size_t)width * height * bpp;
    if (!clamp && std::all_of(upload, upload + bytes, [](unsigned char c) { return c == 255; }))
        plainWhiteNames().insert(Name);
    else
        plainWhiteNames().erase(Name);
    std::free(texels);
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
