// Symmetry depth field: a flat or one-sided mesh given a thickness along one axis. The mesh is
// rendered as a depth image along the axis, the image eroded and smoothed into a field that grows
// with the distance from the silhouette's edge, and every vertex not held moves along the axis by
// an amount read from the field: the middle of the shape moves furthest, its rim stays near.
// The editor's symmetry commands run it on a copy of the selected object and turn the copy's
// faces around, which gives the back half of a shape from its front.
#pragma once

class CObject3D;

// Moves the vertices of `object` along axis 0 (x), 1 (y) or 2 (z) in place and marks it modified.
// Selected vertices (tag2 1) and those within sqrt(SMALLF) of one are held; vertices of faces
// with a held vertex, and those that close to them, are rim vertices and move less; a vertex whose
// selection value is neither 0 nor 1 keeps it as its class and does not move. A mesh whose box
// has no extent on an axis (the projection would divide by it) is left unchanged.
void SymetryDepthField(CObject3D* object, int axis);
// The directional distance measure of the field on any square field: (n + for each of the eight
// directions k pi / 4 the first step j from 1 to n - 1 whose cell (trunc(x + j cos), trunc(y +
// j sin)) lies inside and holds less than 0.001) x 0.333 / d x 0.09. The fourth argument is not
// read.
float weigthSDF(float* field, int x, int y, float, int size, int n, float d);
