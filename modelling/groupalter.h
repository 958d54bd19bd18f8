// Face groups (connected pieces through the edge neighbours, numbered into the face tags), their
// repeatable random moves and stretches, and the finishing of the meshes the marching-squares
// built-ins make from images.
#pragma once

#include "core/maths.h"

class CObject3D;

// Face `face` takes `value`, then value floods from every face carrying it into the faces of tag 0
// reached through the neighbours (a work queue on the heap).
void TagCloseToCloseFacesA(CObject3D* obj, int face, int value);
// value floods from `face` into the faces of tag 0 reached from it; nothing when face's tag is set.
void TagCloseToCloseFacesX(CObject3D* obj, int face, int value);

// Each group moves along direction by ((staticrandom() mod 20) - 10) x amplitude. Sets Modified.
void AlterWorldObject(CObject3D* obj, float amplitude, CVector direction);
// Each group is stretched along direction about the local origin by 1 + ((staticrandom() mod 20)
// - 10) x amplitude. A zero direction has no frame: the object is left unchanged. Sets Modified.
void AlterScaleWorldObject(CObject3D* obj, float amplitude, CVector direction);

// Each byte of a width x height grey image becomes the average (rounded down) of the pixels of
// the 11 x 11 square about it that lie inside the image.
void DiscreteSmooth(char* image, int width, int height);

// Finishes a marching mesh: type 1 lifts the vertices by the smoothed red channel of the RGBA
// image at their mapping; 2 turns each piece about its centre by random angles about x and z; 3
// about the z axis through the origin; other types only number the groups. Normals recomputed,
// Modified set.
void PostProcessMarching(CObject3D* obj, char* rgba, int width, int height, int type);
