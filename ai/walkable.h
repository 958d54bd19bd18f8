// The walkable faces of an object: those whose second tag (tag2) is non-zero, or every face when
// none has one.
#pragma once

class CObject3D;

// Marks them: every face tag becomes 1 on a walkable face and 0 elsewhere (the second tag read
// as 0 or not), every vertex tag 1 on a corner of a walkable face and 0 elsewhere. Returns the
// number of walkable faces.
int MarkWalkableFaces(CObject3D* o);
