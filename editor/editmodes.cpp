/*
 * Defines the edit-mode and pointer-gesture globals and the reset that returns them to their start
 * values. Variables without an initialiser start at zero, so a changed non-zero start value must
 * be changed in ResetEditModes too.
 */
#include "editor/editmodes.h"

int TOGGLE_POZGREEN, TOGGLE_POZADDED, POZADDED_SELECTMODE;
int TOGGLE_INFOS_USER_FRIENDLY = 1;
int SELECTVERTEX, EDITION_ROTATE_FREE;
int TOGGLE_SELECTPATHS_OBJECT = -1, backup_SWO = -1, backup_AWO = -1;
char SELECTBYNAME_search_name[1024] = "";
int MAPPEREDIT_MANIA_MOVE_WINDOW, SELECTION_MAPPEREDIT, MOVING_SUBWINDOWS;
// Must start below 0, since 0 already means a rectangle in progress.
int SELECTION_ALPHA_QUADSELECT = -1;
int ADD_PET_ON_FACE, ADD_REP_SEGMENT, DROP_TEXTURE, PROCESS_QUICK_EDIT;
uint8_t MAINSEL, toggle_bank_select, toggle_list, drawVRICON;
int SELECTED_PIVOT = -1, PREV_SELECTED_PIVOT = -1;
int nLASSO, SELECTION_QUADSELECT, SelX, SelY;
int axMouse, ayMouse, Oldx, Oldy;
int MegaBoutonGaucheReleased, oldMegaBoutonGauche, actMegaBoutonGauche;
int oldleftbouton, ACTIVELEFTBUTTON;
uint8_t activated;
int POS_XDEPYDEP;
int TAG_DRAW_TOOLTIP, ToggleMeasure;
CVector MeasureA = {0, 0, 0}, MeasureB = {0, 0, 0};
int RENDER_SELECTED_TEXTURE;

// Leaves the search text as it is, and does not touch PREVIOUS_CLICK or SELECTION, which
// core/framestate.h holds.
void ResetEditModes() {
    TOGGLE_POZGREEN = TOGGLE_POZADDED = POZADDED_SELECTMODE = 0;
    TOGGLE_ONINTERAC = TOGGLE_INFOS_USER_FRIENDLY = 1;
    SELECTVERTEX = EDITION_ROTATE_FREE = 0;
    // -1 means none here, because 0 is a valid object index.
    TOGGLE_SELECTPATHS_OBJECT = backup_SWO = backup_AWO = -1;
    MAPPEREDIT_MANIA_MOVE_WINDOW = SELECTION_MAPPEREDIT = MOVING_SUBWINDOWS = 0;
    SELECTION_ALPHA_QUADSELECT = -1;
    ADD_PET_ON_FACE = ADD_REP_SEGMENT = DROP_TEXTURE = PROCESS_QUICK_EDIT = 0;
    MAINSEL = toggle_bank_select = toggle_list = drawVRICON = 0;
    SELECTED_PIVOT = PREV_SELECTED_PIVOT = -1;
    nLASSO = SELECTION_QUADSELECT = SelX = SelY = 0;
    axMouse = ayMouse = Oldx = Oldy = 0;
    // Ends the wait after a drag at once: from -20, one step a frame, picks would stay refused for
    // 20 frames.
    MegaBoutonGaucheReleased = oldMegaBoutonGauche = actMegaBoutonGauche = 0;
    oldleftbouton = ACTIVELEFTBUTTON = 0;
    activated = 0;
    POS_XDEPYDEP = 0;
    TAG_DRAW_TOOLTIP = ToggleMeasure = 0;
    MeasureA = MeasureB = CVector{0, 0, 0};
    RENDER_SELECTED_TEXTURE = 0;
}
