// Vertex welding and the optimisation that most tools end with. Every welder returns a new
// object (the caller frees the old one and puts the new one in its place). ConvertLinear leaves
// its input unchanged; it reads it in the order ReorderY would give (without moving anything).
//
// Welding merges a vertex into the first earlier vertex, in the sorted order and within a window
// of twice the fullest slice of ReorderY, whose position lies within the position tolerance and
// whose mapping lies within the mapping tolerance (any mapping closer than 1000 when that
// tolerance is negative; NaN mapping coordinates compare as 0). Survivors keep their records in
// the sorted order, faces follow the sorted face order with the coef ReorderY gives them. Faces
// that collapse are dropped; null when no face is left.
#pragma once

#include "core/vector.h"

class CObject3D;

// The core weld: position tolerance a, mapping tolerance b. Mode 1 keeps each face's group
// number (nL); mode 0 writes the index of the face it came from instead.
CObject3D* ConvertLinear(CObject3D* o, float a, float b, int mode);
// The same, asking `stop` (from any of the weld's threads) between its passes and every few
// thousand records inside the long ones: null once it answered true, nothing left allocated.
CObject3D* ConvertLinear(CObject3D* o, float a, float b, int mode, bool (*stop)());
CObject3D* ConvertLinear(CObject3D* o, float a, float b);  // mode 1
// Mode 1 with each face's corner mappings taken from its vertices' mappings: the weld of a copy
// of o given SetMappingFacesFromVertices, without the copy; o is unchanged.
CObject3D* ConvertLinearVertexMapping(CObject3D* o, float a, float b);
CObject3D* ConvertLinearA(CObject3D* o, float a, float b); // mode 1
CObject3D* ConvertLinear(CObject3D* o);                     // SMALLF, 0.001, mode 1
// What the mesh reduction keeps of a face of ConvertLinear(o, a, b, 1)'s result.
struct WeldedFace {
    int v[3];
    CVector2 mp[3];
    short nT, nT2;
    unsigned char flag;
};
// Takes the reduction's weld (ConvertLinearInto) in the result's order: room for its counts first
// (false: give up), then the faces a block at a time, then the survivors, each as the input
// vertex whose record the result's vertex would copy (its normal aside).
class WeldReceiver {
public:
    virtual bool room(int vertices, int faces) = 0;
    virtual void faces(int first, const WeldedFace* f, int n) = 0;
    virtual void vertices(int first, const CObject3D* o, const int* input, int n) = 0;

protected:
    ~WeldReceiver() = default;
};
// The reduction's weld: what ConvertLinear(o, a, b, 1, stop) makes, handed to `to` instead of
// written into records and without normals, for the one-thread weld by groups of equal bits.
// Returns the faces handed on (>= 1), 0 when no face is left or once `stop` answered true (or
// room() false), -1 when the weld takes another path (nothing handed on: the caller welds as
// usual).
int ConvertLinearInto(CObject3D* o, float a, float b, bool (*stop)(), WeldReceiver& to);
// Threads ConvertLinear runs its passes on (the caller among them): 0 (the default) takes one
// per WELD_GRAIN vertices and faces of the input, at most the processors and 8, and none below
// four (an input of fewer than 2,000,000 vertices and faces, or fewer than four processors, starts
// no thread); a positive count takes that many whatever the size. The results do not depend on
// it. The threads are kept for the weld's passes, waiting between them by spinning.
// Working memory of up to 512 MB (a triangle soup of up to about 2,000,000 faces) is kept
// between welds, so that the next weld finds its pages made.
extern int WELD_WORKERS;
constexpr int WELD_GRAIN = 500000;
// On a processor with AVX2 the one-thread weld's face writer makes the normals of eight faces at
// a time in registers, where it adds them to the vertices' sums and writes the records, and its
// grouping of the records hashes them by CRC32 (true, the default); false takes the path of the
// other processors, which stores the normals and reads them back and hashes by multiplications.
// The results do not depend on it.
extern bool WELD_WIDE_WRITER;
// Welds only the selected faces (tag2) when the object has selected and unselected faces; an
// unwelded copy when none is selected; never returns its input.
CObject3D* ConvertLinearSel(CObject3D* o, float a, float b);
// Snaps close vertices onto one position (window of four slices, positions only; b is not
// used) without removing any vertex; morph keys are not carried; null when no face is left.
CObject3D* zConvertLinear(CObject3D* o, float a, float b);
// Weld with the default tolerances, then re-triangulation of the coplanar regions.
CObject3D* Optimize(CObject3D* o);
// The same keeping the slivers that no region takes (CObject3D::OptimizeMeshBooleanTag): a
// boolean's halves, whose seams the refusal of a slit cannot see.
CObject3D* Optimize(CObject3D* o, bool keepSlivers);
// Mean and smallest face area from world positions (Calc); 0 for an object without faces.
float AverageArea(CObject3D* o);
float MinimumArea(CObject3D* o);

// Cleaning of cut and boolean parts (they sit here, below the script library that also offers
// them, because the modelling tools call them).
// The weld that keeps tagged regions apart: each vertex takes the tag of the last face using it;
// a vertex merges into an earlier one of the same weld grid cell (513 per axis over the bounding
// sphere) closer than a in position and b in mapping when that one carries the same tag, and
// otherwise takes its position exactly. Faces that collapse are dropped. o's vertex tags and int
// fields are used as work space; the kind, scene id and placement are copied, and the attribute
// text moves to the result (o's is null after).
CObject3D* ConvertLinearTag(CObject3D* o, float a, float b);
// Weld (faces untagged) and coplanar re-triangulation repeated while the face count falls; a new
// object with o's scene id, o is only read; null when the first weld leaves no face.
CObject3D* OptimizeZ(CObject3D* o);
// Weld and re-triangulate while the face count falls, then each face's group number into its
// tag (selection mark cleared), then ConvertLinearTag with SMALLF, SMALLF2; the input is unchanged.
CObject3D* OptimizeCP(CObject3D* o);
// Each face's group number into its tag, selection mark cleared (in o), then
// ConvertLinearTag(o, SMALLF, SMALLF2) with o's scene id.
CObject3D* PostBoolCP(CObject3D* o);
// A cleaned copy of o (o is only read): welded and re-triangulated, then without the faces that
// have a bad or repeated index, an edge of at most SMALLF, three corners on one line, a stored
// normal shorter than 0.5 or a neighbour folded back onto them, welded and re-triangulated again;
// marks cleared, o's scene id. Null when no face is left.
CObject3D* DEF_Function(CObject3D* o);
// o rebuilt at scale x: a copy scaled by 1 / x, welded, simplified by the boolean
// re-triangulation, scaled back by x and welded again, with o's name and scene id; o is unchanged.
// An object without faces gives its copy. With `stop`, asked between the steps and by the copies
// (made in pieces): null once it answered true, nothing left allocated.
CObject3D* OEF_Function(CObject3D* o, float x);
CObject3D* OEF_Function(CObject3D* o, float x, bool (*stop)());
// Sets the changed flag, clears every face's tag and selection mark and stores the box of the
// local positions (BoxMinMax).
void ResetWO(CObject3D* o);
