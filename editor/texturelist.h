// The scene's texture list as the texture dialog shows it, and the dialog's actions on the
// selected slot (TEXTURE_NT): the slots in use in increasing order (list entry k is the k-th of
// them), their pixels and bump maps, numbered PNG dumps, size fitting, erasing, inserting and
// creating textures, the glow and opacity settings, and giving a texture to objects or faces.
// Entries and slots out of range give 0, null, -1 or nothing. Main thread.
#pragma once

// The scope of ApplyTextureToScene (the texture dialog's check boxes): every face (TAG_ALL), the
// faces turned towards the ground (TAG_GROUND), every object of the scene (TAG_WHOLE_SCENE).
extern int TAG_ALL, TAG_GROUND, TAG_WHOLE_SCENE;
// The texture slot the texture commands act on is TEXTURE_NT (modelling/bumprelief.h).

int getNBTextureList();
int getTextureIndexAt(int k);
int getTextureX(int k);
int getTextureY(int k);
unsigned char* getTexturePtr(int k);
int getBumpX(int k);
int getBumpY(int k);
unsigned char* getBumpPtr(int k);
bool isBump(int k);
// The slot's texture (bump map) as TEXTURES_DIRECTORY/dumptexNNNN.png (dumpbumpNNNN.png), the
// first number not taken; POK_SAVED.
void DumpTexture(int slot);
void DumpBump(int slot);
// Texture and bump map made the same size: a square bump map resamples the texture to it, else
// the bump map takes the texture's size (nearest samples).
void FitTextureBump(int slot);
// The slot's bump map computed from the current object.
void CreateBumpFromObject(int slot);
void EraseTexture(int slot);
// A white 128 x 128 texture at slot n (which must be in use), the slots from n up to the first
// free one moved up by one with the faces that use them; "Can not insert a new texture." when no
// slot after n is free (nothing changes).
void InsertTexture(int n);
void SetTextureParams(int slot, int red, int green, int blue, int overglow, int opacity);
// A white 1024 x 1024 texture in the first free slot; that slot, or -1 (with a message, nothing
// written) when all 448 are in use.
int CreateNewTexture();
// The faces of the scope get the slot as their texture number, or as their second one when
// `second`; the macro line is recorded.
void ApplyTextureToScene(int slot, bool second);
