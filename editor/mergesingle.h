// The single face collapse of the macro language's vertex-merging keywords, and the two case
// rules of its bone-node renaming keyword. Main thread.
#pragma once

class CObject3D;

// Collapses to its centre the first face of a welded copy of the object (ConvertLinear) that lies
// away from the mesh border (insideobject) and has at least two edges shorter than `distance`;
// the object's mesh becomes the welded, collapsed copy (vertices closer than SMALLF2 merged), its
// address, placement, kind and name kept. Returns the face's index in the welded copy, or -1 when
// no face qualifies (the object unchanged). A face whose corners repeat or lie outside the vertex
// array never qualifies.
int MergeSingle(CObject3D* object, float distance);

// True when face f and its three neighbours are interior (every edge shared with another face),
// and so is every face using one of f's corners.
bool insideobject(CObject3D* object, int face);

// In place: every ASCII letter a to z upper case.
void MAJ(char* text);
// In place: every letter after the first lower case; the first upper case when the second
// character is "_", else lower case.
void FORM(char* text);
