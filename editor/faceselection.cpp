#include "editor/faceselection.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "modelling/groupalter.h"
#include "scene/zor.h"

#include <cstdio>

int TOGGLE_SELECTELEMENT = 0, TOGGLE_SELECTSINGLEFACE = 0, TOGGLE_SELECTELEMENT_ADD = 0;

namespace {

constexpr int KEY_SPACE_ = 32, KEY_LSHIFT = 329, KEY_LCONTROL = 332, KEY_LOPTION = 335, KEY_ROPTION = 336;

bool held(int upper, int lower) { return TabKeys[upper] || TabKeys[lower]; }

CObject3D* currentObject() {
    const ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return i >= 0 && i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    return i >= 0 && i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
}

bool touchesBone(const CFace& f, int bone) {
    for (CVertex* v : f.vp)
        if (v->Index[0] == bone) return true;
    return false;
}

void macro(const char* keyword, int face) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %d", keyword, face);
    ADDSCRIPT_LINE(line);
}

}  // namespace

void FaceModeSwitches() {
    const bool shift = TabKeys[KEY_LSHIFT] != 0, control = TabKeys[KEY_LCONTROL] != 0;
    if (GEOMETRY_BLENDING || GEOMETRY_TAPING) {
        if (TOGGLE_SELECTELEMENT) TOGGLE_SELECTELEMENT_ADD = shift;
        return;
    }
    TOGGLE_SELECTELEMENT = control;
    TOGGLE_SELECTELEMENT_ADD = control && shift;
    TOGGLE_SELECTSINGLEFACE = shift && !control;
}

int FaceBone(const CFace& f) {
    const int a = f.vp[0]->Index[0], b = f.vp[1]->Index[0], c = f.vp[2]->Index[0];
    if (a == b || b == c) return b;
    return a == c ? c : a;
}

int SelectFaces2() {
    if (edscript) return 0;
    SELECTION = 0;
    CObject3D* o = currentObject();
    if (held('W', 'w') && FACE >= 0 && o && FACE < o->nFaces) {
        TabKeys['W'] = TabKeys['w'] = 0;
        char text[48];
        std::snprintf(text, sizeof text, "SELECTED PIVOT %d", FaceBone(o->Faces[FACE]));
        TooltipMessageAct(text);
    }
    // A release without movement is a click: it ends the region's countdown.
    if (xMouse == SelX && yMouse == SelY && SELECTION_FACES_QUADSELECT) SELECTION_FACES_QUADSELECT = 0;
    const int picked = GetObjectMouseCloserTagFace();
    if (!o || picked != Scene.CurrentWorldObject || FACE < 0 || FACE >= o->nFaces) return 0;
    if (SELECTION_FACES_QUADSELECT) return 0;  // a region is being dragged
    activated = 1;
    const int bone = FaceBone(o->Faces[FACE]);
    const short chosen = TabKeys[KEY_SPACE_] ? 0 : 1;
    if (TabKeys[KEY_ROPTION]) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = touchesBone(o->Faces[i], bone) ? 1 : 0;
        return 0;
    }
    if (TOGGLE_SELECTELEMENT) {
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (!TOGGLE_SELECTELEMENT_ADD) f.tag = f.tag2 = 0;
            f.Tag3 = 0;
        }
        o->Faces[FACE].Tag3 = 1;  // the flood's start mark
        if (held('X', 'x'))
            o->SetF012Near();
        else
            o->SetF012();
        // Tags left by earlier tools also seed the flood when adding.
        TagCloseToCloseFacesA(o, FACE, 1);
        o->Modified = 1;
        o->Status = 1;
        const bool boneOnly = TabKeys[KEY_LOPTION] != 0;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (f.tag && (!boneOnly || touchesBone(f, bone))) f.tag2 = chosen;
        }
        if (!TOGGLE_SELECTELEMENT_ADD) ADDSCRIPT_LINE("TAGS RESET");
        macro("TAGCLOSE", FACE);
        return 1;
    }
    if (TOGGLE_SELECTSINGLEFACE) {
        const ZOR& z = Scene;
        const int n = z.CurrentWorldObject;
        const bool boned = z.NbNodes && n >= 0 && n < z.NbWorldObjects && z.NbNodes[n] > 0;
        if (boned && TabKeys[KEY_LCONTROL]) {
            for (int i = 0; i < o->nFaces; i++) {
                CFace& f = o->Faces[i];
                f.tag2 = touchesBone(f, bone) ? chosen : 0;
            }
            SaveCommandSelect(1, "TAG");
            return 1;
        }
        o->Faces[FACE].tag2 = chosen;
        o->Status = 1;
        macro(chosen ? "TAG" : "UNTAG", FACE);
        return 1;
    }
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = o->Faces[i].tag = 0;
    o->TagCoplanarFaces(FACE, FACE, 1);
    o->Modified = 1;
    o->Status = 1;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = (short)o->Faces[i].tag;
    ADDSCRIPT_LINE("TAGS RESET");
    SaveCommandSelect(1, "TAG");
    return 1;
}
