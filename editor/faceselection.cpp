/*
 * Selects faces of the current object by click or by a dragged region. On each face tag2 is the
 * selection and tag the working mark: a tool first marks candidates in tag, then carries them over
 * into tag2. FaceModeSwitches turns held keys into the mode switches that SelectFaces2 reads for a
 * click, while SelectFaces runs the region over several frames. Both share the countdown
 * SELECTION_FACES_QUADSELECT, which keeps a click from acting during a region. Changes are also
 * written to the macro log.
 */
#include "editor/faceselection.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/posing.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facetags.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdio>
#include <utility>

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

// Only the first bone index of each corner is looked at; one matching corner is enough.
bool touchesBone(const CFace& f, int bone) {
    for (CVertex* v : f.vp)
        if (v->Index[0] == bone) return true;
    return false;
}

// The index is not checked here: call it only after currentObject has returned an object for the
// same index.
bool hasTree(int i) { return !TOGGLE_ADDED && Scene.WorldTrees && Scene.WorldTrees[i]; }

// The corner of face g opposite the edge (a, b) of its neighbour, found in g wound the other way
// (b, a); -1 when g runs the edge the same way.
int oppositeCorner(const CFace& g, int a, int b) {
    // For the edge (4, 7) of the neighbour, a face with v0 = 7 and v1 = 4 gives 2, its corner v2.
    int k = -1;
    if (g.v0 == b && g.v1 == a) k = 2;
    if (g.v1 == b && g.v2 == a) k = 0;
    if (g.v2 == b && g.v0 == a) k = 1;
    return k;
}

// The remainder closes the triangle: edge 2 runs from v2 back to v0.
std::pair<int, int> edgeEnds(const CFace& f, int edge) {
    const int v[3] = {f.v0, f.v1, f.v2};
    return {v[edge], v[(edge + 1) % 3]};
}

int neighbourAcross(const CFace& f, int edge) { return edge == 0 ? f.f01 : edge == 1 ? f.f12 : f.f20; }

void macro(const char* keyword, int face) {
    char line[32];
    std::snprintf(line, sizeof line, "%s %d", keyword, face);
    ADDSCRIPT_LINE(line);
}

}  // namespace

// Control selects whole elements, Control with Shift adds elements to the selection, Shift alone
// selects single faces. During blending or taping the keys leave the element mode as it is, and
// Shift only sets whether it adds.
void FaceModeSwitches() {
    const bool shift = TabKeys[KEY_LSHIFT] != 0, control = TabKeys[KEY_LCONTROL] != 0;
    if (GEOMETRY_BLENDING || GEOMETRY_TAPING) {
        if (TOGGLE_SELECTELEMENT) TOGGLE_SELECTELEMENT_ADD = shift;
        return;
    }
    TOGGLE_SELECTELEMENT = control;
    if (control) TOGGLE_SELECTELEMENT_ADD = shift;  // without Control the adding switch is kept
    TOGGLE_SELECTSINGLEFACE = shift && !control;
}

// The bone shared by at least two corners, else the first corner's: 5, 2, 5 gives 5 and 1, 2, 3
// gives 1.
int FaceBone(const CFace& f) {
    const int a = f.vp[0]->Index[0], b = f.vp[1]->Index[0], c = f.vp[2]->Index[0];
    if (a == b || b == c) return b;
    return a == c ? c : a;
}

int SelectFaces2() {
    if (edscript) return 0;
    SELECTION = 0;
    CObject3D* o = currentObject();
    // FACE is still the face of an earlier pick here, hence the range check. The key is cleared so
    // that one press shows the message once.
    if (held('W', 'w') && FACE >= 0 && o && FACE < o->nFaces) {
        TabKeys['W'] = TabKeys['w'] = 0;
        char text[48];
        std::snprintf(text, sizeof text, "SELECTED PIVOT %d", FaceBone(o->Faces[FACE]));
        TooltipMessageAct(text);
    }
    // A release without movement is a click: it ends the region's countdown.
    if (xMouse == SelX && yMouse == SelY && SELECTION_FACES_QUADSELECT) SELECTION_FACES_QUADSELECT = 0;
    const int picked = GetObjectMouseCloserTagFace();
    // A miss returns -1, which could equal an empty current index, so the object and FACE are
    // checked as well.
    if (!o || picked != Scene.CurrentWorldObject || FACE < 0 || FACE >= o->nFaces) return 0;
    if (SELECTION_FACES_QUADSELECT) return 0;  // a region is being dragged
    activated = 1;
    const int bone = FaceBone(o->Faces[FACE]);
    // Space held while clicking removes faces instead of adding them, in the modes that use this
    // value.
    const short chosen = TabKeys[KEY_SPACE_] ? 0 : 1;
    // Replaces the whole selection by the faces that touch the clicked face's bone, without a
    // macro line.
    if (TabKeys[KEY_ROPTION]) {
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = touchesBone(o->Faces[i], bone) ? 1 : 0;
        return 0;
    }
    if (TOGGLE_SELECTELEMENT) {
        if (!TOGGLE_SELECTELEMENT_ADD)
            for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = o->Faces[i].tag2 = 0;
        // Tags left by earlier tools also seed the flood when adding.
        TAGCLOSE(o, FACE, held('X', 'x') ? 0 : 1);
        o->Modified = 1;
        // The flood result in tag can be narrowed to faces touching the clicked bone; faces left
        // out keep their tag2.
        const bool boneOnly = TabKeys[KEY_LOPTION] != 0;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (f.tag && (!boneOnly || touchesBone(f, bone))) f.tag2 = chosen;
        }
        // The reset is logged only when not adding, so a replayed macro keeps the earlier
        // selection in the adding case.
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
        macro(chosen ? "TAG" : "UNTAG", FACE);
        return 1;
    }
    // With no mode on, a click replaces the selection by what TagCoplanarFaces marks from the
    // clicked face. chosen is not read here, so Space changes nothing.
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = o->Faces[i].tag = 0;
    o->TagCoplanarFaces(FACE, FACE, 1);
    o->Modified = 1;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = (short)o->Faces[i].tag;
    ADDSCRIPT_LINE("TAGS RESET");
    SaveCommandSelect(1, "TAG");
    return 1;
}

// True means the flood must not cross from f to g. With unit normals, a bend of 60 degrees or more
// always stops it and one below about 26 degrees never does. Between these the side of g's far
// corner decides: for a plane z = 0 facing up and s = 1, a corner at z = 0.5 stops the flood and
// one at z = -0.5 lets it pass.
bool Concav(CObject3D* o, int f, int edge, int g, float s, float nx, float ny, float nz, float d) {
    if (edge < 0 || edge > 2) return true;
    const CFace &F = o->Faces[f], &G = o->Faces[g];
    // An edge that g does not run in the opposite direction counts as a barrier.
    const std::pair<int, int> e = edgeEnds(F, edge);
    const int k = oppositeCorner(G, e.first, e.second);
    if (k < 0) return true;
    const float c = vdot(G.Norm, F.Norm);
    if (c <= 0.5f) return true;
    if (c > 0.9f) return false;
    const CVector p = G.vp[k]->Stok;
    return ((nx * p.x + d) + ny * p.y + nz * p.z) * s > 0;
}

// Floods from f over faces whose tag is 1 and records the faces reached in Tag3. The caller must
// have cleared Tag3 and set the neighbour numbers. direction is only passed along.
void selectTaggedFaces(CObject3D* o, int f, CVector& direction, float s) {
    // The third neighbour continues the loop instead of a call: long strips stay off the stack.
    while (f >= 0 && f < o->nFaces) {
        CFace& F = o->Faces[f];
        if (F.tag != 1) {
            F.tag = 0;
            return;
        }
        // Clearing tag marks the face as visited; without it two neighbours would call each other
        // without end.
        F.tag = 0;
        F.Tag3 = 1;
        const CVector N = F.Norm;
        // Offset of the face's plane, passed on negated so that Concav gets 0 for a point on the
        // plane. Both use Stok, so posing does not affect the test.
        const float d0 = vdot(N, F.vp[0]->Stok);
        int next = -1;
        for (int edge = 0; edge < 3; edge++) {
            const int g = neighbourAcross(F, edge);
            if (g < 0 || g >= o->nFaces) continue;
            if (Concav(o, f, edge, g, s, N.x, N.y, N.z, -d0)) continue;
            if (edge < 2)
                selectTaggedFaces(o, g, direction, s);
            else
                next = g;
        }
        f = next;
    }
}

int SelectFaces() {
    if (!TabKeys[KEY_SPACE_] || edscript) return 0;
    // The first frame sets 10 and already counts down to 9, the ninth reaches 1, where it stays
    // while the button is held. A release at 1 completes the region; at 2 or more it is dropped.
    int& countdown = SELECTION_FACES_QUADSELECT;
    if (Bouton[0]) {
        if (countdown == 0) {
            activated = 1;
            countdown = 10;
            SelX = xMouse;
            SelY = yMouse;
            nLASSO = 0;
        }
        if (countdown >= 2) {
            activated = 1;
            countdown--;
        }
        return 0;
    }
    if (countdown >= 2) {  // held for fewer than nine frames
        activated = 1;
        countdown = 0;
        return 0;
    }
    if (countdown != 1) return 0;
    activated = 1;
    if (INCLASSOOPT) {
        INCLASSOOPT = 0;
        // The last lasso point is counted in, but nLASSO never goes above LASSO_POINTS - 1.
        if (nLASSO < LASSO_POINTS - 1) nLASSO++;
    }
    // Whichever shape is used, the steps below read its result from the faces' tag.
    if (TabKeys[KEY_LSHIFT])
        SelectVerticesSelectingFacesLasso(SelX, SelY, xMouse, yMouse);
    else if (TabKeys[KEY_LCONTROL])
        SelectVerticesSelectingFacesCircle(SelX, SelY, xMouse, yMouse);
    else
        SelectVerticesSelectingFaces(SelX, SelY, xMouse, yMouse);
    // Reset before the object check, so a finished region is handled once even when there is no
    // current object.
    countdown = 0;
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = currentObject();
    if (!o) return 0;
    MegaBoutonGaucheReleased = -20;
    // Takes the region's faces out of the selection and leaves the others alone; the continuous
    // step below is skipped.
    if (TabKeys[KEY_LOPTION]) {
        for (int k = 0; k < o->nFaces; k++)
            if (o->Faces[k].tag) o->Faces[k].tag2 = 0;
        o->Modified = 1;
        SaveCommandSelect(2, "UNTAG");
        return 1;
    }
    // Keeps only the part of the region connected to the face seen at CenterSelected. The object
    // is posed first because the search tests calculated normals. When no face is hit, the region
    // stays whole.
    if (SELECTCONTINUOUSFACES == 1) {
        if (hasTree(i))
            AltDOFrame(i);
        else
            o->Calculate();
        const CVector P = Render.PickVecteur(CenterSelected[0], CenterSelected[1], RENDERX, RENDERY);
        CVector D = vsub(P, Camera);
        const float t = o->Status != 0 ? -1.0f : 1.0f;
        float best = 10000000.0f;
        int bestFace = -1;
        for (int k = 0; k < o->nFaces; k++) {
            CFace& face = o->Faces[k];
            // Faces turned away from the camera are skipped, so the flood cannot start on the far
            // side of the object.
            if (!(vdot(face.NormCalc, D) * t < 0)) continue;
            if (!Scene.IntersectFace(Camera, vadd(Camera, vscale(D, 1000.0f)), &face)) continue;
            // HitPoint belongs to the latest intersection, so the distance is taken before the
            // next face is tested.
            const float dist = vsub(Camera, Scene.HitPoint).Norme();
            if (dist < best) {
                best = dist;
                bestFace = k;
            }
        }
        if (bestFace >= 0) {
            // The flood walks f01, f12 and f20, so SetWF012 comes first. If the seed face lies
            // outside the region the flood ends at once, and copying Tag3 then empties the region.
            o->SetWF012();
            for (int k = 0; k < o->nFaces; k++) o->Faces[k].Tag3 = 0;
            selectTaggedFaces(o, bestFace, D, t);
            for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = o->Faces[k].Tag3;
        }
    }
    // C removes the region from the selection, D adds it, and neither key replaces the selection.
    // With both held, C wins.
    const bool remove = held('C', 'c'), keep = remove || held('D', 'd');
    for (int k = 0; k < o->nFaces; k++) {
        CFace& face = o->Faces[k];
        if (face.tag)
            face.tag2 = remove ? 0 : 1;
        else if (!keep)
            face.tag2 = 0;
    }
    o->Modified = 1;
    ADDSCRIPT_LINE("TAGS RESET");
    SaveCommandSelect(1, "TAG");
    return 1;
}
