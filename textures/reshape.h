// Tools on one object's vertices, faces and mapping, or on one texture slot with the mapping of
// every object that uses it: faces cut along the borders of the texture's colour classes, the
// first rows of a texture dropped, the vertex selection mirrored, and a vertex selection carried
// to the coinciding vertices of another object. Main thread.
#pragma once

class CObject3D;
class CVertex;

// The vertex's colour becomes its texture's texel at its mapping, and its group the colour class
// (0 white or grey, 1 red, 2 green, 3 blue, 4 yellow, 5 magenta, 6 cyan, 7 dark; COLOR_SS and
// COLOR_DD set the thresholds).
void CouleurX(CVertex* vertex, int texture);
// A new object: the object (level 0), or it subdivided once (1) or twice (2), with each face cut
// where its corners' colour classes differ (one odd corner: three faces; three classes: six).
// The object is not changed; the caller owns the result. Null for a level outside 0 to 2.
CObject3D* ShapeTheTexture(CObject3D* object, int level);
// Drops the first `rows` rows of slot `texture` (in use exactly 1; 0 <= rows < height, else
// nothing), keeping a backup for undo, and moves the v coordinates of every object's faces of
// that texture onto the shorter texture.
void TruncateTexture(int texture, int rows);
// For the vertices of faces of `texture`: the row within one old height, raised to firstRow,
// re-expressed over the rows left.
void ScaleObjectMappingY(CObject3D* object, int texture, float firstRow, float oldHeight);
// The vertex selection becomes the mirror images across x = 0 (z = 0) of the selected vertices,
// found among the unselected ones within a tolerance of the object's size.
void SymetricX(CObject3D* object);
void SymetricZ(CObject3D* object);
// Selects the target's vertices that coincide (world positions) with selected source vertices.
void CloseTagTagged(CObject3D* target, CObject3D* source);
