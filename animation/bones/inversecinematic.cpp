// Chains of a bone tree and a cyclic-coordinate-descent solver on their quaternions.
#include "animation/bones/inversecinematic.h"

#include "mesh/vecops.h"

#include <cmath>

// Working state shared by the functions below and overwritten by each solve: index 0 is the chosen
// node, _nlist - 1 the root. _Ms also uses entry _nlist, an identity above the root, so a chain
// must stay under 128 nodes.
CNode* _listnode[128];
int _nlist = 0;
CMatrix _Ms[128] = {};
CVector _positions[128];
float _lengths[128];

[[maybe_unused]] static const bool MsIdentity = [] {
    for (CMatrix& m : _Ms) m.Id();
    return true;
}();

// Zero counts as negative: sign(0) is -1.
int sign(int v) { return v <= 0 ? -1 : 1; }
int sign(float v) { return v <= 0.0f ? -1 : 1; }

bool CollectChain(CTree* tree, int id) {
    _nlist = 0;
    CNode* n = tree ? tree->Node(id) : nullptr;
    if (!n) return false;
    int count = 1;
    // If the climb fails, _nlist stays 0 although some entries of _listnode are already replaced.
    while (n != tree->Root) {
        if (count >= CHAIN_MAX || !n->Father) return false;
        _listnode[count - 1] = n;
        n = n->Father;
        count++;
    }
    _listnode[count - 1] = tree->Root;
    _nlist = count;
    return true;
}

static void PositionsAndLengths() {
    for (int k = 0; k < _nlist; k++) _positions[k] = vmulPoint(_listnode[k]->Pivot, _Ms[k]);
    for (int k = 0; k + 1 < _nlist; k++) _lengths[k] = vsub(_positions[k + 1], _positions[k]).Norme();
}

void CalcMatricesAndLengths() {
    _Ms[_nlist].Id();
    // From the root down, because each matrix is built on its parent's, at k + 1.
    for (int k = _nlist - 1; k >= 0; k--) {
        CNode* n = _listnode[k];
        const CVector& P = n->Pivot;
        CMatrix L;
        L.Id();
        L.Translation(-P.x, -P.y, -P.z);
        L.Scaling(n->Scale.x, n->Scale.y, n->Scale.z);
        L.RotationDegre(n->Euler.x, n->Euler.y, n->Euler.z);
        L.RotationDegre(n->Alteration.x, n->Alteration.y, n->Alteration.z);
        L.Mq(n->Quaternion);
        L.Translation(P.x, P.y, P.z);
        L.Translation(n->Translation.x, n->Translation.y, n->Translation.z);
        _Ms[k] = L * _Ms[k + 1];
    }
    PositionsAndLengths();
}

// Leaves out Scale and Alteration and takes the root as identity, so positions are in the root's
// frame and the matrices hold only rotation and translation. _nlist must be at least 1.
void CalcMatricesAndLengthsIC() {
    _Ms[_nlist].Id();
    _Ms[_nlist - 1].Id();
    for (int k = _nlist - 2; k >= 0; k--) {
        CNode* n = _listnode[k];
        const CVector& P = n->Pivot;
        CMatrix L;
        L.Id();
        L.Translation(-P.x, -P.y, -P.z);
        L.RotationDegre(n->Euler.x, n->Euler.y, n->Euler.z);
        L.Mq(n->Quaternion);
        L.Translation(P.x, P.y, P.z);
        L.Translation(n->Translation.x, n->Translation.y, n->Translation.z);
        _Ms[k] = L * _Ms[k + 1];
    }
    PositionsAndLengths();
}

static int Solve(CTree* tree, int id, CVector displacement) {
    if (!CollectChain(tree, id)) return 0;
    CalcMatricesAndLengthsIC();
    if (_nlist < 3) return _nlist;
    const CVector G = vadd(_positions[0], displacement);
    // The root never turns, and a root's only son is held still as well. A chain of 5 turns joints
    // 1 to 3, or 1 and 2 under a root with one son.
    int joints = _nlist - 2;
    if (tree->Root->NbSons == 1) joints = _nlist - 3;
    for (int pass = 0; pass < 10; pass++)
        for (int j = 1; j <= joints; j++) {
            if (vsub(G, _positions[0]).Norme() <= 0.001f) continue;
            const CVector& Pj = _positions[j];
            CVector t = vsub(G, Pj), e = vsub(_positions[0], Pj);
            CVector axis = vcross(t, e);
            axis.Normalise();
            t.Normalise();
            e.Normalise();
            float angle = -acosf(e.dot(t));
            // Rounding can take the dot product just past 1, where acosf gives NaN; skipping the
            // joint keeps NaN out of its quaternion.
            if (std::isnan(angle) || f_abs(angle) <= 0.001f) continue;
            axis.Normalise();
            // The turn is found in the root's frame; the joint's quaternion turns in its parent's
            // frame, so the axis is taken there (turned back by the parent's rotation). Taken as it
            // stands, it turned the chain about another axis once a joint above had turned out of
            // the chain's plane, and a press could move the node away from its target.
            const CMatrix& R = _Ms[j + 1];
            // Dotting with the rows applies the inverse rotation, which holds only while R carries
            // no scale.
            const CVector local = vmake(axis.x * R.m[0][0] + axis.y * R.m[0][1] + axis.z * R.m[0][2],
                                        axis.x * R.m[1][0] + axis.y * R.m[1][1] + axis.z * R.m[1][2],
                                        axis.x * R.m[2][0] + axis.y * R.m[2][1] + axis.z * R.m[2][2]);
            CVector w = vscale(local, angle);
            CQuaternion& q = _listnode[j]->Quaternion;
            float qw = q.w;
            CVector qv = vmake(q.x, q.y, q.z);
            CVector cr = vcross(w, qv);
            // A first-order step, q + 0.5 w q, then normalised: a wanted turn of 90 degrees comes
            // out as about 76, and later passes work on the rest.
            q.w = qw - 0.5f * w.dot(qv);
            q.x = qv.x + 0.5f * (qw * w.x + cr.x);
            q.y = qv.y + 0.5f * (qw * w.y + cr.y);
            q.z = qv.z + 0.5f * (qw * w.z + cr.z);
            q.Normalise();
            // The next joint needs the chain's new positions and frames.
            CalcMatricesAndLengthsIC();
        }
    return _nlist;
}

int DoInverseCinematic(CTree* tree, int id, float x, float y, float z) {
    return Solve(tree, id, vmake(8 * x, 8 * y, 8 * z));
}

// The displacement is taken negated and unscaled: x = 1 puts the target one unit towards -x, where
// DoInverseCinematic puts it 8 units towards +x.
int DoInverseCinematicNoScale(CTree* tree, int id, float x, float y, float z) {
    return Solve(tree, id, vmake(-x, -y, -z));
}
