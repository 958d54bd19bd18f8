// The executor's cases that edit the points of a point cloud: deleting the selected points,
// thinning the cloud to a share of its points, inverting normals and coordinates, selecting the
// points by the direction of their normal, averaging the selected points along an axis or onto a
// fitted flat figure, and moving the part of a cloud inside or outside another object. The point
// selection is the editor's vertex selection (the vertices' second tag).
//
// Deleting and thinning compact the point array only: an object with faces would keep faces
// that name points that went, so such objects are refused.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "collision/bspvolumic.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/toolbarstate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "modelling/faceorder.h"
#include "modelling/shaping.h"
#include "pointcloud/averageplanes.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {
namespace cloudedit {

constexpr int KEY_LEFT_SHIFT = 329;

void nothingToDo() { POK_ERRORMESSAGE("There is nothing to do with your selection."); }
void busy() { EditorPOK_WAIT(); }
bool shiftHeld() { return TabKeys[KEY_LEFT_SHIFT] != 0; }

// The message conditions of the world and active-list patterns.
bool refusedList()
{
    if ((TOGGLE_ADDED && Scene.NbAddedObjects == 0) || (!TOGGLE_ADDED && Scene.NbWorldObjects == 0) ||
        TOGGLE_SELECTION) {
        nothingToDo();
        return true;
    }
    return false;
}

CObject3D* currentWorld()
{
    const int c = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED || c < 0 || c >= Scene.NbWorldObjects || c >= SCENE_OBJECTS) return nullptr;
    return Scene.WorldObjects[c];
}

// The world pattern: the message conditions, then the current world object (null: silent end).
CObject3D* worldCloud() { return refusedList() ? nullptr : currentWorld(); }

// The world-only pattern: refused with multi-selection or in added-object mode.
CObject3D* worldOnlyCloud()
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED) {
        nothingToDo();
        return nullptr;
    }
    return currentWorld();
}


// The points whose working tag is 1 kept, in their order; the new array is made before the old
// one goes. Nothing changes when no point is tagged.
void keepTagged(CObject3D* o)
{
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) n += o->Vertices[i].tag == 1;
    if (n == 0) return;
    CVertex* kept = new CVertex[(size_t)n];
    int k = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag == 1) kept[k++] = o->Vertices[i];
    delete[] o->Vertices;
    o->Vertices = kept;
    o->nVertices = n;
    o->Modified = 1;
}

// "Delete Selected" (16508): the unselected points kept; nothing when every point is selected.
void deleteSelected(int, int)
{
    if (TOGGLE_SELECTION || !Scene.VertexSelection) return;
    CObject3D* o = CurrentObject();
    if (!o || o->nVertices < 1) return;
    if (o->nFaces > 0) {
        nothingToDo();
        return;
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 ? 0 : 1;
    keepTagged(o);
    TooltipMessageEditor("DELETE VERTICES");
    Scene.VertexSelection = 0;
    if (SendMessage) SendMessage(1, 12, 40202, 1);
    SetEnablingStateToolBar();
}

// "Reduce 3/4" ... "Reduce 1/10" (16511 to 16513, 16522, 16545) and "Reduce 2K" (16722): evenly
// spaced points along the cloud's longest axis kept.
void reduce(int id, int)
{
    busy();
    if (TOGGLE_SELECTION) return;
    CObject3D* o = CurrentObject();
    if (!o) return;
    if (o->nFaces > 0) {
        nothingToDo();
        return;
    }
    const int n = o->nVertices;
    o->ReorderY();
    for (int i = 0; i < n; i++) o->Vertices[i].tag = 0;
    if (id == 16722) {
        const int most = SPLAT_COMMAND_POINTS - 1;
        const double step = (double)n / (double)most;
        for (int k = 0; k < most; k++) {
            const long long i = (long long)std::floor((double)k * step);
            if (i < n) o->Vertices[i].tag = 1;
        }
    } else {
        static const int IDS[5] = {16511, 16512, 16513, 16522, 16545};
        static const float FRACTION[5] = {0.75f, 0.5f, 0.333f, 0.2f, 0.1f};
        int level = 0;
        while (IDS[level] != id) level++;
        const int keep = (int)((float)n * FRACTION[level]);
        if (keep > 0) {
            const double step = (double)n / (double)keep;
            for (int k = 0; k < keep; k++) o->Vertices[(int)std::floor((double)k * step)].tag = 1;
        }
    }
    keepTagged(o);
    TooltipMessageEditor("REDUCE");
}

// "Invert Point Cloud Normals" (16523): the selected points' normals, or every point's.
void invertNormals(int, int)
{
    if (TOGGLE_ADDED || TOGGLE_SELECTION) return;
    CObject3D* o = currentWorld();
    if (!o) return;
    bool any = false;
    for (int i = 0; i < o->nVertices && !any; i++) any = o->Vertices[i].tag2 != 0;
    for (int i = 0; i < o->nVertices; i++)
        if (!any || o->Vertices[i].tag2) o->Vertices[i].Norm = vscale(o->Vertices[i].Norm, -1.0f);
    o->Modified = 1;
    TooltipMessageEditor("INVERT POINT CLOUD NORMALS");
}

// One component of every point's normal (16581, 16582) or position (16583 to 16585) negated.
void invertComponent(int id, int)
{
    busy();
    CObject3D* o = worldCloud();
    if (!o) return;
    static const char* const TIPS[5] = {"INV NORMS Y", "INV NORMS Z", "INV VERTICES X", "INV VERTICES Y",
                                        "INV VERTICES Z"};
    const int k = id - 16581;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        switch (k) {
        case 0: v.Norm.y = -v.Norm.y; break;
        case 1: v.Norm.z = -v.Norm.z; break;
        case 2: v.Stok.x = -v.Stok.x; break;
        case 3: v.Stok.y = -v.Stok.y; break;
        default: v.Stok.z = -v.Stok.z; break;
        }
    }
    o->Modified = 1;
    TooltipMessageEditor(TIPS[k]);
}

// "Replace Vertices Interior/Exterior" and their averaging forms (16629 to 16632): the current
// cloud's points against the previous world object.
void replaceVolume(int id, int)
{
    CObject3D* o = worldOnlyCloud();
    if (!o) return;
    const int p = Scene.PreviousWorldObject;
    if (p < 0 || p >= Scene.NbWorldObjects || p >= SCENE_OBJECTS || !Scene.WorldObjects[p]) return;
    CObject3D* volume = Scene.WorldObjects[p];
    if (volume == o) return;
    int mode = id == 16631 || id == 16632 ? 2 : 1;
    if (volume->Status != 0) mode = -mode;
    // The volume is only read: the working marks its test clears are given back (the undo
    // record holds the current object alone).
    std::vector<int> marks((size_t)volume->nFaces);
    for (int f = 0; f < volume->nFaces; f++) marks[f] = volume->Faces[f].tag;
    ReplaceVolum(o, volume, mode, id == 16630 || id == 16632 ? 1 : 0);
    for (int f = 0; f < volume->nFaces; f++) volume->Faces[f].tag = marks[f];
}

// The points selected by their normal's direction (16689 to 16695): a component above t or
// below -t (0.7, 0.9 with Shift), or vertical normals (|y| below 0.3, 0.1 with Shift).
void selectByNormal(int id, int)
{
    if (TOGGLE_SELECTION) {
        nothingToDo();
        return;
    }
    if (CObject3D* o = CurrentObject()) {
        const bool vertical = id == 16695;
        const float t = vertical ? (shiftHeld() ? 0.1f : 0.3f) : (shiftHeld() ? 0.9f : 0.7f);
        const int axis = vertical ? 1 : (id - 16689) % 3;
        const bool negative = id >= 16692 && id <= 16694;
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& n = o->Vertices[i].Norm;
            const float c = axis == 0 ? n.x : axis == 1 ? n.y : n.z;
            const bool hit = vertical ? std::fabs(c) < t : negative ? c < -t : c > t;
            if (hit) o->Vertices[i].tag2 = 1;
        }
        TooltipMessageEditor("SELECT NORMALS");
    }
    meshedit::vertexSelectionSwitch();
}

// "Average Vertices /X, /Y, /Z" (16696 to 16698): the selected points halfway to their mean.
void averageAxis(int id, int)
{
    CObject3D* o = worldOnlyCloud();
    if (!o || o->nVertices < 1) return;
    auto coordinate = [id](CVertex& v) -> float& { return id == 16696 ? v.Stok.x : id == 16697 ? v.Stok.y : v.Stok.z; };
    double sum = 0;
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) sum += coordinate(o->Vertices[i]), n++;
    if (n == 0) return;
    const float m = (float)(sum / n);
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) coordinate(o->Vertices[i]) = (coordinate(o->Vertices[i]) + m) * 0.5f;
    o->Modified = 1;
}

// "Average Vertices Planar Figure" (16737): the selected points moved onto the faces of a flat
// figure fitted to them, along each face's normal.
void averageFigure(int, int)
{
    CObject3D* o = worldOnlyCloud();
    if (!o) return;
    busy();
    CObject3D* F = PCPastaFigure(o, 6);
    if (!F) return;
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    M.Translation(o->Coo);
    const CMatrix Minv = M.Inverse4x4();
    o->Calculate();
    F->Calculate();
    for (int f = 0; f < F->nFaces; f++) {
        CFace* face = &F->Faces[f];
        const CVector n = face->NormCalc;
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag2) continue;
            CVector a = vsub(v.Calc, n), b = vadd(v.Calc, n);
            if (!F->IntersectFace(a, b, face)) continue;
            v.Calc = F->Rare->HitPoint;
            v.Stok = vmulPoint(v.Calc, Minv);
        }
    }
    ReleaseObject(F);
}

const CommandRow rows[] = {
    {16508, deleteSelected, false},  {16511, reduce, false},          {16512, reduce, false},
    {16513, reduce, false},          {16522, reduce, false},          {16545, reduce, false},
    {16722, reduce, false},          {16523, invertNormals, false},   {16581, invertComponent, false},
    {16582, invertComponent, false}, {16583, invertComponent, false}, {16584, invertComponent, false},
    {16585, invertComponent, false}, {16629, replaceVolume, false},   {16630, replaceVolume, false},
    {16631, replaceVolume, false},   {16632, replaceVolume, false},   {16689, selectByNormal, false},
    {16690, selectByNormal, false},  {16691, selectByNormal, false},  {16692, selectByNormal, false},
    {16693, selectByNormal, false},  {16694, selectByNormal, false},  {16695, selectByNormal, false},
    {16696, averageAxis, false},     {16697, averageAxis, false},     {16698, averageAxis, false},
    {16737, averageFigure, false},
};

}  // namespace cloudedit
}  // namespace

const CommandRow* CloudEditCommands(int& count)
{
    count = (int)(sizeof cloudedit::rows / sizeof cloudedit::rows[0]);
    return cloudedit::rows;
}
