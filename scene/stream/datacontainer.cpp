#include "scene/stream/datacontainer.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

#include "scene/stream/lzcompress.h"
#include "scene/stream/myfile.h"

// ---------------------------------------------------------------------------------------------
// CBloc

void CBloc::store(const char* src, int n) {
    memcpy(data + length, src, n);
    length += n;
}

int CBloc::fit(int n) const { return n + length < capacity ? n : capacity - length; }

void CBloc::clean() {
    free(data);
    data = nullptr;
    length = 0;
}

// ---------------------------------------------------------------------------------------------
// CDataContainer

static CBloc newBloc() {
    CBloc b;
    b.data = (char*)malloc(CBLOC_SIZE);
    b.length = 0;
    return b;
}

CDataContainer::CDataContainer() { blocks.Add(newBloc()); }

CDataContainer::~CDataContainer() { releaseAll(); }

void CDataContainer::releaseAll() {
    for (CElement<CBloc>* e = blocks.first; e; e = e->next) e->data.clean();
    blocks.Free();
    if (packed) {
        free(packed->data);
        free(packed);
        packed = nullptr;
    }
    free(joined);
    joined = nullptr;
    total = 0;
}

void CDataContainer::clean() {
    releaseAll();
    blocks.Add(newBloc());
}

// Every store appends here, taking as many new blocks as it needs: a long string or raw copy is
// stored whole, never cut at the end of one new block.
void CDataContainer::append(const void* src, int n) {
    const char* p = (const char*)src;
    while (n > 0) {
        CBloc* last = &blocks.last->data;
        int k = last->fit(n);
        if (k > 0) {
            last->store(p, k);
            p += k;
            n -= k;
            total += k;
        }
        if (n > 0) {
            blocks.Add(newBloc());
            blocks.cached_index = -1;
        }
    }
}

void CDataContainer::storeChar(char v) { append(&v, 1); }
void CDataContainer::storeWord(short v) { storeWord((unsigned int)(unsigned short)v); }
void CDataContainer::storeWord(unsigned short v) { storeWord((unsigned int)v); }
void CDataContainer::storeWord(int v) { storeWord((unsigned int)v); }
void CDataContainer::storeWord(unsigned int v) {
    uint16_t w = (uint16_t)v;
    append(&w, 2);
}
void CDataContainer::store(short v) { storeInt((int)v); }
void CDataContainer::storeInt(int v) {
    int32_t w = v;
    append(&w, 4);
}
void CDataContainer::storeUInt(unsigned int v) { storeInt((int)v); }
void CDataContainer::store(int v) { storeInt(v); }
void CDataContainer::storeInt24(int v) { storeUInt24((unsigned int)v); }
void CDataContainer::storeUInt24(unsigned int v) {
    unsigned char b[3] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16)};
    append(b, 3);
}
void CDataContainer::storeLong(uint32_t v) {
    uint64_t w = v;
    append(&w, 8);
}
void CDataContainer::storeFloat(float v) { append(&v, 4); }
void CDataContainer::store(float v) { append(&v, 4); }
void CDataContainer::storeDouble(double v) { append(&v, 8); }
void CDataContainer::storeString(const char* s) { append(s, (int)strlen(s) + 1); }
void CDataContainer::store(const char* s) { storeString(s); }
void CDataContainer::storeVector(float x, float y, float z) {
    float v[3] = {x, y, z};
    append(v, 12);
}
void CDataContainer::storeVector(CVector v) { storeVector(v.x, v.y, v.z); }
void CDataContainer::store(float x, float y, float z) { storeVector(x, y, z); }
void CDataContainer::store(CVector v) { storeVector(v.x, v.y, v.z); }
void CDataContainer::storeMap(float x, float y) {
    float v[2] = {x, y};
    append(v, 8);
}
void CDataContainer::storeMap(CVector2 v) { storeMap(v.x, v.y); }
void CDataContainer::store(float x, float y) { storeMap(x, y); }
void CDataContainer::store(CVector2 v) { storeMap(v.x, v.y); }
void CDataContainer::storeRGB(float r, float g, float b) { storeVector(r, g, b); }
void CDataContainer::storeRGBA(float r, float g, float b, float a) {
    float v[4] = {r, g, b, a};
    append(v, 16);
}
void CDataContainer::store(float r, float g, float b, float a) { storeRGBA(r, g, b, a); }
void CDataContainer::store(const void* src, int n) {
    if (n > 0) append(src, n);
}
void CDataContainer::storeData(const char* src, int n) {
    if (n > 0) append(src, n);
}

int CDataContainer::getLength() { return total; }

void CDataContainer::reserve(int n) {
    if (total > 0 || blocks.count != 1 || n <= CBLOC_SIZE) return;
    char* room = (char*)malloc((size_t)n);
    if (!room) return;  // the 4096-byte blocks still do
    CBloc& b = blocks.first->data;
    free(b.data);
    b.data = room;
    b.capacity = n;
}

char* CDataContainer::room(int n) {
    CBloc& b = blocks.last->data;
    if (n < 0 || b.capacity - b.length < n) return nullptr;
    char* p = b.data + b.length;
    b.length += n;
    total += n;
    return p;
}

char* CDataContainer::takeData() {
    if (blocks.count != 1) return nullptr;
    CBloc& b = blocks.first->data;
    char* d = b.data;
    b.data = nullptr;  // clean() frees nothing of it
    clean();
    return d;
}

char* CDataContainer::getData() {
    free(joined);
    int len = getLength();
    joined = (char*)malloc(len > 0 ? len : 1);
    int at = 0;
    for (CElement<CBloc>* e = blocks.first; e; e = e->next) {
        memcpy(joined + at, e->data.data, e->data.length);
        at += e->data.length;
    }
    return joined;
}

void CDataContainer::copyData(char* out) const {
    for (const CElement<CBloc>* e = blocks.first; e; e = e->next) {
        memcpy(out, e->data.data, e->data.length);
        out += e->data.length;
    }
}

static void freeInflate(Inflate* r) {
    if (!r) return;
    free(r->data);
    free(r);
}

// The blocks packed where they lie, handed to zlib one after the other: the bytes are those
// compress2 gives for the joined copy less its two-byte header (deflate only chooses a match
// once it sees a full lookahead, so how the input is cut does not change the stream), without
// making that copy and a second one of the result: for a large record those copies and their
// fresh pages took about as long as packing. Null when zlib cannot start.
// One packer per level and thread, reset for each frame: a scene writes a frame per object in
// some arrangements, and a packer's 256 KB of tables made afresh each time were fresh pages that
// the allocator gave back to the system at every frame.
struct Packer {
    z_stream s;
    bool ready = false;
    Packer() { memset(&s, 0, sizeof s); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;
    ~Packer() {
        if (ready) deflateEnd(&s);
    }
    z_stream* start(int level) {
        // Raw deflate: the zlib header is not stored, the Adler-32 is added by the caller.
        if (!ready) ready = deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        else if (deflateReset(&s) != Z_OK) return nullptr;
        return ready ? &s : nullptr;
    }
};

// The pieces that next() gives (false when none is left) packed as one stream of len bytes;
// null when zlib cannot start, memory is short or stop() says so between two pieces.
template <class Next, class Stop>
static Inflate* packPieces(Next next, unsigned len, int level, Stop stop) {
    static thread_local Packer fast, normal;
    z_stream* zs = (level == 1 ? fast : normal).start(level);
    if (!zs) return nullptr;
    z_stream& s = *zs;
    const uLong room = deflateBound(&s, len) + 4;
    unsigned char* out = (unsigned char*)malloc(room);
    if (!out) return nullptr;
    s.next_out = out;
    s.avail_out = (uInt)room;
    uLong adler = adler32(0, nullptr, 0);
    bool ok = true;
    const char* piece;
    unsigned n;
    while (ok && next(piece, n)) {
        s.next_in = (Bytef*)piece;
        s.avail_in = (uInt)n;
        adler = adler32(adler, (const Bytef*)piece, (uInt)n);
        ok = deflate(&s, Z_NO_FLUSH) == Z_OK && s.avail_in == 0 && !stop();
    }
    ok = ok && deflate(&s, Z_FINISH) == Z_STREAM_END;
    const size_t total = s.total_out;
    if (!ok || total + 4 > room) {
        free(out);
        return nullptr;
    }
    for (int k = 0; k < 4; k++) out[total + k] = (unsigned char)(adler >> (24 - 8 * k));
    char* d = (char*)realloc(out, total + 4);  // shrinking: no copy
    Inflate* r = (Inflate*)malloc(sizeof(Inflate));
    *r = {0, (int32_t)(total + 4), len, d ? d : (char*)out};
    return r;
}

static Inflate* packBlocks(const CList<CBloc>& blocks, unsigned len, int level) {
    const CElement<CBloc>* e = blocks.first;
    auto next = [&e](const char*& piece, unsigned& n) {
        if (!e) return false;
        piece = e->data.data;
        n = (unsigned)e->data.length;
        e = e->next;
        return true;
    };
    return packPieces(next, len, level, [] { return false; });
}

char* PackFrameFast(const char* data, unsigned len, const std::atomic<bool>& stop) {
    if (len > 0x7FFFFFFFu) return nullptr;
    unsigned at = 0;
    auto next = [&](const char*& piece, unsigned& n) {
        if (at >= len) return false;
        piece = data + at;
        n = len - at < (64u << 10) ? len - at : 64u << 10;
        at += n;
        return true;
    };
    Inflate* p = packPieces(next, len, 1, [&stop] { return stop.load(std::memory_order_relaxed); });
    if (!p) return nullptr;
    char* frame = (char*)malloc((size_t)p->packedLength + 8);
    if (frame) {
        const int32_t P = p->packedLength, R = (int32_t)len;
        memcpy(frame, &P, 4);
        memcpy(frame + 4, &R, 4);
        memcpy(frame + 8, p->data, (size_t)P);
    }
    freeInflate(p);
    return frame;
}

void CDataContainer::compress() {
    if (mode == 0) return;
    freeInflate(packed);
    packed = packBlocks(blocks, (unsigned)getLength(), Z_DEFAULT_COMPRESSION);
}

void CDataContainer::compressFast() {
    if (mode == 0) return;
    freeInflate(packed);
    packed = packBlocks(blocks, (unsigned)getLength(), 1);
}

int CDataContainer::getLZLength() {
    if (mode == 0) return getLength();
    return packed ? packed->packedLength : -1;
}

char* CDataContainer::getLZData() {
    if (mode == 0) return getData();
    return packed ? packed->data : nullptr;
}

CDataContainer* CDataContainer::setRaw() {
    mode = 0;
    return this;
}

CDataContainer* CDataContainer::setNormal() {
    mode = 1;
    return this;
}

// ---------------------------------------------------------------------------------------------
// CDataReader

CDataReader::~CDataReader() { free(data); }

void CDataReader::clean() {
    free(data);
    data = nullptr;
    cursor = 0;
    size = 0;
    overrun = 0;
}

CDataReader* CDataReader::setRaw() {
    mode = 0;
    return this;
}

CDataReader* CDataReader::setNormal() {
    mode = 1;
    return this;
}

// The n bytes at the cursor, advancing it; null (cursor at the end, overrun set) when fewer remain.
const char* CDataReader::take(int n) {
    if (n < 0 || !data || cursor < 0 || cursor > size || size - cursor < n) {
        overrun = 1;
        if (cursor < size) cursor = size;
        return nullptr;
    }
    const char* p = data + cursor;
    cursor += n;
    return p;
}

template <class T>
static T readValue(const char* p) {
    T v{};
    if (p) memcpy(&v, p, sizeof(T));
    return v;
}

unsigned char CDataReader::readChar() { return readValue<unsigned char>(take(1)); }
unsigned short CDataReader::readWord() { return readValue<uint16_t>(take(2)); }
int32_t CDataReader::readInt() { return readValue<int32_t>(take(4)); }
uint32_t CDataReader::readUInt() { return readValue<uint32_t>(take(4)); }
int32_t CDataReader::readLong() { return readValue<int32_t>(take(4)); }
int32_t CDataReader::readLongInt() { return readValue<int32_t>(take(4)); }
int32_t CDataReader::readInt24() { return (int32_t)readUInt24(); }
uint32_t CDataReader::readUInt24() {
    const unsigned char* p = (const unsigned char*)take(3);
    if (!p) return 0;
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
}
float CDataReader::readFloat() { return readValue<float>(take(4)); }
double CDataReader::readDouble() { return readValue<double>(take(8)); }

CVector CDataReader::readVector() {
    CVector v;
    v.x = readFloat();
    v.y = readFloat();
    v.z = readFloat();
    return v;
}

CQuaternion CDataReader::readQuaternion() {
    CQuaternion q;
    q.x = readFloat();
    q.y = readFloat();
    q.z = readFloat();
    q.w = readFloat();
    return q;
}

CVector2 CDataReader::readMap() {
    CVector2 v;
    v.x = readFloat();
    v.y = readFloat();
    return v;
}

CRGBA CDataReader::readRGB() {
    CRGBA c;
    float r = readFloat(), g = readFloat(), b = readFloat();
    c.Init(r, g, b);
    return c;
}

CRGBA CDataReader::readRGBA() {
    CRGBA c;
    float r = readFloat(), g = readFloat(), b = readFloat(), a = readFloat();
    c.Init(r, g, b, a);
    return c;
}

// Strings up to a terminator: at most 2047 characters kept; the rest of a longer one is passed.
static char* readUntil(CDataReader* r, char stop) {
    const int cap = 2047;
    char* s = (char*)malloc(cap + 1);
    int len = 0;
    for (;;) {
        if (r->eod()) {  // a string without its terminator: the record is truncated
            r->overrun = 1;
            break;
        }
        char c = r->data[r->cursor++];
        if (c == stop) break;
        if (len < cap) s[len++] = c;
    }
    s[len] = 0;
    return s;
}

char* CDataReader::readString() { return readUntil(this, 0); }
char* CDataReader::readString10() { return readUntil(this, 10); }

char* CDataReader::readData(int n) {
    char* d = (char*)calloc(n > 0 ? n : 1, 1);
    readData(d, n);
    return d;
}

void CDataReader::readData(void* dst, int n) {
    if (n <= 0) return;
    const char* p = take(n);
    if (p) memcpy(dst, p, n);
    else memset(dst, 0, n);
}

void CDataReader::get(const char* src, int n) {
    clean();
    if (n <= 0) return;
    data = (char*)malloc(n);
    memcpy(data, src, n);
    size = n;
}

static long long remainingInFile(FILE* f);

int CDataReader::get(FILE* f, int n) {
    clean();
    if (n <= 0 || !f) return 0;
    // a length read from a damaged file may claim more than the file holds
    long long left = remainingInFile(f);
    if (left >= 0 && n > left) n = (int)left;
    data = (char*)malloc(n > 0 ? n : 1);
    int got = (int)fread(data, 1, n, f);
    size = got;  // only what was read is readable
    return got;
}

// Unpacks (normal mode) or copies (raw mode) the frame bytes at src into the reader. src holds P
// bytes in normal mode and R bytes in raw mode. Returns R, or -1.
int CDataReader::unpackFrame(int P, int R, const char* src) {
    if (mode == 0) {
        if (R > 0) {
            data = (char*)malloc(R);
            if (!data) return -1;
            memcpy(data, src, R);
            size = R;
        }
        return R;
    }
    if (P == 0 || R == 0) return R;  // an empty frame leaves the reader without data
    Inflate rec;
    rec.type = 0;
    rec.packedLength = P;
    rec.rawLength = (uint32_t)R;
    rec.data = (char*)calloc((size_t)P + 16, 1);
    if (!rec.data) return -1;
    rec.data[0] = 0x78;
    rec.data[1] = (char)0xDA;
    memcpy(rec.data + 2, src, P);
    data = DeflateDatasZLIB(&rec);
    free(rec.data);
    if (!data) return -1;
    size = R;
    return R;
}

// A DEFLATE stream expands at most 1032 times; a frame claiming more is not a frame.
static bool plausibleFrame(int P, int R, int mode) {
    if (P < 0 || R < 0) return false;
    if (mode == 0) return true;
    return (long long)R <= (long long)P * 1032 + 1024;
}

// Bytes left in a seekable file, -1 when unknown.
static long long remainingInFile(FILE* f) {
    if (!f) return -1;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    long pos = ftell(f);
    if (pos < 0) return -1;
    return (long long)st.st_size - pos;
}

// Bytes a MyFILE (or the redirect) still holds, -1 when unknown.
static long long remainingInStream(MyFILE* f) {
    if (MyFILEBuffer) return (long long)MyFILEBufferSize - (MyFILEBuffer - MyFILEBufferStart);
    if (!f) return 0;
    if (f->size != 0) return (long long)f->size - (f->position - f->start);
    return remainingInFile(f->file);
}

// Reads exactly n bytes through a source; false when the data ends first.
template <class ReadFn>
static bool readExactly(ReadFn read, void* dst, int n) {
    return n == 0 || read(dst, n) == n;
}

template <class ReadFn>
static int readFrameHeader(ReadFn read, long long remaining, int mode, int32_t& P, int32_t& R) {
    int32_t h[2];
    if (!readExactly(read, h, 8)) return -1;
    P = h[0];
    R = h[1];
    if (!plausibleFrame(P, R, mode)) return -1;
    if (remaining >= 0) {
        long long body = mode == 0 ? R : P;
        if (body > remaining - 8) return -1;
    }
    return 0;
}

template <class ReadFn>
static int readFrameBody(CDataReader* r, ReadFn read, int32_t P, int32_t R) {
    // In normal mode the P packed bytes follow even when R is 0; in raw mode R plain bytes.
    int body = r->mode == 0 ? R : P;
    char* buf = (char*)malloc(body > 0 ? body : 1);
    if (!buf) return -1;
    if (!readExactly(read, buf, body)) {
        free(buf);
        return -1;
    }
    int res = r->unpackFrame(P, R, buf);
    free(buf);
    return res;
}

int CDataReader::getLZ(FILE* f) {
    clean();
    auto read = [f](void* dst, int n) { return ReadRedirectOrFile(dst, n, f); };
    long long remaining = MyFILEBuffer ? (long long)MyFILEBufferSize - (MyFILEBuffer - MyFILEBufferStart)
                                       : remainingInFile(f);
    int32_t P, R;
    if (readFrameHeader(read, remaining, mode, P, R) < 0) return -1;
    int res = readFrameBody(this, read, P, R);
    if (res < 0) clean();
    return res;
}

int CDataReader::getLZ(MyFILE* f) {
    clean();
    auto read = [f](void* dst, int n) {
        int got = Myfread(dst, 1, n, f);
        return got == MYFILE_END && n != MYFILE_END ? 0 : got;
    };
    int32_t P, R;
    if (readFrameHeader(read, remainingInStream(f), mode, P, R) < 0) return -1;
    int res = readFrameBody(this, read, P, R);
    if (res < 0) clean();
    return res;
}

int CDataReader::getLZ(const char* src) { return getLZ(src, 0x7fffffff); }

int CDataReader::getLZ(const char* src, int available) {
    clean();
    if (!src || available < 8) return -1;
    int32_t P, R;
    memcpy(&P, src, 4);
    memcpy(&R, src + 4, 4);
    if (!plausibleFrame(P, R, mode)) return -1;
    long long body = mode == 0 ? R : P;
    if (body > (long long)available - 8) return -1;
    if (unpackFrame(P, R, src + 8) < 0) {
        clean();
        return -1;
    }
    return P + 8;
}

template <class ReadFn>
static Inflate* readFrameInfo(ReadFn read, long long remaining) {
    int32_t P, R;
    if (readFrameHeader(read, remaining, 1, P, R) < 0) return nullptr;
    Inflate* rec = (Inflate*)malloc(sizeof(Inflate));
    rec->type = 0;
    rec->packedLength = P;
    rec->rawLength = (uint32_t)R;
    rec->data = nullptr;
    if (P == 0) return rec;
    char* buf = (char*)calloc((size_t)P + 16, 1);
    if (!buf || !readExactly(read, buf + 2, P)) {
        free(buf);
        free(rec);
        return nullptr;
    }
    if (R == 0) {  // the packed bytes of an empty record are passed, not kept
        free(buf);
        return rec;
    }
    buf[0] = 0x78;
    buf[1] = (char)0xDA;
    rec->data = buf;
    return rec;
}

Inflate* CDataReader::getLZnfo(FILE* f) {
    auto read = [f](void* dst, int n) { return ReadRedirectOrFile(dst, n, f); };
    long long remaining = MyFILEBuffer ? (long long)MyFILEBufferSize - (MyFILEBuffer - MyFILEBufferStart)
                                       : remainingInFile(f);
    return readFrameInfo(read, remaining);
}

Inflate* CDataReader::getLZnfo(MyFILE* f) {
    auto read = [f](void* dst, int n) {
        int got = Myfread(dst, 1, n, f);
        return got == MYFILE_END && n != MYFILE_END ? 0 : got;
    };
    return readFrameInfo(read, remainingInStream(f));
}
