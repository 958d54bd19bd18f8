// Texture objects and texture containers. A texture number 0 to 4095 names a slot of a container
// (CTextureAPIContainer); -1 - k stands for the colour texture of secondary surface k (resolved by
// the drawers); -555 selects no texture.
#pragma once

#include "core/list.h"
#include "core/vector.h"

#include <cstdint>
#include <memory>

class C3DAPIBASE;
class CTextureAPI;

// The maker of a texture's texels, asked for them when the texture is first used: a start makes
// fonts whose atlas pages most runs never draw, and their pixels cost more than anything else there.
class CTextureSource {
public:
    virtual ~CTextureSource() = default;
    // The RGBA pixels of part `part`, of the size given when the record was made (malloc'd; the
    // caller frees them); null when they cannot be made.
    virtual unsigned char* pixels(int part) const = 0;
    // The same pixels where the source keeps them whole, read in place (a copy of a 2048 x 2048
    // picture cost as much as its conversion for the upload); null: pixels makes them.
    virtual const unsigned char* view(int) const { return nullptr; }
};

// Slots of a container.
constexpr int TEXTURE_SLOTS = 4096;

// The material of a texture: owned by its CTextureAPI record. A member call on a null material is
// undefined in C++: callers test what C3DAPIBASE::Material returns for a missing texture.
class CMaterial {
public:
    CRGBA Ambient;
    CRGBA Diffuse;
    CRGBA Specular;
    int32_t Power;

    void setAmbient(float r, float g, float b, float a);
    void setDiffuse(float r, float g, float b, float a);
    void setSpecular(float r, float g, float b, float a);
    void setPower(int p);
};

// One GPU texture.
class CTextureAPI {
public:
    int32_t Slot = 0;
    int32_t Clamp = 0;          // 1: GL_CLAMP on both axes, else GL_REPEAT
    int32_t Size = 0;           // the larger side
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Mipmap = 0;         // 1: a full mipmap chain was built
    const char* Group = nullptr;  // the container's group name at creation (not copied)
    CMaterial* Material = nullptr;
    unsigned char Clone = 0;    // shares the GL texture and material of another record, owns neither
    uint32_t Name = 0;          // GL texture name, 0 when released or not made yet (read it by name())
    // Texels still to come: made from Source when the GL name is first asked for, by create32 with
    // the arguments of the creation (Width, Height, Clamp, Mipmap and these).
    std::shared_ptr<const CTextureSource> Source;
    int32_t SourcePart = 0;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    int32_t SourceAlpha = 0;

    CTextureAPI() = default;
    ~CTextureAPI();
    CTextureAPI(const CTextureAPI&) = delete;
    CTextureAPI& operator=(const CTextureAPI&) = delete;

    // Makes the GL texture from 8-bit RGBA pixels of sourceWidth x sourceHeight, resampled by
    // nearest texel to width x height; RGB when alpha is 0. The texture stays bound.
    void create32(int width, int height, const unsigned char* pixels, int sourceWidth, int sourceHeight,
                  int alpha, int clamp, int mipmap, int ignored);
    void create(int width, int height, const unsigned char* pixels, int sourceWidth, int sourceHeight,
                int alpha, int clamp, int mipmap, int ignored) {
        create32(width, height, pixels, sourceWidth, sourceHeight, alpha, clamp, mipmap, ignored);
    }
    // The record create32 makes, whose pixels (sourceWidth x sourceHeight RGBA) part `part` of
    // source gives when the texture is first used: no GL texture until then.
    void createLater(int width, int height, std::shared_ptr<const CTextureSource> source, int part,
                     int sourceWidth, int sourceHeight, int alpha, int clamp, int mipmap);
    // The GL name, the texture made first when its texels are still to come. The GL binding of the
    // active unit, its 2D texturing and the unpack state stay as they were.
    uint32_t name();
    // A normal map (the inverted encoding: a flat field gives 128, 128, 1) from one height byte per
    // texel; RGB, repeat, no mipmaps.
    void createBump(const unsigned char* heights, int width, int height, float scale);
    void modifyRGB(int x, int y, int w, int h, const unsigned char* pixels);
    void modifyRGBA(int x, int y, int w, int h, const unsigned char* pixels);
    void release();
    // A new zero-filled buffer of width x height x 4 bytes (it does not read the texture back).
    unsigned char* get();
    uint32_t getApiID() { return name(); }
    // Every texel of the GL texture opaque white, and it repeats: any sample of it is exactly 1
    // whatever the filter (a clamped one mixes in the border colour at its edges). Made so by
    // create32, undone by a modify or a release through any record sharing the texture.
    bool plainWhite();
    CTextureAPI* getTextureInfo() { return this; }
};

// A half-size RGBA image of (width / 2) x (height / 2) texels, pixelStride bytes apart; the
// caller frees it.
unsigned char* CreateMipMap(const unsigned char* pixels, int width, int height, int pixelStride);

// A table of 4096 numbered slots. Numbers outside 0 to 4095 are refused: queries answer no
// texture, creating operations do nothing, and the searching ones answer -1 when every slot is
// taken.
class CTextureAPIContainerBase {
public:
    CList<CTextureAPI> Records;            // every record made here (released ones too) until clean
    CTextureAPI** Slots = nullptr;         // 4096 entries, allocated by the first creating operation
    const char* GroupName = nullptr;       // name given to records created next
    C3DAPIBASE* API = nullptr;

    CTextureAPIContainerBase() = default;
    ~CTextureAPIContainerBase();
    CTextureAPIContainerBase(const CTextureAPIContainerBase&) = delete;
    CTextureAPIContainerBase& operator=(const CTextureAPIContainerBase&) = delete;

    void init(C3DAPIBASE* api);
    bool is(int n);
    CTextureAPI* get(int n);
    void del(int n);
    void delAll();
    void setGroup(const char* name) { GroupName = name; }
    const char* getGroup() { return GroupName; }
    void clean();
    CTextureAPI* addRef(int n);
    CTextureAPI* newRef();

protected:
    bool valid(int n) const { return n >= 0 && n < TEXTURE_SLOTS; }
    int firstFree();
    CTextureAPI* place(int n);   // a new record in slot n, releasing the one there
};

class CTextureAPIContainer : public CTextureAPIContainerBase {
public:
    // Flags: 1 keep alpha (RGBA), 4 clamp, 16 mipmaps; 2 is accepted and does nothing.
    int add(int width, int height, const unsigned char* pixels, int sourceWidth, int sourceHeight, int flags);
    void create(int n, int width, int height, const unsigned char* pixels, int sourceWidth, int sourceHeight,
                int flags);
    void clone(int destination, int source);
    int addclone(int source);
    void addBump(const unsigned char* heights, int width, int height, float scale);
    void createBump(int n, const unsigned char* heights, int width, int height, float scale);
    // Slot n's record of a texture whose pixels (sourceWidth x sourceHeight RGBA) part `part` of
    // source gives at its first use, made then as create would make it now.
    void createLater(int n, int width, int height, std::shared_ptr<const CTextureSource> source, int part,
                     int sourceWidth, int sourceHeight, int flags);
    void modifyRGB(int n, int x, int y, int w, int h, const unsigned char* pixels);
    void modifyRGBA(int n, int x, int y, int w, int h, const unsigned char* pixels);
};
