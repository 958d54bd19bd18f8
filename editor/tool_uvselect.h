// The texture-space face selection: the current object's faces drawn at their mapping coordinates
// over its texture in the middle of the view, and a rectangle or a lasso over them choosing the
// face set (the faces whose second tag is 1), which the mapping window edits. The M key of the
// frame's key blocks toggles it (SELECT_FACES_MAPPING_COO); the frame calls
// SelectFacesByMappingCoord every frame while it is on. Main thread.
#pragma once

class CObject3D;
class CVertexBuffer;

extern int TOGGLE_SELCOOMAP;          // 1 while a selection drag is in progress
extern float SIZE_WINDOW_MAPPING;     // side S of the texture square in pixels (RENDERX / 2 once shown)
// The cached lines of the face edges at their mapping, built by the first drawing after the M key
// released it: its positions and colours stay those of that frame.
extern CVertexBuffer* vertexbuffer_edges_mapping_select;

// The screen point of a mapping (u, v): (cx + (u - 0.5) S, cy + (v - 0.5) S), cx and cy the
// integer halves of the view's size.
float MappingScreenX(float u);
float MappingScreenY(float v);

// One frame of the view: the square and the texture, the edges, the drag (a lasso while the left
// Shift key is held, a rectangle while Space is held, from the press inside the selection square
// of half-side 0.7 S), Escape, and the camera orbit of the right button.
void SelectFacesByMappingCoord();
// The face edges of obj at their mapping: the faces outside the face set in (r, g, b), those of
// the set in yellow, at alpha 0.1; every face's work mark (Tag3) is set to 1.
void DrawEdgesMappingObj(CObject3D* obj, float r, float g, float b);
// The rectangle between the corners drawn, and every face's second tag set from it: 1 when its
// mapping centroid lies strictly inside, else 0.
void SelectMappingSelectingFaces(int x1, int y1, int x2, int y2);
// (x, y) added to the lasso (the first point, or one more than 4 pixels away vertically), the
// lasso drawn, and every face's second tag set from it (x1, y1 are not read).
void SelectMappingSelectingFacesLasso(int x1, int y1, int x, int y);
