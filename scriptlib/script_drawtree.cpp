/*
 * Poses the bone tree of the selected world object and loads the resulting palette into the chosen
 * shader slot, ready for the draw built-in. It reads the draw set's registers, so the tree
 * selection, DA_mat and the shader choice have to come before the pose. Poses come from keys, from
 * edits of single nodes or from a script function asked for each bone. The last part works on
 * added objects: it draws one directly for a given light or sets the blend between its morph keys.
 */
#include "scriptlib/script_drawtree.h"

#include "animation/bones/inversecinematic.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/scriptargs.h"

#include <cstring>

// Set by script_draw_treeowner and kept after it returns. The function belongs to the script's
// program, so ForgetDrawSetFunctions clears this pointer.
Fonction* executematrixfunc = nullptr;

namespace {

const char* const NO_SHADER = "Shader not initialized.";

// The tree of the draw set's world object, or null (not a tree selection, or no tree).
CTree* drawnTree() {
    if (!DA_TreeWO) return nullptr;
    ZOR& z = ScriptRunScene();
    if (DA_wo < 0 || DA_wo >= z.NbWorldObjects || DA_wo >= SCENE_OBJECTS) return nullptr;
    CTree* t = z.WorldTrees[DA_wo];
    return t && t->Root && t->Palette ? t : nullptr;
}

int entries(CTree* t) {
    // GetNbEntries adds to the counter it is given, so it has to start at zero.
    int n = 0;
    t->GetNbEntries(t->Root, &n);
    return n;
}

bool keyIn(int k) { return k >= 0 && k < NODE_KEYS; }

// Palette entries 0 to n - 1 into the chosen slot's matrix array: as they are (the palette holds
// DA_mat already), or times DA_mat (a palette from the identity).
void upload(CTree* t, const char* name, bool timesMatrix) {
    // An empty slot is passed over silently; only a slot that was never chosen is reported, by the
    // two forms below.
    CVertexBuffer* e = DA_ns >= 0 && DA_ns < SCENE_USER_SHADERS ? ScriptRunScene().UserShaders[DA_ns] : nullptr;
    if (!e) return;
    const int n = entries(t);
    for (int i = 0; i < n; i++) e->setMatrixArrayElement(name, i, timesMatrix ? t->Palette[i] * DA_mat : t->Palette[i]);
}

// Form A: the palette posed under DA_mat, uploaded as it is; the error when no shader is chosen.
int paletteWithMatrix(CTree* t, const char* fn, const char* message) {
    // The callers pose the nodes before this test, so the new pose stays in the tree even when the
    // error is raised.
    if (DA_ns < 0) return ScriptRuntimeError(fn, message);
    t->CalcMatrix(DA_mat, t->Root);
    upload(t, "PALETTE", false);
    return 0;
}

// Form B: the palette from the identity, uploaded times DA_mat.
int paletteTimesMatrix(CTree* t, const char* fn, const char* name) {
    if (DA_ns < 0) return ScriptRuntimeError(fn, NO_SHADER);
    // DA_mat must be left out of the palette here, as the upload multiplies it in; having it in
    // both places would apply it twice.
    t->MatrixPalette();
    upload(t, name, true);
    return 0;
}

template <class F>
int nodeEdit(Variable* a, const char* fn, F edit) {
    CTree* t = drawnTree();
    if (!t) return 0;
    CNode* n = t->Node(ScriptWhole(a[0]));
    if (!n) return 0;
    // The edit is made in the node itself and lasts beyond this draw. It happens before the shader
    // test, so it is kept even when that fails.
    edit(n, ScriptReadVector(a[1]));
    return paletteTimesMatrix(t, fn, "PALETTE");
}

void addTo(CVector& a, CVector b) { a.Init(a.x + b.x, a.y + b.y, a.z + b.z); }

// The bone's local matrix from executematrixfunc, when it is declared (int, int, matrix): the
// identity on entry, the function's Mat (engine layout) after it.
CMatrix askedMatrix(int iter, int id) {
    CMatrix M;
    M.Id();
    Fonction* f = executematrixfunc;
    // A function declared in any other way is not called, and the bone keeps the identity.
    if (!f || f->nbParams != 3 || f->params[0].type != VAR_INT || f->params[1].type != VAR_INT ||
        f->params[2].type != VAR_BLOCK || f->params[2].structIndex != 1 || !f->params[2].floatData)
        return M;
    f->params[0].intValue = f->params[0].initialInt = iter;
    f->params[1].intValue = f->params[1].initialInt = id;
    float* mat = f->params[2].floatData;
    // The function finds the identity in its matrix, so one that writes nothing leaves the bone
    // unturned.
    std::memcpy(mat, M.m, sizeof M.m);
    f->floatExecute(nullptr, nullptr);
    // The function's own record may have been replaced meanwhile.
    if (f->params[2].floatData == mat) std::memcpy(M.m, mat, sizeof M.m);
    return M;
}

void treeSetMatrix(int iter, CTree* t, const CMatrix& P, CNode* n, int count) {
    // The depth limit ends the recursion even if the sons' links form a loop.
    if (!n || iter > TREE_VISITED) return;
    CMatrix L;
    L.Id();
    // The bone turns about its pivot: move the pivot to the origin, apply the asked matrix, then
    // move back and add the node's translation. With pivot (0, 2, 0), no translation and an
    // identity matrix, the -2 and +2 cancel and the bone simply follows its parent.
    L.m[3][0] = -n->Pivot.x;
    L.m[3][1] = -n->Pivot.y;
    L.m[3][2] = -n->Pivot.z;
    CMatrix W = L * askedMatrix(iter, n->Id);
    W.m[3][0] += n->Pivot.x + n->Translation.x;
    W.m[3][1] += n->Pivot.y + n->Translation.y;
    W.m[3][2] += n->Pivot.z + n->Translation.z;
    W = W * P;
    // A node whose Id has no palette entry is not stored, but its matrix still passes on to its
    // sons.
    if (n->Id >= 0 && n->Id < count) t->Palette[n->Id] = W;
    for (int c = 0; c < n->NbSons; c++)
        if (n->Sons[c] && n->Sons[c] != t->Root) treeSetMatrix(iter + 1, t, W, n->Sons[c], count);
}

}  // namespace

int script_draw_treeset(Variable* a) {
    CTree* t = drawnTree();
    if (!t) return 0;
    const int k1 = ScriptWhole(a[0]), k2 = ScriptWhole(a[1]);
    // Keys out of range fall back to key 0 rather than raising an error.
    if (keyIn(k1) && keyIn(k2)) t->InterpolateKeys(k1, k2, ScriptNumber(a[2]));
    else t->InterpolateKeys(0, 0, 0.0f);
    return paletteWithMatrix(t, "drawTreeInterpolateKeys", "Shader not initialized for Tree Palette.");
}

int script_draw_treesettwo(Variable* a) {
    CTree* t = drawnTree();
    if (!t) return 0;
    // Each pair of keys is followed by its own blend value, so the second pair sits at a[3] and
    // a[4].
    int k[4] = {ScriptWhole(a[0]), ScriptWhole(a[1]), ScriptWhole(a[3]), ScriptWhole(a[4])};
    // Keys past the slots would be read out of the nodes: the rest pose of key 0 instead.
    if (keyIn(k[0]) && keyIn(k[1]) && keyIn(k[2]) && keyIn(k[3]))
        t->InterpolateKeysTwoAnim(k[0], k[1], ScriptNumber(a[2]), k[2], k[3], ScriptNumber(a[5]), ScriptNumber(a[6]));
    else
        t->InterpolateKeys(0, 0, 0.0f);
    return paletteWithMatrix(t, "drawTreeInterpolateTwoKeys", NO_SHADER);
}

int script_draw_treeset_name(Variable* a) {
    CTree* t = drawnTree();
    if (!t) return 0;
    // The array's name takes the first argument, which moves the keys one place along compared
    // with script_draw_treeset.
    const int k1 = ScriptWhole(a[1]), k2 = ScriptWhole(a[2]);
    if (keyIn(k1) && keyIn(k2)) t->InterpolateKeys(k1, k2, ScriptNumber(a[3]));
    else t->InterpolateKeys(0, 0, 0.0f);
    // Anything but a string falls back to the name the other built-ins use.
    const char* name = a[0].type == VAR_STRING && a[0].text ? a[0].text : "PALETTE";
    return paletteTimesMatrix(t, "drawTreeInterpolateKeysName", name);
}

int script_draw_treeset_pivot_eulers(Variable* a) {
    return nodeEdit(a, "drawTreeSetEulers", [](CNode* n, CVector v) { n->Euler = v; });
}
int script_draw_treeadd_pivot_eulers(Variable* a) {
    // Adds to what the node holds, so repeated calls build up: 10 plus 5 twice gives 20.
    return nodeEdit(a, "drawTreeAddEulers", [](CNode* n, CVector v) { addTo(n->Euler, v); });
}
int script_draw_treeset_pivot_trans(Variable* a) {
    return nodeEdit(a, "drawTreeSetTranslate", [](CNode* n, CVector v) { n->Translation = v; });
}
int script_draw_treeadd_pivot_trans(Variable* a) {
    return nodeEdit(a, "drawTreeAddTranslate", [](CNode* n, CVector v) { addTo(n->Translation, v); });
}

int script_draw_treeget_pivot_eulers(Variable* a) {
    // Without a tree or a matching node the script's vector is left unchanged.
    if (CTree* t = drawnTree())
        if (CNode* n = t->Node(ScriptWhole(a[0]))) ScriptWriteVector(a[1], n->Euler);
    return 0;
}

int script_draw_treeget_pivot_trans(Variable* a) {
    if (CTree* t = drawnTree())
        if (CNode* n = t->Node(ScriptWhole(a[0]))) ScriptWriteVector(a[1], n->Translation);
    return 0;
}

int script_drawtree_orientation_eulers_bones(Variable* a) {
    if (!DA_TreeWO) return 0;
    ZOR& z = ScriptRunScene();
    if (DA_wo < 0 || DA_wo >= z.NbWorldObjects || DA_wo >= SCENE_OBJECTS)
        return ScriptRuntimeError("drawTreeGetRotationPivotBone", "Number of -World Objects- is overpassed."), 0;
    CTree* t = drawnTree();
    const int pivot = ScriptWhole(a[0]);
    if (!t || pivot < 0 || pivot >= entries(t)) return 0;
    float x, y, z2;
    (t->Palette[pivot] * DA_mat).Eulers(&x, &y, &z2);
    ScriptWriteVector(a[1], CVector{x * 57.295776f, y * 57.295776f, z2 * 57.295776f});
    return 0;
}

int script_drawtree_get_xyz_pivot(Variable* a) {
    if (!DA_TreeWO) return 0;
    ZOR& z = ScriptRunScene();
    if (DA_wo < 0 || DA_wo >= z.NbWorldObjects || DA_wo >= SCENE_OBJECTS)
        return ScriptRuntimeError("drawTreeGetPositionPivotBone", "Number of -World Objects- is overpassed."), 0;
    CTree* t = drawnTree();
    // CollectChain has to succeed first: it gathers the shared chain that CalcMatricesAndLengths
    // works on, and _positions is read only after both.
    if (!t || !CollectChain(t, ScriptWhole(a[0]))) return 0;
    CalcMatricesAndLengths();
    const CVector p = _positions[0];
    const CMatrix& M = DA_mat;
    // The point is carried through DA_mat as a row vector, with the translation in row 3: a matrix
    // that only moves by (5, 0, 0) takes (1, 2, 0) to (6, 2, 0).
    ScriptWriteVector(a[1], CVector{p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0],
                                    p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1],
                                    p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2]});
    return 0;
}

int script_draw_treeowner(Variable* a) {
    CTree* t = drawnTree();
    if (!t) return 0;
    executematrixfunc = RunningScriptFunction(a[0].type == VAR_STRING ? a[0].text : nullptr);
    CMatrix id;
    id.Id();
    // The root starts from the identity, because the upload multiplies by DA_mat. No error is
    // raised without a shader; the upload then does nothing.
    treeSetMatrix(0, t, id, t->Root, entries(t));
    upload(t, "PALETTE", true);
    return 0;
}

// ---------------------------------------------------------------- added objects

namespace {

int drawAddedPass(Variable* a, const char* fn, bool exterior) {
    const int n = ScriptWhole(a[0]);
    int nlight = ScriptWhole(a[1]);
    ZOR& z = ScriptRunScene();
    if (n < 0 || n >= z.NbAddedObjects || n >= SCENE_OBJECTS || !z.AddedObjects[n])
        return ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed."), 0;
    CObject3D* O = z.AddedObjects[n];
    // Drawn even when it only casts shadows, by its byte or its attribute.
    const int16_t shadowOnly = O->Rare->OnlyShadow;
    const unsigned char shadowOnlyByte = z.AddedShadowsToggle[n];
    O->Rare->OnlyShadow = 0;
    z.AddedShadowsToggle[n] = 0;
    z.CurrentLightSlot = nlight;
    // Only environment-mapped objects get a pass mode: light 1 gives mode 1, light 2 and above
    // mode 2, and light 0 leaves it unchanged.
    if (O->Env) {
        if (nlight == 1) z.AddedPassMode = 1;
        else if (nlight >= 2) z.AddedPassMode = 2;
    }
    // The object's own rotation and position come first, then the scene's base placement. An
    // object whose Placed is 512 keeps the matrix it already has.
    if (O->Placed != 512) {
        CMatrix m;
        m.Id();
        m.RotationDegre(O->Rot);
        m.Translation(O->Coo);
        m.RotationDegre(z.SceneBaseRotation);
        m.Translation(z.SceneBaseTranslation);
        O->MatrixObj = m * z.SceneBaseMatrix;
    }
    const CMatrix reflection = ScriptRenderDevice().Reflection;
    if (exterior)
        z.DrawAddedExt(n, -666, O->MatrixObj.Translation(), O->MatrixObj, reflection, -1, -1, 0, nullptr, &z);
    else
        z.DrawAdded(n, O->MatrixObj.Translation(), O->MatrixObj, reflection, -1, -1, 0, 0, &z);
    // The light slot and pass mode go back to fixed resting values, not to what they held before
    // the call.
    z.CurrentLightSlot = -1;
    z.AddedPassMode = 0;
    O->Rare->OnlyShadow = shadowOnly;
    z.AddedShadowsToggle[n] = shadowOnlyByte;
    return 0;
}

}  // namespace

int script_draw_added(Variable* a) { return drawAddedPass(a, "drawAdded", false); }
int script_draw_added_ext(Variable* a) { return drawAddedPass(a, "drawAddedExt", true); }

int script_draw_morphset(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int n = DA_wo, k1 = ScriptWhole(a[0]), k2 = ScriptWhole(a[1]);
    const float t = ScriptNumber(a[2]);
    if (n < 0 || n >= z.NbAddedObjects || n >= SCENE_OBJECTS || !z.AddedObjects[n]) return 0;
    CObject3D* O = z.AddedObjects[n];
    // An object without morph keys leaves here too, since no key number is below an nKeys of zero.
    if (k1 < 0 || k2 < 0 || k1 >= O->nKeys || k2 >= O->nKeys) return 0;
    // An object with an edge buffer takes the other path even in this mode.
    if (z.SuperRenderMode && !z.AddedEdgesVB[n]) {
        // The object's effect blends the keys itself: only its buffer's morph values change.
        if (CVertexBuffer* vb = z.AddedVB[n]) {
            vb->Morph1 = k1;
            vb->Morph2 = k2;
            vb->Interpolant = t;
        }
        return 0;
    }
    ScriptDoMorphAdded(&z, n, k1, k2, t);
    return 0;
}
