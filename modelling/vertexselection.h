// Vertex selections by mapping and by closeness, and an elapsed-time measure. The selection mark
// is the vertex's tag2 (non-zero selected), the work mark its tag.
#pragma once

class CObject3D;

// Adds to the selection every vertex whose mapping v is strictly above 0.95 (side 1, wide 0),
// above 0.75 (side 1, wide non-zero), below 0.05 (side not 1, wide 0) or below 0.25 (side not 1,
// wide non-zero); other marks are left; returns obj.
CObject3D* MapCoordSelect(CObject3D* obj, int side, int wide);
// The ring of the selection: the corners of every face that has a corner lying on a selected
// vertex (squared distance below SMALLF, so unwelded copies count), by the face rule: a selected
// vertex on corner 2 marks corners 0 and 1, else on corner 1 marks 0 and 2, else on corner 0
// marks 1 and 2. The work marks are left holding the ring (1, else 0); an object without
// vertices is unchanged.
// JustCloseEdgesSelect adds the ring to the selection; JustOnlyCloseEdgesSelect makes the
// selection the ring's vertices that were not selected.
void JustCloseEdgesSelect(CObject3D* obj);
void JustOnlyCloseEdgesSelect(CObject3D* obj);

// The real time (getRealTime) at the last StartMeasureTime, in seconds.
extern double smt_starttime;
void StartMeasureTime();
// Seconds since the last StartMeasureTime.
float EndMeasureTime();
