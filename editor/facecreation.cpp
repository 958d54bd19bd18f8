/*
 * Turns mouse input into clicks on vertices and, at the third click, swaps the current object for
 * a copy with one more face. CreateFace runs once per frame: press, drag and release are told
 * apart through the shared globals ENTERMOVING, SELECTION and PREVIOUS_CLICK, and a drag turns the
 * view instead of choosing a vertex. Each click goes through vertexUnderMouse into the three
 * stored numbers, which createFace checks again before it builds anything.
 */
#include "editor/facecreation.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/vertexselection.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cstring>

int SELECTED_VERTICES_TO_CREATE_FACE[3] = {0, 0, 0};
int COMPTEUR_VERTEX = 0;
int TMP_SELECTED_VERTICES_TO_CREATE_FACE = -1;

namespace {

CObject3D** table() { return TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects; }

// A null return covers both an index outside the active list and an empty slot, so callers test
// only the pointer.
CObject3D* objectAt(int i) {
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    return i >= 0 && i < n ? table()[i] : nullptr;
}

// The vertex under the 20-pixel square at the mouse: of A, else of B as -(k + 1), else -1.
int vertexUnderMouse(CObject3D* A, CObject3D* B, bool* found) {
    // The pick is read back from tag2, so old marks are cleared on both objects first; this drops
    // any vertex selection they had.
    for (CObject3D* o : {A, B})
        if (o) {
            o->Calculate();
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
        }
    *found = SelectVertices2(xMouse - 10, yMouse - 10, xMouse + 10, yMouse + 10) >= 1;
    // With several vertices in the square the highest-numbered one wins, not the nearest to the
    // mouse.
    auto last = [](const CObject3D* o) {
        int k = -1;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) k = v;
        return k;
    };
    // A is asked first, so its vertices win over those of B. Vertex 0 of B encodes as -1, the same
    // as no vertex; found tells the two apart.
    if (A && last(A) >= 0) return last(A);
    if (B && last(B) >= 0) return -(last(B) + 1);
    return -1;
}

// For example -3 stands for vertex 2 of B, which needs at least 3 vertices there.
bool storedValid(const CObject3D* A, const CObject3D* B, int v) {
    if (v >= 0) return A && v < A->nVertices;
    return B && -(v + 1) < B->nVertices;
}

void createFace(CObject3D* A, CObject3D* B) {
    int s[3] = {SELECTED_VERTICES_TO_CREATE_FACE[0], SELECTED_VERTICES_TO_CREATE_FACE[1],
                SELECTED_VERTICES_TO_CREATE_FACE[2]};
    // Reset before the checks, so clicks that turn out stale are dropped too and the next click
    // fills entry 0.
    COMPTEUR_VERTEX = 0;
    // The objects may have changed between the clicks: stale indices are never used.
    for (int v : s)
        if (!A || !storedValid(A, B, v)) return;
    if (backup_undo) backup_undo(40222, 0);
    TooltipMessageEditor("CREATE A FACE");
    // Logged before the loop below renumbers s, so vertices of B keep their negative form in the
    // macro.
    ADDSCRIPT("CREATEFACE", s[0], s[1], s[2]);
    // M takes A's own space to the world (rotation, then translation); its inverse brings B's
    // world positions into A's space.
    CMatrix M, Mi;
    M.Id();
    M.RotationDegre(A->Rot.x, A->Rot.y, A->Rot.z);
    M.Translation(A->Coo.x, A->Coo.y, A->Coo.z);
    Mi.Inverse4x4(M);
    int extra = 0;
    // With 8 vertices in A and clicks 3, -1, -5, extra is 2: the copies become vertices 8 and 9
    // and s ends as 3, 8, 9.
    for (int v : s) extra += v < 0;
    CObject3D* N = new CObject3D;
    std::memcpy(N->Name, A->Name, sizeof N->Name);
    N->Init(A->nVertices + extra, A->nFaces + 1);
    std::memcpy(N->Vertices, A->Vertices, sizeof(CVertex) * (size_t)A->nVertices);
    std::memcpy(N->Faces, A->Faces, sizeof(CFace) * (size_t)A->nFaces);
    int next = A->nVertices;
    for (int& v : s)
        if (v < 0) {
            // Copied where it stands in the world, in A's own space.
            N->Vertices[next].Stok = vmulPoint(B->Vertices[-(v + 1)].Calc, Mi);
            v = next++;
        }
    CFace& f = N->Faces[A->nFaces];
    // World objects with a Status other than 0 face the other way, so the corner order is turned
    // round for them; added objects keep the click order.
    const bool reversed = !TOGGLE_ADDED && A->Status != 0;
    f.v0 = reversed ? s[2] : s[0];
    f.v1 = s[1];
    f.v2 = reversed ? s[0] : s[2];
    f.Flag = 0;
    f.tag = 0;
    // Without a usable selected texture the new face takes that of A's last face, or 0 when A has
    // no faces.
    if (SELECTED_TEXTURE >= 0 && SELECTED_TEXTURE < 448)
        f.nT = (short)CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    else
        f.nT = A->nFaces > 0 ? A->Faces[A->nFaces - 1].nT : 0;
    // The copied faces still carry A's vertex pointers, and A is deleted below, so SetFaces runs
    // before the normals are calculated.
    N->SetFaces();
    N->CalculateNormals(-1);
    N->Coo = A->Coo;
    N->Rot = A->Rot;
    N->Status = A->Status;
    N->Status5 = A->Status5;
    if (TOGGLE_ADDED) {
        N->KeyNames = A->KeyNames;  // the attribute text moves with the object
        // Only one object may hold the text: A gives it up before its deletion.
        A->KeyNames = nullptr;
    }
    N->Modified = 1;
    // A is the object in this slot, so the caller's pointer to it is dead after the deletion and
    // must not be used again.
    CObject3D*& slot = table()[Scene.CurrentWorldObject];
    DeleteSceneMesh(slot);
    slot = N;
}

}  // namespace

void CreateFace() {
    ZOR& z = Scene;
    if (!z.FaceCreationMode) return;
    // PREVIOUS_CLICK is the movement a click may contain: each frame with movement takes one from
    // 10, so after ten such frames the release no longer counts as a click.
    if (Bouton[0] && !SELECTION && !ENTERMOVING) {
        PREVIOUS_CLICK = 10;
        SELECTION = 0;
        if (!MOVING_SUBWINDOWS) ENTERMOVING = 1;
        axMouse = xMouse;
        ayMouse = yMouse;
    } else if (!Bouton[0] && ENTERMOVING == 1) {
        ENTERMOVING = 0;
        SELECTION = 1;
    }
    if (ENTERMOVING == 1 && Bouton[0] && !MAINSEL) {
        const int dx = xMouse - axMouse, dy = yMouse - ayMouse;
        if (dx || dy) {
            MegaBoutonGaucheReleased = -20;
            z.ViewAngleA += 4 * dx;
            z.ViewAngleB += 4 * dy;
            if (PREVIOUS_CLICK > 0) PREVIOUS_CLICK--;
            POS_XDEPYDEP = 3;
        }
        axMouse = xMouse;
        ayMouse = yMouse;
    }
    if (Bouton[1]) COMPTEUR_VERTEX = 0;
    CObject3D* A = objectAt(z.CurrentWorldObject);
    CObject3D* B = objectAt(z.PreviousWorldObject);
    bool found = false;
    // The vertex under the cursor is searched only while no press, drag or finished click is
    // pending.
    if (!Bouton[0] && !SELECTION && !ENTERMOVING) {
        activated = 1;
        TMP_SELECTED_VERTICES_TO_CREATE_FACE = vertexUnderMouse(A, B, &found);
    }
    if (ENTERMOVING == 1) return;
    // Clearing PREVIOUS_CLICK uses the click up, so the next frame cannot store the same vertex
    // again.
    if (SELECTION == 1 && PREVIOUS_CLICK > 0) {
        axMouse = xMouse;
        ayMouse = yMouse;
        PREVIOUS_CLICK = 0;
        activated = 1;
        Bouton[0] = 0;
        const int v = vertexUnderMouse(A, B, &found);
        if (found && (A || B)) {
            // The index stays within 0 to 2 because createFace resets the counter on every path.
            SELECTED_VERTICES_TO_CREATE_FACE[COMPTEUR_VERTEX] = v;
            if (++COMPTEUR_VERTEX == 3) createFace(A, B);
        }
    }
}
