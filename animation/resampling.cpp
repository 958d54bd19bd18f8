// Rebuilding every keyframe track with a new number of frames: corner-cutting smoothing (open
// and looped), linearising by the objects' speed, and repeating with a return to the first frame.
// Each tool fills new arrays for all 8,192 slots (the used ones), releases the old ones, sets
// nbFrames (not frame) and confirms with a tooltip. Frame tags are not moved.
#include "animation/keyframes.h"

#include "core/editorhooks.h"
#include "core/messages.h"
#include "core/vector.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The largest frame count a rebuilt animation may have (the frame tags cover 8,192 frames).
constexpr int MAX_RESAMPLED = ANIM_SLOTS - 1;

// The weights are applied as given, without normalising, so the caller must pass pairs that add up
// to 1 or nearly so, such as 0.75 with 0.25 or 0.666 with 0.333.
CVector Mix(const CVector& a, float wa, const CVector& b, float wb) {
    return vmake(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}
CVector Lerp(const CVector& a, const CVector& b, float t) {
    return vmake(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// The record's old track pointers, and new ones of `entries` (zeroed) installed in it.
struct Rebuild {
    anim_class& a;
    std::unique_ptr<anim_class> old{new anim_class()};  // 860 KB: not on the stack
    // The old pointers have to be moved out before the allocation, which installs new arrays in
    // the same record. Build this only after every refusal test: from here on the record holds
    // zeroed tracks that the tool must fill.
    explicit Rebuild(anim_class& record, int entries) : a(record) {
        ANIM_MoveTracks(old.get(), &a);
        ANIM_AllocateTracks(&a, entries);
    }
    // Runs when the tool returns, after its last read of the old tracks. Pointers taken from `old`
    // must not outlive the Rebuild.
    ~Rebuild() { ANIM_ReleaseTracks(old.get()); }
};

// cameraKeys is the only track pointer tested and stands for all of them. nbFrames is the index of
// the last frame, so 0 means one frame and is accepted.
bool Ready(const anim_class& a) { return a.active && a.cameraKeys && a.nbFrames >= 0; }

// Corner cutting of a camera track: the last pair blends frame c - 1 with frame 0.
template <class T>
void SmoothCamera(T* dst, const T* src, int c, T (*mix)(const T&, float, const T&, float)) {
    // Frame 0 is kept and each of the c pairs yields two samples, filling entries 0 to 2c. With c
    // = 2, src[0] = 0 and src[1] = 8 the result is 0, 2, 6, 6, 2; src[c] is not read.
    dst[0] = src[0];
    for (int f = 0; f < c; f++) {
        int g = (f + 1) % c;
        dst[2 * f + 1] = mix(src[f], 0.75f, src[g], 0.25f);
        dst[2 * f + 2] = mix(src[f], 0.25f, src[g], 0.75f);
    }
}

// The floats come by reference to match the function pointer type of SmoothCamera and
// LinearSamples, which has one form for float and vector tracks.
float MixF(const float& a, float wa, const float& b, float wb) { return a * wa + b * wb; }
CVector MixV(const CVector& a, float wa, const CVector& b, float wb) { return Mix(a, wa, b, wb); }

void SmoothAllCamera(anim_class& a, const anim_class& o, int c) {
    SmoothCamera(a.cameraKeys, o.cameraKeys, c, MixV);
    SmoothCamera(a.targetKeys, o.targetKeys, c, MixV);
    SmoothCamera(a.decalKeys, o.decalKeys, c, MixV);
    SmoothCamera(a.zoomKeys, o.zoomKeys, c, MixF);
}

// One quadratic Bezier sample: P0 at k = 0, else with t stepped from 0 and 1 - t from 1.
template <class T>
T Bezier(const T& p0, const T& p1, const T& p2, int n, int k, T (*mix3)(const T&, float, const T&, float, const T&, float)) {
    if (k == 0) return p0;
    // Dividing by n + 1 makes k = n stop one step short of p2, which the next segment supplies as
    // its own first point. With n = 1 the samples are p0 and t = 0.5, weighted 0.25, 0.5 and 0.25.
    float step = 1.0f / (float)(n + 1), t = 0, u = 1;
    for (int i = 0; i < k; i++) {
        t += step;
        u -= step;
    }
    return mix3(p0, u * u, p1, 2 * t * u, p2, t * t);
}

CVector Mix3V(const CVector& a, float wa, const CVector& b, float wb, const CVector& c, float wc) {
    return vmake(a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc, a.z * wa + b.z * wb + c.z * wc);
}
float Mix3F(const float& a, float wa, const float& b, float wb, const float& c, float wc) {
    return a * wa + b * wb + c * wc;
}

// The samples of frame f of a track in the linearising tool, from index `at` on.
template <class T>
void LinearSamples(T* dst, const T* src, int f, int s, int at, T (*mix)(const T&, float, const T&, float),
                   T (*mix3)(const T&, float, const T&, float, const T&, float)) {
    // The curve runs from one third along the pair f - 1, f to one third along the pair f, f + 1,
    // pulled towards C at two thirds of the first pair. B has the same weights as the A of frame f
    // + 1, so consecutive segments join. Both neighbours of f must exist, hence the caller's range
    // of 1 to c - 1.
    T A = mix(src[f - 1], 0.666f, src[f], 0.333f);
    T C = mix(src[f], 0.666f, src[f - 1], 0.333f);
    T B = mix(src[f], 0.666f, src[f + 1], 0.333f);
    for (int k = 0; k <= s; k++) dst[at + k] = Bezier(A, C, B, s, k, mix3);
}

template <class T>
void Hold(T* dst, const T* src, int f, int s, int at) {
    // Writes the same s + 1 entries as LinearSamples, so that held tracks stay in step with the
    // blended ones.
    for (int k = 0; k <= s; k++) dst[at + k] = src[f];
}

}  // namespace

CVector BezierCalc(const CVector& p0, const CVector& p1, const CVector& p2, int n, int k) {
    return Bezier(p0, p1, p2, n, k, Mix3V);
}

float BezierCalcFloat(float p0, float p1, float p2, int n, int k) { return Bezier(p0, p1, p2, n, k, Mix3F); }

void ANIM_SmoothAll() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    const int c = a.nbFrames;
    // All refusals come before the Rebuild, which already replaces the tracks. The new last frame
    // is 2c, so c may be at most 4,095.
    if (!Ready(a) || c < 1 || 2 * c > MAX_RESAMPLED) return;
    Rebuild r(a, 2 * c + 1);
    const anim_class& o = *r.old;
    SmoothAllCamera(a, o, c);
    for (int i = 0; i < z.NbWorldObjects; i++) {
        a.positionKeys[i][0] = o.positionKeys[i][0];
        a.rotationKeys[i][0] = o.rotationKeys[i][0];
        a.poseKeys[i][0] = o.poseKeys[i][0];
        for (int f = 0; f < c; f++) {
            // Objects run on to frame c instead of wrapping to frame 0 as the camera does. Values
            // 0, 4, 8 with c = 2 become 0, 1, 3, 5, 7: the first frame is kept, the last one only
            // approached.
            a.positionKeys[i][2 * f + 1] = Mix(o.positionKeys[i][f], 0.75f, o.positionKeys[i][f + 1], 0.25f);
            a.positionKeys[i][2 * f + 2] = Mix(o.positionKeys[i][f], 0.25f, o.positionKeys[i][f + 1], 0.75f);
            a.rotationKeys[i][2 * f + 1] = Mix(o.rotationKeys[i][f], 0.75f, o.rotationKeys[i][f + 1], 0.25f);
            a.rotationKeys[i][2 * f + 2] = Mix(o.rotationKeys[i][f], 0.25f, o.rotationKeys[i][f + 1], 0.75f);
            // Poses are not blended: both samples of a pair repeat the pose of its first frame.
            a.poseKeys[i][2 * f + 1] = a.poseKeys[i][2 * f + 2] = o.poseKeys[i][f];
        }
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        a.positionAddedKeys[i][0] = o.positionAddedKeys[i][0];
        a.rotationAddedKeys[i][0] = o.rotationAddedKeys[i][0];
        a.quaternionAddedKeys[i][0] = o.quaternionAddedKeys[i][0];
        a.morphKeys[i][0] = o.morphKeys[i][0];
        for (int f = 0; f < c; f++) {
            a.positionAddedKeys[i][2 * f + 1] = Mix(o.positionAddedKeys[i][f], 0.75f, o.positionAddedKeys[i][f + 1], 0.25f);
            a.positionAddedKeys[i][2 * f + 2] = Mix(o.positionAddedKeys[i][f], 0.25f, o.positionAddedKeys[i][f + 1], 0.75f);
            a.rotationAddedKeys[i][2 * f + 1] = Mix(o.rotationAddedKeys[i][f], 0.75f, o.rotationAddedKeys[i][f + 1], 0.25f);
            a.rotationAddedKeys[i][2 * f + 2] = Mix(o.rotationAddedKeys[i][f], 0.25f, o.rotationAddedKeys[i][f + 1], 0.75f);
            // Slerp keeps a unit quaternion at unit length, which a component-wise Mix would not.
            // Its parameter is the weight of the second key, 0.25 and then 0.75 as for the
            // positions.
            a.quaternionAddedKeys[i][2 * f + 1].Slerp(&o.quaternionAddedKeys[i][f], &o.quaternionAddedKeys[i][f + 1], 0.25f);
            a.quaternionAddedKeys[i][2 * f + 2].Slerp(&o.quaternionAddedKeys[i][f], &o.quaternionAddedKeys[i][f + 1], 0.75f);
            a.morphKeys[i][2 * f + 1] = a.morphKeys[i][2 * f + 2] = o.morphKeys[i][f];
        }
    }
    a.nbFrames = 2 * c;
    TooltipMessage("SMOOTH ANIMATION");
}

void ANIM_SmoothAllLoop() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    const int c = a.nbFrames, N = c + 1;
    if (!Ready(a) || c < 1 || 2 * c > MAX_RESAMPLED) return;
    // Each of the c + 1 frames writes two entries, the last at index 2c + 1, so the 2c + 1 entries
    // of the open tool would be too few.
    Rebuild r(a, 2 * c + 3);
    const anim_class& o = *r.old;
    // The camera still keeps its frame 0 and wraps over c frames, while the objects below wrap
    // over c + 1.
    SmoothAllCamera(a, o, c);
    for (int f = 0; f <= c; f++) {
        // N is added before the modulo because -1 % N is -1 in C++. With c = 3, frame 0 has the
        // neighbours 3 and 1, and frame 3 has 2 and 0.
        const int p = (f - 1 + N) % N, n = (f + 1) % N;
        for (int i = 0; i < z.NbWorldObjects; i++) {
            // Each frame is replaced by two points, a quarter of the way towards its predecessor
            // and towards its successor. Values 0, 4, 8 with c = 2 become 2, 1, 3, 5, 7, 6.
            a.positionKeys[i][2 * f] = Mix(o.positionKeys[i][f], 0.75f, o.positionKeys[i][p], 0.25f);
            a.positionKeys[i][2 * f + 1] = Mix(o.positionKeys[i][f], 0.75f, o.positionKeys[i][n], 0.25f);
            a.rotationKeys[i][2 * f] = Mix(o.rotationKeys[i][f], 0.75f, o.rotationKeys[i][p], 0.25f);
            a.rotationKeys[i][2 * f + 1] = Mix(o.rotationKeys[i][f], 0.75f, o.rotationKeys[i][n], 0.25f);
            a.poseKeys[i][2 * f] = a.poseKeys[i][2 * f + 1] = o.poseKeys[i][f];
        }
        for (int i = 0; i < z.NbAddedObjects; i++) {
            a.positionAddedKeys[i][2 * f] = Mix(o.positionAddedKeys[i][f], 0.75f, o.positionAddedKeys[i][p], 0.25f);
            a.positionAddedKeys[i][2 * f + 1] = Mix(o.positionAddedKeys[i][f], 0.75f, o.positionAddedKeys[i][n], 0.25f);
            a.rotationAddedKeys[i][2 * f] = Mix(o.rotationAddedKeys[i][f], 0.75f, o.rotationAddedKeys[i][p], 0.25f);
            a.rotationAddedKeys[i][2 * f + 1] = Mix(o.rotationAddedKeys[i][f], 0.75f, o.rotationAddedKeys[i][n], 0.25f);
            // Here the interpolation starts at the predecessor, so 0.75 is the weight of frame f,
            // as in the Mix calls above.
            a.quaternionAddedKeys[i][2 * f].Slerp(&o.quaternionAddedKeys[i][p], &o.quaternionAddedKeys[i][f], 0.75f);
            a.quaternionAddedKeys[i][2 * f + 1].Slerp(&o.quaternionAddedKeys[i][f], &o.quaternionAddedKeys[i][n], 0.25f);
            a.morphKeys[i][2 * f] = a.morphKeys[i][2 * f + 1] = o.morphKeys[i][f];
        }
    }
    a.nbFrames = 2 * c;
    TooltipMessage("SMOOTH ANIMATION LOOP");
}

void ANIM_LinearAll() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    const int c = a.nbFrames;
    if (!Ready(a)) return;
    // Step sizes of the pairs f, f + 1 (f up to c - 2) and their sub-step counts.
    std::vector<float> m(c > 1 ? c - 1 : 0, 0.0f);
    // The step of a pair is the longest move of any added object. World objects, rotations and the
    // camera do not influence the timing.
    for (int f = 0; f + 2 <= c; f++)
        for (int i = 0; i < z.NbAddedObjects; i++)
            m[f] = fmaxf(m[f], vsub(a.positionAddedKeys[i][f], a.positionAddedKeys[i][f + 1]).Norme());
    // Moves up to SMALLF2 count as standing still and cannot become the reference. If no pair
    // qualifies the value stays 10000, so the division below never meets a zero.
    float minStep = 10000;
    for (float v : m)
        if (v > SMALLF2 && v < minStep) minStep = v;
    std::vector<float> ratio(m.size());
    float scale = 1.0f;
    for (size_t f = 0; f < m.size(); f++) {
        float q = m[f] / minStep;
        // The square root makes the sub-steps grow more slowly than the distance: moves of 1, 4
        // and 9 give ratios 1, 2 and 3.
        ratio[f] = q > 0 ? sqrtf(q) : 0.0f;
        // A ratio between 0 and 1 comes from a move too small to serve as minStep. Scaling lifts
        // that pair to 1 and all others with it; the last such pair decides.
        if (ratio[f] > 0 && ratio[f] < 1) scale = 1.0f / ratio[f];
    }
    // A pair in which nothing moves gets one sub-step, like a pair at the smallest step.
    std::vector<int> steps(m.size());
    // Summed in 64 bits so that many large counts can pass the limit and be refused without the
    // sum wrapping.
    int64_t total = 0;
    for (size_t f = 0; f < m.size(); f++) {
        // The 0.1 keeps a ratio that rounding left just below a whole number, such as 2.9999, from
        // being cut to 2. Ratios 1, 2 and 3 give 2 + 3 + 4 = 9 new frames.
        steps[f] = ratio[f] > 0 ? (int)truncf(ratio[f] * scale + 0.1f) : 1;
        if (steps[f] < 0) steps[f] = 0;
        total += steps[f] + 1;
    }
    // A count past the tagged frames is refused: the animation stays as it was.
    if (total > MAX_RESAMPLED) return;
    // One entry for frame 0 plus s + 1 for each segment. Without any pair (c of 0 or 1) total is 0
    // and only frame 0 is kept.
    Rebuild r(a, (int)total + 1);
    const anim_class& o = *r.old;
    auto frameZero = [&](auto* dst, const auto* src) { dst[0] = src[0]; };
    frameZero(a.cameraKeys, o.cameraKeys);
    frameZero(a.targetKeys, o.targetKeys);
    frameZero(a.decalKeys, o.decalKeys);
    frameZero(a.zoomKeys, o.zoomKeys);
    for (int i = 0; i < z.NbWorldObjects; i++) {
        frameZero(a.positionKeys[i], o.positionKeys[i]);
        frameZero(a.rotationKeys[i], o.rotationKeys[i]);
        frameZero(a.poseKeys[i], o.poseKeys[i]);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        frameZero(a.positionAddedKeys[i], o.positionAddedKeys[i]);
        frameZero(a.rotationAddedKeys[i], o.rotationAddedKeys[i]);
        frameZero(a.quaternionAddedKeys[i], o.quaternionAddedKeys[i]);
        frameZero(a.morphKeys[i], o.morphKeys[i]);
    }
    // Objects and camera share one segmentation.
    int at = 1;
    // steps[f - 1] belongs to the pair f - 1, f. With steps 1 and 2, `at` goes 1, 3, 6: the
    // segments fill entries 1 to 2 and 3 to 5, and total is 5.
    for (int f = 1; f <= c - 1; f++) {
        const int s = steps[f - 1];
        LinearSamples(a.cameraKeys, o.cameraKeys, f, s, at, MixV, Mix3V);
        LinearSamples(a.targetKeys, o.targetKeys, f, s, at, MixV, Mix3V);
        LinearSamples(a.decalKeys, o.decalKeys, f, s, at, MixV, Mix3V);
        LinearSamples(a.zoomKeys, o.zoomKeys, f, s, at, MixF, Mix3F);
        for (int i = 0; i < z.NbWorldObjects; i++) {
            LinearSamples(a.positionKeys[i], o.positionKeys[i], f, s, at, MixV, Mix3V);
            LinearSamples(a.rotationKeys[i], o.rotationKeys[i], f, s, at, MixV, Mix3V);
            Hold(a.poseKeys[i], o.poseKeys[i], f, s, at);
        }
        for (int i = 0; i < z.NbAddedObjects; i++) {
            LinearSamples(a.positionAddedKeys[i], o.positionAddedKeys[i], f, s, at, MixV, Mix3V);
            LinearSamples(a.rotationAddedKeys[i], o.rotationAddedKeys[i], f, s, at, MixV, Mix3V);
            // The quaternion is held over the segment, although the rotation vector beside it is
            // blended.
            Hold(a.quaternionAddedKeys[i], o.quaternionAddedKeys[i], f, s, at);
            Hold(a.morphKeys[i], o.morphKeys[i], f, s, at);
        }
        at += s + 1;
    }
    a.nbFrames = (int)total;
    TooltipMessage("LINEARIZE ANIMATION");
}

void ANIM_Repeat() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    const int c = a.nbFrames;
    // N is the number of entries, not the last index. With c = 12 it is 16: frames 0 to 12 are
    // copied and entries 13, 14 and 15 go back at t = 0.25, 0.5 and 0.75.
    const int N = (int)truncf(1.4f * (float)c);
    // Below 3 frames the copy of frames 0 to c would not fit: the animation stays as it is.
    if (!Ready(a) || c < 3 || N > MAX_RESAMPLED + 1) return;
    Rebuild r(a, N);
    const anim_class& o = *r.old;
    auto copy = [&](auto* dst, const auto* src) {
        for (int f = 0; f <= c; f++) dst[f] = src[f];
    };
    auto back = [&](auto* dst, const auto* src) {
        // Dividing by N - c puts frame 0 one step after the last entry, so the loop does not hold
        // the same frame twice in a row. With c = 3, N is 4 and nothing is added.
        for (int f = c + 1; f < N; f++) {
            float t = (float)(f - c) / (float)(N - c);
            dst[f] = src[c] + (src[0] - src[c]) * t;
        }
    };
    auto backV = [&](CVector* dst, const CVector* src) {
        for (int f = c + 1; f < N; f++) dst[f] = Lerp(src[c], src[0], (float)(f - c) / (float)(N - c));
    };
    copy(a.cameraKeys, o.cameraKeys);
    copy(a.targetKeys, o.targetKeys);
    copy(a.decalKeys, o.decalKeys);
    copy(a.zoomKeys, o.zoomKeys);
    backV(a.cameraKeys, o.cameraKeys);
    backV(a.targetKeys, o.targetKeys);
    backV(a.decalKeys, o.decalKeys);
    back(a.zoomKeys, o.zoomKeys);
    for (int i = 0; i < z.NbWorldObjects; i++) {
        copy(a.positionKeys[i], o.positionKeys[i]);
        copy(a.rotationKeys[i], o.rotationKeys[i]);
        copy(a.poseKeys[i], o.poseKeys[i]);
        backV(a.positionKeys[i], o.positionKeys[i]);
        backV(a.rotationKeys[i], o.rotationKeys[i]);
        // Poses, like the morph keys below, are blended on the way back, whereas the smoothing
        // tools repeat them.
        back(a.poseKeys[i], o.poseKeys[i]);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        copy(a.positionAddedKeys[i], o.positionAddedKeys[i]);
        copy(a.rotationAddedKeys[i], o.rotationAddedKeys[i]);
        copy(a.quaternionAddedKeys[i], o.quaternionAddedKeys[i]);
        copy(a.morphKeys[i], o.morphKeys[i]);
        backV(a.positionAddedKeys[i], o.positionAddedKeys[i]);
        backV(a.rotationAddedKeys[i], o.rotationAddedKeys[i]);
        back(a.morphKeys[i], o.morphKeys[i]);
        // Uses the same t as the other tracks, so orientation and position return together.
        for (int f = c + 1; f < N; f++)
            a.quaternionAddedKeys[i][f].Slerp(&o.quaternionAddedKeys[i][c], &o.quaternionAddedKeys[i][0],
                                               (float)(f - c) / (float)(N - c));
    }
    a.nbFrames = N - 1;
    TooltipMessage("ANIMATION LOOPED");
}
