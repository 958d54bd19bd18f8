/*
 * Carries out the script's sound commands on an array of numbered sounds, plus one Ogg stream. The
 * commands share TAGSOUND, which initSound sets and killSound clears, and the loading ones look up
 * their file before they test it. SetBankSound replaces or clears an entry and frees the sound it
 * held. Shutting down runs in a fixed order: the stream, the bank, the device, then the switch.
 */
#include "media/soundbank.h"

#include "media/modsong.h"
#include "media/ogg.h"
#include "media/wav.h"

#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cstdio>
#include <cstring>

SOUNDBUFFER* Sound[SOUND_BANK];
int TAGSOUND = 0;
int TAGSOUNDONGLETS[8];
int PLAY_OGG = 0;

static const char* const NOT_INITIALIZED = "Parameters not initialized.";

// The path is built even when the scene holds the file, so callers can always quote it in an
// error. data and size are written only for FILE_INSIDE, and data then points into the scene's own
// copy.
int ResolveScriptFile(const char* fn, const char* name, unsigned char** data, int* size, char path[1024]) {
    snprintf(path, 1024, "%s%s", the_name_of_the_bisounours, name);
    if (ActualScene) {
        ZORFile* f = ActualScene->LoadingInsideFile(name);
        if (f) {
            *data = (unsigned char*)f->data;
            *size = f->size;
            return FILE_INSIDE;
        }
    }
    // A refusal raises "Access denied: PATH.", which the caller's missing-file error leaves.
    return ScriptPathReadable(fn, path) ? FILE_IN_FOLDER : FILE_MISSING;
}

int FileNotFoundError(const char* fn, const char* path) {
    // Large enough for a full 1024-byte path plus the fixed words around it.
    char msg[1200];
    snprintf(msg, sizeof(msg), "Error file %s not found.", path);
    return ScriptRuntimeError(fn, msg);
}

bool BankNumberValid(int n, const char* fn) {
    if (n >= 0 && n < SOUND_BANK) return true;
    ScriptRuntimeError(fn, NOT_INITIALIZED);
    return false;
}

// The index is not checked here, so callers must validate it first. Passing null just clears the
// entry.
void SetBankSound(int n, SOUNDBUFFER* s) {
    // Setting the same sound again must not free it, or the entry would point at a deleted object.
    if (Sound[n] && Sound[n] != s) {
        Sound[n]->Stop();
        Sound[n]->Free();
    }
    Sound[n] = s;
}

void EmptySoundBank() {
    // Going through SetBankSound here would free the sounds a second time.
    for (SOUNDBUFFER*& s : Sound) s = nullptr;
}

static bool MarkValid(int tab) { return tab >= 0 && tab < 8; }

int initSound() {
    // The mark is set before the early return, so a tab that joins sound already opened by another
    // tab is counted too.
    if (MarkValid(NUM_SCN_ONGLETS_ACTIVE)) TAGSOUNDONGLETS[NUM_SCN_ONGLETS_ACTIVE] = 1;
    if (TAGSOUND == 1) return 1;
    if (!InitSound()) return 0;
    InitMods();
    TAGSOUND = 1;
    return 1;
}

int killSound() {
    if (MarkValid(NUM_SCN_ONGLETS_ACTIVE)) TAGSOUNDONGLETS[NUM_SCN_ONGLETS_ACTIVE] = 0;
    for (int i = 0; i < 4; i++)
        if (TAGSOUNDONGLETS[i]) return 0;
    if (TAGSOUND) {
        if (PLAY_OGG) {
            PLAY_OGG = 0;
            OGG_Stop();
        }
        // This does nothing once TAGSOUND is 0, which is why the switch is cleared only after the
        // teardown.
        freeAllSounds();
        DeInitSound();
    }
    TAGSOUND = 0;
    return 0;
}

int loadSound(int n, const char* fname) {
    if (!BankNumberValid(n, "loadSound")) return -1;
    unsigned char* data = nullptr;
    int size = 0;
    char path[1024];
    int where = ResolveScriptFile("loadSound", fname, &data, &size, path);
    if (where == FILE_MISSING) return FileNotFoundError("loadSound", path);
    // The test comes after the file lookup, so a missing file is reported even with sound off.
    if (!TAGSOUND) return 0;
    SetBankSound(n, where == FILE_INSIDE ? LoadSndMem(data, size) : LoadSnd(path));
    return 0;
}

// The sound of entry n for a built-in that needs one: null (with the error raised) when n is out
// of the bank or the entry is empty.
static SOUNDBUFFER* BankSound(int n, const char* fn) {
    if (!BankNumberValid(n, fn)) return nullptr;
    if (!Sound[n]) ScriptRuntimeError(fn, NOT_INITIALIZED);
    return Sound[n];
}

int freeSound(int n) {
    if (!TAGSOUND) return BankNumberValid(n, "freeSound") ? 0 : -1;
    if (!BankSound(n, "freeSound")) return -1;
    SetBankSound(n, nullptr);
    return 0;
}

int freeAllSounds() {
    if (!TAGSOUND) return 0;
    for (int n = 0; n < SOUND_BANK; n++)
        if (Sound[n]) SetBankSound(n, nullptr);
    return 0;
}

// The shared form of the built-ins that act on one bank sound: nothing with sound off.
template <class F>
static int OnBankSound(int n, const char* fn, F f) {
    // With sound off only the number is checked: an empty entry gives 0 here, but an error and -1
    // with sound on.
    if (!TAGSOUND) return BankNumberValid(n, fn) ? 0 : -1;
    SOUNDBUFFER* s = BankSound(n, fn);
    if (!s) return -1;
    return f(s);
}

int playSound(int n, int loop) {
    return OnBankSound(n, "playSound", [&](SOUNDBUFFER* s) {
        s->Play(loop);
        return 0;
    });
}

int isPlayingSound(int n) {
    return OnBankSound(n, "isPlayingSound", [](SOUNDBUFFER* s) { return s->IsPlaying() ? 1 : 0; });
}

int stopSound(int n) {
    return OnBankSound(n, "stopSound", [](SOUNDBUFFER* s) {
        if (s->IsPlaying()) s->Stop();
        return 0;
    });
}

int setVolumeSound(int n, float vol) {
    return OnBankSound(n, "setVolumeSound", [&](SOUNDBUFFER* s) {
        s->SetVolume(vol);
        return 0;
    });
}

int setPanSound(int n, float pan) {
    return OnBankSound(n, "setPanSound", [&](SOUNDBUFFER* s) {
        s->SetPan(pan);
        return 0;
    });
}

int createSound(int n, const char* varname, int len) {
    Fonction* f = function_in_execution;
    Variable* v = f && varname ? f->QuelleVar(varname) : nullptr;
    if (!v || v->type != VAR_STRING || !v->text) return -1;
    if (!BankNumberValid(n, "createSound")) return -1;
    const char* text = v->text;
    // Without a recorded length, the text and its terminator set the limit. For "abcd" that is 5,
    // so a len of 100 is cut to 5, and Fill then uploads 4 bytes, or two samples.
    int capacity = v->length > 0 ? v->length : (int)strlen(text) + 1;
    if (len > capacity) len = capacity;
    if (len < 0) len = 0;
    SOUNDBUFFER* s = NewSound(0);
    SetBankSound(n, s);
    // NewSound returns null when no slot is free; the entry is then left empty.
    if (s) s->Fill((int16_t*)text, len, 44100);
    return 0;
}

int loadOGG(const char* fname, int loop) {
    unsigned char* data = nullptr;
    int size = 0;
    char path[1024];
    int where = ResolveScriptFile("loadOGG", fname, &data, &size, path);
    if (where == FILE_MISSING) return FileNotFoundError("loadOGG", path);
    if (!TAGSOUND) return 0;
    if (where == FILE_INSIDE) OGG_PlayMem(data, size, loop);
    else OGG_Play(path, loop);
    PLAY_OGG = 1;
    return 0;
}

int stopOGG() {
    if (PLAY_OGG && TAGSOUND) OGG_Stop();
    // Cleared even when sound is off, so the flag cannot outlive the request to stop.
    PLAY_OGG = 0;
    return 0;
}

int volumeOGG(float v) {
    if (PLAY_OGG && TAGSOUND) OGG_SetVolume(v);
    return 0;
}

// Unlike killSound, this leaves the device open and TAGSOUND set, so a script can load sounds
// again without another initSound.
void ClearAllSounds() {
    if (!TAGSOUND) return;
    if (PLAY_OGG) {
        PLAY_OGG = 0;
        OGG_Stop();
    }
    freeAllSounds();
}
