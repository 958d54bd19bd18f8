// Separation of an object's textures: the islands its faces map (textures/islands.h) are cut out
// of their textures and packed into one new atlas, or given a slot each, and the mapping is moved
// so that every face shows the texels it showed before. Main thread, on the current object.
#pragma once

class CObject3D;

// The single texture of obj repacked as an atlas of its islands: 0 done (also when the atlas
// would reach 16384 texels a side: "Textures are too larges.", nothing changed), 1 no island,
// -1 faces on more than one texture. reorder: faces first reordered along the longest axis.
int SeparateTexturesObject(CObject3D* obj, int reorder);
// Up to 64 textures, every island of every texture in one atlas: -1 more than 64 textures, 1
// nothing found, 0 done. The Blocs form fills each mask row from the leftmost to the rightmost
// point of all the texture's faces.
int SeparateTexturesObjectMulti(CObject3D* obj);
int SeparateTexturesObjectMultiBlocs(CObject3D* obj);
// Texture tex's faces whose face tag equals tag, separated into an atlas in a new slot (queued
// for upload): 1 no island, 0 done.
int SeparateTexturesObjectTag(CObject3D* obj, int tex, int tag);
// A slot of its own for every island of the single texture: 0 done; -1 more than one texture or
// fewer than two islands.
int SeparateTexturesObjectParts(CObject3D* obj);
// Texture tex's faces split by the sign of their centre along the longest axis (tags 1 and 2),
// each half separated with SeparateTexturesObjectTag.
void SubdiviseHalfWithObject(CObject3D* obj, int tex);
