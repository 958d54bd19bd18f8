// Operations on whole texture slots of the edited scene (Scene): seamless borders, a one-texture
// clipboard, compaction of the slot table, removal of duplicate textures, and the unsharing of
// selected vertices that the same menu offers. Main thread; nothing here touches the render
// device except through the scene's reloads (the commands re-upload the slots they change).
#pragma once

#include "scene/zor.h"

class CObject3D;

// The clipboard: colour and height map, created by the first copy, kept to the end.
extern InfoTexture* temp_texture;
extern InfoTexture* temp_bump;

// Makes colour slot n (and its bump slot when used) tile seamlessly: bands of trunc(side / (6 -
// 0.001 w)) rows and columns blend towards the opposite border. A band of fewer than two rows
// (or columns) leaves that direction alone. Nothing for a free colour slot.
void RaccordTexture(int n);
// Copies colour slot n and bump slot n into the clipboard.
void CopyTexture(int n);
// Puts the clipboard into slot n (n < 0: the first free slot); the slot used, or -1 when the
// clipboard is empty or no slot is free.
int PasteTexture(int n);
// Sets the alpha of slot n's pixels to the grey level (3R + 6G + B) / 10 of the clipboard image
// at the same relative place; n, or -1 when the clipboard is empty or slot n holds no pixels
// (n < 0 names no pixels to write into).
int PasteTextureAlpha(int n);
// Moves the used slots to the front keeping their order (bump slots move with them) and
// renumbers every face of the world and added objects (level-of-detail meshes included).
void ReorderingTextures();
// True when both colour slots are used, of one size and equal pixels.
bool CmpTex(int a, int b);
// Erases every other slot identical to slot n and points its faces to n; reloads the textures.
void DeleteDuplicates(int n);
// A new object in which every selected vertex (tag2 non-zero) is split into one vertex per face
// corner using it; null when the object has no vertex or none is selected.
CObject3D* ReMakeVertices(CObject3D* obj);
