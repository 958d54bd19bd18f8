// Translucent triangles over faces of a world object in the 3D view: its selected (tagged) faces
// in yellow, at its local positions under the world matrix and effect its own drawing left
// (drawSelectedFaces) or at its posed world positions (drawSelectedFacesTree, skinned objects),
// and the faces touching the bone node selected in the bone editor (SELECTED_TEMP_NODE) in blue
// (drawSelectedFacesSelectedNode); the faces the mapping editor works on (second face tag) in
// fainter yellow, wound as the face when orientation > 0 and the other way otherwise
// (drawSelectedFaces4), or posed and always the other way (drawSelectedFacesTree4, f not read).
// Each builds a buffer for the call only; none for no face.
#pragma once

class CObject3D;

void drawSelectedFaces(CObject3D* o);
void drawSelectedFacesTree(CObject3D* o);
void drawSelectedFacesSelectedNode(CObject3D* o);
void drawSelectedFaces4(CObject3D* o, float orientation);
void drawSelectedFacesTree4(CObject3D* o, float f);
