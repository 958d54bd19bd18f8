// Object banks: four slots of meshes the user put aside, kept from one run to the next as
// "%s/bank%d.tmp" files in the user data folder (ExecutablePath). The file, little-endian, 4-byte
// fields, no header beyond the counts:
//   int32 nv, nf, nk, attribute code (Status), status bits (Status2), env (1 set), reflection
//   value (Status3), L; L bytes of attribute text (the first nk names for morphed objects, NULs
//   between them, none after the last); nv x (float x, y, z, u, v); nk x nv x (float x, y, z);
//   nf x (int32 v0, v1, v2, nT, nT2, ref, tag, tag2).
// 32 + L + 20 nv + 12 nk nv + 32 nf bytes in all.
#pragma once

#include "animation/bones/animclass.h"

class CObject3D;

extern CObject3D* Bank_Object[4];
extern int BANK_OBJ_NUMBER;
// Spare keyframe record for scenes loaded from the bank folders.
extern anim_class anim_container_by_default_bank;

// Writes slot n's object to its file; nothing for an empty slot or n outside 0 to 3. The file is
// replaced whole or not at all: a write that fails (the folder not writable, a full disk) leaves
// the old file as it was and says so on stderr.
void SaveBank(int n);
// The object of slot n's file (the caller owns it), or null when there is no usable file: a
// missing or damaged file (counts the file cannot hold, vertex indices outside the vertices, no
// vertex, a text block without its nk names) never gives a partly filled object.
CObject3D* LoadBank(int n);
