/*
 * Turns the frame's key table into editor actions: it copies the table, then offers the copy to a
 * fixed series of blocks, each acting on a held letter plus arrows, page keys or digits. A block
 * takes the keys it used out of the copy, so the order of the blocks decides who gets an arrow key
 * that several of them understand. Holding Command diverts to the undo, digit and object-stepping
 * keys and skips the rest. The mapping-coordinate edits are the exception to key-driven work: once
 * started they run every frame from mouse movement until a click ends them.
 */
#include "editor/shortcuts.h"

#include "animation/anim.h"
#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/bendtaper.h"
#include "editor/editmodes.h"
#include "editor/faceselection.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/tool_spray.h"
#include "editor/panels.h"
#include "editor/undo.h"
#include "editor/messages.h"
#include "gui/panel.h"
#include "io/readmd2.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/spray.h"
#include "scene/zor.h"
#include "textures/enhancedrefresh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

int SPRAY_WIDTH = 16;
float SPRAY_OPACITY = 1.0f;
int UNDO_SPRAY_MANIA = 0;
int TOGGLE_TRANSLATEBONES = 0;
float MAPPEREDIT_XY1[2] = {0, 0}, MAPPEREDIT_XY2[2] = {1, 1};
int MODE_EDIT_TRANSLATION = 0, MODE_EDIT_ROTATION = 0, MODE_EDIT_SCALING = 0;
int MODE_EDIT_xMouse = 0, MODE_EDIT_yMouse = 0;

namespace {

// Indices into the key table. Letters and digits use their character codes, which is why held('Z')
// and '0' + d index it directly. Every index has to stay below 512, the size of keys.
constexpr int RETURN = 13, SPACE = 32, BACKSPACE = 127, UP = 256, DOWN = 257, LEFT = 258, RIGHT = 259;
constexpr int PAGE_UP = 300, PAGE_DOWN = 301, LEFT_SHIFT = 329, LEFT_CONTROL = 332, LEFT_COMMAND = 338;

// This frame's copy of the key table, both cases of a letter merged. A key that acts on every
// frame while held is cleared here only, so that later blocks of the same frame do not see it.
int keys[512];

// Looks without taking, for letters that act as modifiers while another key does the work.
bool held(int k) { return keys[k] != 0; }
// Clears the real table as well as the copy, so the key stays off in later frames until something
// sets it in TabKeys again.
void consume(int k) {
    TabKeys[k] = 0;
    keys[k] = 0;
}
// Takes the upper-case letter. Both cases must go, because the merge in InteractKeyboard would
// restore one from the other: for 'Z' (90) the second index is 90 - 65 + 97 = 122, 'z'.
void consumeLetter(char upper) {
    consume(upper);
    consume(upper - 'A' + 'a');
}
// Acts while held: true when k is down, then gone from the copy.
bool read(int k) {
    if (!keys[k]) return false;
    // TabKeys is left alone, so the next frame's copy shows the key again if it is still down.
    keys[k] = 0;
    return true;
}
// Acts once per press or auto-repeat.
bool pressed(int k) {
    if (!keys[k]) return false;
    consume(k);
    return true;
}

void tooltip(const char* text) {
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50.0f;
}

// The upper bound for CurrentWorldObject, which indexes added objects or world objects depending
// on TOGGLE_ADDED.
int modeCount() { return TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects; }

// Finds an item by its index field, not by its position in the array. The result points into the
// panel itself, so writing to it changes the panel; null means that the panel or the item is
// absent.
WItem* panelItem(const char* title, int index) {
    WPanel* panel = GetPanelByName(title);
    if (!panel) return nullptr;
    for (int i = 0; i < panel->item_count; i++)
        if (panel->items[i].index == index) return &panel->items[i];
    return nullptr;
}

// Space in the mapping editor: the rectangle becomes the box of the tagged vertices' mapping.
void mappingFit(const CObject3D* o) {
    // The bounds start inverted so that the first tagged vertex replaces both. This relies on
    // mapping coordinates lying within -1000 to 1000.
    float lo[2] = {1000, 1000}, hi[2] = {-1000, -1000};
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (!v.tag) continue;
        n++;
        lo[0] = std::min(lo[0], v.Map.x), hi[0] = std::max(hi[0], v.Map.x);
        lo[1] = std::min(lo[1], v.Map.y), hi[1] = std::max(hi[1], v.Map.y);
    }
    if (n < 2) return;
    // The box must exceed a thousandth of the current rectangle's diagonal on both axes, otherwise
    // the rectangle stays as it was. From (0, 0)-(1, 1) the threshold is about 0.0014, so vertices
    // in one straight row or column do not collapse it to a line.
    const float t = 0.001f * std::hypot(MAPPEREDIT_XY2[0] - MAPPEREDIT_XY1[0], MAPPEREDIT_XY2[1] - MAPPEREDIT_XY1[1]);
    if (hi[0] - lo[0] > t && hi[1] - lo[1] > t)
        for (int a = 0; a < 2; a++) MAPPEREDIT_XY1[a] = lo[a], MAPPEREDIT_XY2[a] = hi[a];
}

// The shorter side grows, from the first corner, to the longer one.
void squareRectangle() {
    // For corners (0, 0) and (0.5, 1), w is 0.5 and h is 1, so the second corner becomes (1, 1).
    const float w = MAPPEREDIT_XY2[0] - MAPPEREDIT_XY1[0], h = MAPPEREDIT_XY2[1] - MAPPEREDIT_XY1[1];
    if (w < h)
        MAPPEREDIT_XY2[0] = MAPPEREDIT_XY1[0] + h;
    else
        MAPPEREDIT_XY2[1] = MAPPEREDIT_XY1[1] + w;
}

// Command-Z outside the special cases.
void undo() {
    // Read before execute_undo, since afterwards the newest entry may be a different one.
    const int type = NewestUndoType();
    execute_undo();
    if (type == 616616) UpdateAddedSuperRendu();
    marvelous_undo();
    consumeLetter('Z');
}

// The offset follows the posed object: the centre of its vertices moved by their bones.
void centreOnPose(CObject3D* o, CTree* tree) {
    if (!tree->Root || !tree->Palette) return;
    int entries = 0;
    tree->GetNbEntries(tree->Root, &entries);
    tree->MatrixPalette();
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    for (int i = 0; i < o->nVertices; i++) {
        int b = o->Vertices[i].Index[0];
        // Only the first bone of each vertex is used, without its weight; an index past the tree's
        // entries falls back to entry 0.
        if (b >= entries) b = 0;
        const CVector p = vmulPoint(o->Vertices[i].Stok, tree->Palette[b]);
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The middle of the bounding box, not the average of the vertices. With no vertices the
    // starting bounds cancel out and the offset becomes 0.
    Decalage = vscale(vadd(lo, hi), 0.5f);
}

// Slot changes while H is held: Backspace goes to slot 0, Left and Right move by one within 0 to
// 1023. pressed takes the key from the real table, so one press moves one slot however many frames
// it lasts.
void keyframer() {
    for (int k : {BACKSPACE, LEFT, RIGHT}) {
        if (!pressed(k)) continue;
        const int before = KEYFRAMER_KEYNUM;
        if (k == BACKSPACE) KEYFRAMER_KEYNUM = 0;
        if (k == LEFT) KEYFRAMER_KEYNUM = std::max(0, KEYFRAMER_KEYNUM - 1);
        if (k == RIGHT) KEYFRAMER_KEYNUM = std::min(1023, KEYFRAMER_KEYNUM + 1);
        // The panel keeps its own copy of the slot number, so it is updated by hand here.
        if (WItem* item = panelItem("Bones Edit", 32)) item->value = KEYFRAMER_KEYNUM;
        CObject3D* o = CurrentWorld();
        CTree* tree = o ? Scene.WorldTrees[Scene.CurrentWorldObject] : nullptr;
        if (!tree) continue;
        tree->ReadKey(KEYFRAMER_KEYNUM);
        // At either end of the range the key is read again but the slot is unchanged, so the
        // offset is not moved.
        if (KEYFRAMER_KEYNUM != before && TOGGLE_TRANSLATEBONES) centreOnPose(o, tree);
    }
}

void animationStep() {
    WItem* item = panelItem("Render Parameters / Animations", 3);
    for (int k : {PAGE_UP, PAGE_DOWN}) {
        // read comes first so that the page key is taken even when the panel item is missing;
        // otherwise offsetKeys would move the offset with it in the same frame.
        if (!read(k) || !item) continue;
        // The item's aux2 is the highest key that can be reached. At a limit the value equals
        // Anim.key and no key is fetched again.
        item->value = k == PAGE_UP ? std::max(0, item->value - 1) : std::min(item->aux2, item->value + 1);
        if (item->value != Anim.key) {
            ANIM_GetKey(item->value);
            Anim.key = item->value;
        }
    }
}

// These use read, so they change on every frame while held: going from full opacity to none takes
// about 100 frames.
void sprayBrush() {
    if (read(UP)) SPRAY_WIDTH = std::max(1, SPRAY_WIDTH - 1);
    if (read(DOWN)) SPRAY_WIDTH = std::min(64, SPRAY_WIDTH + 1);
    if (read(LEFT)) SPRAY_OPACITY = std::max(0.0f, SPRAY_OPACITY - 0.01f);
    if (read(RIGHT)) SPRAY_OPACITY = std::min(1.0f, SPRAY_OPACITY + 0.01f);
}

void morphFrames(CObject3D* o) {
    o->Modified = 1;
    // Also keeps the clamp below valid: with no keys its upper bound would be -1, under its lower
    // bound of 0, which std::clamp does not allow.
    if (o->nKeys <= 0) return;
    if (pressed(LEFT)) o->Rare->KeySelected--;
    if (pressed(RIGHT)) o->Rare->KeySelected++;
    o->Rare->KeySelected = std::clamp(o->Rare->KeySelected, 0, o->nKeys - 1);
    if (Scene.RenderMode == 0)
        MD2_GetPos(o, o->Rare->KeySelected);
    else if (Scene.RenderMode == 1 && TOGGLE_ADDED && DoMorphAdded)
        DoMorphAdded(&Scene, Scene.CurrentWorldObject, o->Rare->KeySelected, o->Rare->KeySelected, 0.0f);
}

void commandKeys() {
    ZOR& z = Scene;
    if (TABCOMMAND && !edscript && !MAPPEREDIT_MANIA && held('Z')) undo();
    if (TABCOMMAND || edscript || MAPPEREDIT_MANIA) return;
    // Maps '1' to '9' to commands 11 to 19 and '0' (d = 10) to 20. If several digits are down, the
    // last one tested wins.
    for (int d = 1; d <= 10; d++)
        if (read('0' + d % 10)) command_act = 10 + d;
    // held rather than pressed, because the spray branch has to see Z on each frame to count how
    // long it has been down.
    if (held('Z')) {
        if (SPRAY_MANIA) {
            // The press finds 0, undoes and leaves 1. Fifteen frames later the counter reads 15,
            // so it undoes again and goes back to 1, never to 0, which keeps this first branch for
            // a new press.
            if (UNDO_SPRAY_MANIA == 0) {
                SprayUndoAll(TAG_BUMP_TEXTURE == 1);
                if (CObject3D* o = CurrentObject()) o->Modified = 1;
            }
            // A held Command-Z undoes again every 15 frames.
            if (UNDO_SPRAY_MANIA++ >= 15) {
                UNDO_SPRAY_MANIA = 1;
                SprayUndoAll(TAG_BUMP_TEXTURE == 1);
            }
        } else {
            CObject3D* o = CurrentObject();
            // During a blend or taper with the mouse in area 1, undo restores the positions kept
            // in Stok2 instead of using the undo stack, and Oldx and Oldy restart at the current
            // mouse position.
            if (WhereIsItTheMouse() == 1 && (GEOMETRY_BLENDING || GEOMETRY_TAPING) && o) {
                for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = o->Vertices[i].Stok2;
                o->Modified = 1;
                Oldx = xMouse;
                Oldy = yMouse;
                consumeLetter('Z');
            } else {
                undo();
            }
        }
    } else {
        UNDO_SPRAY_MANIA = 0;
    }
    if (GEOMETRY_BLENDING || GEOMETRY_TAPING) return;
    const int n = z.CurrentWorldObject;
    // The single | is deliberate in effect: both pressed calls run, so both keys are taken. With
    // || a second key held at the same time would stay in the table.
    const bool next = pressed(DOWN) | pressed(RIGHT), previous = pressed(UP) | pressed(LEFT);
    // The index stays within 0 to modeCount() - 1, and PreviousWorldObject changes only when a
    // step is really made.
    if (next && n < modeCount() - 1) {
        z.PreviousWorldObject = n;
        z.CurrentWorldObject = n + 1;
    } else if (previous && n > 0) {
        z.PreviousWorldObject = n;
        z.CurrentWorldObject = n - 1;
    }
}

void mappingRectangle() {
    float d[2];
    // One step is 5% of each side, measured once before any key moves the corners.
    for (int a = 0; a < 2; a++) d[a] = 0.05f * (MAPPEREDIT_XY2[a] - MAPPEREDIT_XY1[a]);
    // Both page keys together take Z away, which ends this mode after the current step.
    if (held(PAGE_UP) && held(PAGE_DOWN)) consumeLetter('Z');
    auto move = [](int axis, float by) {
        MAPPEREDIT_XY1[axis] += by;
        MAPPEREDIT_XY2[axis] += by;
    };
    if (pressed(UP)) move(1, -d[1]);
    if (pressed(DOWN)) move(1, d[1]);
    if (pressed(LEFT)) move(0, -d[0]);
    if (pressed(RIGHT)) move(0, d[0]);
    if (pressed(PAGE_UP)) {
        // Each end moves out by 5%, so a side from 0 to 1 becomes -0.05 to 1.05. Page Down moves
        // each end in by 5% and leaves alone a side of 0.01 or less.
        for (int a = 0; a < 2; a++) MAPPEREDIT_XY1[a] -= d[a], MAPPEREDIT_XY2[a] += d[a];
        squareRectangle();
    }
    if (pressed(PAGE_DOWN)) {
        for (int a = 0; a < 2; a++)
            if (MAPPEREDIT_XY1[a] + 0.01f < MAPPEREDIT_XY2[a]) MAPPEREDIT_XY1[a] += d[a], MAPPEREDIT_XY2[a] -= d[a];
        squareRectangle();
    }
}

void offsetKeys() {
    // Tests TabKeys and not the copy, where the merged cases would make a typed h look like H.
    for (int k : {'x', 'X', 'y', 'Y', 'z', 'Z', 'H', 'K'})
        if (TabKeys[k]) return;  // upper-case H and K only: "h" types into the panels
    if (read(PAGE_UP)) Decalage.y -= 0.1f;
    if (read(PAGE_DOWN)) Decalage.y += 0.1f;
    if (read(LEFT)) Decalage.x -= 0.1f;
    if (read(RIGHT)) Decalage.x += 0.1f;
    if (read(UP)) Decalage.z += 0.1f;
    if (read(DOWN)) Decalage.z -= 0.1f;
}

// mode refers to one of the three flags cleared first, so exactly one is on afterwards. Storing
// the mouse here makes the first step, later in the same frame, a movement of zero.
void startMappingEdit(int& mode) {
    MODE_EDIT_ROTATION = MODE_EDIT_SCALING = MODE_EDIT_TRANSLATION = 0;
    mode = 1;
    // The object's snapshot without a macro line (-666): the edit has no line of its own.
    if (backup_undo) backup_undo(-666, 0);
    MODE_EDIT_xMouse = xMouse;
    MODE_EDIT_yMouse = yMouse;
}

// One step of a mapping-coordinate edit on the vertices of the tagged faces.
void mappingEdit(int mode) {
    CObject3D* o = CurrentObject();
    if (!o) return;
    // Marking first means that a vertex shared by several tagged faces is changed once per step,
    // not once per face.
    std::vector<char> marked(o->nVertices, 0);
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag)
            for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2})
                if (v >= 0 && v < o->nVertices) marked[v] = 1;
    const float dx = (float)(xMouse - MODE_EDIT_xMouse), dy = (float)(yMouse - MODE_EDIT_yMouse);
    // Only horizontal movement turns the mapping: 100 pixels give 1.5707964 radians, a quarter
    // turn.
    const float a = dx * 0.015707964f, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < o->nVertices; i++) {
        if (!marked[i]) continue;
        CVector2& m = o->Vertices[i].Map;
        // Turning and scaling work about the centre of the unit square, (0.5, 0.5).
        const float u = m.x - 0.5f, v = m.y - 0.5f;
        if (mode == 0) {
            m.x = u * c + v * s + 0.5f;
            m.y = v * c - u * s + 0.5f;
        } else if (mode == 1) {
            // Steps multiply: two steps of 10 pixels scale by 1.2 each, 1.44 in all. Moving,
            // below, is additive at 50 pixels per mapping unit.
            m.x = u * (1 + 0.02f * dx) + 0.5f;
            m.y = v * (1 + 0.02f * dy) + 0.5f;
        } else {
            m.x += 0.02f * dx;
            m.y += 0.02f * dy;
        }
    }
    // The next step measures from here; without this the same movement would be applied again each
    // frame.
    MODE_EDIT_xMouse = xMouse;
    MODE_EDIT_yMouse = yMouse;
    o->Modified = 1;
}

}  // namespace

void InteractKeyboard() {
    ZOR& z = Scene;
    std::memcpy(keys, TabKeys, sizeof keys);
    for (int c = 'a'; c <= 'z'; c++)
        if (keys[c] || keys[c - 'a' + 'A']) keys[c] = keys[c - 'a' + 'A'] = 1;
    ShortCutRightMenus();

    if (!TABCOMMAND && !edscript && !SCULPT_MANIA) {
        if (MAPPEREDIT_MANIA && read(RETURN)) {
            tooltip("MAPPER BASE");
            MAPPEREDIT_XY1[0] = MAPPEREDIT_XY1[1] = 0;
            MAPPEREDIT_XY2[0] = MAPPEREDIT_XY2[1] = 1;
        }
        if (MAPPEREDIT_MANIA && read(SPACE)) {
            tooltip("MAPPER FIT");
            if (const CObject3D* o = CurrentObject()) mappingFit(o);
        }
        if (z.FaceSelectionMode)
            FaceModeSwitches();
        else
            TOGGLE_SELECTSINGLEFACE = TOGGLE_SELECTELEMENT = TOGGLE_SELECTELEMENT_ADD = 0;
    }
    // These run before offsetKeys because they share the arrow and page keys with it and must take
    // them first.
    if (!TABCOMMAND && !edscript) {
        if (held('H')) keyframer();
        if (held('J')) animationStep();
        if (held('B')) sprayBrush();
        if (held('Q'))
            if (CObject3D* o = CurrentObject()) morphFrames(o);
    }
    // The return also pauses a running mapping edit while Command is down.
    if (held(LEFT_COMMAND)) {
        commandKeys();
        return;
    }
    // Command let go ends a held Command-Z too: the next press undoes at once, not after the
    // auto-repeat's 15 frames.
    UNDO_SPRAY_MANIA = 0;
    if (edscript) return;
    if (MAPPEREDIT_MANIA && held('Z')) mappingRectangle();
    if (SELECTED_PIVOT == -1 && !ANIM && !SCULPT_MANIA && !TOGGLE_POZADDED) offsetKeys();
    if (held('E') && !TABCOMMAND && (z.FaceSelectionMode || z.VertexSelection)) {
        command_act = 38;
        consumeLetter('E');
    }
    if (z.FaceSelectionMode && z.CurrentWorldObject >= 0) {
        if (held('R') && !MAPPEREDIT_MANIA) {
            startMappingEdit(MODE_EDIT_ROTATION);
            consumeLetter('R');
        }
        if (held('S') && !MAPPEREDIT_MANIA) {
            startMappingEdit(MODE_EDIT_SCALING);
            consumeLetter('S');
        }
        if (held('T')) {
            startMappingEdit(MODE_EDIT_TRANSLATION);
            consumeLetter('T');
        }
    }
    // No key needs to be held for these. The step comes before the click test, so movement made in
    // the click's own frame still counts.
    if (MODE_EDIT_ROTATION) mappingEdit(0);
    if (MODE_EDIT_SCALING) mappingEdit(1);
    if (MODE_EDIT_TRANSLATION) mappingEdit(2);
    if (Bouton[0] || Bouton[1]) {
        if (MODE_EDIT_TRANSLATION) Bouton[0] = Bouton[1] = 0;  // the click that ends the move is swallowed
        MODE_EDIT_ROTATION = MODE_EDIT_SCALING = MODE_EDIT_TRANSLATION = 0;
    }
}
