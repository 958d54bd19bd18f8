// "Object Functions": a second road to the mesh commands (posted for the next frame or run at
// once), and the work done here: growing the face selection, linearising every added object,
// scattering the mapping of alpha-textured faces and moving centres onto the mean of selected
// vertices. The three scene-wide passes take a whole-array undo snapshot first.
#include "editor/panels.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/groups.h"
#include "modelling/selectiongrow.h"
#include "modelling/welding.h"
#include "scene/zor.h"
#include "textures/alphatests.h"

#include <algorithm>
#include <cstring>

namespace {

// The undo snapshot of both object arrays, taken before a scene-wide pass.
constexpr int WHOLE_ARRAYS = 99999;

// Releases an object the tables no longer hold, with its physics trees.
void dispose(CObject3D* o) {
    // The callers put the replacement in its table slot before they come here, so the table never
    // points at the object deleted below.
    if (!o) return;
    o->Free();
    delete o;
}

// Case-sensitive test of the first three characters: "NAV" and "NAV_01" match, "nav1" does not.
// Both the linearising and the mapping pass leave such objects alone.
bool navigationMesh(const CObject3D* o) { return std::strncmp(o->Name, "NAV", 3) == 0; }

bool faceHasAlpha(CObject3D* o, CFace& f) {
    return AlphaTest(f.nT, o->Vertices[f.v0].Map, o->Vertices[f.v1].Map, o->Vertices[f.v2].Map);
}

// This and count() read TOGGLE_ADDED afresh at each call, so an index belongs to one array only
// while the toggle stays put. Use the two together.
CObject3D** table() { return TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects; }
int count() { return TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects; }

// Gives null when the index is negative or past the end of the array now shown, for example index
// 5 with 5 objects. The slot itself may also hold null, so callers test the result.
CObject3D* current() {
    const int s = Scene.CurrentWorldObject;
    return s >= 0 && s < count() ? table()[s] : nullptr;
}

// code 5376 plain, 5632 without alpha faces, 5888 without back-to-back pairs.
CObject3D* linearised(CObject3D* o, unsigned code, float tolerance) {
    // Stays false for 5376, and also when the marking pass finds no face to leave out. The whole
    // object then goes through ConvertLinear; otherwise the faces to leave out carry tag 0 and the
    // rest tag 1.
    bool marked = false;
    if (code == 5632) marked = SetObjectAlpha(o);
    if (code == 5888) marked = SetObjectDouble(o);
    return marked ? ConvertLinearSel(o, SMALLF, tolerance) : ConvertLinear(o, SMALLF, tolerance);
}

// Works on the added objects whatever TOGGLE_ADDED says, unlike the passes below that go through
// table() and count().
void linearizeAdded(unsigned code) {
    Bouton[0] = 0;
    if (backup_undo) backup_undo(WHOLE_ARRAYS, 0);
    InitProgressBar(code == 5376   ? "Linerarize additionnals..."
                    : code == 5632 ? "Linerarize additionnals with no alpha..."
                                   : "Linerarize additionnals with no double faces...");
    SetValueProgressBar(0.0f);
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        // Objects with a Ref of 0 or more, navigation meshes and objects with animation keys are
        // passed over untouched.
        if (o && o->Ref < 0 && !navigationMesh(o) && o->nKeys == 0) {
            // The Lod is taken off first, so that converting and disposing of the main mesh act on
            // an object without one. Until it is put back, this local is what keeps hold of it.
            CObject3D* lod = o->Lod;
            o->Lod = nullptr;
            // The main mesh gets a tolerance ten times finer than the one its Lod gets below.
            CObject3D* n = linearised(o, code, SMALLF2 * 0.1f);
            if (n) {
                z.AddedObjects[i] = n;
                dispose(o);
                // From here o must be the new object, because the old one is deleted and the Lod
                // and the Modified flag are still to be set.
                o = n;
            }
            if (lod) {
                CObject3D* nl = linearised(lod, code, SMALLF2);
                // The old Lod goes back before the result is looked at. If the conversion gave
                // nothing it simply stays; if it gave a mesh, ReleaseLod finds the old one on o
                // and lets it go before the new one takes its place.
                o->Lod = lod;
                if (nl) {
                    ReleaseLod(o);  // a mesh another object still shows is only let go
                    o->Lod = nl;
                }
            }
            o->Modified = 1;
        }
        SetValueProgressBar((float)i / (float)z.NbAddedObjects);
    }
    EndProgressBar();
}

// The alpha faces marked as DispatchMapCoord takes its faces: by their selection marks (it clears
// every mark of the copy it returns). Marked by `tag` alone, the alpha faces were passed over and
// the faces the user had selected scattered instead.
bool markAlphaForDispatch(CObject3D* o) {
    // With no alpha face the function stops here, and the selection marks in tag2 keep their
    // values.
    if (!SetObjectWithAlpha(o)) return false;
    // Every face is written, 0 as well as 1, so the selection the object had is replaced by the
    // alpha faces.
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = o->Faces[i].tag;
    return true;
}

void dispatch(unsigned code) {
    const int n = code == 6912 ? 500 : 750;
    Bouton[0] = 0;
    if (backup_undo) backup_undo(WHOLE_ARRAYS, 0);
    InitProgressBar("Dispatch MapCoord with alpha...");
    SetValueProgressBar(0.0f);
    const bool added = TOGGLE_ADDED != 0;
    for (int i = 0; i < count(); i++) {
        CObject3D* o = table()[i];
        // Ref counts only when the added objects are being treated; world objects are taken
        // whatever their Ref.
        if (!o || navigationMesh(o) || o->nKeys != 0 || (added && o->Ref >= 0)) {
            // The bar moves for skipped objects too, otherwise it would stall over a run of them.
            SetValueProgressBar((float)i / (float)count());
            continue;
        }
        // Only added objects have their Lod treated. For world objects lod stays null, and o->Lod
        // is neither cleared nor restored.
        CObject3D* lod = added ? o->Lod : nullptr;
        if (added) o->Lod = nullptr;
        // An object without alpha faces, or one for which DispatchMapCoord returns null, stays in
        // its slot unchanged.
        if (markAlphaForDispatch(o))
            if (CObject3D* d = DispatchMapCoord(o, n)) {
                table()[i] = d;
                dispose(o);
                o = d;
            }
        // By now o is whichever object the slot holds, old or new, so the Lod follows it.
        if (added) o->Lod = lod;
        if (lod && lod->nFaces > 0 && markAlphaForDispatch(lod))
            if (CObject3D* d = DispatchMapCoord(lod, n)) {
                ReleaseLod(o);
                o->Lod = d;
            }
        // Set for each object that passed the filter, even if none of its faces had alpha.
        o->Modified = 1;
        SetValueProgressBar((float)i / (float)count());
    }
    EndProgressBar();
}

// Gives the current object and the other selected ones a common centre: the mean of the current
// object's tagged vertices. Each Stok is rewritten as Calc minus that mean, so the vertices keep
// their calculated positions. With a mean x of 3, a Calc.x of 10 becomes a Stok.x of 7, and 3 + 7
// is 10 again.
void sameVertexCenter() {
    Bouton[0] = 0;
    if (!TOGGLE_SELECTION) {
        POK_NOTHING();
        return;
    }
    CObject3D* c = current();
    if (!c) return;
    // Refreshes Calc, which both the mean and the final rewrite of this object read.
    c->Calculate();
    CVector m = vmake(0, 0, 0);
    int n = 0;
    for (int i = 0; i < c->nVertices; i++)
        if (c->Vertices[i].tag) {
            m = vadd(m, c->Vertices[i].Calc);
            n++;
        }
    // Guards the division by n below. The undo snapshot comes after this test, so a refused
    // command does not take one.
    if (n == 0) {
        POK_INFO("You must Select base Vertices on Selected");
        return;
    }
    if (backup_undo) backup_undo(WHOLE_ARRAYS, 0);
    m = vscale(m, 1.0f / (float)n);
    // The walk ends at 8192 entries, even if the array is longer.
    for (int k = 0; k < count() && k < 8192; k++) {
        CObject3D* o = table()[k];
        if (!o || o == c || !WorldObjectSelected[k]) continue;
        CMatrix t, r;
        t.Id();
        // The other objects are calculated with x and z from the current object and their own y,
        // so they line up with it horizontally and keep their height.
        t.Translation(c->Coo.x, o->Coo.y, c->Coo.z);
        r.Id();
        o->Calculate(&t, &r);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vsub(o->Vertices[i].Calc, m);
        o->Coo = m;
        o->Modified = 1;
    }
    // The current object comes last because the loop above still reads its old Coo.
    for (int i = 0; i < c->nVertices; i++) c->Vertices[i].Stok = vsub(c->Vertices[i].Calc, m);
    c->Coo = m;
    c->Modified = 1;
}

}  // namespace

// Tag 0 goes to the alpha faces and 1 to all others, so the marked faces are the ones without
// alpha. True means at least one face was left out. Earlier tags are overwritten.
bool SetObjectAlpha(CObject3D* o) {
    bool any = false;
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 1;
        if (faceHasAlpha(o, o->Faces[i])) {
            o->Faces[i].tag = 0;
            any = true;
        }
    }
    return any;
}

// The reverse marking of SetObjectAlpha: tag 1 goes to the alpha faces. True means there is at
// least one.
bool SetObjectWithAlpha(CObject3D* o) {
    bool any = false;
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        if (faceHasAlpha(o, o->Faces[i])) {
            o->Faces[i].tag = 1;
            any = true;
        }
    }
    return any;
}

bool SetObjectDouble(CObject3D* o) {
    const int w = o->ReorderYFaces();
    // Each face is compared only with near neighbours in the order ReorderYFaces left. A w of 3
    // gives a window of 6: face 10 looks at faces 4 to 9, face 2 at faces 0 to 5. Looking back is
    // enough, since the later face of a pair meets the earlier one. The minimum of 1 keeps the
    // window from being empty when w is 0.
    const int window = std::max(2 * w, 1);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 1;
    auto same = [](const CVector& a, const CVector& b) { return vdist2(a, b) < SMALLF; };
    bool any = false;
    for (int j = 0; j < o->nFaces; j++) {
        // Corners are compared by position, not by vertex index, so two faces that share no vertex
        // can still form a pair.
        const CVector& P0 = o->Vertices[o->Faces[j].v0].Stok;
        const CVector& P1 = o->Vertices[o->Faces[j].v1].Stok;
        const CVector& P2 = o->Vertices[o->Faces[j].v2].Stok;
        const int s = std::max(0, j - window), e = std::min(o->nFaces, s + window);
        for (int k = s; k < e; k++) {
            if (k == j || o->Faces[k].tag == 0) continue;
            const CVector& Q0 = o->Vertices[o->Faces[k].v0].Stok;
            const CVector& Q1 = o->Vertices[o->Faces[k].v1].Stok;
            const CVector& Q2 = o->Vertices[o->Faces[k].v2].Stok;
            bool pair = false;
            // A pair has the same three corners in opposite winding. Against a face A, B, C, the
            // orders A C B, B A C and C B A match, while A B C does not.
            if (same(Q0, P0))
                pair = same(Q1, P2) && same(Q2, P1);
            else if (same(Q0, P1))
                pair = same(Q1, P0) && same(Q2, P2);
            else if (same(Q0, P2))
                pair = same(Q1, P1) && same(Q2, P0);
            if (pair) {
                // Both faces of the pair drop to 0, not just one, and as candidates k they are
                // then passed over.
                o->Faces[k].tag = o->Faces[j].tag = 0;
                any = true;
                break;
            }
        }
    }
    return any;
}

void BuildObjectFunctionsPanel(WPanel* p) {
    const uint32_t OBJECT = PANEL_WORLD + PANEL_ADDED;
    // A row's place in this array sets its click code: index times 256, plus 1 to 3 for a button
    // in a multi-button row. Bevel, third in row 1, is 259. The rows ending in 27, 28 and 29 state
    // their number, giving 6912, 7168 and 7424. Inserting or moving a row therefore means changing
    // the codes in command_objectfunctions.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "Single Object", {}, PANEL_SECTION},
        {PROP_3BUTTONS, "Smooth;Invert;Bevel", {"linearmesh.png", "invert.png", "round.png"}, PANEL_OBJ},
        {PROP_3BUTTONS, "Tesselate;Rounded;Length", {"tesselate.png", "round.png", "round.png"}, PANEL_OBJ},
        {PROP_3BUTTONS, "Linear;Approx;Full", {"linear.png", "linear.png", "linearmesh.png"}, PANEL_OBJ},
        {PROP_3BUTTONS, "Duplicate;Detach;Optimize", {"dup.png", "detach.png", "optim.png"}, PANEL_OBJ},
        {PROP_3BUTTONS, "Center;Bound;Apply", {"center.png", "center.png", "apply.png"}, PANEL_OBJ},
        {PROP_3BUTTONS, "RTPatch;Nurbs;Nurbs Low", {"round.png", "round.png", "round.png"}, PANEL_OBJ},
        {PROP_2BUTTONS, "Reduce;Reduce More", {"round.png", "round.png"}, PANEL_OBJ},
        {PROP_CSTEXT, "Object specific", {}, PANEL_VOID},
        {PROP_BUTTON, "Set Texture", {"tex.png"}, PANEL_OBJ},
        {PROP_CSTEXT, "Between Two Objects", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Merge;Flatten", {"merge.png", "flatten.png"}, PANEL_SELPREV},
        {PROP_2BUTTONS, "Boolean Add;Boolean Sub", {"add.png", "sub.png"}, PANEL_SELPREV},
        {PROP_BUTTON, "Boolean Split", {"split.png"}, PANEL_SELPREV},
        {PROP_CSTEXT, "Faces", {}, PANEL_VOID},
        {PROP_BUTTON, "Delete", {}, PANEL_SELECTFACES},
        {PROP_CSTEXT, "Vertices", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Duplicate;Merge", {}, PANEL_SELECTVERTEX},
        {PROP_CSTEXT, "Selection", {}, PANEL_VOID},
        {PROP_BUTTON, "Close Faces Selected", {}, PANEL_OBJ},
        {PROP_CSTEXT, "Options for optimizations", {}, PANEL_VOID},
        {PROP_BUTTON, "Linearize Additionnals", {}, PANEL_VOID},
        {PROP_BUTTON, "Linearize Additionnals (no alpha)", {}, PANEL_VOID},
        {PROP_BUTTON, "Linearize Additionnals (no double)", {}, PANEL_VOID},
        {PROP_CSTEXT, "", {}, PANEL_VOID},
        {PROP_BUTTON, "Dispatch Alpha Texture MapCoord", {}, OBJECT, 27},
        {PROP_BUTTON, "Dispatch Alpha Texture MapCoord 1/3", {}, OBJECT, 28},
        {PROP_CSTEXT, "Base Level", {}, PANEL_VOID},
        {PROP_BUTTON, "Same Vertex Center", {"center.png"}, OBJECT, 29},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

// Looks the code up in the posting table first, then in the switch. A code found in neither
// returns with Bouton[0] as it was.
void command_objectfunctions(unsigned code) {
    const struct {
        unsigned code;
        int act;  // command_act, or -1: run at once
        int id;
    } posts[] = {
        {257, 25, 250},   {258, 15, 40126},  {259, 32, 519},    {513, 26, 40151},  {514, 27, 40210},
        {515, 28, 46010}, {769, 22, 40153},  {770, 23, 263},    {771, 24, 265},    {1025, 13, 40165},
        {1026, 14, 264},  {1027, 16, 40085}, {1281, 11, 40089}, {1282, 12, 486},   {1283, 17, 40150},
        {1537, 29, 704},  {1538, 30, 57011}, {1539, 31, 57013}, {1793, 33, 297},   {1794, 34, 15729},
        {2304, 4, 40116}, {2817, 20, 40119}, {2818, 43, 629},   {3073, 18, 40034}, {3074, 19, 40035},
        {3328, 21, 324},  {3840, -1, 40152}, {4353, -1, 268},   {4354, -1, 40208},
    };
    for (const auto& p : posts)
        if (p.code == code) {
            // Code 257 stores 25 in command_act, and its id is not read. Code 3840 has act -1, so
            // message 666 goes out at once with id 40152, provided the SendMessage hook is set.
            if (p.act >= 0)
                command_act = p.act;
            else if (SendMessage)
                SendMessage(0, 666, p.id, 0);
            Bouton[0] = 0;
            return;
        }
    switch (code) {
    case 4864:
        // Needs face selection mode; in that mode, without a current object, nothing happens.
        if (!Scene.FaceSelectionMode)
            POK_NOTHING();
        else if (CObject3D* o = current())
            CloseSelectionWithSelectedFaces(o);
        Bouton[0] = 0;
        return;
    // These passes clear Bouton[0] themselves, which is why the cases return directly.
    case 5376:
    case 5632:
    case 5888:
        linearizeAdded(code);
        return;
    case 6912:
    case 7168:
        dispatch(code);
        return;
    case 7424:
        sameVertexCenter();
        return;
    default:
        return;
    }
}
