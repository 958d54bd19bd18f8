// "Create Objects", a launcher of the primitive, bank and basic commands, and
// "Events/Animations/Attribs": stored positions, physics links and deformables, and the kind,
// collision shape and environment mapping of the selected object, mirrored every frame.
#include "editor/panels.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "scene/objectinfo.h"
#include "scene/zor.h"

namespace {

// Adding the flags equals or-ing them as long as they are distinct bits. In the script table of
// panelgeneric.cpp the same names stand for 1, 2 and 4, which add up to 7.
constexpr uint32_t CREATING = PANEL_OBJNULL + PANEL_WORLD + PANEL_ADDED;

// A press of "Create Objects": what the next frame runs.
struct Post {
    // Row position times 256 plus the part, counted from 1; a plain button has part 0.
    unsigned code;
    int id;   // COMMAND_CREATE_FUNCTION, or -1
    int act;  // command_act, or -1
};
// Tied to the row order in BuildCreateObjectsPanel. Row 1, part 1 (Cube) is 1*256+1 = 257; row 16,
// Delete, has no parts and is 16*256 = 4096. Inserting or moving a row there shifts the codes
// after it, and this table must follow.
const Post CREATE_POSTS[] = {
    {257, 40069, -1},  {258, 40070, -1},  {259, 40071, -1},  {513, 626, -1},    {514, 40170, -1},
    {515, 40212, -1},  {769, 40074, -1},  {770, 342, -1},    {771, 592, -1},    {1025, 40072, -1},
    {1026, 40073, -1}, {1027, 593, -1},   {1281, 40203, -1}, {1282, 16616, -1}, {1793, 40100, -1},
    {1794, 40101, -1}, {2049, 40102, -1}, {2050, 40103, -1}, {2561, 254, -1},   {2562, 258, -1},
    {2817, 259, -1},   {2818, 260, -1},   {3329, -1, 0},     {3330, -1, 1},     {3585, -1, 2},
    {3586, -1, 3},     {4096, 40110, -1}, {4352, 261, -1},   {4608, 277, -1},   {5121, 16571, -1},
    {5122, 16572, -1},
};

// Must match the title used in InitUserOptions letter for letter, or the row lookups find nothing
// and latch does nothing.
const char* const EV_ATT = "Events/Animations/Attribs";

// Part p (1 to 3) of a latching row on, its other parts off; p 0 clears the row.
void latch(WItem* it, int p) {
    if (!it) return;
    // -10 marks the part that is on and 0 one that is off. For p = 2 the three fields become 0,
    // -10, 0.
    it->aux1 = p == 1 ? -10 : 0;
    it->aux2 = p == 2 ? -10 : 0;
    it->aux3 = p == 3 ? -10 : 0;
}

// This panel's rows carry no code of their own, so code is the row's position in
// BuildEventsAttribsPanel: row 10 is "Empty;Plain;Exterior", rows 12 to 14 are the latching rows
// for added objects.
WItem* attribsRow(int code) { return PanelRow(EV_ATT, code); }

// The latching rows for a kind: world 10 by part; added 12 (kinds 0 to 2) or 13 (kinds 4, 5).
void showKind(bool added, int k) {
    if (!added) {
        // Kinds count from 0 and parts from 1. A kind outside the row's range changes no mark.
        if (k >= 0 && k <= 2) latch(attribsRow(10), k + 1);
        return;
    }
    // Rows 12 and 13 act as one group of choices, so lighting a part in one clears the other.
    if (k >= 0 && k <= 2) {
        latch(attribsRow(12), k + 1);
        latch(attribsRow(13), 0);
    } else if (k == 4 || k == 5) {
        latch(attribsRow(12), 0);
        // Kind 4 lights part 1 (Glass) and kind 5 part 2 (Anim).
        latch(attribsRow(13), k - 3);
    }
}

// The inverse of the mapping in command_ev_att_etc: shapes 0, 5 and 6 are Cube, Mesh and Full
// Mesh.
void showShape(int shape) {
    if (shape == 0) latch(attribsRow(14), 1);
    if (shape == 5) latch(attribsRow(14), 2);
    if (shape == 6) latch(attribsRow(14), 3);
}

// The objects of the current kind.
CObject3D** table(bool added) { return added ? Scene.AddedObjects : Scene.WorldObjects; }
// Must be called with the same flag as table, since the count is the bound for that array.
int count(bool added) { return added ? Scene.NbAddedObjects : Scene.NbWorldObjects; }

void setKind(bool added, int k) {
    const int s = Scene.CurrentWorldObject;
    // With a multiple selection Status is written straight into the marked objects; the single
    // object goes through ModifySelectedWOAttributes instead.
    if (TOGGLE_SELECTION) {
        showKind(added, k);
        // WorldObjectSelected is read up to 8192 entries, hence the second bound. Empty slots are
        // skipped.
        for (int i = 0; i < count(added) && i < 8192; i++)
            if (WorldObjectSelected[i] && table(added)[i]) table(added)[i]->Status = k;
        return;
    }
    // Covers the upper bound only; command_ev_att_etc has already returned for a negative index.
    if (s >= count(added)) return;
    showKind(added, k);
    ModifySelectedWOAttributes(k);
}

}  // namespace

void BuildCreateObjectsPanel(WPanel* p) {
    // The rows have no codes, so their position defines what a press reports, section headings
    // included. CREATE_POSTS relies on it.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "Primitives", {}, PANEL_VOID},
        {PROP_3BUTTONS, "Cube;Cylindre;Tunnel", {"cube.png", "cylindre.png", "tunnel.png"}, CREATING},
        {PROP_3BUTTONS, "Cone;Prism;Arc", {"cone.png", "prism.png", "arc.png"}, CREATING},
        {PROP_3BUTTONS, "Sphere;Triangle;Tore", {"sphere.png", "sphere.png", "tore.png"}, CREATING},
        {PROP_3BUTTONS, "Stairs;Turning;Halfpipe", {"stairs.png", "turningstairs.png", "half.png"}, CREATING},
        {PROP_2BUTTONS, "Exterior Grid;Exterior Disk", {"grid.png", "disk.png"}, CREATING},
        {PROP_CSTEXT, "Create from Bank Objects", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Bank 1;Bank 2", {"one.png", "two.png"}, CREATING},
        {PROP_2BUTTONS, "Bank 3;Bank 4", {"three.png", "four.png"}, CREATING},
        {PROP_CSTEXT, "Store to Bank Objects", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Bank 1;Bank 2", {"one.png", "two.png"}, PANEL_OBJ},
        {PROP_2BUTTONS, "Bank 3;Bank 4", {"three.png", "four.png"}, PANEL_OBJ},
        {PROP_CSTEXT, "Import/Load Bank Objects", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Bank 1;Bank 2", {"one.png", "two.png"}, CREATING},
        {PROP_2BUTTONS, "Bank 3;Bank 4", {"three.png", "four.png"}, CREATING},
        {PROP_CSTEXT, "Basic Operations", {}, PANEL_VOID},
        {PROP_BUTTON, "Delete", {}, PANEL_OBJ},
        {PROP_BUTTON, "Convert to Added", {}, PANEL_WORLD},
        {PROP_BUTTON, "Convert to World", {}, PANEL_ADDED},
        {PROP_CSTEXT, "Replace Inside", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Paste Box;Oriented Box", {"cube.png", "cube.png"}, PANEL_OBJ},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

// Runs nothing itself: it leaves a number in COMMAND_CREATE_FUNCTION or command_act. Code 3330,
// for example, sets command_act to 1 and leaves COMMAND_CREATE_FUNCTION as it was. An unknown code
// changes nothing and leaves the press standing.
void command_create(unsigned code) {
    for (const Post& post : CREATE_POSTS) {
        if (post.code != code) continue;
        if (post.id >= 0) COMMAND_CREATE_FUNCTION = post.id;
        if (post.act >= 0) command_act = post.act;
        // Consumes the press, so that holding the button does not post the command again.
        Bouton[0] = 0;
        return;
    }
}

void BuildEventsAttribsPanel(WPanel* p) {
    // Positions matter here as well: the codes in command_ev_att_etc and the numbers given to
    // attribsRow count these rows from 0.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "Store Position", {}, PANEL_SECTION},
        {PROP_2BUTTONS, "Position 1;Position 2", {"one.png", "two.png"}, PANEL_ADDED},
        {PROP_2BUTTONS, "Position 3;Position 4", {"three.png", "four.png"}, PANEL_ADDED},
        {PROP_CSTEXT, "Read Position", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Position 1;Position 2", {"one.png", "two.png"}, PANEL_ADDED},
        {PROP_2BUTTONS, "Position 3;Position 4", {"three.png", "four.png"}, PANEL_ADDED},
        {PROP_CSTEXT, "Physic Links", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Static;Dynamic", {}, PANEL_ADDED},
        {PROP_2BUTTONS, "Deformable;Deformable Wind", {}, PANEL_ADDED},
        {PROP_CSTEXT, "World Objects Attribs", {}, PANEL_VOID},
        {PROP_3BUTTONS_CHECK, "Empty;Plain;Exterior", {}, PANEL_WORLD},
        {PROP_CSTEXT, "World Objects Additionnal Attribs", {}, PANEL_VOID},
        {PROP_3BUTTONS_CHECK, "Dynamic;Unbreakable;Fixed", {}, PANEL_ADDED},
        {PROP_2BUTTONS_CHECK, "Glass;Anim", {}, PANEL_ADDED},
        {PROP_3BUTTONS_CHECK, "Cube;Mesh;Full Mesh", {}, PANEL_ADDED},
        {PROP_BUTTON, "Toggle Env Mapping", {}, PANEL_ADDED},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

void ManagePanelAttribs() {
    if (!GetPanelByName(EV_ATT)) return;
    ZOR& z = Scene;
    // One index serves both lists, and TOGGLE_ADDED says which. It is therefore checked against
    // the count of the list in use before it is read.
    const int s = z.CurrentWorldObject;
    if (s < 0) return;
    if (TOGGLE_ADDED) {
        if (s >= z.NbAddedObjects || !z.AddedObjects[s]) return;
        showKind(true, z.AddedObjects[s]->Status);
        if (z.AddedCollisionShape) showShape(z.AddedCollisionShape[s]);
        return;
    }
    if (s >= z.NbWorldObjects || !z.WorldObjects[s]) return;
    showKind(false, z.WorldObjects[s]->Status);
}

void command_ev_att_etc(unsigned code) {
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject;
    if (s < 0) return;
    // Presses that are passed on as messages. Codes are row*256 + part: 257 is row 1, part 1, and
    // 2050 is row 8, part 2.
    const struct {
        unsigned code;
        int id;
    } commands[] = {{257, 40184}, {258, 40185}, {513, 40186}, {514, 40187}, {1025, 40189}, {1026, 40190},
                    {1281, 40191}, {1282, 40192}, {1793, 243},  {1794, 244},  {2049, 281},   {2050, 282}};
    for (const auto& c : commands)
        if (c.code == code) {
            // SendMessage is a hook that may be unset; the press is consumed either way.
            if (SendMessage) SendMessage(0, 666, c.id, 0);
            Bouton[0] = 0;
            return;
        }
    const bool added = TOGGLE_ADDED != 0;
    // Row 10. Code 2562 gives kind 1, Plain. In added mode the kind is not touched, but the press
    // is still consumed at the end.
    if (code >= 2561 && code <= 2563) {
        if (!added) setKind(false, (int)code - 2561);
    } else if (code >= 3073 && code <= 3075) {
        if (added) setKind(true, (int)code - 3073);
    } else if (code == 3329 || code == 3330) {
        // Row 13 starts at kind 4: 3330 - 3329 + 4 = 5, Anim.
        if (added) setKind(true, (int)code - 3329 + 4);
    } else if (code >= 3585 && code <= 3587) {
        if (added && s < z.NbAddedObjects && z.AddedCollisionShape) {
            // Part 1, 2 or 3 of row 14 is stored as shape 0, 5 or 6, the values showShape reads
            // back. The shape goes to the current object, also while a multiple selection is
            // active.
            const int part = (int)code - 3584;
            latch(attribsRow(14), part);
            z.AddedCollisionShape[s] = (unsigned char)(part == 1 ? 0 : part == 2 ? 5 : 6);
        }
    } else if (code == 3840) {
        if (added) {
            if (TOGGLE_SELECTION) {
                // Each selected object is flipped by itself, so a selection with mixed settings
                // stays mixed, with the two groups exchanged.
                for (int i = 0; i < z.NbAddedObjects && i < 8192; i++)
                    if (WorldObjectSelected[i] && z.AddedObjects[i])
                        z.AddedObjects[i]->Env = z.AddedObjects[i]->Env == 0 ? 1 : 0;
            } else if (s < z.NbAddedObjects && z.AddedObjects[s]) {
                ModifySelectedWOEnv(z.AddedObjects[s]->Env == 0);
            }
        }
    } else {
        // An unknown code returns before the press is consumed.
        return;
    }
    Bouton[0] = 0;
}
