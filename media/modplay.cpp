/*
 * Plays MOD, S3M and XM songs one tick at a time, writing each channel as 16-bit stereo into its
 * own buffer in ptrVoices. A tick finds the current row, takes new notes on tick 0, then runs the
 * effect of each channel and renders its voice, and at the end moves the position on. MODPLAYER
 * holds position and voices, but global volume and sample finetune are changed in the Mod itself.
 * The period tables, the voices and the tempo must be set up before the first tick. Ticks write at
 * base and advance it, so the caller provides the room.
 */
#include "media/modplay.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Eight entries to a semitone, 96 to an octave: entry 96 is half of entry 0. Periode reads entries
// 0 to 104 for finetunes from -128 to 127.
int PeriodTabXM[128] = {
    15356, 15245, 15136, 15027, 14919, 14811, 14705, 14599, 14494, 14390, 14286, 14183, 14081, 13980, 13879, 13780,
    13680, 13582, 13484, 13387, 13291, 13195, 13100, 13006, 12913, 12820, 12727, 12636, 12545, 12455, 12365, 12276,
    12188, 12100, 12013, 11927, 11841, 11756, 11671, 11587, 11504, 11421, 11339, 11257, 11176, 11096, 11016, 10937,
    10858, 10780, 10702, 10625, 10549, 10473, 10398, 10323, 10249, 10175, 10102, 10029, 9957,  9885,  9814,  9743,
    9673,  9604,  9535,  9466,  9398,  9330,  9263,  9197,  9130,  9065,  8999,  8935,  8870,  8807,  8743,  8680,
    8618,  8556,  8494,  8433,  8373,  8312,  8253,  8193,  8134,  8076,  8018,  7960,  7903,  7846,  7789,  7733,
    7678,  7622,  7568,  7513,  7459,  7405,  7352,  7299,  7247,  7195,  7143,  7091,  7040,  6990,  6939,  6890,
    6840,  6791,  6742,  6693,  6645,  6597,  6550,  6503,  6456,  6410,  6363,  6318,  6272,  6227,  6182,  6138};
int Periods[16][120];
int PeriodsS3M[16][120];
const int VibratoTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                              255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// Notes the period tables hold (MOD and S3M), and the XM notes Periode computes.
constexpr int TABLE_NOTES = 108;
constexpr int XM_NOTES = 120;

// Interpolates between two table entries and scales by octave. Note 48 at finetune 0 reads entry 8
// (14494), doubles it and divides by 8, giving 3623. Notes outside 0..119 give 0; no valid note
// does, so callers take 0 to mean no note.
int Periode(int note, int finetune) {
    if (note < 0 || note >= XM_NOTES) return 0;
    int i = 8 + (note % 12) * 8 + finetune / 16;
    float f = ((finetune + 128) % 16) / 16.0f;
    int k = note / 12;
    int a, b;
    // The lowest octave has its own branch because k - 1 would be a negative shift.
    if (k == 0) {
        a = PeriodTabXM[i] * 4;
        b = PeriodTabXM[i + 1] * 4;
    } else {
        a = (PeriodTabXM[i] * 2) / (1 << (k - 1));
        b = (PeriodTabXM[i + 1] * 2) / (1 << (k - 1));
    }
    return (int)(b * f + a * (1 - f));
}

void CalculesPeriodes() {
    // Built once: the mixer thread reads the tables while a reader or a rendering run may ask again.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int r = 0; r < 16; r++)
            for (int n = 0; n < TABLE_NOTES; n++) {
                // Row 8 is finetune 0; TakeNoteModS3M finds the row as finetune + 8. MOD periods
                // are a quarter and S3M periods half of the XM ones, so 3623 becomes 905 and 1811.
                int p = Periode(n, r * 8 - 64);
                Periods[r][n] = p / 4;
                PeriodsS3M[r][n] = p / 2;
            }
    });
}

double FrequenceHz(int period) { return 28634112.0 / period; }

// Both values follow from 2 * tempo / 5 ticks a second at 44100 Hz: tempo 125 gives 50 ticks a
// second of 882 frames. The length is cut to whole frames, and RenderVoice works out its step from
// that length and rate together.
void SetTempo(MODPLAYER* st, int tempo) {
    if (tempo < 32 || tempo > 255) return;  // out of the formats' range: the tempo stays
    st->frequencegenerale = 2 * tempo * 0.2f;
    st->LEN_TICK = 220500 / (2 * tempo);
}

// Translates S3M letters (1 for A) to MOD effect codes, 666 meaning no counterpart. Letter 0, no
// effect, must not become code 0, which is the arpeggio. The codes serve for taking notes and for
// jumps and breaks; EffectsS3M goes by the letter.
int cnveff(int letter) {
    static const int codes[24] = {666, 0xF, 0xB, 0xD, 0xA, 2,   1,   3,   4,   666, 0,   6,
                                  5,   666, 666, 9,   666, 666, 666, 0xE, 20,  666, 22,  23};
    return letter >= 1 && letter <= 23 ? codes[letter] : 666;
}

// Clears the voices and sets pan and global volume; position, speed and tempo are left to the
// caller. With a null song only voices and pan are reset.
void PlayingInitSt(MODPLAYER* st, Mod* song) {
    static const float defaults[4] = {0.5f, 0.35f, 0.65f, 0.5f};
    memset(st->Voices, 0, sizeof(st->Voices));
    for (int c = 0; c < MOD_CHANNELS; c++) {
        Voice* v = &st->Voices[c];
        v->noteCutTick = -1;
        v->noteDelayTick = -1;
        st->pan[c] = song && song->isS3M ? song->channelPan[c] : defaults[c % 4];
    }
    if (song) {
        song->globalVolume = 64;
        st->NVoices = song->channels;
    }
}

namespace {

enum Fmt { MOD, S3M, XM };

// One wave is 64 positions, the second half being the first one negated: position 40 gives
// -VibratoTable[8], -180. The mask lets callers count on without wrapping.
int Wave(int p) {
    p &= 63;
    return p < 32 ? VibratoTable[p] : -VibratoTable[p - 32];
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void EndSong(MODPLAYER* st) {
    st->pattern = 0;
    st->raw = 0;
    st->new_song = 1;
}

// The order position names a pattern of the song: S3M skips entries that name none; a position
// past the song or (MOD, XM) one naming no pattern ends the song. False when no playable row
// exists.
bool LocateRow(MODPLAYER* st, Mod* s, Fmt fmt) {
    // Two wraps are allowed: the first may end a search begun in mid-song, the second shows that a
    // search from order 0 found nothing. This keeps a song without playable patterns from looping
    // for ever.
    for (int wraps = 0; wraps < 2;) {
        int p = st->pattern;
        if (p < 0 || p >= s->songLength) {
            EndSong(st);
            wraps++;
            continue;
        }
        int pn = s->orders[p];
        if (pn >= 0 && pn < s->numPatterns && s->patterns[pn].rows > 0) {
            if (st->raw < 0 || st->raw >= s->patterns[pn].rows) st->raw = 0;
            return true;
        }
        if (fmt == S3M) {
            st->pattern = p + 1;
        } else {
            EndSong(st);
            wraps++;
        }
    }
    return false;
}

int RowsAt(Mod* s, int position) {
    if (position < 0 || position >= s->songLength) return 64;
    int pn = s->orders[position];
    return pn >= 0 && pn < s->numPatterns ? s->patterns[pn].rows : 64;
}

ModSample* ModSampleOf(Mod* s, Voice* v) {
    if (v->sample < 1 || v->sample > 255) return nullptr;
    ModSample* smp = &s->samples[v->sample];
    return smp->data && smp->length > 0 ? smp : nullptr;
}

ModSample* XMSampleOf(Mod* s, Voice* v) {
    if (v->sample < 1 || v->sample > s->numInstruments) return nullptr;
    ModInstrument* ins = &s->instruments[v->sample];
    if (!ins->samples || v->xmSample < 0 || v->xmSample >= ins->numSamples) return nullptr;
    ModSample* smp = &ins->samples[v->xmSample];
    return smp->data && smp->length > 0 ? smp : nullptr;
}

// Period of a note for the channel's format and finetune; 0 for a note outside the tables.
int NotePeriod(Voice* v, int note, Fmt fmt) {
    // finetuneRow holds the sample's finetune itself in XM, but a table row of 0 to 15 in MOD and
    // S3M.
    if (fmt == XM) return note >= 0 && note < XM_NOTES ? Periode(note, v->finetuneRow) : 0;
    if (note < 0 || note >= TABLE_NOTES) return 0;
    int row = Clamp(v->finetuneRow, 0, 15);
    return fmt == S3M ? PeriodsS3M[row][note] : Periods[row][note];
}

int EffectCode(ModCell* c, Fmt fmt) { return fmt == S3M ? cnveff(c->effect) : c->effect; }

// An instrument without a note plays the voice's last note again from its start. With tone
// portamento (codes 3 and 5) the sample runs on and the note only becomes the target. During a
// pattern delay, position and volume are kept.
void TakeNoteModS3M(MODPLAYER* st, Mod* s, Voice* v, ModCell* c, Fmt fmt) {
    int e = EffectCode(c, fmt);
    bool porta = e == 3 || e == 5;
    bool delay = st->patterndelay > 0;
    int note = c->note;
    if (fmt == S3M && note > 107) {
        note = -1;
        // Notes above 107 cut the voice. Tick clears noteCutTick before this call and tests it
        // after the effects, so the cut comes on this very tick.
        v->noteCutTick = 0;
    }
    if (c->instrument) {
        v->sample = c->instrument;
        if (fmt == MOD) v->filePeriod = c->period;
    }
    if (note < 0 && !c->instrument) return;
    ModSample* smp = v->sample >= 1 && v->sample <= 255 ? &s->samples[v->sample] : nullptr;
    if (!porta && !delay) v->position = 0;
    if (e != 5 && e != 6 && !delay && smp) v->volume = smp->volume;
    v->vibratoDepth = v->vibratoSpeed = v->vibratoPosition = 0;
    if (smp) v->finetuneRow = Clamp(smp->finetune + 8, 0, 15);
    if (note >= 0) v->note = note;
    int p = NotePeriod(v, v->note, fmt);
    if (p == 0) return;  // a note outside the tables is dropped
    if (porta) v->tonePortaTarget = p;
    else v->period = p;
}

// Unlike in the MOD path, an instrument without a note only resets the volume and the sample plays
// on. Note 97 silences the voice at once; notes 1 to 96 restart both envelopes and the fade.
void TakeNoteXM(MODPLAYER* st, Mod* s, Voice* v, ModCell* c) {
    int e = c->effect;
    bool porta = e == 3 || e == 5;
    bool delay = st->patterndelay > 0;
    int note = c->note;
    if (note == 97) {
        v->period = 0;
        v->sample = 0;
        v->volume = 0;
        return;
    }
    bool hasNote = note >= 1 && note <= 96;
    if (hasNote) {
        v->fadeoutVolume = 65536;
        v->volumeEnvelopeTick = v->panEnvelopeTick = 0;
        v->volumeSlide = 0;
    }
    if (c->instrument) v->sample = c->instrument;
    bool named = c->instrument != 0 && e != 5 && e != 6 && !delay;
    if (!hasNote) {
        ModSample* smp = XMSampleOf(s, v);
        if (named && smp) v->volume = smp->volume;
        return;
    }
    if (!porta && !delay) v->position = 0;
    if (v->sample < 1 || v->sample > s->numInstruments || s->instruments[v->sample].numSamples == 0) {
        v->period = 0;  // an instrument without samples plays nothing
        return;
    }
    ModInstrument* ins = &s->instruments[v->sample];
    v->xmNote = note;
    v->xmSample = ins->sampleMap[note - 1];
    ModSample* smp = &ins->samples[v->xmSample];
    v->finetuneRow = smp->finetune;
    v->fadeoutStep = ins->fadeout;
    if (named) v->volume = smp->volume;
    // The transposed note is what v->note keeps, so an arpeggio counts from the pitch that sounds.
    // Note 49 with relativeNote 12 becomes 61.
    int n = note + smp->relativeNote;
    int p = NotePeriod(v, n, XM);
    if (p == 0) return;  // outside the tables: dropped
    v->note = n;
    if (porta) v->tonePortaTarget = p;
    else v->period = p;
}

struct Bounds {
    int low, high, step;  // period bounds and the unit of a portamento step
};

// The MOD and S3M limits come from the tables, so CalculesPeriodes has to have run. XM periods are
// four times the MOD ones, and so is the step: 8 against 2.
Bounds BoundsOf(Fmt fmt) {
    if (fmt == XM) return {239, 57976, 8};
    return {Periods[15][95], fmt == S3M ? PeriodsS3M[0][0] : Periods[0][0], 2};
}

// Moves the period towards the target and stops exactly on it: in MOD, period 428 with target 400
// and speed 8 goes to 412, then to 400. Without a target nothing happens.
void TonePorta(Voice* v, const Bounds& b) {
    if (v->tonePortaTarget <= 0) return;
    int d = b.step * v->tonePortaSpeed;
    if (v->period < v->tonePortaTarget) v->period = v->period + d > v->tonePortaTarget ? v->tonePortaTarget : v->period + d;
    else if (v->period > v->tonePortaTarget) v->period = v->period - d < v->tonePortaTarget ? v->tonePortaTarget : v->period - d;
    v->outputPeriod = v->period;
}

// Bends only outputPeriod. Tick sets that from period again on each tick, so the swing never adds
// up. Depth 4 at the peak of 255 gives 56 in XM and 6 in the other formats.
void Vibrato(Voice* v, Fmt fmt) {
    int w = Wave(v->vibratoPosition);
    if (fmt == XM) v->outputPeriod = v->period + ((v->vibratoDepth * w) >> 7) * 8;
    else v->outputPeriod = v->period + ((v->vibratoDepth * w) >> 8) * 2;
    v->vibratoPosition += v->vibratoSpeed;
}

// 0x30 slides up by 3, 0x04 down by 4; with both digits set the slide is 0, and a parameter of 0
// clears it.
void SetVolumeSlide(Voice* v, int p) {
    int x = p >> 4, y = p & 15;
    v->volumeSlide = y == 0 ? x : (x == 0 ? -y : 0);
}

// Steps through note, note + x and note + y from tick to tick: 0x47 plays +0, +4, +7 semitones and
// starts over. Tick 0 goes back to the bare note.
void Arpeggio(MODPLAYER* st, Voice* v, int p, Fmt fmt) {
    if (st->ticks == 0) {
        v->arpeggioStep = 0;
        v->arpeggioX = p >> 4;
        v->arpeggioY = p & 15;
    }
    int add = v->arpeggioStep == 0 ? 0 : (v->arpeggioStep == 1 ? v->arpeggioX : v->arpeggioY);
    int note = v->note + add;
    if (fmt == XM) note = Clamp(note, -128, 127);
    int per = NotePeriod(v, note, fmt);
    if (per > 0) v->period = v->outputPeriod = per;
    v->arpeggioStep = (v->arpeggioStep + 1) % 3;
}

// The offset is kept apart and added only in RenderVoice, so volume itself stays put. Depth 4
// lifts it by up to 15 levels.
void Tremolo(Voice* v) {
    v->tremoloOffset = (v->tremoloDepth * Wave(v->tremoloPosition)) >> 6;
    v->tremoloPosition += v->tremoloSpeed;
}

// A sample offset past the end of the sample stops the voice.
void SampleOffset(Voice* v, ModSample* smp, int p) {
    v->position = p * 256;
    // 0x10 starts at sample 4096. Period 0 marks a stopped voice, which RenderVoice leaves silent.
    if (!smp || v->position >= smp->length) {
        v->position = 0;
        v->period = v->outputPeriod = 0;
    }
}

// Mutes the voice after its note was taken; Tick puts the saved state back on tick x. If x is not
// below the speed, that tick never comes and the volume stays 0 until something else sets it.
void NoteDelay(Voice* v, int x) {
    v->delayedVolume = v->volume;
    v->delayedPosition = v->position;
    v->delayedPeriod = v->period;
    v->volume = 0;
    v->noteDelayTick = x;
}

// A pattern loop jumps to the loop row at once; the rows the loop plays again are no longer
// marked as played, so the song-length measure does not take the loop for a repeat.
void PatternLoop(MODPLAYER* st, int x) {
    if (x == 0) {
        st->raw_jump = st->raw;
        return;
    }
    // Parameter 2 plays the section three times: the counter goes to 2 and jumps, then to 1 and
    // jumps, then to 0 and goes on. All channels share this one counter.
    if (st->looppattern == 0) st->looppattern = x;
    else st->looppattern--;
    if (st->looppattern > 0) {
        if (st->visited && st->pattern >= 0 && st->pattern < 256)
            for (int r = st->raw_jump; r <= st->raw && r < 256; r++) st->visited[st->pattern * 256 + r] = 0;
        st->raw = st->raw_jump;
    }
}

// For most effects tick 0 stores the parameter and later ticks apply it. A parameter of 0 keeps
// the earlier speed or depth for portamento, vibrato and tremolo. Lowering the period raises the
// pitch.
void EffectsModXM(MODPLAYER* st, Mod* s, Voice* v, ModCell* c, int ch, Fmt fmt) {
    int e = c->effect, p = c->param, x = p >> 4, y = p & 15;
    bool t0 = st->ticks == 0;
    Bounds b = BoundsOf(fmt);
    ModSample* smp = fmt == XM ? XMSampleOf(s, v) : ModSampleOf(s, v);
    switch (e) {
    case 0:
        if (p) Arpeggio(st, v, p, fmt);
        break;
    case 1:
        if (t0) {
            if (p) v->portaUpSpeed = p;
        } else {
            v->period = v->outputPeriod = std::max(v->period - b.step * v->portaUpSpeed, b.low);
        }
        break;
    case 2:
        if (t0) {
            if (p) v->portaDownSpeed = p;
        } else {
            v->period = v->outputPeriod = std::min(v->period + b.step * v->portaDownSpeed, b.high);
        }
        break;
    case 3:
        if (t0) {
            if (p) v->tonePortaSpeed = p;
        } else {
            TonePorta(v, b);
        }
        break;
    case 4:
        if (t0) {
            if (x) v->vibratoSpeed = x;
            if (y) v->vibratoDepth = y;
        }
        Vibrato(v, fmt);
        break;
    case 5:
        // Tick 0 only sets the slide, so at speed 6 it is applied five times; effect 0xA applies
        // it on tick 0 as well, six times.
        if (t0) SetVolumeSlide(v, p);
        else {
            TonePorta(v, b);
            v->volume += v->volumeSlide;
        }
        break;
    case 6:
        if (t0) SetVolumeSlide(v, p);
        else v->volume += v->volumeSlide;
        Vibrato(v, fmt);
        break;
    case 7:
        if (t0) {
            if (x) v->tremoloSpeed = x;
            if (y) v->tremoloDepth = y;
        }
        Tremolo(v);
        break;
    case 8:
        if (fmt == XM && t0) st->pan[ch] = p / 255.0f;
        break;
    case 9:
        if (t0) SampleOffset(v, smp, p);
        break;
    case 0xA:
        if (t0) SetVolumeSlide(v, p);
        v->volume += v->volumeSlide;
        break;
    case 0xC:
        if (t0) v->volume = p;
        break;
    case 0xE:
        if (!t0) break;
        switch (x) {
        case 1: v->period = v->outputPeriod = std::max(v->period - b.step * y, b.low); break;
        case 2: v->period = v->outputPeriod = std::min(v->period + b.step * y, b.high); break;
        case 5:
            // The digit is a signed 4-bit value, 9 meaning -7. It changes the sample in the song,
            // for every voice, and is heard from the next note that takes it.
            if (fmt == MOD && v->sample >= 1 && v->sample <= 255) s->samples[v->sample].finetune = y < 8 ? y : y - 16;
            break;
        case 6: PatternLoop(st, y); break;
        case 8:
            if (fmt == XM) st->pan[ch] = y / 15.0f;
            break;
        case 0xA: v->volume += y; break;
        case 0xB: v->volume -= y; break;
        case 0xC: v->noteCutTick = y; break;
        case 0xD: NoteDelay(v, y); break;
        case 0xE:
            // Counts plays of the row, so 2 gives three in all. The repeats run tick 0 again, and
            // the test for 0 stops them from starting the delay anew.
            if (st->patterndelay == 0) st->patterndelay = y + 1;
            break;
        }
        break;
    case 0xF:
        if (t0) {
            if (p > 31) SetTempo(st, p);
            else st->speed = p;
        }
        break;
    case 16:  // G: global volume (XM)
        // Voices are rendered channel by channel, so a change counts for this and the later
        // channels of the tick; the earlier ones are already done.
        if (fmt == XM && t0) s->globalVolume = std::min(p, 64);
        break;
    case 17:  // H: global volume slide (XM)
        if (fmt != XM) break;
        if (t0) {
            if (p) s->globalVolumeSlide = x ? x : -y;
        } else {
            s->globalVolume = Clamp(s->globalVolume + s->globalVolumeSlide, 0, 64);
        }
        break;
    }
}

// Goes by S3M letters, A being 1. Jumps and breaks (B and C) have no case here: Tick handles them
// when the row ends.
void EffectsS3M(MODPLAYER* st, Mod* s, Voice* v, ModCell* c, int ch) {
    int letter = c->effect, p = c->param, x = p >> 4, y = p & 15;
    bool t0 = st->ticks == 0;
    Bounds b = BoundsOf(S3M);
    switch (letter) {
    case 1:  // A: speed
        if (t0 && p > 0) st->speed = p;
        break;
    case 4:  // D: volume slide
        if (t0 && p) {
            // Digit F marks a fine slide, done once on tick 0: 0x3F adds 3, 0xF3 takes 3 away.
            // 0xF0 and 0x0F are still plain slides of 15, as the zero digit is tested first. With
            // parameter 0 the stored slides go on.
            v->volumeSlide = v->fineVolumeSlide = 0;
            if (y == 0) v->volumeSlide = x;
            else if (x == 0) v->volumeSlide = -y;
            else if (y == 0xF) v->fineVolumeSlide = x;
            else if (x == 0xF) v->fineVolumeSlide = -y;
        }
        v->volume += v->volumeSlide;
        if (t0) v->volume += v->fineVolumeSlide;
        break;
    case 5:    // E: portamento down
    case 6: {  // F: portamento up
        int& speed = letter == 5 ? v->portaDownSpeed : v->portaUpSpeed;
        if (t0) {
            if (p) speed = p;
            v->slideCounter = 0;
        }
        int q = speed, sign = letter == 5 ? 1 : -1, d = 0;
        // At speed 6, 0xF3 moves the period by 3 once, 0xE3 by 3 on ticks 0 and 4, and 0x10 by 32
        // on each of ticks 1 to 5.
        if (q >= 0xF0) d = t0 ? (q & 15) : 0;
        else if (q >= 0xE0) d = v->slideCounter % 4 == 0 ? (q & 15) : 0;
        else d = t0 ? 0 : 2 * q;
        v->slideCounter++;
        v->period = v->outputPeriod = Clamp(v->period + sign * d, b.low, b.high);
        break;
    }
    case 7:  // G: tone portamento
        if (t0) {
            if (p) v->tonePortaSpeed = p;
        } else {
            TonePorta(v, b);
        }
        break;
    case 8:  // H: vibrato
        if (t0) {
            if (x) v->vibratoSpeed = x;
            if (y) v->vibratoDepth = y;
        }
        Vibrato(v, S3M);
        break;
    case 10:  // J: arpeggio
        if (p) Arpeggio(st, v, p, S3M);
        break;
    case 11:  // K: vibrato and volume slide
        if (t0) SetVolumeSlide(v, p);
        else v->volume += v->volumeSlide;
        Vibrato(v, S3M);
        break;
    case 12:  // L: tone portamento and volume slide
        if (t0) SetVolumeSlide(v, p);
        else {
            TonePorta(v, b);
            v->volume += v->volumeSlide;
        }
        break;
    case 15:  // O: sample offset
        if (t0) SampleOffset(v, ModSampleOf(s, v), p);
        break;
    case 19:  // S: extended
        if (!t0) break;
        switch (x) {
        case 8: st->pan[ch] = y / 15.0f; break;
        case 0xC: v->noteCutTick = y; break;
        case 0xD: NoteDelay(v, y); break;
        case 0xE:
            if (st->patterndelay == 0) st->patterndelay = y + 1;
            break;
        }
        break;
    case 20:  // T: tempo
        if (t0 && p > 31) SetTempo(st, p);
        break;
    case 22:  // V: global volume
        if (t0) s->globalVolume = std::min(p, 64);
        break;
    case 23:  // W: global volume slide
        if (t0) {
            if (p) s->globalVolumeSlide = x ? x : -y;
        } else {
            s->globalVolume = Clamp(s->globalVolume + s->globalVolumeSlide, 0, 64);
        }
        break;
    }
}

// Envelope value at a tick by the plain, loop or sustain form; none when no segment holds it.
enum EnvForm { PLAIN, LOOP, SUSTAIN };
// Point values of 0 to 64 become 0 to 1, with straight lines between the points. A tick that no
// segment covers gives none, except in the sustain form, which falls back on the sustain point.
float Envelope(const ModEnvelopePoint* pt, int count, int sustain, int loopStart, int loopEnd, int tick, EnvForm form,
               float none) {
    int last = count - 1;
    if (form == LOOP && loopStart <= last && loopEnd <= last) {
        int xs = pt[loopStart].x, span = pt[loopEnd].x - xs;
        // A loop from 10 to 30 sends tick 55 to 10 + 45 % 20 = 15; a loop of no length is ignored.
        if (tick > xs && span > 0) tick = xs + (tick - xs) % span;
    }
    if (form == SUSTAIN && sustain <= last) {
        if (tick >= pt[sustain].x) return pt[sustain].y / 64.0f;
        last = sustain;
    }
    for (int i = 1; i <= last; i++)
        if (pt[i - 1].x <= tick && tick < pt[i].x) {
            float t = (float)(tick - pt[i - 1].x) / (pt[i].x - pt[i - 1].x);
            return (pt[i - 1].y + (pt[i].y - pt[i - 1].y) * t) / 64.0f;
        }
    if (form == SUSTAIN && sustain <= count - 1) return pt[sustain].y / 64.0f;
    return none;
}

// Type 0 means no envelope and full volume. Sustain goes before loop, and past the end of a plain
// envelope the voice is silent.
float VolumeValue(ModInstrument* ins, int tick) {
    int t = ins->volumeType;
    if (t == 0) return 1.0f;
    EnvForm f = (t & 2) ? SUSTAIN : ((t & 4) ? LOOP : PLAIN);
    return Envelope(ins->volumeEnvelope, ins->numVolumePoints, ins->volumeSustain, ins->volumeLoopStart,
                    ins->volumeLoopEnd, tick, f, 0.0f);
}

float PanValue(ModInstrument* ins, ModSample* smp, int tick) {
    int t = ins->panType;
    if (t == 0) return smp->panning / 255.0f;
    EnvForm f = (t & 2) ? SUSTAIN : ((t & 1) ? PLAIN : LOOP);
    return Envelope(ins->panEnvelope, ins->numPanPoints, ins->panSustain, ins->panLoopStart, ins->panLoopEnd, tick, f,
                    0.0f);
}

// Renders one tick of a voice at the current base: linear interpolation, the loop rules of the
// format, gain and pan. Silence where the voice does not sound.
// n frames at tick rate freq (the values the tick started with).
void RenderVoice(MODPLAYER* st, Mod* s, Voice* v, int ch, Fmt fmt, bool silent, int n, float freq) {
    int16_t* out = st->ptrVoices[ch];
    if (!out) return;
    out += 2 * st->base;
    // Cleared first, so an early return or a sample that ends in mid-tick leaves silence behind. A
    // muted voice returns below without moving its position.
    memset(out, 0, sizeof(int16_t) * 2 * (size_t)n);
    ModSample* smp = fmt == XM ? XMSampleOf(s, v) : ModSampleOf(s, v);
    int per = v->outputPeriod;
    if (silent || !smp || per <= 0) return;

    float g = (float)std::min(v->volume + v->tremoloOffset, 63);
    if (g < 0) g = 0;
    float gain, pan;
    double step;
    bool loop;
    int mode;  // 0 once, 1 forward loop, 2 ping-pong
    if (fmt == XM) {
        ModInstrument* ins = &s->instruments[v->sample];
        // Sample positions to move per output frame; n * freq is the output rate, close to 44100.
        step = (28634112.0 / per) / (n * (double)freq);
        // 4194304 is 65536 * 64, the full fade times 64 volume steps, which brings the product of
        // the first three factors down to a gain.
        gain = g * st->MASTERVOLUME * v->fadeoutVolume / 4194304.0f * VolumeValue(ins, v->volumeEnvelopeTick) *
               s->globalVolume / 64.0f;
        float pv = PanValue(ins, smp, v->panEnvelopeTick);
        // A square-root curve that leaves 0, 0.5 and 1 in place: 0.25 becomes about 0.15. pan is
        // the left channel's share.
        pan = pv < 0.5f ? 0.5f - 0.5f * std::sqrt(std::max(0.0f, 1 - 2 * pv)) : 0.5f + 0.5f * std::sqrt(2 * pv - 1);
        mode = smp->loopLength > 0 ? smp->loopType : 0;
    } else {
        // Period 428 gives 16727 / 44100, a step of about 0.38 samples a frame.
        step = 7159090.5 / ((double)per * freq * n);
        gain = std::min((int)(g * st->MASTERVOLUME), 63) / 64.0f;
        if (fmt == S3M) gain *= s->globalVolume / 64.0f;
        pan = st->pan[ch];
        mode = smp->loopLength > 2 ? 1 : 0;
    }
    loop = mode != 0;
    const int16_t* d = smp->data;
    int len = smp->length, ls = smp->loopStart, ll = smp->loopLength, le = ls + ll;
    double pos = v->position;
    for (int i = 0; i < n; i++) {
        double fi;  // sample index of this frame
        if (!loop) {
            if (pos >= len) {
                v->period = v->outputPeriod = 0;
                pos = 0;
                break;
            }
            fi = pos;
        } else if (pos < ls) {
            fi = pos;
        } else if (mode == 1) {
            // One subtraction is enough unless the step is longer than the loop; then fmod finds
            // the place.
            if (pos >= le) pos = pos - ll < le ? pos - ll : ls + std::fmod(pos - ls, (double)ll);
            fi = pos;
        } else {
            if (pos >= ls + 2.0 * ll) pos = ls + std::fmod(pos - ls, 2.0 * ll);
            double o = pos - ls;
            // A ping-pong lap is 2 * ll long, forward then back: with ls 100 and ll 50, offset 60
            // reads 150 - 10 = 140. Right at the turn the result is ls + ll, hence the limit to
            // the last sample.
            fi = o < ll ? ls + o : ls + ll - std::fmod(o, (double)ll);
            if (fi > len - 1) fi = len - 1;
        }
        int ip = (int)fi;
        int next;
        if (!loop) next = ip + 1 < len ? ip + 1 : ip;
        else if (mode == 1) next = ip + 1 < le ? ip + 1 : ls;
        else next = ip + 1 < len ? ip + 1 : ip;
        float a = d[ip];
        float sv = (a + (d[next] - a) * (float)(fi - ip)) * gain;
        int si = (int)sv;
        int left = (int)(sv * pan);
        out[2 * i] = (int16_t)left;
        out[2 * i + 1] = (int16_t)(si - left);
        pos += step;
    }
    v->position = pos;
}

void Tick(MODPLAYER* st, Mod* s, Fmt fmt) {
    st->NVoices = s->channels;
    if (fmt == XM) s->linearFrequencies = 0;  // XM songs always play on these periods
    // A tempo change during the tick takes effect from the next one.
    int L = st->LEN_TICK;
    float F = st->frequencegenerale;
    if (!LocateRow(st, s, fmt)) {
        // Without a playable row the tick is still silence of full length, and base moves on as
        // usual.
        for (int c = 0; c < std::min(s->channels, MOD_CHANNELS); c++)
            if (st->ptrVoices[c]) memset(st->ptrVoices[c] + 2 * st->base, 0, sizeof(int16_t) * 2 * (size_t)L);
        st->base += L;
        return;
    }
    // Repeats by a pattern delay are not marked, or they would look like the song coming round.
    // The index goes up to 255 * 256 + 255, so visited needs 65,536 entries.
    if (st->ticks == 0 && st->patterndelay == 0 && st->visited && st->pattern < 256 && st->raw < 256) {
        uint8_t& mark = st->visited[st->pattern * 256 + st->raw];
        if (mark) st->repeated = 1;
        mark = 1;
    }
    bool t0 = st->ticks == 0;
    int channels = std::min(s->channels, MOD_CHANNELS);
    for (int ch = 0; ch < channels; ch++) {
        // A pattern loop may move the row during the tick: the cells are those of the row now.
        ModPattern* P = &s->patterns[s->orders[st->pattern]];
        ModCell* c = P->channel[ch] ? &P->channel[ch][st->raw] : nullptr;
        static const ModCell empty = {-1, 0, 0, 0, 255, 0, 0, 0};
        // An absent channel gets an empty cell, so its voice goes on sounding. The cast relies on
        // cells only being read.
        if (!c) c = const_cast<ModCell*>(&empty);
        Voice* v = &st->Voices[ch];
        if (t0) {
            v->noteDelayTick = -1;
            v->noteCutTick = -1;
            // S3M keeps its slides across rows, which effect D with parameter 0 relies on.
            if (fmt != S3M) v->volumeSlide = v->fineVolumeSlide = 0;
            if (fmt == XM) {
                TakeNoteXM(st, s, v, c);
                // Taken off on tick 0 only: with a step of 1024, the fade from 65536 reaches 0
                // after 64 rows.
                v->fadeoutVolume = std::max(v->fadeoutVolume - v->fadeoutStep, 0);
            } else {
                TakeNoteModS3M(st, s, v, c, fmt);
            }
        }
        v->outputPeriod = v->period;
        v->tremoloOffset = 0;
        if (fmt == S3M && c->volume != 255) v->volume = c->volume;
        // 0x10 to 0x50 in the volume column are volumes 0 to 64; the clamp below turns 64 into 63.
        if (fmt == XM && c->volume >= 0x10 && c->volume <= 0x50) v->volume = c->volume - 0x10;
        if (fmt == S3M) EffectsS3M(st, s, v, c, ch);
        else EffectsModXM(st, s, v, c, ch, fmt);
        v->volume = Clamp(v->volume, 0, 63);
        if (st->ticks == v->noteCutTick) {
            v->volume = 0;
            v->noteCutTick = -1;
            if (fmt == S3M) v->volumeSlide = v->fineVolumeSlide = 0;
        }
        if (v->noteDelayTick >= 0 && st->ticks == v->noteDelayTick) {
            v->volume = v->delayedVolume;
            v->position = v->delayedPosition;
            v->period = v->outputPeriod = v->delayedPeriod;
            v->noteDelayTick = -1;
        }
        bool silent = v->noteDelayTick >= 0 && st->ticks < v->noteDelayTick;
        RenderVoice(st, s, v, ch, fmt, silent, L, F);
        if (fmt == XM) {
            v->volumeEnvelopeTick++;
            v->panEnvelopeTick++;
        }
    }

    st->ticks++;
    if (st->ticks >= st->speed) {
        bool rowEnds = true;
        if (st->patterndelay > 0) {
            st->ticks = 0;
            st->patterndelay--;
            rowEnds = st->patterndelay == 0;
        }
        if (rowEnds) {
            ModPattern* P = &s->patterns[s->orders[st->pattern]];
            int jump = -1, brk = -1;
            for (int ch = 0; ch < channels; ch++) {
                if (!P->channel[ch]) continue;
                ModCell* c = &P->channel[ch][st->raw];
                int e = EffectCode(c, fmt);
                // The last channel with a jump or a break wins. Both together go to row brk of
                // order jump; a jump alone starts at row 0, a break alone moves to the next order.
                if (e == 0xB) jump = c->param;
                if (e == 0xD) brk = c->param;
            }
            if (jump >= 0) {
                st->pattern = jump;
                st->raw = brk >= 0 ? brk : 0;
                st->raw_jump = 0;
            } else if (brk >= 0) {
                st->raw = brk;
                st->pattern = st->pattern + 1;
                st->raw_jump = 0;
                int next = st->pattern;
                if (fmt == S3M && next < s->songLength && s->orders[next] >= s->numPatterns) EndSong(st);
            } else {
                st->raw = st->raw + 1;
            }
            st->ticks = 0;
        }
    }
    if (st->raw >= RowsAt(s, st->pattern)) {
        // Set only once, while still negative; L is added because base has not moved yet.
        if (st->len_until_pattern_end < 0) st->len_until_pattern_end = st->base + L;
        st->pattern = st->pattern + 1;
        st->raw = 0;
        st->raw_jump = 0;
        if (st->pattern >= s->songLength) {
            st->pattern = 0;
            st->new_song = 1;
        }
    }
    st->base += L;
}

}  // namespace

void PlayingTick(MODPLAYER* st, Mod* song) { Tick(st, song, MOD); }
void PlayingTickS3M(MODPLAYER* st, Mod* song) { Tick(st, song, S3M); }
void PlayingTickXM(MODPLAYER* st, Mod* song) { Tick(st, song, XM); }
void PlayingTickAny(MODPLAYER* st, Mod* song) { Tick(st, song, song->isS3M ? S3M : (song->isXM ? XM : MOD)); }

// This and the next five give one form of the envelope without looking at the instrument's type.
// Where no segment covers the tick, volume falls back to 0 and panning to 0.5, the middle.
float VolumeEnveloppe(ModInstrument* ins, int tick) {
    return Envelope(ins->volumeEnvelope, ins->numVolumePoints, ins->volumeSustain, ins->volumeLoopStart,
                    ins->volumeLoopEnd, tick, PLAIN, 0.0f);
}
float VolumeEnveloppeLoop(ModInstrument* ins, int tick) {
    return Envelope(ins->volumeEnvelope, ins->numVolumePoints, ins->volumeSustain, ins->volumeLoopStart,
                    ins->volumeLoopEnd, tick, LOOP, 0.0f);
}
float VolumeEnveloppeSustain(ModInstrument* ins, int tick) {
    return Envelope(ins->volumeEnvelope, ins->numVolumePoints, ins->volumeSustain, ins->volumeLoopStart,
                    ins->volumeLoopEnd, tick, SUSTAIN, 0.0f);
}
float PanEnveloppe(ModInstrument* ins, int tick) {
    return Envelope(ins->panEnvelope, ins->numPanPoints, ins->panSustain, ins->panLoopStart, ins->panLoopEnd, tick,
                    PLAIN, 0.5f);
}
float PanEnveloppeLoop(ModInstrument* ins, int tick) {
    return Envelope(ins->panEnvelope, ins->numPanPoints, ins->panSustain, ins->panLoopStart, ins->panLoopEnd, tick,
                    LOOP, 0.5f);
}
float PanEnveloppeSustain(ModInstrument* ins, int tick) {
    return Envelope(ins->panEnvelope, ins->numPanPoints, ins->panSustain, ins->panLoopStart, ins->panLoopEnd, tick,
                    SUSTAIN, 0.5f);
}
