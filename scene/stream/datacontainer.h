// Serialisation buffers: CDataContainer builds a binary record by appending values into 4096-byte
// blocks, CDataReader reads one back from memory, a file or a MyFILE stream.
//
// Values carry no tags, alignment or padding; multi-byte values are little-endian with fixed
// widths, so a record keeps the 32-bit record layout byte for byte. Packed frames are
// int32 packed length P, int32 raw length R, then P bytes: in normal mode a zlib stream without
// its two-byte header (DEFLATE data and the Adler-32 of the raw bytes), in raw mode the R plain
// bytes (P == R).
//
// Reading is bounded: a read that would pass the end of the data returns zeros (empty strings,
// zeroed copies), leaves the cursor at the end and sets `overrun`, so a caller that checks
// `overrun` or `eod()` after a record finds a truncated one. The frame readers return -1 when the
// frame is truncated, inconsistent or cannot be unpacked, and leave the reader empty then.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/list.h"
#include "core/maths.h"

class MyFILE;

struct Inflate;

// Size of one container block.
constexpr int CBLOC_SIZE = 4096;

// One block of a container: a heap buffer of capacity bytes (4096 but for a reserved one) and
// the bytes used in it.
class CBloc {
public:
    char* data = nullptr;
    int length = 0;
    int capacity = CBLOC_SIZE;

    // Copies n bytes after the used part; n must fit (see fit()).
    void store(const char* src, int n);
    // n when n more bytes fit in the block, else the free space.
    int fit(int n) const;
    int getLength() const { return length; }
    char* getData() const { return data; }
    // Releases the buffer.
    void clean();
};

class CDataContainer {
public:
    CList<CBloc> blocks;        // never empty while the container lives; all but the last are full
    int total = 0;              // bytes stored
    Inflate* packed = nullptr;  // result of the last compress()/compressFast(), owned
    char* joined = nullptr;     // the blocks joined by the last getData(), owned
    int mode = 1;               // 1 normal (pack operations pack), 0 raw

    CDataContainer();
    ~CDataContainer();
    CDataContainer(const CDataContainer&) = delete;
    CDataContainer& operator=(const CDataContainer&) = delete;

    void storeChar(char v);
    void storeWord(short v);           // 2 bytes, low 16 bits
    void storeWord(unsigned short v);
    void storeWord(int v);
    void storeWord(unsigned int v);
    void store(short v);               // 4 bytes: sign-extended to 32 bits
    void storeInt(int v);
    void storeUInt(unsigned int v);
    void store(int v);
    void storeInt24(int v);            // 3 bytes, low 24 bits
    void storeUInt24(unsigned int v);
    void storeLong(uint32_t v);        // 8 bytes: the 32-bit value zero-extended
    void storeFloat(float v);
    void store(float v);
    void storeDouble(double v);
    void storeString(const char* s);   // characters and the terminating zero
    void store(const char* s);
    void storeVector(float x, float y, float z);
    void storeVector(CVector v);
    void store(float x, float y, float z);
    void store(CVector v);
    void storeMap(float x, float y);
    void storeMap(CVector2 v);
    void store(float x, float y);
    void store(CVector2 v);
    void storeRGB(float r, float g, float b);
    void storeRGBA(float r, float g, float b, float a);
    void store(float r, float g, float b, float a);
    void store(const void* src, int n);    // raw bytes
    void storeData(const char* src, int n);

    int getLength();
    // Room for n bytes in one block while nothing is stored (else nothing): a large record stored
    // into it needs no chain of blocks, nor a joined copy (takeData).
    void reserve(int n);
    // n bytes at the end of the last block, counted as stored, for the caller to fill at once;
    // null, with nothing stored, when they do not fit in it (a reserved block's room).
    char* room(int n);
    // The stored bytes when they lie in one block: its buffer handed to the caller (malloc), the
    // container emptied as clean() does; null, with the container untouched, otherwise.
    char* takeData();
    // Joins the blocks into the joined copy (replacing the previous one) and returns it; the
    // container keeps ownership.
    char* getData();
    // Copies the blocks' getLength() bytes end to end to out (no joined copy is made).
    void copyData(char* out) const;
    // Normal mode: pack the joined bytes with zlib's default level / level 1. Raw mode: nothing.
    void compress();
    void compressFast();
    // Raw mode: getLength(). Normal mode: the packed length, -1 when nothing was packed.
    int getLZLength();
    // Raw mode: the joined plain bytes. Normal mode: the packed bytes, null when nothing was packed.
    char* getLZData();
    CDataContainer* setRaw();
    CDataContainer* setNormal();
    // Releases everything and starts again with one empty block; the mode is kept.
    void clean();

private:
    void append(const void* src, int n);
    void releaseAll();
};

// The packed frame (P, R, then the P bytes) that compressFast gives for a container holding the
// len bytes at data, in one malloc block; null when zlib cannot start, memory is short, or `stop`
// turned true (it is asked between stretches of 64 KB).
char* PackFrameFast(const char* data, unsigned len, const std::atomic<bool>& stop);

class CDataReader {
public:
    char* data = nullptr;  // owned
    int cursor = 0;        // offset of the next read
    int size = 0;          // bytes in data
    int mode = 1;          // 1 normal (frames are packed), 0 raw
    int overrun = 0;       // set when a read ran past the end of the data

    CDataReader() = default;
    ~CDataReader();
    CDataReader(const CDataReader&) = delete;
    CDataReader& operator=(const CDataReader&) = delete;

    unsigned char readChar();
    unsigned short readWord();
    int32_t readInt();
    uint32_t readUInt();
    int32_t readLong();
    int32_t readLongInt();
    int32_t readInt24();   // unsigned 24-bit value, no sign extension
    uint32_t readUInt24();
    float readFloat();
    double readDouble();
    CVector readVector();
    CQuaternion readQuaternion();  // the stream holds x, y, z, then w
    CVector2 readMap();
    CRGBA readRGB();               // a = 1
    CRGBA readRGBA();
    // New heap copy (malloc) of a zero-terminated string, at most 2047 characters kept; the
    // cursor passes the terminator.
    char* readString();
    // The same up to a newline (10), which is consumed but not kept.
    char* readString10();
    char* readData(int n);              // new heap copy of n bytes (null if it cannot be allocated)
    void readData(void* dst, int n);    // copies n bytes into dst

    bool eod() const { return cursor >= size; }
    int getSize() const { return size; }
    char* getData() const { return data; }
    void clean();
    CDataReader* setRaw();
    CDataReader* setNormal();

    // Replaces the data by a copy of n bytes of memory.
    void get(const char* src, int n);
    // Replaces the data by n bytes read from the file (at most what the file still holds);
    // returns the count that fread returned, which is the size.
    int get(FILE* f, int n);

    // One packed frame from a file (through the redirect buffer while it is set): returns R, or
    // -1 on failure.
    int getLZ(FILE* f);
    // One packed frame through Myfread: returns R, or -1 on failure.
    int getLZ(MyFILE* f);
    // One packed frame at src, which the caller built and vouches for: returns P + 8, or -1.
    int getLZ(const char* src);
    // The same with the bytes readable at src: a frame that claims more is refused (-1).
    int getLZ(const char* src, int available);

    // One packed frame read without unpacking, for a later DeflateDatasZLIB: a new record of
    // type 0 whose data (P + 16 bytes) holds 0x78, 0xDA and the P packed bytes; data is null when
    // P or R is 0. Null when the frame is truncated or inconsistent. The reader's mode is ignored.
    Inflate* getLZnfo(FILE* f);
    Inflate* getLZnfo(MyFILE* f);

    // Fills the reader from the bytes of one frame (P packed bytes in normal mode, R plain bytes
    // in raw mode): returns R, or -1 when unpacking fails.
    int unpackFrame(int P, int R, const char* src);

private:
    const char* take(int n);
};
