// Small module images built in memory for the tests: MOD, S3M and XM writers of just the fields
// the readers use.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// A cell left at its defaults is empty in all three formats, and the writers turn the -1 of note
// and volume into what their format uses for none.
struct TCell {
    int note = -1;      // MOD: period; S3M: note byte (255 none); XM: note (0 none)
    int instrument = 0;
    int volume = -1;    // S3M / XM volume column, -1 none
    int effect = 0;
    int param = 0;
};

struct TSample {
    std::vector<int> data;  // 8-bit values (-128..127)
    int volume = 64;
    int finetune = 0;
    // Loop values count samples. MakeMod halves them into words, MakeS3M stores start and end, and
    // MakeXM stores start and length.
    int loopStart = 0;
    // Zero means no loop and leaves the loop flag clear in S3M and XM.
    int loopLength = 0;
    std::string name = "smp";
    int c2spd = 8363;  // S3M
    int relativeNote = 0;
    int panning = 128;  // XM
};

// The writers call it once for each cell, by pattern, then row, then channel, so a function that
// keeps state can rely on that order.
typedef std::function<TCell(int pattern, int row, int channel)> CellFn;

// High byte first, as MOD stores its words; S3M and XM use the low-first writers below.
inline void Put16be(std::vector<uint8_t>& b, int v) {
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}
inline void Put16(std::vector<uint8_t>& b, int v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i)));
}
// Writes exactly n bytes, cutting longer text and filling shorter text with zeros, so the fields
// after it keep their offsets.
inline void PutText(std::vector<uint8_t>& b, const std::string& s, int n) {
    for (int i = 0; i < n; i++) b.push_back(i < (int)s.size() ? (uint8_t)s[i] : 0);
}

// A 31-sample "M.K." MOD (4 channels) with the given orders and patterns.
inline std::vector<uint8_t> MakeMod(const std::vector<int>& orders, int patterns, const CellFn& cell,
                                    const std::vector<TSample>& samples, const char* title = "test song") {
    std::vector<uint8_t> b;
    PutText(b, title, 20);
    // All 31 headers are written even for fewer samples, because the format has a fixed number of
    // them. The header adds up to 20 + 31 * 30 + 2 + 128 + 4 = 1084 bytes, and the patterns start
    // there.
    for (int i = 0; i < 31; i++) {
        TSample s = i < (int)samples.size() ? samples[i] : TSample{};
        PutText(b, s.name, 22);
        // Lengths are in words, so give samples an even length. With 5 values the header would say
        // 4, while all 5 are written at the end and the next sample would be read one byte off.
        Put16be(b, (int)s.data.size() / 2);
        b.push_back((uint8_t)(s.finetune & 15));
        b.push_back((uint8_t)s.volume);
        Put16be(b, s.loopStart / 2);
        Put16be(b, s.loopLength / 2);
    }
    b.push_back((uint8_t)orders.size());
    b.push_back(127);
    for (int i = 0; i < 128; i++) b.push_back(i < (int)orders.size() ? (uint8_t)orders[i] : 0);
    PutText(b, "M.K.", 4);
    for (int p = 0; p < patterns; p++)
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < 4; c++) {
                TCell t = cell(p, r, c);
                int period = t.note < 0 ? 0 : t.note;
                // The instrument is split over two bytes and the period has 12 bits. Instrument 17
                // with period 428 (0x1AC) gives 0x11, 0xAC, and then 0x10 plus the effect.
                b.push_back((uint8_t)((t.instrument & 0xF0) | (period >> 8)));
                b.push_back((uint8_t)period);
                b.push_back((uint8_t)(((t.instrument & 15) << 4) | (t.effect & 15)));
                b.push_back((uint8_t)t.param);
            }
    for (const TSample& s : samples)
        for (int v : s.data) b.push_back((uint8_t)(int8_t)v);
    return b;
}

// An S3M with 8-bit unsigned samples; channels 0..3 enabled.
inline std::vector<uint8_t> MakeS3M(const std::vector<int>& orders, int patterns, const CellFn& cell,
                                    const std::vector<TSample>& samples, int speed = 6, int tempo = 125,
                                    const std::vector<int>& settings = {0, 8, 1, 9}) {
    std::vector<uint8_t> b;
    PutText(b, "s3m test", 28);
    b.push_back(0x1A);
    b.push_back(16);
    Put16(b, 0);
    Put16(b, (int)orders.size());
    Put16(b, (int)samples.size());
    Put16(b, patterns);
    Put16(b, 0);
    Put16(b, 0x1320);
    // This value declares unsigned samples, which is why 128 is added to the data at the end.
    Put16(b, 2);
    PutText(b, "SCRM", 4);
    b.push_back(64);
    b.push_back((uint8_t)speed);
    b.push_back((uint8_t)tempo);
    b.push_back(0xB0);
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 10; i++) b.push_back(0);
    // 255 marks a channel as unused. The default settings alternate left and right: 0 and 1 are
    // left channels, 8 and 9 right ones.
    for (int i = 0; i < 32; i++) b.push_back(i < (int)settings.size() ? (uint8_t)settings[i] : 255);
    for (int o : orders) b.push_back((uint8_t)o);
    // The positions of samples and patterns aren't known yet, so their pointers are reserved here
    // as zeros and filled in as each block is placed. Samples come first, then patterns.
    size_t paraAt = b.size();
    for (size_t i = 0; i < samples.size() + (size_t)patterns; i++) Put16(b, 0);
    // Pointers count units of 16 bytes, so a block must start on a multiple of 16 or its pointer
    // would lead to a place before it. A block at byte 208 is stored as 13.
    auto align = [&] {
        while (b.size() % 16) b.push_back(0);
    };
    std::vector<size_t> dataFix;
    for (size_t i = 0; i < samples.size(); i++) {
        align();
        size_t at = b.size();
        b[paraAt + 2 * i] = (uint8_t)(at / 16);
        b[paraAt + 2 * i + 1] = (uint8_t)(at / 16 >> 8);
        const TSample& s = samples[i];
        b.push_back(1);
        PutText(b, "file", 12);
        // Remembers where this header keeps its three-byte data pointer, since the sample data is
        // written after the patterns.
        dataFix.push_back(b.size());
        b.push_back(0);
        Put16(b, 0);
        Put32(b, (uint32_t)s.data.size());
        Put32(b, (uint32_t)s.loopStart);
        // S3M stores the end of the loop, one past its last sample, and not its length.
        Put32(b, (uint32_t)(s.loopStart + s.loopLength));
        b.push_back((uint8_t)s.volume);
        b.push_back(0);
        b.push_back(0);
        b.push_back(s.loopLength ? 1 : 0);
        Put32(b, (uint32_t)s.c2spd);
        for (int k = 0; k < 12; k++) b.push_back(0);
        PutText(b, s.name, 28);
        PutText(b, "SCRS", 4);
    }
    for (int p = 0; p < patterns; p++) {
        align();
        size_t at = b.size();
        size_t k = samples.size() + (size_t)p;
        b[paraAt + 2 * k] = (uint8_t)(at / 16);
        b[paraAt + 2 * k + 1] = (uint8_t)(at / 16 >> 8);
        // The pattern's length word stays 0, so the 64 row ends are what bounds the pattern.
        Put16(b, 0);
        for (int r = 0; r < 64; r++) {
            for (int c = 0; c < 4; c++) {
                TCell t = cell(p, r, c);
                // The low bits hold the channel and the high bits say which fields follow.
                int d = c;
                if (t.note >= 0 || t.instrument) d |= 0x20;
                if (t.volume >= 0) d |= 0x40;
                if (t.effect) d |= 0x80;
                // An empty cell is left out. For channel 0 this is essential, as its byte would be
                // 0, which ends the row.
                if (d == c) continue;
                b.push_back((uint8_t)d);
                if (d & 0x20) {
                    // An instrument without a note still needs the note byte, and 255 says that
                    // there is none.
                    b.push_back((uint8_t)(t.note < 0 ? 255 : t.note));
                    b.push_back((uint8_t)t.instrument);
                }
                if (d & 0x40) b.push_back((uint8_t)t.volume);
                // The parameter is written along with an effect, so a parameter with effect 0 is
                // lost.
                if (d & 0x80) {
                    b.push_back((uint8_t)t.effect);
                    b.push_back((uint8_t)t.param);
                }
            }
            b.push_back(0);
        }
    }
    for (size_t i = 0; i < samples.size(); i++) {
        align();
        size_t at = b.size() / 16;
        // The data pointer has its highest byte first, then the low and the middle one: 0x12345 is
        // stored as 01 45 23.
        b[dataFix[i]] = (uint8_t)(at >> 16);
        b[dataFix[i] + 1] = (uint8_t)at;
        b[dataFix[i] + 2] = (uint8_t)(at >> 8);
        // Moves -128..127 to 0..255, with silence at 128.
        for (int v : samples[i].data) b.push_back((uint8_t)(v + 128));
    }
    return b;
}

struct TInstrument {
    TSample sample;
    // At most 12 points, the size of the table in the file. The count is written from this vector,
    // so more points would be announced than stored.
    std::vector<std::pair<int, int>> volumeEnvelope;  // (tick, value)
    int volumeType = 0;
    int fadeout = 0;
    std::string name = "ins";
};

// An XM with one 8-bit sample per instrument; patterns of rows rows, stored unpacked.
inline std::vector<uint8_t> MakeXM(const std::vector<int>& orders, int patterns, int rows, int channels,
                                   const CellFn& cell, const std::vector<TInstrument>& instruments, int speed = 6,
                                   int tempo = 125) {
    std::vector<uint8_t> b;
    PutText(b, "Extended Module: ", 17);
    PutText(b, "xm test", 20);
    b.push_back(0x1A);
    PutText(b, "tester", 20);
    Put16(b, 0x104);
    // The header length counts from this field on: 4 bytes, eight 16-bit values and 256 orders.
    Put32(b, 276);
    Put16(b, (int)orders.size());
    Put16(b, 0);
    Put16(b, channels);
    Put16(b, patterns);
    Put16(b, (int)instruments.size());
    Put16(b, 1);
    Put16(b, speed);
    Put16(b, tempo);
    for (int i = 0; i < 256; i++) b.push_back(i < (int)orders.size() ? (uint8_t)orders[i] : 0);
    for (int p = 0; p < patterns; p++) {
        // The cells are collected first because their size in bytes comes before them.
        std::vector<uint8_t> data;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < channels; c++) {
                TCell t = cell(p, r, c);
                // Notes must stay below 128, because a set top bit marks a packed cell, and these
                // are stored with all five bytes.
                data.push_back((uint8_t)(t.note < 0 ? 0 : t.note));
                data.push_back((uint8_t)t.instrument);
                data.push_back((uint8_t)(t.volume < 0 ? 0 : t.volume));
                data.push_back((uint8_t)t.effect);
                data.push_back((uint8_t)t.param);
            }
        // The pattern header's own length: 4 for this field, 1 for the packing type, 2 for the
        // rows and 2 for the data size.
        Put32(b, 9);
        b.push_back(0);
        Put16(b, rows);
        // The size has 16 bits, so rows * channels * 5 must stay below 65,536. 64 rows of 4
        // channels take 1280.
        Put16(b, (int)data.size());
        b.insert(b.end(), data.begin(), data.end());
    }
    for (const TInstrument& ins : instruments) {
        // The length of the whole instrument header, this field included. A field added or resized
        // below has to change it too, or a reader would miss the sample header that follows.
        Put32(b, 263);
        PutText(b, ins.name, 22);
        b.push_back(0);
        Put16(b, 1);
        Put32(b, 40);
        // The table gives a sample number for each of 96 notes, and all of them play sample 0, the
        // one there is.
        for (int i = 0; i < 96; i++) b.push_back(0);
        for (int i = 0; i < 12; i++) {
            int x = i < (int)ins.volumeEnvelope.size() ? ins.volumeEnvelope[i].first : 0;
            int y = i < (int)ins.volumeEnvelope.size() ? ins.volumeEnvelope[i].second : 0;
            Put16(b, x);
            Put16(b, y);
        }
        for (int i = 0; i < 12; i++) Put32(b, 0);
        b.push_back((uint8_t)ins.volumeEnvelope.size());
        b.push_back(0);
        for (int i = 0; i < 6; i++) b.push_back(0);
        b.push_back((uint8_t)ins.volumeType);
        b.push_back(0);
        for (int i = 0; i < 4; i++) b.push_back(0);
        Put16(b, ins.fadeout);
        Put16(b, 0);
        for (int i = 0; i < 20; i++) b.push_back(0);
        const TSample& s = ins.sample;
        Put32(b, (uint32_t)s.data.size());
        Put32(b, (uint32_t)s.loopStart);
        Put32(b, (uint32_t)s.loopLength);
        b.push_back((uint8_t)s.volume);
        b.push_back((uint8_t)s.finetune);
        b.push_back(s.loopLength ? 1 : 0);
        b.push_back((uint8_t)s.panning);
        b.push_back((uint8_t)s.relativeNote);
        b.push_back(0);
        PutText(b, s.name, 22);
        // XM stores differences, starting from 0 for each sample. 100, 100, -100 is stored as 100,
        // 0, -200, the last as the byte 56; adding it back in 8 bits gives 156, which is -100
        // again.
        int prev = 0;
        for (int v : s.data) {
            b.push_back((uint8_t)(int8_t)(v - prev));
            prev = v;
        }
    }
    return b;
}

// A looping square-ish sample of n 8-bit values at amplitude a.
inline TSample LoopSample(int n = 64, int a = 100) {
    TSample s;
    // The first half is high and the second low, for 64 values 32 at 100 and 32 at -100. Keep n
    // even if the sample goes into a MOD.
    for (int i = 0; i < n; i++) s.data.push_back(i < n / 2 ? a : -a);
    s.loopStart = 0;
    s.loopLength = n;
    return s;
}

// Serves as the cell function where the patterns should play nothing.
inline TCell Empty(int, int, int) { return TCell{}; }

// The instrument gets no envelope and no fadeout, so the sample's own volume is the one that
// counts.
inline TInstrument Instr(const TSample& s) {
    TInstrument i;
    i.sample = s;
    return i;
}
