// The face extraction of a tag (CObject3D::DuplicateSelected2) asking a stop as it goes, for the
// long operations a cancel ends.
#pragma once

class CObject3D;

// o->DuplicateSelected2(t) asking `stop` every 65,536 records: null when no face has tag t, and
// once `stop` said so (*stopped then set), nothing kept.
CObject3D* DuplicateSelected2(CObject3D* o, int t, bool (*stop)(), bool* stopped);
