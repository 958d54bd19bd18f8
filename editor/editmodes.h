// The editor's edit modes, selection marks and pointer-gesture state: what a click in the 3D view
// does, what is selected, and the counters that tell a click from a drag, a release from a press
// and a double click from two clicks. Globals of the main thread's frame. Those that lower layers
// read live there: PREVIOUS_CLICK, SELECTION, SELECT_OBJECT, ENTERMOVING, BIDULE_SELECTED,
// SELECTED_TEMP_NODE, TOGGLE_GREEN, SelectedLight, TOGGLE_TEMPNOADDED, Camera, Target, Decalage
// (core/framestate.h); TOGGLE_SELECTSHAPE, SELECTSHAPE (modelling/shaping.h); SPRAY_MANIA
// (modelling/spray.h); the panels' and tools' toggles in editor/globals.h.
//
// Click versus drag: a press arms a click credit (PREVIOUS_CLICK 10); motion with the button held
// orbits the view, lowers the credit and sets MegaBoutonGaucheReleased to -20, which climbs back
// one step a frame with the button up and refuses object picks while negative.
#pragma once

#include "core/framestate.h"

#include "core/vector.h"

#include <cstdint>

// Edit-mode toggles (0 off, 1 on unless said).
extern int TOGGLE_POZGREEN;             // a click places a copy of the template plant
extern int TOGGLE_POZADDED;             // a click places a copy of the replicate object
extern int POZADDED_SELECTMODE;         // placing's sub-mode: places at 0 or less, or 4
// TOGGLE_ONINTERAC: core/framestate.h.
extern int TOGGLE_INFOS_USER_FRIENDLY;  // marker objects' labels drawn and clickable (1)
extern int SELECTVERTEX;                // a vertex region is being dragged
extern int EDITION_ROTATE_FREE;         // mouse motion turns the current object
extern int TOGGLE_SELECTPATHS_OBJECT;   // the object whose path keys the path mode edits (-1)
// The world list's current and previous indices, kept while the added list is active (-1).
extern int backup_SWO, backup_AWO;
// The search text of the object search dialogs ("SEARCH" when a search opens).
extern char SELECTBYNAME_search_name[1024];
extern int MAPPEREDIT_MANIA_MOVE_WINDOW, SELECTION_MAPPEREDIT, MOVING_SUBWINDOWS;
extern int SELECTION_ALPHA_QUADSELECT;  // alpha-paint rectangle in progress when >= 0 (-1)
extern int ADD_PET_ON_FACE, ADD_REP_SEGMENT;  // replicate placing tools (0 off)
extern int DROP_TEXTURE;                // a texture carried from the strip
extern int PROCESS_QUICK_EDIT;          // the quick-edit handles own the mouse
extern uint8_t MAINSEL;                 // a text editor pane has the mouse
// Overlays that take the mouse.
extern uint8_t toggle_bank_select, toggle_list, drawVRICON;
// Selection marks: the selected bone node and its previous value (-1 none).
extern int SELECTED_PIVOT, PREV_SELECTED_PIVOT;

// Pointer gestures.
extern int nLASSO, SELECTION_QUADSELECT, SelX, SelY;
extern int axMouse, ayMouse, Oldx, Oldy;
extern int MegaBoutonGaucheReleased, oldMegaBoutonGauche, actMegaBoutonGauche;
extern int oldleftbouton, ACTIVELEFTBUTTON;  // double clicks (DOUBLECLIC: editor/globals.h)
extern uint8_t activated;               // some handler used the mouse this frame
extern int POS_XDEPYDEP;                // code of the handler whose drag moved something, 0 none

// The view's other state the dispatcher writes: the information label request, the measure tool
// (0 idle, 1 first point taken, 2 both), the texture strip's selected texture number.
extern int TAG_DRAW_TOOLTIP;
extern int ToggleMeasure;
extern CVector MeasureA, MeasureB;
extern int RENDER_SELECTED_TEXTURE;

// Puts every toggle, mark and gesture counter above back to its value at start.
void ResetEditModes();
