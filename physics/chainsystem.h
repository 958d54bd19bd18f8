// The linear system of one joint chain, kept by blocks: for each body its 6 x 6 block (the
// transposed world inertia and the mass, or the identity for a body that cannot move), for each
// record and each of its bodies the record's rows of that body (L, the joint rows) and the columns
// that push the body back along them (U, in the body rows):
//
//     [ M  U ] [ v ]   [ b1 ]
//     [ L  0 ] [ l ] = [ b2 ]
//
// Eliminating the body rows first, as the row-by-row elimination does, leaves the joint rows'
// system S l = b2 - L M^-1 b1 with S = -L M^-1 U, whose size is the chain's joint rows only and
// whose entries couple only the records that share a body; the bodies' velocities follow from
// v = M^-1 (b1 - U l). The solution is the one of CMatrix_MxN::ResolveAXB on the whole matrix,
// at a small part of its cost (a 15-body chain holds 146 rows, its joint system 56).
#pragma once

#include "core/matrixmxn.h"

#include <vector>

class CPhysicJoint;
class CPhysicObject;

class JointChainSystem {
public:
    static constexpr int MAX_BODIES = 32;
    static constexpr int MAX_RECORD_ROWS = 6;

    // One record's block of one of its bodies.
    struct Side {
        int body = 0;  // entry of the chain's body table
        int row = 0;   // first joint row of the record
        int rows = 0;
        float L[MAX_RECORD_ROWS][6];
        float U[6][MAX_RECORD_ROWS];
    };

    int nBodies = 0;
    int nRows = 0;
    float M[MAX_BODIES][6][6];
    std::vector<Side> sides;

    JointChainSystem() = default;
    JointChainSystem(const JointChainSystem&) = delete;
    JointChainSystem& operator=(const JointChainSystem&) = delete;

    // The blocks of the chain whose head is given, from the bodies' current orientations (it
    // clears the bodies' contact counts, as the matrix assembly does). immovable[k] says whether
    // body k of the table keeps still.
    void Build(CPhysicJoint* head, const bool* immovable);
    // The U blocks of another build of the same chain (the joints' directions of a sub-step's
    // start); false when the layouts differ.
    bool TakeColumns(const JointChainSystem& other);
    // The whole matrix, as the row-by-row assembly writes it.
    void Dense(CMatrix_MxN& A) const;
    // The solution (6 nBodies + nRows rows, a new matrix the caller deletes) of the system with
    // the right-hand side b; *singular as ResolveAXB tells it. A layout or a body block the
    // blocks cannot solve (a record that joins a body to itself, a body block with no inverse)
    // is solved on the whole matrix.
    CMatrix_MxN* Solve(const CMatrix_MxN& b, bool* singular) const;

private:
    bool selfJoined = false;
    // The inverses of the body blocks; false when one has none.
    bool inverses(float (*inv)[6][6]) const;
};
