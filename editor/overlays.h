// The overlay primitives of the editor's 3D view: screen-facing point markers, coordinate labels,
// thick screen lines for 3D segments, small 3D crosses, depth-biased lines and a screen circle
// that also tells whether the mouse is over it. They queue into the render device's batches (the
// 2D and 3D line batches, the quad batch) and set no depth, blend or cull state of their own: the
// caller sets the states and the texture first. Main thread.
//
// Three projections take a world point p to the screen, each step a row vector times a matrix
// divided by the resulting w:
// - the screen projection: p times the device's view matrix (behind the camera when its z is at
//   most 0), then its projection and viewport matrices;
// - the object projection: p times the device's world matrix first, then as the screen one;
// - the bone projection: p times MATRIXWORLDVIEW, then MATRIXPROJVIEWPORT, with no test of its own
//   for points behind the camera.
// A depth bias b moves the point b towards the camera for its depth only; x and y stay those of
// the unbiased point.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CObject3D;

// World times view, and projection times viewport, for the bone projection: the bone-tree and
// world-object drawing set both, the hover outline the second; identity at start.
extern CMatrix MATRIXWORLDVIEW;
extern CMatrix MATRIXPROJVIEWPORT;

// Markers (nothing for a point behind the camera). Point: a 16 x 16 pixel soft spot (texture
// 1022) centred on the point, its depth taken 0.2 nearer the camera so that it passes the depth
// test against the face it lies on. Point2x: the same square, 0.032 of the screen height wide.
// TextPoint: the point's coordinates ("%3.3f %3.3f %3.3f") in white at 0.75 with the editor font
// Rfont.
void Point(CVector p, float r, float g, float b);
void Point2x(CVector p, float r, float g, float b);
void TextPoint(CVector p);

// Thick screen lines. DrawLine (seven floats): four lines, the first shortened by a pixel at each
// end, the others a pixel above, below and on the line. Line: a world segment through the object
// projection as DrawLine (nothing when either end is behind the camera). DrawLine (four floats): a
// glowing bar, blue outer rows shortened by 2 pixels each end, cyan inner rows by 1, white middle;
// DrawLineSel the same with magenta inner rows.
void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b);
void Line(CVector a, CVector b, float r, float g, float bl);
void DrawLine(float x1, float y1, float x2, float y2);
void DrawLineSel(float x1, float y1, float x2, float y2);

// 3D crosses: three world lines through p along x, y and z, of half-length 0.02 (DrawPoint), 0.1
// (DrawPoint2), 0.2 (Point3D, DrawPoint3) and 0.5 (DrawPoint22).
void DrawPoint(CVector p, float r, float g, float b);
void DrawPoint2(CVector p, float r, float g, float b);
void Point3D(CVector p, float r, float g, float b);
void DrawPoint3(CVector p, float r, float g, float b);
void DrawPoint22(CVector p, float r, float g, float b);

// Depth-placed screen lines. DrawLine2: the bone projection of both ends, their depths with the
// bias. DrawStrongLine: the object projection (nothing when either end is behind the camera), a
// halo of four lines a pixel off each way in half the colour a little behind, then the line.
void DrawLine2(CVector a, CVector b, float r, float g, float bl, float bias);
void DrawStrongLine(CVector a, CVector b, float r, float g, float bl);

// The screen circle of a sphere of that radius round p (bone projection), 8 to 24 segments as it
// grows, outlined in black: returns the view depth of its centre when the mouse lies strictly
// inside it, else -666 (also for a centre behind the camera or a negative radius, which draw
// nothing).
constexpr float CIRCLE_MISSED = -666.0f;
float DrawCircle(CVector p, float radius, float r, float g, float b, float bias);

// Appends one triangle of colour (r, g, b, 1) to triflatvb (editor/background.h), whose counts
// the caller resets and which it draws. Beyond its 1024 triangles a triangle is refused and
// counted in TriFlatRefused, never written.
void Tri_Flat(CVector a, CVector b, CVector c, float r, float g, float bl);
extern int TriFlatRefused;

// The faces of o whose flag byte is set, mapped to the screen by the affine part of view x
// projection x viewport and handed to the device's flat-triangle hook (which draws nothing);
// the object's world positions are recomputed and counter-clockwise front faces left set.
void DrawBlank(CObject3D* o);

// a lies inside b's box grown by 0.1 on every side (all six tests strict), a and b being two
// objects; the boxes are the objects' box records (x min, x max, y min, y max, z min, z max).
bool Inclusion(CObject3D* a, CObject3D* b);
