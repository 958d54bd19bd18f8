// The executor's cases of face tagging by rule: by mapping coordinate, position and normal, the
// exterior faces, the objects carrying a level of detail; the tag inversion, the alpha, random,
// duplicate, volume and closing-group rules; the colour selections and the referents of morph
// impostors.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/random.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/mappingshared.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "modelling/colourselect.h"
#include "modelling/exterior.h"
#include "modelling/faceorder.h"
#include "modelling/frustumtags.h"
#include "scene/sceneweld.h"
#include "scene/zor.h"
#include "textures/alphatests.h"

#include <cstdlib>

namespace tagcmds {

using namespace meshedit;

bool shift() { return held(meshedit::KEY_LEFT_SHIFT); }
bool control() { return held(meshedit::KEY_LEFT_CONTROL); }

void button(int id, int state)
{
    if (SendMessage) SendMessage(1, 12, id, state);
}

bool anyObject() { return Scene.NbWorldObjects > 0 || Scene.NbAddedObjects > 0; }

// ------------------------------------------------------------------ tagging by a rule (T rows)
// Refused in multi-selection; the rule tags the faces it accepts (tags already set stay set);
// the line recorded; face selection on.
CObject3D* tagTarget()
{
    if (TOGGLE_SELECTION) {
        message("Cannot select multiple objects.");
        return nullptr;
    }
    return current();
}

// 15647, 15649: a corner above half the mapping range; with Shift in face selection, the corners
// of the tagged faces above it become the vertex selection (no line).
void mappingAbove(int id, int)
{
    CObject3D* o = tagTarget();
    if (!o) return;
    const bool v = id == 15649;
    if (shift() && Scene.FaceSelectionMode) {
        TagMappingHalf(o, v, true, true);
        Scene.FaceSelectionMode = 0;
        Scene.VertexSelection = 1;
        button(40202, 3);
        button(40096, 1);
        return;
    }
    TagMappingHalf(o, v, true, false);
    o->Modified = 1;
    TagLineFaceMode(v ? "MAPYSUP05" : "MAPXSUP05");
}

// 15654: the faces wholly at or below y = 0, or with Shift below the highest corner of the
// faces already tagged (-100,000 when none is).
void belowY(int, int)
{
    CObject3D* o = tagTarget();
    if (!o) return;
    float Y = 0;
    if (shift()) {
        Y = -100000.0f;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            if (!face.tag2) continue;
            for (const CVertex* x : {face.p0, face.p1, face.p2})
                if (x->Stok.y > Y) Y = x->Stok.y;
        }
    }
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        if (face.p0->Stok.y <= Y && face.p1->Stok.y <= Y && face.p2->Stok.y <= Y) face.tag2 = 1;
    }
    o->Modified = 1;
    TagLineFaceMode("COOYNEG");
}

// 15676, 15680: the faces whose world normal points to +x (+z) beyond 0, or 0.5 with Shift; the
// other way in a world object of a non-zero kind.
void normalPositive(int id, int)
{
    CObject3D* o = tagTarget();
    if (!o) return;
    o->CalculateNormals(-1);
    const float s = (float)side(o), t = shift() ? 0.5f : 0.0f;
    for (int f = 0; f < o->nFaces; f++) {
        const CVector& n = o->Faces[f].Norm;
        if (s * (id == 15676 ? n.x : n.z) > t) o->Faces[f].tag2 = 1;
    }
    o->Modified = 1;
    TagLineFaceMode(id == 15676 ? "NORMXPOS" : "NORMZPOS");
}

// 15718: the exterior faces of the current object.
void exterior(int, int)
{
    busy();
    if (TOGGLE_SELECTION) return nothing();
    if (CObject3D* o = current()) {
        SelectExterior(o);
        o->Modified = 1;
    }
    faceSelectionSwitch();
    tooltip("GET EXTERIOR");
}

// 16049: the added objects that carry a level-of-detail object.
void withLod(int, int)
{
    if (Scene.NbAddedObjects <= 0) return nothing();
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        WorldObjectSelected[i] = o && o->Lod ? 1 : 0;
    }
    TOGGLE_ADDED = 1;
    TOGGLE_SELECTION = 1;
    button(40179, 3);
}

// ------------------------------------------------------------------ the face-tag commands
// Refused without any object or in multi-selection; none without a current object; after the
// rule the object is marked changed and face selection is switched on.
CObject3D* faceTagTarget()
{
    if (!anyObject() || TOGGLE_SELECTION) {
        nothing();
        return nullptr;
    }
    return current();
}

void faceTagged(CObject3D* o)
{
    o->Modified = 1;
    faceSelectionSwitch();
}

void invertTags(int, int)
{
    CObject3D* o = faceTagTarget();
    if (!o) return;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = o->Faces[f].tag2 != 1 ? 1 : 0;
    faceTagged(o);
}

// 57211: the alpha test chosen by the held keys (none: a transparent texel; Shift and Control:
// more than 60 % transparent; Shift 97 %; Control 88 %).
void alphaTags(int, int)
{
    CObject3D* o = faceTagTarget();
    if (!o) return;
    const bool s = shift(), c = control();
    const float ratio = s && c ? 0.6f : s ? 0.97f : c ? 0.88f : -1.0f;
    TagFacesByAlpha(o, ratio);
    ADDSCRIPT("SETTAGALPHA");
    faceTagged(o);
}

// 57221, 57220: one face in ten (in five) from a random seed that the line records; objects of
// more than 10,000 faces repeat a 10,000-face pattern and record no line.
void randomTags(int id, int)
{
    CObject3D* o = faceTagTarget();
    if (!o) return;
    const int divisor = id == 57221 ? 10 : 5;
    busy();
    const int seed = std::rand() % 65536;
    pos_RAND = seed;
    if (o->nFaces < 10001) ADDSCRIPT(divisor == 10 ? "SETTAG110" : "SETTAG15", seed);
    RandomTagging(o, divisor, true);
    faceTagged(o);
}

// 16008: the duplicated faces, less those whose texel test finds no transparency.
void doublesAlpha(int, int)
{
    CObject3D* o = faceTagTarget();
    if (!o) return;
    SelectDoublonsVertical(o, shift() ? 1 : 0);
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        if (face.tag2 && !FaceAlphaTest(face, -1.0f)) face.tag2 = 0;
    }
    faceTagged(o);
}

// 16233: the faces of the current object wholly outside the previous one.
void volumeExterior(int, int)
{
    if (TOGGLE_SELECTION) return nothing();
    if (Scene.CurrentWorldObject == Scene.PreviousWorldObject) return message("This apply to two objects.");
    int n = 0;
    CObject3D** l = list(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    if (c >= 0 && c < n && p >= 0 && p < n && l[c] && l[p]) {
        const int d = !TOGGLE_ADDED && l[p]->Status != 0 ? -1 : 1;
        SelectFacesVolum(l[c], l[p], d, 1);
        l[c]->Modified = 1;
    }
    faceSelectionSwitch();
}

// 16425: every connected group holding a tagged face tagged whole.
void closingGroups(int, int)
{
    if (!Scene.FaceSelectionMode) return nothing();
    if (CObject3D* o = current()) CloseFaceGroups(o, 0);
}

// 16026 to 16031: faces of the colours of the tagged ones.
void colours(int id, int)
{
    if (!Scene.FaceSelectionMode || TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return;
    busy();
    switch (id) {
    case 16026: SelectColoured(o, 1, 0); break;
    case 16028: SelectColoured(o, 0, 1); break;
    case 16029: SelectColouredNorm(o, 0, 1); break;
    default: SelectColouredNorm(o, 1, 1); break;
    }
}

// 15008: the referents of the morph impostors.
void morphReferents(int, int)
{
    if (Scene.NbAddedObjects <= 0) {
        nothing();
        SET_TOGGLE_SELECTION();
        return;
    }
    const int n = Scene.NbAddedObjects < SCENE_OBJECTS ? Scene.NbAddedObjects : SCENE_OBJECTS;
    for (int i = 0; i < n; i++) {
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
        WorldObjectSelected[i] = 0;
    }
    for (int i = 0; i < n; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        const int j = o ? o->ImpostorIndex : -1;
        if (j >= 0 && j < n && Scene.AddedObjects[j] && Scene.AddedObjects[j]->nKeys > 0) WorldObjectSelected[j] = 1;
    }
    TOGGLE_ADDED = 1;
    TOGGLE_SELECTION = 1;
    BIDULE_SELECTED = 1;
    button(40179, 3);
    button(40164, 3);
    SET_TOGGLE_SELECTION();
}

const CommandRow ROWS[] = {
    {15647, mappingAbove, false},   {15649, mappingAbove, false},   {15654, belowY, false},
    {15676, normalPositive, false}, {15680, normalPositive, false}, {15718, exterior, false},
    {16049, withLod, false},
    {57212, invertTags, true},      {57211, alphaTags, true},       {57221, randomTags, true},
    {57220, randomTags, true},      {16008, doublesAlpha, false},   {16233, volumeExterior, false},
    {16425, closingGroups, false},  {16026, colours, false},        {16028, colours, false},
    {16029, colours, false},        {16031, colours, false},        {15008, morphReferents, false},
};

}  // namespace tagcmds

const CommandRow* TagCommands(int& count) { return meshedit::rows(tagcmds::ROWS, count); }
