// The executor's cases that mirror the current object about its local origin or in its own frame,
// turn the selected objects by a random amount about y, and split a splat object by the scale of
// its splats. The fixed rotations, scales and the box-face flips are the transform family's
// (editor/transformcommands.cpp).
#include "editor/commands.h"

#include "animation/bones/tree.h"
#include "animation/skinning.h"
#include "core/framestate.h"
#include "editor/dialogbridges.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/transforms.h"
#include "pointcloud/splatops.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>

namespace symmetrycmds {

using namespace meshedit;

CVector axisFactors(int k)
{
    CVector s = vmake(1, 1, 1);
    (&s.x)[k] = -1;
    return s;
}

CTree* treeOf(int i)
{
    if (TOGGLE_ADDED || i < 0 || i >= Scene.NbWorldObjects || i >= SCENE_OBJECTS || !Scene.WorldTrees) return nullptr;
    CTree* t = Scene.WorldTrees[i];
    return t && t->Root ? t : nullptr;
}

// 16266 to 16268: the current object mirrored about its local origin, whatever Shift says; a world
// object with a bone tree mirrored with its tree.
void basicFlip(int id, int)
{
    if (TOGGLE_SELECTION || Scene.VertexSelection) return nothing();
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    const CVector s = axisFactors(id - 16266);
    if (CTree* t = treeOf(i)) return ApplyScalingTreeMulM(o, t, s);
    ScaleSelectedWOraw(s.x, s.y, s.z);
}

// 16664 to 16669: mirrored in the object's own rotated frame ("Symetry" with its position too,
// "Symetry Basic" without); in multi-selection each selected object in turn, the current index
// kept.
void symmetry(int id, int)
{
    const bool basic = id >= 16667;
    const CVector s = axisFactors((id - 16664) % 3);
    const int m = basic ? 0 : 1;
    if (!TOGGLE_SELECTION) {
        if (current()) ScaleSelectedWOaC(s.x, s.y, s.z, m);
        return;
    }
    const int kept = Scene.CurrentWorldObject;
    eachSelected([&](int k, CObject3D* o) {
        Scene.CurrentWorldObject = k;
        ScaleSelectedWOaC(s.x, s.y, s.z, m);
        o->Modified = 1;
    });
    Scene.CurrentWorldObject = kept;
}

// 15838: every selected object turned about y by an amount between half the chosen angle and the
// angle.
void randomTurn(int, int)
{
    if (!TOGGLE_SELECTION) return nothing();
    const float c = askValue("Choose Rotation !", ScaleC);
    if (!(c > 0)) return;
    busy();
    eachSelected([c](int, CObject3D* o) {
        o->Rot.y += (1.0f + (float)(std::rand() % 1000) * 0.001f) * (c * 0.5f);
        o->Modified = 1;
    });
    meshedit::tooltip("ROTATION RANDOM");
}

// 16745, 16748, 16749: the current splat object cut in four by the scale of its splats.
void splitScale(int id, int)
{
    const float t1 = id == 16745 ? 0.04f : id == 16748 ? 0.1f : 0.2f;
    const float t2 = id == 16745 ? 0.1f : id == 16748 ? 0.3f : 0.37f;
    ZOR& z = Scene;
    if (z.NbAddedObjects <= 0 || TOGGLE_SELECTION || (!TOGGLE_ADDED && z.NbWorldObjects <= 0)) return nothing();
    const int c = z.CurrentWorldObject;
    if (!TOGGLE_ADDED || c < 0 || c >= z.NbAddedObjects || !z.AddedObjects[c]) return;
    busy();
    int a = -1, b = -1, d = -1;
    SplitScale(c, a, b, d, t1, t2);
    meshedit::tooltip("SPLIT QUARTER SCALE");
}

const CommandRow ROWS[] = {
    {16266, basicFlip, false}, {16267, basicFlip, false}, {16268, basicFlip, false},
    {16664, symmetry, false},  {16665, symmetry, false},  {16666, symmetry, false},
    {16667, symmetry, false},  {16668, symmetry, false},  {16669, symmetry, false},
    {15838, randomTurn, false}, {16745, splitScale, false}, {16748, splitScale, false},
    {16749, splitScale, false},
};

}  // namespace symmetrycmds

const CommandRow* SymmetryCommands(int& count) { return meshedit::rows(symmetrycmds::ROWS, count); }
