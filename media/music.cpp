/*
 * Script commands for tracker music pass through here: songs are loaded into the shared list,
 * played, rendered into bank sounds and inspected cell by cell. Scripts use numbers 0 to 7, which
 * MUSIC maps to list indexes. The player needs a current song before initMusicPlayer can start it.
 * Separately, goldSynchro turns the sound levels into beat and motion values kept in GoldSynchro,
 * and the small getters after it report the state left by its last call.
 */
#include "media/music.h"

#include "media/modplayer.h"
#include "media/soundbank.h"

#include "core/framestate.h"
#include "script/runtime_error.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Indexes into the song list; -1 where no song is loaded, which playMusic refuses.
int MUSIC[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
int TAG_MODPLAYER = 0;
// The NUM_SCN_ONGLETS value that claimed playback; -1 until the first playMusic after
// initMusicPlayer.
int NUM_SCN_ONGLETS_MUSIC = -1;
float nstats = 0.0f, stats_sat = 0.0f;
GOLDSYNCHRO GoldSynchro;

static const char* const NOT_INITIALIZED = "Parameters not initialized.";

// A call while the player is running returns 0 and changes nothing.
int initMusicPlayer() {
    if (TAG_MODPLAYER) return 0;
    if (!SONG.load()) return ScriptRuntimeError("initMusicPlayer", NOT_INITIALIZED);
    NUM_SCN_ONGLETS_MUSIC = -1;
    InitModPlayer();
    TAG_MODPLAYER = 1;
    SetPlayerParam(1);
    SetPlayerVolume(4);
    LINEAR_FILTERING = 0;
    return 0;
}

// Acts only when the active value is the one that claimed playback; otherwise it returns 0 and the
// player keeps running.
int killMusicPlayer() {
    if (NUM_SCN_ONGLETS_ACTIVE != NUM_SCN_ONGLETS_MUSIC) return 0;
    if (TAG_MODPLAYER) FreeModPlayer();
    TAG_MODPLAYER = 0;
    return 0;
}

int loadMusic(int n, const char* fname) {
    if (n < 0 || n > 7) return ScriptRuntimeError("loadMusic", NOT_INITIALIZED);
    unsigned char* data = nullptr;
    int size = 0;
    char path[1024];
    int where = ResolveScriptFile("loadMusic", fname, &data, &size, path);
    if (where == FILE_MISSING) return FileNotFoundError("loadMusic", path);
    // Each load appends a song, so reloading number n repoints it while the earlier song keeps its
    // place among the list's 32. A failed load leaves -1 here.
    MUSIC[n] = where == FILE_INSIDE ? AddMusicMem(data, size) : AddMusic(path);
    if (MUSIC[n] < 0) {
        char msg[1200];
        snprintf(msg, sizeof(msg), "Error reading file %s.", path);
        return ScriptRuntimeError("loadMusic", msg);
    }
    return 0;
}

int playMusic(int n) {
    if (n < 0 || n > 7 || MUSIC[n] < 0 || MUSIC[n] >= Liste_mods_nm)
        return ScriptRuntimeError("playMusic", NOT_INITIALIZED);
    // The first caller claims playback. A call under another value returns 0 without switching
    // songs, so 0 does not prove that the song changed.
    if (NUM_SCN_ONGLETS_MUSIC == -1) NUM_SCN_ONGLETS_MUSIC = NUM_SCN_ONGLETS;
    else if (NUM_SCN_ONGLETS_MUSIC != NUM_SCN_ONGLETS) return 0;
    SetMod(MUSIC[n]);
    return 0;
}

int setMusicVolume(float vol) {
    SetPlayerVolumeAt(vol);
    SetPlayerVolume(4);
    return 0;
}

// Renders a module into bank sound n, mixed to mono: mode 0 ends at the end of the start
// pattern, mode 1 renders exactly seconds seconds.
static int CreateFromMusic(const char* fn, int n, const char* fname, int pattern, int seconds, int mode) {
    if (!TAGSOUND) return -1;
    if (!BankNumberValid(n, fn)) return -1;
    if (seconds < 1 || seconds > 600) return ScriptRuntimeError(fn, NOT_INITIALIZED);
    unsigned char* data = nullptr;
    int size = 0;
    char path[1024];
    int where = ResolveScriptFile(fn, fname, &data, &size, path);
    if (where == FILE_MISSING) return FileNotFoundError(fn, path);
    unsigned char* image = data;
    // Only a file read here is freed below; inside data still belongs to the scene's file.
    if (where == FILE_IN_FOLDER) image = ReadWholeFile(path, &size);
    // Two channels at 44100 Hz: the limit of 600 seconds needs 52,920,000 samples, about 106 MB.
    int16_t* stereo = (int16_t*)calloc((size_t)seconds * 44100 * 2, sizeof(int16_t));
    int frames = image ? GenerateSoundFromBuffer(image, size, pattern, stereo, seconds, mode) : 0;
    if (where == FILE_IN_FOLDER) free(image);
    int16_t* mono = (int16_t*)malloc((size_t)(frames > 0 ? frames : 1) * sizeof(int16_t));
    // The sum is made in int, so loud channels do not overflow: 30000 and 32000 give 62000, then
    // 31000.
    for (int i = 0; i < frames; i++) mono[i] = (int16_t)((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    free(stereo);
    SOUNDBUFFER* s = NewSound(0);
    SetBankSound(n, s);
    // The size is in bytes, two for each mono sample: 3 seconds are 132300 frames and 264600
    // bytes.
    if (s) s->Fill(mono, frames * 2, 44100);
    free(mono);
    return 0;
}

int createSampleMusic(int n, const char* fname, int pattern, int seconds) {
    return CreateFromMusic("createSampleMusic", n, fname, pattern, seconds, 0);
}

int createSampleMusicInterval(int n, const char* fname, int pattern, int seconds) {
    return CreateFromMusic("createSampleMusicInterval", n, fname, pattern, seconds, 1);
}

// The current song, or null with the error raised.
static Mod* CurrentSong(const char* fn) {
    // Read once into a local, because the mixer thread may switch songs; the caller then works on
    // one song throughout.
    Mod* s = SONG;
    if (!s) ScriptRuntimeError(fn, NOT_INITIALIZED);
    return s;
}

int getMusicNumberSamples() {
    Mod* s = CurrentSong("getMusicNumberSamples");
    if (!s) return -1;
    return s->isXM ? s->numInstruments : 31;
}

// Copies at most 22 bytes and adds the zero, so a capacity of 10 gives 9 characters. The limit
// also stays inside the 24-byte XM name field.
int getMusicSampleString(int ns, char* str, int capacity) {
    Mod* s = CurrentSong("getMusicSampleString");
    if (!s) return -1;
    int last = s->isXM ? s->numInstruments : 255;
    if (!str || capacity < 1 || ns < 1 || ns > last) return ScriptRuntimeError("getMusicSampleString", NOT_INITIALIZED);
    const char* name = s->isXM ? s->instruments[ns].name : s->samples[ns].name;
    int n = capacity - 1 < 22 ? capacity - 1 : 22;
    memcpy(str, name, (size_t)n);
    str[n] = 0;
    return 0;
}

int getMusicPattern() { return ModPlayer.pattern; }
int getTrackPattern() { return ModPlayer.pattern; }
int getMusicRow() { return ModPlayer.raw; }
int getTrackRow() { return ModPlayer.raw; }
int getMusicVoices() { return ModPlayer.NVoices; }

// The cell of (voice, order position, row) of the current song, or null with the error raised.
static ModCell* CellAt(const char* fn, int voice, int pattern, int row) {
    Mod* s = CurrentSong(fn);
    if (!s) return nullptr;
    if (pattern >= 0 && pattern < s->songLength && voice >= 0 && voice < s->channels) {
        int pn = s->orders[pattern];
        if (pn >= 0 && pn < s->numPatterns && row >= 0 && row < s->patterns[pn].rows && s->patterns[pn].channel[voice])
            return &s->patterns[pn].channel[voice][row];
    }
    ScriptRuntimeError(fn, NOT_INITIALIZED);
    return nullptr;
}

// -1 can mean an empty cell or a bad position; only the bad position raises the script error.
int getMusicNoteAt(int voice, int pattern, int row) {
    ModCell* c = CellAt("getMusicNoteAt", voice, pattern, row);
    return c ? c->note : -1;
}
int getMusicSampleAt(int voice, int pattern, int row) {
    ModCell* c = CellAt("getMusicSampleAt", voice, pattern, row);
    return c ? c->instrument : -1;
}
int getMusicNotePeriodAt(int voice, int pattern, int row) {
    ModCell* c = CellAt("getMusicNotePeriodAt", voice, pattern, row);
    return c ? c->period : -1;
}
int getMusicVolumAt(int voice, int pattern, int row) {
    ModCell* c = CellAt("getMusicVolumAt", voice, pattern, row);
    return c ? c->volume : -1;
}
int getMusicEffectAt(int voice, int pattern, int row) {
    ModCell* c = CellAt("getMusicEffectAt", voice, pattern, row);
    return c ? c->effect : -1;
}
int getMusicEffectParamAt(int voice, int pattern, int row) {
    ModCell* c = CellAt("getMusicEffectParamAt", voice, pattern, row);
    return c ? c->param : -1;
}

// The thresholds take effect at the next goldSynchro, which copies them into the fields the
// getters use.
int goldSynchroParams(int val1, int val2) {
    GoldSynchro.base_seuil1 = val1;
    GoldSynchro.base_seuil2 = val2;
    return 0;
}

// Moves counter by its step; on leaving 0..top it is set back to the bound and the step turns.
static void Bounce(int& counter, int& step, int top) {
    counter += step;
    if (counter < 0 || counter > top) {
        counter = counter < 0 ? 0 : top;
        step = -step;
    }
}

// Meant to run once per time step: it ends by saving the current levels as the previous ones, so a
// second call at once would compare the levels with themselves.
int goldSynchro() {
    GOLDSYNCHRO& g = GoldSynchro;
    float r = nstats > 0 ? stats_sat / nstats : 0.01f;
    if (r < 0.01f) r = 0.01f;
    r *= 3;
    if (r > 1.5f) r = 1.5f;
    // r lies between 0.03 and 1.5 here, so k is between 34734 and 131072 and the divisions below
    // cannot meet zero.
    int k = (int)((r + 0.5f) * 65536);
    g.seuil1 = g.base_seuil1;
    g.seuil2 = g.base_seuil2;
    // A higher level gives a lower number: with k 131072, a ValueLeft of 8192 gives 100 - 62.5,
    // cut to 37.
    g.left = (int)(100 - (ValueLeft * 1000) / (float)k);
    g.right = (int)(100 - (ValueRight * 1000) / (float)k);
    // Takes the previous call's levels, so this must come before aleft and aright are overwritten.
    g.avalue2 = g.aleft;
    g.avalue2a = g.aright;
    g.value = (g.left + g.right) / 2;
    g.avalue = (g.aleft + g.aright) / 2;
    int old = g.average;
    g.average = (g.average + g.value) / 2;
    // Mirrors both means about 50, which keeps their distance. avalue2 and avalue2a are not
    // mirrored, so later comparisons with them do change.
    if (old + g.value < -1) {
        g.value = 100 - g.value;
        g.avalue = 100 - g.avalue;
    }
    // While the level is steady the counter moves; on a larger change it stays put and just
    // reverses direction.
    if (std::abs(g.value - g.avalue) < g.seuil1) Bounce(g.decal, g.incdecal, 5000);
    else g.incdecal = -g.incdecal;
    if (std::abs(g.value - g.avalue2) < g.seuil1) Bounce(g.decal2, g.incdecal2, 341);
    else g.incdecal2 = -g.incdecal2;
    g.aleft = g.left;
    g.aright = g.right;
    // The fade rises when the ratio stats_sat / nstats is above 0.995 or between 0.75 and 0.85,
    // and falls otherwise: 0.8 raises it, 0.9 lowers it. The last fall may end slightly below 0.
    if (stats_sat > 0.995f * nstats || (stats_sat > 0.75f * nstats && stats_sat < 0.85f * nstats)) {
        g.fade_cyl += 0.075f * LEVELEDIT_TIME_DT;
        if (g.fade_cyl > 1) g.fade_cyl = 1;
    } else if (g.fade_cyl > 0) {
        g.fade_cyl -= 0.075f * LEVELEDIT_TIME_DT;
    }
    g.beat = 0;
    // A jump beyond seuil2 from either previous channel level is a beat, and the beat flag lasts
    // until the next call.
    if (std::abs(g.value - g.avalue2) > g.seuil2 || std::abs(g.value - g.avalue2a) > g.seuil2) {
        g.incang = -g.incang;
        // Cycles through nine values, 0 to 8.
        g.pos = g.pos + 1 > 8 ? 0 : g.pos + 1;
        // Each beat adds its time step here, which raises the ratio that scales the levels in
        // later calls.
        stats_sat += LEVELEDIT_TIME_DT;
        g.beat = 1;
    }
    g.ang += LEVELEDIT_TIME_DT * g.incang;
    return 0;
}

int goldSynchroCord1() { return GoldSynchro.decal > 0; }
int goldSynchroCord2() { return GoldSynchro.decal2 > 0; }
// Tests the previous left level alone, so goldSynchroBeat can be 1 while this is 0.
int goldSynchroCord3() { return std::abs(GoldSynchro.value - GoldSynchro.avalue2) > GoldSynchro.seuil2; }
// Both bounds are exclusive: with thresholds 10 and 30, a distance of 20 gives 1, while exactly 30
// gives 0 here and in goldSynchroCord3.
int goldSynchroCord4() {
    int d = std::abs(GoldSynchro.value - GoldSynchro.avalue2);
    return d > GoldSynchro.seuil1 && d < GoldSynchro.seuil2;
}
int goldSynchroCord5() { return GoldSynchro.fade_cyl > 0.1f; }
int goldSynchroBeat() { return GoldSynchro.beat; }
int goldSynchroBeatTime() { return GoldSynchro.pos; }
float goldSynchroOsc() { return GoldSynchro.ang; }
