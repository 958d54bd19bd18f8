/*
 * Picks the number of the menu a right click would open and leaves it in contextmenuvalue.
 * process_context_menu_id settles the running module and the active tools itself, then asks
 * chosen, which goes by mouse zone and mode and passes on to scriptEditorMenu or objectMenu. The
 * tests return at the first match, so their order is the priority between modes. The drag counter
 * has to be read by chosen before it is cleared.
 */
#include "editor/contextmenu.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/messages.h"
#include "gui/edit.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

int ENTER_MOVING_OBJECT = 0;

namespace {

bool toolActive() {
    return SPRAY_MANIA || BRUSH_MANIA || MAPPEREDIT_MANIA || GEOMETRY_BLENDING || GEOMETRY_TAPING || ANIM ||
           SCULPT_MANIA || SELECT_FACES_MAPPING_COO;
}

// CurrentWorldObject indexes whichever list is in use, so it is checked against that list's own
// count; an index too large for the shorter list gives null.
CObject3D* currentOf(bool added) {
    const ZOR& z = Scene;
    const int n = added ? z.NbAddedObjects : z.NbWorldObjects, i = z.CurrentWorldObject;
    if (i < 0 || i >= n) return nullptr;
    return added ? z.AddedObjects[i] : z.WorldObjects[i];
}

int scriptEditorMenu() {
    if (edshaders) return 59006;
    // The script editor's context of the word under the mouse, kept while it is drawn.
    switch (TextEditor.menuContext) {
        case -2: return 59004;
        case -1: return 59003;
        case 1: return 59000;
        case 2: return 59001;
        case -555: return 59005;
        default: return 59002;
    }
}

// The menus of the current object.
int objectMenu() {
    const ZOR& z = Scene;
    if (TOGGLE_ADDED) {
        CObject3D* o = currentOf(true);
        if (!o) return 311;
        return o->nKeys > 0 ? 335 : 312;
    }
    CObject3D* o = currentOf(false);
    if (!o) return 311;
    const int n = z.NbWorldObjects, i = z.CurrentWorldObject, p = z.PreviousWorldObject;
    const bool other = p >= 0 && p < n && p != i;
    const bool tree = z.WorldTrees && z.WorldTrees[i] != nullptr;
    if (o->nKeys > 0) return other ? 330 : 331;
    bool same = true;
    // Stops at the first object whose vertex or face count differs, or at an empty slot. A lone
    // object matches itself, hence the n >= 2 below. Three objects of 8 vertices and 12 faces,
    // with another one previous and no tree, give 105.
    for (int k = 0; k < n && same; k++) {
        const CObject3D* w = z.WorldObjects[k];
        same = w && w->nVertices == o->nVertices && w->nFaces == o->nFaces;
    }
    if (same && n >= 2) {
        if (other) return tree ? 313 : 105;
        return TOGGLE_SELECTION ? 3999 : 313;
    }
    if (other) return tree ? 329 : TOGGLE_SELECTION ? 3999 : 328;
    return TOGGLE_SELECTION ? 3999 : 329;
}

int chosen() {
    const ZOR& z = Scene;
    const int zone = WhereIsItTheMouse();
    if (zone == 3) return SELECTED_TEXTURE >= 0 ? 15750 : -1;
    if (zone != 1) return -1;
    if (z.RenderMode == 0) {
        CObject3D* o = currentOf(TOGGLE_ADDED != 0);
        if (o && o->nFaces == 0 && !edscript) return 59007;
    }
    if (edscript) return scriptEditorMenu();
    if (ENTER_MOVING_OBJECT > 34 || z.FaceCreationMode) return -1;
    if (TOGGLE_TEMPNOADDED) {
        TOGGLE_TEMPNOADDED = -1;
        return 311;
    }
    if (z.RenderMode == 0 && TOGGLE_AMPOULES == 0) return TOGGLE_GREEN ? 326 : objectMenu();
    if (z.RenderMode == 0 && TOGGLE_AMPOULES == 1) return 551;
    return TOGGLE_ADDED ? 547 : 178;
}

}  // namespace

void process_context_menu_id() {
    if (SCENEMODULE) {
        if (nContextMenuTmpItems > 0) {
            contextmenuvalue = 666666;
            // With the count cleared, the next call finds no items and leaves 666666 standing; a
            // value left over from editing becomes -1 instead.
            nContextMenuTmpItems = 0;
        } else if (contextmenuvalue != 666666) {
            contextmenuvalue = -1;
        }
        return;
    }
    if (toolActive()) {
        contextmenuvalue = -1;
        return;
    }
    contextmenuvalue = chosen();
    // Cleared only after chosen has compared it with 34; the early returns above leave the count
    // alone.
    ENTER_MOVING_OBJECT = 0;
}

int LoadMenu(int, int id) { return id; }
