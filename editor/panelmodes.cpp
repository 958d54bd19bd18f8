// "Modes": the posing tools' modes (what a click places, how replicates are cut, patched, warped
// and grouped), the world-object filters, the face-selection style, and the edits of the
// replicate object itself (flattening, scaling, turning, flipping, automatic patches).
#include "editor/panels.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "editor/bankbrowser.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/autopatch.h"
#include "modelling/boxes.h"
#include "modelling/flatten.h"
#include "modelling/replicate.h"
#include "modelling/verticalpose.h"
#include "scene/impostors.h"
#include "scene/zor.h"

// Keeps a panel's rows and the posing globals in agreement and runs the panel's buttons.
// ManagePanelPatch works in both directions: a global that differs from its copy in seen is shown
// on its row, then the globals are derived from the rows and copied again. Six flags stand for one
// posing mode, which POZADDED_SELECTMODE holds as a number from 0 to 5. command_modes edits a new
// working copy of ReplicateAdded or patches that replicate onto the selected object.
int MODE2 = 1, MODE3 = 0, MODE5 = 0, MODE6 = 0;
int PATCH_TEXTURE_AND_HEIGHT = 0, SPOUZE_FORMS = 0, POZADDED_XZWARP = 0;
// The slider runs from 0 to 448, so -1 matches no position and the first move is taken.
int old_act_texture_selection = -1;

namespace {

const char* const MODES = "Modes";
const char* const NOT_FLAT = "Replicate selected can not be applyied as Auto Patch or Spouze.";
constexpr int ON = -10;

WItem* modesRow(int code) { return PanelRow(MODES, code); }
int32_t& part(WItem* it, int p) { return p == 1 ? it->aux1 : p == 2 ? it->aux2 : it->aux3; }
bool on(WItem* it, int p) { return part(it, p) == ON; }

// An exclusive triple on `value`: the part turned on sets its number and releases the others;
// the lit part released sets 0.
void exclusive(WItem* it, int& value) {
    // With value 1 and part 1 lit, a click on part 2 lights both. Part 1 is skipped because it
    // equals value, then part 2 becomes the value and the others go dark. If several parts light
    // up at once from 0, the lowest wins.
    for (int p = 1; p <= 3; p++)
        if (on(it, p) && value != p) {
            value = p;
            for (int q = 1; q <= 3; q++)
                if (q != p) part(it, q) = 0;
        }
    // The range test comes first because part() maps any number other than 1 and 2 to the third
    // part.
    if (value >= 1 && value <= 3 && part(it, value) == 0) value = 0;
}

// The mode globals as the last refresh left them.
struct Seen {
    int segment = 0, pet = 0, spouze = 0, single = 0, warp = 0, patch = 0, cut = 0, select = 0;
} seen;

// A triple's parts showing value (1 to 3; 0 none).
void show(WItem* it, int value) {
    for (int p = 1; p <= 3; p++) part(it, p) = value == p ? ON : 0;
}

// The posing mode set from outside: its part latched, the six mode globals from it.
void adopt(WItem* modes4, WItem* modes6, int mode) {
    struct {
        int mode;
        WItem* item;
        int part;
        int* global;
    } rows[] = {{2, modes4, 1, &MODE1}, {3, modes4, 2, &MODE4}, {5, modes4, 3, &MODE6},
                {0, modes6, 1, &MODE2}, {1, modes6, 3, &MODE3}, {4, modes6, 2, &MODE5}};
    // A mode without an entry clears all six flags and parts; the end of ManagePanelPatch then
    // falls back to mode 2. The numbers here must match the ones chosen there.
    for (auto& r : rows) {
        *r.global = r.mode == mode ? 1 : 0;
        part(r.item, r.part) = r.mode == mode ? ON : 0;
    }
}

// The replicate's new working copy: the versions shift (Shift held: the current one is dropped).
CObject3D* newWorkingCopy() {
    CObject3D* current = ReplicateAdded;
    if (!current) return nullptr;
    CObject3D* copy = current->Duplicate2();
    // With the key held, the current version is deleted and the copy takes its place, so no
    // version is added. Otherwise the copy goes through PushReplicate and the current version is
    // not freed here.
    if (TabKeys[329]) {
        current->Free();
        delete current;
        ReplicateAdded = copy;
    } else {
        PushReplicate(copy);
    }
    return copy;
}

// Turns the stored vertices about the object's own origin, in degrees. Normals are left to the
// caller, which recomputes them once the edit is complete.
void turn(CObject3D* o, float ax, float ay, float az) {
    CMatrix m;
    m.Id();
    m.RotationDegre(ax, ay, az);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, m);
}

CObject3D* modesObject() {
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return s >= 0 && s < z.NbAddedObjects ? z.AddedObjects[s] : nullptr;
    return s >= 0 && s < z.NbWorldObjects ? z.WorldObjects[s] : nullptr;
}

void autoPatch(unsigned code) {
    Bouton[0] = 0;
    CObject3D* target = modesObject();
    if (!target || !ReplicateAdded) return;
    const float sign = TOGGLE_ADDED || target->Status == 0 ? 1.0f : -1.0f;
    // CheckSilly shows its own message, so a refusal needs none here. The wait hook comes after
    // all the tests, just before the work starts.
    if (!CheckSilly(ReplicateAdded)) return;
    if (POK_WAIT) POK_WAIT();
    switch (code) {
    case 5889: AutoPatchSillyReplicate(ReplicateAdded, target, sign); break;
    case 5890: AutoPatchSillyReplicateCompose(ReplicateAdded, target, sign); break;
    default: AutoPatchSillyReplicateComposeRotate(ReplicateAdded, target, sign, code == 6145 ? 10 : code == 6146 ? 25 : 40);
    }
}

}  // namespace

// Flat means that the height is at most 0.9 of both the width and the depth: a box 10 wide, 8 high
// and 12 deep passes, since 8 is below 9 and 10.8, while a height of 9.5 fails. The object must
// not be null; CheckSilly tests that first.
bool FlatEnough(CObject3D* o) {
    CVector mn, mx;
    StokBox(o, mn, mx);
    const float h = mx.y - mn.y;
    return h <= 0.9f * (mx.x - mn.x) && h <= 0.9f * (mx.z - mn.z);
}

int CheckSilly(CObject3D* o) {
    if (o && FlatEnough(o)) return 1;
    POK_INFO(NOT_FLAT);
    return 0;
}

void TagCloseToCloseFacesTAG(CObject3D* o, int face, int tag) {
    // Tag 0 is refused because untagged neighbours would be set to 0 again and again, each time
    // counting as a change, and the loop would never end.
    if (!o || face < 0 || face >= o->nFaces || tag == 0) return;
    o->SetF012();
    o->Faces[face].tag = tag;
    // Sweeps the faces until a pass changes nothing. Each earlier pass turns at least one face
    // from 0 to tag, so the loop ends. A chain 5, 4, 3 started at 5 gains one face per pass, while
    // a rising chain fills in one. Faces with another tag act as borders, and a neighbour index
    // below 0 is skipped.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < o->nFaces; i++) {
            if (o->Faces[i].tag != tag) continue;
            for (int n : {o->Faces[i].f01, o->Faces[i].f12, o->Faces[i].f20})
                if (n >= 0 && n < o->nFaces && o->Faces[n].tag == 0) {
                    o->Faces[n].tag = tag;
                    changed = true;
                }
        }
    }
}

void BuildModesPanel(WPanel* p) {
    old_act_texture_selection = -1;
    seen = Seen{};
    // The other copies start at 0, so a global that is already set differs and gets shown on the
    // new rows. The posing mode starts equal instead, which lets the built rows, with "Replicates"
    // lit, decide it.
    seen.select = POZADDED_SELECTMODE;
    // Rows are numbered by position and send that number times 256 plus the part: row 14 sends
    // 3585 and 3586. Moving a row changes the codes in command_modes and the numbers given to
    // modesRow.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "Visibility", {}, PANEL_SECTION},
        {PROP_3BUTTONS_CHECK, "Interior;Exterior;In Selection", {"cube_i.png", "cube.png", "cube_s.png"}, PANEL_VOID, -1, 0, ON, ON, 0},
        {PROP_SWITCH, "Normal Selecting Faces;Only Continuous Selecting Faces", {"detach.png", "detach.png"}, PANEL_VOID},
        {PROP_CSTEXT, "Impostors and Textures", {}, PANEL_VOID},
        {PROP_3BUTTONS_CHECK, "Sponge Texture;Flat Texture;Inflate", {"tex.png", "tex.png", "cube.png"}, PANEL_VOID, -1, 0, 0, 0, 16},
        {PROP_SLIDER, "NT", {}, PANEL_VOID, -1, 0, 0, 448},
        {PROP_3BUTTONS_CHECK, "Replicates;No Added Warp;Silly Impostors", {"apply.png", "apply.png", "round.png"}, PANEL_VOID, -1, 0, ON, 0, 131072},
        {PROP_3BUTTONS_CHECK, "Cut Silly Replicate;Cut Flatten;Short Flatten", {"apply.png", "apply.png", "apply.png"}, PANEL_VOID, -1, 0, 0, 0, 131072},
        {PROP_3BUTTONS_CHECK, "Spouze Form;Group Single;XZ Warp", {"round.png", "cube.png", "one.png"}, PANEL_VOID, -1, 0, 0, 0, 131072},
        {PROP_3BUTTONS_CHECK, "Patch Height Texture;Height;Texture", {"tex.png", "detach.png", "tex.png"}, PANEL_VOID, -1, 0, 0, 0, 131072},
        {PROP_BUTTON, "Change to Impostor", {"apply.png"}, PANEL_VOID},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_2BUTTONS_CHECK, "Pigne;Bosse", {"apply.png", "apply.png"}, PANEL_VOID},
        {PROP_CSTEXT, "Silly Replicate Relative", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Flatten Edges;Short Flatten Edges", {"apply.png", "apply.png"}, PANEL_POZADDED},
        {PROP_CSTEXT, "Scale", {}, PANEL_VOID},
        {PROP_3BUTTONS, "Scale 3/4;Scale 4/3;Negate", {}, PANEL_POZADDED},
        {PROP_CSTEXT, "Rotate", {}, PANEL_VOID},
        {PROP_3BUTTONS, "+90 /X;+90 /Y;+90 /Z", {"rxyz.png", "rxyz.png", "rxyz.png"}, PANEL_POZADDED},
        {PROP_3BUTTONS, "-90 /X;-90 /Y;-90 /Z", {"rxyz.png", "rxyz.png", "rxyz.png"}, PANEL_POZADDED},
        {PROP_CSTEXT, "Flip", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Flip /X;Flip /Z", {}, PANEL_POZADDED},
        {PROP_CSTEXT, "Auto", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Auto Patch Selected;Auto Patch Compose", {"apply.png", "apply.png"}, PANEL_OBJ},
        {PROP_3BUTTONS, "Auto Patch Compose Rotate;Auto x2;Auto x3", {"apply.png", "apply.png", "apply.png"}, PANEL_OBJ},
        {PROP_CSTEXT, "Segment", {}, PANEL_VOID},
        {PROP_BUTTON_CHECK, "Segment Pose", {"xyz.png"}, PANEL_POZADDED},
        {PROP_CSTEXT, "Finalize", {}, PANEL_VOID},
        {PROP_BUTTON, "Flatten Vertical", {"apply.png"}, PANEL_VOID},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

void ManagePanelModes() {
    WItem* filters = modesRow(1);
    if (!filters) return;
    // These parts are overwritten from the filter globals at each refresh, so a click has no
    // lasting effect on the row itself; it works through the message that command_modes sends.
    filters->aux1 = FILTER_VOID ? ON : 0;
    filters->aux2 = FILTER_FULL ? ON : 0;
    filters->aux3 = FILTER_CULLING ? ON : 0;
}

void ManagePanelPatch() {
    // This one test covers the whole function: the rows below are used without a null check of
    // their own.
    if (!GetPanelByName(MODES)) return;
    // A mode global that changed since the last refresh was set from outside (a macro's switch,
    // a tool): the rows show it first, then the rows' logic runs on them.
    // 1: the texture slot of the "NT" slider, when the user moves it.
    if (WItem* nt = modesRow(5); nt->changed && nt->value != old_act_texture_selection) {
        nt->changed = 0;
        old_act_texture_selection = nt->value;
        // Stays -1 when no texture corresponds to the slider's number; with several, the lowest
        // index is taken.
        SELECTED_TEXTURE = -1;
        for (int t = 0; t < NBRE_TEXTURES_TRENDER && t < 448; t++)
            if (CORRESPONDACE_TEXTURE[t] == nt->value) {
                SELECTED_TEXTURE = t;
                break;
            }
    }
    // 2: "Segment Pose".
    WItem* segment = modesRow(26);
    // The order matters: if a tool sets the global to 1 while the row still shows 0, the row is
    // lit first. Without this line the test two lines down would put the global back to 0.
    if (ADD_REP_SEGMENT != seen.segment) segment->value = ADD_REP_SEGMENT ? ON : 0;
    if (segment->value == ON) ADD_REP_SEGMENT = 1;
    if (segment->value == 0 && ADD_REP_SEGMENT == 1) ADD_REP_SEGMENT = 0;
    seen.segment = ADD_REP_SEGMENT;
    // 3: "Pigne;Bosse".
    WItem* pet = modesRow(12);
    if (ADD_PET_ON_FACE != seen.pet) show(pet, ADD_PET_ON_FACE);
    if (on(pet, 1) && ADD_PET_ON_FACE != 1) {
        ADD_PET_ON_FACE = 1;
        pet->aux2 = 0;
    }
    if (on(pet, 2) && ADD_PET_ON_FACE != 2) {
        ADD_PET_ON_FACE = 2;
        pet->aux1 = 0;
    }
    if ((pet->aux1 == 0 && ADD_PET_ON_FACE == 1) || (pet->aux2 == 0 && ADD_PET_ON_FACE == 2)) ADD_PET_ON_FACE = 0;
    seen.pet = ADD_PET_ON_FACE;
    // 4: spouze form, grouping, warp.
    WItem* forms = modesRow(8);
    if (SPOUZE_FORMS != seen.spouze) forms->aux1 = SPOUZE_FORMS ? ON : 0;
    if (POZADDED_SINGLE != seen.single) forms->aux2 = POZADDED_SINGLE ? ON : 0;
    if (POZADDED_XZWARP != seen.warp) forms->aux3 = POZADDED_XZWARP ? ON : 0;
    // SPOUZE_FORMS still holds the previous state here, so the message appears when the form is
    // turned on and not at each refresh. The mode is set below in either case.
    if (on(forms, 1) && SPOUZE_FORMS == 0 && (!ReplicateAdded || !FlatEnough(ReplicateAdded))) POK_INFO(NOT_FLAT);
    seen.spouze = SPOUZE_FORMS = on(forms, 1);
    seen.single = POZADDED_SINGLE = on(forms, 2);
    seen.warp = POZADDED_XZWARP = on(forms, 3);
    // 5: patching, only with "Silly Impostors".
    WItem* modes4 = modesRow(4);
    WItem* modes6 = modesRow(6);
    WItem* patch = modesRow(9);
    if (POZADDED_SELECTMODE != seen.select) adopt(modes4, modes6, POZADDED_SELECTMODE);
    if (PATCH_TEXTURE_AND_HEIGHT != seen.patch) show(patch, PATCH_TEXTURE_AND_HEIGHT);
    // The mode rows are read before step 7 releases them. When the user leaves "Silly Impostors"
    // for another mode, its part is still lit at this point, and the patch choice is cleared at
    // the following refresh.
    if (on(modes6, 3)) {
        exclusive(patch, PATCH_TEXTURE_AND_HEIGHT);
    } else {
        if ((on(patch, 1) || on(patch, 2) || on(patch, 3)) && PATCH_TEXTURE_AND_HEIGHT == 0)
            TooltipMessageEditor("NEEDS SILLY IMPOSTORS");
        patch->aux1 = patch->aux2 = patch->aux3 = 0;
        PATCH_TEXTURE_AND_HEIGHT = 0;
    }
    seen.patch = PATCH_TEXTURE_AND_HEIGHT;
    // 6: cutting.
    WItem* cut = modesRow(7);
    if (MODECUT != seen.cut) show(cut, MODECUT);
    exclusive(cut, MODECUT);
    seen.cut = MODECUT;
    // 7: the six posing modes.
    struct Mode {
        WItem* item;
        int part;
        int* global;
    };
    const Mode modes[] = {{modes4, 1, &MODE1}, {modes4, 2, &MODE4}, {modes4, 3, &MODE6},
                          {modes6, 1, &MODE2}, {modes6, 3, &MODE3}, {modes6, 2, &MODE5}};
    for (const Mode& m : modes) {
        // A lit part whose flag is still 0 is a fresh click. With "Replicates" active, lighting
        // "Silly Impostors" finds MODE3 at 0, clears all six flags and the other five parts, then
        // sets MODE3, so the mode becomes 1.
        if (!on(m.item, m.part) || *m.global != 0) continue;
        for (const Mode& other : modes) {
            *other.global = 0;
            if (&other != &m) part(other.item, other.part) = 0;
        }
        *m.global = 1;
    }
    // 8, 9: what posing places, with the fallback to "Sponge Texture".
    POZADDED_SELECTMODE = MODE6 ? 5 : MODE3 ? 1 : MODE2 ? 0 : MODE5 ? 4 : MODE4 ? 3 : MODE1 ? 2 : -1;
    // Modes 0 and 1 place the replicate and cannot stay without one. A new panel with "Replicates"
    // lit and no ReplicateAdded thus ends in mode 2, with flags and rows set to match.
    if (POZADDED_SELECTMODE == -1 || (POZADDED_SELECTMODE <= 1 && !ReplicateAdded)) {
        POZADDED_SELECTMODE = 2;
        MODE1 = 1;
        MODE2 = MODE3 = MODE4 = MODE5 = MODE6 = 0;
        modes4->aux1 = ON;
        modes4->aux2 = modes4->aux3 = 0;
        modes6->aux1 = modes6->aux2 = modes6->aux3 = 0;
    }
    // Stored after the fallback, so a change made here is not taken for one from outside at the
    // next refresh.
    seen.select = POZADDED_SELECTMODE;
}

void command_modes(unsigned code) {
    switch (code) {
    case 257:
    case 258:
    case 259:
        if (SendMessage) SendMessage(0, 666, code == 257 ? 40094 : code == 258 ? 40095 : 40233, 0);
        break;
    case 2560:
        // The first added object equal to the replicate is recorded by its index in Ref. Without a
        // replicate or a match nothing changes.
        for (int i = 0; ReplicateAdded && i < Scene.NbAddedObjects; i++)
            if (Scene.AddedObjects[i] && OBJ_Compare(Scene.AddedObjects[i], ReplicateAdded)) {
                ReplicateAdded->Ref = i;
                TooltipMessageEditor("ADDED POSE TO IMPOSTOR FOUND !");
                break;
            }
        return;
    case 7168:
        if (CObject3D* o = modesObject()) FlattenVerticalPose(o);
        return;
    case 5889:
    case 5890:
    case 6145:
    case 6146:
    case 6147:
        autoPatch(code);
        return;
    case 3585:
    case 3586:
    case 4097:
    case 4098:
    case 4099:
    case 4609:
    case 4610:
    case 4611:
    case 4865:
    case 4866:
    case 4867:
    case 5377:
    case 5378: {
        // The edits below go to a fresh copy, which leaves the previous version untouched unless
        // newWorkingCopy has dropped it. Without a replicate the click is just used up.
        CObject3D* o = newWorkingCopy();
        if (!o) break;
        if (code == 3585) {
            FlattenEdges(o, 0);
            break;
        }
        if (code == 3586) {
            FlattenEdgesShort(o, 0);
            break;
        }
        // The box is measured before the loop, because "Negate" needs the original top while the
        // vertices change: with y from 2 to 5, 5 becomes 0 and 2 becomes 3.
        CVector mn, mx;
        StokBox(o, mn, mx);
        for (int i = 0; i < o->nVertices; i++) {
            CVector& v = o->Vertices[i].Stok;
            if (code == 4097) v.y *= 0.75f;
            if (code == 4098) v.y *= 1.3333334f;
            if (code == 4099) v.y = mx.y - v.y;
            if (code == 5377) v.x = -v.x;
            if (code == 5378) v.z = -v.z;
        }
        if (code >= 4609 && code <= 4611) turn(o, code == 4609 ? 90.0f : 0, code == 4610 ? 90.0f : 0, code == 4611 ? 90.0f : 0);
        if (code >= 4865 && code <= 4867) turn(o, code == 4865 ? -90.0f : 0, code == 4866 ? -90.0f : 0, code == 4867 ? -90.0f : 0);
        // Negating x or z reverses the winding, as in a mirror image. It is turned back before the
        // normals are computed from the final vertices.
        if (code == 5377 || code == 5378) o->InverseOrientation();
        o->CalculateNormals(-1);
        o->Modified = 1;
        break;
    }
    default:
        return;
    }
    Bouton[0] = 0;
}
