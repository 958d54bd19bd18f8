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
    // Places every texture; width and height receive the atlas size. With roundHeight the height
    // is rounded up to a multiple of 128; squareStart starts from a square of whole longest
    // edges; sizingRule picks the starting width and height (0, 1, 2, 3, 666 or other). Returns
    // the atlas area not covered by textures.
    virtual int packTextures(int& width, int& height, bool roundHeight, bool squareStart, int sizingRule) = 0;
    // Place of texture index and its size as laid in the atlas; true when it lies turned (width
    // and height exchanged). An unplaced texture is reported at (0, 0), unturned.
    virtual bool getTextureLocation(int index, int& x, int& y, int& width, int& height) = 0;
    virtual void newFree(int x, int y, int width, int height) = 0;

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
        unsigned char flags;  // bit 0 turned, bit 1 placed
    };
    struct FreeRect
    {
        FreeRect* next;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };
    enum { TURNED = 1, PLACED = 2 };

    int32_t packCount = 0;      // set to 0 at each packing, read nowhere
    FreeRect* freeList = nullptr;  // newest first
    int32_t textureIndex = 0;   // textures added so far
    int32_t textureCount = 0;   // textures announced
    Texture* textures = nullptr;
    int32_t longestEdge = 0;
    int32_t totalArea = 0;

    ~MyTexturePacker();
    void setTextureCount(int count) override;
    void addTexture(int width, int height) override;
    int packTextures(int& width, int& height, bool roundHeight, bool squareStart, int sizingRule) override;
    bool getTextureLocation(int index, int& x, int& y, int& width, int& height) override;
    void newFree(int x, int y, int width, int height) override;
    // Merges one pair of free rectangles that touch along a whole side; true if it merged one.
    bool mergeNodes();

private:
    void reset();
    void placeOne(int sizingRule);
};

TexturePacker* createTexturePacker();
void releaseTexturePacker(TexturePacker* packer);
