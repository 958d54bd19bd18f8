/*
 * Turns a dialog answer into a change on the current world object, either a reflection plane with
 * a new texture opacity or a vertical drape onto the previous object. The dialog functions take
 * the answer and pass its number to doPropertyTexture or doFlatten, which check the scene, record
 * a macro line and change the mesh. ReflectSet has to run before the reflection is applied,
 * because it leaves the texture slot in the shared setprops_texture_nt. The objects are reached
 * through indices kept in Scene, so an index out of range means nothing is done.
 */
#include "editor/mirrorfaces.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>

int setprops_texture_nt = -1;
int WATER = 0, endappreflect = 0;

namespace {

const char* NOTHING = "There is nothing to do with your selection.";

CObject3D* world(int i) { return i >= 0 && i < Scene.NbWorldObjects ? Scene.WorldObjects[i] : nullptr; }

}  // namespace

void ReflectSet()
{
    setprops_texture_nt = -1;
    endappreflect = 0;
    CObject3D* o = world(Scene.CurrentWorldObject);
    if (!o || o->nFaces < 1) return;
    if (WATER) {
        setprops_texture_nt = o->Faces[o->nFaces - 1].nT;
    } else {
        // The loop ends at the first tagged face whose nT is 0 or more; a tagged face with a
        // negative nT is passed by.
        for (int f = 0; f < o->nFaces && setprops_texture_nt < 0; f++)
            if (o->Faces[f].tag2 == 1) setprops_texture_nt = o->Faces[f].nT;
    }
}

namespace {

void reflectDialog()
{
    ReflectSet();
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("ReflectC", a.text);
    int value = -1;
    if (a.kind == DialogAnswer::Values) a.Int(0, &value);
    if (value >= 0) doPropertyTexture(false, setprops_texture_nt, value);
    endappreflect = 1;
}

void flattenDialog()
{
    const DialogAnswer a = TakeDialogAnswer();
    StandIn("FlattenC", a.text);
    // The slider may give negative offsets, so -1 cannot mean "no answer" here; -1000000 does. An
    // answer of 250 becomes an offset of 0.25.
    int value = -1000000;
    if (a.kind == DialogAnswer::Values) a.Int(0, &value);
    if (value != -1000000) doFlatten(0.001f * (float)value);
}

}  // namespace

void (*ReflectC)() = reflectDialog;
void (*FlattenC)() = flattenDialog;

bool doPropertyTexture(bool water, int slot, int value)
{
    CObject3D* o = world(Scene.CurrentWorldObject);
    int last = -1;
    for (int f = 0; o && f < o->nFaces; f++)
        if (o->Faces[f].tag2 == 1) last = f;
    // A plane needs a tagged face to come from, and the object holds six.
    if (!o || last < 0 || slot < 0 || slot >= SCENE_TEXTURES || Scene.Textures[slot].used != 1 ||
        o->Rare->nPlanes < 0 || o->Rare->nPlanes >= 6) {
        POK_INFO(NOTHING);
        return false;
    }
    InfoTexture& t = Scene.Textures[slot];
    // The opacity is held to 0..100, so 130 is stored as 100, while the macro line below keeps the
    // 130 that was asked for.
    t.opacity = (uint8_t)(value < 0 ? 0 : value > 100 ? 100 : value);
    if (Scene.RenderDevice) {
        Scene.RenderDevice->FreeTexture(slot);
        // glowValue packs three 4-bit numbers, lowest first: 0x321 is passed on as 1, 2, 3.
        GetTexture(slot, t.opacity, t.glowMode, t.glowValue & 15, (t.glowValue >> 4) & 15, (t.glowValue >> 8) & 15);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %d", water ? "FACES SETWATERREFLECT" : "FACES SETREFLECT", slot, value);
    ADDSCRIPT_LINE(line);
    o->Calculate();
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag2 == 1) o->Faces[f].ref = 1;
    const CFace& F = o->Faces[last];
    const CVector n = F.NormCalc, p = o->Vertices[F.v0].Calc;
    // The plane is n.x*x + n.y*y + n.z*z + d = 0 through the face's first vertex. With n = (0, 1,
    // 0) and p = (2, 5, 3), d is -5, and p itself gives 5 - 5 = 0.
    o->Rare->Planes[o->Rare->nPlanes++].Init(n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z));
    o->Modified = 1;
    return true;
}

void FlattenOnto(CObject3D* A, CObject3D* B, float offset)
{
    A->Calculate();
    B->Calculate();
    B->SetFaces();  // the faces' vertex pointers, which the segment test reads
    CMatrix M;
    M.Id();
    M.RotationDegre(A->Rot);
    M.Translation(A->Coo);
    // The drape is worked out in world space (Calc), but the vertex is also stored in the object's
    // own space (Stok); the inverse of the object's rotation and translation takes it back there.
    const CMatrix Mi = M.Inverse4x4();
    for (int v = 0; v < A->nVertices; v++) {
        const CVector w = A->Vertices[v].Calc;
        const CVector from = vmake(w.x, w.y + 100, w.z), to = vmake(w.x, w.y - 100, w.z);
        // Starts at the far end of the segment, so any hit nearer the top replaces it. For w.y =
        // 10 with hits at 30 and 25, level goes 110, 30, 25, and an offset of 0.5 gives y = 24.5.
        float level = w.y + 100;
        for (int f = 0; f < B->nFaces; f++) {
            const CFace& face = B->Faces[f];
            if (face.v0 < 0 || face.v1 < 0 || face.v2 < 0 || face.v0 >= B->nVertices || face.v1 >= B->nVertices ||
                face.v2 >= B->nVertices)
                continue;
            CVector hit;
            if (SegmentCrossesFace(from, to, &face, &hit) && hit.y < level) level = hit.y;
        }
        // The world's up is -y: a vertex numerically below the level stands above the surface.
        const float y = w.y < level ? level - offset : level;
        if (!std::isfinite(y)) continue;
        A->Vertices[v].Calc.y = y;
        A->Vertices[v].Stok = vmulPoint(A->Vertices[v].Calc, Mi);
    }
    A->Modified = 1;
}

void doFlatten(float offset)
{
    CObject3D* A = world(Scene.CurrentWorldObject);
    CObject3D* B = world(Scene.PreviousWorldObject);
    if (!A || !B) return;
    char line[64];
    // Rounding rather than truncating gives the slider's whole number back even when the float
    // product falls just under it.
    std::snprintf(line, sizeof line, "FLATTEN %ld", std::lround((double)offset * 1000.0));
    ADDSCRIPT_LINE(line);
    if (TooltipMessage) TooltipMessage("FLATTEN");
    FlattenOnto(A, B, offset);
}
