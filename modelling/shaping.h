// The shaping outline: one editable polyline of world points that other tools read as a path or
// profile, with its point tags and the transform actions of the editor's move, turn and scale
// commands.
#pragma once

#include "animation/keyframes.h"  // SHAPING: the keyframe tools below read the same outline
#include "core/list.h"
#include "core/maths.h"

extern int tags_shaping[4096];  // 1: point selected; points at 4096 or beyond are never tagged
extern CVector PointerShaping;  // the last point found under the cursor
extern int SELECTSHAPE;         // -1 at start, 1 once a click hit a point
extern int TOGGLE_SELECTSHAPE;  // point-selection mode

// The default outline: 37 points on a circle of radius 8 in y = 0 (the last repeats the first);
// tags cleared.
void InitShaping();
void ResetShapping();
// Mean length of the segments between successive points (NaN with fewer than two points).
float SizeShaping();
// Point n becomes (point - c) x m + c.
void muly(int n, CVector c, CMatrix m);
// Transform action code (0..5 moves, 6..11 turns, 12..17 scalings about the outline's centre) on
// the tagged points in point-selection mode, else on every point; other codes change nothing.
void DoACTShaping(int code);
// Draws the outline in the 3D view through the render device: the polyline (cyan once a point was
// hit, else blue) and a diamond on every point but the last (red on point 0 and on tagged points in
// point-selection mode). The flag is not read.
void DrawShapingShape(bool);
// True when a point projects within 10 pixels (a square) of the mouse; the last such point goes
// into PointerShaping.
bool IfShaping();
// Draws the rubber-band rectangle between two window positions and tags exactly the points whose
// projection lies strictly inside it.
void SelectVerticesShaping(int x0, int y0, int x1, int y1);
