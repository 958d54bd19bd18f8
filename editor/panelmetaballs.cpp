// "Metaballs Generation": balls and tubes, the scaling of all balls, the three surface parameters
// (by hand or derived from selected vertices), compilation and the approximation by metaballs.
#include "editor/panels.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "procedural/metaapprox.h"
#include "procedural/metaballs.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const METABALLS_PANEL = "Metaballs Generation";
constexpr uint32_t NOT_PLAYING = 0xfffeffffu;  // every bit but PANEL_ALWAYS
// Values of Status that tell the balls adding to the surface from those digging into it. scaleAll
// picks its objects by them, and equi measures from adding balls alone.
constexpr int ADDING_BALL = 666, DIGGING_BALL = 667;

// A world link a -> b (a tube) is recorded.
bool linked(int a, int b) {
    // The search goes one way: it finds b among the children of a, not a among those of b, so the
    // tube deletion asks for both orders. A matching parent record without b does not end the
    // search, since another may follow.
    ZOR& z = Scene;
    for (int r = 0; r < z.NbLinks; r++) {
        const LinkRecord& l = z.Links[r];
        if (l.Parent != a || l.WorldLink == 0) continue;
        for (int k = 0; k < l.NbChildren; k++)
            if (l.Children[k] == b) return true;
    }
    return false;
}

float distance(const CVector& a, const CVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The selected object of the current kind, null when none.
CObject3D* selectedObject() {
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return s >= 0 && s < z.NbAddedObjects ? z.AddedObjects[s] : nullptr;
    return s >= 0 && s < z.NbWorldObjects ? z.WorldObjects[s] : nullptr;
}

void fit(int axis) {
    CObject3D* o = selectedObject();
    // The count n, not these start limits, tells whether a vertex was selected. A null object
    // skips the loop and ends in the same message. The limits assume coordinates between -10000
    // and 10000.
    float lo = 10000.0f, hi = -10000.0f;
    int n = 0;
    for (int i = 0; o && i < o->nVertices; i++)
        if (o->Vertices[i].tag) {
            const float v = (&o->Vertices[i].Stok.x)[axis];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            n++;
        }
    if (n == 0) {
        DEFER_INFOS("You can not apply such operation without select vertices.");
        return;
    }
    CALC_METABALLS = 1;
    // The extent of the selected vertices sets the division: an extent of 2 gives 1.5 * 10.050251
    // = 15.07, cut to 15. Extents below about 0.6 give 1, and from about 5.48 on the result stays
    // at 50.
    METABALLS_PERCENT = std::clamp((int)((hi - lo - 0.5f) * 10.050251f), 1, 50);
    if (WItem* div = PanelRow(METABALLS_PANEL, 6)) div->value = METABALLS_PERCENT;
}

void equi() {
    ZOR& z = Scene;
    if (TOGGLE_ADDED) DEFER_INFOS("Toggle Added mode not allowed.");
    const int s = z.CurrentWorldObject;
    if (s < 0 || s >= z.NbWorldObjects || !z.WorldObjects[s] || !z.VertexSelection) return;
    if (METABALLS.Object.nFaces <= 0) return;
    CObject3D* o = z.WorldObjects[s];
    // Calc has to be brought up to date before it is read below as the point P.
    o->Calculate();
    int last = -1;
    // The loop keeps overwriting last, so with vertices 3 and 8 selected the measurement starts
    // from 8.
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag) last = i;
    // Without a selected vertex there is no point to measure from.
    if (last < 0) {
        DEFER_INFOS("You can not apply such operation without select vertices.");
        return;
    }
    CVector P = o->Vertices[last].Calc;
    float d0 = 100000.0f;
    for (int i = 0; i < METABALLS.Object.nVertices; i++) {
        d0 = std::min(d0, distance(METABALLS.Object.Vertices[i].Stok, P));
    }
    float v = 1000000.0f;
    bool taken = false;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* b = z.WorldObjects[i];
        if (!b || b->Status != ADDING_BALL) continue;
        const float d = distance(b->Coo, P);
        if (d < v) {
            const float r = b->CalculateRadius();
            // A ball without a radius gives the bare distance, which avoids a division by zero.
            v = r > 0.0f ? d / r : d;
            taken = true;
        }
    }
    if (!taken) {
        DEFER_INFOS("You can not apply such operation only with a metaball.");
        return;
    }
    // The farther P lies from the ball and from the surface, the smaller the value: v = 1.5 and d0
    // = 0.25 give 70 / 1.75 = 40. The slider is set as well so that it shows the new number.
    METABALLS_POTENTIEL = (int)(70.0f / (v + d0));
    CALC_METABALLS = 1;
    if (WItem* val = PanelRow(METABALLS_PANEL, 7)) val->value = METABALLS_POTENTIEL;
}

void scaleAll(int kind, float k) {
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        CObject3D* o = Scene.WorldObjects[i];
        if (o && o->Status == kind) {
            ScaleObj(o, k);
            o->Modified = 1;
        }
    }
    CALC_METABALLS = 1;
}

}  // namespace

void BuildMetaballsPanel(WPanel* p) {
    // Every row is numbered by its position, and the code is that number times 256 plus the part:
    // "Fit X" in row 9 sends 2305. Inserting or moving a row therefore shifts the codes in
    // command_metaballs and the slider rows 6, 7 and 11.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "Create metaballs", {}, PANEL_SECTION},
        {PROP_2BUTTONS, "Add;Sub", {"addm.png", "subm.png"}, NOT_PLAYING},
        {PROP_3BUTTONS, "Tube Add;Tube Sub;Tube del", {}, NOT_PLAYING},
        {PROP_CSTEXT, "Compilation", {}, PANEL_VOID},
        {PROP_BUTTON, "Compile the metaballs", {}, NOT_PLAYING},
        {PROP_CSTEXT, "Parameters", {}, PANEL_VOID},
        {PROP_SLIDER, "Div", {}, PANEL_VOID, -1, METABALLS_PERCENT, 0, 50},
        {PROP_SLIDER, "Val", {}, PANEL_VOID, -1, METABALLS_POTENTIEL, 0, 50},
        {PROP_BUTTON, "Approximate with metaballs", {}, NOT_PLAYING},
        {PROP_3BUTTONS, "Fit X;Fit Y;Fit Z", {}, NOT_PLAYING},
        {PROP_BUTTON, "Equi", {}, NOT_PLAYING},
        {PROP_SLIDER, "Iter", {}, PANEL_VOID, -1, METABALLS_ITER, 0, 20},
        {PROP_3BUTTONS, "Scale All x2;Scale All x1.5;Scale All /2", {}, NOT_PLAYING},
        {PROP_3BUTTONS, "Dig All x2;Dig All x1.5;Dig All /2", {}, NOT_PLAYING},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

void ManagePanelMetaballs() {
    const struct {
        int code;
        int* global;
    } sliders[] = {{11, &METABALLS_ITER}, {6, &METABALLS_PERCENT}, {7, &METABALLS_POTENTIEL}};
    // A slider the user moved is taken; otherwise it shows the global, which scenes, tabs and
    // Fit and Equi set too.
    for (const auto& s : sliders) {
        WItem* it = PanelRow(METABALLS_PANEL, s.code);
        if (!it) continue;
        // The surface is recalculated just for a real change, so a refresh with idle sliders costs
        // nothing. Clearing changed afterwards keeps one move from overriding a value that Fit or
        // Equi sets later.
        if (it->changed && it->value != *s.global) {
            *s.global = it->value;
            CALC_METABALLS = 1;
        }
        it->changed = 0;
        it->value = *s.global;
    }
}

void command_metaballs(unsigned code) {
    if (!Bouton[0]) return;
    ZOR& z = Scene;
    switch (code) {
    case 257:
    case 258:
        if (SendMessage) SendMessage(0, 666, code == 257 ? 345 : 459, 0);
        break;
    case 513:
    case 514:
    case 515: {
        const int a = z.CurrentWorldObject, b = z.PreviousWorldObject;
        // A tube needs two different world objects, the current one and the one selected before
        // it. Otherwise the click is used up without effect.
        if (TOGGLE_ADDED || a < 0 || b < 0 || a >= z.NbWorldObjects || b >= z.NbWorldObjects || a == b) break;
        if (code == 515) {
            // A tube is a link either way; each call takes one, and a record of a without b must
            // not keep the loop going.
            for (int guard = 0; guard < 1024 && linked(a, b); guard++) z.unlinkWorld(a, b);
            for (int guard = 0; guard < 1024 && linked(b, a); guard++) z.unlinkWorld(b, a);
        } else {
            // Both kinds of tube are the same link; the sign of the last argument separates adding
            // (1) from subtracting (-1).
            z.setlink(a, b, CVector{0, 0, 0}, code == 513 ? 1.0f : -1.0f);
        }
        CALC_METABALLS = 1;
        break;
    }
    case 1024:
        command_act = 5;
        break;
    case 1536:
        // This is the "Div" slider, 6 * 256. It returns with the button still down, and
        // ManagePanelMetaballs takes over the value.
        CALC_METABALLS = 1;
        return;
    case 2048:
        command_act = 10;
        return;
    case 2305:
    case 2306:
    case 2307:
        fit((int)code - 2305);
        break;
    case 2560:
        equi();
        break;
    case 3073:
    case 3074:
    case 3075:
        scaleAll(ADDING_BALL, code == 3073 ? 2.0f : code == 3074 ? 1.5f : 0.5f);
        return;
    case 3329:
    case 3330:
    case 3331:
        scaleAll(DIGGING_BALL, code == 3329 ? 2.0f : code == 3330 ? 1.5f : 0.5f);
        return;
    default:
        return;
    }
    // Cases that break arrive here and use up the click, so they act once per press; those that
    // return leave the button state alone.
    Bouton[0] = 0;
}
