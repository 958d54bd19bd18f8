// The executor's cases that move an object's pivot to its lowest or highest point, bake its
// rotation or its whole placement into the vertices, clear rotations, put the selected vertices'
// centre onto the pivot (or the pivot onto them), and align the morph keys of the current world
// object on one vertex. "Bound Horizontal" and "Axis - Z" are the transform family's
// (editor/transformcommands.cpp).
#include "editor/commands.h"

#include "animation/bones/tree.h"
#include "animation/objecttags.h"
#include "animation/poses.h"
#include "animation/skinning.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/scriptcommand.h"
#include "editor/selectiontransforms.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>

namespace pivotcmds {

using namespace meshedit;

const char* const NO_VERTICES = "You can not apply such operation without select vertices.";

CTree* treeOf(bool added, int i)
{
    if (added || i < 0 || i >= Scene.NbWorldObjects || i >= SCENE_OBJECTS || !Scene.WorldTrees) return nullptr;
    CTree* t = Scene.WorldTrees[i];
    return t && t->Root ? t : nullptr;
}

// 15585, 15586: the pivot dropped to the lowest (largest y) or highest point; a world object's
// bone tree stays where it was in the scene.
void groundTop(int id, int)
{
    const bool ground = id == 15585;
    ADDSCRIPT(ground ? "GROUND" : "TOP");
    busy();
    const char* tip = ground ? "APPLY TO GROUND" : "APPLY TO TOP";
    auto apply = [ground](CObject3D* o) { ground ? ApplyToGround(o) : ApplyToTop(o); };
    if (TOGGLE_SELECTION) {
        tooltip(tip);
        eachSelected([&](int, CObject3D* o) {
            apply(o);
            resetobjecttags(o);
        });
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    tooltip(tip);
    const CVector p0 = o->Coo;
    apply(o);
    if (CTree* t = treeOf(TOGGLE_ADDED != 0, i)) ApplyTranslationTree(o, t, vsub(p0, o->Coo));
    resetobjecttags(o);
}

// 16484: the whole placement baked into the vertices; world objects with a bone tree are left as
// they are.
void applyToOrigin(int, int)
{
    busy();
    const bool added = TOGGLE_ADDED != 0;
    if (TOGGLE_SELECTION) {
        tooltip("APPLY TO ORIGIN");
        eachSelected([&](int i, CObject3D* o) {
            if (!treeOf(added, i)) BakePlacement(o);
        });
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    tooltip("APPLY TO ORIGIN");
    if (!treeOf(added, i)) BakePlacement(o);
}

void bakeRotation(CObject3D* o)
{
    BakeRotation(o);
    resetobjecttags(o);
}

// 16024: the rotation baked into the vertices; a world object with a bone tree and no morph key
// bakes its tree with it.
void applyRotation(int, int)
{
    ADDSCRIPT("APPLY ROTATION");
    busy();
    if (TOGGLE_SELECTION) {
        tooltip("APPLY ROTATION");
        eachSelected([](int, CObject3D* o) { bakeRotation(o); });
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    tooltip("APPLY ROTATION");
    CTree* t = treeOf(TOGGLE_ADDED != 0, i);
    if (t && o->nKeys <= 0) {
        ApplyTransformTree(o, t);
        resetobjecttags(o);
        return;
    }
    bakeRotation(o);
}

// 293: rotations cleared; without a current object the refusal, though nothing would change.
void resetRotation(int, int)
{
    if (TOGGLE_SELECTION) {
        eachSelected([](int, CObject3D* o) { o->Rot = vmake(0, 0, 0); });
        return;
    }
    CObject3D* o = current();
    if (!o) return nothing();
    o->Rot = vmake(0, 0, 0);
}

// 15116: the vertices moved so that the selected ones' centre lies on the pivot (the object moves
// in the scene); 15693: the pivot moved onto that centre (the object stays in place).
void recentre(int id, int)
{
    if (!Scene.VertexSelection) return message(NO_VERTICES);
    CObject3D* o = current();
    if (!o) return;
    CVector m = vmake(0, 0, 0);
    int n = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            vaccum(m, o->Vertices[v].Stok);
            n++;
        }
    if (!n) return message(NO_VERTICES);
    m = vscale(m, 1.0f / (float)n);
    if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) return;
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Stok, m);
    for (int k = 0; k < o->nKeys && k < 1024; k++)
        if (float* key = o->Keys[k])
            for (int v = 0; v < o->nVertices; v++) {
                float* r = key + 6 * (size_t)v;
                r[0] -= m.x, r[1] -= m.y, r[2] -= m.z;
            }
    o->Modified = 1;
    if (id == 15116) {
        ADDSCRIPT("RECENTERVERTICES");
        return;
    }
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    vaccum(o->Coo, vmulDir(m, R));
    ADDSCRIPT("RECENTERVERTICESCLOSE");
}

// 46103: the morph keys of the current world object aligned on their highest vertex of key 0 (the
// operation of the line "ALIGNGROUND", which the frame records).
void alignKeys(int, int)
{
    tooltip("ALIGN TO GROUND");
    CObject3D* o = CurrentWorld();
    if (!o || o->nKeys <= 0 || !o->Keys[0]) return nothing();
    char line[] = "ALIGNGROUND";
    script_command(line, &Scene);
}

const CommandRow ROWS[] = {
    {15585, groundTop, false},     {15586, groundTop, false},     {16484, applyToOrigin, false},
    {16024, applyRotation, false}, {293, resetRotation, false},   {15116, recentre, false},
    {15693, recentre, false},      {46103, alignKeys, false},
};

}  // namespace pivotcmds

const CommandRow* PivotCommands(int& count) { return meshedit::rows(pivotcmds::ROWS, count); }
