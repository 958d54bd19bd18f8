// The geometry of the mesh brushing tool (editor/tool_brushing.h draws and drives it): a brush
// disc laid on an object at a hit point, the classification of the vertices inside it with their
// brush-plane coordinates, and the stroke frames that move them weighted by the grey levels of
// the brush image (push, slide, average normal, thickness, twist, collapse, replicate stamp),
// split the faces the stroke stretched and put the result in the scene. Also the small operations
// of the brushes of the view: the inflate sphere's vertex work and drawing, the coplanar flood,
// the move of coincident vertices and the red screen line. Main thread; no state but the globals
// below, kept between frames.
//
// Marks used: the vertex work mark (tag: 0 inside the brush, 1 outside), selection mark (tag2),
// group (1: left out by the editor's selection mode), second position Stok2 (brush-plane
// coordinates); the face tag (1: all three vertices outside; after a stroke, 1: stretched),
// scratch value coef (the cached perimeter, -1 stale), second tag tag2 (faces selected).
#pragma once

#include "core/maths.h"

#include <vector>

class CObject3D;
struct brush;

// ---------------------------------------------------------------- settings (the keys and the
// "Brush Mania" panel section change them)
extern float SCALE_BRUSH;        // radius as a fraction of the object radius, 0.05 to 1 (0.4)
extern float FORCE_BRUSH;        // push per frame, -0.2 to 0.2 (0.02)
extern float FORCE_SLIDE_BRUSH;  // slide per frame, 0 to 0.2 (0.05)
extern float angle_brush_slide;  // slide direction in the brush plane, degrees
extern int BRUSH_SYMETRY;        // 0 none; 1, 2, 3 mirrored across X, Y or Z through the object
extern int BRUSH_WITH_SLIDE, BRUSH_WITH_TWIST, BRUSH_WITH_THICK, BRUSH_WITH_COLLAPSE, BRUSH_WITH_AVGNORMALS;
extern int BRUSH_WITH_BOUNDS, BRUSH_WITH_FORMS, BRUSH_WITH_JOINED, BRUSH_WITHOUT_EDGES, BRUSH_WITH_REPLICATE;
extern int BRUSH_DONT_CREATE_MORE_FACES;
extern int BRUSH_DEGRADE, DEGRADE_BRUSH_COUNT;              // radius fade: mode 0-3, length (100)
extern int SLIDE_BRUSH_DEGRADE, SLIDE_DEGRADE_BRUSH_COUNT;  // slide fade: mode 0-3, length (100)
extern int TWIST_DEGRADE_BRUSH_COUNT;                       // twist per frame in 0.002 degree (100)
extern CVector ROTATION_BRUSH, SCALING_BRUSH;               // the replicate stamp's turn and scale

// ---------------------------------------------------------------- stroke state
extern float RadiusZozizUzaze;          // the object radius of this frame and of the last commit
extern int count_degrade_zozizuzaze;    // stroke frames counted by the fades
extern int count_undo_zozizuzaze;       // 1: the next stroke frame takes its undo step
extern int BRUSH_UPDATE_OBJ;            // 1: the cached perimeters are recomputed

// One frame's brush on its object: the hit point and face, the frame N, e1, e2 of that face, the
// radius R, the slide factor s, the push sign, the mean cached perimeter, the faces touched, the
// face count the stroke's refinement stops at (twice the object's faces at the press).
struct BrushFrame {
    CVector P{0, 0, 0};
    int F = -1;
    CVector N{0, 0, 1}, e1{1, 0, 0}, e2{0, 1, 0};
    float R = 0, s = 1, sign = 1;
    float avgPerimeter = 0;
    int nIn = 0;
    int budget = 0;
};

// What a stroke frame reads of the frame's input: left Shift held, the axis lock (0 none, 1 X, 2
// Y, 3 Z), the slide direction S (zero without the slide option).
struct BrushInput {
    bool shift = false;
    int axis = 0;
    CVector S{0, 0, 0};
};

// The footprint of the brush at world point P on face F of o (its world positions computed first,
// unless `calculate` is false: the caller has just done so): the perimeter cache (refreshed when
// BRUSH_UPDATE_OBJ is set or the button is up), the radius and fades, the frame, the
// classification with the selection modes, the symmetric pass, the face tags and, with the slide
// option, the hidden faces. sign is -1 for a world object of non-zero volume kind. The count of
// faces with tag 0, also in fr.nIn.
int BrushFootprint(CObject3D* o, CVector P, int F, float sign, bool buttonDown, bool faceMode, bool vertexMode,
                   BrushFrame& fr, bool calculate = true);
// With faces selected (second tag), the others and their vertices left outside; and every vertex
// of group 1.
void BrushSelectionRestriction(CObject3D* o);
// The grey level (0 to 255) at brush-plane coordinates (x, y), wrapped into the image; 255 when b
// is null or holds no grey buffer (nothing moves).
int BrushGrey(const brush* b, float x, float y);
// One stroke frame's start, movement and refinement on o: returns the working object, o itself
// or a new object (the welded copy of the joined option, or the split result) that BrushCommit
// puts in o's place. b: the brush image (null: every grey 255).
CObject3D* BrushStroke(CObject3D* o, const BrushFrame& fr, const brush* b, const BrushInput& in);
// The working object put into *slot in place of the object there (released whole when it is
// another one), its normals, rebuild flag and radius made new and SCALE_BRUSH rescaled so that
// the brush keeps its world size. Returns the object now in the slot.
CObject3D* BrushCommit(CObject3D** slot, CObject3D* work);
// What the last BrushCommit changed, when that was the object the stroke moved in place and the
// commit made its normals again about the moved vertices only: the vertices whose position or
// normal changed and the faces whose normal changed (both in increasing order), and the radius
// the commit measured. object is null after a commit that changed more (a new object, the whole
// normal pass).
struct BrushChange {
    const CObject3D* object = nullptr;
    std::vector<int> vertices, faces;
    float radius = 0;
};
const BrushChange& BrushLastChange();
// The button up over the object: the fades' counter cleared; with faces under the preview, the
// undo step re-armed and the perimeter cache made stale (BRUSH_UPDATE_OBJ set too, so that a caller
// that gives the object its marks back still has the cache measured afresh).
void BrushRelease(CObject3D* o, bool previewHasFaces);

// ---------------------------------------------------------------- small operations
// Pushes the vertices within radius of centre (world positions) along their local normals by
// strength x (1 - d / radius); each displacement moves every vertex coincident with the pushed
// one, so seam copies stay together. Sets the rebuild flag.
void InflateObj(CObject3D* obj, CVector centre, float radius, float strength);
// Writes value into the tag of every face reached from face across neighbours (f01, f12, f20)
// whose normal is within 1 - SMALLF2 of face ref's (or degenerate), stopping at tagged faces.
void recTagCoplanarFaces(CObject3D* obj, int face, int ref, int value);
// Adds D x f to the local position of every vertex coinciding with P.
void Decalouz(CObject3D* obj, CVector P, CVector D, float f);
// A sphere of 16 steps around centre in colour (r, g, b, a) with the current render states.
void DrawBoule(CVector centre, float radius, float r, float g, float b, float a);
// A white screen line with a magenta and a red border (five queued lines).
void DrawLineRed(float x1, float y1, float x2, float y2);
