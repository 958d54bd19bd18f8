// "Upload Male Fit;Upload Female Fit" of "Bones and Props": a rigged body out of the scene built
// into the program (editor/data/biped.zor, made by scripts/make-builtin-bodies) appended as a
// world object and fitted onto the current one: to its box and shoulder width, or in face edit
// mode to its height, turned and moved after the oriented box of its unselected faces.
#include "editor/bones.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/transforms.h"
#include "scene/stream/myfile.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

extern const unsigned char FILE_biped_zor[];
extern const int SIZE_biped_zor;

namespace {

constexpr unsigned SCENE_AS_MODEL = 0x8A008;  // the loader's options for a scene read as a model

// The body of that index out of the built-in scene, with its tree, or false (nothing moved).
bool takeBuiltinBody(int index, CObject3D** body, CTree** tree)
{
    char path[1200];
    std::snprintf(path, sizeof path, "%s/data/biped.zor", ExecutablePath);
    std::unique_ptr<ZOR> t(new ZOR);
    // The loader fills its own key record, never the edited scene's.
    std::unique_ptr<anim_class> keys(new anim_class);
    std::memset(static_cast<void*>(keys.get()), 0, sizeof *keys);
    t->AnimContainer = keys.get();
    SetZORTemporaryFile((char*)FILE_biped_zor, SIZE_biped_zor);
    const bool loaded = t->Load(path, SCENE_AS_MODEL);
    ClearZORTemporaryFile();
    const bool found = loaded && index < t->NbWorldObjects && t->WorldObjects[index] && t->WorldTrees[index] &&
                       t->WorldTrees[index]->Root;
    if (found) {
        *body = t->WorldObjects[index];
        *tree = t->WorldTrees[index];
        t->WorldObjects[index] = nullptr;
        t->WorldTrees[index] = nullptr;
    }
    ANIM_ReleaseTracks(keys.get());
    t->AnimContainer = nullptr;
    t->Clean();
    return found;
}

bool pivotOf(CTree* t, const char* name, CVector& p)
{
    CNode* n = nullptr;
    t->GetNodeByName(t->Root, &n, name);
    if (!n) return false;
    p = n->Pivot;
    return true;
}

float span(const CVector& lo, const CVector& hi, int axis) { return (&hi.x)[axis] - (&lo.x)[axis]; }

bool usable(float v) { return std::isfinite(v) && v != 0; }

}  // namespace

void FitBuiltinBody(bool female)
{
    ZOR& z = Scene;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_NOTHING();
        return;
    }
    Bouton[0] = 0;
    const int c = z.CurrentWorldObject, n = z.NbWorldObjects;
    CObject3D* body = BoneWorldObject(c);
    if (!body || n >= SCENE_OBJECTS) {
        POK_NOTHING();
        return;
    }
    const float f = female ? 0.75f : 0.9f;
    // A flat object, or a body of no height, gives no factor: refused before anything changes.
    CVector Bmin, Bmax;
    Box(body, Bmin, Bmax);
    if (body->nVertices == 0 || !usable(span(Bmin, Bmax, 1)) ||
        (!z.FaceSelectionMode && (!usable(span(Bmin, Bmax, 0)) || !usable(span(Bmin, Bmax, 2))))) {
        POK_NOTHING();
        return;
    }
    CObject3D* fit = nullptr;
    CTree* tree = nullptr;
    CVector R, L;
    if (!takeBuiltinBody(female ? 1 : 0, &fit, &tree)) {
        POK_NOTHING();
        return;
    }
    CVector Nmin, Nmax;
    Box(fit, Nmin, Nmax);
    // The shoulders name the fit's width; a body without them, or of no extent, is not fitted.
    if (!pivotOf(tree, "R_shoulder", R) || !pivotOf(tree, "L_shoulder", L) || !(std::sqrt(vdist2(L, R)) > 0) ||
        !usable(span(Nmin, Nmax, 0)) ||
        !usable(span(Nmin, Nmax, 1)) || !usable(span(Nmin, Nmax, 2))) {
        DeleteSceneMesh(fit);
        DeleteSceneTree(tree);
        POK_NOTHING();
        return;
    }
    fit->Coo = body->Coo;
    fit->Rot = body->Rot;
    z.WorldObjects[n] = fit;
    z.WorldTrees[n] = tree;
    z.NbWorldObjects = n + 1;
    const float h = Bmin.y + (Bmax.y - Bmin.y) * 0.8f;
    CVector Hmin, Hmax, Fmin, Fmax;
    BoxY(body, Hmin, Hmax, h);
    BoxYP(body, Fmin, Fmax, h);
    Hmin.y = Hmax.y = Fmin.y = Fmax.y = 0;
    if (z.FaceSelectionMode) {
        if (body->nFaces == 0) {
            POK_NOTHING();
            return;
        }
        double sx = 0, sz = 0;
        for (int k = 0; k < body->nFaces; k++) {
            CFace& F = body->Faces[k];
            F.tag = F.tag2;
            for (int v : {F.v0, F.v1, F.v2}) sx += body->Vertices[v].Stok.x, sz += body->Vertices[v].Stok.z;
        }
        const float cx = (float)(sx / (3.0 * body->nFaces)), cz = (float)(sz / (3.0 * body->nFaces));
        CPOBGenerator g;
        CPOB* box = g.POBFrom2(body, 0, 0);
        const float s = span(Bmin, Bmax, 1) / span(Nmin, Nmax, 1);
        z.CurrentWorldObject = n;
        ScaleSelectedWOa(s, s, s);
        pivotOf(tree, "R_shoulder", R);
        pivotOf(tree, "L_shoulder", L);
        const float d = std::sqrt(vdist2(L, R));
        const float e0 = box->upper[0], e2 = box->upper[2];
        const bool first = e0 > e2;
        const CVector axis = first ? box->axis1 : box->axis3;
        const float angle = std::atan2(axis.z, axis.x);
        const float a = 0.6f * (first ? e0 : e2) / d;
        CMatrix M;
        M.Id();
        M.Rotation(0, angle, 0);
        Hmin = vmulPoint(Hmin, M), Hmax = vmulPoint(Hmax, M), Fmin = vmulPoint(Fmin, M), Fmax = vmulPoint(Fmax, M);
        const int k = first ? 2 : 0;
        const float r0 = std::fabs((&Fmax.x)[k]) / std::fabs((&Hmax.x)[k]);
        const float r1 = std::fabs((&Fmin.x)[k]) / std::fabs((&Hmin.x)[k]);
        const float flip = (first ? r0 < r1 : r1 < r0) ? 180.0f : 0.0f;
        if (std::isfinite(a) && a > 0) ScaleSelectedWOa(a, 1, a);
        fit->Rot.y += angle * 57.2958f + flip;
        fit->Coo = vadd(fit->Coo, vmake(cx, box->centre.y, cz));
        delete box;
        z.FaceSelectionMode = 0;
        if (SendMessage) SendMessage(1, 12, 40096, 1);
    } else {
        z.CurrentWorldObject = n;
        ScaleSelectedWOa(span(Bmin, Bmax, 0) / span(Nmin, Nmax, 0), span(Bmin, Bmax, 1) / span(Nmin, Nmax, 1),
                         span(Bmin, Bmax, 2) / span(Nmin, Nmax, 2));
        pivotOf(tree, "R_shoulder", R);
        pivotOf(tree, "L_shoulder", L);
        const float dx = L.x - R.x, dz = L.z - R.z;
        CVector Emin, Emax;
        BoxY(body, Emin, Emax, R.y);
        // No part of the object above the shoulders (an empty box) leaves the width the box gave.
        if (std::fabs(dx) > std::fabs(dz) && Emax.x > Emin.x)
            ScaleSelectedWOa((Emax.x - Emin.x) * f / std::fabs(dx), 1, 1);
        else if (std::fabs(dx) <= std::fabs(dz) && Emax.z > Emin.z)
            ScaleSelectedWOa(1, 1, (Emax.z - Emin.z) * f / std::fabs(dz));
    }
    BonesChanged(n);
}
