// Textures from vertex colours: every face gets its own 2 x 2 block of texels holding the
// colours of its three corners and their mean, and its mapping samples only that block. Also the
// placement bake that lets the colour steps work in world coordinates.
#pragma once

#include "core/maths.h"

class CObject3D;
struct IMAGE_DATAS;

// Position and rotation saved by the last QUADSPosition (one pair for the program).
extern CVector QUADSCoo, QUADSRot;
// Bakes the object's placement into its vertices and face normals (placement left at zero).
void QUADSPosition(CObject3D* object);
// Puts the saved placement back and expresses the vertices in it again.
void QUADSPositionRestore(CObject3D* object);

// Plain layout (side 32 ceil(sqrt(faces) / 16)) in a new slot of the edited scene, faces mapped
// on texel centres and given the slot, vertices split where mappings differ, the slot posted in
// UploadTextureDeferred. Nothing for an object without faces or when no slot is free.
void GenerateTextureFromVerticesColor(CObject3D* object);
// The same with the padded layout (side 32 g + 16, a different corner order); returns the
// result of SetMappingVerticesFromFaces, or -1 when no slot is free.
int GenerateTextureFromVerticesColorImageDatas(CObject3D* object);
// The padded image alone: a new buffer (malloc) in *pixels, faces mapped on texel corners;
// returns the side.
int GenerateTextureFromVerticesColorImageDatasValue(CObject3D* object, char** pixels);
// Writes the colour at the texel addressed by uv (coordinates repeat with period 1).
void SetTex(IMAGE_DATAS* image, CRGBA& colour, CVector2& uv);
