/*
 * Checks the DEFLATE encoder and decoder of LZCOMPRESS against zlib, a Python process and a plain
 * tree-walking decoder. The Inflate* functions compress here: they filter the input and return a
 * record, which the tests compare with applyFilter's output; the Deflate* functions decode a
 * record and undo its filter. Other tests feed the decoder streams made by zlib or written bit by
 * bit, then damage or cut them and compare the results. DEFLATE_block depends on expectedLength
 * and inputLength being set on the object first. Records and unpacked buffers are released with
 * free by the tests.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cmake/test_paths.h"
#include "scene/stream/lzcompress.h"
#include "scene/stream/tests/corpus.h"

using Bytes = std::vector<unsigned char>;

namespace {

// zlib's raw inflate (windowBits -15) over a stream that has no final block: everything it
// produces from the bytes given.
Bytes zlibRawInflate(const char* data, int n, size_t expected) {
    // Zeroing the struct leaves zalloc, zfree and opaque null, which zlib's init call reads as a
    // request for its default allocator.
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
    // The 64 spare bytes let a stream that decodes to too much show up as a size mismatch instead
    // of being cut at the expected length. They also keep next_out non-null when expected is 0,
    // since zlib rejects a null output pointer.
    Bytes out(expected + 64);
    zs.next_in = (Bytef*)data;
    zs.avail_in = (uInt)n;
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    // Without a final block zlib does not reach Z_STREAM_END. It reports Z_OK, or Z_BUF_ERROR when
    // it can make no more progress, so both count as success here.
    int rc = inflate(&zs, Z_SYNC_FLUSH);
    EXPECT_TRUE(rc == Z_OK || rc == Z_BUF_ERROR || rc == Z_STREAM_END) << rc << " " << (zs.msg ? zs.msg : "");
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

// zlib raw deflate with a level and strategy; `flushes` full flushes split the input into
// separately ended runs of blocks.
Bytes zlibRawDeflate(const Bytes& in, int level, int strategy, int flushes = 0) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound is meant for input compressed in one finishing call; the added 1024 bytes for
    // each run leave room for what the flushes write.
    Bytes out(deflateBound(&zs, in.size()) + 1024 * (flushes + 1));
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    // Integer division leaves the remainder to the last run: 10 bytes with 3 flushes go in as 2,
    // 2, 2 and 4. With a 1-byte input, part is 0, so the first three runs are empty and the last
    // takes the byte.
    size_t part = in.size() / (flushes + 1), at = 0;
    for (int f = 0; f <= flushes; f++) {
        size_t n = f == flushes ? in.size() - at : part;
        zs.next_in = (Bytef*)(in.data() + at);
        zs.avail_in = (uInt)n;
        at += n;
        // An empty run after another full flush makes deflate return Z_BUF_ERROR, which is
        // harmless, so only Z_STREAM_ERROR fails the test.
        EXPECT_NE(deflate(&zs, f == flushes ? Z_FINISH : Z_FULL_FLUSH), Z_STREAM_ERROR);
    }
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Decodes a raw stream from its first byte with a fresh decoder. The output has one extra byte,
// preset to 0xEE, that must survive: it shows a write past expectedLength even when the returned
// count is right.
Bytes ownDecode(const Bytes& stream, size_t rawLength) {
    LZCOMPRESS lz;
    Bytes out(rawLength + 1, 0xEE);
    lz.expectedLength = (uint32_t)rawLength;
    lz.inputLength = (uint32_t)stream.size();
    unsigned got = lz.DEFLATE_block((const char*)stream.data(), (char*)out.data(), 0);
    EXPECT_EQ(got, rawLength);
    EXPECT_EQ(out[rawLength], 0xEE) << "wrote past the expected length";
    out.resize(rawLength);
    return out;
}

// Takes ownership of p, which must come from malloc and hold at least n bytes; the copy is made
// before the release.
Bytes unpacked(char* p, size_t n) {
    Bytes b(p, p + n);
    free(p);
    return b;
}

// The data is an allocation of its own, so it goes first, while the record holding its pointer is
// still readable.
void freeRecord(Inflate* r) {
    free(r->data);
    free(r);
}

// The test's own forward filter, giving the bytes a packer should have compressed. Subtraction
// wraps modulo 256, which the undoing addition reverses exactly. Type 1 takes differences two
// bytes apart, then moves even positions to the first half and odd ones to the second: 1, 3, 3, 7
// gives differences 1, 3, 2, 4 and output 1, 2, 3, 4.
Bytes applyFilter(const Bytes& in, uint32_t type) {
    Bytes out(in.size());
    size_t n = in.size();
    if (type == 1) {
        Bytes d(n);
        for (size_t k = 0; k < n; k++) d[k] = k < 2 ? in[k] : (unsigned char)(in[k] - in[k - 2]);
        size_t h = n / 2;
        for (size_t k = 0; k < h; k++) {
            out[k] = d[2 * k];
            out[h + k] = d[2 * k + 1];
        }
        // With an odd size the pairs cover only 2 * h bytes, so the last difference keeps its
        // place at the end; for n = 3 that is index 2.
        if (n & 1) out[n - 1] = d[n - 1];
        return out;
    }
    // Types 2, 3 and 4 differ only in how far back the subtracted byte lies: 1, 4 or 3 bytes. The
    // first s bytes have no predecessor and are copied as they are.
    size_t s = type == 2 ? 1 : type == 3 ? 4 : 3;
    for (size_t k = 0; k < n; k++) out[k] = k < s ? in[k] : (unsigned char)(in[k] - in[k - s]);
    return out;
}

// Ties a packing function to the filter type its record must carry. The same number selects the
// branch of applyFilter, so a wrong entry fails both the type check and the comparison of
// contents.
struct Packer {
    const char* name;
    Inflate* (*pack)(const char*, unsigned);
    uint32_t type;
};
const Packer ownPackers[] = {{"InflateWav", InflateWav, 1},
                             {"InflateSub", InflateSub, 2},
                             {"InflateSub4", InflateSub4, 3},
                             {"InflateSub3", InflateSub3, 4}};

std::vector<std::pair<std::string, Bytes>> inputs(bool large) {
    std::vector<std::pair<std::string, Bytes>> v;
    // The tiny sizes reach the filters' cases without a predecessor and the odd-length tail; the
    // others sit one below, on and one above 4096.
    for (size_t n : {0, 1, 2, 3, 4095, 4096, 4097}) {
        v.push_back({"text" + std::to_string(n), corpus::text(n)});
        v.push_back({"random" + std::to_string(n), corpus::random(n)});
    }
    v.push_back({"zeros300", Bytes(300, 0)});
    v.push_back({"pixels100k", corpus::pixels(100000)});
    if (large) {
        // Streams of many blocks and full windows: half a megabyte to one, under the sanitizers half
        // (the encoder is ten times slower there).
        const int shift = KESTOMAR_SANITIZED ? 3 : 2;
        // With a shift of 2 the arguments are 786,432 for text and floats, 1,048,576 for pixels
        // and 524,288 for random; a shift of 3 halves them.
        v.push_back({"text", corpus::text((3 << 20) >> shift)});
        v.push_back({"pixels", corpus::pixels((4 << 20) >> shift)});
        v.push_back({"floats", corpus::floats((3 << 20) >> shift)});
        v.push_back({"random", corpus::random((2 << 20) >> shift)});
    }
    return v;
}

}  // namespace

// The own encoder's streams are plain DEFLATE: zlib's inflater and the own decoder both restore
// the (filtered) input, and the unpacker undoes the filter.
TEST(LZCompress, OwnEncoderStreamsInflateWithZlibAndOwnDecoder) {
    for (auto& [name, in] : inputs(true)) {
        for (const Packer& p : ownPackers) {
            SCOPED_TRACE(name + " " + p.name);
            Inflate* rec = p.pack((const char*)in.data(), (unsigned)in.size());
            ASSERT_EQ(rec->type, p.type);
            ASSERT_EQ(rec->rawLength, in.size());
            Bytes filtered = applyFilter(in, p.type);
            // The filter is no part of DEFLATE, so zlib returns the filtered bytes and must be
            // compared with those, not with the input.
            EXPECT_EQ(zlibRawInflate(rec->data, rec->packedLength, in.size()), filtered);
            // The copy has exactly packedLength bytes, so the decoder gets no spare bytes behind
            // the stream.
            Bytes stream(rec->data, rec->data + rec->packedLength);
            EXPECT_EQ(ownDecode(stream, in.size()), filtered);
            // DeflateDatas reads the type from the record and undoes the filter, so this result is
            // compared with the unfiltered input.
            EXPECT_EQ(unpacked(DeflateDatas(rec), in.size()), in);
            freeRecord(rec);
        }
    }
}

// An independent inflater in another process: python3's zlib.
TEST(LZCompress, PythonZlibInflatesOwnStream) {
    Bytes in = corpus::text(200000);
    Inflate* rec = InflateSub3((const char*)in.data(), (unsigned)in.size());
    {
        // The inner scope closes the file, and so flushes it, before the other process opens it;
        // otherwise Python could read a shortened stream.
        std::ofstream f("lz_python.bin", std::ios::binary);
        f.write(rec->data, rec->packedLength);
    }
    // A decompressobj is used because zlib.decompress raises an error on a stream without a final
    // block. An exception in the script makes the exit status non-zero, which the assertion after
    // it catches.
    int rc = system("/usr/bin/python3 -c \"import zlib,sys; d=zlib.decompressobj(-15); "
                    "o=d.decompress(open('lz_python.bin','rb').read()); open('lz_python.out','wb').write(o)\"");
    ASSERT_EQ(rc, 0);
    std::ifstream f("lz_python.out", std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(out, applyFilter(in, 4));
    freeRecord(rec);
}

// Runs 6 inputs through 10 levels, 5 strategies and 2 flush counts, 600 streams in all. Level 0
// brings in stored blocks, and each full flush puts an empty stored block between compressed ones,
// so the decoder has to realign to a byte and carry on.
TEST(LZCompress, OwnDecoderReadsZlibStreamsOfEveryLevelAndStrategy) {
    std::vector<Bytes> data = {corpus::text(300000), corpus::pixels(200000), corpus::floats(150000),
                               corpus::random(70000), Bytes(5000, 'x'), corpus::text(1)};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (size_t d = 0; d < data.size(); d++)
        for (int level = 0; level <= 9; level++)
            for (int strategy : strategies)
                for (int flushes : {0, 3}) {
                    SCOPED_TRACE(testing::Message() << "data " << d << " level " << level << " strategy "
                                                    << strategy << " flushes " << flushes);
                    Bytes s = zlibRawDeflate(data[d], level, strategy, flushes);
                    EXPECT_EQ(ownDecode(s, data[d].size()), data[d]);
                }
}

TEST(LZCompress, ZlibPackersAndDeflateDatasZLIB) {
    Bytes in = corpus::floats(123457);
    for (auto pack : {InflateNormal, InflateQuick}) {
        Inflate* rec = pack((const char*)in.data(), (unsigned)in.size());
        // Type 0 means no filter, so the unpacked bytes can be compared with the input directly.
        EXPECT_EQ(rec->type, 0u);
        // as the serialisation reader lays it out: zlib header, packed bytes, padding
        Inflate framed = *rec;
        Bytes buf(rec->packedLength + 16, 0);
        // 0x78 0xDA is a valid zlib header: read as one big-endian number it is 30938, which is 31
        // * 998, and zlib requires a multiple of 31.
        buf[0] = 0x78;
        buf[1] = 0xDA;
        memcpy(&buf[2], rec->data, rec->packedLength);
        // framed is a shallow copy of the record, redirected to buf. The packed bytes of rec keep
        // their owner, and freeRecord must be given rec, not framed. packedLength stays without
        // the two header bytes.
        framed.data = (char*)buf.data();
        EXPECT_EQ(unpacked(DeflateDatasZLIB(&framed), in.size()), in);
        // a damaged check value makes zlib refuse it, and the own decoder's result, which does
        // not match it, is refused too; so is a stated length that is not the stream's
        buf[2 + rec->packedLength - 1] ^= 0x55;
        EXPECT_EQ(DeflateDatasZLIB(&framed), nullptr);
        // The same XOR a second time restores the byte, so the refusals that follow come from the
        // wrong length alone.
        buf[2 + rec->packedLength - 1] ^= 0x55;
        for (uint32_t raw : {(uint32_t)in.size() - 1, (uint32_t)in.size() + 1}) {
            framed.rawLength = raw;
            EXPECT_EQ(DeflateDatasZLIB(&framed), nullptr) << raw;
        }
        framed.rawLength = rec->rawLength;
        freeRecord(rec);
    }
    // The third argument selects the packing: 0 and 1 give records of type 0 and 1, while 2 gives
    // null and leaves nothing to free.
    EXPECT_EQ(InflateDatas("abc", 3, 2), nullptr);
    Inflate* r = InflateDatas("abcabcabcabc", 12, 0);
    EXPECT_EQ(r->type, 0u);
    freeRecord(r);
    r = InflateDatas("abcabcabcabc", 12, 1);
    EXPECT_EQ(r->type, 1u);
    freeRecord(r);
}

namespace {
// Builds small DEFLATE streams bit by bit.
struct BitWriter {
    Bytes b;
    // Counts bits, not bytes. Between calls b holds just enough bytes for pos bits, and the unused
    // high bits of the last byte are 0.
    size_t pos = 0;
    // Writes the low n bits of v, least significant first, as DEFLATE stores header fields and
    // extra bits. put(1, 1) followed by put(1, 2) sets bits 0 and 1 and leaves bit 2 clear, giving
    // the byte 0x03. New bytes start at zero, so only set bits need writing.
    void put(uint32_t v, int n) {
        for (int k = 0; k < n; k++, pos++) {
            if (pos / 8 >= b.size()) b.push_back(0);
            if ((v >> k) & 1) b[pos / 8] |= (unsigned char)(1 << (pos % 8));
        }
    }
    void putCode(uint32_t code, int n) {  // Huffman codes go most significant bit first
        for (int k = n - 1; k >= 0; k--) put((code >> k) & 1, 1);
    }
    // Writes a literal or length symbol in DEFLATE's fixed code, whose code length depends on the
    // symbol's range. 'a' (97) becomes 0x91 in 8 bits, the end-of-block symbol 256 becomes seven
    // zero bits, and 285 becomes 0xC5 in 8 bits. Extra bits of a length symbol are left to the
    // caller.
    void fixedLiteral(int s) {
        if (s < 144) putCode(0x30 + s, 8);
        else if (s < 256) putCode(0x190 + s - 144, 9);
        else if (s < 280) putCode(s - 256, 7);
        else putCode(0xC0 + s - 280, 8);
    }
    // Moves to the next byte boundary, as stored blocks require; from bit 3 it goes to bit 8. On a
    // boundary it changes nothing, so repeated calls do no harm.
    void align() { pos = (pos + 7) & ~size_t(7); b.resize(pos / 8); }
    void bytes(const Bytes& v) {
        align();
        b.insert(b.end(), v.begin(), v.end());
        // Appending goes around put, so the bit position has to be brought up to the new end.
        pos = b.size() * 8;
    }
};

// The record borrows the vector's memory: the vector must stay alive while the bytes are read, and
// the record must not go to freeRecord.
Inflate record(uint32_t type, const Bytes& stream, uint32_t raw) {
    Inflate r;
    r.type = type;
    r.packedLength = (int32_t)stream.size();
    r.rawLength = raw;
    r.data = (char*)stream.data();
    return r;
}

// Wraps v in a single final stored block. The length field has 16 bits, so v may hold at most
// 65,535 bytes. Four bytes of data give 01, then 04 00 for the length and FB FF for its
// complement, then the data.
Bytes storedStream(const Bytes& v) {
    BitWriter w;
    w.put(1, 1);
    w.put(0, 2);
    w.align();
    w.bytes({(unsigned char)v.size(), (unsigned char)(v.size() >> 8), (unsigned char)~v.size(),
             (unsigned char)(~v.size() >> 8)});
    w.bytes(v);
    return w.b;
}
}  // namespace

TEST(LZCompress, FilterUndoTable) {
    // The decoded bytes travel in stored blocks, so only the undoing of the filter can change
    // them. Type 2 adds up 1, 1, 1, 250 to 1, 2, 3, 253. Type 1 interleaves the halves of 1, 2, 3,
    // 4 to 1, 3, 2, 4, then adds the byte two back, giving 1, 3, 3, 7.
    struct Case {
        uint32_t type;
        Bytes decoded, expected;
    } cases[] = {
        {3, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {3, {10, 20, 30, 40, 5, 6, 7, 8}, {10, 20, 30, 40, 15, 26, 37, 48}},
        {1, {1, 2, 3, 4}, {1, 3, 3, 7}},
        {2, {1, 1, 1, 250}, {1, 2, 3, 253}},
        {4, {1, 2, 3, 1, 1, 1, 1}, {1, 2, 3, 2, 3, 4, 3}},
        {2, {7}, {7}},
        {0, {9, 8, 7}, {9, 8, 7}},
    };
    for (auto& c : cases) {
        Bytes s = storedStream(c.decoded);
        Inflate r = record(c.type, s, (uint32_t)c.decoded.size());
        EXPECT_EQ(unpacked(DeflateDatas(&r), c.decoded.size()), c.expected) << "type " << c.type;
    }
    // A raw length of 0 still yields a buffer, so callers can keep null as the sign of failure.
    Inflate empty = record(2, {}, 0);
    char* p = DeflateDatas(&empty);
    ASSERT_NE(p, nullptr);
    free(p);
}

TEST(LZCompress, LongMatchAndCutAtExpectedLength) {
    BitWriter w;
    w.put(1, 1);
    w.put(1, 2);
    w.fixedLiteral('a');
    // Neither symbol 285 nor distance code 0 has extra bits, so the distance code follows at once.
    // The copy overlaps its own output: each new byte repeats the one just written, and the stream
    // yields 1 + 258 + 1 = 260 bytes.
    w.fixedLiteral(285);  // length 258
    w.putCode(0, 5);      // distance 1
    w.fixedLiteral('b');
    w.fixedLiteral(256);
    Bytes expect(1, 'a');
    expect.insert(expect.end(), 258, 'a');
    expect.push_back('b');
    EXPECT_EQ(ownDecode(w.b, expect.size()), expect);
    // cut: the match stops at the expected length
    EXPECT_EQ(ownDecode(w.b, 100), Bytes(100, 'a'));
}

// A decoder left without its input bound decodes nothing and says so, whichever entry is used.
TEST(LZCompress, UnsetInputLengthDecodesNothingLoudly) {
    Bytes text(4000);
    for (size_t i = 0; i < text.size(); i++) text[i] = (unsigned char)("abcabd"[i % 6] + i / 700);
    Bytes raw = zlibRawDeflate(text, 9, Z_DEFAULT_STRATEGY);
    Bytes framed(compressBound((uLong)text.size()));
    uLongf framedLength = (uLongf)framed.size();
    ASSERT_EQ(compress2(framed.data(), &framedLength, text.data(), (uLong)text.size(), 9), Z_OK);
    struct Case {
        const char* entry;
        std::function<unsigned(LZCOMPRESS&, char*)> decode;
    } cases[] = {
        {"DEFLATE_block", [&](LZCOMPRESS& lz, char* out) { return lz.DEFLATE_block((const char*)raw.data(), out, 0); }},
        {"DEFLATE_zlibBlock",
         [&](LZCOMPRESS& lz, char* out) { return lz.DEFLATE_zlibBlock((const char*)framed.data(), out, 0); }},
        {"decodeLITTERAL_LENGTH",
         [&](LZCOMPRESS& lz, char*) {
             // The fixed code tables must be filled before LZ_Init_tree builds the trees from
             // them. Decoding starts at bit 3, just past the block header.
             lz.ALPHABETLITTERAL_fixed();
             lz.ALPHABETDISTANCE_fixed();
             lz.LZ_Init_tree();
             unsigned sym = (unsigned)lz.decodeLITTERAL_LENGTH((const char*)raw.data(), 3);
             lz.LZ_Free_tree();
             return sym;
         }},
    };
    for (const Case& c : cases) {
        // A new decoder for each case keeps inputLength at its initial value. expectedLength is
        // set, so the missing input bound is the only reason to decode nothing.
        LZCOMPRESS lz;
        lz.expectedLength = (uint32_t)text.size();
        Bytes out(text.size(), 0xEE);
        // Each capture must be ended by GetCapturedStderr before the next begins, as googletest
        // allows only one at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.decode(lz, (char*)out.data()), 0u) << c.entry;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string(c.entry) + ": inputLength is not set"), std::string::npos) << said;
        // The untouched 0xEE fill shows that nothing was written, which the returned 0 alone would
        // not prove.
        EXPECT_EQ(out, Bytes(text.size(), 0xEE)) << c.entry;
    }
}

TEST(LZCompress, EmptyStoredBlockThenFixedBlock) {
    BitWriter w;
    w.put(0, 1);
    w.put(0, 2);
    // bytes aligns first, so the three header bits fill byte 0 and the length fields take bytes 1
    // to 4. The second block header must then be read from bit 0 of byte 5.
    w.bytes({0, 0, 0xff, 0xff});
    w.put(1, 1);
    w.put(1, 2);
    w.fixedLiteral('z');
    w.fixedLiteral(256);
    EXPECT_EQ(ownDecode(w.b, 1), Bytes(1, 'z'));
}

TEST(LZCompress, QuickModeWritesFixedBlocksAndNormalModeDynamic) {
    Bytes in = corpus::text(50000);
    Inflate* q = InflateSub((const char*)in.data(), (unsigned)in.size());
    // In the first byte of a stream, bit 0 is the final flag and bits 1 and 2 hold the block type:
    // 1 for fixed codes, 2 for dynamic ones.
    EXPECT_EQ((q->data[0] >> 1) & 3, 1);  // first block fixed
    EXPECT_EQ(q->data[0] & 1, 0);         // never final
    Inflate* n = InflateSub3((const char*)in.data(), (unsigned)in.size());
    EXPECT_EQ((n->data[0] >> 1) & 3, 2);
    EXPECT_EQ(n->data[0] & 1, 0);
    EXPECT_LT(n->packedLength, q->packedLength);
    freeRecord(q);
    freeRecord(n);
    // a block without any match is written with fixed codes, also in normal mode
    Bytes r = corpus::random(64);
    Inflate* f = InflateSub4((const char*)r.data(), (unsigned)r.size());
    EXPECT_EQ((f->data[0] >> 1) & 3, 1);
    freeRecord(f);
}

TEST(LZCompress, ZeroBytesPackToShortStream) {
    Bytes in(300, 0);
    // This is a reference to a shared object, not a copy. The size of the result is left in its
    // packedLength, so it has to be read before the object packs anything else.
    LZCOMPRESS& lz = TheClassForCompatibility;
    char* out = lz.LZ77_Huffman((const char*)in.data(), 300);
    // 5 literals, two matches at distance 1, the last byte as a literal: one short block
    EXPECT_LT(lz.packedLength, 20);
    Bytes s(out, out + lz.packedLength);
    EXPECT_EQ(ownDecode(s, 300), in);
    free(out);
}

TEST(LZCompress, CodeTablesAndHelpers) {
    // Each value is tried as a length and as a distance, at the edges of code ranges. Length 10 is
    // the last with a code of its own (264), and 11 starts the first range with an extra bit
    // (265). 257 ends the range of 284, while 258 has code 285 to itself.
    struct {
        unsigned value, length, distance;
    } cases[] = {{3, 257, 2}, {4, 258, 3}, {10, 264, 6}, {11, 265, 6}, {257, 284, 16}, {258, 285, 16}};
    for (auto& c : cases) {
        EXPECT_EQ(LZCOMPRESS::CodeLength(c.value), c.length) << c.value;
        EXPECT_EQ(LZCOMPRESS::CodeDistance(c.value), c.distance) << c.value;
    }
    EXPECT_EQ(LZCOMPRESS::CodeDistance(1), 0u);
    // 8192 and 32768 are the upper ends of their ranges, where an error of one would select the
    // next code.
    EXPECT_EQ(LZCOMPRESS::CodeDistance(8192), 25u);
    EXPECT_EQ(LZCOMPRESS::CodeDistance(32768), 29u);
    repetition r[5] = {{5, 0, 0, 5}, {3, 0, 1, 3}, {3, 0, 2, 3}, {0, 0, 3, 0}, {0, 0, 4, 0}};
    EXPECT_EQ(LZCOMPRESS::nbrerepetitionsids(r, 0), 1);
    EXPECT_EQ(LZCOMPRESS::nbrerepetitionsids(r, 2), 2);
    EXPECT_EQ(LZCOMPRESS::n_rdifferentzero(r, 4), 2);
    // At index 5 the first table holds 2^5 - 1, a mask of the low five bits, and the second holds
    // 2^5.
    EXPECT_EQ(masks_shift[5], 31u);
    EXPECT_EQ(masks_pow[5], 32u);
}

TEST(LZCompress, PerSymbolDecodersFollowTheTrees) {
    BitWriter w;
    w.fixedLiteral('Q');
    // Symbol 266 takes 7 bits, and its base length 13 plus the extra bit's 1 makes 14. With 'Q' in
    // bits 0 to 7, this symbol and its extra bit fill bits 8 to 15, so the distance code starts at
    // bit 16.
    w.fixedLiteral(266);  // length 13 + 1 extra bit
    w.put(1, 1);
    w.putCode(5, 5);  // distance code 5: 7 + 1 extra bit
    w.put(1, 1);
    // The four zero bytes are counted in inputLength, so the last symbol does not end at the limit
    // of the input.
    w.b.resize(w.b.size() + 4);
    LZCOMPRESS lz;
    lz.inputLength = (uint32_t)w.b.size();
    lz.ALPHABETLITTERAL_fixed();
    lz.ALPHABETDISTANCE_fixed();
    lz.LZ_Init_tree();
    const char* d = (const char*)w.b.data();
    EXPECT_EQ(lz.decodeLITTERAL_LENGTH(d, 0), 'Q');
    EXPECT_EQ(lz.lastCodeLength, 8);
    EXPECT_EQ(lz.decodeLITTERAL_LENGTH(d, 8), 266);
    EXPECT_EQ(lz.lastLength, 14);
    // lastCodeLength includes the extra bits: 7 + 1 here and 5 + 1 for the distance below. A
    // caller can therefore add it to its position to reach the next symbol.
    EXPECT_EQ(lz.lastCodeLength, 8);
    EXPECT_EQ(lz.decodeDISTANCE(d, 16), 5);
    EXPECT_EQ(lz.lastDistance, 8);
    EXPECT_EQ(lz.lastCodeLength, 6);
    lz.LZ_Free_tree();
    // Once the trees are freed the decoder returns 0 for the same position that gave 'Q' before.
    EXPECT_EQ(lz.decodeLITTERAL_LENGTH(d, 0), 0);
}

// Damaged and hostile streams: every unpacker stays inside its buffers (checked by the sanitizer
// build) and returns a buffer of the raw length.
TEST(LZCompress, MutatedStreamsStayInBounds) {
    std::vector<std::pair<Bytes, uint32_t>> seeds;
    Bytes t = corpus::text(20000), px = corpus::pixels(8000);
    for (auto pack : {InflateSub, InflateSub3, InflateSub4, InflateWav}) {
        Inflate* r = pack((const char*)t.data(), (unsigned)t.size());
        seeds.push_back({Bytes(r->data, r->data + r->packedLength), (uint32_t)t.size()});
        freeRecord(r);
    }
    seeds.push_back({zlibRawDeflate(t, 6, Z_DEFAULT_STRATEGY), (uint32_t)t.size()});
    seeds.push_back({zlibRawDeflate(px, 9, Z_FIXED), (uint32_t)px.size()});
    seeds.push_back({zlibRawDeflate(px, 0, Z_DEFAULT_STRATEGY), (uint32_t)px.size()});
    uint32_t s = 12345;
    for (int iter = 0; iter < 1500; iter++) {
        // The binding copies the pair, so the edits leave the seed intact for later rounds.
        auto [stream, raw] = seeds[iter % seeds.size()];
        int edits = 1 + corpus::next(s) % 8;
        // A cut can leave the stream empty; the test for that keeps the modulo operations below
        // from dividing by zero.
        for (int e = 0; e < edits && !stream.empty(); e++) {
            // The four edits flip one bit, overwrite one byte, cut the stream, or overwrite a byte
            // among the first 64, where the first block's header lies.
            switch (corpus::next(s) % 4) {
            case 0: stream[corpus::next(s) % stream.size()] ^= (unsigned char)(1 << (corpus::next(s) % 8)); break;
            case 1: stream[corpus::next(s) % stream.size()] = (unsigned char)corpus::next(s); break;
            case 2: stream.resize(corpus::next(s) % stream.size()); break;
            default: stream[corpus::next(s) % (stream.size() < 64 ? stream.size() : 64)] = (unsigned char)corpus::next(s);
            }
        }
        Bytes exact(stream);  // no padding: reads must stay inside packedLength
        // The type is drawn apart from the seed, so each undo filter also meets data that was
        // packed with another one.
        Inflate r = record(corpus::next(s) % 5, exact, raw);
        free(DeflateDatas(&r));
        Bytes z(stream.size() + 2);
        z[0] = 0x78;
        z[1] = 0xDA;
        if (!stream.empty()) memcpy(&z[2], stream.data(), stream.size());
        Inflate rz = record(0, z, raw);
        // packedLength does not count the two header bytes, so the size of z that record stored
        // has to be replaced.
        rz.packedLength = (int32_t)stream.size();
        // free accepts null, so a refused stream needs no separate case.
        free(DeflateDatasZLIB(&rz));
    }
}

namespace {
// The block loop written plainly over the class's per-symbol tree decoders, one bit position at a
// time: the reference the table-driven DEFLATE_block must match byte for byte, well-formed or not.
unsigned treeWalkDecode(const Bytes& in, Bytes& out, unsigned expected) {
    // out must have room for expected bytes; the return value is how many were written. Through
    // the loops, a is the bit position in the input and o the number of bytes written.
    LZCOMPRESS lz;
    lz.inputLength = (uint32_t)in.size();
    const char* d = (const char*)in.data();
    const uint64_t limit = (uint64_t)in.size() * 8;
    // Reads n bits, least significant first, and takes bits beyond the input as 0. It never fails
    // by itself, so the comparisons with limit have to detect the end.
    auto bits = [&](uint64_t p, int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; k++, p++)
            if (p / 8 < in.size() && ((in[p / 8] >> (p % 8)) & 1)) v |= 1u << k;
        return v;
    };
    unsigned o = 0;
    uint64_t a = 0;
    while (o < expected) {
        if (a + 3 > limit) break;
        unsigned final = bits(a, 1), type = bits(a + 1, 2);
        a += 3;
        // The reserved type 3 takes the path of a stored block. DEFLATE_block has to make the same
        // choice, or damaged headers would set the two decoders apart.
        if (type == 0 || type == 3) {
            a = (a + 7) & ~(uint64_t)7;
            uint64_t byte = a / 8;
            if (byte + 4 > in.size()) break;
            unsigned len = bits(a, 16);
            byte += 4;
            // The copy is bounded twice: by the room left in the output, then by the bytes left in
            // the input. If the input is short, what is there is still delivered before decoding
            // stops. The earlier check on byte + 4 keeps in.size() - byte from wrapping.
            unsigned n = std::min<unsigned>(len, expected - o);
            if (n > in.size() - byte) {
                n = (unsigned)(in.size() - byte);
                memcpy(&out[o], &in[byte], n);
                o += n;
                break;
            }
            memcpy(&out[o], &in[byte], n);
            o += n;
            a = (byte + len) * 8;
            if (final) break;
            continue;
        }
        if (type == 1) {
            lz.ALPHABETLITTERAL_fixed();
            lz.ALPHABETDISTANCE_fixed();
        } else {
            // The header stores these counts less 257, 1 and 4, which is where hlit + hdist + 258,
            // the number of code lengths to read, comes from. The three fields take 5 + 5 + 4 = 14
            // bits.
            int hlit = bits(a, 5), hdist = bits(a + 5, 5), hclen = bits(a + 10, 4);
            a += 14;
            // The header sends lengths only for the first hclen + 4 symbols in CODELENGTHS_ORDER.
            // The others must be 0, and lz may still hold those of an earlier block.
            for (int s = 0; s < 19; s++) lz.codelengths.length[s] = 0;
            for (int k = 0; k < hclen + 4; k++, a += 3) lz.codelengths.length[CODELENGTHS_ORDER[k]] = bits(a, 3);
            lz.ALPHABETCODELENGTHS_();
            // Literal and distance code lengths form one sequence, because a repeat may run across
            // the border between them. The last repeat may also overshoot the total; the copying
            // below ignores the surplus.
            std::vector<int> seq;
            bool cut = false;
            while ((int)seq.size() < hlit + hdist + 258) {
                if (a > limit) {
                    cut = true;
                    break;
                }
                int sym = lz.decodeCODELENGTHS(d, (int)a);
                // A negative result counts as symbol 18, so the position moves on by that symbol's
                // code length and its seven repeat bits.
                if (sym < 0) sym = 18;
                a += lz.codelengths.length[sym];
                if (sym < 16) seq.push_back(sym);
                else if (sym == 16) {
                    // Symbol 16 repeats the previous length 3 to 6 times; at the very start, with
                    // nothing to repeat, it yields zeros.
                    int prev = seq.empty() ? 0 : seq.back(), r = 3 + bits(a, 2);
                    a += 2;
                    seq.insert(seq.end(), r, prev);
                } else if (sym == 17) {
                    seq.insert(seq.end(), 3 + bits(a, 3), 0);
                    a += 3;
                } else {
                    seq.insert(seq.end(), 11 + bits(a, 7), 0);
                    a += 7;
                }
            }
            if (cut || a > limit) break;
            // Both alphabets are cleared in full, as this block may send fewer lengths than the
            // one before it. The copies fit: at most 31 + 257 = 288 literal and 32 distance
            // lengths.
            for (int s = 0; s < 290; s++) lz.literal.length[s] = 0;
            for (int s = 0; s < 32; s++) lz.distance.length[s] = 0;
            for (int k = 0; k < hlit + 257; k++) lz.literal.length[k] = seq[k];
            for (int k = 0; k < hdist + 1; k++) lz.distance.length[k] = seq[hlit + 257 + k];
            lz.ALPHABETLITTERAL_();
            lz.ALPHABETDISTANCE_();
        }
        // The trees belong to this block alone. The symbol loop is left only by its condition or
        // by break, so LZ_Free_tree is reached each time.
        lz.LZ_Init_tree();
        bool stop = false;
        while (o < expected) {
            // The check comes before each symbol, so a literal whose code ran past the last bit is
            // kept and decoding stops on the next turn.
            if (a > limit) {
                stop = true;
                break;
            }
            int sym = lz.decodeLITTERAL_LENGTH(d, (int)a);
            a += lz.lastCodeLength;
            if (sym < 256) {
                out[o++] = (unsigned char)sym;
                continue;
            }
            if (sym == 256) break;
            unsigned length = (unsigned)lz.lastLength;
            lz.decodeDISTANCE(d, (int)a);
            a += lz.lastCodeLength;
            unsigned dist = (unsigned)lz.lastDistance;
            // A match reaching back before the start of the output ends decoding, and none of its
            // bytes are written.
            if (dist > o) {
                stop = true;
                break;
            }
            length = std::min(length, expected - o);
            // The copy must go byte by byte, because source and target may overlap: with dist 1
            // and length 5 the last byte is repeated five times, which memcpy could not promise.
            for (unsigned k = 0; k < length; k++, o++) out[o] = out[o - dist];
        }
        lz.LZ_Free_tree();
        if (stop || final) break;
    }
    return o;
}
}  // namespace

TEST(LZCompress, TableDecoderMatchesTreeWalkOnDamagedStreams) {
    Bytes t = corpus::text(6000), px = corpus::pixels(6000);
    std::vector<Bytes> seeds;
    for (auto pack : {InflateSub, InflateSub3, InflateWav}) {
        Inflate* r = pack((const char*)t.data(), (unsigned)t.size());
        seeds.push_back(Bytes(r->data, r->data + r->packedLength));
        freeRecord(r);
    }
    seeds.push_back(zlibRawDeflate(t, 9, Z_DEFAULT_STRATEGY));
    seeds.push_back(zlibRawDeflate(px, 6, Z_HUFFMAN_ONLY));
    seeds.push_back(zlibRawDeflate(px, 1, Z_FIXED));
    uint32_t s = 777;
    int differentFromSeed = 0;
    for (int iter = 0; iter < 3000; iter++) {
        Bytes stream = seeds[iter % seeds.size()];
        int edits = 1 + corpus::next(s) % 4;
        for (int e = 0; e < edits; e++) {
            // mostly inside the first header, where code lengths go wrong
            size_t span = corpus::next(s) % 3 ? std::min<size_t>(stream.size(), 40) : stream.size();
            stream[corpus::next(s) % span] ^= (unsigned char)(1 << (corpus::next(s) % 8));
        }
        if (corpus::next(s) % 4 == 0) stream.resize(corpus::next(s) % stream.size());
        const unsigned expected = 6000;
        // Both outputs start as zeros and are compared over their full size, so a byte written
        // past the returned count shows up as a difference too.
        Bytes b(expected, 0);
        unsigned nb = treeWalkDecode(stream, b, expected);
        // the fast loop's form for the processor's widest instructions and its portable form
        for (bool wide : {true, false}) {
            Bytes a(expected, 0);
            LZCOMPRESS lz;
            lz.widePath = wide;
            lz.expectedLength = expected;
            lz.inputLength = (uint32_t)stream.size();
            unsigned na = lz.DEFLATE_block((const char*)stream.data(), (char*)a.data(), 0);
            ASSERT_EQ(na, nb) << "iteration " << iter << " wide " << wide;
            if (a != b) {
                // The buffers are known to differ and have equal sizes, so this search stops
                // inside them.
                size_t k = 0;
                while (a[k] == b[k]) k++;
                FAIL() << "iteration " << iter << " wide " << wide << " first difference at " << k << " of " << na << " seed "
                       << iter % seeds.size() << " size " << stream.size();
            }
        }
        if (b != t && b != px) differentFromSeed++;
    }
    EXPECT_GT(differentFromSeed, 1000);  // the damage reached the decoding
}

// Short inputs of many distinct bytes with one repeat force dynamic blocks whose header
// outweighs the data: the stream must still fit the encoder's buffer and decode everywhere.
TEST(LZCompress, ShortDynamicBlocks) {
    uint32_t s = 4242;
    for (unsigned len = 12; len < 1400; len += 37) {
        // A new seed for each length gives each round different bytes.
        Bytes in = corpus::random(len, s++);
        // Copies bytes 1 to 6 to the six places before the last byte. For len 49 these are indices
        // 42 to 47, and byte 48 keeps its random value.
        for (int k = 0; k < 6; k++) in[len - 7 + k] = in[k + 1];  // a match near the end
        for (const Packer& p : ownPackers) {
            SCOPED_TRACE(testing::Message() << len << " " << p.name);
            Inflate* rec = p.pack((const char*)in.data(), len);
            EXPECT_EQ(zlibRawInflate(rec->data, rec->packedLength, len), applyFilter(in, p.type));
            EXPECT_EQ(unpacked(DeflateDatas(rec), len), in);
            freeRecord(rec);
        }
    }
}

// Streams long enough for the decoder's fast loop, cut short and damaged, against zlib's raw
// inflate of the same bytes: where zlib decodes the stream to its end, the same bytes and count;
// where zlib stops (out of input, or a fault it finds), every byte zlib gave before it stopped, and
// no byte written past the count returned, by both forms of the fast loop. The seeds: text, pixels
// and float records of dynamic, fixed, Huffman-only and run-length blocks, and stored blocks
// between them.
TEST(LZCompress, LongStreamsCutAndDamagedAgreeWithZlib) {
    Bytes raw = corpus::text(40000);
    for (const Bytes& part : {corpus::pixels(30000), corpus::floats(20000), corpus::random(3000), corpus::text(9000, 9)})
        raw.insert(raw.end(), part.begin(), part.end());
    std::vector<Bytes> seeds = {zlibRawDeflate(raw, 6, Z_DEFAULT_STRATEGY),  zlibRawDeflate(raw, 1, Z_DEFAULT_STRATEGY),
                                zlibRawDeflate(raw, 9, Z_FIXED),            zlibRawDeflate(raw, 6, Z_HUFFMAN_ONLY),
                                zlibRawDeflate(raw, 6, Z_RLE),              zlibRawDeflate(raw, 6, Z_DEFAULT_STRATEGY, 3)};
    // zlib's raw inflate to the end of the stream or its first fault: the bytes, and whether the
    // stream ended well.
    auto zlibDecode = [&](const Bytes& in, Bytes& out) {
        z_stream zs{};
        EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
        out.assign(raw.size(), 0);
        zs.next_in = (Bytef*)in.data();
        zs.avail_in = (uInt)in.size();
        zs.next_out = out.data();
        zs.avail_out = (uInt)out.size();
        // Z_STREAM_END comes only if the whole stream decodes within raw.size() bytes. Missing
        // input, a fault or a lack of room gives another code, and total_out then still counts the
        // bytes produced so far.
        const int rc = inflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        inflateEnd(&zs);
        return rc == Z_STREAM_END;
    };
    uint32_t s = 2024;
    int ended = 0, refused = 0;
    for (int iter = 0; iter < 240; iter++) {
        const Bytes& seed = seeds[iter % seeds.size()];
        Bytes stream = seed;
        // The kind changes after each full pass over the six seeds: iterations 0 to 5 cut, 6 to 11
        // damage, 12 to 17 do both. Each seed thus meets each kind.
        const int kind = iter / (int)seeds.size() % 3;  // cut, damaged, both
        if (kind != 0) {
            const int flips = 1 + corpus::next(s) % 3;
            for (int f = 0; f < flips; f++) stream[corpus::next(s) % stream.size()] ^= (unsigned char)(1 << (corpus::next(s) % 8));
        }
        // The new size is at most one less than the old, so a cut removes at least one byte.
        if (kind != 1) stream.resize(corpus::next(s) % stream.size());
        Bytes theirs;
        const bool whole = zlibDecode(stream, theirs);
        if (whole) ended++;
        else refused++;
        // the fast loop's form for the processor's widest instructions and its portable form
        for (bool wide : {true, false}) {
            // The buffer starts as zeros and has 16 bytes beyond expectedLength, so the loop below
            // can find stray writes both between the count and the expected length and just past
            // it.
            Bytes ours(raw.size() + 16, 0);
            LZCOMPRESS lz;
            lz.widePath = wide;
            lz.expectedLength = (uint32_t)raw.size();
            lz.inputLength = (uint32_t)stream.size();
            const unsigned n = lz.DEFLATE_block((const char*)stream.data(), (char*)ours.data(), 0);
            SCOPED_TRACE(testing::Message() << "iteration " << iter << " wide " << wide << " size " << stream.size() << " of "
                                            << seed.size());
            ASSERT_LE(n, raw.size());
            for (size_t k = n; k < ours.size(); k++) {
                ASSERT_EQ(ours[k], 0) << "written past the count at " << k;
            }
            // Where zlib stops early, the own decoder may go on and return more, so only the bytes
            // zlib produced are compared.
            if (whole)
                ASSERT_EQ(n, theirs.size());
            else
                ASSERT_GE(n, theirs.size());
            ASSERT_TRUE(std::equal(theirs.begin(), theirs.end(), ours.begin()));
        }
    }
    // Both outcomes must occur often enough, or one of the two count checks above would hardly be
    // exercised.
    EXPECT_GT(ended, 10);
    EXPECT_GT(refused, 100);
}

// The wide Adler-32 beside zlib's, at the lengths about its 16-byte groups and 5,552-byte
// runs, on bytes of 255 (the largest sums) and on varied ones.
TEST(Adler32Wide, IsZlibs)
{
    std::vector<unsigned char> full(70000, 255), varied(70000);
    // Takes bits 24 to 31 of the product, which spreads the values instead of repeating a simple
    // ramp.
    for (size_t i = 0; i < varied.size(); i++) varied[i] = (unsigned char)((i * 2654435761u) >> 24);
    for (const auto* bytes : {&full, &varied})
        for (size_t n : {0, 1, 15, 16, 17, 5551, 5552, 5553, 5568, 11104, 11105, 70000}) {
            // adler32 with a null buffer returns the starting value 1, so a length of 0 must give
            // 1 from Adler32Wide as well. Among the lengths, 5568 is one run plus one group, 11104
            // is two full runs and 11105 leaves a single byte after them.
            const uLong expected = adler32(adler32(0, nullptr, 0), bytes->data(), (uInt)n);
            EXPECT_EQ(Adler32Wide(bytes->data(), n), (uint32_t)expected) << n;
        }
}
