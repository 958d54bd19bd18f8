#pragma once
#include "image/image.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

struct opj_image;

// Signature of the tiled container: "DARADADA" and its terminating zero, then four tiles, each a
// 32-bit little-endian length and a JP2 file (top-left, bottom-left, top-right, bottom-right).
extern char signsavejpeg2000[9];
// 0: images of 3072 x 3072 pixels or more are tiled; 1: only those above 7168 x 7168. Set by the
// command thread around texture packing that may run on a worker.
extern std::atomic<int> tiles_need_to_be_slashed;
// Alpha of alpha mode 6, and the key colour made transparent by alpha mode 7.
extern unsigned char JPEG2000_Opacity;
extern int JPEG2000_r, JPEG2000_g, JPEG2000_b;

// One tile decoded on a worker thread. The worker owns data (it frees it) and writes only image;
// the caller joins worker (when the thread could not start, the tile was decoded on the caller).
struct datareadjp2tiled
{
    IMAGE_DATAS* image;
    unsigned char* data;
    unsigned int length;
    int mode;
    int alpha;             // fixed alpha of 3-component images, negative for the alpha mode
    std::thread worker;
};

// Readers. Alpha modes of 3-component images: 0 255, 1 0 for near black (R+G+B <= 9) else 255,
// 3 128, 4 70, 5 150, 6 JPEG2000_Opacity, 7 0 for the key colour else 255 (others: 255).
// A 4-component image gives RGBA with the alpha flag, 1 component a grey record. Failure gives
// an empty record (no pixels, 0 x 0).
void READ_JPEG2000(const char* path, IMAGE_DATAS* image, int mode);
// One length-prefixed record (32-bit length, then the data) at the stream's position.
void READ_JPEG2000(FILE* f, IMAGE_DATAS* image, int mode);
// A JP2 file, a raw codestream (found by its FF 4F FF 51 start) or a tiled container in memory.
void READ_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode);
// The same, 3-component images taking the low byte of alpha.
void READ_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int alpha);
// A length-prefixed record held in memory. The form with size never reads past record + size;
// the form without trusts the record's own length (only for records made by this program).
int READ_JPEG2000_FROM_MEM(unsigned char* record, unsigned int size, IMAGE_DATAS* image, int mode);
int READ_JPEG2000_FROM_MEM(unsigned char* record, IMAGE_DATAS* image, int mode);

// Writers. quality is the target size in percent of the raw image: the layer rate is
// 100 / quality (100 and above are lossless).
// Appends a length-prefixed record (nothing when the encoder produced nothing); returns 0.
int WRITE_JPEG2000(FILE* f, IMAGE_DATAS* image, int quality);
// Writes a JP2 file, or a raw codestream when the path ends in .j2k or .j2c, replacing the file
// whole; 0 when written, 1 when the encoder produced nothing or the file could not be written
// (the old file is then kept and the reason logged).
int SAVE_JPEG2000(const char* path, IMAGE_DATAS* image, int quality);
// Encodes into a new malloc buffer (*out): a plain JP2 file, or the tiled container for large
// images. Returns the byte count; -666 when the output stream cannot be opened, -1 when nothing
// was encoded (*out null).
int SAVETOMEM_JPEG2000(IMAGE_DATAS* image, int quality, unsigned char** out);

// 1 when the data (at least 8 bytes) begins with the container signature.
int isTiled2000(const unsigned char* data);
// 1 when the image is large enough to be tiled (see tiles_need_to_be_slashed).
int NeedTiles(IMAGE_DATAS* image);
// Cut an image into its four tiles (new pixel buffers), grey or RGBA.
void CreateTilesIMAGEDATAS(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                           IMAGE_DATAS* tile4);
void CreateTiles2x2IMAGEDATAS(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                              IMAGE_DATAS* tile4);
void CreateTiles2x2IMAGEDATASRGBA(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2,
                                  IMAGE_DATAS* tile3, IMAGE_DATAS* tile4);
// Assemble an image from four tiles (a new pixel buffer). Tiles that do not line up (sizes or
// kinds that differ, missing pixels) give an empty image.
void CreateFromTiles(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                     IMAGE_DATAS* tile4);
void CreateIMAGEDATASFromTiles(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                               IMAGE_DATAS* tile4);
void CreateIMAGEDATASFromTilesRGBA(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2,
                                   IMAGE_DATAS* tile3, IMAGE_DATAS* tile4);

// Fill a tile job and start its worker thread; the three are the same operation.
void THREAD_JPEG2000A(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image,
                      int mode, int alpha);
void THREAD_JPEG2000B(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image,
                      int mode, int alpha);
void THREAD_JPEG2000C(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image,
                      int mode, int alpha);
// Worker entries: jp2_thread1 decodes with the job's alpha mode, jp2_thread2 with its fixed alpha.
void jp2_thread1(datareadjp2tiled* job);
void jp2_thread2(datareadjp2tiled* job);

// Library message handlers: messages are dropped.
void error_callback(const char* msg, void* client_data);
void warning_callback(const char* msg, void* client_data);
void info_callback(const char* msg, void* client_data);

// Single-image steps (no tiles).
void aREAD_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode);
void aREAD_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int alpha);
void aREAD_JPEG2000(FILE* f, IMAGE_DATAS* image, int mode);
int aREAD_JPEG2000_FROM_MEM(unsigned char* record, unsigned int size, IMAGE_DATAS* image, int mode);
int aWRITE_JPEG2000(FILE* f, IMAGE_DATAS* image, int quality);
int aSAVETOMEM_JPEG2000(IMAGE_DATAS* image, int quality, unsigned char** out);
// The library image of a record (1 grey, 3 RGB or 4 RGBA components of 8 bits); null when the
// record is empty. Release with opj_image_destroy.
opj_image* convert(IMAGE_DATAS* image);
