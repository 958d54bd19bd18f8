// The keyboard posing of the selected bone node, before the view is drawn.
#include "editor/viewaids.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/panels.h"
#include "gui/panel.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>

namespace {

constexpr int POSE_KEY_RETURN = 13, POSE_KEY_UP = 256, POSE_KEY_DOWN = 257, POSE_KEY_PAGEUP = 300, POSE_KEY_PAGEDOWN = 301;
constexpr int POSE_KEY_LSHIFT = 329, POSE_KEY_ROPTION = 336;
constexpr int LAST_KEY = 1023;

bool held(int lower, int upper) { return TabKeys[lower] == 1 || TabKeys[upper] == 1; }

// An arrow or Return acts once: its entry is consumed when it does.
bool pressed(int code) {
    if (!TabKeys[code]) return false;
    TabKeys[code] = 0;
    return true;
}

void post(int id) {
    if (SendMessage) SendMessage(0, 666, id, 0);
}

CNode* selectedNode(CTree* T) {
    CNode* n = nullptr;  // the walk's answer is the node it leaves here, not its result
    T->GetNodeById(T->Root, &n, SELECTED_PIVOT);
    return n;
}

// The "Key" item (id 32) of the "Bones Edit" panel shows the key number.
void showKey(int key) {
    if (WPanel* panel = GetPanelByName("Bones Edit"))
        for (int i = 0; i < panel->item_count; i++)
            if (panel->items[i].index == 32) panel->items[i].value = key;
}

// The bone of N (N to its only child) turned about its first perpendicular by a, twisted about
// itself by b, turned about its second perpendicular by c (degrees).
void turnAlongBone(CNode* N, float a, float b, float c) {
    CVector u = vsub(N->Sons[0]->Pivot, N->Pivot);
    u.Normalise();
    CVector e1, e2;
    e1.Base(u, 0);
    e2.Base(u, 1);
    const float rad = 0.017453292f;
    CQuaternion qa, qb, qc;
    qa.AxisAngle(e1, a * rad);
    qb.AxisAngle(u, b * rad);
    qc.AxisAngle(e2, c * rad);
    CQuaternion r = QuaternionProduct(QuaternionProduct(qa, qb), qc);
    r.Normalise();
    N->Quaternion = QuaternionProduct(N->Quaternion, r);
    N->Quaternion.Normalise();
}

}  // namespace

void do_check_key_wotree() {
    ZOR& z = Scene;
    if (ANIM == 1 || SCENE_CALCULATED) return;
    const bool axes[3] = {held(120, 88), held(121, 89), held(122, 90)};
    const int n = z.CurrentWorldObject;
    CTree* T = n >= 0 && !TOGGLE_ADDED && n < z.NbWorldObjects && z.WorldObjects[n] && z.WorldTrees ? z.WorldTrees[n]
                                                                                                    : nullptr;
    if (!T || !T->Root) {
        // The toolbar's move commands, one arrow press for the first axis that takes it.
        static const int commands[3][2] = {{40062, 40063}, {40064, 40065}, {40066, 40067}};
        for (int k = 0; k < 3; k++)
            if (axes[k]) {
                if (pressed(POSE_KEY_UP)) post(commands[k][0]);
                if (pressed(POSE_KEY_DOWN)) post(commands[k][1]);
            }
        return;
    }
    if (SELECTED_PIVOT < 0) return;
    KEYFRAMER_KEYNUM = std::max(0, std::min(KEYFRAMER_KEYNUM, LAST_KEY));
    if (held(113, 81)) {
        T->StoreKey(KEYFRAMER_KEYNUM);
        if (TabKeys[81] == 1) KEYFRAMER_KEYNUM = std::min(KEYFRAMER_KEYNUM + 1, LAST_KEY);
        TabKeys[113] = TabKeys[81] = 0;
    }
    if (held(110, 78)) {
        TabKeys[110] = TabKeys[78] = 0;
        KEYFRAMER_KEYNUM = std::min(KEYFRAMER_KEYNUM + 1, LAST_KEY);
        const CVector translation = T->Root->Translation, euler = T->Root->Euler;
        showKey(KEYFRAMER_KEYNUM);
        T->ReadKey(KEYFRAMER_KEYNUM);
        T->Root->Translation = translation;  // the skeleton stays where it stands
        if (TabKeys[POSE_KEY_LSHIFT]) T->Root->Euler = euler;
    }
    if (pressed(POSE_KEY_RETURN)) post(15686);
    if (axes[0] || axes[1] || axes[2]) {
        T->MatrixPalette();
        CNode* N = selectedNode(T);
        const bool shift = TabKeys[POSE_KEY_LSHIFT] != 0;
        float d[3] = {0, 0, 0};
        const int first = axes[0] ? 0 : axes[1] ? 1 : 2;
        if (held(119, 87)) {
            const float step = shift ? 1.0f : 0.25f;
            if (pressed(POSE_KEY_UP)) d[first] -= step;
            if (pressed(POSE_KEY_DOWN)) d[first] += step;
            T->Root->Translation = vadd(T->Root->Translation, vmake(d[0], d[1], d[2]));
        } else if (held(115, 83) && N) {
            const float step = shift ? 0.05f : 0.01f;
            float* scale[3] = {&N->Scale.x, &N->Scale.y, &N->Scale.z};
            if (pressed(POSE_KEY_UP)) *scale[first] += step;
            if (pressed(POSE_KEY_DOWN)) *scale[first] -= step;
        } else {
            const float step = shift ? 1.0f : 8.0f;
            for (int k = 0; k < 3; k++)
                if (axes[k]) {
                    if (pressed(POSE_KEY_UP)) d[k] -= step;
                    if (pressed(POSE_KEY_DOWN)) d[k] += step;
                }
            if (N && (d[0] != 0 || d[1] != 0 || d[2] != 0)) {
                if (TabKeys[POSE_KEY_ROPTION] && N->NbSons == 1 && N->Sons[0])
                    turnAlongBone(N, d[0], d[1], d[2]);
                else
                    N->Euler = vadd(N->Euler, vmake(d[0], d[1], d[2]));
            }
        }
    }
    // Held, not consumed: the bone grows or shrinks every frame while the key is down.
    if (TabKeys[POSE_KEY_PAGEUP])
        if (CNode* N = selectedNode(T)) T->AddLengthBonesAfterNode(N, 0.05f);
    if (TabKeys[POSE_KEY_PAGEDOWN])
        if (CNode* N = selectedNode(T)) T->AddLengthBonesAfterNode(N, -0.05f);
}
