// "Render Parameters / Animations": the view settings (grid, focal distance, glow), the keyframe
// workbench of the scene's animation (frame count, speed, keys, storing, interpolating, shaping,
// smoothing, looping, morph steps, animation files), the play switch and the export of keys as
// text to the clipboard. Its refresh keeps Anim, the option globals and the rows in step.
#include "editor/panels.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/matrix.h"
#include "editor/bones.h"
#include "editor/clipboard.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/replay.h"
#include "editor/scriptrun.h"
#include "editor/viewphases.h"
#include "io/readmd2.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Keeps the animation widgets and the globals behind them in agreement, and turns button clicks
// into keyframe operations on Anim. BuildAnimationsPanel lays out the rows, and a row's position
// in that table is the code by which the rest finds it. ManagePanelAnim then runs as the refresh:
// it seeds keys for new objects, applies what the user changed and shows what changed elsewhere.
// Clicks on button rows reach command_render_params, which works on the current key, the whole
// animation or the clipboard, or leaves a number in command_act. FLAG_NEWOBJECT links the two
// sides: catchUp raises it, and storing, resetting or moving to another key clears it.
char PANEL_Frames[512], PANEL_KeyNumber[512], PANEL_VitesseAnim[512];
// Latched when Load Anim or Save Anim is clicked: 1 when one of three keys is down at that moment,
// else 0.
int ANIM_SINGLE_OBJECT = 0;

namespace {

const char* const ANIMATIONS = "Render Parameters / Animations";
// The play switch as the last refresh left it: a different value is a click. The same for the
// eight display options.
int playSwitchSeen = 0;
int tagsSeen[8] = {1, 1, 1, 1, 1, 1, 1, 0};
constexpr uint32_t NOT_PLAYING = 0xfffeffffu;  // every bit but PANEL_ALWAYS

// The code is the row's position in the table of BuildAnimationsPanel, counted from 0 with
// separators and texts included. The result can be null, so callers test it.
WItem* animRow(int code) { return PanelRow(ANIMATIONS, code); }

// The slider was moved by the user since the last frame (the flag cleared).
bool took(WItem* it) {
    // Reading the flag consumes it, so a slider can be asked once per refresh; a second call in
    // the same pass returns false.
    if (!it || !it->changed) return false;
    it->changed = 0;
    return true;
}
// A missing row reads as 0, which for row 26 means "Single Key".
int value(int code) {
    WItem* it = animRow(code);
    return it ? it->value : 0;
}

// "Key" and "Prev" up to n, both at 0; "Nb" at n.
void sliders(int n) {
    // Only the widgets change here. A caller that also wants Anim.key and Anim.prevKey at 0 must
    // set them itself, otherwise the next refresh writes the old keys back into the sliders.
    for (int code : {3, 4})
        if (WItem* it = animRow(code)) {
            it->aux2 = n;
            it->value = 0;
        }
    if (WItem* nb = animRow(10)) nb->value = n;
}

// f, and with "Following Keys" every frame after it up to the frame count.
void keys(void (*store)(int)) {
    // Both ends are included: with key 12 of 40 and "Following Keys" on, frames 12 to 40 are
    // stored, 29 calls. In single mode last equals the key and store runs once. A key beyond the
    // frame count stores nothing in following mode.
    const int last = value(26) == 1 ? Anim.nbFrames : Anim.key;
    for (int f = Anim.key; f <= last; f++) store(f);
}

// Compares the scene's two object counts with those of the last refresh (anbwoadd, anbwo) and
// gives each object in between a start pose and a constant animation, so that it stands still
// until keys are stored for it. When a count has shrunk the loop does not run and the new count is
// simply taken over.
void catchUp() {
    ZOR& z = Scene;
    const int n = Anim.nbFrames;
    // Records the counts from before the addition, so it has to run before anbwoadd is updated
    // below. A flag already up is left alone: the indexes keep pointing at the first addition
    // since it was last cleared.
    auto raise = [&] {
        if (FLAG_NEWOBJECT == 0 && n > 0) {
            FLAG_NEWOBJECT = 1;
            INDEX_FLAG_OBJECT = anbwo;
            INDEX_ADDED_FLAG_OBJECT = anbwoadd;
        }
    };
    if (z.NbAddedObjects != anbwoadd) {
        raise();
        for (int i = std::max(anbwoadd, 0); i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
            const CObject3D* o = z.AddedObjects[i];
            if (!o) continue;
            Anim.startPositionAdded[i] = o->Coo;
            Anim.startRotationAdded[i] = o->Rot;
            // Without frames or key arrays the start pose is all there is to record. The position
            // array stands for its companions: the rotation, quaternion and morph arrays must
            // exist whenever it does.
            if (n <= 0 || !Anim.positionAddedKeys[i]) continue;
            // An animation of n frames has n + 1 keys, 0 to n inclusive.
            for (int f = 0; f <= n; f++) {
                Anim.positionAddedKeys[i][f] = o->Coo;
                Anim.rotationAddedKeys[i][f] = o->Rot;
                // Identity, because the orientation is already in the rotation key; the two are
                // multiplied together, as exportObject does.
                Anim.quaternionAddedKeys[i][f].Id();
                Anim.morphKeys[i][f] = 0.0f;
            }
        }
        anbwoadd = z.NbAddedObjects;
    }
    if (z.NbWorldObjects != anbwo) {
        if (FLAG_NEWOBJECT == 0 && n > 0) {
            FLAG_NEWOBJECT = 1;
            INDEX_FLAG_OBJECT = anbwo;
            // The added objects were brought up to date just above, so their current count is also
            // the last one seen.
            INDEX_ADDED_FLAG_OBJECT = z.NbAddedObjects;
        }
        for (int i = std::max(anbwo, 0); i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
            const CObject3D* o = z.WorldObjects[i];
            if (!o) continue;
            Anim.startPosition[i] = o->Coo;
            Anim.startRotation[i] = o->Rot;
            if (n <= 0 || !Anim.positionKeys[i]) continue;
            for (int f = 0; f <= n; f++) {
                Anim.positionKeys[i][f] = o->Coo;
                Anim.rotationKeys[i][f] = o->Rot;
                Anim.poseKeys[i][f] = 0.0f;
            }
        }
        anbwo = z.NbWorldObjects;
    }
}

void play() {
    Scene.resetClones();
    StartAnimationPlay();
}

void stop() {
    ZOR& z = Scene;
    z.resetClones();
    // Whole arrays are filled, not just the slots in use, so whatever playback hid or froze is
    // shown and animated again.
    std::fill(z.AddedVisible, z.AddedVisible + SCENE_OBJECTS, 1);
    std::fill(z.WorldVisible, z.WorldVisible + SCENE_OBJECTS, 1);
    std::fill(z.AddedAnimated, z.AddedAnimated + SCENE_OBJECTS, 1);
    StopPlayback();
    for (int code : {3, 4})
        if (WItem* it = animRow(code)) it->value = 0;
}

// Moves the selected object's morph key by one and poses the object on it. The index is held
// within 0 to nKeys - 1: with 4 keys, forward from 3 stays at 3 and backward from 0 stays at 0. A
// negative index, meaning no key yet, goes to 0 either way.
void morphStep(bool forward) {
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject;
    CObject3D* o = nullptr;
    if (TOGGLE_ADDED)
        o = s >= 0 && s < z.NbAddedObjects ? z.AddedObjects[s] : nullptr;
    else
        o = s >= 0 && s < z.NbWorldObjects ? z.WorldObjects[s] : nullptr;
    if (!o) return;
    // A reference into the object, so the clamped index is also what the next click starts from.
    int& k = o->Rare->KeySelected;
    if (forward)
        k = k < 0 ? 0 : k + 1;
    else
        k = std::max(k - 1, 0);
    k = std::min(k, std::max(o->nKeys - 1, 0));
    if (z.RenderMode == 1 && DoMorphAdded)
        DoMorphAdded(&z, s, k, k, 0.0f);
    else if (o->nKeys > 0)
        MD2_GetPos(o, k);
}

// The speed times the whole ratio of the new frame count to the old; a count of 0 before keeps it.
void rescale(int before) {
    // The division is between integers: going from 40 frames to 100 gives a ratio of 2, and a
    // speed of 30 becomes 60. It must run after the operation that changed Anim.nbFrames, with the
    // count taken before it.
    if (before <= 0) return;
    Anim.speed *= Anim.nbFrames / before;
    if (WItem* spd = animRow(8)) spd->value = Anim.speed;
}

// One line of numbers "%3.5f" joined by the separators, into the text: a line that would pass its
// 256 bytes ends at the last whole number that fits.
void line(std::string& text, const float* v, const char* const* sep, int n, bool last) {
    char out[256];
    int len = 0;
    for (int i = 0; i < n; i++) {
        // The longest float prints as 46 characters (sign, 39 digits, point, 5 decimals) and a
        // separator adds at most 3, so nothing is cut and w is the true length.
        char number[64];
        const bool end = i == n - 1;
        // The final number takes the line ending instead of its separator, which is why the
        // separator tables end in an empty entry. Two values 1 and 2.5 give "1.00000,2.50000," and
        // a line break; the last frame's line has no trailing comma.
        const int w = std::snprintf(number, sizeof number, "%3.5f%s", v[i], end ? (last ? "\n" : ",\n") : sep[i]);
        if (len + w >= (int)sizeof out - 2) {
            out[len++] = '\n';
            break;
        }
        std::memcpy(out + len, number, (size_t)w);
        len += w;
    }
    text.append(out, (size_t)len);
}

void upload(std::string& text) {
    // UploadClipboard receives a bare char pointer with no length, so the copy needs its own
    // terminating zero.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    UploadClipboard(copy.data());
}

// Writes one line per frame with the final orientation as three angles, then the position. The
// angles are extracted from a matrix, so they can differ from the stored keys while describing the
// same rotation. With nothing valid selected or no keys, the clipboard is left as it was.
void exportObject() {
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject, n = Anim.nbFrames;
    const bool added = TOGGLE_ADDED != 0;
    if (s < 0 || s >= (added ? z.NbAddedObjects : z.NbWorldObjects) || s >= SCENE_OBJECTS) return;
    CVector* pos = added ? Anim.positionAddedKeys[s] : Anim.positionKeys[s];
    CVector* rot = added ? Anim.rotationAddedKeys[s] : Anim.rotationKeys[s];
    if (!pos || !rot || (added && !Anim.quaternionAddedKeys[s])) return;
    char head[128];
    // For 40 frames the header reads "40+1 frames" and 41 lines follow.
    std::snprintf(head, sizeof head, "# rotation degrees  translation  %d+1 frames\n", n);
    std::string text = head;
    static const char* const sep[] = {",", ",", ",  ", ",", ",", ""};
    for (int f = 0; f <= n; f++) {
        CMatrix m;
        m.Id();
        m.RotationDegre(rot[f].x, rot[f].y, rot[f].z);
        if (added) {
            CMatrix q;
            q.Id();
            q.Mq(Anim.quaternionAddedKeys[s][f]);
            // With row vectors this applies the key's angles first and its quaternion second.
            m = m * q;
        }
        float v[6];
        m.EulersDegrees(&v[0], &v[1], &v[2]);
        v[3] = pos[f].x;
        v[4] = pos[f].y;
        v[5] = pos[f].z;
        line(text, v, sep, 6, f == n);
    }
    upload(text);
}

// Unlike exportObject it keeps the angles and the quaternion apart, as stored, with w first. World
// objects are turned away, since their keys hold no quaternion.
void exportQuaternions() {
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject, n = Anim.nbFrames;
    if (!TOGGLE_ADDED || s < 0 || s >= z.NbAddedObjects || s >= SCENE_OBJECTS || !z.AddedObjects[s]) return;
    if (!Anim.positionAddedKeys[s] || !Anim.rotationAddedKeys[s] || !Anim.quaternionAddedKeys[s]) return;
    char head[128];
    std::snprintf(head, sizeof head, "# rotation degrees  quaternion  translation  %d+1 frames\n", n);
    std::string text = head;
    static const char* const sep[] = {",", ",", ",  ", ",", ",", ",", ",  ", ",", ",", ""};
    for (int f = 0; f <= n; f++) {
        const CVector& r = Anim.rotationAddedKeys[s][f];
        const CQuaternion& q = Anim.quaternionAddedKeys[s][f];
        const CVector& p = Anim.positionAddedKeys[s][f];
        const float v[10] = {r.x, r.y, r.z, q.w, q.x, q.y, q.z, p.x, p.y, p.z};
        line(text, v, sep, 10, f == n);
    }
    upload(text);
}

// Takes no account of the selection: seven numbers per frame from the scene-wide camera, target
// and zoom keys.
void exportCamera() {
    const int n = Anim.nbFrames;
    if (!Anim.cameraKeys || !Anim.targetKeys || !Anim.zoomKeys) return;
    char head[128];
    std::snprintf(head, sizeof head, "# camera  target  zoom  %d+1 frames\n", n);
    std::string text = head;
    static const char* const sep[] = {",", ",", ",  ", ",", ",", ",  ", ""};
    for (int f = 0; f <= n; f++) {
        const CVector& c = Anim.cameraKeys[f];
        const CVector& t = Anim.targetKeys[f];
        const float v[7] = {c.x, c.y, c.z, t.x, t.y, t.z, Anim.zoomKeys[f]};
        line(text, v, sep, 7, f == n);
    }
    upload(text);
}

}  // namespace

void BuildAnimationsPanel(WPanel* p) {
    const int n = Anim.nbFrames;
    // The new switch starts at 0. If the remembered value stayed at 1 from a running animation,
    // the next refresh would take the difference for a click and call stop().
    playSwitchSeen = 0;
    // These repeat the starting values of rows 17 to 24 below and must change with them. A global
    // that differs from its start then counts as set elsewhere, so rebuilding the panel keeps the
    // options.
    const int starts[8] = {1, 1, 1, 1, 1, 1, 1, 0};
    std::copy(starts, starts + 8, tagsSeen);
    // The order is a contract: animRow uses the position, and command codes are position times
    // 256, plus the button's number from 1 on rows with several buttons. "Store Obj" is button 1
    // of row 12, so 12 * 256 + 1 = 3073. A row inserted in the middle shifts the codes after it.
    const PanelRowSpec rows[] = {
        {PROP_SWITCH, "3D Grid and Informations;No Grid, no informations", {}, NOT_PLAYING},
        {PROP_SLIDER, "Dist", {}, PANEL_VOID, -1, (int)Render.Focal, 100, 3600},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_SLIDER, "Key", {}, PANEL_VOID, -1, Anim.key, 0, 500},
        {PROP_SLIDER, "Prev", {}, PANEL_VOID, -1, Anim.prevKey, 0, 500},
        {PROP_TEXT, PANEL_KeyNumber, {}, PANEL_VOID},
        {PROP_3BUTTONS, "Interpole;Int. Camera;Keys/Morph", {"cube.png", "anim.png", "apply.png"}, NOT_PLAYING},
        {PROP_3BUTTONS, "Reset;R. Camera;Start", {"cube.png", "anim.png", "apply.png"}, NOT_PLAYING},
        {PROP_SLIDER, "Spd", {}, PANEL_VOID, -1, Anim.speed, 10, 500},
        {PROP_TEXT, PANEL_VitesseAnim, {}, PANEL_VOID},
        {PROP_SLIDER, "Nb", {}, PANEL_VOID, -1, n, 0, 500},
        {PROP_TEXT, PANEL_Frames, {}, PANEL_VOID},
        {PROP_3BUTTONS, "Store Obj;Key;Morph", {"cube.png", "apply.png", "apply.png"}, NOT_PLAYING},
        {PROP_2BUTTONS, "Store Camera;Store Target", {"anim.png", "anim.png"}, NOT_PLAYING},
        {PROP_2BUTTONS, "Reset this key;Reset all keys", {}, NOT_PLAYING},
        {PROP_SWITCH, "Play Animation;Stop", {"cube.png", "anim.png"}, PANEL_VOID},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_SWITCH, "Don't draw grid;Draw Grid", {}, PANEL_ALWAYS, -1, 1},
        {PROP_SWITCH, "Don't show Anim infos;Show Anim infos", {}, PANEL_ALWAYS, -1, 1},
        {PROP_SWITCH, "Don't execute script;Execute Script", {}, PANEL_NOANIM, -1, 1},
        {PROP_SWITCH, "Loop Animation;Single Play", {}, PANEL_VOID, -1, 1},
        {PROP_SWITCH, "Don't show Lights;Show Lights", {}, PANEL_ALWAYS, -1, 1},
        {PROP_SWITCH, "Don't show Object Info;Show Object Info", {}, PANEL_ALWAYS, -1, 1},
        {PROP_SWITCH, "Don't show Environment;Show Environment", {}, PANEL_ALWAYS, -1, 1},
        {PROP_SWITCH, "No Camera Animation;Camera Animation", {}, PANEL_ALWAYS, -1, 0},
        {PROP_BUTTON, "Calculate Script Animation", {}, NOT_PLAYING},
        {PROP_SWITCH, "Single Key;Following Keys", {}, NOT_PLAYING},
        {PROP_2BUTTONS, "Load Anim;Save Anim", {}, NOT_PLAYING},
        {PROP_2BUTTONS, "Shape Object;Object To Shape", {"apply.png", "anim.png"}, NOT_PLAYING},
        {PROP_3BUTTONS, "Shape Object Axe X;Axe Y;Axe Z", {"anim.png", "anim.png", "anim.png"}, NOT_PLAYING},
        {PROP_2BUTTONS, "Shape Camera;Shape Target", {"anim.png", "anim.png"}, NOT_PLAYING},
        {PROP_SWITCH, "Interpolation of frames;Static frames", {}, NOT_PLAYING},
        {PROP_BUTTON, "Set all frames to non static", {}, NOT_PLAYING},
        {PROP_SLIDER, "Glow", {}, PANEL_VOID, -1, 0, 0, 20},
        {PROP_SLIDER, "HL", {}, PANEL_VOID, -1, 0, 0, 20},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Key Morphing++;Key Morphing--", {}, NOT_PLAYING},
        {PROP_2BUTTONS, "Smooth animation;Without Loop", {}, NOT_PLAYING},
        {PROP_BUTTON, "Linearize animation", {}, NOT_PLAYING},
        {PROP_BUTTON, "Looping Animation", {}, NOT_PLAYING},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_BUTTON, "Update Animation", {"anim.png"}, NOT_PLAYING},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_3BUTTONS, "Object Clipboard;with Quats;Camera", {}, NOT_PLAYING},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

// Called after operations that may have changed the frame count, to bring the sliders' ranges and
// "Nb" into line with it.
int ValidateAnim() {
    sliders(Anim.nbFrames);
    return Anim.nbFrames;
}

void SetAnimationPanelItemEditor(int item, int v, int max) { SetPanelItemEditor(ANIMATIONS, item, v, max); }

void ManagePanelAnim() {
    if (!GetPanelByName(ANIMATIONS)) return;
    ZOR& z = Scene;
    // 2, 3: objects that appeared since the last frame.
    catchUp();
    // 4: texts.
    std::snprintf(PANEL_Frames, sizeof PANEL_Frames, "Number of Frames: %d", Anim.nbFrames);
    std::snprintf(PANEL_KeyNumber, sizeof PANEL_KeyNumber, "Key: %d   Prev: %d", Anim.key, Anim.prevKey);
    std::snprintf(PANEL_VitesseAnim, sizeof PANEL_VitesseAnim, "Anim Speed: %d", Anim.speed);
    // 5: the display switches.
    int* const globals[] = {&TAG_ANIM_SHOWGRID, &TAG_ANIM_SHOWINFOS, &TAG_ANIM_EXECUTESCRIPT, &TAG_ANIM_SINGLE,
                            &TAG_ANIM_LIGHTS,   &TAG_ANIM_OBJINFOS,  &TAG_ANIM_DRAWENV,       &TAG_ANIM_CAMERA};
    // A global set elsewhere since the last refresh (a scene's load, the command line, a script)
    // is shown by its switch; otherwise the switch sets it.
    for (int k = 0; k < 8; k++) {
        // The globals array follows the order of rows 17 to 24; moving a switch means moving its
        // entry.
        WItem* sw = animRow(17 + k);
        if (!sw) continue;
        // If the global and the switch both changed since the last refresh, the global wins. A
        // nonzero value such as 5 shows as 1 and is then stored back as 1.
        if (*globals[k] != tagsSeen[k]) sw->value = *globals[k] ? 1 : 0;
        *globals[k] = sw->value;
        tagsSeen[k] = *globals[k];
    }
    // 6, 7: the sliders. A slider the user moved (its changed flag) is applied; otherwise it
    // shows the value, which scene loading, replays, the window and the keys also change.
    WItem *dist = animRow(1), *key = animRow(3), *prev = animRow(4), *spd = animRow(8), *nb = animRow(10), *glow = animRow(33), *hl = animRow(34);
    if (!dist || !key || !prev || !spd || !nb || !glow || !hl) return;
    // During playback these rows are neither read nor rewritten, and a changed flag set meanwhile
    // stays up for the refresh after the stop.
    if (!ANIM) {
        if (took(hl))
            z.Glow = hl->value;
        else
            hl->value = z.Glow;
        if (took(dist))
            Render.Focal = (float)dist->value;
        else
            dist->value = (int)Render.Focal;
    }
    // The row labelled "Glow" drives LEVEL_HIGHLIGHT, while "HL" drives the scene's Glow.
    if (took(glow))
        LEVEL_HIGHLIGHT = glow->value;
    else
        glow->value = LEVEL_HIGHLIGHT;
    if (took(spd))
        Anim.speed = spd->value;
    else
        spd->value = Anim.speed;
    if (!ANIM) {
        // A new frame count restarts the workbench: storage resized, sliders ranged again, both
        // keys at 0. A move that ends on the current count clears the flag and changes nothing.
        if (took(nb) && nb->value != Anim.nbFrames) {
            const int n = std::max(nb->value, 0);
            ANIM_SetNbFrames(n);
            Anim.nbFrames = n;
            sliders(n);
            ANIM_Start();
            FLAG_NEWOBJECT = 0;
            Anim.key = Anim.prevKey = 0;
        } else {
            nb->value = Anim.nbFrames;
            key->aux2 = prev->aux2 = std::max(Anim.nbFrames, 0);
        }
        if (took(prev)) Anim.prevKey = prev->value;
        // took comes first so that the flag is cleared even when the slider returned to the
        // current key.
        const bool moved = took(key) && key->value != Anim.key;
        if (moved && key->value >= 0 && key->value < ANIM_SLOTS) Anim.frameTags[key->value] = (unsigned char)value(31);
        if (moved) {
            ANIM_GetKey(key->value);
            Anim.key = key->value;
            if (WItem* st = animRow(31); st && Anim.key >= 0 && Anim.key < ANIM_SLOTS) st->value = Anim.frameTags[Anim.key];
            FLAG_NEWOBJECT = 0;
        }
    }
    // Written on every pass, playing or not, so the sliders follow keys changed by playback or by
    // other code.
    key->value = Anim.key;
    prev->value = Anim.prevKey;
    // 8: play and stop, when a click flipped the switch; a play started or ended elsewhere (the
    // keyboard, a replay, the end of a single play, a run-time error) is shown.
    if (WItem* sw = animRow(15)) {
        int& seen = playSwitchSeen;
        // A click must differ both from what the last refresh showed and from the real state.
        // Idle, a click gives 1 against 0 and 0, and play() runs. When a single play ends by
        // itself, the switch and the remembered value are both 1 and ANIM is 0: no click, only the
        // display changes.
        if (sw->value != seen && sw->value != ANIM) {
            if (TemporaryNodesActive())
                DEFER_INFOS("You cannot run animation with Temporary Nodes active.");
            else if (sw->value == 1)
                play();
            else
                stop();
        }
        // The real state has the last word, so a click refused because of temporary nodes springs
        // back.
        sw->value = ANIM;
        seen = sw->value;
    }
}

void command_panel_render(unsigned) {}

// Decodes a button click by row and button. Most cases fall through to the end, which drops the
// new-object flag and consumes the press; those that return early leave both to themselves.
void command_render_params(unsigned code) {
    if (!Bouton[0]) return;
    // Taken before the switch because several operations change Anim.nbFrames, and rescale needs
    // the old count.
    const int before = Anim.nbFrames;
    switch (code) {
    case 1537: ANIM_Interpol(); break;
    case 1538: ANIM_InterpolCamera(); break;
    case 1539: ANIM_InterpolKeyMorph(); break;
    case 1793: ANIM_ResetObject(); break;
    case 1794: ANIM_ResetCamera(); break;
    case 1795: ANIM_ResetObjectStart(); break;
    case 3073: keys(ANIM_SetKey); break;
    case 3074: keys(ANIM_SetKeyKey); break;
    case 3075: keys(ANIM_SetMorphKey); break;
    case 3329: keys(ANIM_SetCameraKey); break;
    case 3330: keys(ANIM_SetTargetKey); break;
    case 3585: ANIM_ResetThisKey(Anim.key); break;
    case 3586: ANIM_ResetAll(); break;
    case 6400: command_act = 45; return;
    case 6913:
    case 6914:
        // The keys are sampled now because the file action is only requested here, through
        // command_act, and they may be up by the time it runs.
        ANIM_SINGLE_OBJECT = TabKeys[331] || TabKeys[332] || TabKeys[333] ? 1 : 0;
        command_act = code == 6913 ? 39 : 40;
        return;
    case 7169: ANIM_Shape(); break;
    case 7170: ANIM_ToShape(); break;
    case 7425:
    case 7426:
    // The axis index runs from 0 to 2: 7425 is x, 7426 y and 7427 z.
    case 7427: ANIM_ShapeOr((int)code - 7425); break;
    case 7681: ANIM_ShapeCamera(); break;
    case 7682: ANIM_ShapeTarget(); break;
    case 8192:
        std::memset(Anim.frameTags, 0, sizeof Anim.frameTags);
        FLAG_NEWOBJECT = 0;
        return;
    case 9217: morphStep(true); break;
    case 9218: morphStep(false); break;
    case 9473: ANIM_SmoothAllLoop(); ValidateAnim(); break;
    case 9474: ANIM_SmoothAll(); ValidateAnim(); break;
    case 9728: ANIM_LinearAll(); ValidateAnim(); rescale(before); break;
    case 9984: ANIM_Repeat(); ValidateAnim(); rescale(before); break;
    case 10496:
        if (before > 0) {
            // Going through 0 makes the storage be set up anew at the same size. Anim.nbFrames is
            // then written back explicitly, so the count is the one from before.
            ANIM_SetNbFrames(0);
            ANIM_SetNbFrames(before);
            Anim.nbFrames = before;
            ValidateAnim();
        }
        ANIM_Start();
        break;
    // The exports only read the keys, so the new-object flag stays as it is.
    case 11009: exportObject(); return;
    case 11010: exportQuaternions(); return;
    case 11011: exportCamera(); return;
    default: return;
    }
    FLAG_NEWOBJECT = 0;
    // Consumes the press: while the button is held, a further call returns at the first test
    // instead of repeating the operation.
    Bouton[0] = 0;
}
