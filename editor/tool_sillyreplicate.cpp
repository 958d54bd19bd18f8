// The Silly Replicate tool's frame: keys, working copy, pick, orientation, preview, thumbnails,
// and the click's posing, cut, fold, tiling and patch actions.
#include "editor/tool_sillyreplicate.h"

#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/facepicking.h"
#include "editor/globals.h"
#include "editor/layout.h"
#include "editor/panels.h"
#include "editor/picking.h"
#include "editor/projection.h"
#include "editor/viewaids.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/autopatch.h"
#include "modelling/bendbinding.h"
#include "modelling/boxes.h"
#include "modelling/brushing.h"
#include "modelling/current.h"
#include "modelling/flatten.h"
#include "modelling/patchouli.h"
#include "modelling/planecut.h"
#include "modelling/replicate.h"
#include "modelling/spouze.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

float INC_RADIUS_IMPOSTORS_PATCHSILLY = 0.01f;
int COUNT_RADIUS_IMPOSTORS_PATCHSILLY = 0;
float DECALAGE_IMPOSTORS_PATCHSILLY_X = 0.0f, DECALAGE_IMPOSTORS_PATCHSILLY_Z = 0.0f;
int LOCK_POINTER_PATCHSILLY = 0;
CObject3D* SPOUZE_OBJECT_REWORKED = nullptr;
int SPOUZE_SELECTED = -1, SPOUZE_OBJECT_REWORKED_nv = -1, SPOUZE_OBJECT_REWORKED_nf = -1;
int TAGERR = -1;

namespace {

constexpr int KEY_UP = 256, KEY_DOWN = 257, KEY_LEFT = 258, KEY_RIGHT = 259, KEY_SPACE = 32;
constexpr int KEY_PAGEUP = 300, KEY_PAGEDOWN = 301, KEY_LSHIFT = 329, KEY_LCONTROL = 332;
constexpr float TO_DEGREES = 57.295776f;
const char* const OPTIMIZED = "The reference object to apply contains more than 6 quads, it's optimized.";

bool held(int code) { return TabKeys[code] != 0; }
bool letter(char c) { return held(c) || held(c - 'a' + 'A'); }
// A letter taken once: both entries cleared.
bool letterOnce(char c) {
    if (!letter(c)) return false;
    TabKeys[(int)c] = TabKeys[c - 'a' + 'A'] = 0;
    return true;
}

void undo(int code, int param) {
    if (backup_undo) backup_undo(code, param);
}

CObject3D* addedAt(int i) {
    ZOR& z = Scene;
    if (i < 0 || i >= z.NbAddedObjects || i >= SCENE_OBJECTS || !z.AddedObjects) return nullptr;
    return z.AddedObjects[i];
}

// The added object the reference stands for; null when it is not linked, or its object is gone
// (a deleted object leaves the reference unlinked).
CObject3D* linkedSource(CObject3D* reference) { return addedAt(reference->ImpostorIndex); }

bool skinnedWorld(int n) {
    ZOR& z = Scene;
    return !TOGGLE_ADDED && n >= 0 && n < z.NbWorldObjects && z.WorldTrees && z.WorldTrees[n] &&
           z.WorldTrees[n]->NbNodes() >= 1;
}

void releaseReworked() {
    if (SPOUZE_OBJECT_REWORKED) ReleaseObject(SPOUZE_OBJECT_REWORKED);
    SPOUZE_OBJECT_REWORKED = nullptr;
    SPOUZE_SELECTED = -1;
}

CObject3D* copyOf(CObject3D* W) { return W->Status != 0 ? W->Inverse2() : W->Duplicate2(); }

// Step 4: the frame's working copy of the target, null without a current object.
CObject3D* workingCopy() {
    ZOR& z = Scene;
    const int n = z.CurrentWorldObject;
    CObject3D* W = CurrentObject();
    if (!W) return nullptr;
    CObject3D* copy = nullptr;
    if (TOGGLE_ADDED) {
        copy = W->Duplicate2();
    } else if (SPOUZE_FORMS) {
        if (!SPOUZE_OBJECT_REWORKED || SPOUZE_SELECTED != n || SPOUZE_OBJECT_REWORKED_nv != W->nVertices ||
            SPOUZE_OBJECT_REWORKED_nf != W->nFaces) {
            releaseReworked();
            SPOUZE_SELECTED = n;
            SPOUZE_OBJECT_REWORKED_nv = W->nVertices;
            SPOUZE_OBJECT_REWORKED_nf = W->nFaces;
            CObject3D* raw = copyOf(W);
            CObject3D* welded = ConvertLinear(raw, SMALLF, 100);
            if (welded) welded->SetF012();
            ReleaseObject(raw);
            SPOUZE_OBJECT_REWORKED = welded;
        }
        copy = SPOUZE_OBJECT_REWORKED;
        // The object may have moved since the copy was made.
        if (copy) {
            copy->Coo = W->Coo;
            copy->Rot = W->Rot;
        }
    } else {
        releaseReworked();
        copy = copyOf(W);
    }
    if (copy) copy->Status = 0;
    return copy;
}

void releaseCopy(CObject3D* copy) {
    if (copy && copy != SPOUZE_OBJECT_REWORKED) ReleaseObject(copy);
}

float screenDistance(float x, float y, const WindowPoint& a, const WindowPoint& b) {
    const float ex = b.x - a.x, ey = b.y - a.y, L = std::sqrt(ex * ex + ey * ey);
    if (!(L > 0)) return std::sqrt((x - a.x) * (x - a.x) + (y - a.y) * (y - a.y));
    return std::fabs(ex * (y - a.y) - ey * (x - a.x)) / L;
}

// The first of three strictly below both others, else the second likewise, else the third.
int nearestOfThree(const float d[3]) {
    if (d[0] < d[1] && d[0] < d[2]) return 0;
    if (d[1] < d[0] && d[1] < d[2]) return 1;
    return 2;
}

CVector blend(CVector n, CVector m, float f) {
    f = std::min(1.0f, std::max(0.0f, f));
    CVector r = vadd(n, vscale(vsub(m, n), f));
    r.Normalise();
    return r;
}

// What the frame computed for the preview and the click.
struct Frame {
    CObject3D* reference = nullptr;
    CObject3D* copy = nullptr;
    CVector n;
    float maxY = -100000.0f;
    bool vertexMarker = false, sharp = false;
    WindowPoint marker{}, edgeA{}, edgeB{};
};

// Step 9: the picked face's world normal, smoothed towards the nearest edge's neighbour and the
// nearest vertex with Spouze Form and W or X held.
void faceNormal(Frame& f) {
    C3DAPIBASE& R = Render;
    CObject3D* c = f.copy;
    c->Calculate();
    CFace& face = c->Faces[FACE];
    f.n = face.NormCalc;
    if (!(SPOUZE_FORMS && (letter('w') || letter('x')))) return;
    if (c != SPOUZE_OBJECT_REWORKED) c->SetF012();
    const float mx = (float)xMouse, my = (float)yMouse;
    const int neighbours[3] = {face.f01, face.f12, face.f20};
    WindowPoint ends[3][2];
    CVector normals[3];
    float d[3];
    for (int k = 0; k < 3; k++) {
        const int g = neighbours[k];
        const bool open = g < 0 || g >= c->nFaces;
        const CVector a = open ? Pointer : face.vp[k]->Calc, b = open ? Pointer : face.vp[(k + 1) % 3]->Calc;
        ends[k][0] = ProjectToWindow(R, a);
        ends[k][1] = ProjectToWindow(R, b);
        normals[k] = open ? face.NormCalc : c->Faces[g].NormCalc;
        d[k] = screenDistance(mx, my, ends[k][0], ends[k][1]);
    }
    const int e = nearestOfThree(d);
    f.n = blend(f.n, normals[e], d[e] < 42 ? 0.5f - d[e] / 84.0f : 0.0f);
    const bool sharpEdge = vdot(face.NormCalc, normals[e]) < 0.9f;
    WindowPoint corners[3];
    float dv[3];
    for (int k = 0; k < 3; k++) {
        corners[k] = ProjectToWindow(R, face.vp[k]->Calc);
        dv[k] = std::sqrt((mx - corners[k].x) * (mx - corners[k].x) + (my - corners[k].y) * (my - corners[k].y));
    }
    const int v = nearestOfThree(dv);
    if (dv[v] < 21) {
        f.n = blend(f.n, face.vp[v]->NormCalc, 1.0f - dv[v] / 21.0f);
        f.vertexMarker = true;
        f.marker = corners[v];
    } else if (sharpEdge) {
        f.sharp = true;
        f.edgeA = ends[e][0];
        f.edgeB = ends[e][1];
    }
}

void spot(const WindowPoint& s, float r, float g, float b, float a) {
    Render.Quad(s.x - 64, s.y - 64, 128, 128, 0, 0, 1, 1, r, g, b, a);
}

// Step 10: the reference shaded, measured and cached for the preview.
void prepareReference(Frame& f) {
    ZOR& z = Scene;
    CObject3D* O = f.reference;
    Pointer.x = std::trunc(10.0f * Pointer.x) / 10.0f;
    Pointer.z = std::trunc(10.0f * Pointer.z) / 10.0f;
    CObject3D* shaded = linkedSource(O);
    if (!shaded) shaded = O;
    for (int i = 0; i < shaded->nVertices; i++) {
        CVertex& v = shaded->Vertices[i];
        const float e = vdot(v.Norm, z.DaylightPosition);
        const float b = std::min(1.0f, e > -0.3f ? 0.3f : -e);
        v.Diffuse.Init(0.5f * b, b, b, 0.5f);
        f.maxY = std::max(f.maxY, v.Stok.y);
    }
    for (int k = 0; k < O->nFaces; k++) O->Faces[k].tag = 0;
    if (PATCH_TEXTURE_AND_HEIGHT >= 1) PatchouliTexture(O, 1024, 1024);
    ReplicatePreviewBuffer(O, shaded);
}

// Step 11: the preview where the click would pose the copy.
void preview(const Frame& f) {
    C3DAPIBASE& R = Render;
    const float r = RADIUS_IMPOSTORS_PATCHSILLY;
    const CVector P = vadd(Pointer, vscale(f.n, f.maxY * r));
    CMatrix M;
    M.Id();
    M.Scaling(r, r, r);
    M.Translation(DECALAGE_IMPOSTORS_PATCHSILLY_X, 0, DECALAGE_IMPOSTORS_PATCHSILLY_Z);
    M.RotationDegre(ANGLE_IMPOSTORS_PATCH2, ANGLE_IMPOSTORS_PATCH, 0);
    M.Orientation_y(P, vscale(f.n, -1.0f));
    R.LoadWorldMatrix(M);
    R.SetParams(21, 264);
    R.SetParams(21, 32);
    R.SetParams(4, 5);
    R.SetParams(1, 1);
    R.SetParams(11, 8);
    if (vb_poseadded) {
        R.SetVertexBuffer(vb_poseadded);
        R.DrawVertexBuffer();
    }
    R.SetParams(11, 0);
    R.SetParams(21, 265);
    R.SetParams(1, 0);
}

// Step 12: the second spot, the vertex marker and the sharp edge.
void overlays(const Frame& f) {
    C3DAPIBASE& R = Render;
    R.LoadWorldMatrixId();
    R.SetParams(1, 0);
    R.SetParams(4, 5);
    R.SetTexture(1026);
    R.SetParams(6, 1);
    const WindowPoint p = ProjectToWindow(R, Pointer);
    if (f.vertexMarker) spot(p, 0, 1, 0, 0.5f);
    else spot(p, 1, 1, 0, 0.5f);
    if (f.vertexMarker) R.Quad(f.marker.x - 12, f.marker.y - 12, 24, 24, 0, 0, 1, 1, 0, 0.4f, 1);
    if (f.sharp) {
        const float a[4] = {f.edgeA.x, f.edgeA.y, f.edgeB.x, f.edgeB.y};
        R.Line(a[0], a[1], a[2], a[3], 0, 0.4f, 1);
        for (int k = 0; k < 4; k++)
            for (float s : {-1.0f, 1.0f}) {
                float b[4] = {a[0], a[1], a[2], a[3]};
                b[k] += s;
                R.Line(b[0], b[1], b[2], b[3], 0, 0.4f, 1);
            }
    }
    R.SetParams(6, 0);
    R.SetParams(1, 1);
    R.LoadWorldMatrixId();
}

// The copy's rotation in degrees: the turn and tilt, then its y axis against the normal.
CVector rotationFor(CVector n) {
    CMatrix M;
    M.Id();
    M.RotationDegre(ANGLE_IMPOSTORS_PATCH2, ANGLE_IMPOSTORS_PATCH, 0);
    M.Orientation_y(vmake(0, 0, 0), vscale(n, -1.0f));
    float ax, ay, az;
    M.Eulers(&ax, &ay, &az);
    return vmake(ax * TO_DEGREES, ay * TO_DEGREES, az * TO_DEGREES);
}

// The reference scaled and shifted in its own frame (normals unchanged).
CObject3D* scaledReplica(CObject3D* reference) {
    const float r = RADIUS_IMPOSTORS_PATCHSILLY;
    CObject3D* c = reference->Duplicate2();
    CMatrix M, I;
    M.Id();
    M.Scaling(r, r, r);
    M.Translation(DECALAGE_IMPOSTORS_PATCHSILLY_X, 0, DECALAGE_IMPOSTORS_PATCHSILLY_Z);
    I.Id();
    c->Apply(M, I);
    return c;
}

bool roomFor(bool merging) {
    if (merging || Scene.NbAddedObjects < SCENE_OBJECTS) return true;
    POK_INFO("The scene holds 8192 added objects: nothing posed.");
    return false;
}

// The impostor box of a reference linked to the added object source.
void poseImpostor(const Frame& f, CObject3D* source, CVector rot) {
    if (!roomFor(false)) return;
    undo(-555, 0);
    CObject3D* cube = new CObject3D;
    cube->Cube(0.5f, 0.5f, 0.5f);
    for (int k = 0; k < cube->nFaces; k++) cube->Faces[k].nT = 1023;
    ReleaseKeys(cube);
    ResetWO(cube);
    cube->Coo = vadd(Pointer, vscale(f.n, f.maxY));
    cube->Rot = rot;
    std::free(cube->KeyNames);
    cube->KeyNames = strdup(("IMPOSTORNAME \"" + std::string(source->Name) + "\"").c_str());
    Scene.AddedObjects[Scene.NbAddedObjects++] = cube;
    FLAG_NEWOBJECT = 999;
}

// The bone path: the copy bound to the target's bone slot under the pick and appended to the
// working copy only, as the tool has always done (the scene does not change).
void poseOnBones(const Frame& f, CObject3D* replica, CVector rot) {
    replica->Coo = held(KEY_LSHIFT) ? Pointer : vadd(Pointer, vscale(f.n, f.maxY));
    replica->Rot = rot;
    CObject3D* W = CurrentObject();
    const CMatrix T = PlacementMatrix(replica) * PlacementMatrix(W).Inverse4x4();
    const unsigned short k = f.copy->Faces[FACE].p0->Index[0];
    for (int i = 0; i < replica->nVertices; i++) {
        CVertex& v = replica->Vertices[i];
        v.Stok = vmulPoint(v.Stok, T);
        v.Index[0] = k;
        v.Index[1] = v.Index[2] = v.Index[3] = 0;
        v.Weights[0] = 1;
        v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
    }
    f.copy->Add(replica);
    FLAG_NEWOBJECT = 999;
}

// A plain click: the copy posed as a "SINGLE" object, appended to the collecting one with Group
// Single, draped over the target with Spouze Form.
void pose(const Frame& f) {
    CObject3D* O = f.reference;
    const float r = RADIUS_IMPOSTORS_PATCHSILLY;
    Bouton[0] = 0;
    const CVector rot = rotationFor(f.n);
    if (CObject3D* source = linkedSource(O)) return poseImpostor(f, source, rot);
    if (POZADDED_SINGLE_START >= 0 && !addedAt(POZADDED_SINGLE_START)) POZADDED_SINGLE_START = -666;
    const bool merging = POZADDED_SINGLE && POZADDED_SINGLE_START >= 0;
    if (!roomFor(merging)) return;
    CObject3D* replica = scaledReplica(O);
    if (skinnedWorld(Scene.CurrentWorldObject)) {
        poseOnBones(f, replica, rot);
        ReleaseObject(replica);
        return;
    }
    if (merging) undo(-666666, POZADDED_SINGLE_START);
    else undo(-555, 0);
    if (held(KEY_LSHIFT)) FlattenEdges(replica, CHECK_FLATTEN);
    if (SPOUZE_FORMS) {
        const float h = f.maxY > 0 ? f.maxY : 1.0f;
        replica->Coo = vadd(Pointer, vscale(f.n, h * r));
        replica->Rot = rot;
        const CMatrix M = PlacementMatrix(replica);
        SpouzeFormObject(replica, f.copy, Pointer, vscale(f.n, r * h), M);
    }
    replica->Coo = vadd(Pointer, vscale(f.n, f.maxY * r));
    replica->Rot = rot;
    if (merging) {
        CObject3D* G = addedAt(POZADDED_SINGLE_START);
        const CMatrix T = PlacementMatrix(replica) * PlacementMatrix(G).Inverse4x4();
        for (int i = 0; i < replica->nVertices; i++) replica->Vertices[i].Stok = vmulPoint(replica->Vertices[i].Stok, T);
        G->Add(replica);
        G->Modified = 1;
        ReleaseObject(replica);
    } else {
        POZADDED_SINGLE_START = Scene.NbAddedObjects;
        std::memset(replica->Name, 0, sizeof replica->Name);
        std::strcpy(replica->Name, "SINGLE");
        ReleaseKeys(replica);
        ResetWO(replica);
        Scene.AddedObjects[Scene.NbAddedObjects++] = replica;
    }
    FLAG_NEWOBJECT = 999;
}

void clearFaceTags(CObject3D* o) {
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 0;
}

// The planar region around face `face` of target (world data made) tagged 1: the faces with a
// vertex closer than R to p, turned as that face and in its plane; or with C held the whole
// connected part. Returns the count tagged; each tag copied into the second tag.
int tagRegion(CObject3D* target, int face, CVector p, float R) {
    clearFaceTags(target);
    if (letter('c')) {
        target->TagCloseToCloseFaces2(face, face, 1);
        target->Faces[face].tag = 1;
    } else {
        const CVector m = target->Faces[face].NormCalc;
        const float k = vdot(m, target->Faces[face].p0->Calc);
        for (int j = 0; j < target->nFaces; j++) {
            CFace& g = target->Faces[j];
            bool close = false;
            for (int c = 0; c < 3 && !close; c++) close = vsub(g.vp[c]->Calc, p).Norme() < R;
            if (close && vdot(m, g.NormCalc) > 1 - SMALLF && std::fabs(vdot(g.NormCalc, g.p0->Calc) - k) < SMALLF)
                g.tag = 1;
        }
    }
    int count = 0;
    for (int j = 0; j < target->nFaces; j++) {
        target->Faces[j].tag2 = (short)target->Faces[j].tag;
        count += target->Faces[j].tag == 1;
    }
    return count;
}

// The result's placement moved onto the centre of its box, unturned.
void centred(CObject3D* o) {
    o->Rot = vmake(0, 0, 0);
    const CVector c = o->BoundingCenter();
    o->BoundingCentered();
    o->Coo = c;
}

// The warp passes' move of a placement x (or z) across the bounds [lo, hi]: false when the copy
// does not cross that side.
bool warped(int pass, CVector& p, CVector lo, CVector hi, float q) {
    switch (pass) {
    case 0:
        if (!(p.x < hi.x && p.x + q > hi.x)) return false;
        p.x = p.x - hi.x + lo.x;
        return true;
    case 1:
        if (!(p.x > lo.x && p.x - q < lo.x)) return false;
        p.x = p.x - lo.x + hi.x;
        return true;
    case 2:
        if (!(p.z < hi.z && p.z + q > hi.z)) return false;
        p.z = p.z - hi.z + lo.z;
        return true;
    default:
        if (!(p.z > lo.z && p.z - q < lo.z)) return false;
        p.z = p.z - lo.z + hi.z;
        return true;
    }
}

// MODECUT 1 to 3: the copy cut to the picked planar region, flattened at its border, repeated
// across the target's bounds with XZ Warp.
void cut(Frame& f) {
    Bouton[0] = 0;
    const float r = RADIUS_IMPOSTORS_PATCHSILLY;
    CObject3D* replica = scaledReplica(f.reference);
    CObject3D* target = f.copy;
    CObject3D* optimized = nullptr;
    target->SetF012();
    target->Calculate();
    CVector mn, mx;
    Box(replica, mn, mx);
    float R = 2 * vadd(vscale(vsub(mx, mn), r), vmake(DECALAGE_IMPOSTORS_PATCHSILLY_X, 0, DECALAGE_IMPOSTORS_PATCHSILLY_Z)).Norme();
    CVector lo, hi;
    if (POZADDED_XZWARP) {
        BoxCalc(target, lo, hi);
        replica->Radius = replica->CalculateRadius();
    }
    const CVector rot = rotationFor(f.n);
    const int last = POZADDED_XZWARP ? 3 : -1;
    for (int pass = -1; pass <= last; pass++) {
        replica->Coo = held(KEY_LSHIFT) ? Pointer : vadd(Pointer, vscale(f.n, f.maxY));
        replica->Rot = rot;
        CVector p = Pointer;
        if (pass >= 0) {
            if (!warped(pass, replica->Coo, lo, hi, replica->Radius)) continue;
            p = replica->Coo;
            float best = 10000000.0f;
            for (int j = 0; j < target->nFaces; j++) {
                const CFace& g = target->Faces[j];
                const CVector c = vscale(vadd(vadd(g.p0->Calc, g.p1->Calc), g.p2->Calc), 1.0f / 3.0f);
                const float d = (c.x - p.x) * (c.x - p.x) + (c.z - p.z) * (c.z - p.z);
                if (d < best) {
                    best = d;
                    FACE = j;
                }
            }
        }
        const int tagged = tagRegion(target, FACE, p, R);
        if (pass == -1 && tagged >= 13) {
            optimized = Optimize(target);
            if (!optimized) break;
            optimized->Coo = target->Coo;
            optimized->Rot = target->Rot;
            optimized->Calculate();
            // The pick finds the face on the optimised copy; the point stays the snapped one, so
            // that the warp's copies are shifted by exactly the bounds' extent.
            const CVector picked = Pointer;
            const int n = GetFaceObjectMouseObj(optimized, 1.0f);
            Pointer = picked;
            if (n != Scene.CurrentWorldObject) break;  // no longer under the mouse: nothing changes
            if (n != TAGERR) POK_INFO(OPTIMIZED);
            TAGERR = n;
            optimized->SetF012();
            const CFace& g = optimized->Faces[FACE];
            float longest = 0;
            for (int k = 0; k < 3; k++) longest = std::max(longest, vsub(g.vp[k]->Calc, g.vp[(k + 1) % 3]->Calc).Norme());
            R = 2 * longest;
            tagRegion(optimized, FACE, Pointer, R);
            target = optimized;
        }
        replica->Calculate();
        CObject3D* piece = CutByObjSelectedFaces(replica, target);
        // Nothing tagged under it (or nothing inside): the whole copy, in world coordinates as a
        // cut piece is, so that the centring below keeps it where it was placed.
        if (!piece) {
            piece = replica->Duplicate2();
            for (int i = 0; i < piece->nVertices; i++) piece->Vertices[i].Stok = replica->Vertices[i].Calc;
            piece->Coo = piece->Rot = vmake(0, 0, 0);
        }
        centred(piece);
        if (MODECUT == 2) FlattenEdges(piece, CHECK_FLATTEN);
        else if (MODECUT == 3) FlattenEdgesShort(piece, CHECK_FLATTEN);
        StoreSingleCopy(piece, true);
        FLAG_NEWOBJECT = 999;
        ReleaseObject(piece);
    }
    ReleaseObject(replica);
    if (optimized) ReleaseObject(optimized);
}

// Left Control: the copy bound to hinges along the picked region's border, folded over it and
// trimmed below the surface.
void fold(Frame& f) {
    Bouton[0] = 0;
    undo(-555, 0);
    CObject3D* target = f.copy;
    target->SetF012();
    target->Calculate();
    clearFaceTags(target);
    const CVector m = target->Faces[FACE].NormCalc, v0 = target->Faces[FACE].p0->Calc;
    const float d = vdot(m, vsub(vscale(m, 0.6f * f.maxY), v0));
    if (held('c')) {
        target->TagCloseToCloseFaces2(FACE, FACE, 1);
        target->Faces[FACE].tag = 1;
    } else {
        recTagCoplanarFaces(target, FACE, FACE, 1);
    }
    for (int j = 0; j < target->nFaces; j++) target->Faces[j].tag2 = (short)target->Faces[j].tag;
    CObject3D* replica = scaledReplica(f.reference);
    if (held(KEY_LSHIFT)) {
        replica->Coo = Pointer;
        EFCBOSF = 0.3f * f.maxY;
    } else {
        replica->Coo = vadd(Pointer, vscale(f.n, f.maxY));
        EFCBOSF = 0.7f * f.maxY;
    }
    replica->Rot = rotationFor(f.n);
    replica->Calculate();
    EdgesForCutByObjSelectedFacesTag(replica, target, 1);
    FoldOverHinges(replica);
    for (int j = 0; j < replica->nFaces; j++) {
        CFace& g = replica->Faces[j];
        g.tag = g.p0->Weights[0] > 0.9f || g.p1->Weights[0] > 0.9f || g.p2->Weights[0] > 0.9f ? 1 : 0;
    }
    CObject3D* folded = replica->DuplicateSelected2(0);
    CObject3D* nearPart = replica->DuplicateSelected2(1);
    CObject3D* result = nullptr;
    if (folded) {
        folded->Coo = folded->Rot = vmake(0, 0, 0);
        for (int i = 0; i < folded->nVertices; i++) folded->Vertices[i].Calc = folded->Vertices[i].Stok;
        result = CutByPlaneSelectedFaces(folded, m.x, m.y, m.z, d);
        if (result)
            for (int i = 0; i < result->nVertices; i++) result->Vertices[i].Stok = result->Vertices[i].Calc;
    }
    if (nearPart) {
        if (MODECUT == 2) FlattenEdgesZero(nearPart, CHECK_FLATTEN);
        else if (MODECUT == 3) FlattenEdgesShortZero(nearPart, CHECK_FLATTEN);
        if (result) result->Add(nearPart);
        else result = nearPart->Duplicate2();
    }
    if (result) {
        centred(result);
        StoreSingleCopy(result, true);
        FLAG_NEWOBJECT = 999;
        ReleaseObject(result);
    }
    for (CObject3D* o : {replica, folded, nearPart})
        if (o) ReleaseObject(o);
}

// d and left Control: the picked coplanar region tiled with copies (every frame the button is
// down).
void tile(Frame& f) {
    CObject3D* target = f.copy;
    target->SetF012Near();
    clearFaceTags(target);
    recTagCoplanarFaces(target, FACE, FACE, 1);
    AutoPatchSillyReplicatePointer(f.reference, target, 1, FACE, 1.0f);
}

// PATCH_TEXTURE_AND_HEIGHT 1 to 3: the reference's height and colour pressed onto the current
// object through the patch plane.
void patch(const Frame& f) {
    CObject3D* plane = __patchouli_obj;
    CObject3D* target = CurrentObject();
    if (plane && target) {
        plane->Coo = vadd(held(KEY_LSHIFT) ? Pointer : vadd(Pointer, vscale(f.n, f.maxY)), f.n);
        plane->Rot = rotationFor(f.n);
        static const int MODES[4] = {0, 3, 1, 2};
        const int mode = MODES[PATCH_TEXTURE_AND_HEIGHT];
        Patchouli(target, mode);
        if (POZADDED_XZWARP) {
            CVector lo, hi;
            target->Calculate();
            BoxCalc(target, lo, hi);
            const CVector kept = plane->Coo;
            for (int pass = 0; pass < 4; pass++) {
                if (warped(pass, plane->Coo, lo, hi, plane->Radius)) Patchouli(target, mode);
                plane->Coo = kept;
            }
        }
    }
    Bouton[0] = 0;
}

void clickActions(Frame& f, bool click) {
    if (!click || FACE < 0 || FACE >= f.copy->nFaces) return;
    if (PATCH_TEXTURE_AND_HEIGHT >= 1) return patch(f);
    if (held('d') && held(KEY_LCONTROL)) return tile(f);
    if (held(KEY_LCONTROL)) return fold(f);
    if (MODECUT == 0 || skinnedWorld(Scene.CurrentWorldObject)) return pose(f);
    cut(f);
}

// Steps 1 to 3: scale, arrows and space.
void keys() {
    INC_RADIUS_IMPOSTORS_PATCHSILLY = COUNT_RADIUS_IMPOSTORS_PATCHSILLY <= 5 ? 0.01f : 0.05f;
    if (held(KEY_PAGEUP)) {
        RADIUS_IMPOSTORS_PATCHSILLY += INC_RADIUS_IMPOSTORS_PATCHSILLY;
        COUNT_RADIUS_IMPOSTORS_PATCHSILLY++;
    } else if (held(KEY_PAGEDOWN)) {
        RADIUS_IMPOSTORS_PATCHSILLY -= INC_RADIUS_IMPOSTORS_PATCHSILLY;
        COUNT_RADIUS_IMPOSTORS_PATCHSILLY++;
    } else {
        COUNT_RADIUS_IMPOSTORS_PATCHSILLY = 0;
    }
    if (!(RADIUS_IMPOSTORS_PATCHSILLY >= 0.2f)) RADIUS_IMPOSTORS_PATCHSILLY = 0.2f;
    if (RADIUS_IMPOSTORS_PATCHSILLY > 32) RADIUS_IMPOSTORS_PATCHSILLY = 32;
    if (LOCK_POINTER_PATCHSILLY && ReplicateAdded) {
        const float s = 0.05f * ReplicateAdded->Radius;
        if (held(KEY_LEFT)) DECALAGE_IMPOSTORS_PATCHSILLY_X -= s;
        if (held(KEY_RIGHT)) DECALAGE_IMPOSTORS_PATCHSILLY_X += s;
        if (held(KEY_UP)) DECALAGE_IMPOSTORS_PATCHSILLY_Z -= s;
        if (held(KEY_DOWN)) DECALAGE_IMPOSTORS_PATCHSILLY_Z += s;
    } else {
        if (held(KEY_LEFT)) ANGLE_IMPOSTORS_PATCH -= 5;
        if (held(KEY_RIGHT)) ANGLE_IMPOSTORS_PATCH += 5;
        if (held(KEY_UP)) ANGLE_IMPOSTORS_PATCH2 -= 5;
        if (held(KEY_DOWN)) ANGLE_IMPOSTORS_PATCH2 += 5;
    }
    if (held(KEY_SPACE)) {
        RADIUS_IMPOSTORS_PATCHSILLY = 1;
        ANGLE_IMPOSTORS_PATCH = ANGLE_IMPOSTORS_PATCH2 = 0;
        TabKeys[KEY_SPACE] = 0;
    }
}

// Step 7: the lock, the slot swaps and the quarter turn.
void referenceKeys() {
    if (letter('l')) {
        LOCK_POINTER_PATCHSILLY = 1;
    } else {
        LOCK_POINTER_PATCHSILLY = 0;
        DECALAGE_IMPOSTORS_PATCHSILLY_X = DECALAGE_IMPOSTORS_PATCHSILLY_Z = 0;
    }
    ReplicateSlotKeys();
    if (letterOnce('y')) {
        ANGLE_IMPOSTORS_PATCH += 90;
        while (ANGLE_IMPOSTORS_PATCH > 360) ANGLE_IMPOSTORS_PATCH -= 360;
        ANGLE_IMPOSTORS_PATCH = std::trunc(ANGLE_IMPOSTORS_PATCH / 90.0f) * 90.0f;
    }
}

}  // namespace

void DrawSillyReplicate() {
    C3DAPIBASE& R = Render;
    keys();
    Frame f;
    f.copy = workingCopy();
    const bool click = Bouton[0] != 0 && POS_XDEPYDEP == 0;
    if (!Bouton[0]) POS_XDEPYDEP = 0;
    if (f.copy && ReplicateAdded && GetFaceObjectMouseObject(Scene.CurrentWorldObject, f.copy, 1.0f) == Scene.CurrentWorldObject &&
        FACE >= 0 && FACE < f.copy->nFaces) {
        referenceKeys();
        f.reference = ReplicateAdded;
        // 8. The pointer spot.
        CursorQuadStates();
        spot(ProjectToWindow(R, Pointer), 1, 1, 0, 1);
        EndCursorQuadStates();
        faceNormal(f);
        if (f.reference->nFaces > 0) {
            prepareReference(f);
            preview(f);
            overlays(f);
            clickActions(f, click);
        }
    }
    releaseCopy(f.copy);
    ReplicateThumbnails();
}
