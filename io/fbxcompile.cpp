// The compile of limb key lists into bone keys: 24 samples per take, rotations relative to the
// limb's rest pose as quaternions, translations relative to its rest translation.
#include "io/fbxskeleton.h"

#include "animation/bones/tree.h"
#include "io/basic3d.h"
#include "mesh/vecops.h"

namespace {

constexpr float DEGREES = 0.017453292f;
constexpr float STEP = 0.04347826f;  // 1/23: the first sample at 0, the last at the take's end

enum { TX, TY, TZ, RX, RY, RZ };

// q(A2, z) * q(A1, y) * q(A0, x), angles in radians.
CQuaternion AxesTurn(const CMatrix& R1, float x, float y, float z) {
    CQuaternion a, b, c;
    // The axes are rows of R1, the limb's own frame, so x, y and z turn about the limb's axes and
    // not the world's.
    a.AxisAngle(R1.row(2), z);
    b.AxisAngle(R1.row(1), y);
    c.AxisAngle(R1.row(0), x);
    return FBXQuaternionProduct(FBXQuaternionProduct(a, b), c);
}

// Row vector times the upper 3x3 of M. The translation row is left out, so this suits offsets and
// directions, not points.
CVector RowTimes(const CVector& v, const CMatrix& M) {
    return vmake(v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0], v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1],
                 v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2]);
}

// Fills slots first to first + FBX_SAMPLES - 1 of each matched node. Out-of-range arguments return
// 0 and write nothing; otherwise the result is FBX_SAMPLES even if no limb matched. The array
// nodes needs MESH_NODES entries, since limb numbers are checked against that bound alone.
int Compile(BASIC3D* model, BASIC3D_Mesh* mesh, int take, CNode** nodes, int first, bool byTreeNode) {
    if (first < 0 || first > FBX_FIRST_SLOT_MAX || take < 0 || take >= MODEL_TAKES) return 0;
    const float end = model->takeEnd[take];
    for (BASIC3D_Limb** ref = mesh->limbRefs.GetFirst(); ref; ref = mesh->limbRefs.GetNext()) {
        BASIC3D_Limb* L = *ref;
        // For text files, TextTree has already rewritten clusterIndex as a node number, so it must
        // run before this.
        const int n = byTreeNode ? L->treeNode : L->clusterIndex;
        if (n < 0 || n >= MESH_NODES || !nodes[n]) continue;  // no cluster links the limb
        CNode* N = nodes[n];
        const CMatrix R1 = L->matrices[1].Transform();
        const CVector rest = vscale(L->rotation, DEGREES);
        const CQuaternion Q0 = AxesTurn(R1, rest.x, rest.y, rest.z);
        // Copied before the active test: an inactive limb still gives its node these matrices, but
        // no keys.
        N->Matrices[0] = L->matrices[0];
        N->Matrices[1] = L->matrices[1];
        if (!L->active) continue;
        auto list = [&](int channel) { return &L->channels[channel][take]; };
        const bool anyRotation = list(RX)->count || list(RY)->count || list(RZ)->count;
        const bool anyTranslation = list(TX)->count || list(TY)->count || list(TZ)->count;
        for (int i = 0; i < FBX_SAMPLES; i++) {
            const int k = first + i;
            // With end = 46, sample 1 falls at time 2 and sample 23 at 46.
            const float X = end * STEP * (float)i;
            CVector r = vmake(0, 0, 0);
            if (anyRotation) {
                // Once one axis has keys, an axis without any holds its rest angle.
                r.x = valueInterpolateScaleKeys(list(RX), X, 1, L->rotation.x);
                r.y = valueInterpolateScaleKeys(list(RY), X, 1, L->rotation.y);
                r.z = valueInterpolateScaleKeys(list(RZ), X, 1, L->rotation.z);
            }
            N->KeyEuler[k].Init(0, 0, 0);
            N->KeyQuaternion[k] = FBXQuaternionProduct(Q0, AxesTurn(R1, r.x * DEGREES, r.y * DEGREES, r.z * DEGREES));
            if (!anyTranslation) continue;
            const CVector t = vmake(valueInterpolateScaleKeys(list(TX), X, 1, 0), valueInterpolateScaleKeys(list(TY), X, 1, 0),
                                    valueInterpolateScaleKeys(list(TZ), X, 1, 0));
            const CVector w = RowTimes(RowTimes(vsub(t, L->translation), L->matrices[3]), R1);
            N->KeyTranslation[k] = vscale(w, -1);
        }
    }
    return FBX_SAMPLES;
}

}  // namespace

// Linear value at time a * b. Times before the first key or after the last hold that key's value,
// and def serves empty lists only. Keys must be in ascending time. Keys (0, 10) and (4, 30) at
// time 1 give 10 + 20 * 1 / 4 = 15. The walk moves the list's own cursor, so don't call this while
// iterating the same list.
float valueInterpolateScaleKeys(CList<ANM>* keys, float a, float b, float def) {
    ANM* k = keys->GetFirst();
    if (!k) return def;
    if (keys->count == 1) return k->value;
    const float X = a * b;
    ANM* prev = nullptr;
    while (k && X > k->time) {
        prev = k;
        k = keys->GetNext();
    }
    // Past the last key; prev is set because the list wasn't empty.
    if (!k) return prev->value;
    if (!prev) return k->value;
    const float span = k->time - prev->time;
    return span != 0 ? prev->value + (k->value - prev->value) * (X - prev->time) / span : k->value;
}

float valueNoInterpolateScaleKeys(CList<ANM>* keys, int n, float def) {
    if (!keys->count) return def;
    ANM* k = keys->Get(n);  // caches n and its node
    return k ? k->value : def;
}

int FBXCompileANMMesh(BASIC3D* model, BASIC3D_Mesh* mesh, int take, CNode** nodes, int first) {
    return Compile(model, mesh, take, nodes, first, false);
}

int FBXCompileBinaryANMMesh(BASIC3D* model, BASIC3D_Mesh* mesh, int take, CNode** nodes, int first) {
    return Compile(model, mesh, take, nodes, first, true);
}

// Take t starts at slot t * FBX_SAMPLES, so take 2 starts at 48. A take refused by the range check
// adds 0 to the total.
int FBXCompileANM(BASIC3D* model, BASIC3D_Mesh* mesh, CNode** nodes) {
    int slots = 0;
    for (int t = 0; t < model->takeCount && t < MODEL_TAKES; t++) slots += FBXCompileANMMesh(model, mesh, t, nodes, t * FBX_SAMPLES);
    return slots;
}

int FBXCompileBinaryANM(BASIC3D* model, BASIC3D_Mesh* mesh, CNode** nodes) {
    int slots = 0;
    for (int t = 0; t < model->takeCount && t < MODEL_TAKES; t++)
        slots += FBXCompileBinaryANMMesh(model, mesh, t, nodes, t * FBX_SAMPLES);
    return slots;
}

// Moves the keys: source ends empty. The two lists must differ, because destination is freed
// before source is read.
void FBXCopyANMList(CList<ANM>* destination, CList<ANM>* source) {
    destination->Free();
    for (ANM* k = source->GetFirst(); k; k = source->GetNext()) destination->Add(*k);
    source->Free();
}

void FBXCopyANMList(CList<ANM>* destination, std::vector<ANM>* source) {
    destination->Free();
    for (const ANM& k : *source) destination->Add(k);
    source->clear();
    // Clearing alone would keep the vector's capacity allocated.
    source->shrink_to_fit();
}
