#pragma once
#include <cstdint>

// Rectangle packer that places a set of textures in one atlas. Calling order:
// createTexturePacker, setTextureCount, addTexture for each texture, packTextures,
// getTextureLocation for each texture, releaseTexturePacker.
class TexturePacker
{
public:
    virtual void setTextureCount(int count) = 0;
    virtual void addTexture(int width, int height) = 0;
    // Places every texture that fits; width and height receive the atlas size. With roundHeight
    // the height is rounded up to a multiple of 128; squareStart starts from a square of whole
    // longest edges; sizingRule picks the starting width and height (0, 1, 2, 3, 666 or other).
    // Returns the atlas area not covered by textures, or INT32_MAX when some textures did not
    // fit and were set aside (so that a choice of the smaller waste never takes an atlas that
    // lost textures).
    virtual int packTextures(int& width, int& height, bool roundHeight, bool squareStart, int sizingRule) = 0;
    // Place of texture index and its size as laid in the atlas; true when it lies turned (width
    // and height exchanged). A texture set aside is reported at (0, 0), unturned.
    virtual bool getTextureLocation(int index, int& x, int& y, int& width, int& height) = 0;
    virtual void newFree(int x, int y, int width, int height) = 0;
    // Textures the last packing set aside because no free rectangle could hold them, and
    // whether texture index was placed.
    virtual int getUnplacedCount() = 0;
    virtual bool isTexturePlaced(int index) = 0;

protected:
    // Destroyed only through releaseTexturePacker.
    ~TexturePacker() = default;
};

class MyTexturePacker final : public TexturePacker
{
public:
    struct Texture
    {
        int32_t width;
        int32_t height;
        int32_t x;
        int32_t y;
        int32_t longestEdge;
        int32_t area;
        unsigned char flags;  // bit 0 turned, bit 1 placed, bit 2 set aside
    };
    struct FreeRect
    {
        FreeRect* next;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        FreeRect* previous;  // the list is walked both ways to unlink in constant time
        int64_t serial;      // creation order: the list runs from the highest serial down
        bool dirty;          // changed since the last merge pass found nothing to merge
    };
    enum { TURNED = 1, PLACED = 2, SET_ASIDE = 4 };

    int32_t packCount = 0;      // set to 0 at each packing, read nowhere
    FreeRect* freeList = nullptr;  // newest first
    int32_t textureIndex = 0;   // textures added so far
    int32_t textureCount = 0;   // textures announced
    Texture* textures = nullptr;
    int32_t longestEdge = 0;
    int32_t totalArea = 0;
    int32_t unplacedCount = 0;  // textures set aside by the last packing

    MyTexturePacker();
    ~MyTexturePacker();
    MyTexturePacker(const MyTexturePacker&) = delete;
    MyTexturePacker& operator=(const MyTexturePacker&) = delete;
    void setTextureCount(int count) override;
    void addTexture(int width, int height) override;
    int packTextures(int& width, int& height, bool roundHeight, bool squareStart, int sizingRule) override;
    bool getTextureLocation(int index, int& x, int& y, int& width, int& height) override;
    void newFree(int x, int y, int width, int height) override;
    int getUnplacedCount() override { return unplacedCount; }
    bool isTexturePlaced(int index) override;
    // Merges one pair of free rectangles that touch along a whole side; true if it merged one.
    // Of all such pairs it takes the one whose first rectangle comes first in the list, with its
    // first partner in the list, as a walk of the whole list would.
    bool mergeNodes();

    struct FreeIndex;  // the searches over the free rectangles (textureatlas.cpp)

private:
    FreeIndex* index;
    int64_t nextSerial = 0;

    void reset();
    bool placeOne(Texture& t, int sizingRule);
    void unlinkFree(FreeRect* f);
};

TexturePacker* createTexturePacker();
void releaseTexturePacker(TexturePacker* packer);
