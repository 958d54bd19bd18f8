// The command frame of the two bone panels: the stages of command_wotree and
// command_wotree_misc with their gates, the miniplay synchronisation, the skeleton XML action
// codes, the items' masks against the panel mode word, and the routing of a press by title.
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/panels.h"
#include "editor/viewframe.h"
#include "gui/panel.h"
#include "scene/zor.h"

#include "core/list.h"

#include <cstring>

// Turns a press on one of the two bone panels into ordered stage calls. PressPanelItem looks up
// the pressed row, tests its mask against the panel mode, changes the row's state and runs the
// menu action; while the panel has no rows, pressBones does the same from the two tables and calls
// the dispatcher itself. A dispatcher hands the unchanged code to one stage after another, and a
// stage acts on the codes it knows. The gates between stages test selection, object, tree and
// pivot, so the place of a stage decides what it may rely on.
int TAG_ACTIVE_CREATELINK = 0, TAG_ACTIVE_DELETELINK = 0, TAG_ACTIVE_OPTIMIZE = 0;
char PANEL4_info[512], PANEL4_info2[512], PANEL4_info3[512], PANEL4_info4[512], PANEL4_info5[512],
    PANEL4_info5X[512], PANEL4_info6[512], PANEL4_info7[512], PANEL4_info8[512], PANEL4_info9[512],
    PANEL4_info10[512], PANEL4_info11[512];
// Stands in for the row's value while "Bones Edit" has no row 64; miniplayToggle() chooses between
// the two.
int32_t BonesEditMiniPlayToggle = 0;

namespace {

// With every bit set, the test against BonesPanelMode() succeeds in any state, since that function
// returns at least 1.
constexpr int ALL = -1;  // an item without a mask

struct Item {
    // Both ends are inclusive. A code is the item id times 256 plus the part: 257 to 259 are parts
    // 1 to 3 of item 1, and 16384 is item 64 with part 0.
    unsigned first, last;  // its codes
    // One shared bit with the mode is enough: 768 is 256 | 512, so a tree or temporary nodes will
    // do.
    int mask;
};

// "Bones Edit", in item order.
const Item BONES_EDIT[] = {
    {257, 259, 768},       {513, 515, 768},       {1025, 1027, 256},     {1281, 1283, 256},
    {1793, 1794, 256},     {2305, 2306, 1024},    {2560, 2560, 512},     {2816, 2816, 512},
    {3073, 3075, 512},     {3584, 3584, 512},     {3840, 3840, 256},     {4096, 4096, 512},
    {4608, 4608, 512},     {4864, 4864, 512},     {5120, 5120, 256},     {36352, 36352, 512},
    {31744, 31744, 768},   {37121, 37122, 768},   {37376, 37376, 512},   {36609, 36611, 256},
    {36865, 36866, 768},   {44032, 44032, 256},   {43008, 43008, 768},   {32001, 32003, 256},
    {34049, 34050, 512},   {14081, 14083, 768},   {14337, 14338, 512},   {14592, 14592, 768},
    {14849, 14850, 512},   {32512, 32512, 512},   {12032, 12032, 512},   {12289, 12290, 768},
    {29185, 29187, 18},    {32768, 32768, 512},   {23040, 23040, 512},   {25601, 25602, 512},
    {35585, 35587, 512},   {38657, 38658, 512},   {35840, 35840, 512},   {6656, 6656, 768},
    {28928, 28928, 256},   {7169, 7171, 256},     {7425, 7427, 256},     {7681, 7683, 256},
    {39681, 39683, 256},   {39937, 39939, 256},   {40193, 40194, 256},   {32257, 32259, 256},
    {28673, 28675, 256},   {45568, 45568, 256},   {43520, 43520, 256},   {7937, 7939, 256},
    {8192, 8192, ALL},     {10496, 10496, 256},   {10752, 10752, 256},   {12544, 12544, 768},
    {20737, 20738, 256},   {123137, 123139, 256}, {29441, 29443, 256},   {29697, 29699, 256},
    {45057, 45059, 256},   {45313, 45315, 256},   {31233, 31235, 256},   {31489, 31491, 256},
    {40705, 40707, 256},   {40961, 40963, 256},   {41217, 41219, 256},   {41473, 41475, 256},
    {15617, 15619, 256},   {29953, 29955, 256},   {40449, 40450, 256},   {30720, 30720, 256},
    {43776, 43776, 256},   {46592, 46592, 256},   {46848, 46848, 256},   {47105, 47106, 256},
    {38145, 38146, 256},   {15872, 15872, ALL},   {16128, 16128, ALL},   {16384, 16384, 256},
    {13569, 13571, 768},   {30977, 30979, 256},   {41729, 41730, 256},   {39425, 39427, 256},
    {41985, 41987, 256},   {15105, 15106, 256},   {37633, 37634, 256},   {12801, 12802, 256},
    {13056, 13056, 768},   {16897, 16898, 512},   {17152, 17152, 512},   {17408, 17408, 512},
    {17664, 17664, 512},   {113920, 113920, 256}, {28161, 28162, 256},   {21505, 21507, 256},
    {21761, 21763, 256},   {20993, 20995, 256},   {8705, 8706, 256},     {23809, 23810, 768},
    {33025, 33026, 768},   {85248, 85248, ALL},   {24065, 24066, 768},
};

// "Bones and Props", in item order.
const Item BONES_PROPS[] = {
    {6401, 6402, ALL},     {42240, 42240, ALL},   {44544, 44544, ALL},   {44289, 44290, ALL},
    {25856, 25856, ALL},   {44801, 44803, ALL},   {28417, 28418, ALL},   {30209, 30211, ALL},
    {30465, 30467, ALL},   {33537, 33539, ALL},   {38401, 38403, ALL},   {33793, 33795, ALL},
    {113664, 113664, ALL}, {33281, 33282, ALL},   {34305, 34306, ALL},   {34817, 34818, ALL},
    {36096, 36096, ALL},   {34561, 34562, ALL},   {35072, 35072, 512},   {45825, 45826, ALL},
    {46080, 46080, ALL},   {46337, 46338, ALL},   {37888, 37888, 256},   {38913, 38915, ALL},
    {42497, 42499, 256},   {43264, 43264, 768},   {39169, 39170, ALL},   {8192, 8192, ALL},
    {42752, 42752, 256},   {19969, 19971, 256},   {20225, 20226, 256},   {35329, 35331, 256},
    {26624, 26624, ALL},   {27392, 27392, ALL},   {27904, 27904, ALL},   {26113, 26115, 256},
    {26369, 26371, 256},   {26881, 26883, 256},   {27137, 27139, 256},   {27649, 27651, 256},
    {22273, 22274, 256},   {22529, 22530, 256},   {19457, 19458, 512},   {18176, 18176, 256},
    {18432, 18432, 256},   {18688, 18688, 256},   {18944, 18944, 256},   {8961, 8962, 512},
    {9217, 9218, 512},     {9473, 9474, 512},     {11009, 11010, 512},   {11265, 11266, 512},
    {23809, 23810, 768},   {33025, 33026, 768},
};

// Returns the mask of the first row whose range holds the code: 258 gives 768 in BONES_EDIT, while
// 260 lies in no range and gives 0.
template <size_t N>
int maskOf(const Item (&items)[N], unsigned code)
{
    for (const Item& it : items)
        if (code >= it.first && code <= it.last) return it.mask;
    // No row has the mask 0, so callers can read 0 as "no such item".
    return 0;
}

bool worldObject(int c)
{
    // Tests the index only; the object pointer in that slot may still be null.
    ZOR& z = Scene;
    return c >= 0 && c < z.NbWorldObjects;
}

// The range test must come first, as it guards the index into WorldTrees. A tree without a Root
// counts here, though BonesTree() refuses it.
bool hasTree(int c) { return worldObject(c) && Scene.WorldTrees && Scene.WorldTrees[c]; }

bool in(unsigned code, unsigned a, unsigned b) { return code >= a && code <= b; }

// The state of the "MiniPlay;MiniStop" toggle (item id 64): the panel's row once the panel
// column has built "Bones Edit", else the frame's own word.
int32_t& miniplayToggle()
{
    // Looked up at each call and returned by reference, so a write reaches the word the panel
    // shows.
    if (WItem* row = PanelRow("Bones Edit", 64)) return row->value;
    return BonesEditMiniPlayToggle;
}

// The miniplay forced off: the panel's toggle and the running state.
void miniplayOff()
{
    // Both words go together: with the toggle left at 1 and MINIPLAY at 0, the synchronisation in
    // command_wotree would start the play again.
    miniplayToggle() = 0;
    MINIPLAY = 0;
}

}  // namespace

// Builds the word that item masks are tested against. An object with a tree, no temporary nodes
// and no other previous object gives 2 | 16 | 256 = 274.
int BonesPanelMode()
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    // In this mode the current index counts added objects. The result 20 shares no bit with 256,
    // 512 or 1024, so tree and node items are refused, while mask 18 still passes through bit 16.
    if (TOGGLE_ADDED) return c >= 0 && c < z.NbAddedObjects && z.AddedObjects[c] ? 4 | 16 : 1;
    // Mode 1 lets through just the ALL items, as no other mask in the tables has bit 0.
    if (!worldObject(c) || !z.WorldObjects[c]) return 1;
    int mode = 2 | 16;
    const int p = z.PreviousWorldObject;
    if (worldObject(p) && z.WorldObjects[p] && p != c) mode |= 32;
    // Exactly one of the two bits is set; 2305 and 2306, with mask 1024, need an object without a
    // tree.
    mode |= hasTree(c) ? 256 : 1024;
    // Independent of the tree bit, so an object can have both.
    if (z.NbNodes && z.NbNodes[c] > 0) mode |= 512;
    return mode;
}

int BonesItemMask(const char* title, unsigned code)
{
    if (!title) return 0;
    if (std::strcmp(title, "Bones Edit") == 0) return maskOf(BONES_EDIT, code);
    if (std::strcmp(title, "Bones and Props") == 0) return maskOf(BONES_PROPS, code);
    return 0;
}

namespace {

// The bone panels' press before the column has built their rows: the codes' own masks.
bool pressBones(const char* title, unsigned code)
{
    const bool edit = std::strcmp(title, "Bones Edit") == 0;
    // False means the title belongs to neither bone panel. A refused code of these panels returns
    // true, because the press has been dealt with.
    if (!edit && std::strcmp(title, "Bones and Props") != 0) return false;
    const int mask = BonesItemMask(title, code);
    if (mask == 0 || (mask & BonesPanelMode()) == 0) return true;
    // Item 64 must flip before command_wotree runs, since that call compares the toggle with
    // MINIPLAY and starts or stops the play.
    if (edit && code == 16384) miniplayToggle() ^= 1;
    if (edit)
        command_wotree(code);
    else
        command_wotree_misc(code);
    return true;
}

// The panel of that title: a built-in one, else the last script panel so titled.
WPanel* panelTitled(const char* title)
{
    if (WPanel* p = GetPanelByName(title)) return p;
    WPanel* found = nullptr;
    // The loop has no break, so a later match replaces an earlier one. The result points into the
    // list element and lives no longer than it.
    for (CElement<WPanel>* e = Panels.first; e; e = e->next)
        if (e->data.excluded == 1 && e->data.title && std::strcmp(e->data.title, title) == 0) found = &e->data;
    return found;
}

// The state of part `part` of a row as a click changes it (the value of one-part kinds).
int32_t* partState(WItem& it, int part)
{
    if (it.kind == PROP_BUTTON || it.kind == PROP_BUTTON_CHECK) return &it.value;
    // Part 0 or a part above 3 gives null, and the caller then leaves the row's state alone.
    return part == 1 ? &it.aux1 : part == 2 ? &it.aux2 : part == 3 ? &it.aux3 : nullptr;
}

}  // namespace

// Returns false for a null title, or for a title that has no filled panel and is not a bone panel.
// A masked, unknown or plain text item returns true without running a command.
bool PressPanelItem(const char* title, unsigned code)
{
    if (!title) return false;
    WPanel* p = panelTitled(title);
    if (!p || p->item_count == 0) return pressBones(title, code);
    WItem* it = nullptr;
    // The part is shifted out to compare ids: 16384 >> 8 is 64. The first row with the id wins.
    for (int i = 0; i < p->item_count && !it; i++)
        if (p->items[i].code == (int)(code >> 8)) it = &p->items[i];
    if (!it || (it->mask & ComputePanelMode()) == 0) return true;
    switch (it->kind) {
    case PROP_TEXT: case PROP_SEPARATOR: case PROP_CTEXT: case PROP_CSTEXT: case PROP_PLAINTEXT:
        return true;
    case PROP_SWITCH:
        it->value = it->value ? 0 : 1;
        break;
    case PROP_SLIDER:
        // The slider's value is not changed here, just flagged.
        it->changed = 1;
        break;
    default:
        // A plain button part goes to -10. A check part alternates: 0 or more becomes -10, and a
        // negative value becomes 0.
        if (int32_t* s = partState(*it, (int)(code & 255)))
            *s = it->kind == PROP_BUTTON_CHECK || it->kind == PROP_3BUTTONS_CHECK || it->kind == PROP_2BUTTONS_CHECK
                     ? (*s >= 0 ? -10 : 0)
                     : -10;
    }
    // The action runs with the button word at 1, and the earlier value returns afterwards whatever
    // the action left there.
    const int held = Bouton[0];
    Bouton[0] = 1;
    // Code and panel are set before the call because it takes no arguments.
    res_command_panel = (int)code;
    command_panel = p;
    ManageRightMenusAction();
    Bouton[0] = held;
    return true;
}

// A gate stops what follows it, not what has already run: early-stage commands work even while
// TOGGLE_SELECTION is set.
void command_wotree(unsigned code)
{
    ZOR& z = Scene;
    // 1. Early stage.
    BonesEarlyStage(code);
    BonesKeysEarlyStage(code);
    BonesGroundEarlyStage(code);
    BonesAnimEarlyStage(code);
    // 2. Gate (the world object count also while TOGGLE_ADDED is set).
    if (TOGGLE_SELECTION) return;
    int c = z.CurrentWorldObject;
    if (!worldObject(c)) return;
    // 3 and 4. Object and temporary-node stages.
    if (!TOGGLE_ADDED) {
        // The result holds back just the temporary-node stage; the other object stages run either
        // way.
        const bool go = BonesObjectStage(code);
        BonesNavigation(code, true);
        BonesKeysObjectStage(code);
        BonesFilesObjectStage(code);
        BonesAnimObjectStage(code);
        // Read again because the stages above may have changed the current object.
        c = z.CurrentWorldObject;
        if (go && SELECTED_TEMP_NODE >= 0 && worldObject(c)) BonesTempNodeStage(code);
    }
    // 5. Tree stage.
    if (c < 0) return;
    // This does not return yet: the skeleton XML codes below must also work on an object without a
    // tree.
    if (!hasTree(c)) miniplayOff();
    if (in(code, 13569, 13571)) {
        // Only the request is recorded here. 13570 and 13571 share action 9 and differ by
        // LoadTreeOnlyAnim.
        if (code == 13569) command_act = 8;
        if (code == 13570) {
            LoadTreeOnlyAnim = 0;
            command_act = 9;
        }
        if (code == 13571) {
            LoadTreeOnlyAnim = 1;
            command_act = 9;
        }
        START_XML_SKELETION_ANIM = 0;
        END_XML_SKELETION_ANIM = 1024;
    }
    if (!hasTree(c)) return;
    BonesKeysTreeStage(code);
    BonesAnimTreeStage(code);
    // 6. Miniplay synchronisation.
    const int32_t toggle = miniplayToggle();
    // Acts on a difference between the words, so T_MINIPLAY returns to 0 at the start of a play
    // and not at each command during it.
    if (toggle == 1 && MINIPLAY == 0) {
        MINIPLAY = 1;
        T_MINIPLAY = 0;
    } else if (toggle == 0 && MINIPLAY != 0) {
        MINIPLAY = 0;
    }
    // 7. Key stage.
    BonesKeysKeyStage(code);
    BonesFilesKeyStage(code);
    // 8. Gate.
    if (SELECTED_PIVOT < 0) return;
    // 9. Node stage.
    BonesKeysNodeStage(code);
    // These stages can count on a tree and on SELECTED_PIVOT being 0 or more, but the node itself
    // may still be missing.
    BonesGroundNodeStage(code);
    BonesAnimNodeStage(code);
    BonesNodeStage(code);
}

// The generator stages come before the TOGGLE_SELECTION gate on purpose: layoutStart() tests that
// state itself and reports it, and an earlier gate would swallow the message.
void command_wotree_misc(unsigned code)
{
    ZOR& z = Scene;
    // 1. Early stage.
    BonesMiscEarlyStage(code);
    // 2. Generator stage.
    BonesLayoutStage(code);
    BonesStructureStage(code);
    BonesPropsGeneratorStage(code);
    // 3. Gate.
    if (TOGGLE_SELECTION) return;
    const int c = z.CurrentWorldObject;
    if (!worldObject(c)) return;
    // 4. Object stage.
    if (!TOGGLE_ADDED) {
        BonesNavigation(code, false);
        BonesProceduralObjectStage(code);
        BonesGeneratorObjectStage(code);
        BonesPropsObjectStage(code);
        BonesClothObjectStage(code);
    }
    // 5. Tree stage.
    if (!hasTree(c)) {
        // Without a tree there is nothing to play, so the play ends before the tree stages are
        // skipped.
        miniplayOff();
        return;
    }
    BonesProceduralTreeStage(code);
    BonesPropsTreeStage(code);
}
