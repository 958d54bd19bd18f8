// The executor's cases that point an object's axis at the previous object, twist objects or their
// selected vertices about an axis, give the selected objects one centre, run the fixed
// random-alteration lines of the macro language, sort the current object's faces outward from its
// selected ones, turn it from a fitted plane, the vertical, the view or its projection, and
// re-express objects along their principal axes.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/meshediting.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/faceorder.h"
#include "modelling/quadreplace.h"
#include "modelling/relief.h"
#include "modelling/reorientation.h"
#include "pointcloud/orientation.h"
#include "scene/placement.h"
#include "scene/zor.h"

#include <cstdio>

namespace orientationcmds {

using namespace meshedit;

// 15317 to 15319: the current object's x, y or z axis turned toward the previous object.
void point(int id, int)
{
    int n = 0;
    CObject3D** l = list(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    if (c < 0 || c >= n || p < 0 || p >= n || c == p || !l[c] || !l[p]) return nothing();
    CVector d = vsub(l[p]->Coo, l[c]->Coo);
    // Two objects at one place give no direction; a zero vector would put NaNs in the rotation.
    if (vdot(d, d) <= 0) return nothing();
    d.Normalise();
    CMatrix M;
    M.Id();
    const CVector origin = vmake(0, 0, 0);
    if (id == 15317) M.Orientation_x(origin, d);
    else if (id == 15318) M.Orientation_y(origin, d);
    else M.Orientation_z(origin, d);
    ConvertMatrixToEulers(M, l[c]);
}

struct TwistRow {
    int id;
    float a, b;
    CVector axis;
};
// The "+-25" rows turn by 20 at both ends.
const TwistRow TWISTS[] = {
    {15797, 90, 0, {1, 0, 0}},  {15798, 90, 0, {0, 1, 0}},  {15799, 90, 0, {0, 0, 1}},
    {15800, 45, 0, {1, 0, 0}},  {15801, 45, 0, {0, 1, 0}},  {15802, 45, 0, {0, 0, 1}},
    {15803, 20, 20, {1, 0, 0}}, {15804, 20, 20, {0, 1, 0}}, {15805, 20, 20, {0, 0, 1}},
};

// 15797 to 15805: every selected object twisted in multi-selection (the last one left current),
// else the selected vertices in vertex-selection mode, else the current object.
void twist(int id, int)
{
    const TwistRow& t = TWISTS[id - 15797];
    if (TOGGLE_SELECTION) {
        eachSelected([&](int i, CObject3D* o) {
            Scene.CurrentWorldObject = i;
            Twist(t.a, t.b, t.axis);
            o->Modified = 1;
        });
    } else if (Scene.VertexSelection) {
        TwistSel(t.a, t.b, t.axis);
    } else {
        Twist(t.a, t.b, t.axis);
    }
}

// 16003: the selected objects given their mean centre.
void sameCenter(int, int)
{
    if (!TOGGLE_SELECTION) return nothing();
    tooltip("CENTER SIMILI");
    CenterGroupObjects();
}

// 16270 to 16281: one fixed line of the "ALTER" keyword each.
void alter(int id, int)
{
    static const char* const LINES[] = {"ALTER XYZ OBJECT", "ALTER XYZ DIV",      "ALTER XYZ MUL",
                                        "ALTER Y OBJECT",   "ALTER Y DIV",        "ALTER Y MUL",
                                        "ALTER SCALE OBJECT", "ALTER SCALE DIV",  "ALTER SCALE MUL",
                                        "ALTER SCALEY OBJECT", "ALTER SCALEY DIV", "ALTER SCALEY MUL"};
    char line[64];
    std::snprintf(line, sizeof line, "%s", LINES[id - 16270]);
    script_command(line, &Scene);
}

// The mean of the centres of the object's selected faces; false without one.
bool selectedCentre(const CObject3D* o, CVector& c)
{
    c = vmake(0, 0, 0);
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        if (!F.tag2) continue;
        const CVector m = vscale(vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok), 1.0f / 3.0f);
        vaccum(c, m);
        n++;
    }
    if (n) c = vscale(c, 1.0f / (float)n);
    return n > 0;
}

// 16245 to 16247: the faces sorted outward from the selected ones; the level-of-detail mesh of an
// added object sorted from its face nearest to their centre.
void seededSort(int id, int)
{
    if (TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return;
    void (*sort)(CObject3D*) = id == 16245 ? SortByDepth : id == 16246 ? SortByDepthAlea : SortByCloseClose;
    CVector c;
    if (!selectedCentre(o, c)) return message("You must select Faces before...");
    if (CObject3D* L = o->Lod; L && L->nFaces > 0) {
        int best = -1;
        float d = 1000000.0f;
        for (int f = 0; f < L->nFaces; f++) {
            L->Faces[f].tag2 = 0;
            const CFace& F = L->Faces[f];
            const CVector m = vscale(vadd(vadd(L->Vertices[F.v0].Stok, L->Vertices[F.v1].Stok), L->Vertices[F.v2].Stok), 1.0f / 3.0f);
            const CVector e = vsub(m, c);
            if (vdot(e, e) < d) {
                d = vdot(e, e);
                best = f;
            }
        }
        if (best >= 0) {
            L->Faces[best].tag2 = 1;
            sort(L);
        }
    }
    sort(o);
    tooltip(id == 16245 ? "SORTING FACES" : id == 16246 ? "SORTING FACES ALEA" : "SORTING FACES RECURS");
}

// 16241, 16363, 16505, 16506: the current object turned from its fitted plane, the vertical of its
// groups, the view or its least overlapping projection.
void orientation(int id, int)
{
    if (TOGGLE_SELECTION) return nothing();
    CObject3D* o = current();
    if (!o) return;
    switch (id) {
    case 16241:
        OrientationPlane(o);
        tooltip("APPLY INVERSE ORIENTATION");
        break;
    case 16363:
        OrientationVertical(o);
        tooltip("INSIDE VERTICAL ORIENTATION");
        break;
    case 16505:
        OrientationView(o, vsub(Target, Camera));
        tooltip("APPLY MAPPING ORIENTATION");
        break;
    default:
        OrientationProj(o);
        tooltip("APPLY MAPPING ORIENTATION");
        break;
    }
    o->Modified = 1;
}

// 15769: the current object, or every selected one, re-expressed along its principal axes.
void reorient(int, int)
{
    eachTarget([](int, CObject3D* o) { OrientationHighVertical(o); });
    tooltip("RE-ORIENTATION");
}

const CommandRow ROWS[] = {
    {15317, point, false}, {15318, point, false}, {15319, point, false}, {15797, twist, false},
    {15798, twist, false}, {15799, twist, false}, {15800, twist, false}, {15801, twist, false},
    {15802, twist, false}, {15803, twist, false}, {15804, twist, false}, {15805, twist, false},
    {16003, sameCenter, false}, {16270, alter, false}, {16271, alter, false}, {16272, alter, false},
    {16273, alter, false}, {16274, alter, false}, {16275, alter, false}, {16276, alter, false},
    {16277, alter, false}, {16278, alter, false}, {16279, alter, false}, {16280, alter, false},
    {16281, alter, false}, {16245, seededSort, false}, {16246, seededSort, false}, {16247, seededSort, false},
    {16241, orientation, false}, {16363, orientation, false}, {16505, orientation, false},
    {16506, orientation, false}, {15769, reorient, false},
};

}  // namespace orientationcmds

const CommandRow* OrientationCommands(int& count) { return meshedit::rows(orientationcmds::ROWS, count); }
