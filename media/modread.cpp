// Readers of the three module formats. Every read goes through a cursor that knows the length of
// the data: a count, pointer or size that would leave the data fails the read, and a failed read
// frees what was built and leaves the record empty.
//
// MOD: title (20), 15 or 31 sample headers (30 bytes: name 22, length BE16 words, finetune,
//      volume, loop start BE16 words, loop length BE16 words), song length, 1 byte, order list
//      (128, or 256 for kind 272), signature (31-sample files), patterns (64 rows x channels x 4
//      bytes), sample data (signed bytes).
// S3M: 96-byte header ("SCRM" at 44), orders, 16-byte-unit parapointers to sample headers (80
//      bytes, "SCRS") and to packed patterns (2-byte length, then 64 packed rows).
// XM:  "Extended M" header with its size at 60, then each pattern (header, packed data), then each
//      instrument (header, sample headers, delta-coded sample data).
#include "media/modsong.h"

#include "media/modplay.h"
#include "media/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// AddWith fills a slot before it raises Liste_mods_nm, so code on another thread must load the
// count first and look only at slots below it.
Mod* Liste_mods[MOD_MAX_SONGS];
std::atomic<int> Liste_mods_nm{0};
std::atomic<int> Liste_mods_n{0};
// Set to 1 when a song joins the list, back to 0 when ReadMod(path) makes the single record Song
// current.
std::atomic<int> plusieurs_mod{0};
std::atomic<Mod*> SONG{nullptr};
// Song backs ReadMod(path) and TempSong the Temp functions. Both have static storage: empty them
// with FreeTempModSong, not with FreeModSong, which deletes its argument.
Mod Song;
Mod TempSong;
int chn = 0;

namespace {

// Little- and big-endian reads over a stream of known size; the first read that would leave the
// data clears ok and every later read gives zeros.
struct Cursor {
    SNDMyFILE* f;
    int size;
    bool ok = true;

    explicit Cursor(SNDMyFILE* s) : f(s), size(SNDMyfsize(s)) {}
    int tell() { return SNDMyftell(f); }
    int left() { return size - tell(); }
    // All or nothing: a read longer than what is left consumes nothing and zeroes the whole
    // destination. Parsers can therefore read a group of fields and test ok once after it, before
    // any of the values is used as a size or index.
    void bytes(void* dst, int n) {
        if (ok && (n < 0 || n > left())) ok = false;
        if (!ok) {
            if (n > 0) memset(dst, 0, (size_t)n);
            return;
        }
        if (SNDMyfread(dst, 1, n, f) != n) ok = false;
    }
    uint8_t u8() {
        uint8_t b = 0;
        bytes(&b, 1);
        return b;
    }
    uint16_t u16() {
        uint8_t b[2];
        bytes(b, 2);
        return (uint16_t)(b[0] | b[1] << 8);
    }
    uint16_t u16be() {
        uint8_t b[2];
        bytes(b, 2);
        return (uint16_t)(b[0] << 8 | b[1]);
    }
    uint32_t u32() {
        uint8_t b[4];
        bytes(b, 4);
        // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more
        // shifted by 24 would run into the sign bit.
        return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    }
    // The end itself (offset == size) is a valid position, so the last block may finish exactly
    // there. The 64-bit argument lets callers add header sizes to a position without wrapping
    // before the check.
    void seek(long long offset) {
        if (offset < 0 || offset > size) ok = false;
        if (ok) SNDMyfset(f, (int)offset);
    }
    void skip(long long n) { seek(tell() + n); }
    // A text field of n bytes into a zero-terminated buffer of at least n + 1.
    void text(char* dst, int n) {
        bytes(dst, n);
        dst[n] = 0;
    }
};

// A sample buffer of n samples followed by zero padding; null when n is 0.
int16_t* NewSampleData(int n) {
    if (n <= 0) return nullptr;
    return (int16_t*)calloc((size_t)n + MOD_SAMPLE_PAD, sizeof(int16_t));
}

// Loops that leave the sample are cut to it; a loop that starts past the end is dropped.
void ClampLoop(ModSample* s) {
    // Expects length and loop in samples, not bytes. An empty sample also lands here, since a
    // start of 0 is not below a length of 0.
    if (s->loopStart < 0 || s->loopLength < 0 || s->loopStart >= s->length) {
        s->loopStart = 0;
        s->loopLength = 0;
        s->loopType = 0;
    } else if ((long long)s->loopStart + s->loopLength > s->length) {
        // Length 1000 with a loop of 200 from 900 leaves a loop of 100. The sum is 64-bit because
        // an S3M loop length can come close to the int limit.
        s->loopLength = s->length - s->loopStart;
    }
    if (s->volume > 64) s->volume = 64;
}

// The volume argument is the format's mark for "no volume given": 255 for S3M, where a stored 0
// must stay distinguishable, and 0 for MOD and XM.
ModCell* NewCells(int rows, uint8_t volume) {
    ModCell* c = (ModCell*)malloc(sizeof(ModCell) * (size_t)rows);
    for (int i = 0; i < rows; i++) c[i] = ModCell{-1, 0, 0, 0, volume, 0, 0, 0};
    return c;
}

// The song's pattern records, without cells.
void NewPatterns(Mod* song) {
    // numPatterns must be set before the call. The zeroed channel pointers let FreeTempModSong
    // release a song whose cells were only partly built.
    song->patterns = (ModPattern*)calloc(song->numPatterns ? (size_t)song->numPatterns : 1, sizeof(ModPattern));
}

// The byte holds two decimal digits: 0x25 gives 25. Digits above 9 are not rejected, and the
// largest result, 165 for 0xFF, still fits the byte-sized param.
int DecimalParam(int b) { return (b >> 4) * 10 + (b & 0x0F); }

// The MOD note of a stored period: the first note whose finetune-0 period, halved, lies within 2.
int NoteOfPeriod(int period) {
    if (period == 0) return -1;
    // The table holds doubled periods, hence the halving. An entry of 856 matches stored periods
    // 426 to 430, so slightly rounded values in a file still find their note.
    for (int n = 0; n < 108; n++)
        if (abs(Periods[8][n] / 2 - period) <= 2) return n;
    return -1;
}

bool ReadMod(Cursor& in, Mod* song) {
    unsigned char head[1212];
    int got = in.size < 1212 ? in.size : 1212;
    memset(head, 0, sizeof(head));
    // The start of the data is read once as a raw block to find the kind, then the cursor goes
    // back to 0 and the same bytes are parsed as fields.
    in.bytes(head, got);
    in.seek(0);
    int k = MODFileTypeMem(head, got);
    // The low byte of the kind is the channel count: 272 is 256 + 16, so it gives 16 channels and
    // still differs from plain 16 in its order list size. Kind 0 has no signature and means 4
    // channels and 15 samples.
    int low = k & 0xFF;
    song->channels = low ? low : 4;
    int nsamples = low ? 31 : 15;
    in.text(song->name, 20);
    for (int i = 1; i <= nsamples; i++) {
        ModSample* s = &song->samples[i];
        in.text(s->name, 22);
        s->length = in.u16be() * 2;
        int f = in.u8() & 0x0F;
        // The nibble is a signed 4-bit number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
        s->finetune = f < 8 ? f : f - 16;
        s->volume = in.u8();
        s->loopStart = in.u16be() * 2;
        s->loopLength = in.u16be() * 2;
    }
    song->songLength = in.u8();
    in.u8();
    int entries = k == 272 ? 256 : 128;
    int highest = 0;
    for (int i = 0; i < entries; i++) {
        song->orders[i] = in.u8();
        // The pattern count is not stored, so it comes from the highest entry of the whole table,
        // including entries past songLength. Too low a count would make the sample data start
        // inside a pattern.
        if (song->orders[i] > highest) highest = song->orders[i];
    }
    if (nsamples == 31) in.skip(4);
    if (!in.ok || song->songLength < 1 || song->songLength > entries) return false;
    song->numPatterns = highest + 1;
    // With a highest order of 9 and 4 channels this is 10 x 64 x 4 x 4 = 10240 bytes. Checking the
    // total before allocating keeps a short file from building patterns it cannot fill.
    long long patternBytes = (long long)song->numPatterns * 64 * song->channels * 4;
    if (patternBytes > in.left()) return false;
    NewPatterns(song);
    for (int p = 0; p < song->numPatterns; p++) {
        ModPattern* pat = &song->patterns[p];
        pat->rows = 64;
        for (int c = 0; c < song->channels; c++) pat->channel[c] = NewCells(64, 0);
        for (int r = 0; r < 64; r++)
            for (int c = 0; c < song->channels; c++) {
                uint8_t b[4];
                in.bytes(b, 4);
                ModCell* cell = &pat->channel[c][r];
                // The instrument number is split around the period. Bytes 01 AC 1C 20 give period
                // 0x1AC = 428, instrument 1, effect 0x0C and param 32.
                cell->period = (int16_t)((b[0] & 0x0F) * 256 + b[1]);
                cell->instrument = (uint8_t)((b[0] & 0xF0) + (b[2] >> 4));
                cell->effect = b[2] & 0x0F;
                cell->param = cell->effect == 0x0D ? (uint8_t)DecimalParam(b[3]) : b[3];
                cell->note = (int16_t)NoteOfPeriod(cell->period);
            }
    }
    for (int i = 1; i <= nsamples; i++) {
        ModSample* s = &song->samples[i];
        // Sample data lie back to back in header order without any offsets, so each sample must
        // consume exactly its length or the following ones shift. An empty sample takes no bytes.
        if (s->length == 0) continue;
        if (s->length > in.left()) return false;
        s->data = NewSampleData(s->length);
        // The cast to int8_t restores the sign before scaling to 16 bits: 0x80 becomes -32768 and
        // 0x7F becomes 32512.
        for (int j = 0; j < s->length; j++) s->data[j] = (int16_t)((int8_t)in.u8() * 256);
        ClampLoop(s);
    }
    return in.ok;
}

// The finetune and note offset that put the S3M period table nearest 14317056 / c2spd.
void S3MTuning(ModSample* s) {
    s->finetune = 0;
    s->noteOffset = 0;
    // Without a usable rate the sample keeps finetune 0 and offset 0; this also keeps the division
    // below away from zero.
    if (s->c2spd < 1) return;
    int target = 14317056 / s->c2spd;
    int best = -1, bestRow = 8, bestNote = 36;
    // Row 0 is left out, so finetune ends up between -7 and 7. On equal distances the first entry
    // found stays. A best match at row 8, note 38 gives finetune 0 and note offset 2.
    for (int r = 1; r < 16; r++)
        for (int n = 0; n < 108; n++) {
            int d = abs(PeriodsS3M[r][n] - target);
            if (best < 0 || d < best) {
                best = d;
                bestRow = r;
                bestNote = n;
            }
        }
    s->finetune = bestRow - 8;
    s->noteOffset = bestNote - 36;
}

bool ReadS3M(Cursor& in, Mod* song) {
    song->isS3M = 1;
    in.text(song->name, 28);
    in.skip(4);
    int ordnum = in.u16(), insnum = in.u16(), patnum = in.u16();
    in.u16();
    in.skip(8);
    song->s3mGlobalVolume = in.u8();
    song->s3mInitialSpeed = in.u8();
    song->s3mInitialTempo = in.u8();
    song->s3mMasterVolume = in.u8();
    song->s3mUltraClick = in.u8();
    song->s3mDefaultPan = in.u8();
    song->speed = song->s3mInitialSpeed;
    song->tempo = song->s3mInitialTempo;
    in.skip(10);
    for (int i = 0; i < 32; i++) {
        song->channelSettings[i] = in.u8();
        song->channelPan[i] = 0.5f;
        // Bit 7 is masked off before the pan is chosen. Settings 0 to 7 spread from the centre
        // down to 0.0 and 8 to 15 from the centre up to 1.0, in steps of 1/14; other values stay
        // at 0.5.
        int c = song->channelSettings[i] & 0x7F;
        if (c <= 7) song->channelPan[i] = 0.5f - c * 0.071428575f;
        else if (c <= 15) song->channelPan[i] = 0.5f + (c - 8) * 0.071428575f;
    }
    // Instruments are numbered from 1 and sample slot 0 stays unused, so 255 is the most that the
    // 256 sample slots can take.
    if (!in.ok || ordnum < 1 || ordnum > 256 || insnum > 255 || patnum > 256) return false;
    for (int i = 0; i < ordnum; i++) song->orders[i] = in.u8();
    song->songLength = ordnum;
    song->numInstruments = insnum;
    for (int i = 0; i < insnum; i++) song->instrumentPointers[i] = in.u16();
    for (int i = 0; i < patnum; i++) song->patternPointers[i] = in.u16();
    if (!in.ok) return false;

    // Samples have to be read before the patterns, because the pattern loop adds each sample's
    // noteOffset to the notes.
    for (int i = 1; i <= insnum; i++) {
        ModSample* s = &song->samples[i];
        in.seek(song->instrumentPointers[i - 1] * 16LL);
        int type = in.u8();
        in.skip(12);
        int high = in.u8();
        int lowp = in.u16();
        // The data pointer is 24 bits wide, its high byte stored first, and counts units of 16
        // bytes: high 1 and low 2 give 65538 x 16 = 1048608.
        s->fileOffset = (high * 65536 + lowp) * 16;
        uint32_t length = in.u32(), loopBegin = in.u32(), loopEnd = in.u32();
        s->volume = in.u8();
        in.u8();
        in.u8();
        int flags = in.u8();
        // Masking the top bit keeps the rate from turning negative in the int.
        s->c2spd = (int)(in.u32() & 0x7FFFFFFF);
        in.skip(12);
        in.text(s->name, 28);
        in.skip(4);
        if (!in.ok) return false;
        // Only type 1 holds sample data; AdLib instruments and empty slots keep none.
        if (type != 1 || length == 0) continue;
        s->loopFlag = flags & 1;
        s->stereo = (flags >> 1) & 1;
        s->is16Bit = (flags >> 2) & 1;
        long long bytes = (long long)length * (s->is16Bit ? 2 : 1) * (s->stereo ? 2 : 1);
        // Size and position are checked before the buffer is allocated, so a false length in the
        // header costs no memory. The sum is 64-bit because bytes is.
        if (length > 0x4000000u || s->fileOffset + bytes > in.size) return false;
        s->length = (int)length;
        s->loopStart = (int)(loopBegin < length ? loopBegin : 0);
        // The loop end is exclusive: 100 to 300 gives 200 samples. A difference too large for int
        // turns negative and ClampLoop then drops the loop.
        s->loopLength = s->loopFlag && loopEnd > loopBegin ? (int)(loopEnd - loopBegin) : 0;
        S3MTuning(s);
        in.seek(s->fileOffset);
        s->data = NewSampleData(s->length);
        for (int j = 0; j < s->length; j++) {
            int v;
            if (s->is16Bit) {
                int a = in.u16();
                if (s->stereo) a = (a + in.u16()) / 2;
                // Unsigned 16-bit input 0 to 65535 becomes -21844 to 21845, and the 8-bit branch
                // gives -24384 to 24576. Both ranges fit int16_t, so the cast on storing loses
                // nothing.
                v = (int)((a - 32767) * 0.6666667);
            } else {
                int a = in.u8();
                if (s->stereo) a = (a + in.u8()) / 2;
                v = (a - 127) * 192;
            }
            s->data[j] = (int16_t)v;
        }
        ClampLoop(s);
        if (!in.ok) return false;
    }

    song->numPatterns = patnum;
    NewPatterns(song);
    song->channels = 0;
    for (int p = 0; p < patnum; p++) {
        ModPattern* pat = &song->patterns[p];
        pat->rows = 64;
        for (int c = 0; c < 32; c++) pat->channel[c] = NewCells(64, 255);
        if (song->patternPointers[p] == 0) continue;  // no data: an empty pattern
        in.seek(song->patternPointers[p] * 16LL);
        // The packed length is read but not used: the zero byte that ends each row is what steers
        // the loop through the 64 rows.
        in.u16();
        int lastInstrument[32] = {};
        for (int r = 0; r < 64 && in.ok; r++) {
            for (;;) {
                int d = in.u8();
                // A failed read also yields 0, so the row ends even when the data run out.
                if (d == 0 || !in.ok) break;
                // The low five bits select the channel and the top three say which fields follow.
                // 0xA3 means channel 3 with note and instrument, then effect and param: four more
                // bytes and no volume.
                int c = d & 31;
                // The channel count is not taken from the header but grows to the highest channel
                // that a pattern uses, plus one.
                if (c + 1 > song->channels) song->channels = c + 1;
                ModCell* cell = &pat->channel[c][r];
                if (d & 0x20) {
                    int nb = in.u8();
                    // Octave in the high nibble, semitone in the low one: 0x45 becomes 4 x 12 + 5
                    // = 53. 255 means that the cell has no note.
                    cell->note = nb == 255 ? -1 : (int16_t)((nb & 15) + (nb >> 4) * 12);
                    cell->instrument = in.u8();
                }
                if (d & 0x40) cell->volume = in.u8();
                if (d & 0x80) {
                    cell->effect = in.u8();
                    int prm = in.u8();
                    cell->param = (uint8_t)(cell->effect == 3 ? DecimalParam(prm) : prm);
                }
                if (cell->instrument) lastInstrument[c] = cell->instrument;
                if (cell->note >= 0) {
                    int ins = cell->instrument ? cell->instrument : lastInstrument[c];
                    // The tuning is built into the stored note: note 48 with offset -2 is kept as
                    // 46, so code that plays the cell must not add noteOffset again.
                    if (ins >= 1 && ins <= 255) cell->note = (int16_t)(cell->note + song->samples[ins].noteOffset);
                }
            }
        }
        if (!in.ok) return false;
    }
    // A song whose patterns are all empty still gets one channel.
    if (song->channels == 0) song->channels = 1;
    return in.ok;
}

bool ReadXM(Cursor& in, Mod* song) {
    song->isXM = 1;
    in.skip(17);
    in.text(song->name, 20);
    in.u8();
    in.skip(22);
    // The header size counts from its own field at 60, so the position is kept to find the first
    // pattern later.
    int64_t headerStart = in.tell();
    uint32_t headerSize = in.u32();
    song->songLength = in.u16();
    song->restart = in.u16();
    song->channels = in.u16();
    song->numPatterns = in.u16();
    song->numInstruments = in.u16();
    song->linearFrequencies = in.u16() & 1;
    song->speed = in.u16();
    song->tempo = in.u16();
    // The bounds protect the fixed arrays and the code below: 20 bytes is what the fields from the
    // size onward occupy, and a smaller size would make the unsigned subtraction for the order
    // bytes wrap.
    if (!in.ok || headerSize < 20 || headerSize > 0x10000 || song->songLength < 1 || song->songLength > 256 ||
        song->channels < 1 || song->channels > 32 || song->numPatterns > 256 || song->numInstruments > 128)
        return false;
    // A header size of 276 gives the full 256 orders. Longer headers are cut here, and the seek
    // after the loop passes over their extra bytes.
    int orderBytes = headerSize - 20 < 256 ? (int)headerSize - 20 : 256;
    for (int i = 0; i < orderBytes; i++) song->orders[i] = in.u8();
    in.seek(headerStart + headerSize);
    if (!in.ok) return false;

    NewPatterns(song);
    for (int p = 0; p < song->numPatterns; p++) {
        ModPattern* pat = &song->patterns[p];
        int64_t start = in.tell();
        uint32_t headerLength = in.u32();
        in.u8();
        int rows = in.u16();
        int packed = in.u16();
        // The four fields take 9 bytes. A longer header is accepted, because the seek from start
        // goes past whatever follows them.
        if (!in.ok || headerLength < 9 || rows > 256) return false;
        if (rows == 0) rows = 64;
        in.seek(start + headerLength);
        pat->rows = rows;
        for (int c = 0; c < song->channels; c++) pat->channel[c] = NewCells(rows, 0);
        if (packed > in.left()) return false;
        int64_t end = in.tell() + packed;
        // The packed data may end before the last row; the remaining cells then keep their empty
        // values. A packed size of 0 gives an empty pattern in the same way.
        for (int r = 0; r < rows && in.tell() < end; r++)
            for (int c = 0; c < song->channels && in.tell() < end; c++) {
                uint8_t v[5] = {0, 0, 0, 0, 0};
                int g = in.u8();
                // With bit 7 set, bits 0 to 4 tell which of note, instrument, volume, effect and
                // param follow: 0x83 is followed by note and instrument only. Without it the byte
                // is the note itself and the other four follow.
                if (g & 0x80) {
                    for (int b = 0; b < 5; b++)
                        if ((g >> b) & 1) {
                            if (in.tell() >= end) break;
                            v[b] = in.u8();
                        }
                } else {
                    v[0] = (uint8_t)g;
                    for (int b = 1; b < 5 && in.tell() < end; b++) v[b] = in.u8();
                }
                ModCell* cell = &pat->channel[c][r];
                cell->note = v[0] ? v[0] : -1;
                cell->instrument = v[1];
                cell->volume = v[2];
                cell->effect = v[3];
                cell->param = v[3] == 0x0D ? (uint8_t)DecimalParam(v[4]) : v[4];
            }
        // Moves to the stated end even when the cells used fewer bytes, so the next pattern header
        // is found.
        in.seek(end);
        if (!in.ok) return false;
    }

    for (int i = 1; i <= song->numInstruments; i++) {
        ModInstrument* ins = &song->instruments[i];
        int64_t start = in.tell();
        uint32_t size = in.u32();
        in.text(ins->name, 22);
        in.u8();
        ins->numSamples = in.u16();
        if (!in.ok || size > 0x100000 || ins->numSamples > 16) return false;
        if (ins->numSamples == 0) {
            // An instrument without samples may have a short header. 29 bytes are already read at
            // this point, so a smaller stated size must not move the cursor back into them.
            in.seek(start + (size > 29 ? size : 29));
            if (!in.ok) return false;
            continue;
        }
        uint32_t sampleHeaderSize = in.u32();
        for (int n = 0; n < 96; n++) {
            int m = in.u8();
            // An entry that names a missing sample is sent to sample 0, so every map entry is a
            // valid index into samples.
            ins->sampleMap[n] = m < ins->numSamples ? m : 0;
        }
        // Brace initialisation evaluates left to right, so the first stored word reaches the first
        // member; as ordinary function arguments the two reads would have no fixed order.
        for (int n = 0; n < 12; n++) ins->volumeEnvelope[n] = ModEnvelopePoint{in.u16(), in.u16()};
        for (int n = 0; n < 12; n++) ins->panEnvelope[n] = ModEnvelopePoint{in.u16(), in.u16()};
        ins->numVolumePoints = in.u8();
        ins->numPanPoints = in.u8();
        ins->volumeSustain = in.u8();
        ins->volumeLoopStart = in.u8();
        ins->volumeLoopEnd = in.u8();
        ins->panSustain = in.u8();
        ins->panLoopStart = in.u8();
        ins->panLoopEnd = in.u8();
        ins->volumeType = in.u8();
        ins->panType = in.u8();
        ins->vibratoType = in.u8();
        ins->vibratoSweep = in.u8();
        ins->vibratoDepth = in.u8();
        ins->vibratoRate = in.u8();
        ins->fadeout = in.u16();
        in.u16();
        // 243 is the number of bytes read from start up to here, so the later seek to start + size
        // cannot go backwards. 40 is the same minimum for one sample header.
        if (!in.ok || size < 243 || sampleHeaderSize < 40 || sampleHeaderSize > 0x10000) return false;
        // Envelope point counts and indices stay within the 12 points.
        if (ins->numVolumePoints > 12) ins->numVolumePoints = 12;
        if (ins->numPanPoints > 12) ins->numPanPoints = 12;
        int* indices[] = {&ins->volumeSustain, &ins->volumeLoopStart, &ins->volumeLoopEnd,
                          &ins->panSustain,    &ins->panLoopStart,    &ins->panLoopEnd};
        for (int* k : indices)
            if (*k > 11) *k = 11;
        // All sample headers of the instrument come first and their data follow in the same order,
        // hence two separate loops.
        in.seek(start + size);
        // The zeroed records have null data pointers, so a failure in either loop can be cleaned
        // up by FreeTempModSong.
        ins->samples = (ModSample*)calloc((size_t)ins->numSamples, sizeof(ModSample));
        for (int s = 0; s < ins->numSamples; s++) {
            ModSample* smp = &ins->samples[s];
            int64_t sstart = in.tell();
            uint32_t length = in.u32(), loopStart = in.u32(), loopLength = in.u32();
            smp->volume = in.u8();
            smp->finetune = (int8_t)in.u8();
            int type = in.u8();
            smp->panning = in.u8();
            smp->relativeNote = (int8_t)in.u8();
            in.u8();
            in.text(smp->name, 22);
            in.seek(sstart + sampleHeaderSize);
            if (!in.ok || length > 0x10000000u) return false;
            smp->is16Bit = (type >> 4) & 1;
            // The two low bits choose the loop: 0 gives none, 1 and 3 give type 1, and 2 gives
            // type 2.
            smp->loopType = (type & 3) == 0 ? 0 : ((type & 1) ? 1 : 2);
            // Lengths stay in bytes until the data are read, so a header that lies is caught there.
            smp->length = (int)length;
            smp->loopStart = (int)(loopStart & 0x0FFFFFFF);
            smp->loopLength = (int)(loopLength & 0x0FFFFFFF);
        }
        for (int s = 0; s < ins->numSamples; s++) {
            ModSample* smp = &ins->samples[s];
            int bytes = smp->length;
            if (bytes > in.left()) return false;
            int div = smp->is16Bit ? 2 : 1;
            // Header values count bytes, so for 16-bit samples the length and both loop values are
            // halved: 2000 bytes are 1000 samples.
            smp->length = bytes / div;
            smp->loopStart /= div;
            smp->loopLength /= div;
            smp->data = NewSampleData(smp->length);
            if (smp->is16Bit) {
                int16_t acc = 0;
                for (int j = 0; j < smp->length; j++) {
                    // Each stored value is the difference from the previous sample, and the sum
                    // wraps at the sample's width. In the 8-bit branch, deltas 5 and -2 give 5 and
                    // 3, stored as 1280 and 768.
                    acc = (int16_t)(acc + (int16_t)in.u16());
                    smp->data[j] = acc;
                }
                // An odd byte count leaves one byte over after the 16-bit samples; it must be
                // consumed or the next sample would start one byte early.
                if (bytes & 1) in.u8();
            } else {
                int8_t acc = 0;
                for (int j = 0; j < smp->length; j++) {
                    acc = (int8_t)(acc + (int8_t)in.u8());
                    smp->data[j] = (int16_t)(acc * 256);
                }
            }
            // Type and length are made to agree in both directions: no type clears the length, and
            // a length that is zero after clamping clears the type.
            if (smp->loopType == 0) smp->loopLength = 0;
            ClampLoop(smp);
            if (smp->loopLength == 0) smp->loopType = 0;
        }
        if (!in.ok) return false;
    }
    return in.ok;
}

typedef bool (*Reader)(Cursor&, Mod*);

int ReadWith(Reader reader, const unsigned char* image, int length, Mod* song) {
    // The period tables must exist before a reader runs, since NoteOfPeriod and S3MTuning search
    // them.
    CalculesPeriodes();
    // The record is overwritten without freeing, so callers must pass a new or already emptied
    // one. The zeros also make the cleanup of a partly built song possible.
    memset((void*)song, 0, sizeof(Mod));
    if (!image || length <= 0) return 0;
    SNDMyFILE* f = SNDMyfopenMem((unsigned char*)image, length, "rb");
    Cursor in(f);
    bool ok = reader(in, song) && in.ok;
    SNDMyfclose(f);
    if (!ok) FreeTempModSong(song);
    return ok ? 1 : 0;
}

int ReadFileWith(Reader reader, const char* path, Mod* song) {
    int length = 0;
    unsigned char* image = ReadWholeFile(path, &length);
    if (!image) {
        memset((void*)song, 0, sizeof(Mod));
        return 0;
    }
    int r = ReadWith(reader, image, length, song);
    // The song keeps no pointer into the image; samples and cells are copies, so the image can go
    // at once.
    free(image);
    return r;
}

Reader ReaderOf(const unsigned char* image, int length) {
    // MOD is the fallback because its 15-sample form has no signature to test; ReadMod then
    // accepts or rejects the data by its counts and sizes.
    if (IsMusicFileAnS3MMem(image, length)) return ReadS3M;
    if (IsMusicFileAnXmMem(image, length)) return ReadXM;
    return ReadMod;
}

int AddWith(Reader reader, const unsigned char* image, int length) {
    // The count is read here and stored at the end, so songs must be added from one thread at a
    // time. The result is the list index, or -1 when the list is full or the data are refused.
    int n = Liste_mods_nm;
    if (n >= MOD_MAX_SONGS) return -1;
    Mod* song = new (std::nothrow) Mod;
    if (!song) return -1;
    if (!ReadWith(reader, image, length, song)) {
        delete song;
        return -1;
    }
    Liste_mods[n] = song;
    Liste_mods_nm = n + 1;  // publishes the complete song to the mixer thread
    plusieurs_mod = 1;
    // Each successful add makes the first song of the list current again, not the one just added.
    SONG = Liste_mods[0];
    return n;
}

int AddFileWith(Reader reader, const char* path) {
    int length = 0;
    unsigned char* image = ReadWholeFile(path, &length);
    if (!image) return -1;
    // A null reader asks for detection from the content.
    int r = AddWith(reader ? reader : ReaderOf(image, length), image, length);
    free(image);
    return r;
}

Mod* TempWith(Reader reader, const unsigned char* image, int length) {
    // There is one temporary record, so a pointer returned by an earlier Temp call loses its
    // contents here, even if the new image is then refused.
    FreeTempModSong(&TempSong);
    return ReadWith(reader, image, length, &TempSong) ? &TempSong : nullptr;
}

bool HasText(const unsigned char* image, int length, int at, const char* text) {
    int n = (int)strlen(text);
    // The length test comes before the compare: "SCRM" at 44 needs at least 48 bytes. A null image
    // simply does not match.
    return image && length >= at + n && memcmp(image + at, text, (size_t)n) == 0;
}

}  // namespace

unsigned char* ReadWholeFile(const char* path, int* length) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    unsigned char* data = nullptr;
    if (fseek(f, 0, SEEK_END) == 0) {
        long n = ftell(f);
        // Empty files and files above 1 GiB give null. length is written only on success, and the
        // caller releases the result with free.
        if (n > 0 && n <= (1L << 30) && fseek(f, 0, SEEK_SET) == 0) {
            data = (unsigned char*)malloc((size_t)n);
            if (data && fread(data, 1, (size_t)n, f) == (size_t)n) {
                *length = (int)n;
            } else {
                free(data);
                data = nullptr;
            }
        }
    }
    fclose(f);
    return data;
}

int ModListedOrders(const Mod* song) {
    int n = song->songLength;
    // Only trailing 255 entries are cut: orders 0, 255, 1, 255, 255 count as 3. A list made of
    // nothing else gives 0.
    if (song->isS3M)
        while (n > 0 && song->orders[n - 1] == 255) n--;
    return n;
}

int ModListedChannels(const Mod* song) {
    if (!song->isS3M) return song->channels;
    int n = 0;
    for (int i = 0; i < 32; i++)
        if (song->channelSettings[i] != 255) n = i + 1;
    return n ? n : song->channels;
}

int MODFileTypeMem(const unsigned char* image, int length) {
    chn = 0;
    // 1084 is the end of a signature at 1080. Shorter data give 0, which ReadMod treats as a file
    // with 15 samples.
    if (!image || length < 1084) return 0;
    static const struct {
        const char* sig;
        int kind;
    } kinds[] = {{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"16CH", 16},
                 {"FLT4", 4}, {"FLT8", 8}, {"4FLT", 4}, {"8FLT", 8}};
    for (const auto& k : kinds)
        if (memcmp(image + 1080, k.sig, 4) == 0) {
            chn = k.sig[0] == '6' || k.sig[0] == '8' || k.sig[0] == '1';
            return k.kind;
        }
    // A 256-entry order list moves the signature 128 bytes further, from 1080 to 1208.
    if (length >= 1212 && memcmp(image + 1208, "16CH", 4) == 0) return 272;
    return 0;
}

int MODFileType(const char* path) {
    // 1212 bytes reach the end of the later signature position. A shorter file is fine, because
    // only the count actually read is passed on.
    unsigned char head[1212];
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    int n = (int)fread(head, 1, sizeof(head), f);
    fclose(f);
    return MODFileTypeMem(head, n);
}

int IsMusicFileAnXmMem(const unsigned char* image, int length) { return HasText(image, length, 0, "Extended M"); }
int IsMusicFileAnS3MMem(const unsigned char* image, int length) { return HasText(image, length, 44, "SCRM"); }

int IsMusicFileAnXm(const char* path) {
    // 48 bytes cover both format tests, the longer one ending at 44 + 4.
    unsigned char head[48];
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    int n = (int)fread(head, 1, sizeof(head), f);
    fclose(f);
    return IsMusicFileAnXmMem(head, n);
}

int IsMusicFileAnS3M(const char* path) {
    unsigned char head[48];
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    int n = (int)fread(head, 1, sizeof(head), f);
    fclose(f);
    return IsMusicFileAnS3MMem(head, n);
}

// ReadMod is also the name of the function below that takes a path; the Reader parameter type
// selects the parser here.
int ReadModSong(const char* path, Mod* song) { return ReadFileWith(ReadMod, path, song); }
int ReadS3MSong(const char* path, Mod* song) { return ReadFileWith(ReadS3M, path, song); }
int ReadXMSong(const char* path, Mod* song) { return ReadFileWith(ReadXM, path, song); }
int ReadModSongMem(const unsigned char* image, int length, Mod* song) { return ReadWith(ReadMod, image, length, song); }
int ReadS3MSongMem(const unsigned char* image, int length, Mod* song) { return ReadWith(ReadS3M, image, length, song); }
int ReadXMSongMem(const unsigned char* image, int length, Mod* song) { return ReadWith(ReadXM, image, length, song); }
int ReadMusicMem(const unsigned char* image, int length, Mod* song) {
    return ReadWith(ReaderOf(image, length), image, length, song);
}

void InitMods() {
    // Only the counts are reset. Songs still in the list are not freed, so release them first.
    Liste_mods_nm = 0;
    Liste_mods_n = 0;
    CalculesPeriodes();
}

int AddMusic(const char* path) { return AddFileWith(nullptr, path); }
int AddMusicMem(const unsigned char* image, int length) { return AddWith(ReaderOf(image, length), image, length); }
int AddMod(const char* path) { return AddFileWith(ReadMod, path); }
int AddXM(const char* path) { return AddFileWith(ReadXM, path); }
int AddS3M(const char* path) { return AddFileWith(ReadS3M, path); }
int AddModMem(const unsigned char* image, int length) { return AddWith(ReadMod, image, length); }
int AddXMMem(const unsigned char* image, int length) { return AddWith(ReadXM, image, length); }
int AddS3MMem(const unsigned char* image, int length) { return AddWith(ReadS3M, image, length); }

int ReadMod(const char* path) {
    // The old contents go before the new file is read, so a failed load leaves Song empty rather
    // than unchanged.
    FreeTempModSong(&Song);
    if (!ReadModSong(path, &Song)) return 0;
    SONG = &Song;
    plusieurs_mod = 0;
    return 1;
}

Mod* TempModMem(const unsigned char* image, int length) { return TempWith(ReadMod, image, length); }
Mod* TempXMMem(const unsigned char* image, int length) { return TempWith(ReadXM, image, length); }
Mod* TempS3MMem(const unsigned char* image, int length) { return TempWith(ReadS3M, image, length); }
Mod* TempMusicMem(const unsigned char* image, int length) { return TempWith(ReaderOf(image, length), image, length); }

void FreeTempModSong(Mod* song) {
    if (!song) return;
    // Handles partly built and empty songs: the records start zeroed and free ignores null.
    // numPatterns must still match the array, or channels would be missed.
    if (song->patterns) {
        for (int p = 0; p < song->numPatterns; p++)
            for (int c = 0; c < 32; c++) free(song->patterns[p].channel[c]);
        free(song->patterns);
    }
    for (int i = 0; i < 256; i++) free(song->samples[i].data);
    // Instruments are numbered 1 to 128, so slot 0 is passed over by the null test.
    for (int i = 0; i < 129; i++) {
        ModInstrument* ins = &song->instruments[i];
        if (!ins->samples) continue;
        for (int s = 0; s < ins->numSamples; s++) free(ins->samples[s].data);
        free(ins->samples);
    }
    // Clearing the record makes a second call harmless, as no freed pointer remains in it.
    memset((void*)song, 0, sizeof(Mod));
}

void FreeModSong(Mod* song) {
    if (!song) return;
    // The current song freed is no song: the player must not start on freed memory.
    Mod* current = song;
    // On a mismatch the exchange writes the value of SONG into its first argument. That is why a
    // local copy is passed: with song itself, the current song would be freed in place of the
    // requested one.
    SONG.compare_exchange_strong(current, nullptr);
    FreeTempModSong(song);
    // The record must come from new, as in AddWith. Liste_mods is not touched, so the caller has
    // to drop an entry that points here.
    delete song;
}

void TempFreeMem() { FreeTempModSong(&TempSong); }

void FreeMod(int n) {
    if (n < 0 || n >= Liste_mods_nm || !Liste_mods[n]) return;
    // Releases only the data of sample slots 1 to 31; patterns, instruments and the list entry
    // stay. The null pointer keeps a later FreeTempModSong from freeing the same buffer again.
    for (int i = 1; i <= 31; i++) {
        ModSample* s = &Liste_mods[n]->samples[i];
        if (s->length == 0) continue;
        free(s->data);
        s->data = nullptr;
    }
}
