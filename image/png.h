#pragma once
#include "image/image.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The image header as the decoders keep it: the 13 IHDR bytes as stored, then the width.
struct HEADER
{
    unsigned char ihdr[13];
    int32_t width;
};

// Low byte: alpha given to RGB pixels by read modes 1, 6 and 7 and by READ_PNG_FROM_MEM.
// Texture slots set it while loader threads read it.
extern std::atomic<int> PNG_Opacity;
// Luminance threshold of READ_PNG's mode 2.
extern float PNG_valueofbeefsteack;
unsigned long update_crc(unsigned long crc, const unsigned char* data, int length);
unsigned long crc(const char* type, const unsigned char* data, int length);

// Room a memory encoder needs for an image: the 57 bytes of signature and chunks plus zlib's
// worst case for the filtered rows. bytesPerPixel is 3 (RGB), 4 (RGBA) or 1 (grey).
size_t PNG_ENCODED_BOUND(int width, int height, int bytesPerPixel);

// Writers: 8-bit, non-interlaced, one IDAT. The filter type (0 None, 1 Sub, 2 Up, 3 Average)
// is used on every row; out must hold PNG_ENCODED_BOUND bytes.
void SAVE_PNG(const char* path, IMAGE_DATAS* image, int filter);
void QUICKSAVE_PNG(const char* path, IMAGE_DATAS* image, int filter);
void COMPRESS_PNG(IMAGE_DATAS* image, int filter, char* out, int* length);
void COMPRESS_PNG_ALPHA(IMAGE_DATAS* image, int filter, char* out, int* length);
void COMPRESS_PNG_GRAYSCALE(IMAGE_DATAS* image, int filter, char* out, int* length);

// Readers. mode sets the alpha of RGB pixels (0: 255, 6: opacity, ...); READ_PNG's mode 88
// ('X') keeps palette indices. Damaged data gives the 16 x 16 zero image.
int READ_PNG(const char* path, IMAGE_DATAS* image, char mode);
// The forms with a length never read past data + length; use them for data from files. The
// five-argument form returns 1 when it decoded the image, 0 when it gave a substitute.
int _READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode, int alpha);
void READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode);
// The bytes an 8-bit non-interlaced grey, RGB or RGBA image is decoded in (its rows are inflated
// inside the image's own buffer), from the header alone; 0 for other images and bad headers.
size_t PNG_DecodeRoom(const unsigned char* data, int length);
// As above, decoding into room (malloc'd, roomSize bytes), which the call takes over: it becomes
// the image's buffer when the image is decoded in place within roomSize bytes, else it is freed.
// Lets a caller running decoders on several threads allocate their buffers on its own thread.
int _READ_PNG_FROM_MEM(const char* data, int length, IMAGE_DATAS* image, char mode, int alpha,
                       unsigned char* room, size_t roomSize);
// The forms without a length trust the stream's own chunks to end it: only for complete PNG
// images built into the program or made by our encoders.
void _READ_PNG_FROM_MEM(const char* data, IMAGE_DATAS* image, char mode, int alpha);
void READ_PNG_FROM_MEM(const char* data, IMAGE_DATAS* image, char mode);
int ALPHA_READ_PNG_FROM_MEM(const char* data, IMAGE_DATAS* image, int flag);

// Row reconstruction: rebuild image row `row` from the filtered row at the same place of
// `filtered` (rows of width x bytes-per-pixel bytes, no type bytes). The two may be one buffer.
void FilterNONE(int row, char* filtered, char* image, HEADER* h);
void FilterSUB(int row, char* filtered, char* image, HEADER* h);
void FilterUP(int row, char* filtered, char* image, HEADER* h);
void FilterAVERAGE(int row, char* filtered, char* image, HEADER* h);
void FilterPAETH(int row, char* filtered, char* image, HEADER* h);
void AFilterNONE(int row, char* filtered, char* image, HEADER* h);
void AFilterSUB(int row, char* filtered, char* image, HEADER* h);
void AFilterUP(int row, char* filtered, char* image, HEADER* h);
void AFilterAVERAGE(int row, char* filtered, char* image, HEADER* h);
void AFilterPAETH(int row, char* filtered, char* image, HEADER* h);
void gFilterNONE(int row, char* filtered, char* image, HEADER* h);
void gFilterSUB(int row, char* filtered, char* image, HEADER* h);
void gFilterUP(int row, char* filtered, char* image, HEADER* h);
void gFilterAVERAGE(int row, char* filtered, char* image, HEADER* h);
void gFilterPAETH(int row, char* filtered, char* image, HEADER* h);

unsigned PAETH(unsigned a, unsigned b, unsigned c);
unsigned B00(const char* p);
unsigned ib(unsigned v);
int pi_abs(int v);
float iabs(int v);
void BILINEAR(IMAGE_DATAS* image, int x, int y, int& r, int& g, int& b, int& a);
