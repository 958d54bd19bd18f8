// Edge extrusion: the edges between selected vertices are doubled and joined to their copies by
// strips of two faces; the copies stay in place, selected, for the move tools to drag.
#pragma once

class CObject3D;

// Extrudes the edges between selected vertices (tag2 non-zero) of the current object (added
// object when TOGGLE_ADDED is set, else world object, at Scene.CurrentWorldObject). Nothing is
// added with fewer than two selected vertices.
void ExtrudeEdges();
// The same on a given object, changed in place.
void ExtrudeEdges(CObject3D* o);
// The largest |u| and |v| mapping differences along the edges of the faces that touch a selected
// vertex (0, 0 when none does).
void DistanceMapping(CObject3D* o, float& du, float& dv);
