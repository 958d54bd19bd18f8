// Texture and height-field loading for the texture and raw-file dialogs: an image into a scene
// texture slot, its height field into the slot's bump map, or the raw height buffer that the
// landscape and tessellation tools read.
#pragma once

extern bool bumpload;  // the texture dialog loads the slot's bump map instead of its texture
extern bool rawload;   // a bump load sets the raw height buffer instead
// The raw height buffer: one height byte per pixel, row by row (malloc'd, replaced whole).
extern unsigned char* InfosRaw_raw;
extern int InfosRaw_x, InfosRaw_y;

constexpr int RAW_HEIGHT_SIDE = 1024;  // sides a raw height file may have

// Loads the image (by its extension; any other name is a raw height file: int32 width and
// height up to 1,024, then the heights) into slot's texture, or with bumpload its bump map (or
// with rawload the raw height buffer). A bump map of another size than a new texture is
// resampled to it. A file that cannot be read leaves the slots and the buffer as they were.
void LoadTextureFromDialog(int slot, const char* path);
// The height field of the image or raw file becomes the raw height buffer.
void LoadRaw(const char* path);
// The height field of a file, sides rounded up to multiples of 128: grey bytes as they are,
// colours as 0.3 R + 0.6 G + 0.1 B. False when the file gives no image.
bool LoadHeights(const char* path, unsigned char** heights, int* width, int* height);
