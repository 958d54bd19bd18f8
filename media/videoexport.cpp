// The video export: every exported frame of the scene's animation raytraced, into one video pack
// ("PACK", an int32 frame count, length-prefixed JPEG 2000 frames) or numbered PNG files.
#include "media/animexport.h"
#include "media/animplace.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int toggle_supersampling = 0;

bool ANIM_ExportVIDEO(const char* path, int width, int height, int separate) {
    // The size is checked before any scene or timing state changes, so a refused size leaves
    // everything as it was.
    if (!AnimCheckSize(width, height)) return false;
    // Slow animations get in-between frames: a speed of 100 or less gives 5 exported frames per
    // animation frame, 200 gives 2 (0.5 / 0.2 = 2.5, cut) and 500 or more gives 1.
    const int sub = std::max(1, (int)(0.5f / std::max((float)Anim.speed * 0.001f, 0.1f)));
    const float step = 1.0f / (float)sub;
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        if (!o) continue;
        if (Scene.AddedVisible) Scene.AddedVisible[i] = std::strcmp(o->Name, "TAG") == 0 ? 0 : 1;
        if (Scene.AddedAnimated) Scene.AddedAnimated[i] = 1;
    }
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldVisible) Scene.WorldVisible[i] = 1;
    Scene.resetClones();
    ANIM = 1;
    ANIM_DT = 0.0f;
    LEVELEDIT_TIME_DT = 1.0f;
    const bool tracks = AnimHasTracks();
    if (tracks && TAG_ANIM_EXECUTESCRIPT) StartScriptAnim();
    TimeInit();

    // A scene without tracks renders its current view once.
    auto frameCount = [&]() { return tracks ? Anim.nbFrames * sub : 1; };
    // This total is taken once, while the loop below calls frameCount() again before each frame,
    // so a script that changes Anim.nbFrames moves the end of the export.
    nb_jpeg2000_total_sequences = frameCount();
    int written = 0;
    auto frames = [&](FILE* f) {
        for (int k = 0; k < frameCount(); k++) {
            if (tracks && TAG_ANIM_EXECUTESCRIPT) {
                // Speed 200 with a step of 0.5 gives 50 / 20 = 2.5. A speed of 0 or below takes 1
                // instead of dividing by zero.
                LEVELEDIT_TIME_DT = Anim.speed > 0 ? (100.0f * step) / ((float)Anim.speed * 0.1f) : 1.0f;
                PlayScriptAnim();
            }
            const AnimClock c = AnimClockAt(ANIM_DT);
            if (tracks) AnimPlaceCamera(c);
            AnimSetView(width, height);
            if (tracks) {
                // Objects held by physics are not placed from their tracks and stay where they
                // are.
                for (int i = 0; i < Scene.NbWorldObjects; i++) {
                    const CObject3D* o = Scene.WorldObjects[i];
                    if (o && !o->Rare->InPhysics && AnimWorldSwitch(i)) AnimPlaceWorld(i, c);
                }
                for (int i = 0; i < Scene.NbAddedObjects; i++) {
                    const CObject3D* o = Scene.AddedObjects[i];
                    if (o && !o->Rare->InPhysics && AnimAddedSwitch(i)) AnimPlaceAdded(i, c);
                }
            }
            // Restored ahead of the early return below, so a failed frame does not leave the
            // export view set.
            AnimRestoreView();
            const bool ok = f ? function_raytracing_rendering_jpeg2000(f, toggle_supersampling, k)
                              : function_raytracing_rendering_jpeg2000(path, toggle_supersampling, k);
            if (!ok) return false;
            written++;
            ANIM_DT += step;
        }
        return true;
    };
    bool done;
    if (separate == 0) {
        done = ExportSave(path, "video pack", [&](FILE* f) {
            const int32_t zero = 0;
            // Five bytes, the terminating zero included: the count therefore stands at offset 5
            // and the first frame at offset 9.
            std::fwrite("PACK", 1, 5, f);
            std::fwrite(&zero, 4, 1, f);
            if (!frames(f)) return false;
            // The header tells the frames written, whatever a script did to the frame count.
            const uint8_t count[4] = {(uint8_t)written, (uint8_t)(written >> 8), (uint8_t)(written >> 16),
                                      (uint8_t)(written >> 24)};
            // Seeks back to the count, stored low byte first (300 is 2C 01 00 00), then returns to
            // the end of the file.
            return std::fseek(f, 5, SEEK_SET) == 0 && std::fwrite(count, 1, 4, f) == 4 && std::fseek(f, 0, SEEK_END) == 0;
        });
    } else {
        done = frames(nullptr);
        if (!done) POK_INFO("A frame of the video export could not be written.");
    }
    // Reached after a failed frame too, so a started script is stopped either way.
    if (tracks && TAG_ANIM_EXECUTESCRIPT) StopScriptAnim(0);
    ANIM_EXPORT_STATS.frames = written;
    ANIM_EXPORT_STATS.triangles = 0;
    return done;
}
