// The triangle-animation export and what the three animation exports share: the sampling of the
// keyframe tracks, the placement of camera and objects, the average texture colours, the
// conversion of the scene's faces and the depth sort.
#include "media/animexport.h"
#include "media/animplace.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// ------------------------------------------------------------------------------ shared

AnimExportStats ANIM_EXPORT_STATS;

void AverageTextureColours(CRGBA colours[TRI_COLOUR_SLOTS]) {
    for (int s = 0; s < TRI_COLOUR_SLOTS; s++) {
        // Grey is set first, so a slot skipped by the test below keeps it.
        colours[s].Init(0.5f, 0.5f, 0.5f);
        const InfoTexture& t = Scene.Textures[s];
        if (t.used != 1 || !t.pixels || t.width <= 0 || t.height <= 0) continue;
        // Widened before multiplying, so a large texture cannot overflow an int. Pixels are four
        // bytes apart and the fourth byte is not read; the sums are doubles so that many small
        // terms do not lose precision.
        const size_t n = (size_t)t.width * (size_t)t.height;
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < n; i++)
            for (int c = 0; c < 3; c++) sum[c] += t.pixels[4 * i + c] * (1.0 / 255.0);
        colours[s].Init((float)(sum[0] / (double)n), (float)(sum[1] / (double)n), (float)(sum[2] / (double)n));
    }
}

void SortTriangles(triangle* list, int n, bool farthestFirst) {
    // Stable, so equal keys keep the order the faces were converted in.
    if (farthestFirst)
        std::stable_sort(list, list + n, [](const triangle& a, const triangle& b) { return a.depth > b.depth; });
    else
        std::stable_sort(list, list + n, [](const triangle& a, const triangle& b) { return a.depth < b.depth; });
}

AnimClock AnimClockAt(float dt) {
    AnimClock c;
    const int nb = Anim.nbFrames;
    c.t = dt - std::trunc(dt);
    c.i0 = nb > 0 ? (int)std::trunc(dt) % nb : 0;
    c.i1 = nb > 0 ? (c.i0 + 1) % nb : 0;
    return c;
}

// The camera track stands for the whole record here; object tracks are tested one by one where
// they are used.
bool AnimHasTracks() { return Anim.active == 1 && Anim.cameraKeys != nullptr; }

namespace {

CVector lerp(const CVector* keys, const AnimClock& c) {
    return vadd(keys[c.i0], vscale(vsub(keys[c.i1], keys[c.i0]), c.t));
}

// Euler angles in degrees: from the last key on to the first, where the animation loops, each
// angle of the first key is taken as its turn nearest the last key's, so that a turn goes on
// through its last key (a turn in keys of 0 to 324 degrees ran 324 degrees back to 0 in its last
// interval, repeating earlier frames backwards).
CVector lerpAngles(const CVector* keys, const AnimClock& c) {
    // The second key is the lower one just in the looping interval. Elsewhere the angles are taken
    // as written, so keys of 0 and 720 still make two full turns.
    if (c.i1 >= c.i0) return lerp(keys, c);
    const CVector a = keys[c.i0];
    CVector b = keys[c.i1];
    // From 324 to 0 the quotient is 0.9, rounded to 1, so the first key counts as 360 and the last
    // interval turns 36 degrees onward. The indexing relies on x, y and z lying one after another
    // in CVector.
    for (int k = 0; k < 3; k++) (&b.x)[k] += 360.0f * std::round(((&a.x)[k] - (&b.x)[k]) / 360.0f);
    return vadd(a, vscale(vsub(b, a), c.t));
}

// Identity, the rotation by the Euler angles (degrees), then the position.
CMatrix placement(const CObject3D* o) {
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    return M;
}

bool isTag(const CObject3D* o) { return std::strcmp(o->Name, "TAG") == 0; }

}  // namespace

void AnimPlaceCamera(const AnimClock& c) {
    // Just the camera track is tested: the target, offset and zoom tracks must exist whenever it
    // does, with a key for both indices of the clock.
    if (!TAG_ANIM_CAMERA || !Anim.cameraKeys) return;
    Camera = lerp(Anim.cameraKeys, c);
    Target = lerp(Anim.targetKeys, c);
    Decalage = lerp(Anim.decalKeys, c);
    Scene.ViewDistance = Anim.zoomKeys[c.i0] + (Anim.zoomKeys[c.i1] - Anim.zoomKeys[c.i0]) * c.t;
}

void AnimSetView(int width, int height) {
    Render.SetViewport(0, 0, width, height);
    Render.SetProjection();
    MVIEW.Id();
    // View is given a direction, hence the subtraction. Camera and Target are read as they stand,
    // so AnimPlaceCamera has to run before this function for a sampled view.
    MVIEW.View(Camera, vsub(Target, Camera), 0.0f);
    Render.LoadViewMatrix(MVIEW);
}

void AnimRestoreView() {
    Render.SetViewport(0, 0, Render.GetWidth(), Render.GetHeight());
    Render.SetProjection();
}

void AnimPlaceWorld(int i, const AnimClock& c) {
    CObject3D* o = Scene.WorldObjects[i];
    // An object lacking either track keeps the placement it has.
    if (!o || !Anim.positionKeys[i] || !Anim.rotationKeys[i]) return;
    o->Coo = lerp(Anim.positionKeys[i], c);
    o->Rot = lerpAngles(Anim.rotationKeys[i], c);
}

void AnimPlaceAdded(int i, const AnimClock& c) {
    CObject3D* o = Scene.AddedObjects[i];
    if (!o || !Anim.positionAddedKeys[i] || !Anim.rotationAddedKeys[i] || !Anim.quaternionAddedKeys[i]) return;
    o->Coo = lerp(Anim.positionAddedKeys[i], c);
    o->Rot = lerpAngles(Anim.rotationAddedKeys[i], c);
    CQuaternion q;
    q.Slerp(&Anim.quaternionAddedKeys[i][c.i0], &Anim.quaternionAddedKeys[i][c.i1], c.t);
    CMatrix R, Q, T;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    Q.Id();
    Q.Mq(q);
    T.Id();
    T.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    // The rotation is kept apart from the full matrix, so the position enters MatrixObj alone.
    // Mode 512 then makes AnimConvertFaces use this matrix when stored is set; otherwise it would
    // rebuild one from the Euler angles and lose the quaternion.
    o->Rare->MatrixObj2 = R * Q;
    o->MatrixObj = o->Rare->MatrixObj2 * T;
    o->Mode = 512;
}

bool AnimAddedSwitch(int i) { return Scene.AddedAnimated && Scene.AddedAnimated[i]; }
bool AnimWorldSwitch(int i) { return Scene.WorldAnimated && Scene.WorldAnimated[i]; }

int AnimConvertFaces(triangle* list, const CRGBA* colours, bool stored, int* dropped) {
    int n = 0;
    *dropped = 0;
    auto object = [&](CObject3D* o, float side) {
        for (int f = 0; f < o->nFaces; f++) {
            // Room for the two pieces of a cut face; later faces are dropped, counted.
            if (n + 2 > TRI_LIST_SIZE) {
                *dropped += o->nFaces - f;
                // Leaves the lambda, not the conversion: each later object comes in, finds no room
                // and adds its whole face count. Since two places are required, a list of 524287
                // entries already counts as full.
                return;
            }
            const CFace& F = o->Faces[f];
            // UpTri stores 0 to 2 triangles and n moves by that number, so places of a culled face
            // are reused by the next one.
            n += UpTri(&list[n], &list[n + 1], &F, colours, side, vmake(0, 0, 1), o->Vertices[F.v0].Map,
                       o->Vertices[F.v1].Map, o->Vertices[F.v2].Map, F.nT);
        }
    };
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        CObject3D* o = Scene.WorldObjects[i];
        if (!o) continue;
        // UpTri reads the world matrix from the device, so it must be loaded before the object's
        // faces are converted.
        Render.LoadWorldMatrix(placement(o));
        object(o, o->Status == 0 ? 1.0f : -1.0f);
    }
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        if (!o || isTag(o)) continue;
        // The export without tracks passes stored as false, so a matrix left by an earlier
        // placement is ignored and the current position and angles count.
        Render.LoadWorldMatrix(stored && o->Mode == 512 ? o->MatrixObj : placement(o));
        object(o, 1.0f);
    }
    return n;
}

triangle* AnimTriangleList() {
    // One block for the life of the process: frames allocate nothing.
    static std::unique_ptr<triangle[]> list(new triangle[TRI_LIST_SIZE]);
    // The block stays owned by this function, so callers must not free it. Each call returns the
    // same memory, and the next frame overwrites the last.
    return list.get();
}

bool AnimCheckSize(int width, int height) {
    if (width >= 1 && width <= 16384 && height >= 1 && height <= 16384) return true;
    char text[160];
    std::snprintf(text, sizeof text, "Export size %d x %d is outside 1 to 16384 pixels.", width, height);
    POK_INFO(text);
    return false;
}

// ------------------------------------------------------------------------------ tri

namespace {

void put32(FILE* f, int32_t v) {
    const uint32_t u = (uint32_t)v;
    // Bytes are taken by shifts, low byte first, so the file is the same whatever the byte order
    // of the machine.
    const uint8_t b[4] = {(uint8_t)u, (uint8_t)(u >> 8), (uint8_t)(u >> 16), (uint8_t)(u >> 24)};
    std::fwrite(b, 1, 4, f);
}

// Truncated toward zero; values past the int range saturate rather than overflow.
int32_t trunc32(float v) {
    // Only NaN differs from itself, and it becomes 0. The bound below is the largest float under
    // 2^31; the next one up would no longer fit the cast.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return (int32_t)v;
}

void writeFrame(FILE* f, const triangle* list, int n) {
    // The four bytes are the three letters and the string's closing zero. With the count, a frame
    // takes 8 bytes plus 40 for each triangle: 408 for ten.
    std::fwrite("FRM", 1, 4, f);
    put32(f, n);
    uint8_t record[TRI_RECORD_BYTES];
    for (int i = 0; i < n; i++) {
        TriRecordBytes(list[i], record);
        std::fwrite(record, 1, TRI_RECORD_BYTES, f);
    }
}

}  // namespace

void TriRecordBytes(const triangle& t, uint8_t out[TRI_RECORD_BYTES]) {
    // Keeps the low 16 bits, so a corner outside the 16-bit range wraps instead of saturating.
    auto at16 = [&](int o, int32_t v) {
        out[o] = (uint8_t)v;
        out[o + 1] = (uint8_t)(v >> 8);
    };
    auto at32 = [&](int o, int32_t v) {
        for (int k = 0; k < 4; k++) out[o + k] = (uint8_t)((uint32_t)v >> (8 * k));
    };
    // The record is packed without padding: corners in bytes 0 to 11, colour in 12 to 14, mapping
    // in 15 to 38 and the texture slot in 39. The second corner's u value, for instance, starts at
    // 15 + 8 = 23.
    for (int k = 0; k < 3; k++) {
        at16(4 * k, trunc32(t.corners[k][0]));
        at16(4 * k + 2, trunc32(t.corners[k][1]));
    }
    out[12] = (uint8_t)trunc32(t.colour.r * 255.0f);
    out[13] = (uint8_t)trunc32(t.colour.g * 255.0f);
    out[14] = (uint8_t)trunc32(t.colour.b * 255.0f);
    for (int k = 0; k < 3; k++) {
        at32(15 + 8 * k, trunc32(t.mapping[k][0] * 256.0f));
        at32(19 + 8 * k, trunc32(t.mapping[k][1] * 256.0f));
    }
    out[39] = (uint8_t)(t.texture & 255);
}

void AnimReportDropped(int dropped) {
    if (dropped <= 0) return;
    char text[160];
    std::snprintf(text, sizeof text, "A frame holds more than %d triangles: %d faces left out.", TRI_LIST_SIZE,
                  dropped);
    POK_INFO(text);
}

bool ANIM_ExportPretADrawing(const char* path, int width, int height) {
    if (!AnimCheckSize(width, height)) return false;
    const float step = std::max((float)Anim.speed * 0.0005f, 0.05f);
    // Speed 200 gives a step of 0.1 and, from 3.33 cut down, 3 frames a key. Speed 800 gives a
    // step of 0.4 and a quotient of 0.83, which the lower bound lifts to 1 so that the export
    // still has frames.
    const int sub = std::max(1, (int)((1.0f / 3.0f) / step));
    std::unique_ptr<CRGBA[]> colours(new CRGBA[TRI_COLOUR_SLOTS]);
    AverageTextureColours(colours.get());
    triangle* list = AnimTriangleList();
    // Starts at the first key wherever the animation stood. The time is not put back after the
    // export.
    ANIM_DT = 0.0f;
    int dropped = 0;
    ANIM_EXPORT_STATS = AnimExportStats();
    return ExportSave(path, "triangle animation", [&](FILE* f) {
        std::fwrite("TRI", 1, 4, f);
        std::fwrite("HDR", 1, 4, f);
        if (!AnimHasTracks()) {
            put32(f, 1);
            put32(f, width);
            put32(f, height);
            AnimSetView(width, height);
            // Without tracks the scene is written once as it stands: no object is placed and the
            // current camera is used.
            const int n = AnimConvertFaces(list, colours.get(), false, &dropped);
            SortTriangles(list, n, false);
            writeFrame(f, list, n);
            ANIM_EXPORT_STATS.frames = 1;
            ANIM_EXPORT_STATS.triangles = n;
            AnimRestoreView();
            AnimReportDropped(dropped);
            return true;
        }
        if (TAG_ANIM_EXECUTESCRIPT) StartScriptAnim();
        // A provisional count, eight bytes into the file after the two four-byte tags. It is
        // overwritten at the end, so its place and width must not change.
        put32(f, Anim.nbFrames * sub);
        put32(f, width);
        put32(f, height);
        int written = 0, worst = 0;
        // The frame count is read again on each pass because the script may alter it.
        for (int k = 0; k < Anim.nbFrames * sub; k++) {
            // The script runs before the clock is read, so its changes already show in this frame.
            // Camera, view and objects follow in that order, and all must be set before the faces
            // are converted.
            if (TAG_ANIM_EXECUTESCRIPT) PlayScriptAnim();
            const AnimClock c = AnimClockAt(ANIM_DT);
            AnimPlaceCamera(c);
            AnimSetView(width, height);
            for (int i = 0; i < Scene.NbWorldObjects; i++) AnimPlaceWorld(i, c);
            for (int i = 0; i < Scene.NbAddedObjects; i++)
                if (AnimAddedSwitch(i)) AnimPlaceAdded(i, c);
            const int n = AnimConvertFaces(list, colours.get(), true, &dropped);
            // AnimConvertFaces restarts dropped at zero for each frame. The largest value is kept,
            // so one message at the end replaces one a frame.
            worst = std::max(worst, dropped);
            SortTriangles(list, n, false);
            writeFrame(f, list, n);
            written++;
            ANIM_EXPORT_STATS.frames = written;
            ANIM_EXPORT_STATS.triangles += n;
            ANIM_DT += 3.0f * step;
            // At speed 200 the step is 0.1 and this gives 30 / 20 = 1.5. Where the step's lower
            // bound holds, the value grows: speed 50 gives 15 / 5 = 3. A speed of zero or less
            // takes 1 and avoids the division.
            LEVELEDIT_TIME_DT = Anim.speed > 0 ? (300.0f * step) / ((float)Anim.speed * 0.1f) : 1.0f;
            AnimRestoreView();
        }
        if (TAG_ANIM_EXECUTESCRIPT) StopScriptAnim(0);
        AnimReportDropped(worst);
        // A script may change the frame count while it runs: the header tells what was written.
        if (std::fseek(f, 8, SEEK_SET) != 0) return false;
        put32(f, written);
        return std::fseek(f, 0, SEEK_END) == 0;
    });
}

void MediaIoHooks() {
    // The front end reaches the writers through these pointers, so they must be set before an
    // export is asked for.
    EXPORT_TRI = ANIM_ExportPretADrawing;
    EXPORT_SWF = ANIM_ExportPretADrawingSWF;
}
