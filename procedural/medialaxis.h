// Medial axis of closed meshes and boxes as metaballs. The axis is estimated by rewiring the faces
// of a welded working copy inward, by edge flips (ObjectMedialAxis) or by collapsing vertex fans
// (ObjectMedialAxis2); each step records a segment, and the longer segments get "POINTER" (and
// "NODE") marker objects. The face tests the steps rely on: a face with mesh in front of it, a
// segment through a triangle, a planned triangle crossed by existing edges, and the local rebuild
// of two faces' edge neighbours. Main thread.
#pragma once

#include "core/vector.h"
#include "core/zerotable.h"

class CObject3D;
class CPOB;

struct MedialSegment {
    CVector start, end;
    float length;  // written by the merge of ObjectMedialAxis2
};
constexpr int MEDIAL_SEGMENTS = 65536;
constexpr int MEDIAL_FAN = 4096;  // faces around one vertex a collapse takes at most
extern ZeroedArray<MedialSegment[MEDIAL_SEGMENTS]> SegmentsMedialAxis;
extern int nSegmentsMedialAxis;

// Some vertex other than the face's own lies more than SMALLF2 in front of its plane.
bool FaceSecante(CObject3D* object, int face);
// The segment p-q crosses the triangle of vertices a, b, c away from both of its ends.
bool IntersectNewFace(CObject3D* object, CVector& p, CVector& q, int a, int b, int c);
// An edge of a face sharing no vertex with a, b, c crosses that triangle.
bool FaceInterstionnante(CObject3D* object, int a, int b, int c);
// The edge neighbours of faces A and B, from the faces around their vertices (theirs and their
// current neighbours).
void SetF012(CObject3D* object, int faceA, int faceB);

// The flip step between faces A and B (B a neighbour of A) and its recursion.
bool IterationObjectMedialAxis(CObject3D* mesh, int faceA, int faceB, int& out1, int& out2, bool apply, CVector& axis);
bool Iterations(int depth, CObject3D* mesh, int face, CVector& axis);
// The collapse step: the fan of one vertex of the shared edge replaced by a fan from its ring.
bool IterationObjectMedialAxis2cone(CObject3D* mesh, int vertex, int, int, int& out, bool, CVector&);
bool IterationObjectMedialAxis2(CObject3D* mesh, int faceA, int faceB, int& out, bool apply, CVector& axis);
bool Iterations2(int depth, CObject3D* mesh, int face, CVector& axis);
// The runs; s >= 1 turns the working copy inside out first. The segments stay in
// SegmentsMedialAxis until the next run. The collapse run keeps the faces around each vertex and
// the faces' boxes at hand and tries again only the faces near a change, with the segments the
// whole-mesh steps give.
void ObjectMedialAxis(CObject3D* object, int s);
void ObjectMedialAxis2(CObject3D* object, int s, bool merge);
// The editor's commands 16641, 16640 and 16642 on the selected object. False for another ID.
bool MedialAxisCommand(int id);
// The merge of ObjectMedialAxis2: lengths stored, longest first, then each segment absorbs the
// later ones of similar length (0.7 to 1.1 times) whose middles lie within their mean length.
void MergeSegmentsMedialAxis();

// One box of the object's oriented-box tree as two balls or a tube in world space.
void genPOBMeta(CObject3D* object, CPOB* box);
// Balls of radius ra / 3 and rb / 3 at a and b, the second linked to the first.
void AddMetaballTube(CVector a, CVector b, float radiusA, float radiusB);
