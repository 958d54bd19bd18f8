// The collapse of a mesh's short edges that keeps it a surface: the weld of a rebuild at a coarser
// scale, which a plain weld of every close pair of points would tear or pinch.
#pragma once

class CObject3D;

// A copy of o in which the edges shorter than `length` are collapsed, the shortest first, each
// onto the end of lower number (points compared by exact position, so the copies a region keeps
// of its points move together). An edge stays when its collapse would pinch the surface (the two
// ends share a neighbour that no face of the edge holds), turn or flatten a face around it, fold
// two faces around it back onto each other, or
// when an end lies on a border or on an edge met other than once each way. The faces of a
// collapsed edge go; nothing else changes. Null once `stop` said so (asked between rounds and
// every 65,536 edges).
CObject3D* CollapseShortEdges(CObject3D* o, float length, bool (*stop)() = nullptr);
