/*
 * Keeps the toolbar's button records in step with the editor's modes and classifies command ids by
 * table lookup. Button state lives in one shared array: bit 0 enables a button and bit 1 shows it
 * selected. Mode changes first write whole states through the press helper, then a recomputation
 * derives the enabled bits from the scene, tool and selection flags. That order matters, because a
 * press overwrites both bits while the recomputation touches only bit 0. The classification
 * functions are independent of the buttons and only search sorted range tables.
 */
#include "editor/toolbarstate.h"

#include "animation/anim.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/framekeys.h"
#include "editor/hooks.h"
#include "editor/menuhooks.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "modelling/shaping.h"
#include "modelling/spray.h"
#include "scene/zor.h"

#include <algorithm>
#include <iterator>

namespace {

// Command ids: inclusive ranges in increasing order.
struct Range {
    int first, last;
};
// Searched by bisection in within, so a new entry has to go in its numeric place and must not
// overlap its neighbours; adjacent ids may stay as separate entries. Command 0 is listed, so it
// counts as a member.
const Range OWNER[] = {
    {0, 0}, {230, 230}, {233, 236}, {238, 238}, {239, 239}, {241, 241}, {243, 243}, {244, 244}, {246, 250}, {254,
    254}, {258, 261}, {263, 266}, {268, 271}, {276, 276}, {277, 277}, {281, 281}, {282, 282}, {284, 284}, {285,
    285}, {287, 287}, {289, 289}, {292, 292}, {293, 293}, {296, 296}, {297, 297}, {301, 305}, {307, 310}, {315,
    315}, {316, 316}, {319, 319}, {320, 320}, {322, 322}, {325, 325}, {327, 327}, {338, 338}, {340, 340}, {342,
    342}, {345, 349}, {351, 351}, {354, 354}, {359, 359}, {378, 378}, {441, 441}, {448, 448}, {451, 451}, {453,
    453}, {459, 459}, {470, 470}, {472, 472}, {478, 478}, {486, 486}, {490, 490}, {492, 492}, {494, 494}, {496,
    496}, {502, 502}, {504, 510}, {513, 515}, {519, 519}, {523, 523}, {532, 532}, {534, 537}, {541, 541}, {543,
    543}, {549, 549}, {550, 550}, {555, 555}, {557, 559}, {565, 565}, {569, 571}, {574, 574}, {575, 575}, {578,
    578}, {579, 579}, {581, 581}, {587, 587}, {588, 588}, {592, 592}, {593, 593}, {595, 595}, {601, 604}, {608,
    608}, {612, 612}, {614, 616}, {626, 626}, {628, 628}, {629, 629}, {633, 635}, {639, 642}, {644, 644}, {646,
    646}, {647, 647}, {649, 649}, {650, 650}, {661, 661}, {663, 663}, {665, 668}, {673, 673}, {678, 678}, {680,
    683}, {686, 686}, {687, 687}, {689, 689}, {692, 695}, {700, 700}, {704, 704}, {705, 705}, {1464, 1473}, {1500,
    1531}, {15000, 15000}, {15110, 15110}, {15112, 15116}, {15331, 15331}, {15669, 15675}, {15682, 15682}, {15683,
    15683}, {15688, 15691}, {15693, 15693}, {15696, 15699}, {15710, 15713}, {15720, 15720}, {15729, 15729}, {15769,
    15769}, {15771, 15771}, {15773, 15773}, {15797, 15805}, {15836, 15836}, {15842, 15844}, {15851, 15851}, {15861,
    15861}, {15865, 15867}, {16000, 16006}, {16009, 16011}, {16016, 16016}, {16018, 16018}, {16024, 16024}, {16032,
    16032}, {16035, 16035}, {16039, 16039}, {16041, 16043}, {16045, 16045}, {16062, 16062}, {16064, 16066}, {16069,
    16075}, {16077, 16077}, {16078, 16078}, {16081, 16081}, {16082, 16082}, {16084, 16086}, {16093, 16093}, {16201,
    16210}, {16215, 16215}, {16216, 16216}, {16235, 16238}, {16241, 16241}, {16244, 16244}, {16250, 16263}, {16270,
    16281}, {16287, 16290}, {16297, 16297}, {16298, 16298}, {16300, 16319}, {16324, 16324}, {16327, 16329}, {16348,
    16356}, {16363, 16363}, {16377, 16391}, {16399, 16404}, {16424, 16424}, {16431, 16431}, {16432, 16432}, {16444,
    16444}, {16445, 16445}, {16447, 16449}, {16452, 16463}, {16480, 16480}, {16505, 16505}, {16506, 16506}, {16508,
    16522}, {16524, 16534}, {16539, 16542}, {16549, 16564}, {16568, 16572}, {16586, 16591}, {16598, 16600}, {16602,
    16605}, {16607, 16607}, {16608, 16608}, {16613, 16613}, {16616, 16616}, {16629, 16632}, {16635, 16635}, {16684,
    16684}, {16688, 16688}, {16696, 16701}, {16703, 16703}, {16707, 16707}, {16708, 16708}, {16724, 16724}, {16737,
    16737}, {16815, 16815}, {16816, 16816}, {16821, 16821}, {16822, 16822}, {40001, 40004}, {40020, 40020}, {40022,
    40022}, {40024, 40024}, {40038, 40038}, {40045, 40045}, {40047, 40051}, {40055, 40055}, {40062, 40067}, {40069,
    40080}, {40082, 40086}, {40088, 40088}, {40089, 40089}, {40092, 40096}, {40098, 40098}, {40100, 40103}, {40109,
    40109}, {40110, 40110}, {40112, 40112}, {40115, 40121}, {40123, 40126}, {40129, 40129}, {40137, 40137}, {40148,
    40148}, {40150, 40157}, {40161, 40161}, {40164, 40166}, {40168, 40175}, {40178, 40178}, {40179, 40179}, {40181,
    40187}, {40189, 40192}, {40195, 40200}, {40202, 40204}, {40206, 40213}, {40215, 40217}, {40220, 40223}, {40225,
    40230}, {40232, 40234}, {40236, 40236}, {40239, 40242}, {40304, 40304}, {40305, 40305}, {45000, 45000}, {45001,
    45001}, {45100, 45100}, {45101, 45101}, {46000, 46002}, {46004, 46007}, {46009, 46009}, {46010, 46010}, {46012,
    46012}, {46015, 46015}, {46016, 46016}, {46018, 46018}, {46020, 46020}, {46021, 46021}, {46100, 46100}, {46103,
    46103}, {57000, 57006}, {57008, 57008}, {57009, 57009}, {57011, 57013}, {57016, 57019}, {57022, 57024}, {57101,
    57105}, {57108, 57110}, {57120, 57122}, {57130, 57130}, {57132, 57132}, {57133, 57133}, {57140, 57140}, {57150,
    57150}, {57161, 57164}, {57170, 57170}, {57172, 57172}, {57175, 57175}, {57200, 57200}, {57202, 57202}, {57204,
    57204}, {57208, 57208}, {57211, 57221}, {57275, 57278}, {57285, 57287}, {58000, 58004}, {616616, 616616},
    {888111, 888111}, {3666777, 3666777}
};
// Not a subset of OWNER: 15722 to 15726 are here, while OWNER goes from 15720 straight to 15729. A
// command may therefore need entering in both tables. The same sorted, disjoint order is required.
const Range MODIFIERS_55[] = {
    {261, 261}, {264, 264}, {269, 269}, {277, 277}, {287, 287}, {327, 327}, {338, 338}, {342, 342}, {345, 345},
    {346, 346}, {378, 378}, {459, 459}, {490, 490}, {514, 514}, {534, 537}, {549, 549}, {592, 592}, {593, 593},
    {626, 626}, {629, 629}, {678, 678}, {680, 683}, {687, 687}, {692, 695}, {700, 700}, {1500, 1531}, {15110,
    15110}, {15669, 15675}, {15722, 15726}, {16018, 16018}, {16616, 16616}, {16684, 16684}, {16703, 16703}, {16708,
    16708}, {40069, 40074}, {40086, 40086}, {40100, 40103}, {40109, 40109}, {40110, 40110}, {40119, 40119}, {40165,
    40165}, {40170, 40170}, {40203, 40203}, {40206, 40206}, {40208, 40208}, {40212, 40212}, {40215, 40215}, {46100,
    46100}, {46103, 46103}, {57003, 57003}, {57005, 57005}, {57006, 57006}, {57024, 57024}, {57101, 57104}, {57133,
    57133}, {57140, 57140}, {57150, 57150}, {57161, 57164}, {57170, 57170}, {57213, 57213}, {57217, 57217}, {57276,
    57276}, {58004, 58004}, {3666777, 3666777}
};
// Gives the answer 111, and is consulted only after MODIFIERS_55 has failed to match. It too holds
// ids that OWNER lacks, such as 15721.
const Range MODIFIERS_111[] = {
    {293, 293}, {347, 349}, {486, 486}, {667, 667}, {668, 668}, {15116, 15116}, {15682, 15682}, {15693, 15693},
    {15721, 15721}, {16003, 16006}, {16024, 16024}, {40020, 40020}, {40022, 40022}, {40024, 40024}, {40045, 40045},
    {40047, 40051}, {40062, 40067}, {40089, 40089}, {40092, 40092}, {40093, 40093}, {40112, 40112}, {40150, 40150},
    {40189, 40192}, {40195, 40200}, {40225, 40227}, {57132, 57132}, {57278, 57278}
};

// Membership test by binary search over a table whose size is deduced from the array. It relies on
// increasing, non-overlapping ranges; with an entry out of order the search could settle on the
// wrong range and miss a listed id.
template <size_t N>
bool within(const Range (&ranges)[N], int command) {
    // Finds the first range that starts after command, so the one before it is the only range that
    // can contain it. In OWNER, 235 stops at {238, 238} and leaves {233, 236} as the candidate,
    // which accepts 235; 237 gets the same candidate and fails, since 237 > 236.
    const Range* r = std::upper_bound(std::begin(ranges), std::end(ranges), command,
                                      [](int c, const Range& x) { return c < x.first; });
    // When command is below every range, r is the beginning and r - 1 would point outside the
    // array, so this test has to come first.
    return r != std::begin(ranges) && command <= (r - 1)->last;
}

}  // namespace

// The first field must equal the record's position, because getIndexTB returns it and callers use
// it as a subscript. Commands are in toolbar order, not sorted. Buttons start enabled and released
// (1), except 40094 and 40095, which start enabled and selected (3).
ToolbarButton buttons[TOOLBAR_BUTTONS] = {
    {0, 40045, 1, 1, 0, 0, -1},  {1, 40051, 1, 1, 0, 0, -1},  {2, 40047, 1, 1, 0, 0, -1},  {3, 40048, 1, 1, 0, 0, -1},
    {4, 40049, 1, 1, 0, 0, -1},  {5, 40050, 1, 1, 0, 0, -1},  {6, 40062, 1, 1, 0, 0, -1},  {7, 40063, 1, 1, 0, 0, -1},
    {8, 40064, 1, 1, 0, 0, -1},  {9, 40065, 1, 1, 0, 0, -1},  {10, 40066, 1, 1, 0, 0, -1}, {11, 40067, 1, 1, 0, 0, -1},
    {12, 40075, 1, 1, 0, 0, -1}, {13, 40076, 1, 1, 0, 0, -1}, {14, 40077, 1, 1, 0, 0, -1}, {15, 40078, 1, 1, 0, 0, -1},
    {16, 40079, 1, 1, 0, 0, -1}, {17, 40080, 1, 1, 0, 0, -1}, {18, 40234, 1, 2, 0, 0, -1}, {19, 40236, 1, 2, 0, 0, -1},
    {20, 40239, 1, 2, 0, 0, -1}, {21, 40240, 1, 2, 0, 0, -1}, {22, 40241, 1, 2, 0, 0, -1}, {23, 40242, 1, 2, 0, 0, -1},
    {24, 40094, 3, 2, 0, 0, -1}, {25, 40095, 3, 2, 0, 0, -1}, {26, 40233, 1, 2, 0, 0, -1}, {27, 40096, 1, 2, 0, 0, -1},
    {28, 40202, 1, 2, 0, 0, -1}, {29, 40222, 1, 2, 0, 0, -1}, {30, 45000, 1, 2, 0, 0, -1}, {31, 45001, 1, 2, 0, 0, -1},
    {32, 40154, 1, 2, 0, 0, -1}, {33, 57175, 1, 2, 0, 0, -1}, {34, 40115, 1, 2, 0, 0, -1}, {35, 40164, 1, 2, 0, 0, -1},
    {36, 40204, 1, 2, 0, 0, -1}, {37, 40304, 1, 2, 0, 0, -1}, {38, 40305, 1, 2, 0, 0, -1}, {39, 40179, 1, 2, 0, 0, -1},
    {40, 40230, 1, 2, 0, 0, -1}, {41, 40232, 1, 2, 0, 0, -1}, {42, 57275, 1, 2, 0, 0, -1}, {43, 15563, 1, 2, 0, 0, -1},
    {44, 15566, 1, 2, 0, 0, -1},
};
// Raised to 1 by SetEnablingStateToolBar and TBset, and only on a real change of state.
// SetToolbarButtonState leaves it alone, so a press does not show up here.
unsigned char UPDATE_TOOLBAR = 0;

// Linear scan, since the records are not sorted by command; the first match wins.
int getIndexTB(int command) {
    for (const ToolbarButton& b : buttons)
        if (b.command == command) return b.index;
    // SetToolbarButtonState ignores this value and TBset returns on it, so commands without a
    // button can be passed to either.
    return -1;
}

// Replaces both bits at once: passing 1 also releases a selected button, and passing 3 also
// enables a disabled one. It asks for no redraw; that is left to the caller.
void SetToolbarButtonState(int index, int state) {
    if (index < 0 || index >= TOOLBAR_BUTTONS) return;
    buttons[index].state = state;
}

bool is_owner_command(int command, int) { return within(OWNER, command); }

// The set for 55 is tested first, so an id entered in both tables would answer 55.
int is_animation_modifier(int command, int) {
    if (within(MODIFIERS_55, command)) return 55;
    if (within(MODIFIERS_111, command)) return 111;
    return 0;
}

// Takes a snapshot of the mode flags, combines them into shared conditions, then evaluates one
// rule per button. Nothing is remembered between calls except the states themselves, so it has to
// be called after the flags change, not before.
void SetEnablingStateToolBar() {
    const ZOR& z = Scene;
    const bool render = z.RenderMode != 0;
    // False in the rendered view even when an object is selected, so whatever depends on it is off
    // there.
    const bool current = !render && CurrentObject() != nullptr;
    const bool plants = TOGGLE_GREEN != 0, bulbs = TOGGLE_AMPOULES != 0, display = z.LightBulbs != 0;
    const bool placing = TOGGLE_POZGREEN || TOGGLE_POZADDED;
    const bool face = z.FaceSelectionMode != 0, vertex = z.VertexSelection != 0, creation = z.FaceCreationMode != 0;
    const bool bend = GEOMETRY_BLENDING != 0, taper = GEOMETRY_TAPING != 0, mapper = MAPPEREDIT_MANIA != 0;
    const bool spray = SPRAY_MANIA != 0, brush = BRUSH_MANIA != 0;
    // Compared with 1 rather than tested for non-zero: clearShapeTools stores -1 in SELECTSHAPE,
    // and that must not count as a selected shape.
    const bool paths = TOGGLE_SELECTPATHS == 1, shapes = SELECTSHAPE == 1 || TOGGLE_SELECTSHAPE == 1;
    const bool worlds = z.NbWorldObjects > 0, objects = worlds || z.NbAddedObjects > 0;

    const bool E = !render && current && !plants;
    // Unlike E, this holds in the rendered view without a current object, which keeps light
    // editing (40154) reachable there.
    const bool K = !plants && (render || current);
    const bool T = plants || E || (render && TOGGLE_ADDED);
    // Leaves out vertex selection, unlike moded below, so the commands guarded by busy stay
    // enabled while vertices are being selected.
    const bool busy = placing || creation || face || spray || bend || taper || mapper;
    const bool moded = creation || vertex || face || placing;
    const bool tooling = spray || bend || taper || mapper || display;
    // 15566's rule; 15563 adds the world list.
    const bool outline = !render && !brush && !TOGGLE_SELECTION && !ANIM && !TOGGLE_SELECTPATHS && !TOGGLE_SELECTSHAPE &&
                         !SELECTSHAPE && !moded && !tooling && !bulbs;
    // Vertex selection is deliberately absent from the conditions: the deformers can work on the
    // selected vertices alone, as deformerWeights does.
    const bool bendRow = T && !brush && !display && !mapper && !spray && !placing && !creation && !face && !bulbs && !plants;

    // The lambda captures the flags by reference and must return exactly 0 or 1 for a recomputed
    // button, since the loop below compares the result with bit 0.
    auto rule = [&](int command) -> int {  // 1 enabled, 0 disabled, -1 not recomputed
        // With light editing on, these need a chosen light: bulbs set and SelectedLight at -1
        // gives 0, while SelectedLight at 0 passes that test. The two ranges that follow are off
        // during light editing altogether.
        if (command == 40045 || command == 40051 || (command >= 40047 && command <= 40050))
            return (T || bulbs || paths || shapes) && !busy && !brush && !(bulbs && SelectedLight < 0);
        if (command >= 40062 && command <= 40067) return (T || paths || shapes) && !busy && !brush && !bulbs;
        if (command >= 40075 && command <= 40080) return (T || shapes) && !busy && !brush && !bulbs;
        // Several rules omit the flag of their own tool so that its button can still switch it
        // off: 40230 does not test spray, 40232 does not test mapper, 40154 does not test bulbs
        // and 40115 does not test the rendered view. Keep those omissions when adding conditions.
        switch (command) {
        // Vertex or face selection enables this button outright, before the rendered view, busy or
        // light editing is looked at.
        case 57275: return vertex || face || (!render && !busy && (T || shapes) && !bulbs);
        // Bend and stretch exclude each other. A running bend disables the three stretch buttons
        // but not its own row, so the axis can be changed or the bend ended.
        case 40234: case 40236: case 40239: return bendRow && !taper;
        case 40240: case 40241: case 40242: return bendRow && !bend;
        case 40096: case 40202: case 40222: return E && !brush && !placing && !tooling && !bulbs;
        case 45000: return !render && !brush;
        case 45001: return !brush && Anim.nbFrames >= 1;
        case 57175: return !brush;
        case 40154: return K && !brush && !moded && !spray && !bend && !taper && !mapper;
        case 40179: return E && !brush && !moded && !tooling && !bulbs && !plants;
        case 40230: return E && !brush && !moded && !bend && !taper && !mapper && !display && !bulbs && !plants;
        case 40232: return E && !brush && !moded && !bulbs && !spray && !bend && !taper && !display;
        case 40204: return z.NbVegetals > 0 && !moded && !tooling && !bulbs;
        // Needs a picked plant, matching plantPasteToggle, which does nothing while
        // VEGETAL_SELECTED is negative.
        case 40304: return !TOGGLE_ADDED && z.NbVegetals > 0 && VEGETAL_SELECTED >= 0 && worlds;
        case 40305: return objects;
        case 40164: return z.NbAddedObjects > 0;
        case 40115: return !ANIM && !brush && !moded && !bend && !taper && !mapper && !display && !bulbs && !plants;
        case 40233: return E;
        case 15563: return outline && !TOGGLE_ADDED;
        case 15566: return outline;
        default: return -1;  // 40094, 40095: set only by their commands
        }
    };
    bool changed = false;
    for (ToolbarButton& b : buttons) {
        const int enabled = rule(b.command);
        // A negative answer leaves the button's state entirely to others, and an unchanged bit is
        // skipped so that no needless redraw is requested.
        if (enabled < 0 || (b.state & 1) == enabled) continue;
        // Only bit 0 is replaced. A selected button at 3 becomes 2 when disabled and returns to 3
        // when enabled again, so its pressed look survives.
        b.state = (b.state & ~1) | enabled;
        changed = true;
    }
    // One redraw request covers all the buttons changed in the loop.
    if (changed) {
        UPDATE_TOOLBAR = 1;
        UpdateToolbarC();
    }
}

// Unlike SetEnablingStateToolBar, this only raises UPDATE_TOOLBAR and does not call UpdateToolbarC
// itself. The next full recomputation may overrule what is set here for buttons that have a rule.
void TBset(unsigned id, bool enable) {
    const int k = getIndexTB((int)id);
    if (k < 0) return;
    const int state = enable ? (buttons[k].state | 1) : (buttons[k].state & ~1);
    if (state == buttons[k].state) return;
    buttons[k].state = state;
    UPDATE_TOOLBAR = 1;
}

namespace {

// Callers pass 1 (released) or 3 (pressed), and both carry the enabled bit, so a press enables the
// button whatever its rule says. Where the rules must hold, SetEnablingStateToolBar has to follow.
// The redraw is requested even if the state is the same or the command has no button.
void press(int command, int state) {
    SetToolbarButtonState(getIndexTB(command), state);
    UpdateToolbarC();
}

}  // namespace

void ToolbarBank() { press(15566, toggle_bank_select ? 3 : 1); }

// The flags are cleared first because the recomputation at the end reads them; run earlier, it
// would still see the old modes.
void ResetToolBarAndFunctions() {
    // The tool toggles refuse to start while BIDULE_SELECTED is 1 and their own flag is off, so
    // clearing it lets another tool take the selection.
    BIDULE_SELECTED = TOGGLE_SELECTION = TOGGLE_AMPOULES = TOGGLE_ADDED = 0;
    Scene.FaceSelectionMode = 0;
    SPRAY_MANIA = MAPPEREDIT_MANIA = TOGGLE_GREEN = TOGGLE_POZGREEN = 0;
    Scene.VertexSelection = 0;
    SELECT_VERTICES_COUNT_UNLOAD = 0;
    for (int command : {40232, 40230, 40204, 40304, 40305, 40179, 40202, 40154, 40096}) press(command, 1);
    // The rendered view is not left by this reset, so its button follows RenderMode instead of
    // being released with the others.
    press(40115, Scene.RenderMode != 0 ? 3 : 1);
    SetEnablingStateToolBar();
}

// Reads TOGGLE_SELECTION without changing it, so the caller must have set the new value
// beforehand.
void UpdateSelctionToolbar() {
    press(40179, TOGGLE_SELECTION ? 3 : 1);
    SetEnablingStateToolBar();
    // Slots in both object lists may be null and are skipped. Every object is marked, not just the
    // current one, since a multiple selection can span many.
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}
