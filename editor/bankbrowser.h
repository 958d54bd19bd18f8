// The bank browser: a window in the middle of the editor that shows one object bank at a time
// (gui/bankadded.h): its name (a drop-down list of the others), rotating previews of its objects,
// its textures, and the buttons that add the selected object to the replicate tool, go to the
// previous or next bank (wrapping round) and close. Adding copies the object, imports the
// textures it needs into the edited scene (an identical texture reused) and makes the copy the
// first of the four replicate objects. Main thread, inside the frame.
#pragma once

class CObject3D;

// The bank list read, the checker texture 1089 made; the drop-down list open.
extern unsigned char BankFolderList[2];
extern int TAG_SELECT_BANKNAME;

// One frame of the browser; false when it closes.
bool drawBankAdded();
// The highest used slot of the edited scene of that size with byte-identical RGBA pixels (for a
// size not positive: the highest of exactly that size, pixels not compared); -1 none.
int GetTextureIfExist(const unsigned char* pixels, int width, int height);
// Two RGBA images of that size byte-identical (true for a width of 0 or less).
bool GetTextureIdentical(const unsigned char* a, const unsigned char* b, int width, int height);
// The render textures of an imported slot: the texture, its copy under slot + 512 adjusted by the
// slot's curve mode, the strip refreshed, the bump map.
void GetNT(int slot);
// The adjustment of one channel byte by a curve mode (0 x^4, 1 x^3, 2 x^2, 3 times the channel's
// 4-bit factor, others unchanged); channel 0 red, 1 green, 2 blue.
unsigned char CurveByte(unsigned char v, int mode, int factors, int channel);
// Imports world object `object` of the current bank into the replicate tool (textures into the
// edited scene); false when there is no such object, with a message when a texture found no free
// slot (the import is skipped).
bool ImportBankObject(int object);
// copy (owned from now on) becomes the placing tool's first slot at the origin, unturned; the
// other slots move down one and the fourth is freed; the previews' key (NTREP, NFACESREP) reset.
void PushReplicate(CObject3D* copy);
// Bank k's object released; copy (owned from now on) takes its place at the origin, unturned, and
// of kind 0 with kindZero (editor/bankcommands.cpp).
void FillBank(int k, CObject3D* copy, bool kindZero);
