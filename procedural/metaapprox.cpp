/*
 * Puts ball objects into the scene and decides how many of them stand in for a given mesh.
 * MegaFunction either measures the selected objects with OrientedVectors and adds one ball or tube
 * for each, or hands the current object to ApproximateForMetaballs, which walks a tree of boxes
 * and passes the chosen ones to genPOBMeta. The ball and tube functions here all end in the local
 * helper that appends to Scene.WorldObjects. Vertex and face tags are shared scratch state: both
 * functions that build boxes overwrite them before calling CPOBGenerator.
 */
#include "procedural/metaapprox.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "procedural/medialaxis.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

CObject3D* ball(CVector centre, float radius, bool positive)
{
    if (Scene.NbWorldObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 world objects: the metaball was not added.");
        return nullptr;
    }
    // Comes after the capacity test and before the array changes, so a refused ball takes no undo
    // step.
    backup_undo(345, 0);
    CObject3D* o = new CObject3D;
    o->OpenSphereTri(radius, 6);
    std::strcpy(o->Name, positive ? "BALL +" : "BALL -");
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Coo = centre;
    o->Status = positive ? 666 : 667;
    o->SceneGroup = Scene.SceneId;
    ResetRefTagA(o);
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    return o;
}

// One extent under SMALLF2 is enough. The callers then fall back to a coarser box, down to the
// root.
bool flat(const CPOB* b)
{
    for (int i = 0; i < 3; i++)
        if (std::fabs(b->upper[i]) < SMALLF2) return true;
    return false;
}

float length(const CVector& v) { return std::sqrt(vdot(v, v)); }

}  // namespace

CObject3D* AddMetaBall(CVector centre, float radius) { return ball(centre, radius, true); }

CObject3D* SubMetaBall(CVector centre, float radius) { return ball(centre, radius, false); }

void AddMetaBallTube(CVector a, CVector b, float radius)
{
    // Room for both balls is tested up front, so that n and n + 1 are the indices of the new pair
    // when the link is made. With 8191 objects present, not even the first ball is added.
    if (Scene.NbWorldObjects + 2 > SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 world objects: the tube was not added.");
        return;
    }
    const int n = Scene.NbWorldObjects;
    AddMetaBall(a, radius);
    AddMetaBall(b, radius);
    Scene.setlink(n, n + 1, vmake(0, 0, 0), 1.0f);
}

void ResetRefTagA(CObject3D* obj)
{
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = obj->Vertices[i].tag2 = 0;
    for (int j = 0; j < obj->nFaces; j++) {
        obj->Faces[j].tag = obj->Faces[j].tag2 = 0;
        obj->Faces[j].ref = 0;
    }
}

CObject3D* ScaleObj(CObject3D* obj, float k)
{
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].Stok = vscale(obj->Vertices[i].Stok, k);
    return obj;
}

// Tags the whole object with 1, so earlier tag values are lost. The box is in the object's local
// space: its axes are turned by the rotation and stretched to their half extents, while the centre
// is turned and then moved by Coo. When no box comes back, the centre is Coo and the axes are
// zero.
void OrientedVectors(CObject3D* obj, CVector* centre, CVector* axis1, CVector* axis2, CVector* axis3)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(obj->Rot.x, obj->Rot.y, obj->Rot.z);
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 1;
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag = 1;
    CPOBGenerator g;
    CPOB* box = g.POBFrom2(obj, 1, 0);
    if (!box) {
        *centre = obj->Coo;
        *axis1 = *axis2 = *axis3 = vmake(0, 0, 0);
        return;
    }
    *axis1 = vscale(vmulDir(box->axis1, M), box->upper[0]);
    *axis2 = vscale(vmulDir(box->axis2, M), box->upper[1]);
    *axis3 = vscale(vmulDir(box->axis3, M), box->upper[2]);
    *centre = vadd(vmulDir(box->centre, M), obj->Coo);
    obj->Physic->FreePob(box);
}

void ApproximateForMetaballs(CObject3D* obj, int, bool)
{
    bool marked = false;
    for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 0;
    for (int j = 0; j < obj->nFaces; j++) {
        CFace& f = obj->Faces[j];
        // The working tag is copied from tag2, and a marked face marks its three corners too.
        // Corners are shared between faces, so the vertex tags are cleared before this loop and
        // not inside it.
        f.tag = f.tag2;
        if (f.tag) {
            f.p0->tag = f.p1->tag = f.p2->tag = 1;
            marked = true;
        }
    }
    if (!marked) {
        for (int i = 0; i < obj->nVertices; i++) obj->Vertices[i].tag = 1;
        for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag = 1;
    }
    CPOBGenerator g;
    CPOB* root = g.POBFrom2(obj, 1, 4);
    if (!root) return;
    CPOB *A = root->child1, *B = root->child2;
    // A missing child leaves null in its two places, which makes allFour false below.
    CPOB* grand[4] = {A ? A->child1 : nullptr, A ? A->child2 : nullptr, B ? B->child1 : nullptr, B ? B->child2 : nullptr};
    bool allFour = true;
    for (CPOB* x : grand) allFour = allFour && x && !flat(x);
    if (!A && !B) {
        genPOBMeta(obj, root);
    } else if (allFour) {
        // Each of the four boxes may be refined by two more levels: a child with two usable
        // children gives way to them, otherwise it is taken itself. One box here thus becomes one
        // to four, and the object gets four to sixteen. With TabKeys[329] set it stays at four.
        for (CPOB* x : grand) {
            if (TabKeys[329] || (!x->child1 && !x->child2)) {
                genPOBMeta(obj, x);
                continue;
            }
            for (CPOB* c : {x->child1, x->child2}) {
                if (!c) continue;
                if (c->child1 && c->child2 && !flat(c->child1) && !flat(c->child2)) {
                    genPOBMeta(obj, c->child1);
                    genPOBMeta(obj, c->child2);
                } else {
                    genPOBMeta(obj, c);
                }
            }
        }
    } else if ((!A || !flat(A)) && (!B || !flat(B))) {
        // A missing child passes the test above, so an only child is used alone; one flat child
        // sends both back to the root box.
        if (A) genPOBMeta(obj, A);
        if (B) genPOBMeta(obj, B);
    } else {
        genPOBMeta(obj, root);
    }
    obj->Physic->FreePob(root);
}

void MegaFunction()
{
    const bool added = TOGGLE_ADDED != 0;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (TOGGLE_SELECTION) {
        struct Box {
            CVector centre, axis[3];
        };
        // All boxes are measured before the first ball is added, so the walk over the scene's
        // arrays is over when AddMetaBall starts to change them.
        std::vector<Box> boxes;
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++) {
            CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
            if (!o || !WorldObjectSelected[i]) continue;
            Box b;
            OrientedVectors(o, &b.centre, &b.axis[0], &b.axis[1], &b.axis[2]);
            boxes.push_back(b);
        }
        for (const Box& b : boxes) {
            const float l[3] = {length(b.axis[0]), length(b.axis[1]), length(b.axis[2])};
            int k = 2;
            if (l[0] > l[1] && l[0] > l[2]) k = 0;
            else if (l[1] > l[0] && l[1] > l[2]) k = 1;
            const float o1 = l[(k + 1) % 3], o2 = l[(k + 2) % 3];
            const float r = std::sqrt(o1 * o1 + o2 * o2);
            // r is the half diagonal of the cross-section. Half lengths 4, 1, 1 give r = 1.41, and
            // 4 exceeds 2.12, so a tube of radius 0.71 runs the full length; 2, 1, 1 stays below
            // 2.12 and becomes one ball of radius 0.71.
            if (l[k] > 1.5f * r) {
                CVector u = b.axis[k];
                u.Normalise();
                AddMetaBallTube(vsub(b.centre, vscale(u, l[k])), vadd(b.centre, vscale(u, l[k])), 0.5f * r);
            } else {
                AddMetaBall(b.centre, 0.5f * r);
            }
        }
        CALC_METABALLS = 1;
        return;
    }
    if (TOGGLE_TREEEDIT) return;
    const int i = Scene.CurrentWorldObject;
    if (i < 0 || i >= count || i >= SCENE_OBJECTS) return;
    CObject3D* o = added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
    if (!o || (!added && Scene.WorldTrees && Scene.WorldTrees[i])) return;
    CALC_METABALLS = 1;
    ApproximateForMetaballs(o, 0, false);
}
