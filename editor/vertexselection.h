// Selection of the current object's vertices by a region dragged over the 3D view: a rectangle,
// the ellipse inscribed in it (the circle) or a free lasso, combined with the selection held
// when a combination key went down (replace, add, intersect, remove); the drawing of the region
// with the vertices it would select; the macro lines that record a selection; the vertex mode's
// handler. The selection lives in the vertices: tag is the candidate flag, tag2 the selection,
// group the saved selection. Main thread.
#pragma once

#include <vector>

class CObject3D;

// The lasso polygon in window pixels, closed from the last point to the first. Collection stops
// with the closing slot (after the last point) still inside the buffer; a row's crossings beyond
// LASSO_CROSSINGS are ignored.
constexpr int LASSO_POINTS = 4096;
constexpr int LASSO_CROSSINGS = 1024;
extern int LASSO[LASSO_POINTS][2];  // nLASSO: editor/editmodes.h
extern int INCLASSOOPT;             // 1 once the lasso was closed on the mouse

// Combination mode of the next region: 0 replace, 1 intersect, 2 add, 666 remove; other values
// act as 0.
extern int LASTQ;
extern int FILTER_CULLING;            // only vertices of faces turned to the camera are candidates
extern int DONT_DRAW_REGION_SELECT;   // the region and the replace/remove markers are not drawn
extern int SELECTION_FACES_QUADSELECT;  // a face region is dragged: no vertex pass
extern float RADIUS_SELECT;           // the close-face brush's radius, 0.1 to 32 (0.5)
extern int RADIUS_SELECT_TAG;         // the brush is armed (left Option alone)
extern float SMALLFSC;                // the click tolerance of a vertex, in pixels

// The crossings of pixel row y with the lasso polygon, ascending, into xs (LASSO_CROSSINGS
// entries); the half-open rule: an edge counts from its lower end up to, not including, its upper
// end, horizontal edges not at all. Returns their number (even).
int ScanLasso(int y, int* xs);
// Window point (X, Y) inside the lasso by the even-odd rule of the crossings of row trunc(Y),
// strict; a point that is not a number is outside.
bool InsideLasso(float X, float Y);
// The same test for many points of one pass over an unchanged lasso: each row's crossings are
// computed once, when a point first meets that row (points of a pass come in any row order: a
// face's samples lie on several rows); rows outside the lasso's span are outside at once.
struct LassoTest {
    bool inside(float X, float Y);

private:
    bool ready = false;
    int top = 0, rows = 0;   // the rows that can have crossings: top to top + rows - 1
    bool table = false;      // false for a span too tall to keep: rows computed at each point
    std::vector<int> first;  // each row's first crossing in xs, -1 until computed
    std::vector<int> count;
    std::vector<int> xs;
};

// The lasso's area, one quad a span of each pixel row of the view (blended, alpha 0.5, rows of the
// given height), and its closed white outline (blending off).
void DrawLassoArea(float r, float g, float b, float rowHeight);

// The white outline of a rectangle region: its four sides from corner to corner.
void DrawRectangleOutline(int x1, int y1, int x2, int y2);

// The region selections of the current object (nothing without one): corners in any order.
void SelectVertices(int x1, int y1, int x2, int y2);
void SelectVerticesCircle(int x1, int y1, int x2, int y2);
// The vertex nearest to the rectangle's centre, on the current and the previous object (one each
// at most, the previous one only when nearer than every vertex of the current one); 1 when found.
int SelectVertices2(int x1, int y1, int x2, int y2);

// The region drawn while it is dragged, with the markers of what it would select and the
// selection flags it gives (the lasso's last call, at the release, is its selection). The lasso
// operation collects the lasso points while left Shift is held and closes the lasso on the mouse
// (x, y) when it is not; its x1 and y1 are not read.
void DrawSelectedVerticesQuad(int x1, int y1, int x2, int y2);
void DrawSelectedVerticesCircle(int x1, int y1, int x2, int y2);
void DrawSelectedVerticesLasso(int x1, int y1, int x, int y);

// The frame function's drawing of the region in progress (a vertex or face region, no tool window
// moving): the lasso with left Shift, the circle with left Control, else with Space the lasso when
// it has points or the rectangle; repeated on the previous object, markers only, while S is held.
// Each call is followed by its caption at the view's lower left (SelectionRegionCaption).
void DrawSelectionRegion();
// The caption of the region the held keys draw: "Selection Lasso" (left Shift), "Selection
// Circle" (left Control), "Selection Quad" (Space, also when it draws the lasso), each with "Add "
// in front while D is held; null with none of those keys (nothing is drawn then).
const char* SelectionRegionCaption();

// The face taggers of the face mode: the tag of each face of the current object becomes 1 when
// its centroid, or the midpoint between the centroid and one of its corners, projects inside the
// rectangle, the inscribed ellipse, or the lasso (to which (x, y) is added unless within 4 pixels
// of its last point or the lasso is full; the lasso is drawn). With FILTER_CULLING faces not
// turned to the camera stay 0. CenterSelected gets the region's centre in window pixels.
extern float CenterSelected[2];
void SelectVerticesSelectingFaces(int x1, int y1, int x2, int y2);
void SelectVerticesSelectingFacesCircle(int x1, int y1, int x2, int y2);
void SelectVerticesSelectingFacesLasso(int x1, int y1, int x, int y);

// Records the selected vertices (kind 0), the selected faces (1) or the tagged faces (2) of the
// current object as macro lines "KEYWORD i j ...", each under 8192 characters; other kinds record
// nothing.
void SaveCommandSelect(int kind, const char* keyword);

// World positions of a Gaussian-splat object (vertices in runs of three, each run one triangle
// around one splat: centre in the local position, first axis A in the local normal, second axis
// as coefficients u, v in the mapping): each vertex goes to its corner P + 2·cx·A + cy·S, (cx, cy)
// = (0, -2), (1.7320509, 1), (-1.7320509, 1) by its index mod 3, world normal A made unit; face
// world normals the local ones rotated.
void CalculateGaussianSplats(CObject3D* object);

// The unit direction along which the object's vertex selection is longest: the longest axis of
// the oriented box around the faces that touch a selected vertex (a later axis wins ties), the box
// shown in the mapping-box display's slot 0; (0, 0, 0) when no face touches one. The face and
// vertex tags come back as they were; the vertex groups keep a copy of the tags.
class CVector;
CVector getAxeSelected(CObject3D* object);

// The vertex mode's handler, once a frame from the input dispatcher.
void SelectVertex();
