// Small overlays and buffers of the 3D view's gizmos: the view-offset marker and the rotation
// rings drawn by the frame function after the view, the shared two-ring circle buffer, and the
// texture marks the spray undo leaves. Main thread.
#pragma once

#include "core/vector.h"
#include "modelling/replicate.h"

class CVertexBuffer;

// The circle gizmo buffer: 64 vertices, positions and colours, and its faces (GenereCercles,
// editor/hoveroutline.h, builds it on the view's first frame).
extern CVertexBuffer* Cercle2;
// Rewrites Cercle2's vertices (nothing before it is built): 0 to 31 a ring of radius r1 in the
// local xy plane, colour 1; 32 to 63 the same with r2 and colour 2 (points pi/16 apart, the first
// on +x).
void PatchVB_cercle2(float r1, float r2, float red1, float green1, float blue1, float alpha1, float red2,
                     float green2, float blue2, float alpha2);

// TAG_BUMP_TEXTURE (the painting tools paint the bump maps) is modelling/replicate.h's.
// Marks texture slot n (its bump map with TAG_BUMP_TEXTURE) for upload; returns n. Slots outside
// 0 to 447 are not marked.
int AddNT(int n);

// The axis cross at the current object's position plus Decalage, when the offset is longer than 1.
void DrawDecalage();
// Three rings about the current object's turned axes, centred on it or on its bone tree's
// selected pivot.
void DrawRotation();

// The quick-edit handles (editor/quickedit.h): a half-circle arc about an axis and a segment
// along one, each 33 points through the device's world matrix (the tools load the identity or the
// object's turn), placed at the centre and projected with the view, projection and viewport
// matrices (points behind the camera as they come). Sizes follow the camera's distance to its
// target D (Scene.ViewDistance), so the gizmo keeps its size on the screen: the drawn arc's radius
// is 0.1875 x SizePrimitive3D x D, the tested one's 0.15625 x SizePrimitive3D x D, from -60 to
// +120 degrees between the axis' base vectors (CVector::Base 0 and 1); the segment runs over
// L / 8 either side of the origin along the direction as given (not normalised), L = 1.5 x
// SizePrimitive3D x D. A zero or not-a-number axis draws nothing and never hits.
//
// The drawings are screen ribbons of Drawlinestuff (ai/strokes.h: over the scene, blended),
// widening from nothing to 8 x width x 30/31 pixels and brightening from half the colour, the
// colour divided by dim; a width over 0.9 adds an arrowhead at the end.
void DrawCircle3D(CVector centre, CVector axis, float r, float g, float b, float width, float dim);
void DrawSegment3D(CVector origin, CVector direction, float r, float g, float b, float width, float dim);
// The mouse (xMouse, yMouse) strictly within the growing tolerance of a piece's ends or middle:
// SDD x (3 + k/31) x SizePrimitive3D pixels for the arc, SDD x k/31 x SizePrimitive3D for the
// segment (piece k of 32). A hit sets CircleOrientation (1 when the shape's screen extent is at
// least as tall as wide, else 0); a segment hit also sets CircleOrientationSign from the pieces
// from the first hit on (1 when the last runs toward smaller screen x). A miss changes neither.
bool TestDrawCircle3D(CVector centre, CVector axis);
bool TestDrawSegment3D(CVector origin, CVector direction);
// The same tests without their globals, for choosing among shapes that overlap: the hit, the
// distance in pixels from the mouse to the drawn shape's screen polyline (the drawn arc, not the
// smaller tested one), the orientation and (segments) the sign a hit would set.
struct GizmoHit {
    bool hit = false;
    float distance = 1e30f;
    int orientation = -1;
    int sign = 1;
};
GizmoHit HitCircle3D(CVector centre, CVector axis);
GizmoHit HitSegment3D(CVector origin, CVector direction);
