// Repairs of degenerate faces, invalid indices, stale marks and broken skinning indices, and the
// unit-box normalisation of an object.
#pragma once

class CObject3D;
class CTree;

// A new object without degenerate faces, welded and with its coplanar regions re-triangulated
// (marks cleared); null when the first weld leaves no face, an object without faces when no face
// is sound. The caller frees the old object.
CObject3D* Degen(CObject3D* o);
// The same asking `stop` between the steps and within the re-triangulations and the repair: null
// once it says so, everything built freed.
CObject3D* Degen(CObject3D* o, bool (*stop)());
// The degenerate faces of a re-triangulated object repaired so that a closed mesh stays closed
// (Degen's step after each re-triangulation): a face whose corners lie on one line goes and the
// face across its longest edge is split at its middle corner; faces with a repeated or invalid
// corner go, and so do two faces folded back onto each other that nothing else needs. Returns b
// itself when no face went (its splits appended), else a copy of the faces kept (b released),
// an object without faces when none is kept; null once `stop` said so (b freed).
CObject3D* RepairDegenerateFaces(CObject3D* b, bool (*stop)());
// Moves the arrays of c, a copy of some of o's faces (DuplicateSelected2), into o: vertices,
// faces, counts and the kept vertices' morph-key records; frees o's old arrays and releases c.
// Every other value of o stays.
void TakeArraysOf(CObject3D* o, CObject3D* c);
// Removes in place every face with a negative vertex index.
void CleanFacesDegen(CObject3D* o);
// Clears the vertex tags and selection values and the face tags and selection marks of object i
// of the active kind (added objects when TOGGLE_ADDED is set, else world objects of Scene);
// nothing for an index outside the array or an empty slot.
void CleanObj(int i);
// The same on an object.
void CleanObj(CObject3D* o);
// Deletes from Scene every world object with neither vertices nor faces, then every added object
// without faces (an empty slot counts as empty); each deletion compacts its array, so the same
// index is looked at again.
void CleanAll();
// Repairs the four bone indices of every vertex against the node ids of the tree: an invalid
// first index takes the nearest node pivot or the index of a nearer valid vertex, invalid other
// indices take the first.
void Sanitizer(CObject3D* o, CTree* tree);
// Bakes the placement into the vertices and normalises them into the unit box centred on the
// origin, each axis on its own, keeping the old box in BoxMin, BoxMax and BoxCenter. An axis
// along which the object is flat keeps its coordinates centred (scale 1). Returns the vertex count.
int OBJScale(CObject3D* o);
// Maps normalised vertices (their world positions) back into ref's kept box and re-centres o on
// its vertices, the offset becoming its position.
void OBJRestore(CObject3D* o, CObject3D* ref);
