/*
 * Finds the objects a mesh command works on, passes replacements and appends to the keywords'
 * functions, and switches between face and vertex selection. The active list is asked for again on
 * each lookup, so an index is good only while the same list stays active. On faces, tag is the
 * mark an operation reads and tag2 the user's selection.
 */
#include "editor/meshediting.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/keywordline.h"
#include "editor/messages.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "modelling/genparams.h"
#include "modelling/shaping.h"
#include "platform/shell/mouse.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

char choicevalue_str[256] = "";
float choice_value = 0.0f;
unsigned char TessRoundDialog = 0;
int pv_var = 0, pv_var_scale = 1000;

namespace meshedit {

const char* const NOTHING = "There is nothing to do with your selection.";
const char* const NO_FACES = "You must select faces before applying such an operations.";
const char* const NO_BANK = "You must set up BANK objects first.";

bool held(int key) { return TabKeys[key] != 0; }
void nothing() { POK_ERRORMESSAGE(NOTHING); }
void message(const char* text) { POK_ERRORMESSAGE(text); }
void tooltip(const char* text) { TooltipMessageEditor(text); }
void busy() { EditorPOK_WAIT(); }
void idle() { ChangeCursor(0); }

CObject3D** list(int& count) { return ModeObjects(count); }

CObject3D* current(int& index)
{
    int n = 0;
    CObject3D** l = ModeObjects(n);
    // The index is written even when the result is null, so callers test the pointer and not the
    // index.
    index = Scene.CurrentWorldObject;
    return l && index >= 0 && index < n ? l[index] : nullptr;
}

CObject3D* current()
{
    int i = -1;
    return current(i);
}

bool selected(int i)
{
    int n = 0;
    CObject3D** l = ModeObjects(n);
    return l && i >= 0 && i < n && WorldObjectSelected[i] && l[i];
}

bool isTag(const CObject3D* o) { return std::strcmp(o->Name, "TAG") == 0; }

int side(const CObject3D* o) { return TOGGLE_ADDED || o->Status == 0 ? 1 : -1; }

float askValue(const char* title, void (*dialog)())
{
    if (title) std::snprintf(choicevalue_str, sizeof choicevalue_str, "%s", title);
    choice_value = 0.0f;
    if (!dialog) return 0.0f;
    // Cleared before the dialog opens, since a non-zero value means closed; one left by an earlier
    // dialog would otherwise pass for this one's answer.
    RETURNOFTHEREVENANT = 0;
    dialog();
    return WaitDialogAnswer() ? choice_value : 0.0f;
}

// The keywords' replacement: the same fields kept, on the edited scene outside the interpreter.
bool replace(int i, CObject3D* made, unsigned keep) { return keywords::replace(i, made, keep); }

bool room(bool added)
{
    // The count must be below SCENE_OBJECTS, so the last slot can still be filled; a full list
    // shows the refusal here and the caller only has to stop.
    if ((added ? Scene.NbAddedObjects : Scene.NbWorldObjects) < SCENE_OBJECTS) return true;
    nothing();
    return false;
}

int append(bool added, CObject3D* o) { return keywords::append(added, o); }

void clearFaceMarks(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
}

int marksFromSelection(CObject3D* o)
{
    int k = 0;
    for (int f = 0; f < o->nFaces; f++) {
        // Marks are overwritten, not added to: an unselected face loses any mark it had.
        o->Faces[f].tag = o->Faces[f].tag2;
        if (o->Faces[f].tag2) k++;
    }
    return k;
}

void faceSelectionSwitch()
{
    // The three scene modes exclude one another, so all are written whichever was on before.
    Scene.FaceCreationMode = 0;
    Scene.VertexSelection = 0;
    Scene.FaceSelectionMode = 1;
    TOGGLE_SELECTSHAPE = 0;
    TOGGLE_SELECTPATHS = 0;
    // The flags change even when no SendMessage is set; only the button messages are skipped.
    if (SendMessage) {
        SendMessage(1, 12, 40096, 3);
        for (int id : {40222, 40202, 45000, 45001}) SendMessage(1, 12, id, 1);
    }
    SetEnablingStateToolBar();
}

void vertexSelectionSwitch()
{
    // Mirrors faceSelectionSwitch: a mode or button added to one has to be handled in the other,
    // or two selections could appear on together.
    Scene.FaceCreationMode = 0;
    Scene.VertexSelection = 1;
    Scene.FaceSelectionMode = 0;
    TOGGLE_SELECTSHAPE = 0;
    TOGGLE_SELECTPATHS = 0;
    if (SendMessage) {
        SendMessage(1, 12, 40202, 3);
        for (int id : {40222, 40096, 45000, 45001}) SendMessage(1, 12, id, 1);
    }
    SetEnablingStateToolBar();
}

}  // namespace meshedit
