// Translucent triangles over faces of a world object in the 3D view: its selected (tagged) faces
// in yellow, at its local positions under the world matrix and effect its own drawing left
// (drawSelectedFaces) or at its posed world positions (drawSelectedFacesTree, skinned objects),
// and the faces touching the bone node selected in the bone editor (SELECTED_TEMP_NODE) in blue
// (drawSelectedFacesSelectedNode). Each builds a buffer for the call only; none for no face.
#pragma once

class CObject3D;

void drawSelectedFaces(CObject3D* o);
void drawSelectedFacesTree(CObject3D* o);
void drawSelectedFacesSelectedNode(CObject3D* o);
