#include "editor/clickhandlers.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/objectselection.h"
#include "editor/picking.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "scene/zor.h"

namespace {

constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329;

bool moved() { return xMouse != axMouse || yMouse != ayMouse; }

// Space held: a press starts the rectangle, the release ends it (the frame function draws and
// applies it meanwhile); without Space the held button orbits with the mode's code.
void rectangleRule(int code) {
    if (TabKeys[KEY_SPACE]) {
        if (Bouton[0] == 1 && SELECTION_QUADSELECT == 0) {
            activated = 1;
            SELECTION_QUADSELECT = 1;
            SelX = xMouse;
            SelY = yMouse;
        } else if (Bouton[0] == 0 && SELECTION_QUADSELECT == 1) {
            activated = 1;
            SELECTION_QUADSELECT = 0;
        }
    } else if (Bouton[0] == 1 && !MAINSEL) {
        activated = 1;
        OrbitView(code);
    }
    axMouse = xMouse;
    ayMouse = yMouse;
}

// The texture carried from the strip, dropped where the mouse is: on a world object's face it
// covers the nearly coplanar faces joined to that face.
void dropTexture() {
    if (DROP_TEXTURE != 1 || WhereIsItTheMouse() != 1) return;
    DROP_TEXTURE = 0;
    FACE = -1;
    const int p = GetObjectMouseCloser(1);
    ZOR& z = Scene;
    if (TOGGLE_ADDED || p < 0 || p >= z.NbWorldObjects || FACE < 0) return;
    CObject3D* o = z.WorldObjects[p];
    if (!o || FACE >= o->nFaces) return;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
    o->SetF012();
    o->TagObjetCoplanarFacesTag(FACE, FACE, 1, 0);
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        if (face.tag2) face.nT = (short)RENDER_SELECTED_TEXTURE;
        face.tag = face.tag2 = 0;
    }
    o->Modified = 1;
}

}  // namespace

void OrbitView(int code) {
    ZOR& z = Scene;
    z.ViewAngleA += 4 * (xMouse - axMouse);
    z.ViewAngleB += 4 * (yMouse - ayMouse);
    if (moved()) MegaBoutonGaucheReleased = -20;
    POS_XDEPYDEP = code;
}

bool SceneTagModes() { return Scene.FaceSelectionMode || Scene.VertexSelection || Scene.FaceCreationMode; }

void SelectShape() { rectangleRule(5); }

void SelectPaths() { rectangleRule(1); }

void RotateFree() {
    if (EDITION_ROTATE_FREE != 1) return;
    const int dx = xMouse - Oldx, dy = yMouse - Oldy;
    if (CObject3D* o = CurrentObject()) {
        // A click ends the rotation, after this frame's turn.
        if (Bouton[0] || Bouton[1]) {
            EDITION_ROTATE_FREE = 0;
            FLAG_NEWOBJECT = 888;
        }
        o->Rot.x += (float)dx * 0.25f;
        o->Rot.y += (float)dy * 0.25f;
    } else {
        EDITION_ROTATE_FREE = 0;
    }
    Oldx = xMouse;
    Oldy = yMouse;
    activated = 0;
}

void ToggleSelection() {
    if (!TOGGLE_SELECTION) return;
    ZOR& z = Scene;
    const int c0 = z.CurrentWorldObject;
    // The press: a click armed; with Space a selection from empty space.
    if (Bouton[0] == 1 && !ENTERMOVING && !SELECT_OBJECT) {
        PREVIOUS_CLICK = 10;
        if (TabKeys[KEY_SPACE]) {
            SELECT_OBJECT = 1;
            ENTERMOVING = 0;
            nLASSO = 0;
        } else {
            SELECT_OBJECT = 0;
            if (!MOVING_SUBWINDOWS) ENTERMOVING = 1;
        }
        axMouse = xMouse;
        ayMouse = yMouse;
    }
    if (Bouton[0] == 0 && ENTERMOVING == 1) {
        ENTERMOVING = 0;
        SELECTION = 1;
    }
    // The selection from empty space: the first corner at the press, the region at the release.
    if (SELECT_OBJECT && !SELECTION && !ENTERMOVING) {
        axMouse = xMouse;
        ayMouse = yMouse;
        PREVIOUS_CLICK = 0;
        if (Bouton[0] == 1 && SELECT_OBJECT == 1) {
            SELECT_OBJECT = 2;
            SelX = xMouse;
            SelY = yMouse;
        } else if (Bouton[0] == 0 && SELECT_OBJECT == 2) {
            SELECT_OBJECT = 0;
            if (TabKeys[KEY_LSHIFT])
                SelectObjectsFromVoidLasso(SelX, SelY, xMouse, yMouse);
            else
                SelectObjects(SelX, SelY, xMouse, yMouse);
        }
    }
    // A new press while a click is pending toggles the mark of the object under the mouse.
    if (SELECTION == 1 && Bouton[0] == 1 && PREVIOUS_CLICK >= 1 && !SceneTagModes()) {
        z.PreviousWorldObject = z.CurrentWorldObject;
        int p = GetObjectMouseCloser(1);
        if (p != -1) {
            z.CurrentWorldObject = p;
            activated = 1;
            Bouton[0] = 0;
        } else {
            p = z.CurrentWorldObject;
        }
        SELECTION = 0;
        int count;
        CObject3D** table = ModeObjects(count);
        if (p >= 0 && p < count && p < 8192 && table[p]) {
            WorldObjectSelected[p] = !WorldObjectSelected[p];
            table[p]->Modified = 1;
        }
        PREVIOUS_CLICK = 0;
    }
    if (ENTERMOVING == 1 && Bouton[0] == 1 && !SELECT_OBJECT) {
        if (!TabKeys[KEY_SPACE] && moved() && !MAINSEL) {
            OrbitView(6);
            if (PREVIOUS_CLICK > 0) PREVIOUS_CLICK--;
        }
        axMouse = xMouse;
        ayMouse = yMouse;
    }
    if (z.CurrentWorldObject != c0) ADDSCRIPT("SELECTED", z.CurrentWorldObject);
    activated = 0;
}

void Edition() {
    if (!TabKeys[KEY_SPACE]) {
        if (Bouton[0] == 0 && ENTERMOVING == 1) {
            ENTERMOVING = 0;
            SELECTION = 1;
        }
        if (ENTERMOVING == 1 && Bouton[0] == 1 && !DROP_TEXTURE && !MAINSEL && moved()) {
            if (!MOVING_SUBWINDOWS) OrbitView(14);
            if (PREVIOUS_CLICK > 0) PREVIOUS_CLICK--;
            axMouse = xMouse;
            ayMouse = yMouse;
        }
        if (Bouton[0] == 1 && !ENTERMOVING && !SELECTION && !SELECTVERTEX && !MOVING_SUBWINDOWS) {
            PREVIOUS_CLICK = 10;
            SELECTION = 0;
            ENTERMOVING = 1;
            axMouse = xMouse;
            ayMouse = yMouse;
        }
    }
    if (Bouton[0] == 0) dropTexture();
}
