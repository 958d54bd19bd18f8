// Positioned sounds and the one-shot preview.
#include "media/sound3d.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "media/soundbank.h"
#include "media/wav.h"
#include "mesh/vecops.h"
#include "script/runtime_error.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <sched.h>
#include <unistd.h>

std::deque<dynamicSound3D> Sounds3D;

namespace {

bool fills(int num) { return num >= 0 && num < SOUND_BANK && Sound[num] != nullptr; }

}  // namespace

// An unfilled or out-of-range entry is ignored silently; set3DSound makes its own checks first so
// that it can report them.
void Add3DSound(int num, CVector pos, float vol) {
    if (!TAGSOUND || !fills(num)) return;
    // A looping sound placed every frame adds an entry a frame: the oldest go first.
    if ((int)Sounds3D.size() >= SOUNDS3D_MAX) Sounds3D.pop_front();
    Sounds3D.push_back({num, vol, pos});
}

int set3DSound(int num, CVector pos, float vol) {
    if (!TAGSOUND) return 0;
    if (!BankNumberValid(num, "set3DSound")) return -1;
    if (!Sound[num]) return ScriptRuntimeError("set3DSound", "Parameters not initialized.");
    Add3DSound(num, pos, vol);
    return 0;
}

// Halfway through the fade, at distance 32 with scale 1, the result is (16 - 32) / 32 + 1 = 0.5.
float volumSound3D(float d, float scale) {
    if (d < 16.0f * scale) return 1.0f;
    if (d > 48.0f * scale) return 0.0f;
    return (16.0f * scale - d) / (32.0f * scale) + 1.0f;
}

float panSound3D(CVector pos, CVector listener, CVector) {
    const CVector w = vsub(pos, listener);
    // Only the rotation part of MVIEW is applied, because w is already relative to the listener.
    CVector v = vmake(w.x * MVIEW.m[0][0] + w.y * MVIEW.m[1][0] + w.z * MVIEW.m[2][0],
                      w.x * MVIEW.m[0][1] + w.y * MVIEW.m[1][1] + w.z * MVIEW.m[2][1],
                      w.x * MVIEW.m[0][2] + w.y * MVIEW.m[1][2] + w.z * MVIEW.m[2][2]);
    const float n = v.Norme();
    // A sound exactly at the listener has no direction, so x is 0 and the pan is centred. The cube
    // keeps sounds near the middle: x = 0.5 gives about 0.53, and x = 1 gives 0.75.
    const float x = n > 0.0f ? v.x / n : 0.0f;
    return 0.25f * x * x * x + 0.5f;
}

// The first pass prunes the list and finds the nearest entry for each bank sound; the second
// applies the results. This way several positions of one sound do not overwrite each other's gain
// and pan.
void Process3DSounds() {
    if (!TAGSOUND) return;
    float nearest[SOUND_BANK], gain[SOUND_BANK], pan[SOUND_BANK];
    std::fill(nearest, nearest + SOUND_BANK, 10000.0f);
    for (auto it = Sounds3D.begin(); it != Sounds3D.end();) {
        // The fills test must come first, since it guards the index and the pointer that IsPlaying
        // is called on.
        if (!fills(it->num) || !Sound[it->num]->IsPlaying()) {
            it = Sounds3D.erase(it);
            continue;
        }
        const float d = vsub(it->pos, Camera).Norme();
        if (d < nearest[it->num]) {
            nearest[it->num] = d;
            pan[it->num] = panSound3D(it->pos, Camera, Camera);
            // The floor of 0.05 keeps a sound faintly audible between 48 and 64 units. At distance
            // 32 with volume 0.8 the gain is 0.4.
            gain[it->num] = std::min(1.0f, std::max(0.05f, volumSound3D(d, 1.0f) * it->volume));
        }
        ++it;
    }
    // The starting distance of 10000 fails this test, so gain and pan are read only where the
    // first pass set them. Sounds farther away keep their last values.
    for (int n = 0; n < SOUND_BANK; n++)
        if (nearest[n] < 64.0f && Sound[n]) {
            Sound[n]->SetVolume(gain[n]);
            Sound[n]->SetPan(pan[n]);
        }
}

void Reset3DSounds() { Sounds3D.clear(); }

void PlaySoundOnTheFly(const char* name, const std::function<bool()>& stop) {
    // Remembers whether sound was off on entry, so that the end closes only what this call opened
    // and leaves a script's running sound alone.
    const bool opened = !TAGSOUND;
    if (opened && InitSound()) TAGSOUND = 1;
    SOUNDBUFFER* s = nullptr;
    if (TAGSOUND) {
        unsigned char* data = nullptr;
        int size = 0;
        char path[1024];
        const int where = ResolveScriptFile(nullptr, name ? name : "", &data, &size, path);
        if (where == FILE_INSIDE) s = LoadSndMem(data, size);
        else if (where == FILE_IN_FOLDER) s = LoadSnd(path);
    }
    if (!s) {
        POK_INFO("Sound file does not exist.");
    } else {
        s->Play(0);
        while (s->IsPlaying() && !(stop && stop())) usleep(1000);
        s->Stop();
        FreeSound(s);
    }
    if (opened && TAGSOUND) {
        DeInitSound();
        TAGSOUND = 0;
    }
}
