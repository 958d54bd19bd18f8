#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "scene/stream/datacontainer.h"
#include "scene/stream/lzcompress.h"
#include "scene/stream/myfile.h"
#include "scene/stream/tests/corpus.h"

using Bytes = std::vector<unsigned char>;

namespace {
Bytes stream(CDataContainer& c) {
    char* d = c.getData();
    return Bytes(d, d + c.getLength());
}

// The frame as the scene writer writes it: P, R, then P bytes.
Bytes frame(CDataContainer& c) {
    int32_t P = c.getLZLength(), R = c.getLength();
    Bytes f(8);
    memcpy(&f[0], &P, 4);
    memcpy(&f[4], &R, 4);
    char* d = c.getLZData();
    f.insert(f.end(), d, d + P);
    return f;
}

void fillRecord(CDataContainer& c, size_t text = 20000) {
    c.storeChar('K');
    c.storeWord((short)-2);
    c.store((short)-2);
    c.storeInt(-123456);
    c.storeUInt24(0xABCDEF);
    c.storeLong(5);
    c.storeFloat(1.5f);
    c.storeDouble(-2.25);
    c.storeString("hello");
    c.storeVector(1, 2, 3);
    c.storeMap(4, 5);
    c.storeRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    c.storeRGB(0.5f, 0.6f, 0.7f);
    c.store(1.0f, 2.0f, 3.0f, 4.0f);
    Bytes big = corpus::text(text);
    c.storeData((const char*)big.data(), (int)big.size());
    c.storeInt(77);
}

void checkRecord(CDataReader& r) {
    EXPECT_EQ(r.readChar(), 'K');
    EXPECT_EQ(r.readWord(), 65534);
    EXPECT_EQ(r.readInt(), -2);
    EXPECT_EQ(r.readInt(), -123456);
    EXPECT_EQ(r.readUInt24(), 0xABCDEFu);
    EXPECT_EQ(r.readInt(), 5);
    EXPECT_EQ(r.readInt(), 0);
    EXPECT_EQ(r.readFloat(), 1.5f);
    EXPECT_EQ(r.readDouble(), -2.25);
    char* s = r.readString();
    EXPECT_STREQ(s, "hello");
    free(s);
    CVector v = r.readVector();
    EXPECT_EQ(v.z, 3.0f);
    CVector2 m = r.readMap();
    EXPECT_EQ(m.y, 5.0f);
    CRGBA c = r.readRGBA();
    EXPECT_EQ(c.a, 0.4f);
    CRGBA c3 = r.readRGB();
    EXPECT_EQ(c3.b, 0.7f);
    EXPECT_EQ(c3.a, 1.0f);
    CQuaternion q = r.readQuaternion();
    EXPECT_EQ(q.w, 4.0f);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.z, 3.0f);
    char* big = r.readData(20000);
    EXPECT_EQ(Bytes(big, big + 20000), corpus::text(20000));
    free(big);
    EXPECT_EQ(r.readInt(), 77);
    EXPECT_TRUE(r.eod());
    EXPECT_EQ(r.overrun, 0);
}
}  // namespace

TEST(DataContainer, ValueEncodings) {
    struct Case {
        void (*store)(CDataContainer&);
        Bytes bytes;
    } cases[] = {
        {[](CDataContainer& c) { c.store((short)-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {[](CDataContainer& c) { c.storeWord((short)-2); }, {0xFE, 0xFF}},
        {[](CDataContainer& c) { c.storeWord(0x12345); }, {0x45, 0x23}},
        {[](CDataContainer& c) { c.storeLong(5); }, {5, 0, 0, 0, 0, 0, 0, 0}},
        {[](CDataContainer& c) { c.storeInt24(-1); }, {0xFF, 0xFF, 0xFF}},
        {[](CDataContainer& c) { c.store(1.0f); }, {0, 0, 0x80, 0x3F}},
        {[](CDataContainer& c) { c.store("ab"); }, {'a', 'b', 0}},
        {[](CDataContainer& c) { c.store(0x01020304); }, {4, 3, 2, 1}},
        {[](CDataContainer& c) { c.storeMap(CVector2{1.0f, 0.0f}); }, {0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
    };
    for (auto& k : cases) {
        CDataContainer c;
        k.store(c);
        EXPECT_EQ(stream(c), k.bytes);
    }
}

TEST(DataContainer, BlocksAndSpills) {
    CDataContainer c;
    Bytes pad(4094, 7);
    c.store(pad.data(), 4094);
    c.storeInt(0x0A0B0C0D);
    EXPECT_EQ(c.blocks.count, 2);
    EXPECT_EQ(c.blocks.first->data.length, 4096);
    Bytes s = stream(c);
    EXPECT_EQ(Bytes(s.end() - 4, s.end()), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));

    CDataContainer d;
    Bytes big = corpus::random(10000);
    d.storeData((const char*)big.data(), 10000);
    EXPECT_EQ(d.blocks.count, 3);
    EXPECT_EQ(d.blocks.last->data.length, 1808);
    EXPECT_EQ(d.getLength(), 10000);
    EXPECT_EQ(stream(d), big);

    // a single long string is stored whole
    std::string longText(9000, 'q');
    d.clean();
    EXPECT_EQ(d.getLength(), 0);
    d.storeString(longText.c_str());
    EXPECT_EQ(d.getLength(), 9001);
    CDataReader r;
    r.get(d.getData(), d.getLength());
    char* t = r.readString();
    EXPECT_EQ(strlen(t), 2047u);  // the reader keeps at most 2047 characters
    EXPECT_TRUE(r.eod());
    free(t);
}

TEST(DataContainer, PackedFramesInBothModesFromMemoryFileAndStream) {
    for (int raw = 0; raw < 2; raw++) {
        for (int fast = 0; fast < 2; fast++) {
            SCOPED_TRACE(testing::Message() << "raw " << raw << " fast " << fast);
            CDataContainer c;
            if (raw) c.setRaw();
            EXPECT_EQ(c.getLZLength(), raw ? 0 : -1);
            fillRecord(c);
            if (fast) c.compressFast();
            else c.compress();
            if (raw) {
                EXPECT_EQ(c.getLZLength(), c.getLength());
            }
            Bytes f = frame(c);

            CDataReader r;
            if (raw) r.setRaw();
            EXPECT_EQ(r.getLZ((const char*)f.data()), (int)f.size());
            checkRecord(r);

            FILE* fp = fopen("frame.bin", "wb");
            fwrite(f.data(), 1, f.size(), fp);
            fwrite(f.data(), 1, f.size(), fp);
            fclose(fp);
            fp = fopen("frame.bin", "rb");
            EXPECT_EQ(r.getLZ(fp), c.getLength());
            checkRecord(r);
            fclose(fp);

            MyFILE* mf = Myfopen("frame.bin", "rb");
            EXPECT_EQ(r.getLZ(mf), c.getLength());
            checkRecord(r);
            Inflate* info = r.getLZnfo(mf);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->packedLength, c.getLZLength());
            if (!raw) {
                char* u = DeflateDatasZLIB(info);
                CDataReader r2;
                r2.get(u, (int)info->rawLength);
                checkRecord(r2);
                free(u);
            }
            free(info->data);
            free(info);
            Myfclose(mf);

            // a memory stream and the redirect buffer give the same frames
            MyFILE* mm = Myfopen((char*)f.data(), (int)f.size());
            EXPECT_EQ(r.getLZ(mm), c.getLength());
            checkRecord(r);
            Myfclose(mm);
            SetZORTemporaryFile((char*)f.data(), (int)f.size());
            EXPECT_EQ(r.getLZ((MyFILE*)nullptr), c.getLength());
            checkRecord(r);
            ClearZORTemporaryFile();
        }
    }
}

// Packing the blocks where they lie gives compress2's bytes for the joined record (less the
// two-byte zlib header) at both levels, whatever the content and wherever the blocks end.
TEST(DataContainer, PackedFramesAreThoseOfTheJoinedRecord) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes floats;  // vertex-like records: what scene files mostly hold
    for (int i = 0; i < 60000; i++) {
        const float v[3] = {(float)(i % 26), 0.3f * (float)((i * 7) % 5), (float)(i / 26)};
        floats.insert(floats.end(), (const unsigned char*)v, (const unsigned char*)v + sizeof v);
    }
    Bytes runs(300000, 0);
    for (size_t i = 0; i < runs.size(); i++) runs[i] = (unsigned char)((i / 777) % 3);
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"text", corpus::text(100000)},
        {"noise", corpus::random(70001)},
        {"pixels", corpus::pixels(200000)},
        {"corpus floats", corpus::floats(200000)},
        {"floats", floats},
        {"long runs", runs},
    };
    for (const Case& k : cases)
        for (int level : {1, Z_DEFAULT_COMPRESSION}) {
            SCOPED_TRACE(testing::Message() << k.name << " level " << level);
            CDataContainer c;
            // uneven stores, so block ends fall inside values and matches
            for (size_t at = 0; at < k.bytes.size();) {
                const int n = (int)std::min<size_t>(1 + at % 13, k.bytes.size() - at);
                c.storeData((const char*)k.bytes.data() + at, n);
                at += n;
            }
            if (level == 1) c.compressFast();
            else c.compress();
            Bytes want(compressBound(k.bytes.size()));
            uLongf n = want.size();
            ASSERT_EQ(compress2(want.data(), &n, k.bytes.data(), k.bytes.size(), level), Z_OK);
            ASSERT_EQ(c.getLZLength(), (int)n - 2);
            EXPECT_EQ(Bytes(c.getLZData(), c.getLZData() + n - 2), Bytes(want.begin() + 2, want.begin() + n));
            if (level != 1) continue;
            // The same frame from the plain bytes in one piece, with its head.
            std::atomic<bool> stop{false};
            char* frame = PackFrameFast((const char*)k.bytes.data(), (unsigned)k.bytes.size(), stop);
            ASSERT_NE(frame, nullptr);
            int32_t head[2];
            std::memcpy(head, frame, 8);
            EXPECT_EQ(head[0], (int)n - 2);
            EXPECT_EQ(head[1], (int)k.bytes.size());
            EXPECT_EQ(Bytes(frame + 8, frame + 8 + n - 2), Bytes(want.begin() + 2, want.begin() + n));
            free(frame);
        }
}

TEST(DataContainer, AReservedBlockIsHandedOverWhole) {
    const Bytes big = corpus::random(100000);
    CDataContainer c;
    c.reserve(60000);
    c.storeInt(7);
    c.reserve(200000);  // something is stored: nothing changes
    c.storeData((const char*)big.data(), 50000);
    EXPECT_EQ(c.blocks.count, 1);
    char* one = c.takeData();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(c.getLength(), 0);
    EXPECT_EQ(c.blocks.count, 1);
    int32_t first;
    std::memcpy(&first, one, 4);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(Bytes(one + 4, one + 50004), Bytes(big.begin(), big.begin() + 50000));
    free(one);

    // Past the reserved room the 4096-byte blocks take over; the bytes stay those stored.
    c.reserve(30000);
    c.storeData((const char*)big.data(), 100000);
    EXPECT_EQ(c.getLength(), 100000);
    EXPECT_EQ(c.blocks.first->data.length, 30000);
    EXPECT_EQ(c.takeData(), nullptr);
    EXPECT_EQ(stream(c), big);
    std::vector<char> copied(100000);
    c.copyData(copied.data());
    EXPECT_EQ(Bytes(copied.begin(), copied.end()), big);

    std::atomic<bool> stop{true};
    EXPECT_EQ(PackFrameFast((const char*)big.data(), (unsigned)big.size(), stop), nullptr);
}

TEST(DataContainer, ReaderEdges) {
    CDataReader r;
    const char text[] = {'a', 'b', 'c', 10, 'd'};
    r.get(text, 5);
    char* s = r.readString10();
    EXPECT_STREQ(s, "abc");
    free(s);
    EXPECT_EQ(r.readChar(), 'd');
    EXPECT_TRUE(r.eod());
    // past the end: zeros, and the overrun is recorded
    EXPECT_EQ(r.readInt(), 0);
    EXPECT_EQ(r.overrun, 1);
    const unsigned char w[] = {0xFE, 0xFF, 0x01, 0x02, 0x83};
    r.get((const char*)w, 5);
    EXPECT_EQ(r.overrun, 0);
    EXPECT_EQ(r.readWord(), 65534);
    EXPECT_EQ(r.readInt24(), 0x830201);  // no sign extension
    r.clean();
    EXPECT_EQ(r.getSize(), 0);
    EXPECT_EQ(r.getData(), nullptr);
}

TEST(DataContainer, EmptyAndHostileFrames) {
    CDataReader r;
    // P = 0 or R = 0: the reader holds nothing
    int32_t empty[2] = {0, 10};
    EXPECT_EQ(r.getLZ((const char*)empty), 8);
    EXPECT_EQ(r.getSize(), 0);
    EXPECT_EQ(r.readInt(), 0);
    // a frame that claims more bytes than there are
    int32_t claim[3] = {1000, 5000, 0};
    EXPECT_EQ(r.getLZ((const char*)claim, 12), -1);
    // a raw length no DEFLATE stream can reach
    int32_t huge[3] = {4, 0x7fffffff, 0};
    EXPECT_EQ(r.getLZ((const char*)huge, 12), -1);
    int32_t negative[3] = {-4, 10, 0};
    EXPECT_EQ(r.getLZ((const char*)negative, 12), -1);
    // a file that ends inside the frame
    FILE* fp = fopen("short.bin", "wb");
    fwrite(claim, 4, 3, fp);
    fclose(fp);
    fp = fopen("short.bin", "rb");
    EXPECT_EQ(r.getLZ(fp), -1);
    rewind(fp);
    EXPECT_EQ(r.getLZnfo(fp), nullptr);
    fclose(fp);
    MyFILE* mf = Myfopen("short.bin", "rb");
    EXPECT_EQ(r.getLZ(mf), -1);
    Myfclose(mf);
    // a plain read asking for more than the file holds gets what there is
    fp = fopen("short.bin", "rb");
    EXPECT_EQ(r.get(fp, 1 << 30), 12);
    EXPECT_EQ(r.getSize(), 12);
    EXPECT_EQ(r.readInt(), 1000);
    fclose(fp);
}

// One bit flipped anywhere in a frame's packed bytes (compressed data or check value), or a raw
// length that is not the stream's: the frame is refused, never read as other bytes (the own
// decoder, which takes what zlib refuses, wrote out the corruption as good data).
TEST(DataContainer, DamagedPackedFramesAreRefused) {
    CDataContainer c;
    // Each flip inflates the whole frame: the record's text is a fifth of the other tests' (4,000
    // bytes, about 1,200 packed, Huffman-coded matches and literals all the same).
    fillRecord(c, 4000);
    for (bool best : {false, true}) {
        if (best) c.compress();
        else c.compressFast();
        const Bytes good = frame(c), plain = stream(c);
        int refused = 0, flips = 0;
        for (size_t byte = 8; byte < good.size(); byte += 3)
            for (int bit = 0; bit < 8; bit += 3) {
                Bytes f = good;
                f[byte] ^= (unsigned char)(1 << bit);
                CDataReader r;
                flips++;
                if (r.getLZ((const char*)f.data(), (int)f.size()) < 0) {
                    refused++;
                    continue;
                }
                ASSERT_EQ(Bytes(r.getData(), r.getData() + r.getSize()), plain) << "byte " << byte << " bit " << bit;
            }
        EXPECT_GT(refused, flips * 9 / 10);
        for (int32_t raw : {(int32_t)plain.size() - 1, (int32_t)plain.size() + 1, (int32_t)plain.size() * 2}) {
            Bytes f = good;
            memcpy(&f[4], &raw, 4);
            CDataReader r;
            EXPECT_EQ(r.getLZ((const char*)f.data(), (int)f.size()), -1) << "raw length " << raw;
        }
    }
}

// Mutated frames through every reader path: never outside the buffers (sanitizer build), and a
// record read from a damaged frame ends with eod or an overrun rather than a crash.
TEST(DataContainer, MutatedFramesStayInBounds) {
    CDataContainer c;
    fillRecord(c);
    c.compress();
    Bytes good = frame(c);
    CDataContainer cr;
    cr.setRaw();
    fillRecord(cr);
    Bytes goodRaw = frame(cr);
    uint32_t s = 99;
    for (int iter = 0; iter < 600; iter++) {
        bool raw = iter & 1;
        Bytes f = raw ? goodRaw : good;
        int edits = 1 + corpus::next(s) % 6;
        for (int e = 0; e < edits; e++) {
            switch (corpus::next(s) % 3) {
            case 0: f[corpus::next(s) % f.size()] ^= (unsigned char)(1 << (corpus::next(s) % 8)); break;
            case 1: f[corpus::next(s) % 8] = (unsigned char)corpus::next(s); break;
            default: f.resize(1 + corpus::next(s) % f.size());
            }
        }
        CDataReader r;
        if (raw) r.setRaw();
        if (r.getLZ((const char*)f.data(), (int)f.size()) >= 0) {
            while (!r.eod()) free(r.readString());
            r.readInt();
        }
        MyFILE* mm = Myfopen((char*)f.data(), (int)f.size());
        r.getLZ(mm);
        Inflate* info = r.getLZnfo(mm);
        if (info) {
            free(DeflateDatasZLIB(info));
            free(info->data);
            free(info);
        }
        Myfclose(mm);
    }
}
