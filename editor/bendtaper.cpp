#include "editor/bendtaper.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/toolbarstate.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/current.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

int BENDTAP = 0;

namespace {

constexpr int KEY_SPACE = 32, KEY_LSHIFT = 329, KEY_LCONTROL = 332;

int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void workingWeights(CObject3D* o) {
    const int s = sign(GEOMETRY_TAPING ? GEOMETRY_TAPING : GEOMETRY_BLENDING);
    if (BENDTAP < 0 || BENDTAP > 2) return;
    for (int v = 0; v < o->nVertices; v++) {
        const float u = (float)o->Vertices[v].group / 32000.0f;
        float w = u;
        if (BENDTAP == 1) w = s > 0 ? std::sqrt(std::max(u, 0.0f)) : u * u;
        else if (BENDTAP == 2) w = s > 0 ? std::sqrt(std::sqrt(std::max(u, 0.0f))) : u * u * u;
        o->Vertices[v].coef = w;
    }
}

// Every vertex from its rest position: the transform T in proportion to its weight. Weights that
// are all 0 (the vertices at one coordinate of the tool's axis) have no end that keeps its shape:
// nothing is deformed.
void deform(CObject3D* o, int tool, const CMatrix& T) {
    const bool selectedOnly = Scene.VertexSelection != 0;
    bool weighted = false;
    for (int v = 0; v < o->nVertices && !weighted; v++)
        weighted = (!selectedOnly || o->Vertices[v].tag2) && o->Vertices[v].group != 0;
    if (!weighted) return;
    o->Modified = 1;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        const CVector r = x.Stok2;
        if (selectedOnly && !x.tag2) {
            x.Stok = r;
            continue;
        }
        const float f = x.coef, g = tool > 0 ? 1 - f : f;
        x.Stok = vadd(vscale(vmulPoint(r, T), g), vscale(r, 1 - g));
    }
}

}  // namespace

void BlendingandTaping(int apply) {
    if (!GEOMETRY_TAPING && !GEOMETRY_BLENDING) return;
    ZOR& z = Scene;
    if (WhereIsItTheMouse() == 1) {
        if (TabKeys[KEY_SPACE]) {
            TabKeys[KEY_SPACE] = 0;
            GEOMETRY_TAPING = -GEOMETRY_TAPING;
            GEOMETRY_BLENDING = -GEOMETRY_BLENDING;
            Oldx = xMouse;
            Oldy = yMouse;
        }
        CObject3D* o = CurrentObject();
        if (o) workingWeights(o);
        if ((apply || Bouton[1]) && o) {
            const int W = Render.GetWidth(), H = Render.GetHeight();
            const float hw = (float)(W / 2 > 0 ? W / 2 : 1), hh = (float)(H / 2 > 0 ? H / 2 : 1);
            const float mx = (float)(xMouse - W / 2), my = (float)(yMouse - H / 2);
            const int taper = std::abs(GEOMETRY_TAPING), bend = std::abs(GEOMETRY_BLENDING);
            if (taper >= 1 && taper <= 3) {
                float a = TabKeys[KEY_LCONTROL] ? 1.0f : 5 * mx / hw;
                float b = TabKeys[KEY_LSHIFT] ? 1.0f : 5 * my / hh;
                a = std::max(a, SMALLF);
                b = std::max(b, SMALLF);
                CMatrix T;
                T.Id();
                if (taper == 1) T.Scaling(1, a, b);
                else if (taper == 2) T.Scaling(a, 1, b);
                else T.Scaling(a, b, 1);
                deform(o, GEOMETRY_TAPING, T);
            }
            if (bend >= 1 && bend <= 3) {
                const float k = GEOMETRY_BLENDING > 0 ? 1.0f : -1.0f;
                const float a = TabKeys[KEY_LCONTROL] ? 0.0f : 2 * k * mx / hw;
                const float b = TabKeys[KEY_LSHIFT] ? 0.0f : 2 * k * my / hh;
                CMatrix T;
                T.Id();
                if (TabKeys['X'] || TabKeys['x']) T.Rotation(bend == 1 ? a : 0, bend == 2 ? a : 0, bend == 3 ? a : 0);
                else if (bend == 1) T.Rotation(0, a, b);
                else if (bend == 2) T.Rotation(a, 0, b);
                else T.Rotation(a, b, 0);
                deform(o, GEOMETRY_BLENDING, T);
            }
        }
        if (Bouton[0]) {
            if ((xMouse != axMouse || yMouse != ayMouse) && !MAINSEL && !MOVING_SUBWINDOWS) {
                MegaBoutonGaucheReleased = -20;
                z.ViewAngleA += 4 * (xMouse - axMouse);
                z.ViewAngleB += 4 * (yMouse - ayMouse);
                if (PREVIOUS_CLICK > 0) PREVIOUS_CLICK--;
                POS_XDEPYDEP = 2;
            }
            axMouse = xMouse;
            ayMouse = yMouse;
        }
        activated = 0;
    }
    if (z.NbWorldObjects == 0 && z.NbAddedObjects == 0) {
        GEOMETRY_TAPING = GEOMETRY_BLENDING = 0;
        for (int id : {40240, 40241, 40242, 40234, 40236, 40239})
            if (SendMessage) SendMessage(1, 12, id, 1);
        SetEnablingStateToolBar();
    }
}
