/*
 * Keeps one set of global registers that script built-ins fill step by step and the draw built-in
 * then reads. A selection has to precede the shader choice, because it clears the slot; the matrix
 * can be set at any point before the draw. script_draw_added_draw works out scene and buffer from
 * the flags and hands the buffer to drawStep, which runs the script function and issues the draw,
 * while clones go through drawClone. The buffer may come from another scene, but the shader slot
 * is looked up in the current one.
 */
#include "scriptlib/script_drawset.h"

#include "animation/bones/tree.h"
#include "mesh/physicobject.h"
#include "procedural/metaballs.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_drawtree.h"
#include "scriptlib/script_text3d.h"
#include "scriptlib/scriptargs.h"

#include <cstdio>

// What the number means depends on the flags below: a world object under the tree and world flags,
// a clone under the two clone flags, otherwise an added object or one of the special values.
int DA_wo = 0;
unsigned char DA_TreeWO = 0, DA_WorldWO = 0, DA_EdgesWO = 0, DA_EdgesWOnos = 0, DA_CloneWO = 0, DA_CloneEdgesWO = 0,
              DA_ActivatedDiffuse = 0;
// The scale starts at zero, not one, so a script that builds its matrix from these registers has
// to set a scale or select something that brings one.
CVector DA_coo = {0, 0, 0}, DA_rot = {0, 0, 0}, DA_scl = {0, 0, 0};
Fonction* DA_shader = nullptr;
int DA_ns = -1;
int DA_CloneSecondary = DA_CURRENT_SCENE;
CVertexBuffer* VB_VOLUM = nullptr;

namespace {

const char* const ADDED_RANGE = "Number of -Additionnals- is overpassed.";
const char* const WORLD_RANGE = "Number of -World Objects- is overpassed.";
const char* const NOT_INITIALIZED = "Parameters not initialized.";

// Clone kinds (InfoClone::Type).
constexpr int KIND_WORLD = 0, KIND_WORLD_MORPH = 1, KIND_ADDED = 2, KIND_ADDED_MORPH = 3;

// At most one flag is set at a time. SEL_NONE stands for a plain added object or a special buffer,
// told apart by DA_wo.
enum Flag { SEL_NONE, SEL_TREE, SEL_WORLD, SEL_EDGES, SEL_EDGES_NOS, SEL_CLONE, SEL_CLONE_EDGES, SEL_DIFFUSE };

// A selection: DA_wo, its own flag and the six others cleared, the scene, no shader.
void select(int wo, Flag f, int scene = DA_CURRENT_SCENE) {
    DA_wo = wo;
    DA_TreeWO = f == SEL_TREE;
    DA_WorldWO = f == SEL_WORLD;
    DA_EdgesWO = f == SEL_EDGES;
    DA_EdgesWOnos = f == SEL_EDGES_NOS;
    DA_CloneWO = f == SEL_CLONE;
    DA_CloneEdgesWO = f == SEL_CLONE_EDGES;
    DA_ActivatedDiffuse = f == SEL_DIFFUSE;
    DA_CloneSecondary = scene;
    // With no slot the draw returns at once, so a shader chosen for the earlier selection cannot
    // reach this one. DA_shader may stay set, as it is not run without a slot.
    DA_ns = -1;
}

// Both limits count: the scene's own number of objects and the size of the table. A number that
// passes may still point to an empty slot.
bool addedIn(const ZOR& z, int n) { return n >= 0 && n < z.NbAddedObjects && n < SCENE_OBJECTS; }
bool worldIn(const ZOR& z, int n) { return n >= 0 && n < z.NbWorldObjects && n < SCENE_OBJECTS; }
bool secondaryIn(int s) { return s >= 0 && s < SECONDARY_SCENES; }
// Null for a slot number out of range as well as for a slot with no scene in it, so one test
// covers both.
ZOR* secondaryScene(int s) { return secondaryIn(s) && SCENES[s] ? SCENES[s]->Scene : nullptr; }

// The added-object selections of the current scene.
int selectAdded(Variable* a, const char* fn, Flag f) {
    const int wo = ScriptWhole(a[0]);
    if (!addedIn(ScriptRunScene(), wo)) {
        ScriptRuntimeError(fn, ADDED_RANGE);
        return 0;
    }
    select(wo, f);
    return 0;
}

int selectWorld(Variable* a, const char* fn, Flag f) {
    const int wo = ScriptWhole(a[0]);
    if (!worldIn(ScriptRunScene(), wo)) {
        ScriptRuntimeError(fn, WORLD_RANGE);
        return 0;
    }
    select(wo, f);
    return 0;
}

// drawCloneSetWO and its edge form: the clone's number is written before its object is tested.
int selectClone(Variable* a, const char* fn, Flag f) {
    const int c = ScriptWhole(a[0]);
    if (c < 0 || c >= SCENE_CLONES) {
        ScriptRuntimeError(fn, NOT_INITIALIZED);
        return 0;
    }
    DA_wo = c;
    ZOR& z = ScriptRunScene();
    const InfoClone& r = z.Clones[c];
    // Kinds 0 and 1 index the world objects, 2 and 3 the added objects, so the clone's WO is
    // tested against the matching table.
    if (r.Type > KIND_WORLD_MORPH ? !addedIn(z, r.WO) : !worldIn(z, r.WO)) {
        ScriptRuntimeError(fn, r.Type > KIND_WORLD_MORPH ? ADDED_RANGE : WORLD_RANGE);
        return 0;
    }
    select(c, f);
    // The clone's pose goes into the registers only; DA_mat follows when the script has the matrix
    // calculated.
    DA_coo = r.Position;
    DA_scl = r.Scale;
    DA_rot = r.Rotation;
    return 0;
}

// The secondary selections: the registers are written before the slot is looked at.
int selectSecondary(Variable* a, const char* fn, Flag f, bool clone) {
    const int scn = ScriptWhole(a[0]), wo = ScriptWhole(a[1]);
    // A clone number can be tested here because the clone table has a fixed size. An added
    // object's number has to wait until the scene is known, as its limit is that scene's count.
    if (!secondaryIn(scn) || (clone && (wo < 0 || wo >= SCENE_CLONES))) {
        ScriptRuntimeError(fn, NOT_INITIALIZED);
        return 0;
    }
    select(wo, f, scn);
    ZOR* s = secondaryScene(scn);
    // A slot without a scene is no error: the selection stands, with the pose registers unchanged.
    if (!s) return 0;
    popDataClones(SCENES[scn]);
    if (clone) {
        const InfoClone& r = s->Clones[wo];
        DA_coo = r.Position;
        DA_scl = r.Scale;
        DA_rot = r.Rotation;
        return 0;
    }
    if (!addedIn(*s, wo)) {
        char grr[512];
        const Fonction* running = function_in_execution;
        std::snprintf(grr, sizeof grr, "Overbounds (%s in %s) %d of [0..%d]", fn,
                      running && running->name ? running->name : "?", wo, s->NbAddedObjects);
        return ScriptRuntimeError(fn, grr);
    }
    DA_coo = s->AddedObjects[wo]->Coo;
    // An added object's pose is its position and rotation; the scale is set to one so that a value
    // left from an earlier selection does not carry over.
    DA_scl.Init(1.0f, 1.0f, 1.0f);
    DA_rot = s->AddedObjects[wo]->Rot;
    return 0;
}

// Scale comes first, then rotation in degrees, then translation. The order has to stay, since
// these steps do not commute: moving the translation earlier would let the scale and rotation act
// on the position too.
CMatrix placement() {
    CMatrix m;
    m.Id();
    m.Scaling(DA_scl);
    m.RotationDegre(DA_rot);
    m.Translation(DA_coo);
    return m;
}

// ---------------------------------------------------------------- the draw

// The buffer with its number of triangles to draw limited to the faces it was built from, then
// given back its whole count.
struct Limited {
    CVertexBuffer* vb;
    // Three indices a triangle: 100 side triangles leave 300 indices active. The pointer is used
    // at once, so it must not be null.
    explicit Limited(CVertexBuffer* b) : vb(b) { vb->nIndicesActif = 3 * vb->SideTriangles; }
    // Restoring in the destructor keeps the shortened count from leaking into later draws of the
    // same buffer.
    ~Limited() { vb->nIndicesActif = vb->nIndices; }
};

// One draw of vb with the current scene's slot effect: the matrix, the script's function for this
// object, the effect, the buffer. A missing buffer or slot effect draws nothing.
void drawStep(ZOR& current, CVertexBuffer* vb) {
    if (!vb) return;
    C3DAPIBASE& R = ScriptRenderDevice();
    // The matrix is loaded before the script function runs, so the function already works with
    // this object's world matrix on the device.
    R.LoadWorldMatrix(DA_mat);
    if (DA_shader) DA_shader->intExecute(nullptr, nullptr);
    // The function may have freed the slot.
    CVertexBuffer* effect = DA_ns >= 0 && DA_ns < SCENE_USER_SHADERS ? current.UserShaders[DA_ns] : nullptr;
    if (!effect) return;
    R.SetEffect(effect);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    // The effect is taken off again so that later drawing does not inherit it.
    R.SetEffect(nullptr);
}

void drawLimited(ZOR& current, CVertexBuffer* vb) {
    // This test must come before Limited, which writes to the buffer in its constructor.
    if (!vb) return;
    Limited l(vb);
    drawStep(current, vb);
}

// The clones: posed from their own records, the kind re-read after each draw.
int drawClone(ZOR& current, ZOR& C) {
    const int c = DA_wo;
    if (c < 0 || c >= SCENE_CLONES) return 0;
    InfoClone& r = C.Clones[c];
    // The caller comes here only with one of the two clone flags set, so the absence of the plain
    // one means edges.
    const bool edges = !DA_CloneWO;
    // r is a reference into the clone table, so this reads the clone's object number afresh at
    // each call, after any change a script function made during a draw.
    auto object = [&](bool world) { return world ? worldIn(C, r.WO) : addedIn(C, r.WO); };
    if (r.Type == KIND_WORLD && object(true)) {
        const int k = r.WO;
        if (CTree* T = C.WorldTrees[k]; T && T->Root && T->Palette) {
            // The steps depend on one another: the keys pose the nodes, MatrixPalette turns the
            // pose into matrices, and each matrix is then multiplied by DA_mat on its way to the
            // effect. Clones of one object share its tree, so this is repeated for each clone
            // drawn.
            T->InterpolateKeys(r.Key1, r.Key2, r.T);
            int n = 0;
            T->GetNbEntries(T->Root, &n);
            T->MatrixPalette();
            if (CVertexBuffer* effect = DA_ns >= 0 ? current.UserShaders[DA_ns] : nullptr)
                for (int i = 0; i < n; i++) effect->setMatrixArrayElement("PALETTE", i, T->Palette[i] * DA_mat);
            drawStep(current, edges ? C.WorldEdgesVB[k] : C.WorldBonesVB[k]);
        }
    }
    // The blend is written into the object's shared buffer just before the draw and stays there
    // afterwards, so each clone has to write its own.
    auto morph = [&](CVertexBuffer* vb) {
        if (!vb) return;
        vb->Morph1 = r.Key1;
        vb->Morph2 = r.Key2;
        vb->Interpolant = r.T;
        drawStep(current, vb);
    };
    // These are separate tests, not a chain of else branches, because a script function can change
    // the kind during a draw; a world clone turned into a morphing added one is then drawn again
    // as such in the same call.
    if (r.Type == KIND_WORLD_MORPH && object(true)) morph(edges ? C.WorldEdgesVB[r.WO] : C.WorldBonesVB[r.WO]);
    if (r.Type == KIND_ADDED_MORPH && object(false)) morph(edges ? C.AddedEdgesVB[r.WO] : C.AddedVB[r.WO]);
    if (r.Type == KIND_ADDED && object(false)) drawStep(current, edges ? C.AddedEdgesVB[r.WO] : C.AddedVB[r.WO]);
    return 0;
}

// The secondary scene's texture and lightmap containers and lightmap list current on the device
// while its clone draws, the device's own given back on every path out. The current scene stays
// the running one (unlike SecondarySceneSwitch): the script's shader function sets the current
// scene's slot.
class SecondaryContainers {
public:
    explicit SecondaryContainers(SecondaryScene* s) : R(ScriptRenderDevice()) {
        // A container the secondary scene lacks leaves the device's present one in use.
        if (s->TextureContainer) R.SetTextureContainer(s->TextureContainer);
        if (s->LightmapContainer) R.SetLightmapContainer(s->LightmapContainer);
        if (s->LightmapList) {
            list = R.LightmapList;
            R.LightmapList = s->LightmapList;
        }
    }
    ~SecondaryContainers() {
        // What comes back is the device's own container, not whichever was current at
        // construction; the comparison skips the call when nothing was swapped.
        if (R.OwnTextures && R.Textures != R.OwnTextures) R.SetTextureContainer(R.OwnTextures);
        if (R.OwnLightmaps && R.Lightmaps != R.OwnLightmaps) R.SetLightmapContainer(R.OwnLightmaps);
        if (list) R.LightmapList = list;
    }
    // A copy would give the device's state back a second time, possibly while the first object is
    // still in use.
    SecondaryContainers(const SecondaryContainers&) = delete;
    SecondaryContainers& operator=(const SecondaryContainers&) = delete;

private:
    C3DAPIBASE& R;
    // Null means the lightmap list was not replaced, so the destructor leaves the device's list
    // alone.
    CList<CLightmap>* list = nullptr;
};

}  // namespace

void ResetDrawSetRegisters() {
    select(0, SEL_NONE);
    DA_coo.Init(0, 0, 0);
    DA_rot.Init(0, 0, 0);
    DA_scl.Init(0, 0, 0);
    DA_mat.Id();
    DA_shader = nullptr;
}

void ForgetDrawSetFunctions() {
    DA_shader = nullptr;
    // The slot goes with the function, so a draw before the next shader choice returns at once.
    DA_ns = -1;
    executematrixfunc = nullptr;
}

// ---------------------------------------------------------------- selections

int script_draw_added_set3dtext(Variable*) {
    select(DA_3DTEXT, SEL_NONE);
    return 0;
}

int script_draw_added_set3dtextedges(Variable* a) {
    // An argument of 0 draws the whole edge buffer; any other value limits the draw to the faces
    // it was built from.
    select(ScriptWhole(a[0]) == 0 ? DA_3DTEXTEDGES : DA_3DTEXTEDGES_LIMITED, SEL_NONE);
    return 0;
}

int script_draw_added_setvolum(Variable*) {
    select(DA_VOLUM, SEL_NONE);
    return 0;
}

int script_draw_added_setmeta(Variable*) {
    select(DA_META, SEL_NONE);
    return 0;
}

int script_draw_added_setvoxel(Variable*) {
    // Without a voxel mesh the selection is refused and the registers keep their earlier values.
    if (!ScriptRunScene().VoxelMesh) return ScriptRuntimeError("drawAddedSetVoxel", "No voxel calculated");
    select(DA_VOXEL, SEL_NONE);
    return 0;
}

int script_draw_main_added_setvoxel(Variable*) {
    if (!Scene.VoxelMesh) return ScriptRuntimeError("drawMainSceneAddedSetVoxel", "No voxel calculated");
    select(DA_VOXEL, SEL_NONE, DA_MAIN_SCENE);
    return 0;
}

int script_draw_added_setwo(Variable* a) { return selectAdded(a, "drawAddedSetWO", SEL_NONE); }

int script_draw_main_added_setwo(Variable* a) {
    const int n = ScriptWhole(a[0]);
    // Scene is the main scene, so the number is tested against its objects and not those of the
    // running scene.
    if (!addedIn(Scene, n)) {
        ScriptRuntimeError("drawMainSceneAddedSetWO", ADDED_RANGE);
        return 0;
    }
    select(n, SEL_NONE, DA_MAIN_SCENE);
    return 0;
}

int script_draw_added_setwo_edges(Variable* a) { return selectAdded(a, "drawAddedSetWOEdges", SEL_EDGES); }
int script_draw_added_setwo_edges_nos(Variable* a) { return selectAdded(a, "drawAddedSetWOEdgesSimple", SEL_EDGES_NOS); }
int script_draw_added_setwo_diffuse(Variable* a) { return selectAdded(a, "drawAddedSetDiffuseWO", SEL_DIFFUSE); }
// The number here is that of a world object, whose bone tree the tree built-ins then pose before
// the draw.
int script_draw_added_setwo_tree(Variable* a) { return selectWorld(a, "drawAddedSetWOTree", SEL_TREE); }
int script_draw_added_setwo_world(Variable* a) { return selectWorld(a, "drawWorldSetWO", SEL_WORLD); }
int script_draw_added_setclone(Variable* a) { return selectClone(a, "drawCloneSetWO", SEL_CLONE); }
int script_draw_added_setcloneedges(Variable* a) { return selectClone(a, "drawCloneEdgesSetWO", SEL_CLONE_EDGES); }

int script_draw_added_secondary_setadded(Variable* a) {
    return selectSecondary(a, "drawSecondaryAddedSetWO", SEL_NONE, false);
}
int script_draw_added_secondary_setaddededges(Variable* a) {
    return selectSecondary(a, "drawSecondaryAddedEdgesSetWO", SEL_EDGES, false);
}
int script_draw_added_secondary_setclone(Variable* a) {
    return selectSecondary(a, "drawSecondaryCloneSetWO", SEL_CLONE, true);
}
int script_draw_added_secondary_setcloneedges(Variable* a) {
    return selectSecondary(a, "drawSecondaryCloneEdgesSetWO", SEL_CLONE_EDGES, true);
}

// ---------------------------------------------------------------- placement and matrices

namespace {
CVector three(Variable* a) {
    CVector v;
    v.Init(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]));
    return v;
}
}  // namespace

// These setters change only the registers. DA_mat keeps its old value until a matrix built-in
// runs, so a script that moves an object has to recalculate the matrix before drawing.
int script_draw_added_setcoo(Variable* a) { return DA_coo = three(a), 0; }
int script_draw_added_setcoo_(Variable* a) { return DA_coo = ScriptReadVector(a[0]), 0; }
int script_draw_added_setscl(Variable* a) { return DA_scl = three(a), 0; }
int script_draw_added_setscl_(Variable* a) { return DA_scl = ScriptReadVector(a[0]), 0; }
int script_draw_added_setrot(Variable* a) { return DA_rot = three(a), 0; }
int script_draw_added_setrot_(Variable* a) { return DA_rot = ScriptReadVector(a[0]), 0; }

int script_draw_added_setmat(Variable* a) {
    // Without a usable matrix block DA_mat stays as it was.
    if (const float* m = ScriptBlock(a[0], 1)) DA_mat = ScriptMatrixToEngine(m);
    return 0;
}

int script_draw_added_calcmat(Variable*) {
    DA_mat = placement();
    return 0;
}

int script_draw_added_calcmat_second(Variable* a) {
    const float* m = ScriptBlock(a[0], 1);
    if (!m) return ScriptRuntimeError("drawAddedCalculateMatrixSecondary", NOT_INITIALIZED), 0;
    // The script's matrix stands on the right and so applies after the placement, as a parent's
    // matrix does.
    DA_mat = placement() * ScriptMatrixToEngine(m);
    return 0;
}

int script_draw_added_propmatrix(Variable* a) {
    const int prop = ScriptWhole(a[0]);
    ZOR& z = ScriptRunScene();
    const ImpostorProperties* p = prop >= 0 && prop < SCENE_OBJECTS ? z.ImpostorProps[prop] : nullptr;
    if (!p || !p->Body) return ScriptRuntimeError("drawAddedPropMatrix", NOT_INITIALIZED), 0;
    // The body's matrix replaces DA_mat whole; the position, rotation and scale registers play no
    // part.
    DA_mat = p->Body->ActualMatrix();
    return 0;
}

int script_draw_added_animmatrix(Variable* a) {
    const int n = ScriptWhole(a[0]);
    ZOR& z = ScriptRunScene();
    if (!addedIn(z, n) || !z.AddedObjects[n]) return ScriptRuntimeError("drawAddedAnimMatrix", ADDED_RANGE), 0;
    // Takes the matrix last stored in the object, without calculating it again from position and
    // rotation.
    DA_mat = z.AddedObjects[n]->MatrixObj;
    return 0;
}

int script_draw_world_animmatrix(Variable* a) {
    const int n = ScriptWhole(a[0]);
    ZOR& z = ScriptRunScene();
    if (!worldIn(z, n) || !z.WorldObjects[n]) return ScriptRuntimeError("drawTreeAnimMatrix", WORLD_RANGE), 0;
    DA_mat = z.WorldObjects[n]->MatrixObj;
    return 0;
}

int script_draw_added_getanimmat(Variable* a) {
    const int n = ScriptWhole(a[0]);
    ZOR& z = ScriptRunScene();
    if (!addedIn(z, n) || !z.AddedObjects[n]) return ScriptRuntimeError("getMatrixAnimAdded", ADDED_RANGE), 0;
    // Only reads: the matrix goes to the script's block and the draw set is left untouched.
    if (float* m = ScriptBlock(a[1], 1)) ScriptMatrixToScript(z.AddedObjects[n]->MatrixObj, m);
    return 0;
}

// ---------------------------------------------------------------- shader and queries

int script_draw_added_setshader(Variable* a) {
    const int ns = ScriptWhole(a[0]);
    // The outcomes differ: -1 for a slot number out of range, 0 without an error for an empty
    // slot, and a script error for an unknown function. In each of these cases the earlier choice
    // remains, because both registers are written together at the end.
    if (ns < 0 || ns >= SCENE_USER_SHADERS) return -1;
    if (!ScriptRunScene().UserShaders[ns]) return 0;
    Fonction* f = RunningScriptFunction(a[1].type == VAR_STRING ? a[1].text : nullptr);
    if (!f) return ScriptRuntimeError("drawAddedSetShader", "Function not referenced.");
    DA_shader = f;
    DA_ns = ns;
    return 0;
}

int script_draw_added_setshader2(Variable* a) {
    const int ns = ScriptWhole(a[0]);
    if (ns < 0 || ns >= SCENE_USER_SHADERS) return -1;
    if (!ScriptRunScene().UserShaders[ns]) return 0;
    const int fn = ScriptWhole(a[1]);
    Fonction* running = function_in_execution;
    // Function numbers start at 65536, so 65539 means function 3 of the running one; anything up
    // to 65535 names no function.
    Fonction* f = fn > 65535 && running ? running->FonctionAt(fn - 65536) : nullptr;
    if (!f) return ScriptRuntimeError("drawAddedSetShaderPtr", "Function not referenced.");
    DA_shader = f;
    DA_ns = ns;
    return 0;
}

int script_draw_added_get_type(Variable*) {
    if (!DA_CloneWO && !DA_CloneEdgesWO) return -1;
    if (DA_wo < 0 || DA_wo >= SCENE_CLONES) return -1;
    // A negative value covers both the current and the main scene, and the clone is read from the
    // running scene.
    if (DA_CloneSecondary < 0) return ScriptRunScene().Clones[DA_wo].Type;
    ZOR* s = secondaryScene(DA_CloneSecondary);
    return s ? s->Clones[DA_wo].Type : -1;
}

// Gives 0 for clones, trees and negative special numbers, and for an object without a buffer.
float script_draw_added_int(Variable*) {
    if (DA_CloneWO || DA_CloneEdgesWO || DA_TreeWO || DA_wo < 0) return 0.0f;
    ZOR& z = ScriptRunScene();
    CVertexBuffer* vb = DA_wo < SCENE_OBJECTS ? z.AddedVB[DA_wo] : nullptr;
    return vb ? vb->Interpolant : 0.0f;
}

// ---------------------------------------------------------------- drawing

int script_draw_added_draw(Variable*) {
    if (DA_ns < 0) return 0;
    ZOR& current = ScriptRunScene();
    ZOR& S = DA_CloneSecondary == DA_CURRENT_SCENE ? current : Scene;
    ScriptRenderDevice().SetEffectContext(nullptr);
    if (DA_CloneWO || DA_CloneEdgesWO) {
        if (DA_CloneSecondary < 0) return drawClone(current, S);
        // The slot may have been emptied since the selection, so it is looked up again here.
        if (!secondaryScene(DA_CloneSecondary)) return -1;
        popDataClones(SCENES[DA_CloneSecondary]);
        // Has to be a named local: it must live until drawClone has returned, and its destructor
        // then gives the device its own containers back.
        SecondaryContainers use(SCENES[DA_CloneSecondary]);
        return drawClone(current, *SCENES[DA_CloneSecondary]->Scene);
    }
    const int n = DA_wo;
    if (DA_EdgesWOnos) return addedIn(current, n) ? (drawLimited(current, current.AddedEdgesVB[n]), 0) : 0;
    if (DA_EdgesWO) return addedIn(current, n) ? (drawStep(current, current.AddedEdgesVB[n]), 0) : 0;
    if (DA_WorldWO) return worldIn(S, n) ? (drawStep(current, S.WorldBonesVB[n]), 0) : 0;
    if (DA_TreeWO) {
        if (!worldIn(S, n)) return 0;
        CTree* T = S.WorldTrees[n];
        if (!T || T->Skinned != 1) return 0;
        // The skinned buffer and its edge buffer, made on the first draw and kept by the scene.
        if (!S.WorldBonesVB[n]) S.CalculateBonesDrawingVertexBuffer(n);
        drawStep(current, S.WorldBonesVB[n]);
        return 0;
    }
    switch (n) {
    case DA_3DTEXTEDGES: drawStep(current, VB_3DTEXTEDGES); return 0;
    case DA_3DTEXTEDGES_LIMITED: drawLimited(current, VB_3DTEXTEDGES); return 0;
    // A field that is not built or has no indices becomes a null buffer, which drawStep ignores.
    case DA_META: drawStep(current, META.Built && META.VB.nIndices > 0 ? &META.VB : nullptr); return 0;
    case DA_3DTEXT: drawStep(current, VB_3DTEXT); return 0;
    case DA_VOLUM: drawStep(current, VB_VOLUM); return 0;
    case DA_VOXEL:
        if (!S.VoxelMesh) return 0;
        // Built once and then reused, so a changed voxel mesh shows only after the old VoxelVB has
        // been released and cleared.
        if (!S.VoxelVB) {
            S.VoxelMesh->CalculateNormals(-1);
            S.VoxelVB = new CVertexBuffer;
            S.VoxelVB->SetAPI(&ScriptRenderDevice());
            S.VoxelVB->CreateFrom2(S.VoxelMesh, 0x20008d);
        }
        drawStep(current, S.VoxelVB);
        return 0;
    default: break;
    }
    if (!addedIn(S, n) || !S.AddedObjects[n]) return 0;
    // The blend value is given to the effect before drawStep, so the script function can still
    // replace it.
    if (S.AddedObjects[n]->nKeys > 0 && S.AddedVB[n] && current.UserShaders[DA_ns])
        current.UserShaders[DA_ns]->setFloat("Interpolant", S.AddedVB[n]->Interpolant);
    drawStep(current, DA_ActivatedDiffuse ? S.AddedDiffuseVB[n] : S.AddedVB[n]);
    return 0;
}

int script_draw_added_drawshd(Variable* a) {
    // Takes DA_wo and DA_mat straight from the registers and needs no shader slot, unlike the draw
    // above.
    ScriptRunScene().DrawAddedShadowVolume(DA_wo, ScriptWhole(a[0]), DA_mat);
    return 0;
}
