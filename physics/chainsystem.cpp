// The joint chain's system by blocks and its solve through the joint rows' system.
#include "physics/chainsystem.h"

#include "physics/joint.h"
#include "physics/physic.h"

#include <cmath>

namespace {

// The inverse of a 3 x 3 block by its cofactors; false when it has none.
bool invert3(const float (*a)[6], int o, float (*inv)[6])
{
    auto e = [&](int i, int j) { return a[o + i][o + j]; };
    const float c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
    const float c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
    const float c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    const float det = e(0, 0) * c00 + e(0, 1) * c01 + e(0, 2) * c02;
    if (det == 0.0f || !std::isfinite(det)) return false;
    const float d = 1.0f / det;
    if (!std::isfinite(d)) return false;
    inv[o + 0][o + 0] = c00 * d;
    inv[o + 1][o + 0] = c01 * d;
    inv[o + 2][o + 0] = c02 * d;
    inv[o + 0][o + 1] = (e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2)) * d;
    inv[o + 1][o + 1] = (e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) * d;
    inv[o + 2][o + 1] = (e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1)) * d;
    inv[o + 0][o + 2] = (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) * d;
    inv[o + 1][o + 2] = (e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2)) * d;
    inv[o + 2][o + 2] = (e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) * d;
    return true;
}

}  // namespace

void JointChainSystem::Build(CPhysicJoint* head, const bool* immovable)
{
    nBodies = head->nObjs < MAX_BODIES ? head->nObjs : MAX_BODIES;
    nRows = head->nRows;
    selfJoined = head->nObjs > MAX_BODIES;
    for (int k = 0; k < nBodies; k++) {
        float(*m)[6] = M[k];
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 6; j++) m[i][j] = 0.0f;
        const CPhysicObject* o = head->Objs[k];
        if (immovable[k]) {
            for (int i = 0; i < 6; i++) m[i][i] = 1.0f;
            continue;
        }
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) m[i][j] = o->InertiaWorld.m[j][i];
        for (int i = 3; i < 6; i++) m[i][i] = o->Mass;
    }
    sides.clear();
    int records = 0;
    for (CPhysicJoint* r = head; r; r = r->Next) records++;
    sides.reserve((size_t)(2 * records));
    CMatrix_MxN J;
    // The table entry of a body: its own index, or the entry of the fixed world the table holds.
    auto entry = [&](const CPhysicObject* o) {
        if (o != &FIXED) return o->JointIndex;
        for (int k = 0; k < nBodies; k++)
            if (head->Objs[k] == o) return k;
        return -1;
    };
    for (CPhysicJoint* r = head; r; r = r->Next) {
        if (r->Obj1 != &FIXED) r->Obj1->nContacts = 0;
        if (r->Obj2 != &FIXED) r->Obj2->nContacts = 0;
        if (r->TwoBodies() && r->Obj1 == r->Obj2) selfJoined = true;
        for (int second = 0; second < (r->TwoBodies() ? 2 : 1); second++) {
            r->Block(&J, second != 0);
            if (J.rows == 0) continue;
            Side s;
            s.body = entry(second ? r->Obj2 : r->Obj1);
            s.row = head->RowStart[r->Index];
            s.rows = J.rows;
            if (s.body < 0 || s.body >= nBodies || J.rows > MAX_RECORD_ROWS || J.columns != 6 || s.row < 0 ||
                s.row + s.rows > nRows) {
                selfJoined = true;  // a layout the blocks do not hold: the whole matrix solves it
                continue;
            }
            for (int i = 0; i < s.rows; i++)
                for (int j = 0; j < 6; j++) {
                    s.L[i][j] = J(i, j);
                    s.U[j][i] = -J(i, j);
                }
            sides.push_back(s);
        }
    }
}

bool JointChainSystem::TakeColumns(const JointChainSystem& other)
{
    if (other.sides.size() != sides.size() || other.nBodies != nBodies || other.nRows != nRows) return false;
    for (size_t t = 0; t < sides.size(); t++)
        if (other.sides[t].body != sides[t].body || other.sides[t].row != sides[t].row ||
            other.sides[t].rows != sides[t].rows)
            return false;
    for (size_t t = 0; t < sides.size(); t++)
        for (int j = 0; j < 6; j++)
            for (int i = 0; i < sides[t].rows; i++) sides[t].U[j][i] = other.sides[t].U[j][i];
    return true;
}

void JointChainSystem::Dense(CMatrix_MxN& A) const
{
    const int base = 6 * nBodies;
    A.Init(base + nRows, base + nRows);
    for (int k = 0; k < nBodies; k++)
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 6; j++) A(6 * k + i, 6 * k + j) = M[k][i][j];
    for (const Side& s : sides)
        for (int i = 0; i < s.rows; i++)
            for (int j = 0; j < 6; j++) {
                A(base + s.row + i, 6 * s.body + j) = s.L[i][j];
                A(6 * s.body + j, base + s.row + i) = s.U[j][i];
            }
}

bool JointChainSystem::inverses(float (*inv)[6][6]) const
{
    for (int k = 0; k < nBodies; k++) {
        // Only the two diagonal 3 x 3 blocks hold entries.
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 6; j++) inv[k][i][j] = 0.0f;
        if (!invert3(M[k], 0, inv[k]) || !invert3(M[k], 3, inv[k])) return false;
    }
    return true;
}

CMatrix_MxN* JointChainSystem::Solve(const CMatrix_MxN& b, bool* singular) const
{
    const int base = 6 * nBodies;
    if (b.rows != base + nRows || b.columns != 1) return nullptr;
    float inv[MAX_BODIES][6][6];
    if (selfJoined || !inverses(inv)) {
        CMatrix_MxN A;
        Dense(A);
        return A.ResolveAXB(&b, singular);
    }
    // y = M^-1 b1, and each side's M^-1 U.
    float y[MAX_BODIES][6];
    for (int k = 0; k < nBodies; k++)
        for (int i = 0; i < 6; i++) {
            float s = 0.0f;
            for (int j = 0; j < 6; j++) s += inv[k][i][j] * b.data[6 * k + j];
            y[k][i] = s;
        }
    thread_local std::vector<float> W;
    W.resize(sides.size() * 6 * MAX_RECORD_ROWS);
    for (size_t t = 0; t < sides.size(); t++) {
        const Side& s = sides[t];
        float* w = &W[t * 6 * MAX_RECORD_ROWS];
        for (int i = 0; i < 6; i++)
            for (int c = 0; c < s.rows; c++) {
                float v = 0.0f;
                for (int j = 0; j < 6; j++) v += inv[s.body][i][j] * s.U[j][c];
                w[i * MAX_RECORD_ROWS + c] = v;
            }
    }
    // The joint rows' system: S = -L M^-1 U, r = b2 - L M^-1 b1; only the sides of one body meet.
    // It is solved from its last row up: a chain made along a tree has each record's records
    // below it after it, so that eliminating them first couples only records that already meet
    // at a body, and the elimination adds no entry.
    const int last = nRows - 1;
    CMatrix_MxN S, r;
    S.Init(nRows, nRows);
    r.Init(nRows, 1);
    for (int i = 0; i < nRows; i++) r.data[last - i] = b.data[base + i];
    for (size_t t = 0; t < sides.size(); t++) {
        const Side& s = sides[t];
        for (int i = 0; i < s.rows; i++) {
            float v = 0.0f;
            for (int j = 0; j < 6; j++) v += s.L[i][j] * y[s.body][j];
            r.data[last - (s.row + i)] -= v;
        }
        for (size_t u = 0; u < sides.size(); u++) {
            const Side& o = sides[u];
            if (o.body != s.body) continue;
            const float* w = &W[u * 6 * MAX_RECORD_ROWS];
            for (int i = 0; i < s.rows; i++)
                for (int c = 0; c < o.rows; c++) {
                    float v = 0.0f;
                    for (int j = 0; j < 6; j++) v += s.L[i][j] * w[j * MAX_RECORD_ROWS + c];
                    S(last - (s.row + i), last - (o.row + c)) -= v;
                }
        }
    }
    CMatrix_MxN* l = S.ResolveAXB(&r, singular);
    if (!l) return nullptr;
    // v = M^-1 (b1 - U l) = y - (M^-1 U) l.
    CMatrix_MxN* x = new CMatrix_MxN;
    x->Init(base + nRows, 1);
    for (int k = 0; k < nBodies; k++)
        for (int i = 0; i < 6; i++) x->data[6 * k + i] = y[k][i];
    for (size_t t = 0; t < sides.size(); t++) {
        const Side& s = sides[t];
        const float* w = &W[t * 6 * MAX_RECORD_ROWS];
        for (int i = 0; i < 6; i++) {
            float v = 0.0f;
            for (int c = 0; c < s.rows; c++) v += w[i * MAX_RECORD_ROWS + c] * l->data[last - (s.row + c)];
            x->data[6 * s.body + i] -= v;
        }
    }
    for (int i = 0; i < nRows; i++) x->data[base + i] = l->data[last - i];
    delete l;
    return x;
}
