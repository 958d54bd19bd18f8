// The executor's cases that point an object's axis at the previous object, twist objects or their
// selected vertices about an axis, give the selected objects one centre, and run the fixed
// random-alteration lines of the macro language.
#include "editor/commands.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/meshediting.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/relief.h"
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

// 16274 to 16280: one fixed line of the "ALTER" keyword each (16281 is not among them).
void alter(int id, int)
{
    static const char* const LINES[] = {"ALTER Y DIV",     "ALTER Y MUL",         "ALTER SCALE OBJECT",
                                        "ALTER SCALE DIV", "ALTER SCALE MUL",     "ALTER SCALEY OBJECT",
                                        "ALTER SCALEY DIV"};
    char line[64];
    std::snprintf(line, sizeof line, "%s", LINES[id - 16274]);
    script_command(line, &Scene);
}

const CommandRow ROWS[] = {
    {15317, point, false}, {15318, point, false}, {15319, point, false}, {15797, twist, false},
    {15798, twist, false}, {15799, twist, false}, {15800, twist, false}, {15801, twist, false},
    {15802, twist, false}, {15803, twist, false}, {15804, twist, false}, {15805, twist, false},
    {16003, sameCenter, false}, {16274, alter, false}, {16275, alter, false}, {16276, alter, false},
    {16277, alter, false}, {16278, alter, false}, {16279, alter, false}, {16280, alter, false},
};

}  // namespace orientationcmds

const CommandRow* OrientationCommands(int& count) { return meshedit::rows(orientationcmds::ROWS, count); }
