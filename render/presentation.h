// Full-screen image presentation: one still picture over the whole window, resampled once to the
// window's size and drawn as 256 x 256 texture tiles (the tile in column tx and row ty is texture
// number base + tx + 16 ty of the current texture container).
//
// A picture is loaded at the window's size by PRESENT_Begin and tiled at that size: the tile grid
// follows the picture's own size (stored in the record), so a window that changes size between
// PRESENT_Begin and PRESENT_End never reads past the picture. An image that READ_IMAGESTRICT
// cannot read shows black. Windows of 4096 pixels or wider, whose tile numbers would overlap the
// next row's, are refused: PRESENT_Begin returns 0 and the record draws nothing.
//
// Threads: main thread only (texture creation and drawing use the GL context).
#pragma once

class C3DAPI;

// Set to 1 by the first PRESENT_Begin; nothing else reads or writes it.
extern int INIT_GP;

class PRESENT {
public:
    unsigned char* Pixels = nullptr;  // W x H pixels of 3 bytes (r, g, b), rows top first
    float Value1 = 0.0f;              // 1.9 for presentation type 2, else 0 (for the caller)
    float Value2 = 0.0f;              // the value given to PRESENT_Begin (for the caller)
    unsigned char Kind = 0;           // source kind: 0 reads the image file, others read nothing
    unsigned char Type = 0;           // presentation type (for the caller)
    unsigned char Unused = 0;
    int TilesMade = 0;                // 1 once PRESENT_Do made the tile textures
    int Width = 0, Height = 0;        // the picture's size (the window's when it was loaded)
};

class GESTION_PRESENTATION {
public:
    C3DAPI* Render = nullptr;
    int TextureBase = 0;

    void SetAPI(C3DAPI* render) { Render = render; }
    void SetTextureBase(int base) { TextureBase = base; }
    // 1 when the picture was made, 0 when the window is refused (4096 pixels or wider), no
    // render object is set or the picture's memory cannot be had.
    int PRESENT_Begin(PRESENT* p, int type, float value, const char* path, int kind);
    int PRESENT_Charger(PRESENT* p, const char* path);
    void PRESENT_Portion256x256(int unused, int tx, int ty, const unsigned char* pixels, int width, int height);
    // Makes the tiles on the first call, then draws them; 0, or -1 for a refused record.
    int PRESENT_Do(PRESENT* p);
    void PRESENT_End(PRESENT* p);
};
