/*
 * Plays, restarts and exports the scene's keyframe animation through shared globals. Replay stops
 * the play, returns to key 0, records the start placements and hands over to StartAnimationPlay,
 * which sets ANIM to 1. While the frame is drawn, AnimationUpdateButton reads FLAG_NEWOBJECT and,
 * at once or after a click, rebuilds the tracks or resets the animation. MovieCapture runs after
 * the frame is presented; SAVE_ANIM_DIRECTX_RENDERING is both its on switch and its frame counter,
 * and the export ends at the first frame where ANIM is no longer 1.
 */
#include "editor/replay.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/vertexbuffers.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "media/movie.h"
#include "mesh/object3d.h"
#include "platform/shell/clock.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

float SIN_FLAG_NEWOBJECT = 0.0f;

namespace {

// The hook may be unset; the panel update is then dropped and the animation state changes all the
// same.
void panelItem(int item, int value, int max) {
    if (SetAnimationPanelItem) SetAnimationPanelItem(item, value, max);
}

// The tracks for c frames, the position rows 3 and 4 up to c at 0.
void rebuildTracks(int c) {
    // Going through 0 empties the tracks before they are sized again, so c has to be the caller's
    // own copy of the frame count.
    ANIM_SetNbFrames(0);
    ANIM_SetNbFrames(c);
    Anim.nbFrames = c;
    panelItem(3, 0, c);
    panelItem(4, 0, c);
}

// One picture of the export: a PNG of the sequence or a JPEG 2000 frame of the container.
void capturePicture(int number) {
    // The pixels belong to this function, and image only borrows them until the free at the end.
    unsigned char* pixels = makeRenderingCapture(TRI_screen_x, TRI_screen_y);
    if (!pixels) return;
    IMAGE_DATAS image = {pixels, TRI_screen_x, TRI_screen_y, 0, 0};
    if (export_as_sequence) {
        char path[1100];
        std::snprintf(path, sizeof path, "%s%d.png", SAVE_ANIM_DIRECTX_RENDERING_str, number);
        QUICKSAVE_PNG(path, &image, 0);
    } else if (FILE_EXPORT_MOVIE) {
        WRITE_JPEG2000(FILE_EXPORT_MOVIE, &image, 25);
    }
    std::free(pixels);
}

}  // namespace

void TakeAnimationStartState() {
    ZOR& z = Scene;
    if (Anim.nbFrames <= 0) return;
    // Objects at or past ANIM_SLOTS get no start state, and an empty slot keeps its earlier entry.
    for (int i = 0; i < std::min(z.NbAddedObjects, ANIM_SLOTS); i++)
        if (CObject3D* o = z.AddedObjects[i]) {
            Anim.startPositionAdded[i] = o->Coo;
            Anim.startRotationAdded[i] = o->Rot;
        }
    for (int i = 0; i < std::min(z.NbWorldObjects, ANIM_SLOTS); i++)
        if (CObject3D* o = z.WorldObjects[i]) {
            Anim.startPosition[i] = o->Coo;
            Anim.startRotation[i] = o->Rot;
        }
}

void Replay() {
    ZOR& z = Scene;
    std::memset(z.AddedVisible, 1, SCENE_OBJECTS);
    std::memset(z.WorldVisible, 1, SCENE_OBJECTS);
    std::memset(z.AddedAnimated, 1, SCENE_OBJECTS);
    if (TAG_ANIM_EXECUTESCRIPT) {
        if (ChangePanelScriptOptions) ChangePanelScriptOptions(SCRIPT_CHECK_START);
        if (StopScriptAnim) StopScriptAnim(1);
    }
    ANIM_DT = 0;
    ANIM = 0;
    z.PlayState = 0;
    for (int item : {15, 3, 4}) panelItem(item, 0, -1);
    Anim.key = Anim.prevKey = 0;
    ANIM_GetKey(-1);
    FLAG_NEWOBJECT = 0;
    // Taken after ANIM_GetKey(-1) and before the script starts, so a script's first moves do not
    // enter the start state.
    TakeAnimationStartState();
    panelItem(15, 1, -1);
    StartAnimationPlay();
}

void StartAnimationPlay() {
    ZOR& z = Scene;
    for (int i = 0; i < std::min(z.NbAddedObjects, SCENE_OBJECTS); i++) {
        const CObject3D* o = z.AddedObjects[i];
        z.AddedVisible[i] = o && std::strcmp(o->Name, "TAG") == 0 ? 0 : 1;
        z.AddedAnimated[i] = 1;
    }
    for (int i = 0; i < std::min(z.NbWorldObjects, SCENE_OBJECTS); i++) z.WorldVisible[i] = 1;
    ANIM = 1;
    ANIM_DT = 0;
    LEVELEDIT_TIME_DT = 1.0f;
    for (int& s : z.AddedAnimationState) s = -666;
    if (TAG_ANIM_EXECUTESCRIPT && StartScriptAnim) StartScriptAnim();
    // Last, so that the time spent starting the script is not counted in the first frame.
    TimeInit();
}

void AnimationUpdateButton() {
    const int c = Anim.nbFrames;
    if (FLAG_NEWOBJECT == 999) {
        ANIM_Update_Whole = 1;
        FLAG_NEWOBJECT = 888;
    }
    // 999 becomes 888, a whole update: done at once with one frame, dropped with none, otherwise
    // left to the button. 666 shows the button for ANIM_StartAndReset; other values draw nothing.
    const bool whole = FLAG_NEWOBJECT == 888;
    if (whole && c == 1) {
        rebuildTracks(1);
        TakeAnimationStartState();
        ANIM_Update_Whole = 0;
        FLAG_NEWOBJECT = 0;
        return;
    }
    if (whole && c == 0) {
        ANIM_Update_Whole = 0;
        FLAG_NEWOBJECT = 0;
        return;
    }
    if (FLAG_NEWOBJECT != 666 && !whole) return;
    C3DAPIBASE& R = Render;
    const char* text = "Update Animation >";
    const float h = (float)Rfont.height;
    // The text is drawn at 0.35 scale and ends 10 pixels from the right edge: with RENDERX 1000
    // and an unscaled length of 400, x0 is 1000 - 140 - 10 = 850. The hover zone uses the unscaled
    // height, so it is taller than the text.
    const float x0 = (float)RENDERX - 0.35f * Rfont.LenString(text) - 10;
    const float y = (float)RENDERY - 10 - 0.35f * h;
    const bool over = x0 < (float)xMouse && xMouse < RENDERX && (float)(RENDERY - 10) - h < (float)yMouse &&
                      yMouse < RENDERY;
    // Pulses between 0.6 and 1.0.
    const float grey = 0.8f + 0.2f * std::sin(SIN_FLAG_NEWOBJECT);
    R.SetParams(6, 1);
    if (over)
        Rfont.AffString2(x0, y, text, 0.35f, 1, 0, 0);
    else
        Rfont.AffString2(x0, y, text, 0.35f, grey, grey, grey);
    R.SetParams(6, 0);
    SIN_FLAG_NEWOBJECT += 0.1f * LEVELEDIT_TIME_DT;
    if (!over || Bouton[0] != 1) return;
    // The click is used up here, so code later in the frame that reads Bouton does not act on it
    // too.
    Bouton[0] = 0;
    FLAG_NEWOBJECT = 1;
    if (whole) {
        rebuildTracks(c);
        FLAG_NEWOBJECT = 0;
        TakeAnimationStartState();
    } else {
        ANIM_StartAndReset();
    }
}

void MovieCapture() {
    const int n = SAVE_ANIM_DIRECTX_RENDERING;
    if (n <= 0) return;
    if (ANIM == 1) {
        // The first frame after the start is skipped.
        if (n > 1) capturePicture(n - 2);
        SAVE_ANIM_DIRECTX_RENDERING = n + 1;
        return;
    }
    // The frame that finds the play over is captured as well. If it arrives with n = 4, pictures 0
    // and 1 were taken at n = 2 and 3, this one is number 2, and the count is n - 1 = 3.
    capturePicture(n - 2);
    SAVE_ANIM_DIRECTX_RENDERING = 0;
    if (!export_as_sequence && FILE_EXPORT_MOVIE) {
        const int32_t count = n - 1;
        const unsigned char le[4] = {(unsigned char)count, (unsigned char)(count >> 8), (unsigned char)(count >> 16),
                                     (unsigned char)(count >> 24)};
        // The picture count is known only now, so it is written back into the container's header
        // at byte 5, low byte first.
        std::fseek(FILE_EXPORT_MOVIE, 5, SEEK_SET);
        std::fwrite(le, 1, 4, FILE_EXPORT_MOVIE);
        std::fclose(FILE_EXPORT_MOVIE);
        FILE_EXPORT_MOVIE = nullptr;
    }
}

unsigned char* makeRenderingCapture(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    IMAGE_DATAS window = {};
    if (!Render.GetScreenRAW(&window)) return nullptr;
    // The view cannot exceed the window picture, which keeps the row copies inside window.data.
    const int w = std::min(std::max(RENDERX, 1), window.X), h = std::min(std::max(RENDERY, 1), window.Y);
    unsigned char* view = (unsigned char*)std::malloc((size_t)w * h * 4);
    unsigned char* out = (unsigned char*)std::malloc((size_t)width * height * 4);
    if (view && out) {
        // Rows are packed one by one because the window is wider than the view when a side panel
        // shows: at 1200 and 900 pixels, row y moves from byte y * 4800 to y * 3600.
        for (int y = 0; y < h; y++)
            std::memcpy(view + (size_t)y * w * 4, window.data + (size_t)y * window.X * 4, (size_t)w * 4);
        if (!ResampleBilinear(view, w, h, out, width, height)) {
            std::free(out);
            out = nullptr;
        }
    } else {
        std::free(out);
        out = nullptr;
    }
    std::free(view);
    std::free(window.data);
    return out;
}
