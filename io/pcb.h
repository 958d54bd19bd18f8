// PCB model files: textures, materials, mesh topologies, placed meshes with a hierarchy, skin
// bones and rotation keys, in named chunks ("MAINCHUNK", "TEXMCHUNK", "MATLCHUNK", "TOPOCHUNK",
// "MESHCHUNK", "APRSCHUNK") of one zlib stream behind two lengths. Positions turn between the
// file's axes and the model's as (x, y, z) -> (x, z, -y) when read and back when written.
//
// SAVE_PCB (io/exportfile.h) writes the geometry: one topology and one mesh per mesh of the
// model. LOAD_PCB (io/readers.h) reads the whole file into local records first and adds to the
// model only when every record lies inside the data.
#pragma once

#include "core/maths.h"

#include <vector>

class BASIC3D;
class CObject3D;
class CTree;

constexpr int PCB_TREE_NODES = 64;   // nodes below and including the root
constexpr int PCB_DEPTHS = 16;       // levels of the bone hierarchy
constexpr int PCB_PER_DEPTH = 128;   // bones at one level
constexpr int PCB_SLOTS = 256;       // node slots

// The bones of one skinned topology: the ids of the model's meshes that act as bones, a flag per
// bone (1 once folded into an ancestor) and the bone matrices (row 3 the bone's position).
struct databones {
    std::vector<int> ids;
    std::vector<int> flags;
    std::vector<CMatrix> matrices;
};

// The bone tree of the mesh showing a skinned topology: the bones below the root kept as nodes
// down to the first level past 20 bones (at most 15 levels), deeper bones folded into their
// nearest kept ancestor; the object's first bone indices become node numbers. Null when there
// is no bone or no root. Father chains are followed at most once per bone, so loops end.
CTree* BuildTree(databones& record, BASIC3D& model, CObject3D* object);
