// Box paste tools: a selection replaced by a closed box of 8 vertices and 12 triangles that
// encloses it, aligned with the object, oriented along the selection (its fitted plane or mean
// normal, or its principal axis) or kept upright. For meshes the box takes the selected faces'
// place (or, with the left Shift key held, becomes a new world object); for point clouds the
// selected points go and the box becomes a new added object. Main thread.
#pragma once

#include "core/matrix.h"

class CObject3D;

// Meshes: the selected vertices (face-selection mode: the corners of the marked faces) bound the
// box, which replaces the faces of non-zero tag. An empty selection pastes nothing; a full world
// table refuses the Shift copy with a message.
void PastaBox(CObject3D* object);
// The box in the frame of the plane fitted to the selection (Shift: of its mean normal).
void PastaBoxOriented(CObject3D* object);
// The box upright, turned about the vertical to the horizontal part of the selection's principal
// axis (x when that axis is vertical).
void PastaBoxHorizontalOriented(CObject3D* object);
// Point clouds: the box around the selected points (axis-aligned, oriented along the principal
// axes of the mesh over them, or upright) becomes a new added object and the selected points go.
// The oriented forms need the point-cloud meshing hook; without it nothing changes.
void PCPastaBox(CObject3D* cloud);
void PCPastaBoxOriented(CObject3D* cloud);
void PCPastaBoxOrientedHorizontal(CObject3D* cloud);
// Frames (rows: tangent, normal, second tangent) of the least-squares plane z = a x + b y + c of
// the selection (a plane the fit cannot express, parallel to z: the mean normal's frame), and of
// the selection's mean normal.
CMatrix PlaneSelected(CObject3D* object);
CMatrix NormalsSelected(CObject3D* object);
// Removes the selected vertices; faces using one go and the others are renumbered.
void PCDeleteVertices(CObject3D* cloud);
