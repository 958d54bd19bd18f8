// Mapping tools of the modelling core that rework or project texture coordinates.
#pragma once

#include "core/maths.h"

class CObject3D;

// ------------------------------------------------------------------ relaxation unwrap and packing (relaxmapping.cpp)
// Columns and rows of the grid of cells that n connected parts are packed into.
void MappingGrid(int n, int& cols, int& rows);
// Relaxes the whole mesh's mapping (16 rounds of 4 passes) and centres it on its mean.
void MappingParadize(CObject3D* o);
// Relaxes each connected part (8 rounds of 4 passes) and packs the parts into the grid.
void MappingParadize2(CObject3D* o);
// Packs the connected parts into the grid, each scaled from its own mapping bounds.
void MappingParts(CObject3D* o);
// Gives the selected faces vertices of their own: the unselected faces first, then the
// selected ones; the morph keys follow the vertices.
void DissociateVerticesMappingSelected(CObject3D* o);
// Rescales the mapping of the vertices tagged t from their bounds onto [a, c] x [b, d].
void DecalMapping(CObject3D* o, int t, float a, float b, float c, float d);
// Rescales the mapping of all vertices from their bounds onto [a, a + c] x [b, b + d].
CObject3D* MappingCooOfs(CObject3D* o, float a, float b, float c, float d);
// Longest mapping-space edge of face f.
float lenFace(CObject3D* o, int f);
