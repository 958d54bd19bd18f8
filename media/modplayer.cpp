/*
 * Plays the current song on a mixer thread that feeds OpenAL, and can also render a song into
 * memory or measure its length without sound output. Playing and rendering run ticks until the
 * channel buffers hold enough frames, then MixVoices sums them into one stereo stream and keeps
 * the surplus for the next call. The main thread steers the mixer thread through atomics that are
 * polled between ticks and buffers. InitModPlayer prepares the player before the thread starts,
 * and FreeModPlayer joins the thread before it frees what the thread reads.
 */
#include "media/modplayer.h"

#include "media/wav.h"

#include <AL/al.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>

MODPLAYER ModPlayer;
static int16_t mix_buffer[2 * MIX_FRAMES];
int16_t* ActualBufferToBeMixed = mix_buffer;
std::atomic<int> PLAYER_ON{0};
std::atomic<int> EXITMIXER{0};
std::atomic<int> TERMINATED{0};
std::atomic<float> MASTERVOLUME{1.0f};
std::atomic<float> MASTERVOLUMEMAX{1.0f};
// Pending volume operation, handled once per tick by ApplyVolumeOperation; -1 when none is
// running.
std::atomic<int> VOLUMEOP{-1};
std::atomic<float> VITESSE_VOLUME{0.1f};
// Requested index in Liste_mods, taken by MixNext after a tick and set back to -1.
std::atomic<int> SETMOD{-1};
std::atomic<int> PLAYER_PARAMS{0};
int LINEAR_FILTERING = 1;
std::thread ThreadOwnMixer;
unsigned source_secondary = 0;
unsigned buffer_secondary[3] = {0, 0, 0};
FILE* f_save_to_wav = nullptr;
int len_save_to_wav = 0;
char str_save_to_wav[1024] = "";

// The recording file is opened and closed by the main thread and written by the mixer thread.
static std::mutex wav_mutex;
// Last on/off state the mixer loop acted on; comparing it with PLAYER_ON reveals a resume.
static int OLD_PLAYER_ON = 0;

// Frames of one queued buffer (0.1 s).
constexpr int QUEUE_FRAMES = 4410;

// Buffers already present are kept, so the pointers must be null or valid on entry. A new buffer
// starts as silence.
void AllocPlayerVoices(MODPLAYER* st) {
    for (int c = 0; c < MOD_CHANNELS; c++)
        if (!st->ptrVoices[c]) st->ptrVoices[c] = (int16_t*)calloc(2 * (size_t)MOD_VOICE_FRAMES, sizeof(int16_t));
}

void FreePlayerVoices(MODPLAYER* st) {
    for (int c = 0; c < MOD_CHANNELS; c++) {
        free(st->ptrVoices[c]);
        st->ptrVoices[c] = nullptr;
    }
}

// Leaves ptrVoices and visited alone, so it can restart a player that already has its buffers. The
// default of 50 ticks per second gives 44100 / 50 = 882 frames; an XM or S3M tempo of 125 gives
// the same, 220500 / 250. The position is not checked here.
void StartPlayerOn(MODPLAYER* st, Mod* song, int position) {
    st->frequencegenerale = 50.0f;
    st->LEN_TICK = 882;
    PlayingInitSt(st, song);
    st->speed = 6;
    if (song->isXM || song->isS3M) {
        st->speed = song->speed;
        SetTempo(st, song->tempo);
    }
    st->pattern = position;
    st->raw = 0;
    st->ticks = 0;
    st->patterndelay = 0;
    st->looppattern = 0;
    st->raw_jump = 0;
    st->base = 0;
    st->new_song = 0;
    // Negative means no pattern end has been met; GenerateSoundFromBuffer tests for a value of 0
    // or more.
    st->len_until_pattern_end = -1;
    st->MASTERVOLUME = 1.0f;
    st->repeated = 0;
}

// Mixes n frames of the player's channel buffers into out: each channel halved and the running
// sum clipped to +-32767 after every addition (the values of the clipping table, computed with
// min and max so that the compiler vectorises the loop over a block of samples); then moves the
// frames not yet mixed to the front.
static void MixVoices(MODPLAYER* st, int n, int16_t* out) {
    int nv = st->NVoices;
    int channels = nv < MOD_CHANNELS ? nv : MOD_CHANNELS;
    // Counts samples, not frames: 1024 samples are 512 stereo frames.
    const int BLOCK = 1024;
    int32_t acc[BLOCK];
    for (int start = 0; start < 2 * n; start += BLOCK) {
        int m = 2 * n - start < BLOCK ? 2 * n - start : BLOCK;
        for (int i = 0; i < m; i++) acc[i] = 0;
        for (int c = 0; c < channels; c++) {
            const int16_t* __restrict v = st->ptrVoices[c] + start;
            for (int i = 0; i < m; i++) {
                // Halving lets two full-scale channels add up without clipping. Because clipping
                // follows each addition, channel order matters: 30000 + 10000 gives 32767, and a
                // following -10000 leaves 22767, not 30000.
                int a = acc[i] + (v[i] >> 1);
                a = a < -32767 ? -32767 : a;
                acc[i] = a > 32767 ? 32767 : a;
            }
        }
        for (int i = 0; i < m; i++) out[start + i] = (int16_t)acc[i];
    }
    // Callers run ticks until base is at least n, so this is not negative. With ticks of 1000
    // frames and n = 4410, five ticks leave 590 frames for the next call.
    int rest = st->base - n;
    for (int c = 0; c < channels; c++)
        if (st->ptrVoices[c] && rest > 0)
            memmove(st->ptrVoices[c], st->ptrVoices[c] + 2 * n, sizeof(int16_t) * 2 * (size_t)rest);
    st->base = rest;
}

static int ClampFrames(int n) { return n < 0 ? 0 : (n > MIX_FRAMES ? MIX_FRAMES : n); }

void MixNextGenerate(MODPLAYER* st, Mod* song, int n, int16_t* out) {
    n = ClampFrames(n);
    while (st->base < n) PlayingTickAny(st, song);
    MixVoices(st, n, out);
}

// Operations 1 and 2 move the volume by one step per tick and end only when they pass the limit.
// From 1.0 with a step of 0.25, the fade reaches 0 on the fourth tick and ends on the fifth.
static void ApplyVolumeOperation() {
    float v = MASTERVOLUME;
    switch (VOLUMEOP.load()) {
    case 1:
        v -= VITESSE_VOLUME;
        if (v < 0) {
            v = 0;
            VOLUMEOP = -1;
        }
        break;
    case 2:
        v += VITESSE_VOLUME;
        if (v > 1) {
            v = 1;
            VOLUMEOP = -1;
        }
        break;
    case 3:
        v = 0;
        VOLUMEOP = -1;
        break;
    case 4:
        v = 1;
        VOLUMEOP = -1;
        break;
    }
    // The cap comes after the operation, so operation 4 with a maximum of 0.5 gives 0.5.
    if (v > MASTERVOLUMEMAX) v = MASTERVOLUMEMAX;
    MASTERVOLUME = v;
}

// Makes list song k current at order 0 with the channels reset.
static Mod* SwitchToSong(int k) {
    Mod* s = Liste_mods[k];
    Liste_mods_n = k;
    SONG = s;
    StartPlayerOn(&ModPlayer, s, 0);
    return s;
}

// Returns the shared mix buffer, which the next call overwrites. Without a song it returns silence
// and neither records nor updates the meters.
int16_t* MixNext(int n) {
    MODPLAYER* st = &ModPlayer;
    n = ClampFrames(n);
    Mod* s = SONG;
    if (!s) {
        memset(ActualBufferToBeMixed, 0, sizeof(int16_t) * 2 * (size_t)n);
        return ActualBufferToBeMixed;
    }
    st->NVoices = s->channels;
    while (st->base < n) {
        ApplyVolumeOperation();
        st->MASTERVOLUME = MASTERVOLUME;
        PlayingTickAny(st, s);
        int count = Liste_mods_nm;
        int k = SETMOD;
        // A request takes precedence over the end of the song. An index outside the list is
        // discarded.
        if (plusieurs_mod && k != -1) {
            SETMOD = -1;
            if (k >= 0 && k < count) {
                // The frames rendered before the switch are dropped.
                s = SwitchToSong(k);
                for (int c = 0; c < MOD_CHANNELS; c++)
                    memset(st->ptrVoices[c], 0, sizeof(int16_t) * 2 * MOD_VOICE_FRAMES);
                PLAYER_ON = 1;
            }
        } else if (plusieurs_mod && st->new_song && count > 0) {
            int next = Liste_mods_n;
            // Parameter 1 repeats the same song; otherwise the list advances and wraps, so with
            // three songs index 2 is followed by 0.
            if (PLAYER_PARAMS != 1) next = next + 1 >= count ? 0 : next + 1;
            // Both must be read before SwitchToSong, which resets base and the channel count. If a
            // 4-channel song ends with base at 3000, channels 4 and up get 3000 silent frames, so
            // old samples are not mixed into the next song.
            int base = st->base, before = st->NVoices;
            s = SwitchToSong(next);
            st->base = base;  // the song goes on after what is already rendered
            // Channels the last song did not have hold nothing of it.
            for (int c = before; c < MOD_CHANNELS; c++)
                memset(st->ptrVoices[c], 0, sizeof(int16_t) * 2 * (size_t)base);
        } else {
            s = SONG;
        }
    }
    MixVoices(st, n, ActualBufferToBeMixed);
    {
        // Held across the test and the write, so the main thread cannot close the file in between.
        std::lock_guard<std::mutex> lock(wav_mutex);
        if (f_save_to_wav) {
            fwrite(ActualBufferToBeMixed, sizeof(int16_t), 2 * (size_t)n, f_save_to_wav);
            len_save_to_wav += 4 * n;
        }
    }
    if (GET_EQUALIZER) SetLevelMeters(ActualBufferToBeMixed, n);
    return ActualBufferToBeMixed;
}

// alBufferData copies the samples, so the one mix buffer can be refilled for the next queued
// buffer.
static void QueueMixed(unsigned buffer) {
    MixNext(QUEUE_FRAMES);
    alBufferData(buffer, AL_FORMAT_STEREO16, ActualBufferToBeMixed, QUEUE_FRAMES * 4, 44100);
    alSourceQueueBuffers(source_secondary, 1, &buffer);
}

static void StartQueue() {
    for (unsigned b : buffer_secondary) QueueMixed(b);
    alSourcePlay(source_secondary);
}

static void ThreadOwnMixerProc() {
    StartQueue();
    OLD_PLAYER_ON = PLAYER_ON;
    while (!EXITMIXER) {
        int on = PLAYER_ON;
        if (on == 1 && OLD_PLAYER_ON == 0) {
            // While paused, the loop queues nothing and the source plays out what it holds.
            // Resuming starts again with a fresh queue; the source goes first because OpenAL
            // refuses to delete buffers still attached to one.
            alSourceStop(source_secondary);
            alDeleteSources(1, &source_secondary);
            alDeleteBuffers(3, buffer_secondary);
            alGenSources(1, &source_secondary);
            alGenBuffers(3, buffer_secondary);
            StartQueue();
            OLD_PLAYER_ON = 1;
        } else if (on == 1) {
            ALint processed = 0;
            alGetSourcei(source_secondary, AL_BUFFERS_PROCESSED, &processed);
            for (int k = 0; k + 1 < processed; k++) {
                unsigned b = 0;
                alSourceUnqueueBuffers(source_secondary, 1, &b);
                QueueMixed(b);
                ALint state = 0;
                alGetSourcei(source_secondary, AL_SOURCE_STATE, &state);
                // A source that runs out of buffers stops, and queueing another does not restart
                // it.
                if (state != AL_PLAYING) alSourcePlay(source_secondary);
            }
        } else {
            OLD_PLAYER_ON = 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    TERMINATED += 1;
}

// Returns 0 without a current song, and 1 with nothing reset if the thread already runs. Tables,
// buffers and player state come before the thread, which renders as soon as it starts.
int InitModPlayer() {
    Mod* s = SONG;
    if (!s) return 0;
    if (ThreadOwnMixer.joinable()) return 1;
    CalculesPeriodes();
    PLAYER_ON = 0;
    AllocPlayerVoices(&ModPlayer);
    StartPlayerOn(&ModPlayer, s, 0);
    PLAYER_ON = 1;
    // FreeModPlayer leaves this at 1, which would end a new thread's loop at once.
    EXITMIXER = 0;
    SETMOD = -1;
    alGenSources(1, &source_secondary);
    alGenBuffers(3, buffer_secondary);
    ThreadOwnMixer = std::thread(ThreadOwnMixerProc);
    return 1;
}

void FreeModPlayer() {
    TERMINATED = 0;
    EXITMIXER = 1;
    // The thread reads the songs, channel buffers and OpenAL source, so all of them are released
    // after this join.
    if (ThreadOwnMixer.joinable()) ThreadOwnMixer.join();
    if (source_secondary) {
        alSourceStop(source_secondary);
        alDeleteSources(1, &source_secondary);
        alDeleteBuffers(3, buffer_secondary);
        source_secondary = 0;
    }
    // Every listed song is freed once and the list emptied, so no pointer outlives its song.
    if (plusieurs_mod) {
        int count = Liste_mods_nm;
        for (int i = 0; i < count; i++) {
            FreeModSong(Liste_mods[i]);
            Liste_mods[i] = nullptr;
        }
        Liste_mods_nm = 0;
        Liste_mods_n = 0;
        plusieurs_mod = 0;
    } else {
        FreeTempModSong(&Song);
    }
    SONG = nullptr;
    FreePlayerVoices(&ModPlayer);
    CloseSaveToWav();
    PLAYER_ON = 0;
}

void SuspendModPlayer() { PLAYER_ON = 0; }
void ResumeModPlayer() { PLAYER_ON = 1; }
void SetPlayerVolume(int op) { VOLUMEOP = op; }
void SetPlayerVolumeAt(float v) {
    // Matches no case in ApplyVolumeOperation, so a running fade stops and only the cap still
    // acts.
    VOLUMEOP = 5;
    MASTERVOLUMEMAX = v;
}
void SetMod(int n) { SETMOD = n; }
void SetVolumeIncrement(float step) { VITESSE_VOLUME = step; }
void SetPlayerParam(int p) { PLAYER_PARAMS = p; }

// Renders whole seconds, so destination needs room for seconds * 44100 stereo frames, 176400 bytes
// per second. Returns the frames that count, or 0 on failure.
int GenerateSoundFromBuffer(const unsigned char* data, int length, int position, int16_t* destination, int seconds,
                            int mode) {
    if (!destination || seconds <= 0) return 0;
    Mod* song = new Mod;
    if (!ReadMusicMem(data, length, song) || position < 0 || position >= song->songLength) {
        FreeModSong(song);
        return 0;
    }
    MODPLAYER* st = new MODPLAYER();
    memset(st->ptrVoices, 0, sizeof(st->ptrVoices));
    st->visited = nullptr;
    AllocPlayerVoices(st);
    StartPlayerOn(st, song, position);
    st->MASTERVOLUME = MASTERVOLUME;
    long long total = (long long)seconds * 44100, written = 0;
    while (written < total) {
        int16_t* out = destination + 2 * written;
        MixNextGenerate(st, song, 44100, out);
        if (mode == 0 && st->len_until_pattern_end >= 0) {
            // Mode 0 ends within this second: 10000 here in the third second returns 88200 + 10000
            // = 98200, though the full second has been written.
            written += st->len_until_pattern_end < 44100 ? st->len_until_pattern_end : 44100;
            break;
        }
        written += 44100;
    }
    FreePlayerVoices(st);
    delete st;
    FreeModSong(song);
    return (int)written;
}

// Runs the ticks with null channel buffers, so nothing is rendered, and adds up their lengths. The
// result never exceeds limit.
long long ModSongFrames(Mod* song, long long limit) {
    MODPLAYER* st = new MODPLAYER();
    memset(st->ptrVoices, 0, sizeof(st->ptrVoices));
    st->visited = (uint8_t*)calloc(256 * 256, 1);
    StartPlayerOn(st, song, 0);
    long long frames = 0;
    int globalVolume = song->globalVolume;
    while (frames < limit) {
        // Read before the tick, which may change the tempo.
        int L = st->LEN_TICK;
        st->base = 0;
        PlayingTickAny(st, song);
        // The tick that returns to a marked row is not counted, while the one that sets new_song
        // is.
        if (st->repeated) break;
        frames += L;
        if (st->new_song) break;
    }
    song->globalVolume = globalVolume;
    free(st->visited);
    delete st;
    return frames < limit ? frames : limit;
}

int SaveToWav(const char* path) {
    // Must precede the lock below, since CloseSaveToWav takes the same non-recursive mutex.
    CloseSaveToWav();
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    // The length is not known yet; CloseSaveToWav fills in the real sizes.
    WriteWavHeader(f, -1);
    std::lock_guard<std::mutex> lock(wav_mutex);
    snprintf(str_save_to_wav, sizeof(str_save_to_wav), "%s", path);
    len_save_to_wav = 0;
    f_save_to_wav = f;
    return 1;
}

void CloseSaveToWav() {
    std::lock_guard<std::mutex> lock(wav_mutex);
    if (!f_save_to_wav) return;
    FILE* f = f_save_to_wav;
    // The data size belongs at offset 40 and the RIFF size at offset 4, 36 bytes larger: one
    // queued buffer of 17640 bytes gives 17676.
    int32_t len = len_save_to_wav, riff = 36 + len_save_to_wav;
    fseek(f, 40, SEEK_SET);
    fwrite(&len, 4, 1, f);
    fseek(f, 4, SEEK_SET);
    fwrite(&riff, 4, 1, f);
    fclose(f);
    f_save_to_wav = nullptr;
}
