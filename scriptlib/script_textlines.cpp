/*
 * Plays script text lines against the animation clock and moves scene objects for scripts. Setters
 * fill an entry of list_text and raise a bit in its flags for each kind of animation; PlayTextAnim
 * then reads those bits, turns ANIM_DT into a frame time and interpolates between keys.
 * script_add_text resets the flags and key lists, so it has to run before the animation setters of
 * that line. The object calls write a position or rotation and mostly rebuild the object's matrix
 * from both.
 */
#include "scriptlib/script_textlines.h"

#include "animation/anim.h"
#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "gui/fonte.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/script_text.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Pending colour and scale: script_add_text copies them into the line it fills, so a later change
// does not touch lines already added.
float TMP_r = 1.0f, TMP_g = 1.0f, TMP_b = 1.0f, TMP_scale = 1.0f;

namespace {

constexpr int PANEL_KEY_KIND = 32;

// A line number outside the table gives null, and the callers then do nothing and raise no error.
ScriptTextAnim* line(int n) { return n >= 0 && n < SCRIPT_TEXT_ANIMS ? &list_text[n] : nullptr; }

// The clock time of a speed: the fraction of speed x clock, plus its whole part modulo the last
// frame. False when the animation has no last frame (the line then draws at rest).
bool clockTime(float speed, float* t) {
    const int L = Anim.nbFrames;
    if (L <= 0) return false;
    // With speed 2, a clock of 12.75 and 20 frames, p is 25.5: the whole part 25 wraps to 5 and
    // the time is 5.5. The fraction is kept apart so that the integer modulo does not lose it.
    const float p = speed * ANIM_DT;
    const float whole = std::trunc(p);
    *t = (p - whole) + (float)((long long)whole % L);
    return true;
}

// The fraction of time within [k1, k2); false outside.
bool active(int k1, int k2, float t, float* f) {
    // The end key is excluded, so of two windows 0 to 10 and 10 to 20 only the second holds at
    // time 10. At time 15 the second gives a fraction of 0.5.
    if (!((float)k1 <= t && t < (float)k2) || k2 == k1) return false;
    *f = (t - (float)k1) / (float)(k2 - k1);
    return true;
}

void playText(ScriptTextAnim& l, int anim) {
    // The position starts again from rest at each play, so a line outside all its windows is drawn
    // there.
    l.x = l.restX;
    l.y = l.restY;
    float tp = 0, tz = 0, f;
    // Position and zoom run on separate clocks, and both must be valid before anything is
    // interpolated.
    const bool timed = clockTime(l.positionSpeed, &tp) && clockTime(l.zoomSpeed, &tz);
    if (anim != 0 && timed) {
        if ((l.flags & 4) && active(l.moveKey1, l.moveKey2, tp, &f)) {
            l.x = l.moveX1 + (l.moveX2 - l.moveX1) * f;
            l.y = l.moveY1 + (l.moveY2 - l.moveY1) * f;
        }
        // The list stops at the first entry with a negative start key, so entries have to be
        // filled from 0 without a gap. It runs after the single move: where windows overlap, the
        // list wins over that move and a later entry over an earlier one.
        if (l.flags & 16)
            for (int k = 0; k < SCRIPT_TEXT_LIST && l.listKey1[k] >= 0; k++)
                if (active(l.listKey1[k], l.listKey2[k], tp, &f)) {
                    l.x = l.listX1[k] + (l.listX2[k] - l.listX1[k]) * f;
                    l.y = l.listY1[k] + (l.listY2[k] - l.listY1[k]) * f;
                }
        if ((l.flags & 8) && active(l.zoomMoveKey1, l.zoomMoveKey2, tz, &f))
            l.scale = l.zoomMove1 + (l.zoomMove2 - l.zoomMove1) * f;
        if (l.flags & 32)
            for (int k = 0; k < SCRIPT_TEXT_LIST && l.zoomKey1[k] >= 0; k++)
                if (active(l.zoomKey1[k], l.zoomKey2[k], tz, &f)) l.scale = l.zoom1[k] + (l.zoom2[k] - l.zoom1[k]) * f;
    }
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    const int W2 = RENDERX / 2, H2 = RENDERY / 2;
    const float s = l.scale;
    // Positions run from -1 to 1 across the screen: with RENDERX at 800, x = 0.5 gives 1.5 * 400 =
    // 600. The height term takes off half of what the scale adds, 8 pixels for a font height of 16
    // at scale 2 and none at scale 1.
    Rfont.AffString_c2((l.x + 1.0f) * (float)W2, (l.y + 1.0f) * (float)H2 - 0.5f * (float)Rfont.height * (s - 1.0f), l.text,
                       s, l.r, l.g, l.b);
    // Puts back the two render parameters changed above, in reverse order.
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

// Here the line draws no text. Its listKey pairs are the time windows and its zoomKey pairs the
// bone keys to run through during them.
void playBones(ScriptTextAnim& l) {
    float tp, f;
    if (!clockTime(l.positionSpeed, &tp)) return;
    ZOR& z = ScriptRunScene();
    for (int k = 0; k < SCRIPT_TEXT_LIST && l.listKey1[k] >= 0; k++) {
        if (!active(l.listKey1[k], l.listKey2[k], tp, &f)) continue;
        // Bone keys 2 to 6 at fraction 0.375 give 3.5: whole is 3, and the tree is interpolated
        // halfway between keys 3 and 4.
        const float key = (float)l.zoomKey1[k] + (float)(l.zoomKey2[k] - l.zoomKey1[k]) * f;
        const int whole = (int)std::trunc(key);
        KEYFRAMER_KEYNUM = whole;
        // The editor hook and the panel may both be absent. When they are there, the first item of
        // the key kind is set to follow the key being played.
        if (SCRIPT_GET_PANEL_BY_NAME)
            if (WPanel* p = SCRIPT_GET_PANEL_BY_NAME("Bones Edit"))
                for (int i = 0; i < p->item_count; i++)
                    if (p->items[i].kind == PANEL_KEY_KIND) {
                        p->items[i].value = whole;
                        break;
                    }
        const int o = l.object;
        if (o >= 0 && o < z.NbWorldObjects && z.WorldTrees && z.WorldTrees[o])
            z.WorldTrees[o]->InterpolateKeys(whole, whole + 1, key - (float)whole);
    }
}

// Uses the line's lists as playBones does, with the zoomKey pairs naming morph keys of an added
// object.
void playMorph(ScriptTextAnim& l) {
    float tp, f;
    if (!clockTime(l.positionSpeed, &tp)) return;
    ZOR& z = ScriptRunScene();
    for (int k = 0; k < SCRIPT_TEXT_LIST && l.listKey1[k] >= 0; k++) {
        if (!active(l.listKey1[k], l.listKey2[k], tp, &f)) continue;
        const int o = l.object;
        if (o < 0 || o >= z.NbAddedObjects || !z.AddedObjects || !z.AddedObjects[o]) continue;
        CObject3D* obj = z.AddedObjects[o];
        if (obj->nVertices <= 0) continue;
        const int key = (int)std::trunc((float)l.zoomKey1[k] + (float)(l.zoomKey2[k] - l.zoomKey1[k]) * f);
        // Both morph keys must exist: an object without them stays as it is.
        if (key < 0 || key + 1 >= obj->nKeys) continue;
        ScriptDoMorphAdded(&z, o, key, key + 1, f);
        // The morph changes the vertices, so an object that already has a vertex buffer gets it
        // made again; otherwise it would go on being drawn in its old shape.
        obj->Modified = 1;
        if (z.AddedVB && z.AddedVB[o]) {
            z.SRCleanWOAdded(o);
            z.CreateVertexBufferAdded(o);
        }
    }
}

}  // namespace

// With 100 frames, -101 gives 100 and -102 gives 50. The frame count is read now, so a later
// change of it does not move the stored key. Any other negative code leaves *key as it was.
void TextKeyCode(int code, int* key) {
    if (code >= 0) *key = code;
    else if (code == -100) *key = 0;
    else if (code == -101) *key = Anim.nbFrames;
    else if (code == -102) *key = Anim.nbFrames / 2;
}

void PlayTextAnim(int n, int anim) {
    ScriptTextAnim* l = line(n);
    if (!l) return;
    // Bit 64 is tested before 128, and either one replaces the text drawing. Only playText looks
    // at anim, where 0 draws the line at rest.
    if (l->flags & 64) playBones(*l);
    else if (l->flags & 128) playMorph(*l);
    else playText(*l, anim);
}

int script_set_color(Variable* a) {
    TMP_r = a[0].floatValue;
    TMP_g = a[1].floatValue;
    TMP_b = a[2].floatValue;
    return 0;
}

int script_set_scale(Variable* a) {
    TMP_scale = a[0].floatValue;
    return 0;
}

int script_add_text(Variable* a) {
    ScriptTextAnim* l = line(a[0].intValue);
    if (!l) return 0;
    std::snprintf(l->text, sizeof l->text, "%s", scripttext::Text(a[1]));
    l->r = TMP_r, l->g = TMP_g, l->b = TMP_b, l->scale = TMP_scale;
    // Assigned and not or-ed: the bits of earlier animations on this line are dropped.
    l->flags = 1;
    l->positionSpeed = 1.0f;
    for (int k = 0; k < SCRIPT_TEXT_LIST; k++) {
        l->listX1[k] = l->listY1[k] = l->listX2[k] = l->listY2[k] = 0;
        // -1 marks an entry as unused and ends the walks over the lists.
        l->listKey1[k] = l->listKey2[k] = l->zoomKey1[k] = l->zoomKey2[k] = -1;
    }
    return 0;
}

int script_set_text_state(Variable* a) {
    if (ScriptTextAnim* l = line(a[0].intValue)) l->state = a[1].intValue;
    return 0;
}

int script_set_text_pos(Variable* a) {
    if (ScriptTextAnim* l = line(a[0].intValue)) l->x = a[1].floatValue, l->y = a[2].floatValue;
    return 0;
}

int script_set_text_off_pos(Variable* a) {
    if (ScriptTextAnim* l = line(a[0].intValue)) l->restX = a[1].floatValue, l->restY = a[2].floatValue;
    return 0;
}

int script_set_text_off_zoom(Variable* a) {
    if (ScriptTextAnim* l = line(a[0].intValue)) l->restZoom = a[1].floatValue;
    return 0;
}

// The factor applied to ANIM_DT for the line's position, and for the bone and morph windows too.
int script_set_anim_speed(Variable* a) {
    if (ScriptTextAnim* l = line(a[0].intValue)) l->positionSpeed = a[1].floatValue;
    return 0;
}

int script_set_zanim_speed(Variable* a) {
    if (ScriptTextAnim* l = line(a[0].intValue)) l->zoomSpeed = a[1].floatValue;
    return 0;
}

int script_set_text_anim(Variable* a) {
    ScriptTextAnim* l = line(a[0].intValue);
    if (!l) return 0;
    TextKeyCode(a[1].intValue, &l->moveKey1);
    TextKeyCode(a[2].intValue, &l->moveKey2);
    l->moveX1 = a[3].floatValue, l->moveY1 = a[4].floatValue, l->moveX2 = a[5].floatValue, l->moveY2 = a[6].floatValue;
    // The bit makes playText use the move; the keys and positions alone have no effect.
    l->flags |= 4;
    return 0;
}

int script_set_text_zoom_anim(Variable* a) {
    ScriptTextAnim* l = line(a[0].intValue);
    if (!l) return 0;
    TextKeyCode(a[1].intValue, &l->zoomMoveKey1);
    TextKeyCode(a[2].intValue, &l->zoomMoveKey2);
    l->zoomMove1 = a[3].floatValue, l->zoomMove2 = a[4].floatValue;
    l->flags |= 8;
    return 0;
}

int script_set_text_anim_multiple(Variable* a) {
    ScriptTextAnim* l = line(a[0].intValue);
    const int k = a[1].intValue;
    if (!l || k < 0 || k >= SCRIPT_TEXT_LIST) return 0;
    // Entry 0 has to be set for any later one to be reached, since the walk stops at the first
    // negative key.
    TextKeyCode(a[2].intValue, &l->listKey1[k]);
    TextKeyCode(a[3].intValue, &l->listKey2[k]);
    l->listX1[k] = a[4].floatValue, l->listY1[k] = a[5].floatValue, l->listX2[k] = a[6].floatValue, l->listY2[k] = a[7].floatValue;
    l->flags |= 16;
    return 0;
}

int script_set_text_zoom_anim_multiple(Variable* a) {
    ScriptTextAnim* l = line(a[0].intValue);
    const int k = a[1].intValue;
    if (!l || k < 0 || k >= SCRIPT_TEXT_LIST) return 0;
    // These key pairs are the same fields that bone and morph lines read as key ranges, so one
    // line cannot use them for both.
    TextKeyCode(a[2].intValue, &l->zoomKey1[k]);
    TextKeyCode(a[3].intValue, &l->zoomKey2[k]);
    l->zoom1[k] = a[4].floatValue, l->zoom2[k] = a[5].floatValue;
    l->flags |= 32;
    return 0;
}

int script_play_text_anim(Variable* a) {
    PlayTextAnim(a[0].intValue, a[1].intValue);
    return 0;
}

int script_set_anim_speed_full(Variable* a) {
    // The cast drops the fraction: 2.9 gives a speed of 2.
    Anim.speed = (int)a[0].floatValue;
    return 0;
}

namespace {

// Starts from the identity and applies the rotation before the translation, so repeated calls do
// not add up and the object turns about its own origin, not the scene's.
void rebuildMatrix(CObject3D* o) {
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    o->MatrixObj = M;
    o->Placed = 512;
}

// Raises the run-time error itself, so callers only need to skip their work on null.
CObject3D* worldObject(int n, const char* fn) {
    ZOR& z = ScriptRunScene();
    if (n < 0 || n >= z.NbWorldObjects || !z.WorldObjects || !z.WorldObjects[n]) {
        ScriptRuntimeError(fn, "Number of -World Objects- is overpassed.");
        return nullptr;
    }
    return z.WorldObjects[n];
}

CObject3D* addedObject(int n, const char* fn) {
    ZOR& z = ScriptRunScene();
    if (n < 0 || n >= z.NbAddedObjects || !z.AddedObjects || !z.AddedObjects[n]) {
        ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
        return nullptr;
    }
    return z.AddedObjects[n];
}

// Reads three records in a row; callers pass a + 1 to step over the object number.
CVector xyz(Variable* a) {
    CVector v;
    v.Init(a[0].floatValue, a[1].floatValue, a[2].floatValue);
    return v;
}

// The slot owns its text, allocated by strdup and released with free. The old text goes first, so
// s must not point into it.
void replaceText(char*& slot, const char* s) {
    std::free(slot);
    slot = strdup(s ? s : "");
}

}  // namespace

int script_set_object_position(Variable* a) {
    if (CObject3D* o = worldObject(a[0].intValue, "setObjectPosition")) {
        o->Coo = xyz(a + 1);
        rebuildMatrix(o);
    }
    return 0;
}

int script_set_object_rotation(Variable* a) {
    if (CObject3D* o = worldObject(a[0].intValue, "setObjectRotation")) {
        o->Rot = xyz(a + 1);
        rebuildMatrix(o);
    }
    return 0;
}

int script_set_object_added_position(Variable* a) {
    if (CObject3D* o = addedObject(a[0].intValue, "setObjectAddedPosition")) {
        o->Coo = xyz(a + 1);
        rebuildMatrix(o);
    }
    return 0;
}

int script_set_object_added_rotation(Variable* a) {
    if (CObject3D* o = addedObject(a[0].intValue, "setObjectAddedRotation")) {
        o->Rot = xyz(a + 1);
        rebuildMatrix(o);
    }
    return 0;
}

int script_set_object_added_position_added(Variable* a) {
    CObject3D* o = addedObject(a[0].intValue, "setObjectAddedToAdded");
    // Looked up only when the first object exists, so a call with two bad numbers raises one
    // error.
    CObject3D* from = o ? addedObject(a[1].intValue, "setObjectAddedToAdded") : nullptr;
    if (o && from) {
        // A copy made once: moving the source later does not move this object.
        o->Coo = from->Coo;
        o->Rot = from->Rot;
        rebuildMatrix(o);
    }
    return 0;
}

int script_set_object_start_position(Variable* a) {
    const int n = a[0].intValue;
    if (CObject3D* o = worldObject(n, "setObjectStartPosition"))
        if (n < ANIM_SLOTS) {
            o->Coo = Anim.startPosition[n];
            o->Rot = Anim.startRotation[n];
        }
    return 0;
}

int script_set_object_added_start_position(Variable* a) {
    const int n = a[0].intValue;
    // A valid object whose number is past the animation slots is left where it is, without an
    // error.
    if (CObject3D* o = addedObject(n, "setObjectAddedStartPosition"))
        if (n < ANIM_SLOTS) {
            o->Coo = Anim.startPositionAdded[n];
            o->Rot = Anim.startRotationAdded[n];
            rebuildMatrix(o);
        }
    return 0;
}

int script_set_object_text(Variable* a) {
    const int n = a[0].intValue;
    // The bound is the size of the text table, not the number of world objects, so a text may be
    // set for a number that has no object yet.
    if (n < 0 || n >= SCRIPT_OBJECT_TEXTS) {
        ScriptRuntimeError("setObjectText", "Number of -World Objects- is overpassed.");
        return 0;
    }
    replaceText(str_objects[n], scripttext::Text(a[1]));
    return 0;
}

int script_set_object_added_text(Variable* a) {
    const int n = a[0].intValue;
    // addedObject also rejects negative numbers, so the index below is in range. A missing object
    // raises an error, while a number past the text table is ignored silently.
    if (!addedObject(n, "setObjectAddedText") || n >= SCRIPT_OBJECT_TEXTS) return 0;
    replaceText(str_objects_added[n], scripttext::Text(a[1]));
    return 0;
}
