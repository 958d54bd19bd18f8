// The Collada reader (LOAD_DAE, io/readers.h) and its scanner. No XML parser: the file is first
// prepared with most tags moved to lines of their own (the copy converttagsDAE writes, kept in
// memory by the reader: nothing is written while loading), then read line by line and word by word
// with substring tests. One mesh entry per <mesh>, positions turned from the document's up axis
// (Z-up (x, y, z) -> (x, -z, y), Y-up -> (x, -y, -z)); skinned meshes are bound rigidly to their
// heaviest joint, merged into one "TREE" mesh and given a bone tree from the scene's joint nodes.
//
// State is global: one Collada file is read at a time.
#pragma once

#include "core/maths.h"

constexpr int DAE_TABLE = 512;     // materials, geometries, joint names
constexpr int DAE_EFFECTS = 256;
constexpr int DAE_NODES = 256;     // bone-tree nodes
constexpr int DAE_SKINNED = 1024;  // mesh keys that can be marked skinned

struct DAE_MATERIAL {
    char name[128];
    char id[128];
    char effect[128];  // the instance effect's reference without its '#'
};
extern DAE_MATERIAL daeMaterials[DAE_TABLE];
extern int nb_daeMaterials;
extern CMatrix daeMs[DAE_TABLE];  // inverse bind matrix by joint number (identity until given)

// Writes the copy with a line feed before every '<' except before the closing tags of file names
// inside images, a surface's file name outside images, and transform tags. False when the source
// cannot be read or the copy written.
bool converttagsDAE(const char* path, const char* outputPath);
// The text between the first two double quotes (to the end without a second), in a buffer valid
// until the next call; null without a quote.
const char* str_guil(const char* text);
// Number of the material named, identified or referring to the effect `text` (names first, then
// ids, then effects); an unknown text becomes a new material. Past 512 materials the last one
// is answered.
int daeGetMat(const char* text);
