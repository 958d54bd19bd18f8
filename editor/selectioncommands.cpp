// The executor's cases of the face selections (by coordinate side, normal, mapping, spread,
// stretch, forms, isolation, closing, depth, colour, doubles, volume, planes and alpha) and of the
// vertex and object selections (close vertices, cuts, faces, volumes, tag resets, inversion, the
// name dialog, morphs, impostor bases and links, grouping).
#include "editor/commands.h"

#include "animation/bones/marker.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/random.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/mappingshared.h"
#include "editor/messages.h"
#include "editor/toolbarstate.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "modelling/colourselect.h"
#include "modelling/current.h"
#include "modelling/doubles.h"
#include "modelling/faceorder.h"
#include "modelling/frustumtags.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"
#include "modelling/ringselect.h"
#include "modelling/selectiongrow.h"
#include "modelling/shaping.h"
#include "pointcloud/planes.h"
#include "scene/impostors.h"
#include "scene/sceneweld.h"
#include "scene/zor.h"
#include "textures/alphatests.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* NOTHING = "There is nothing to do with your selection.";
const char* MULTIPLE = "Cannot select multiple objects.";
const char* NO_VERTICES = "You can not apply such operation without select vertices.";
const char* TWO_OBJECTS = "This apply to two objects.";

// Read while the command runs, not when it was queued; the handlers use it to choose their
// variant.
bool shift() { return TabKeys[329] != 0; }

void button(int id, int state)
{
    // SendMessage is a pointer that may be unset, in which case the toolbar is left alone and the
    // command still works.
    if (SendMessage) SendMessage(1, 12, id, state);
}

// The face-selection switch, or its vertex mirror: the other selection modes off, the mode's
// button pressed and the other selection buttons raised.
void enterSelection(bool faces)
{
    // Each list holds the other mode's button and leaves out its own, which is pressed separately
    // below.
    static const std::array<int, 4> raisedByFaces = {40222, 40202, 45000, 45001};
    static const std::array<int, 4> raisedByVertices = {40096, 40222, 45000, 45001};
    // Face and vertex selection exclude each other: exactly one of the two flags is 1 on return.
    Scene.FaceCreationMode = 0;
    Scene.FaceSelectionMode = faces ? 1 : 0;
    Scene.VertexSelection = faces ? 0 : 1;
    TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
    button(faces ? 40096 : 40202, 3);
    for (int id : faces ? raisedByFaces : raisedByVertices) button(id, 1);
    SetEnablingStateToolBar();
}

// The current object for the rows refused in multi-selection (M) or also with an empty list (N).
CObject3D* rowM()
{
    // A refusal shows its message here, whereas a missing current object gives null silently.
    // Callers therefore only test for null and return.
    if (TOGGLE_SELECTION) {
        POK_ERRORMESSAGE(MULTIPLE);
        return nullptr;
    }
    return CurrentObject();
}

CObject3D* rowN()
{
    // ModeObjects writes the length of the list in use through its argument, so the emptiness test
    // follows the mode rather than one fixed list.
    int count = 0;
    ModeObjects(count);
    if (TOGGLE_SELECTION || count <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return nullptr;
    }
    return CurrentObject();
}

// 1 for an added object or a world object of kind 0, else -1.
float side(const CObject3D* o) { return TOGGLE_ADDED || o->Status == 0 ? 1.0f : -1.0f; }

// Values other than 0 and 1 mean z.
float axis(const CVector& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// 15650 to 15655: the faces on one side of a coordinate plane.
void coordinate(int id, int)
{
    CObject3D* o = rowM();
    if (!o) return;
    struct Row {
        int id, axis;
        bool positive;
        const char* line;
    };
    // The id chooses the axis, the direction and the script line together, so a further side needs
    // only a row here and one in ROWS.
    static const Row rows[] = {{15650, 0, true, "COOXPOS"},  {15651, 1, true, "COOYPOS"}, {15652, 2, true, "COOZPOS"},
                               {15653, 0, false, "COOXNEG"}, {15655, 2, false, "COOZNEG"}};
    const Row* r = nullptr;
    for (const Row& x : rows)
        if (x.id == id) r = &x;
    // An id without a row changes nothing.
    if (!r) return;
    // Without Shift the plane passes through the origin of the local coordinates.
    float t = 0;
    if (shift()) {
        // From the faces already selected: their smallest (positive rows) or largest coordinate.
        t = r->positive ? 100000.0f : -100000.0f;
        // With selected faces spanning x from 2 to 5, the positive row gets t = 2 and the negative
        // row t = 5, so the selection extends from its own far edge. With nothing selected t keeps
        // its start value of 100000 or -100000, which ordinary coordinates do not reach.
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            if (!face.tag2) continue;
            for (const CVertex* v : {face.p0, face.p1, face.p2}) {
                const float c = axis(v->Stok, r->axis);
                t = r->positive ? std::fmin(t, c) : std::fmax(t, c);
            }
        }
    }
    // All three corners must lie on the side, and a corner exactly on the plane counts. A face
    // that straddles the plane is left out. Tags are only added, so earlier selections stay.
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        bool in = true;
        for (const CVertex* v : {face.p0, face.p1, face.p2}) {
            const float c = axis(v->Stok, r->axis);
            in = in && (r->positive ? c >= t : c <= t);
        }
        if (in) face.tag2 = 1;
    }
    o->Modified = 1;
    TagLineFaceMode(r->line);
}

// 15678, 15679, 15677, 15681, 16678: by the face normal.
void normal(int id, int)
{
    CObject3D* o = rowM();
    if (!o) return;
    // The tests below read face.Norm, so the normals are brought up to date with the geometry
    // first.
    o->CalculateNormals(-1);
    // The sign turns the stored normal before it is compared. With s = -1 a normal of y = -0.8
    // becomes 0.8 and counts as pointing to positive y.
    const float s = side(o);
    const bool sh = shift();
    const char* line = "";
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        const CVector& n = face.Norm;
        bool in = false;
        // For the directional rows Shift narrows the choice: the component must pass 0.5 instead
        // of merely having the right sign, which for unit normals means within 60 degrees of the
        // axis.
        switch (id) {
        case 15678: in = n.y * s > (sh ? 0.5f : 0.0f), line = "NORMYPOS"; break;
        case 15679: in = n.y * s < (sh ? -0.5f : 0.0f), line = "NORMYNEG"; break;
        case 15677: in = n.x * s < (sh ? -0.5f : 0.0f), line = "NORMXNEG"; break;
        case 15681: in = n.z * s < (sh ? -0.5f : 0.0f), line = "NORMZNEG"; break;
        // This is 16678. The absolute value makes the side sign irrelevant, and here Shift widens
        // the choice: for unit normals 0.17 accepts faces within about 10 degrees of vertical, 0.5
        // within 30.
        default: in = std::fabs(n.y) < (sh ? 0.5f : 0.17f), line = "NORM VERTICAL"; break;
        }
        if (in) face.tag2 = 1;
    }
    o->Modified = 1;
    TagLineFaceMode(line);
}

// 15646, 15648: the faces with a corner below half the mapping range, or with Shift in face
// selection the corners of the selected faces as vertices.
void mappingHalf(int id, int)
{
    CObject3D* o = rowM();
    if (!o) return;
    // 15648 tests the second mapping coordinate, 15646 the first.
    const bool v = id == 15648;
    const char* line = v ? "MAPYINF05" : "MAPXINF05";
    // Shift counts only while faces are being selected, since this branch starts from the selected
    // faces. In another mode it falls through to the plain face selection.
    if (shift() && Scene.FaceSelectionMode) {
        TagMappingHalf(o, v, false, true);
        Scene.FaceSelectionMode = 0;
        // The result is a set of vertices, so the mode and its buttons move from faces to
        // vertices.
        Scene.VertexSelection = 1;
        button(40202, 3);
        button(40096, 1);
        ADDSCRIPT(line);
        return;
    }
    TagMappingHalf(o, v, false, false);
    o->Modified = 1;
    TagLineFaceMode(line);
}

// 16466: about one face in ten (large objects) or in 25.
void spread(int, int)
{
    CObject3D* o = rowN();
    if (!o) return;
    if (POK_WAIT) POK_WAIT();
    const int n = o->nFaces;
    // Gives the random position a fresh start in 0 to 65535 before an order is drawn, so that
    // repeating the command can select other faces.
    pos_RAND = std::rand() & 0xFFFF;
    if (n >= 10001) {
        // One order of 10000 entries is reused for each block of 10000 faces, which keeps the
        // table small on large objects. The values below 1000 make up the tenth, and the pattern
        // repeats from block to block. Every tag is written, so the earlier selection is replaced.
        const std::vector<int> p = RandomFaceOrder(10000);
        for (int f = 0; f < n; f++) o->Faces[f].tag2 = p[(size_t)(f % 10000)] < 1000 ? 1 : 0;
    } else {
        const std::vector<int> p = RandomFaceOrder(n);
        // Cleared in a pass of its own because the next loop visits only the chosen faces.
        for (int f = 0; f < n; f++) o->Faces[f].tag2 = 0;
        // The first n / 25 entries of the order are distinct faces: 100 faces give 4 selected.
        // Under 25 faces the division gives 0, so the command just clears the selection.
        if (n >= 25)
            for (int k = 0; k < n / 25; k++) o->Faces[p[(size_t)k]].tag2 = 1;
    }
    enterSelection(true);
    o->Modified = 1;
}

// 16446: faces whose mapping stretches more than 3 to 1 between two edges.
void mappingStretch(int, int)
{
    CObject3D* o = rowM();
    if (!o) return;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        const CVertex* c[3] = {face.p0, face.p1, face.p2};
        float m[3];
        // m[e] is the mapping length per unit of real length along edge e. An edge of no length
        // gets 0 instead of a division by zero.
        for (int e = 0; e < 3; e++) {
            const CVertex* a = c[e];
            const CVertex* b = c[(e + 1) % 3];
            const float dx = a->Stok.x - b->Stok.x, dy = a->Stok.y - b->Stok.y, dz = a->Stok.z - b->Stok.z;
            const float l = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float du = a->Map.x - b->Map.x, dv = a->Map.y - b->Map.y;
            m[e] = l > 0 ? std::sqrt(du * du + dv * dv) / l : 0.0f;
        }
        // Requiring b > 0 keeps edges with no length or no mapping extent out of the comparison.
        // An edge of length 2 covering 0.2 of the mapping gives 0.1, one of length 1 covering 0.5
        // gives 0.5; the ratio 5 exceeds 3 and the face is tagged.
        auto over = [](float a, float b) { return b > 0 && a / b > 3.0f; };
        // Each pair is tested both ways round, because over only sees the first value being the
        // larger.
        if (over(m[0], m[1]) || over(m[1], m[0]) || over(m[1], m[2]) || over(m[2], m[1]) || over(m[2], m[0]) ||
            over(m[0], m[2]))
            face.tag2 = 1;
    }
    o->Modified = 1;
    Scene.FaceSelectionMode = 0;
    Scene.VertexSelection = 1;
    button(40202, 3);
    button(40096, 1);
}

// Looks at tag2, the mark that the face selections above write, and stops at the first hit.
bool anyFace(const CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2) return true;
    return false;
}

void sameNormals(int, int)
{
    CObject3D* o = rowM();
    if (!o) return;
    // The operation grows from faces already selected, so both the mode and at least one tagged
    // face are required.
    if (!Scene.FaceSelectionMode || !anyFace(o)) {
        POK_ERRORMESSAGE("You must select some faces.");
        return;
    }
    SelectContinuousSameNormals(o);
}

// The rows that call one operation on the current object.
void sameForms(int, int)
{
    // Does not pass through rowN, so it is not refused in multi-selection and gives no message
    // when there is no current object.
    if (CObject3D* o = CurrentObject()) SelectGroupSameForms(o);
}

void simple(int id, int)
{
    CObject3D* o = rowN();
    if (!o) return;
    // Several ids share one operation and differ only in the arguments, as 15882 and 16030 do. An
    // id added to ROWS for this handler needs a case here, otherwise it does nothing.
    switch (id) {
    case 16597: CloseFaceForms(o, shift() ? 1 : 0); break;
    case 16827: CloseFaceGroups(o, 1); break;
    case 16633: CloseSelectionWithSelectedFacesMinimalEdges(o); break;
    case 15766: CloseSelectionWithSelectedFaces(o); break;
    case 15882: SelectColoured(o, 0, 0); break;
    case 16030: SelectColoured(o, 1, 1); break;
    case 15883: SelectColouredNorm(o, 0, 0); break;
    case 16027: SelectColouredNorm(o, 1, 0); break;
    case 16724: AutoSelectionPlaning(o); break;
    default: break;
    }
}

void isolated(int id, int)
{
    CObject3D* o = rowN();
    if (!o) return;
    if (POK_WAIT) POK_WAIT();
    TooltipMessageEditor("ISOLATED FACES SELECTION");
    const int s = shift() ? 1 : 0;
    // Shift doubles the number passed: 16470 gives 1 or 2, 16471 gives 4 or 8, and 16472, the
    // remaining id, gives 12 or 24.
    Isolated(o, id == 16470 ? 1 + s : id == 16471 ? 4 + 4 * s : 12 + 12 * s);
}

void depth(int id, int)
{
    CObject3D* o = rowN();
    if (!o) return;
    // Both operations work from base faces the user has selected, so they are refused outside face
    // selection.
    if (!Scene.FaceSelectionMode) {
        POK_ERRORMESSAGE("You must select base faces.");
        return;
    }
    if (id == 16487) TagDepthSelectFaces(o);
    else SelectFacesTagDepth(o);
}

void doubles(int id, int)
{
    CObject3D* o = rowN();
    if (!o) return;
    if (id == 16535 && Scene.NbWorldObjects <= 0 && Scene.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    if (POK_WAIT) POK_WAIT();
    // The side sign goes to the first three searches; the vertical one, reached by 16362 through
    // the default, does not take it.
    const float s = side(o);
    switch (id) {
    case 16007: SelectDoublonsSel(o, s); break;
    case 16365: SelectDoublonsDiscrim(o, s); break;
    case 16535: SelectDoublonsDiscrimGroups(o, s); break;
    default: SelectDoublonsVertical(o, 1); break;
    }
    // The search may be started from any mode; switching afterwards shows its result as a face
    // selection.
    enterSelection(true);
}

// The current and previous objects of the mode's list, both present and different; null after
// the message otherwise.
bool twoObjects(CObject3D*& current, CObject3D*& previous)
{
    int n = 0;
    CObject3D** list = ModeObjects(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    // Both indices are checked against the list of the mode in use, so one that is negative or
    // beyond its end becomes null and is refused below.
    current = c >= 0 && c < n ? list[c] : nullptr;
    previous = p >= 0 && p < n ? list[p] : nullptr;
    if (!current || !previous || c == p) {
        POK_ERRORMESSAGE(TWO_OBJECTS);
        return false;
    }
    return true;
}

void facesInVolume(int, int)
{
    CObject3D *c = nullptr, *p = nullptr;
    if (!twoObjects(c, p)) return;
    // The previous object is the volume and the current one supplies the faces. The side sign is
    // therefore taken from the previous object.
    SelectFacesVolum(c, p, TOGGLE_ADDED || p->Status == 0 ? 1 : -1, 0);
    enterSelection(true);
}

void fullAlpha(int, int)
{
    if (TOGGLE_SELECTION) {
        POK_ERRORMESSAGE("You can not apply this without overpassing face and vertex limitation.");
        return;
    }
    if (Scene.NbWorldObjects <= 0 && Scene.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& face = o->Faces[f];
        // The result goes into tag and not tag2, so faces marked in tag2 keep that mark. Clearing
        // first makes each run replace the last result.
        face.tag = 0;
        // The test takes the face's texture and its three mapping points, so it depends on what
        // the face shows and not on its shape.
        if (AlphaFullTest(face.nT, face.p0->Map, face.p1->Map, face.p2->Map)) face.tag = 1;
    }
    o->Modified = 1;
    ADDSCRIPT("SETTAGFULLALPHA");
    enterSelection(true);
}

// ---------------------------------------------------------------- vertices and objects

void closeVertices(int, int)
{
    if (!Scene.VertexSelection) {
        POK_ERRORMESSAGE(NO_VERTICES);
        return;
    }
    CObject3D* o = CurrentObject();
    if (!o) return;
    // Marks set by the inner loop are seen when the outer loop gets to them, so closeness can
    // chain towards higher indices: vertex 0 marks 1, and 1 then marks 2 even if 0 and 2 are
    // farther apart. Lower indices already passed are marked but not used as new starting points.
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag2) continue;
        const CVector a = o->Vertices[i].Stok;
        for (int j = 0; j < o->nVertices; j++) {
            const CVector b = o->Vertices[j].Stok;
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            // SMALLF is compared with the squared distance, which avoids the square root. Vertex i
            // also matches itself, which changes nothing.
            if (dx * dx + dy * dy + dz * dz < SMALLF) o->Vertices[j].tag2 = 1;
        }
    }
    o->Modified = 1;
}

void cutVertices(int, int)
{
    CObject3D* o = rowN();
    if (!o) return;
    SelectVerticesCut(o);
    // Leaves the editor in vertex selection, where the vertices just found can be seen and edited.
    enterSelection(false);
}

void closeToFaces(int, int)
{
    // Shift doubles the value passed from 2 to 4.
    if (CObject3D* o = rowN()) VerticesCloseToFaces(o, shift() ? 4.0f : 2.0f);
}

void verticesInVolume(int id, int)
{
    if (TOGGLE_SELECTION) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    // Equal indices mean that no second object has been chosen to act as the volume.
    if (Scene.CurrentWorldObject == Scene.PreviousWorldObject) {
        POK_ERRORMESSAGE(TWO_OBJECTS);
        return;
    }
    int n = 0;
    CObject3D** list = ModeObjects(n);
    const int c = Scene.CurrentWorldObject, p = Scene.PreviousWorldObject;
    CObject3D* current = c >= 0 && c < n ? list[c] : nullptr;
    CObject3D* previous = p >= 0 && p < n ? list[p] : nullptr;
    if (current && previous) {
        // The previous object is the volume and may have at most 512 faces; 513 is refused before
        // any vertex is tested, which bounds the work per vertex.
        if (previous->nFaces > 512) {
            POK_ERRORMESSAGE("You must select a primitive object for selection");
            return;
        }
        // The two ids differ only in the last argument, 1 for 16231 and 0 for 16230. As with
        // faces, the sign comes from the volume object.
        SelectVerticesVolum(current, previous, TOGGLE_ADDED || previous->Status == 0 ? 1 : -1, id == 16231 ? 1 : 0);
    }
    enterSelection(false);
}

void resetFaceTags(int, int)
{
    if (TOGGLE_SELECTION) return;
    // Clears both marks, tag and tag2, so the mapping editor's second tag is not kept either.
    if (CObject3D* o = CurrentObject())
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
}

void resetVertexTags(int, int)
{
    if (TOGGLE_SELECTION) return;
    // The vertex group is reset along with both tags, so any grouping held there is lost too.
    if (CObject3D* o = CurrentObject())
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2 = o->Vertices[v].group = 0;
}

void invertVertices(int, int)
{
    if (!Scene.VertexSelection) return;
    // Any nonzero tag2 counts as selected and becomes 0, so the marks are plain 0 or 1 afterwards.
    if (CObject3D* o = CurrentObject())
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = o->Vertices[v].tag2 == 0 ? 1 : 0;
}

void markAllModified()
{
    // The count is also capped at SCENE_OBJECTS, the limit used for these arrays, and empty slots
    // are skipped.
    for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

// 15578: the strict name dialog opened on the search text.
void selectByNameStrict(int, int)
{
    // Only an empty list of added objects is refused; for world objects the dialog opens whatever
    // their number.
    if (TOGGLE_ADDED && Scene.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    // The size of the destination bounds the copy. The text is set before the dialog call so that
    // the dialog starts from it.
    std::snprintf(SELECTBYNAME_search_name, sizeof SELECTBYNAME_search_name, "SEARCH");
    addSelectNamesStrictC();
    button(40096, 3);
    SET_TOGGLE_SELECTION();
}

void morphSelection(int, int)
{
    if (Scene.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    button(40179, 3);
    button(40164, 3);
    // The selection may move from world objects to added ones, so the objects of both lists are
    // marked.
    markAllModified();
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        // Every slot in the list is written, so the previous multi-selection is replaced. An added
        // object qualifies when it has at least one key.
        WorldObjectSelected[i] = o && o->nKeys > 0 ? 1 : 0;
        // The switches are raised only when an object qualifies; with none they keep their values.
        if (WorldObjectSelected[i]) TOGGLE_ADDED = TOGGLE_SELECTION = BIDULE_SELECTED = 1;
    }
    SET_TOGGLE_SELECTION();
}

void baseOfImpostor(int, int)
{
    if (!TOGGLE_ADDED || Scene.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    button(40164, 3);
    CObject3D* o = CurrentObject();
    // A negative ImpostorIndex means the object has no base, and the current object then stays as
    // it is.
    if (!o || o->ImpostorIndex < 0) return;
    // ImpostorIndex is a position in the list of added objects, so it can serve directly as the
    // current index while that list is in use.
    Scene.CurrentWorldObject = o->ImpostorIndex;
    ADDSCRIPT("SELECTADDEDBASE");
}

void impostorReferents(int, int)
{
    if (Scene.NbAddedObjects <= 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    const int n = Scene.NbAddedObjects < SCENE_OBJECTS ? Scene.NbAddedObjects : SCENE_OBJECTS;
    // The old selection is wiped completely before any base is marked. In a single loop, object 2
    // with base 5 would mark slot 5, and the loop would clear it again on reaching 5.
    for (int i = 0; i < n; i++) {
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
        WorldObjectSelected[i] = 0;
    }
    for (int i = 0; i < n; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        // Several impostors may share a base, which is then simply marked again. Indices outside
        // the list are ignored.
        if (o && o->ImpostorIndex >= 0 && o->ImpostorIndex < n) WorldObjectSelected[o->ImpostorIndex] = 1;
    }
}

void linkedImpostors(int, int)
{
    if (!TOGGLE_ADDED) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    const int n = Scene.NbAddedObjects < SCENE_OBJECTS ? Scene.NbAddedObjects : SCENE_OBJECTS;
    // A single selection is first turned into a multi-selection holding the current object, so the
    // code below handles both cases alike.
    if (!TOGGLE_SELECTION) {
        const int c = Scene.CurrentWorldObject;
        if (c >= 0 && c < n) WorldObjectSelected[c] = 1;
        TOGGLE_SELECTION = 1;
    }
    // The selected bases as they stood: a newly selected impostor is no base of another.
    std::vector<unsigned char> base((size_t)n);
    // The copy limits the command to one level of links. With 3 selected, object 7 based on 3 is
    // added, but object 9 based on 7 is not; running the command again would add it.
    for (int i = 0; i < n; i++) base[(size_t)i] = WorldObjectSelected[i] != 0;
    for (int i = 0; i < n; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        if (o && o->ImpostorIndex >= 0 && o->ImpostorIndex < n && base[(size_t)o->ImpostorIndex])
            WorldObjectSelected[i] = 1;
    }
}

void groupingSelect(int, int)
{
    // Multi-selection is accepted for added objects only, and RenderMode must be 0 in either case.
    if ((!TOGGLE_ADDED && TOGGLE_SELECTION) || Scene.RenderMode != 0) {
        POK_ERRORMESSAGE(NOTHING);
        return;
    }
    ImpostorsGroupingSelect();
    TooltipMessageEditor("SELECTION");
}

// Handlers that serve several ids choose by the id they receive. In normal, isolated and doubles
// an id not named falls into the last case, so a new row for one of them needs its own case as
// well.
const CommandRow ROWS[] = {
    {15650, coordinate, true},   {15651, coordinate, true},     {15652, coordinate, true},
    {15653, coordinate, true},   {15655, coordinate, true},     {15678, normal, true},
    {15679, normal, true},       {15677, normal, true},         {15681, normal, true},
    {16678, normal, true},       {15646, mappingHalf, true},    {15648, mappingHalf, true},
    {16466, spread, true},       {16446, mappingStretch, true}, {16451, sameNormals, true},
    {16778, sameForms, true},    {16597, simple, true},         {16827, simple, true},
    {16470, isolated, true},     {16471, isolated, true},       {16472, isolated, true},
    {16633, simple, true},       {15766, simple, true},         {16487, depth, true},
    {16488, depth, true},        {15882, simple, true},         {16030, simple, true},
    {15883, simple, true},       {16027, simple, true},         {16007, doubles, true},
    {16365, doubles, true},      {16535, doubles, true},        {16362, doubles, true},
    {16232, facesInVolume, true}, {16724, simple, true},        {15774, fullAlpha, true},
    {15694, closeVertices, true}, {15768, cutVertices, true},   {16229, closeToFaces, true},
    {16231, verticesInVolume, true}, {16230, verticesInVolume, true}, {16228, resetFaceTags, true},
    {16227, resetVertexTags, true}, {16025, invertVertices, true}, {15578, selectByNameStrict, true},
    {15009, morphSelection, true},
    {15579, baseOfImpostor, true}, {15007, impostorReferents, true}, {15005, linkedImpostors, true},
    {15657, groupingSelect, true},
};

}  // namespace

const CommandRow* SelectionCommands(int& count)
{
    // The count is derived from the array, so adding a row needs no other change here. The table
    // is static: the caller only reads it and must not free it.
    count = (int)(sizeof ROWS / sizeof ROWS[0]);
    return ROWS;
}
