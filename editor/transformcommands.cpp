// The transform commands: the step moves, turns and scales along one world axis, the fixed
// rotations, scales, flips and the inside-out turn, the pivot centring, the baking of placements,
// the scene's centring and the alignment of two objects (CommandRow families of the executor).
#include "editor/commands.h"

#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "animation/objecttags.h"
#include "animation/skinning.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macrolog.h"
#include "editor/undo.h"
#include "editor/interactions.h"
#include "editor/pathkeys.h"
#include "editor/quickedit.h"
#include "editor/selectiontransforms.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/current.h"
#include "modelling/groups.h"
#include "modelling/physicmoves.h"
#include "modelling/shaping.h"
#include "modelling/transforms.h"
#include "modelling/vertexmoves.h"
#include "platform/shell/mouse.h"
#include "render/3d_api_base.h"
#include "scene/placement.h"
#include "scene/scaling.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// These index TabKeys, as do the plain characters: 32 is the code of the space character, just as
// held('v') passes the code of its letter.
constexpr int KEY_SPACE = 32, KEY_SHIFT = 329, KEY_CONTROL = 332, KEY_OPTION = 335;

bool held(int key) { return TabKeys[key] != 0; }

// The text is cut to the size of tooltipmsgstr, and WAIT_TOOLTIP is set again on each call, so a
// second tooltip replaces the first and restarts its wait.
void tooltip(const char* text)
{
    std::snprintf(tooltipmsgstr, sizeof tooltipmsgstr, "%s", text);
    WAIT_TOOLTIP = 50.0f;
}

void message(const char* text)
{
    std::snprintf(str_Attention, sizeof str_Attention, "%s", text);
    DialogInfos(str_Attention);
}

// The count is capped at SCENE_OBJECTS whatever the scene's counter says. Entries of the list may
// be null, so callers test each pointer.
CObject3D** activeList(int& count)
{
    count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    return TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
}

// Calls f(index, object) on every selected object of the active list, in index order.
template <class F>
void forSelected(F f)
{
    // The list and its count are read once, before the first call, so f must not add or remove
    // objects or change TOGGLE_ADDED. WorldObjectSelected serves both lists: the same flag index
    // means a world or an added object depending on that toggle.
    int n = 0;
    CObject3D** list = activeList(n);
    for (int i = 0; i < n; i++)
        if (WorldObjectSelected[i] && list[i]) f(i, list[i]);
}

// Each selected object of the active list made current in turn for f; the index restored.
template <class F>
void eachSelectedMadeCurrent(F f)
{
    // The functions called by f take their object from Scene.CurrentWorldObject instead of a
    // parameter, hence the index moved for each object and put back at the end.
    const int kept = Scene.CurrentWorldObject;
    forSelected([&](int i, CObject3D*) {
        Scene.CurrentWorldObject = i;
        f(i);
    });
    Scene.CurrentWorldObject = kept;
}

// Null covers an index out of range (-1 included), a scene without trees and a tree without a
// Root, so callers need a single test before they take the tree path. The index is one of the
// world list, so callers check TOGGLE_ADDED first.
CTree* worldTree(int i)
{
    if (i < 0 || i >= Scene.NbWorldObjects || i >= SCENE_OBJECTS || !Scene.WorldTrees) return nullptr;
    CTree* t = Scene.WorldTrees[i];
    return t && t->Root ? t : nullptr;
}

int nodeCount(int i)
{
    return i >= 0 && i < Scene.NbWorldObjects && i < SCENE_OBJECTS && Scene.NbNodes ? Scene.NbNodes[i] : 0;
}

// Guards the steps that write positions: one NaN or infinite component in an offset would spread
// to each vertex or object it is added to.
bool finite(CVector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ------------------------------------------------------------------ step commands
struct Step {
    int e;        // 5 for the chain's first ID down to 0
    CVector axis; // the unit world axis
    float s;      // +1 odd e, -1 even e
    char kind;    // 'x', 'y', 'z'
};

// Decodes a command ID by its place in the chain, so the order of the six IDs matters and their
// values don't. For 40047 in MOVES, k = 2 gives e = 3: the y axis, and s = +1 as 3 is odd. The
// pairs run +x, -x, +y, -y, +z, -z.
Step stepOf(int id, const int (&chain)[6])
{
    Step st{0, vmake(0, 0, 0), 1, 'x'};
    for (int k = 0; k < 6; k++)
        if (chain[k] == id) st.e = 5 - k;
    st.s = (st.e & 1) ? 1.0f : -1.0f;
    if (st.e >= 4) {
        st.axis = vmake(1, 0, 0);
        st.kind = 'x';
    } else if (st.e >= 2) {
        st.axis = vmake(0, 1, 0);
        st.kind = 'y';
    } else {
        st.axis = vmake(0, 0, 1);
        st.kind = 'z';
    }
    return st;
}

const int MOVES[6] = {40045, 40051, 40047, 40048, 40049, 40050};
const int TURNS[6] = {40062, 40063, 40064, 40065, 40066, 40067};
const int SCALES[6] = {40075, 40076, 40077, 40078, 40079, 40080};

void updateVirtual(int i)
{
    if (TOGGLE_ADDED) UpdateVirtualObjects(&Scene, i);
}

// The step is the axis times a negative factor, so s = +1 moves by -0.05, by -1 with Space and by
// -4 with Option, which wins over Space.
void moveObjects(CVector a, float s)
{
    const float k = held(KEY_OPTION) ? -4 * s : held(KEY_SPACE) ? -s : -0.05f * s;
    if (TOGGLE_SELECTION) {
        // MoveSelectedWO acts on the current object, so each selected one is made current in turn,
        // and its virtual objects are refreshed before the next takes its place.
        eachSelectedMadeCurrent([&](int i) {
            MoveSelectedWO(a.x * k, a.y * k, a.z * k);
            updateVirtual(i);
        });
        return;
    }
    // Shift without Control takes its own step, 0.1 or 1 with Space, through MoveSelectedADDPhi.
    // It applies to added objects alone and is not reached in multi-selection, which has returned
    // above.
    if (held(KEY_SHIFT) && !held(KEY_CONTROL) && TOGGLE_ADDED) {
        const float kk = held(KEY_SPACE) ? -s : -0.1f * s;
        MoveSelectedADDPhi(a.x * kk, a.y * kk, a.z * kk);
    } else {
        MoveSelectedWO(a.x * k, a.y * k, a.z * k);
    }
    updateVirtual(Scene.CurrentWorldObject);
}

void moveVertices(CObject3D* o, CVector a, const Step& st)
{
    const float k = held(KEY_SPACE) ? -st.s : -0.05f * st.s;
    // Option hands over the step along the plain axis, without the Shift halving or the turn into
    // the object's frame done below.
    if (held(KEY_OPTION)) {
        MoveVerticesN(o, vscale(st.axis, k));
        return;
    }
    // The offset is in world axes while Stok holds local positions, so it goes through the inverse
    // of the object's rotation; without that a turned object's vertices would slide along its own
    // axes. vmulDir is used because an offset is a direction, and Shift first halves it, 0.05 to
    // 0.025.
    CVector d = vscale(a, k);
    if (held(KEY_SHIFT)) d = vscale(d, 0.5f);
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot);
    CMatrix inv;
    inv.Inverse4x4(R);
    MoveVertices(o, vmulDir(d, inv));
}

void move(int id, int)
{
    const Step st = stepOf(id, MOVES);
    if (FLAG_NEWOBJECT == 1) FLAG_NEWOBJECT = 666;
    const bool noding = NodingSelected() != 0;
    CVector a = st.axis;
    if (held(KEY_OPTION) && !noding && Scene.VertexSelection) {
        if (st.kind == 'x') a.Base(NORMALEXTRUDE, 0);
        else if (st.kind == 'y') a = NORMALEXTRUDE;
        else a.Base(NORMALEXTRUDE, 1);
        a.Normalise();
    } else if (held('v') || held('V')) {
        // With V held the steps follow the view: z along the horizontal direction from camera to
        // target, x at right angles to it, y still straight up. Looking along +z gives t = (0, 0,
        // 1) and x = (1, 0, 0), the world axes themselves; looking along +x gives x = (0, 0, -1).
        CVector t = vmake(Target.x - Camera.x, 0, Target.z - Camera.z);
        t.Normalise();
        a = st.kind == 'x' ? vmake(t.z, 0, -t.x) : st.kind == 'y' ? vmake(0, 1, 0) : t;
    }
    // The first taker wins: the noding selection, then a tool that accepts the step through
    // StepToolAction, then the vertices, then the objects. 5 - e is the place in the chain again,
    // so moves send 0 to 5, turns 6 to 11 and scales 12 to 17; the three ranges must not overlap.
    if (noding) {
        const float k = held(KEY_SPACE) ? -st.s : -0.05f * st.s;
        MoveNoding(a.x * k, a.y * k, a.z * k);
    } else if (!StepToolAction(5 - st.e)) {
        if (Scene.VertexSelection) {
            if (CObject3D* o = CurrentObject())
                if (finite(a)) moveVertices(o, a, st);
        } else if (finite(a)) {
            moveObjects(a, st.s);
        }
    }
    // Reached on each path, also when no branch moved anything.
    SetCamera();
    SetFocus();
}

// The selected vertices turned about their mean by one or ten degrees (Shift: the current morph
// key takes the new positions, or without keys the ring of unselected neighbours turns half).
void turnVertices(CObject3D* o, CVector a, float s)
{
    o->Modified = 1;
    CVector c = vmake(0, 0, 0);
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) {
            vaccum(c, o->Vertices[i].Stok);
            n++;
        }
    // An empty selection is given a NaN mean on purpose: the one test below then refuses both that
    // case and vertices whose coordinates are already bad, before any vertex is written.
    c = n ? vscale(c, 1.0f / (float)n) : vmake(NAN, NAN, NAN);
    if (!finite(c)) {
        message("Nan found in vertices, can not proceed. Clean the mesh.");
        return;
    }
    // The constants are 10 degrees and 1 degree in radians, since RotationAngleVecteur is given
    // radians here, unlike the degree-based object turns in turn().
    const float angle = s * (held(KEY_SPACE) ? 0.17453292f : 0.017453292f);
    // Carries the mean to the origin, turns about the axis there and carries it back. In another
    // order the vertices would orbit the object's origin instead of their own mean.
    auto about = [&](float radians) {
        CMatrix m;
        m.Id();
        m.Translation(vscale(c, -1));
        m.RotationAngleVecteur(a, radians);
        m.Translation(c);
        return m;
    };
    const CMatrix M1 = about(angle), M2 = about(angle * 0.5f);
    // Marks the unselected vertices that share a face with at least one selected vertex. A
    // triangle with one selected corner marks its other two.
    std::vector<char> ring((size_t)o->nVertices, 0);
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const int v[3] = {face.v0, face.v1, face.v2};
        bool any = false;
        for (int k : v) any = any || o->Vertices[k].tag2;
        if (any)
            for (int k : v)
                if (!o->Vertices[k].tag2) ring[(size_t)k] = 1;
    }
    // The vertices must turn before the keys are handled, because the Shift case copies these new
    // positions into the current key.
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, M1);
    const bool shift = held(KEY_SHIFT);
    // Without Shift the selected vertices turn in each key, from that key's own positions. With
    // Shift the current key alone changes and takes the positions of all vertices, selected or
    // not. A key holds six floats a vertex, of which the first three are the position and the
    // others are left as they are.
    if (o->nKeys) {
        const int current = o->Rare->KeySelected;
        for (int k = 0; k < o->nKeys && k < 1024; k++) {
            float* key = o->Keys[k];
            if (!key || (shift && k != current)) continue;
            for (int i = 0; i < o->nVertices; i++) {
                float* r = key + 6 * (size_t)i;
                CVector p = vmake(r[0], r[1], r[2]);
                if (shift)
                    p = o->Vertices[i].Stok;
                else if (o->Vertices[i].tag2)
                    p = vmulPoint(p, M1);
                else
                    continue;
                r[0] = p.x, r[1] = p.y, r[2] = p.z;
            }
        }
    } else if (shift) {
        // The ring turns by half the angle, 0.5 degree for a 1 degree step, which softens the join
        // between the turned part and the rest.
        for (int i = 0; i < o->nVertices; i++)
            if (ring[(size_t)i]) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, M2);
    }
    // tag2 is the vertex selection this function reads, so it is saved and put back around
    // CalculateNormals and the next step turns the same vertices.
    std::vector<int> tags((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) tags[(size_t)i] = o->Vertices[i].tag2;
    o->CalculateNormals(-1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = tags[(size_t)i];
}

void turn(int id, int)
{
    const Step st = stepOf(id, TURNS);
    if (FLAG_NEWOBJECT == 1) FLAG_NEWOBJECT = 666;
    const CVector a = st.axis;
    const float t = held(KEY_SPACE) ? 10.0f : 1.0f;
    // Same order of takers as in move(), but each one returns. The angle handed on is in degrees
    // and negated: 40062 has s = +1 on x, so it turns by -1, or by -10 with Space.
    if (NodingSelected()) {
        const CVector r = vscale(a, -(t * st.s));
        RotateNoding(r.x, r.y, r.z);
        return;
    }
    if (StepToolAction(11 - st.e)) return;
    if (Scene.VertexSelection) {
        if (CObject3D* o = CurrentObject()) turnVertices(o, a, st.s);
        return;
    }
    if (TOGGLE_AMPOULES) return;
    const CVector r = vscale(a, -(t * st.s));
    // With Option the selected objects are turned one at a time, each as the current object;
    // without it RotSelectedWOs gets the whole selection in one call.
    if (TOGGLE_SELECTION && held(KEY_OPTION)) {
        eachSelectedMadeCurrent([&](int i) {
            RotSelectedWO(r.x, r.y, r.z);
            updateVirtual(i);
        });
    } else if (TOGGLE_SELECTION) {
        RotSelectedWOs(r.x, r.y, r.z);
    } else {
        RotSelectedWO(r.x, r.y, r.z);
        updateVirtual(Scene.CurrentWorldObject);
    }
}

void scale(int id, int)
{
    const Step st = stepOf(id, SCALES);
    const CVector a = st.axis;
    if (NodingSelected()) {
        // Only the component of the step's axis is non-zero, so 40075 passes (0.1, 0, 0), or (1,
        // 0, 0) with Space.
        const float k = held(KEY_SPACE) ? st.s : 0.1f * st.s;
        ScaleNoding(a.x * k, a.y * k, a.z * k);
        return;
    }
    if (StepToolAction(17 - st.e)) return;
    if (Scene.VertexSelection) {
        const float f = held(KEY_SPACE) ? st.s : held(KEY_SHIFT) ? 0.05f * st.s : 0.1f * st.s;
        if (CObject3D* o = CurrentObject()) script_ScaleVertices(o, a, f);
        return;
    }
    const float k = held(KEY_SPACE) ? st.s : 0.1f * st.s;
    if (TOGGLE_SELECTION) {
        // A first pass gathers what the whole selection shares: the mean of the objects' positions
        // and, per axis, the largest distance of a vertex from its object's origin. Positions 0
        // and 10 on x give a centre of 5; vertices from -3 to 2 give e.x = 3. It must finish
        // before the first object is scaled, as scaling would change the values being measured.
        CVector centre = vmake(0, 0, 0), e = vmake(0, 0, 0);
        int n = 0;
        forSelected([&](int, CObject3D* o) {
            vaccum(centre, o->Coo);
            n++;
            for (int v = 0; v < o->nVertices; v++) {
                const CVector& p = o->Vertices[v].Stok;
                e.Init(std::fmax(e.x, std::fabs(p.x)), std::fmax(e.y, std::fabs(p.y)), std::fmax(e.z, std::fabs(p.z)));
            }
        });
        // Nothing selected would divide by zero in the mean below.
        if (!n) return;
        centre = vscale(centre, 1.0f / (float)n);
        if (!finite(centre)) return;
        eachSelectedMadeCurrent([&](int) { ScaleSelectedWOmultiXYZ(a.x * k, a.y * k, a.z * k, e.x, e.y, e.z, centre); });
        return;
    }
    if (TOGGLE_AMPOULES || Scene.CurrentWorldObject < 0) return;
    const int i = Scene.CurrentWorldObject;
    CObject3D* o = CurrentObject();
    // Option comes before Shift. The Jacobi scale needs a world object with Status below 666, no
    // nodes and no tree; any other object takes the plain scale even with Shift held.
    if (held(KEY_OPTION)) {
        ScaleKeepingInsideObjects(a.x * k, a.y * k, a.z * k, TabKeys[KEY_SHIFT]);
    } else if (held(KEY_SHIFT) && !TOGGLE_ADDED && o && o->Status < 666 && nodeCount(i) == 0 && !worldTree(i)) {
        ScaleSelectedWOJacobi(a.x * k, a.y * k, a.z * k);
    } else {
        ScaleSelectedWO(a.x * k, a.y * k, a.z * k);
    }
}

// ------------------------------------------------------------------ fixed transforms
struct FixedTurn {
    int id;
    CVector angles;
};
// Angles in degrees. A new fixed turn needs a row here and one in TRANSFORM_ROWS: with the second
// alone, fixedTurn finds no match and does nothing.
const FixedTurn FIXED_TURNS[] = {
    {40024, {90, 0, 0}},   {40020, {0, 90, 0}},   {40022, {0, 0, 90}},   {40195, {-90, 0, 0}}, {40196, {0, -90, 0}},
    {40197, {0, 0, -90}},  {40112, {45, 0, 0}},   {40092, {0, 45, 0}},   {40093, {0, 0, 45}},  {40198, {-45, 0, 0}},
    {40199, {0, -45, 0}},  {40200, {0, 0, -45}},  {40026, {0, 180, 0}},  {16067, {180, 0, 0}}, {16068, {0, 0, 180}},
};

void fixedTurn(int id, int)
{
    for (const FixedTurn& t : FIXED_TURNS)
        if (t.id == id) FixedTurnSelection(t.angles);
}

struct FixedScale {
    int id;
    CVector f;
    bool option;     // Option keeps the inner groups' proportions
    bool positions;  // in multi-selection the positions follow (unless Shift is held)
};
// Rows whose positions follow have the same factor on the three axes, because FixedScaleSelection
// scales positions by the x factor alone. A row such as 16065, which halves only the height,
// therefore keeps positions false.
const FixedScale FIXED_SCALES[] = {
    {40038, {2, 2, 2}, true, true},          {661, {0.5f, 0.5f, 0.5f}, true, true},
    {40168, {0.75f, 0.75f, 0.75f}, true, true}, {40123, {0.1f, 0.1f, 0.1f}, true, true},
    {40124, {0.01f, 0.01f, 0.01f}, false, true}, {40125, {100, 100, 100}, false, true},
    {16725, {0.9f, 0.9f, 0.9f}, true, true},  {16000, {1.5f, 1.5f, 1.5f}, true, true},
    {16065, {1, 0.5f, 1}, true, false},       {16086, {0.5f, 1, 0.5f}, true, false},
    {16282, {0.75f, 1, 0.75f}, true, false},  {16085, {1.5f, 1, 1.5f}, true, false},
    {16084, {2, 1, 2}, true, false},
};

void fixedScale(int id, int)
{
    const FixedScale* fs = nullptr;
    for (const FixedScale& s : FIXED_SCALES)
        if (s.id == id) fs = &s;
    if (!fs) return;
    // Option has an effect only on a single object and only in rows that allow it; otherwise the
    // key is ignored and the normal scale runs.
    if (!TOGGLE_SELECTION && fs->option && held(KEY_OPTION))
        ScaleKeepingInsideObjects(fs->f.x, fs->f.y, fs->f.z, TabKeys[KEY_SHIFT]);
    else
        FixedScaleSelection(fs->f, fs->positions);
}

// Flip /x (246), /y (247) and /z (248): a mirror about the box face on the side of the vertices'
// mean (with Shift about the object's origin).
void flip(int id, int)
{
    if (TOGGLE_SELECTION || Scene.VertexSelection) {
        message("There is nothing to do with your selection.");
        return;
    }
    // The ID gives the axis directly: 246 is 0 for x, 247 is 1 for y, 248 is 2 for z, so the three
    // IDs must stay consecutive.
    FlipCurrentObject(id - 246, held(KEY_SHIFT));
}

}  // namespace

void FlipCurrentObject(int k, bool aboutOrigin)
{
    CObject3D* o = CurrentObject();
    if (!o || k < 0 || k > 2) return;
    // Indexing from s.x relies on x, y and z lying one after the other in CVector, here and for
    // the box and vertex coordinates below.
    CVector s = vmake(1, 1, 1);
    (&s.x)[k] = -1;
    // A world object with a tree is mirrored together with it, and aboutOrigin plays no part on
    // this path.
    if (!TOGGLE_ADDED)
        if (CTree* t = worldTree(Scene.CurrentWorldObject)) {
            ApplyScalingTreeMulM(o, t, s);
            return;
        }
    // The mirror of the current object alone, whatever the selection mode.
    const int selection = TOGGLE_SELECTION;
    // Each way out below must put the saved mode back, or the user would silently lose the
    // multi-selection.
    TOGGLE_SELECTION = 0;
    if (aboutOrigin) {
        ScaleSelectedWOraw(s.x, s.y, s.z);
        TOGGLE_SELECTION = selection;
        return;
    }
    const CVector c = o->Center();
    CVector lo, hi;
    Box(o, lo, hi);
    const float mid = ((&lo.x)[k] + (&hi.x)[k]) * 0.5f;
    // The mean is compared with the box middle to find the heavier side; a tie takes the low face.
    // A box from 1 to 5 with its mean at 2 has its middle at 3, so the plane is 1.
    const float plane = mid >= (&c.x)[k] ? (&lo.x)[k] : (&hi.x)[k];
    if (std::isfinite(plane)) {
        // The raw scale mirrors about the local origin, so the plane is first brought to 0 and
        // then put back. With the plane at 1, a vertex at 4 goes to 3, then -3, then -2, the same
        // distance on the other side.
        for (int v = 0; v < o->nVertices; v++) (&o->Vertices[v].Stok.x)[k] -= plane;
        ScaleSelectedWOraw(s.x, s.y, s.z);
        for (int v = 0; v < o->nVertices; v++) (&o->Vertices[v].Stok.x)[k] += plane;
    }
    TOGGLE_SELECTION = selection;
}

namespace {

void radialScale(int, int)
{
    if (CurrentObject()) RadialScaleSelectedWO(0.5f, 0.5f, 0.5f);
}

void insideOut(int, int)
{
    ChangeCursor(1);
    tooltip("INVERT ORIENTATION");
    if (TOGGLE_SELECTION) {
        // The selection is inverted object by object and marked Modified here; a single object
        // goes through InvSelectedWO instead.
        forSelected([](int, CObject3D* o) {
            o->InverseOrientation();
            o->Modified = 1;
        });
        return;
    }
    if (CurrentObject()) InvSelectedWO();
}

// ------------------------------------------------------------------ centring and baking
void bakeRotation(CObject3D* o)
{
    // The rotation moves into the geometry and Rot becomes zero, while Coo is untouched. Local
    // axes then match the world's, which is what lets the centring code add a local centre
    // straight to Coo.
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    CMatrix R = M;
    o->Apply(M, R);
    o->Rot.Init(0, 0, 0);
}

// The centre of the box of the local positions of the vertices that pass keep.
template <class F>
CVector boxCentre(const CObject3D* o, F keep)
{
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    bool any = false;
    for (int v = 0; v < o->nVertices; v++) {
        if (!keep(v)) continue;
        any = true;
        const CVector& p = o->Vertices[v].Stok;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    // Kept vertices from 2 to 6 on an axis give 4. When keep passes none the result is the origin,
    // so the caller's shift moves nothing.
    return any ? vscale(vadd(lo, hi), 0.5f) : vmake(0, 0, 0);
}

// Half of a pivot move: the caller must add the same c to Coo, otherwise the object jumps by -c on
// screen.
void shiftVertices(CObject3D* o, CVector c)
{
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Stok, c);
}

// 486 "Bound" (box centre), 16017 "Bound Horizontal" (the box centre at height 0: the pivot never
// moves vertically) and 40089 "Center" (mean of the vertices).
void centrePivot(int id, int)
{
    const bool flat = id == 16017;
    const bool bound = id == 486 || flat;
    ChangeCursor(1);
    // The log's length before this command's line is kept so that a refusal further down can cut
    // the line off again.
    const size_t lineAt = (size_t)ScriptEdit_Log.count;
    ADDSCRIPT(bound ? "BOUNDING CENTER" : "CENTER");
    const char* tip = bound ? "BOUND CENTER" : "CENTER";
    // centre measures and recentre moves the vertices by the same rule, so the two must be changed
    // together. The measure has to come first, since after recentring the centre is no longer the
    // offset that Coo needs.
    auto centre = [bound, flat](CObject3D* o) { return flat ? BoundingCenterH(o) : bound ? o->BoundingCenter() : o->Center(); };
    auto recentre = [bound, flat](CObject3D* o) {
        if (flat) BoundingCenteredH(o);
        else if (bound) o->BoundingCentered();
        else o->Centered();
    };
    if (TOGGLE_SELECTION) {
        tooltip(tip);
        forSelected([&](int, CObject3D* o) {
            bakeRotation(o);
            const CVector c = centre(o);
            // An object whose centre is not finite keeps its pivot, though its rotation has been
            // baked by then; the others in the selection are still processed.
            if (!finite(c)) return;
            recentre(o);
            vaccum(o->Coo, c);
            resetobjecttags(o);
        });
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    const int i = Scene.CurrentWorldObject;
    // The pivot's position before any change. p0 - Coo, used below, is then the opposite of the
    // pivot's whole move and is applied to the tree or nodes to offset it.
    const CVector p0 = o->Coo;
    CTree* tree = TOGGLE_ADDED ? nullptr : worldTree(i);
    int n = 0;
    for (int v = 0; v < o->nVertices; v++) n += o->Vertices[v].tag2 != 0;
    // In vertex mode no selected vertex has no mean: the command is refused and leaves no trace.
    if (Scene.VertexSelection && !bound && !n) {
        // The line written at the top is removed and the running undo record dropped, so a refused
        // command shows neither in the log nor in the undo history.
        if ((size_t)ScriptEdit_Log.count > lineAt) ScriptEdit_Log.count = (int)lineAt;
        DropRunningUndoRecord();
        message("You can not apply such operation without select vertices.");
        return;
    }
    tooltip(tip);
    if (Scene.VertexSelection) {
        bakeRotation(o);
        CVector c = vmake(0, 0, 0);
        if (bound) {
            c = boxCentre(o, [o](int v) { return o->Vertices[v].tag2 != 0; });
            if (flat) c.y = 0;
        } else {
            for (int v = 0; v < o->nVertices; v++)
                if (o->Vertices[v].tag2) vaccum(c, o->Vertices[v].Stok);
            // n cannot be zero here: the mean with no selected vertex was refused above.
            c = vscale(c, 1.0f / (float)n);
        }
        // With a bad centre the pivot stays where it is instead of spreading NaN to the vertices
        // and Coo.
        if (!finite(c)) c = vmake(0, 0, 0);
        shiftVertices(o, c);
        o->Modified = 1;
        vaccum(o->Coo, c);
        if (bound && tree && !flat) ApplyTranslationTree(o, tree, vsub(p0, o->Coo));
    } else if (bound && Scene.FaceSelectionMode) {
        // tag serves as a scratch mark for the corners of the selected faces and must be cleared
        // first, or old marks would widen the box. With no face selected the centre is the origin
        // and only the rotation is baked.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag2) {
                o->Vertices[o->Faces[f].v0].tag = 1;
                o->Vertices[o->Faces[f].v1].tag = 1;
                o->Vertices[o->Faces[f].v2].tag = 1;
            }
        bakeRotation(o);
        CVector c = boxCentre(o, [o](int v) { return o->Vertices[v].tag != 0; });
        if (flat) c.y = 0;
        shiftVertices(o, c);
        o->Modified = 1;
        vaccum(o->Coo, c);
    } else if (tree) {
        // ApplyTransformTree takes the place of bakeRotation for an object with a tree, and the
        // centre is measured after it. The last call moves the tree back by as much as Coo has
        // moved since p0.
        ApplyTransformTree(o, tree);
        const CVector c = centre(o);
        vaccum(o->Coo, c);
        recentre(o);
        ApplyTranslationTree(o, tree, vsub(p0, o->Coo));
    } else if (!TOGGLE_ADDED && nodeCount(i) > 0) {
        // The same sequence for an object with nodes but no usable tree, through the noding
        // functions.
        ApplyTransformNoding(i);
        const CVector c = centre(o);
        vaccum(o->Coo, c);
        recentre(o);
        ApplyTranslationNoding(i, vsub(p0, o->Coo));
    } else {
        bakeRotation(o);
        const CVector c = centre(o);
        recentre(o);
        vaccum(o->Coo, c);
    }
    resetobjecttags(o);
}

void bakePlacement(CObject3D* o)
{
    // An object with keys keeps its pivot: Coo is zero while Set runs, so only the rotation goes
    // into the vertices. Without keys Set writes the position too, and the pivot then moves to the
    // vertices' mean; a mean at (5, 0, 0) becomes the new Coo and the vertices are centred around
    // it.
    if (o->nKeys) {
        const CVector p = o->Coo;
        o->Coo.Init(0, 0, 0);
        o->Set();
        o->Coo = p;
    } else {
        o->Set();
        o->Coo = o->Center();
        o->Centered();
    }
    // Set has already put the rotation into the geometry, so leaving Rot as it was would turn the
    // object twice.
    o->Rot.Init(0, 0, 0);
    resetobjecttags(o);
}

// The frame records its line "APPLY": one line a command.
void apply(int, int)
{
    ChangeCursor(1);
    if (TOGGLE_SELECTION) {
        tooltip("APPLY");
        forSelected([](int, CObject3D* o) { bakePlacement(o); });
        return;
    }
    if (CObject3D* o = CurrentObject()) {
        tooltip("APPLY");
        bakePlacement(o);
    }
}

void centreScene(int, int)
{
    ChangeCursor(1);
    ZOR& z = Scene;
    CVector lo = vmake(1000000, 1000000, 1000000), hi = vmake(-1000000, -1000000, -1000000);
    bool any = false;
    // The world positions are only measured: the objects' own calculated ones would be stale once
    // their positions move.
    auto widen = [&](CObject3D** list, int n) {
        for (int i = 0; i < n && i < SCENE_OBJECTS; i++) {
            CObject3D* o = list[i];
            if (!o) continue;
            // Rotation first, then translation, as an object's placement works; the other order
            // would swing Coo around the world origin.
            CMatrix M;
            M.Id();
            M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
            M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
            any = any || o->nVertices > 0;
            for (int v = 0; v < o->nVertices; v++) {
                const CVector p = vmulPoint(o->Vertices[v].Stok, M);
                // A comparison with NaN is false, so a bad coordinate leaves the box as it was
                // instead of spoiling it.
                lo.Init(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
                hi.Init(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
            }
        }
    };
    // Both lists are measured before anything moves, so the whole scene shares one centre.
    widen(z.WorldObjects, z.NbWorldObjects);
    widen(z.AddedObjects, z.NbAddedObjects);
    // No vertex at all: the box is empty and the centre the origin.
    const CVector C = any ? vscale(vadd(lo, hi), 0.5f) : vmake(0, 0, 0);
    if (!finite(C)) return;
    // Everything is shifted by the same C, which keeps the layout: a box from 2 to 10 on x gives
    // C.x = 6, and an object at 7 goes to 1. The added objects' transforms hold positions of their
    // own and have to follow.
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = z.WorldObjects[i]) o->Coo = vsub(o->Coo, C);
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        if (CObject3D* o = z.AddedObjects[i]) o->Coo = vsub(o->Coo, C);
        if (z.AddedTransforms)
            for (AddedTransform* t : z.AddedTransforms[i])
                if (t) t->Position = vsub(t->Position, C);
    }
    // Lights move along so that the scene stays lit from the same side. Each keeps its colour,
    // while the last two arguments are fixed at 0.4 and 50.
    for (int l = 0; l < Render.NumberOfLights && l < NUMBER_OF_LIGHTS; l++) {
        const CLightAPI& L = Render.Lights[l];
        Render.SetLightPoint(l, vsub(L.Position, C), L.Color[0], L.Color[1], L.Color[2], 0.4f, 50.0f);
    }
}

// 40225-40227 align the minima on x, y, z; 347 and 348 the maxima on x and y.
void align(int id, int)
{
    // The offset from the family's first ID is the axis, so 349, also listed in TRANSFORM_ROWS,
    // gives 2 and aligns the maxima on z.
    const bool minima = id >= 40225;
    const int axis = minima ? id - 40225 : id - 347;
    // The current object is the reference and stays in place; the previously current one is moved
    // to it. Both indexes are taken in the world list, whatever TOGGLE_ADDED says.
    const int a = Scene.CurrentWorldObject, b = Scene.PreviousWorldObject;
    const int n = Scene.NbWorldObjects;
    if (a < 0 || a >= n || b < 0 || b >= n || a >= SCENE_OBJECTS || b >= SCENE_OBJECTS) return;
    CObject3D* A = Scene.WorldObjects[a];
    CObject3D* B = Scene.WorldObjects[b];
    if (!A || !B) return;
    if (TOGGLE_SELECTION || (minima && worldTree(a))) {
        message("You can not apply this without overpassing face and vertex limitation.");
        return;
    }
    if (a == b) return;
    A->Modified = B->Modified = 1;
    auto coord = [axis](CVector& v) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    auto extreme = [&](CObject3D* o) {
        float m = minima ? 10000.0f : -10000.0f;
        for (int v = 0; v < o->nVertices; v++) {
            const float c = coord(o->Vertices[v].Stok);
            m = minima ? std::fmin(m, c) : std::fmax(m, c);
        }
        return m;
    };
    if (!B->nVertices) return;
    // The gap between the two extremes, each taken as local extreme plus position; Rot does not
    // enter. With A at 5 and minimum -1, B at 1 and minimum -2, d = 1 + 5 - 1 = 5: B's minimum
    // becomes 3, and 3 + 1 equals A's 4.
    const float d = extreme(A) - extreme(B) + coord(A->Coo) - coord(B->Coo);
    if (!std::isfinite(d)) return;
    // The vertices of B move and its Coo stays, so the pivot does not follow the geometry.
    for (int v = 0; v < B->nVertices; v++) coord(B->Vertices[v].Stok) += d;
}

// Handlers shared by several IDs decode the ID themselves, by chain position, table lookup or
// subtraction. Giving an ID to another handler therefore also means teaching that handler about
// it.
const CommandRow TRANSFORM_ROWS[] = {
    {40045, move, false},        {40051, move, false},        {40047, move, false},        {40048, move, false},
    {40049, move, false},        {40050, move, false},        {40062, turn, false},        {40063, turn, false},
    {40064, turn, false},        {40065, turn, false},        {40066, turn, false},        {40067, turn, false},
    {40075, scale, false},       {40076, scale, false},       {40077, scale, false},       {40078, scale, false},
    {40079, scale, false},       {40080, scale, false},
    {40024, fixedTurn, false},   {40020, fixedTurn, false},   {40022, fixedTurn, false},   {40195, fixedTurn, false},
    {40196, fixedTurn, false},   {40197, fixedTurn, false},   {40112, fixedTurn, false},   {40092, fixedTurn, false},
    {40093, fixedTurn, false},   {40198, fixedTurn, false},   {40199, fixedTurn, false},   {40200, fixedTurn, false},
    {40026, fixedTurn, false},
    {40038, fixedScale, false},  {661, fixedScale, false},    {40168, fixedScale, false},  {40123, fixedScale, false},
    {40124, fixedScale, false},  {40125, fixedScale, false},  {16725, fixedScale, false},  {16000, fixedScale, false},
    {16065, fixedScale, false},  {16086, fixedScale, false},  {16282, fixedScale, false},  {16085, fixedScale, false},
    {16084, fixedScale, false},  {16067, fixedTurn, false},   {16068, fixedTurn, false},
    {246, flip, false},          {247, flip, false},          {248, flip, false},          {448, radialScale, false},   {40126, insideOut, false},
    {486, centrePivot, false},   {16017, centrePivot, false}, {40089, centrePivot, false}, {40150, apply, false},       {667, centreScene, false},
    {40225, align, false},       {40226, align, false},       {40227, align, false},       {347, align, false},
    {348, align, false},         {349, align, false},
};

}  // namespace

void ApplyPlacement(CObject3D* o) { bakePlacement(o); }

void BakeRotation(CObject3D* o)
{
    // With Coo at zero Set has only the rotation to write into the vertices; the position is put
    // back afterwards and the pivot stays where it was.
    const CVector p = o->Coo;
    o->Coo = vmake(0, 0, 0);
    o->Set();
    o->Coo = p;
    o->Rot = vmake(0, 0, 0);
}

// Angles are in degrees and used with their own sign, unlike the step turns, which negate theirs.
void FixedTurnSelection(CVector angles)
{
    if (TOGGLE_SELECTION)
        RotSelectedWOs(angles.x, angles.y, angles.z);
    else
        RotSelectedWO(angles.x, angles.y, angles.z);
}

void FixedScaleSelection(float f) { FixedScaleSelection(vmake(f, f, f), true); }

void FixedScaleSelection(CVector s, bool positions)
{
    if (!TOGGLE_SELECTION) {
        ScaleSelectedWOa(s.x, s.y, s.z);
        return;
    }
    // Unlike eachSelectedMadeCurrent, this leaves the last scaled object current instead of
    // restoring the former one. With nothing selected the index does not change.
    int last = Scene.CurrentWorldObject;
    forSelected([&](int i, CObject3D* o) {
        Scene.CurrentWorldObject = last = i;
        ScaleSelectedWOa(s.x, s.y, s.z);
        o->Modified = 1;
    });
    Scene.CurrentWorldObject = last;
    // Stopping here scales each object in place. Going on also scales the objects' positions, so
    // the spacing grows or shrinks with them; only s.x is used, so the three factors should be
    // equal when positions is true.
    if (!positions || held(KEY_SHIFT)) return;
    if (TOGGLE_ADDED)
        ScaleAddedCoo(&Scene, s.x);
    else
        ScaleWorldCoo(&Scene, s.x);
}

// The count is computed from the table, so adding a row needs no other change here. The pointer
// refers to static data that the caller must not free.
const CommandRow* TransformCommands(int& count)
{
    count = (int)(sizeof TRANSFORM_ROWS / sizeof TRANSFORM_ROWS[0]);
    return TRANSFORM_ROWS;
}
