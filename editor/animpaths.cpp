/*
 * Draws the paths in one pass over the frames: DrawPaths handles camera and target at a frame,
 * then calls objectKey for the current and previous objects at that same frame. Both read their
 * keys from the global Anim and work in world positions, so DrawPaths loads an identity world
 * matrix first. objectKey replaces that matrix for the wire edges and restores identity
 * afterwards.
 */
#include "editor/animpaths.h"

#include "animation/anim.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "editor/globals.h"
#include "editor/litarrows.h"
#include "editor/objectoverlays.h"
#include "editor/overlays.h"
#include "editor/pathkeys.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>

float PATH_TIME_DT = 0.0f;

namespace {

constexpr int GREEN = 1091, BLUE = 1092, MAGENTA = 1093, PINK = 1094, WHITE = 1095;
constexpr float LINE_R = 0.8f, LINE_G = 0.8f, LINE_B = 0.4f;

// Frames beyond the tag table count as untagged, so a long animation does not read outside it.
bool tagged(const int* tags, int k) { return k >= 0 && k < PATH_TAG_SLOTS && tags[k]; }

// One object's arrow, polyline piece and tagged pose at frame k.
void objectKey(CObject3D* o, int i, int k, bool added, bool editing) {
    anim_class& a = Anim;
    CVector* pos = added ? a.positionAddedKeys[i] : a.positionKeys[i];
    CVector* rot = added ? a.rotationAddedKeys[i] : a.rotationKeys[i];
    if (!pos || !rot) return;
    const bool key = editing && tagged(added ? tag_anim_added : tag_anim_world, k);
    CMatrix R;
    R.Id();
    R.RotationDegre(rot[k]);
    const CVector up = vmulDir(vmake(0, -0.25f, 0), R);
    DrawArrow(pos[k], vadd(pos[k], up), key ? 1.5f : 0.5f, key ? WHITE : BLUE);
    if (k > 0) Render.Line(pos[k], pos[k - 1], LINE_R, LINE_G, LINE_B);
    // A null object still gets its arrow and path; only the wire pose needs the mesh.
    if (!key || !o) return;
    // The grey level swings between 0.25 and 0.35; adding i + k shifts the phase from key to key.
    const float s = 0.3f + 0.05f * std::sin((float)(i + k) + PATH_TIME_DT);
    CMatrix M;
    M.Id();
    M.RotationDegre(rot[k]);
    if (added && a.quaternionAddedKeys[i]) M.Mq(a.quaternionAddedKeys[i][k]);
    M.Translation(pos[k]);
    Render.LoadWorldMatrix(M);
    DrawEdgesObj(o, s, s, s);
    Render.LoadWorldMatrixId();
}

}  // namespace

void DrawPaths() {
    PATH_TIME_DT += 0.07f * LEVELEDIT_TIME_DT;
    anim_class& a = Anim;
    if (!TOGGLE_GRID || !a.active || !a.cameraKeys || !a.targetKeys || !a.decalKeys) return;
    C3DAPIBASE& R = Render;
    R.LoadWorldMatrixId();
    const int n = a.nbFrames;
    if (n < 0) return;
    const bool editing = TOGGLE_SELECTPATHS != 0;
    const ZOR& z = Scene;
    const int selected = z.CurrentWorldObject, second = z.PreviousWorldObject;
    // nbFrames is the last index, not a count: with 10, frames 0 to 10 are drawn and the key
    // arrays need 11 entries.
    for (int k = 0; k <= n; k++) {
        const CVector C = vadd(a.cameraKeys[k], a.decalKeys[k]), T = a.targetKeys[k];
        int texture = GREEN;
        if (editing) {
            const bool c = tagged(tag_anim_camera, k), t = tagged(tag_anim_target, k);
            texture = c && t ? WHITE : c ? PINK : t ? MAGENTA : GREEN;
        }
        DrawArrow(C, T, 1.0f, texture);
        if (editing) {
            R.SetTexture(1023);
            DrawPoint(C, 1, 1, 1);
            DrawPoint(T, 1, 1, 1);
        }
        if (k > 0) {
            R.Line(C, vadd(a.cameraKeys[k - 1], a.decalKeys[k - 1]), LINE_R, LINE_G, LINE_B);
            R.Line(T, a.targetKeys[k - 1], LINE_R, LINE_G, LINE_B);
        }
        const bool added = TOGGLE_ADDED == 1;
        // A TOGGLE_ADDED value other than 0 or 1 leaves only the camera and target paths.
        if (TOGGLE_ADDED != 0 && !added) continue;
        const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
        CObject3D** table = added ? z.AddedObjects : z.WorldObjects;
        // An object that is both current and previous is drawn once, and an index of -1 matches
        // nothing.
        for (int i = 0; i < count && i < ANIM_SLOTS; i++)
            if (i == selected || i == second) objectKey(table ? table[i] : nullptr, i, k, added, editing);
    }
}
