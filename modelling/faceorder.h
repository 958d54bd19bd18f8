// Operations on the selection of an object: faces reordered by rings or by distance from the
// selected faces, faces and vertices selected by the volume of a primitive object, vertices
// flattened onto that volume's middle plane, and selected faces given vertices of their own.
#pragma once

#include "scene/zor.h"  // sort_value: the key and index the sorts order

class CObject3D;

typedef sort_value sort_value_hi;

// A volume object for the selections must have at most this many faces (a primitive).
constexpr int VOLUME_SELECT_MAX_FACES = 512;

// Entries first to last by decreasing key, in the order of the scene's partition sort (which
// decides where equal keys go).
void QuickSort(sort_value_hi* entries, int first, int last);

// Faces reordered by rings grown from the selected faces through position neighbours: the
// farthest ring first, the selection last but for the faces no ring reached; face tags keep the
// ring numbers (0 unreached). Nothing without a selected face. Sets Modified.
void SortByCloseClose(CObject3D* o);
// Faces reordered nearest first from the mean centre of the selected faces (face centres stored
// in Centre); SortByDepthAlea adds a wave across x and z of 0.2 of the largest squared distance
// (an axis of no extent adds nothing along it). Nothing moves without a selected face.
void SortByDepth(CObject3D* o);
void SortByDepthAlea(CObject3D* o);

// Selects the faces (all three corners) or the vertices of object whose world positions lie
// inside the volume's solid (outside when `outside`; the volume turned inside out when invert >
// 0). A volume of more than 512 faces gives a message and changes nothing.
void SelectFacesVolum(CObject3D* object, CObject3D* volume, int invert, int outside);
void SelectVerticesVolum(CObject3D* object, CObject3D* volume, int invert, int outside);

// The vertices outside (inside when `inside`) the volume move onto its middle plane (the plane
// across the thinnest axis of its box): all the way for mode 1 or -1, else half way (a third
// while left Shift is held). A volume whose box has no thinnest direction (no faces) changes
// nothing. Sets Modified.
void ReplaceVolum(CObject3D* object, CObject3D* volume, int mode, int inside);

// A new object in which the faces whose three vertices are selected have vertices of their own
// (they come last, selected, vertices tagged and selected); Stok2 keeps the mapping. A plain copy
// when no face or every face qualifies.
CObject3D* DoubleVerticesSelected(CObject3D* o);
