// The stepped and direct transform keywords (editor/transformkeywords.h).
#include "editor/transformkeywords.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "core/str.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/keywordline.h"
#include "editor/macrolog.h"
#include "editor/selectiontransforms.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/quadreplace.h"
#include "modelling/vertexmoves.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace transformrows {

using namespace keywords;

struct Axis {
    CVector d;  // the unit direction
    float s;    // +1 for odd keys, -1 for even ones
};

// The key's bits carry the answer: the pair it belongs to gives the axis and the low bit the sign,
// so key 4 gives (1, 0, 0) with -1 and key 1 gives (0, 0, 1) with +1. There is no range check
// here, so callers reject keys outside 0 to 5 first.
Axis axisOf(int key)
{
    const CVector d = key >= 4 ? vmake(1, 0, 0) : key >= 2 ? vmake(0, 1, 0) : vmake(0, 0, 1);
    return {d, (key & 1) ? 1.0f : -1.0f};
}

bool bigStep(const KeywordLine& line) { return line.is(1, "SPACE") || line.is(1, "++"); }

// Each selected object made current in turn for f; the current index put back.
template <class F>
void eachSelectedCurrent(F f)
{
    ZOR& z = scene();
    // The callbacks take their target from the scene's current index and not from an argument,
    // hence the index is moved for each one and must be restored afterwards.
    const int kept = z.CurrentWorldObject;
    eachSelected([&](int i, CObject3D*) {
        z.CurrentWorldObject = i;
        f();
    });
    z.CurrentWorldObject = kept;
}

// Averages the stored positions of the vertices tagged in tag2. False means that none is tagged or
// that the mean is not finite; c has been overwritten by then, so use it only after true.
bool selectedCentroid(const CObject3D* o, CVector& c)
{
    c = vmake(0, 0, 0);
    int n = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            vaccum(c, o->Vertices[v].Stok);
            n++;
        }
    if (!n) return false;
    c = vscale(c, 1.0f / (float)n);
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

// ------------------------------------------------------------------ the keywords of the chain
bool scaleStep(const KeywordLine& line)
{
    const int key = StepKey(line[0]);
    // "++" counts twice, as the big step and as positions only, while "SPACE" gives the big step
    // alone. So "SPOSX SPACE RETURN" and "SPOSX ++" ask for the same thing, and "SPOSX RETURN" is
    // the small step on positions only.
    const bool positionsOnly = line.is(1, "RETURN") || line.is(2, "RETURN") || line.is(1, "++");
    SPOSNEGXYZ(&scene(), key, bigStep(line), positionsOnly);
    return true;
}

// "ROT X n" and "SCALE MUL f" replay the fixed turns and scales of the commands that record them,
// so that a selection turns about its common centre and scales with its positions, as it did.
bool rot(const KeywordLine& line)
{
    // Room for two full words, the space between them and the terminator.
    char key[MACRO_WORD_SIZE * 2 + 2];
    std::snprintf(key, sizeof key, "%s %s", line[0], line[1]);
    const int index = script_getIdstr(key);
    const float n = (float)line.integer(2, 0);
    // Another second word is a line the interpreter does not take (it would do nothing).
    if (index < 42 || index > 44) return false;
    // The index picks the one component that receives n: 43 with n = 90 turns by (0, 90, 0).
    FixedTurnSelection(vmake(index == 42 ? n : 0, index == 43 ? n : 0, index == 44 ? n : 0));
    return true;
}

bool scale(const KeywordLine& line)
{
    float f = 0;
    // "SCALE MUL f" only: another line (a factor of 0 would flatten the objects for good, so a
    // line without a number too) is one the interpreter does not take.
    if (!line.is(1, "MUL") || !line.read(2, f)) return false;
    FixedScaleSelection(f);
    return true;
}

// FLIP X|Y|Z [ORIGIN]: the menu's flip of the current object, or in multi-selection of each
// selected object in turn (only the first letter of the axis word counts).
bool flip(const KeywordLine& line)
{
    const char c = line[1][0];
    const int k = c == 'X' ? 0 : c == 'Y' ? 1 : c == 'Z' ? 2 : -1;
    // A missing or unknown axis word and the two excluded modes still answer true, so the line
    // counts as handled though nothing is flipped.
    if (k < 0 || TOGGLE_AMPOULES || TOGGLE_TREEEDIT) return true;
    const bool origin = std::strcmp(line[2], "ORIGIN") == 0;
    if (!TOGGLE_SELECTION) {
        FlipCurrentObject(k, origin);
        return true;
    }
    ZOR& z = scene();
    const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects, current = z.CurrentWorldObject;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) {
            z.CurrentWorldObject = i;
            FlipCurrentObject(k, origin);
        }
    z.CurrentWorldObject = current;
    return true;
}

bool placement(const KeywordLine& line, bool angles)
{
    // In multi-selection o stays null, which makes MOVETO and EULERS do nothing there.
    CObject3D* o = TOGGLE_SELECTION ? nullptr : current();
    if (!o) return true;
    const CVector v = vmake(line.real(1, 0), line.real(2, 0), line.real(3, 0));
    (angles ? o->Rot : o->Coo) = v;
    o->Modified = 1;
    return true;
}

bool moveTo(const KeywordLine& line) { return placement(line, false); }
bool eulers(const KeywordLine& line) { return placement(line, true); }

bool boundCentre(const KeywordLine&)
{
    // The box starts inside out, so that the first vertex sets both corners.
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    bool any = false;
    eachSelected([&](int, CObject3D* o) {
        o->Calculate();
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Calc;
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
            any = true;
        }
    });
    const CVector c = vscale(vadd(lo, hi), 0.5f);
    // Without the test on any, an empty selection would pass as a box centred on the origin,
    // because the two starting corners average to 0, and objects without vertices would be moved
    // there.
    if (!any || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return true;
    // A second pass is needed because c is known only once every object has been measured. Taking
    // Calc as the new stored position bakes the old placement into the vertices, so Rot can be
    // cleared. With a box from 2 to 6 on x, c is 4 and a vertex at 6 is stored as 2. All the
    // objects end up with the same Coo.
    eachSelected([&](int, CObject3D* o) {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Calc, c);
        o->Coo = c;
        o->Rot = vmake(0, 0, 0);
        o->Modified = 1;
    });
    return true;
}

// ALIGNX ... ALIGNMZ: the axis from the last letter, the maxima for the "M" forms.
bool align(const KeywordLine& line)
{
    const char* w = line[0];
    // The sixth letter is the axis itself in ALIGNX and an M in ALIGNMX; the last letter minus 'X'
    // then gives 0, 1 or 2, used below to index x, y and z as consecutive floats.
    const bool maxima = w[5] == 'M';
    const int axis = w[std::strlen(w) - 1] - 'X';
    ZOR& z = scene();
    int n = 0;
    CObject3D** l = list(false, n);
    const int ia = z.CurrentWorldObject, ib = z.PreviousWorldObject;
    if (TOGGLE_SELECTION || ia < 0 || ia >= n || ib < 0 || ib >= n || !l[ia] || !l[ib]) return true;
    CObject3D* a = l[ia];
    CObject3D* b = l[ib];
    a->Modified = b->Modified = 1;
    auto extreme = [&](const CObject3D* o) {
        float e = maxima ? -10000.0f : 10000.0f;
        for (int v = 0; v < o->nVertices; v++) {
            const float c = (&o->Vertices[v].Stok.x)[axis];
            e = maxima ? std::fmax(e, c) : std::fmin(e, c);
        }
        return e;
    };
    // Compares extreme plus Coo on both sides; Rot plays no part. If a has minimum -1 at Coo 5 and
    // b has minimum -2 at Coo 3, the shift is 1 + 2 = 3, and b's minimum goes from 1 to 4, equal
    // to a's. Only b's vertices move, not its Coo.
    const float shift = extreme(a) - extreme(b) + ((&a->Coo.x)[axis] - (&b->Coo.x)[axis]);
    if (!std::isfinite(shift)) return true;
    for (int v = 0; v < b->nVertices; v++) (&b->Vertices[v].Stok.x)[axis] += shift;
    return true;
}

// A key holds six floats per vertex, the position in the first three, so 6 * v + 1 is a height.
// Key 0 is the reference and is never changed.
bool alignGround(const KeywordLine&)
{
    CObject3D* o = currentWorld();
    if (!o || o->nKeys <= 0 || !o->Keys[0]) return true;
    const float* k0 = o->Keys[0];
    int top = -1;
    float y = -10000000.0f;
    for (int v = 0; v < o->nVertices; v++)
        if (k0[6 * (size_t)v + 1] > y) {
            y = k0[6 * (size_t)v + 1];
            top = v;
        }
    if (top < 0) return true;
    const size_t t = 6 * (size_t)top;
    for (int k = 1; k < o->nKeys && k < 1024; k++) {
        float* key = o->Keys[k];
        if (!key) continue;
        // Taken before the loop, since the loop also moves vertex top, from which the offset is
        // measured. If that vertex is at (0, 2, 0) in key 0 and (1, 5, 0) in this key, the whole
        // key moves by (-1, -3, 0).
        const float dx = k0[t] - key[t], dy = k0[t + 1] - key[t + 1], dz = k0[t + 2] - key[t + 2];
        for (int v = 0; v < o->nVertices; v++) {
            float* r = key + 6 * (size_t)v;
            r[0] += dx, r[1] += dy, r[2] += dz;
        }
    }
    // The vertices hold their own copy of the positions, so the selected key is copied back to
    // make them follow the shift.
    const int ks = o->Rare->KeySelected;
    if (ks >= 0 && ks < o->nKeys && o->Keys[ks])
        for (int v = 0; v < o->nVertices; v++) {
            const float* r = o->Keys[ks] + 6 * (size_t)v;
            o->Vertices[v].Stok = vmake(r[0], r[1], r[2]);
        }
    o->Modified = 1;
    return true;
}

bool orientationVertical(const KeywordLine&)
{
    if (scene().FaceSelectionMode)
        if (CObject3D* o = current()) OrientationVertical(o);
    return true;
}

// scaleStep and align each serve several rows and read the keyword again to tell them apart, so a
// new spelling for either must suit StepKey or the letter positions that align looks at.
const KeywordRow ROWS[] = {
    {{"SPOSX"}, scaleStep},
    {{"SNEGX"}, scaleStep},
    {{"SPOSY"}, scaleStep},
    {{"SNEGY"}, scaleStep},
    {{"SPOSZ"}, scaleStep},
    {{"SNEGZ"}, scaleStep},
    {{"ROT"}, rot},
    {{"SCALE"}, scale},
    {{"FLIP"}, flip},
    {{"MOVETO"}, moveTo},
    {{"EULERS"}, eulers},
    {{"BOUNDCENTERSIMILI"}, boundCentre},
    {{"ALIGNX"}, align},
    {{"ALIGNY"}, align},
    {{"ALIGNZ"}, align},
    {{"ALIGNMX"}, align},
    {{"ALIGNMY"}, align},
    {{"ALIGNMZ"}, align},
    {{"ALIGNGROUND"}, alignGround},
    {{"ORIENTATION", "VERTICAL"}, orientationVertical},
};

}  // namespace transformrows

int StepKey(const char* keyword)
{
    using namespace transformrows;
    using namespace keywords;
    // The position in this array is the key number, and axisOf depends on the order: pairs Z, Y, X
    // with the POS form on the odd index. The first letter is skipped unchecked, so TPOSX, RPOSX
    // and SPOSX all give 5.
    static const char* const KEYS[6] = {"NEGZ", "POSZ", "NEGY", "POSY", "NEGX", "POSX"};
    const size_t n = keyword ? std::strlen(keyword) : 0;
    if (n != 5) return -1;
    for (int k = 0; k < 6; k++)
        if (std::strcmp(keyword + 1, KEYS[k]) == 0) return k;
    return -1;
}

bool TransformKeywords(const char* const* words, int count)
{
    return RunKeywordRows(transformrows::ROWS, words, count);
}

void TranslateStep(int key, const KeywordLine& line)
{
    using namespace transformrows;
    using namespace keywords;
    // The three step functions hand StepToolAction separate ranges, 0 to 5 here, 6 to 11 for
    // rotation and 12 to 17 for scaling. When it answers true the step ends there.
    if (key < 0 || key > 5 || StepToolAction(5 - key)) return;
    const Axis a = axisOf(key);
    // Key 5 gives -0.05 on x, or -1 for the big step.
    const CVector v = vscale(a.d, bigStep(line) ? -a.s : -0.05f * a.s);
    ZOR& z = scene();
    if (z.VertexSelection) {
        CObject3D* o = current();
        if (!o) return;
        CMatrix R;
        R.Id();
        R.RotationDegre(o->Rot);
        // The step is along the world axes but the vertices are stored in the object's own, so it
        // goes through the inverse of the object's rotation.
        const CVector local = vmulDir(v, R.Inverse4x4());
        if (line.is(1, "CTRL") || line.is(2, "CTRL"))
            MoveVerticesN(o, local);
        else
            script_MoveVertices(o, local);
        return;
    }
    if (TOGGLE_SELECTION) {
        eachSelectedCurrent([&] { script_MoveSelectedWO(&z, v.x, v.y, v.z); });
        return;
    }
    script_MoveSelectedWO(&z, v.x, v.y, v.z);
}

void RotateStep(int key, const KeywordLine& line)
{
    using namespace transformrows;
    using namespace keywords;
    if (key < 0 || key > 5 || StepToolAction(11 - key)) return;
    const Axis a = axisOf(key);
    const float A = bigStep(line) ? 10.0f : 1.0f;
    ZOR& z = scene();
    if (z.VertexSelection) {
        CObject3D* o = current();
        CVector c;
        if (!o || !selectedCentroid(o, c)) return;
        CMatrix M;
        M.Id();
        // The order matters: the centroid goes to the origin, the turn is made, then it goes back,
        // so the selected vertices turn in place. The angle is converted from degrees to radians.
        M.Translation(vscale(c, -1));
        M.RotationAngleVecteur(a.d, A * a.s * 0.017453292f);
        M.Translation(c);
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) o->Vertices[v].Stok = vmulPoint(o->Vertices[v].Stok, M);
        return;
    }
    // As the turn commands: nothing in light editing; the selection about its common centre.
    if (!TOGGLE_AMPOULES) FixedTurnSelection(vscale(a.d, -A * a.s));
}

void SPOSNEGXYZ(ZOR* z, int key, bool big, bool positionsOnly)
{
    using namespace transformrows;
    using namespace keywords;
    if (!z || key < 0 || key > 5 || StepToolAction(17 - key)) return;
    const Axis a = axisOf(key);
    // The sign is kept here, where the translate step reverses it: key 5 gives +0.1 on x, or +1
    // for the big step.
    const float d = big ? a.s : 0.1f * a.s;
    const CVector step = vscale(a.d, d);
    if (z->VertexSelection) {
        if (CObject3D* o = current()) script_ScaleVertices(o, a.d, d);
        return;
    }
    if (TOGGLE_SELECTION) {
        // The mean of the object positions and the largest absolute coordinate per axis are
        // gathered over the whole selection before anything is scaled, so each object is given the
        // same figures. Objects at x 2 and 6 give c.x = 4.
        CVector c = vmake(0, 0, 0), e = vmake(0, 0, 0);
        int n = 0;
        eachSelected([&](int, CObject3D* o) {
            vaccum(c, o->Coo);
            n++;
            for (int v = 0; v < o->nVertices; v++) {
                const CVector& p = o->Vertices[v].Stok;
                e.Init(std::fmax(e.x, std::fabs(p.x)), std::fmax(e.y, std::fabs(p.y)), std::fmax(e.z, std::fabs(p.z)));
            }
        });
        if (!n) return;
        c = vscale(c, 1.0f / (float)n);
        // The current index is set in scene() while the call receives z, so z has to be that same
        // scene. positionsOnly has an effect in this branch alone.
        eachSelectedCurrent([&] { script_ScaleSelectedWOmulti(z, step.x, step.y, step.z, e.x, e.y, e.z, c, positionsOnly); });
        return;
    }
    script_ScaleSelectedWO(z, step.x, step.y, step.z);
}
