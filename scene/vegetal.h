// The plant record the scene keeps: a plant's generated variant (level meshes from the trunk,
// level 0, to the leaves, the last level; their vertex buffers, textures, placement, bounds) and
// the parameter set it was grown from. The plant generator (procedural/genvegetal) defines the
// members that build, release and draw the meshes; the scene reaches them through the hooks below
// and the ones of zor.h, scaling.h and deletion.h. Identical plants share one set of meshes
// (clone, isClone): a clone never owns meshes or buffers.
#pragma once

#include "core/vector.h"

#include <cstdint>

class CObject3D;
class C3DAPIBASE;
class CVertexBuffer;
class CGenerator;
class CMetaballs;
class CRandomManager;

constexpr int VEGETAL_LEVELS = 10;

// The parameter set a plant is generated from: words 0 to 17 of the scene's plant record, the
// trunk length (word 9) replaced by the shared random source and the two counts truncated to int.
struct CVegetalParams {
    int32_t levels = 0;          // index of the last level (the leaf level)
    float ratio = 0;             // compared for sharing only
    float lengthRatio = 0;       // a child segment's length over its parent's
    float radiusRatio = 0;       // a segment's base radius over its length
    float density = 0;           // branching density: children per segment derive from it
    float leafSize = 0;          // half the side of a leaf quad; 0 or less: no leaf pairs
    int32_t sides = 0;           // sides of the trunk cylinder
    int32_t angleRange = 0;      // branching angle range in degrees
    float startFraction = 0;     // children start between this fraction of a segment and its end
    CRandomManager* random = nullptr;  // the generator's shared repeatable source (VEGETAL_HAZARD)
    int32_t foliageLevel = 0;    // levels from this one below `levels` are crossed quads
    float strandFactor = 0;      // strands of the metaball branches; 0: plain metaball branches
    float extra[6] = {};         // kept and written back unchanged
};

class CVegetal {
public:
    int32_t Clone = 0;                             // the meshes and buffers belong to another plant
    C3DAPIBASE* Device = nullptr;                  // render device of the vertex buffers
    CObject3D* Levels[VEGETAL_LEVELS] = {};        // level meshes, local coordinates
    CVertexBuffer* Buffers[VEGETAL_LEVELS] = {};   // one per level with faces
    CGenerator* Generators[VEGETAL_LEVELS] = {};   // mesh builders, alive only during gen
    CVegetalParams* Params = nullptr;              // both variants of a plant point to one set
    int Textures[VEGETAL_LEVELS] = {};             // texture slot per level (setTex: the first five)
    int Bumps[VEGETAL_LEVELS] = {};
    // The plant's own numbers as setTex and setBump stored them: a clone draws with its source's
    // (clone copies those), the scene file keeps these.
    int RecordTextures[5] = {}, RecordBumps[5] = {};
    int nFaces = 0, nVertices = 0;                 // totals over the levels, computed by gen
    CVector position{0, 0, 0};
    CObject3D* Spare = nullptr;                    // freed by freeUnusefullStuffs when set
    int Mode = 0;                                  // 1: swaying (blend weights, DISTORT)
    CVector distort{0, 0, 0};                      // degrees about x, y, z of the swaying part
    CVector leaf_min{0, 0, 0}, leaf_max{0, 0, 0};    // local bounds of the last level's mesh
    CVector plant_min{0, 0, 0}, plant_max{0, 0, 0};  // local bounds of all levels
    int32_t LastLevelOnly = 0;                     // draws only its last level (only-leaves switch)
    CMetaballs* Metaballs = nullptr;               // alive only during gen of a metaball trunk
    int32_t MetaballTrunk = 1;                     // branches are built as a metaball surface
    // World box (ZOR::BoxVegetal), computed once.
    CVector box_min{0, 0, 0}, box_max{0, 0, 0}, box_centre{0, 0, 0};
    unsigned char box_done = 0;

    // The constructed state: no meshes, no clone, the bounds empty (inverted), metaball trunk.
    void Init();
    // Index of the last level with room in the level arrays, -1 without parameters.
    int lastLevel() const;
    // A plant whose leaf size is not above 0 has no leaf pairs (and casts no leaf shadow).
    bool hasLeaves() const { return Params && Params->leafSize > 0.0f; }
    // Holds params and shares the meshes, buffers, textures, bumps and bounds of source; a clone.
    void clone(CVegetalParams* params, CVegetal* source);
    // The two plants would be identical: equal sizes and generation values (the strand factor,
    // the extras and the textures apart).
    static bool isClone(const CVegetalParams* a, float sizeA, const CVegetalParams* b, float sizeB);
    void setTex(int t0, int t1, int t2, int t3, int t4);
    void setBump(int b0, int b1, int b2, int b3, int b4);
    void setMode(int mode) { Mode = mode; }
    CVegetal* setDistort(float x, float y, float z);

    // Defined by the plant generator (procedural/genvegetal.cpp, procedural/drawvegetal.cpp).
    // Builds the meshes and buffers of levels 0..levels from params, trunk length size and seed;
    // variant 0 the detailed plant, 1 the coarse one.
    void gen(CVegetalParams* params, float size, int seed, int variant);
    void recurs(int depth, CVector P, CVector direction, float L);
    void recurs2(int depth, CVector P, CVector direction, float L);
    void recursMeta(int depth, CVector P, CVector direction, float L);
    // Frees what the plant owns (a clone only forgets); the clone flag becomes 0.
    void clean();
    // Frees the processor meshes (and the spare mesh), keeping the vertex buffers.
    void freeUnusefullStuffs();
    // Draws the levels with the plant effects and the device's current world and view-projection.
    void draw(CVector camera, CVector light);
    void draw(CVector camera, CVector light, CVector ambient, CVector colour);
};

// CVegetal::gen of the plant generator (procedural/), null until that library sets it: a scene
// file holding plants is then refused.
extern void (*VEGETAL_GEN)(CVegetal* plant, CVegetalParams* params, float size, int seed, int variant);
// The generator's shared random source that every parameter set points to.
extern CRandomManager* VEGETAL_HAZARD;
// CVegetal::draw(camera, light) of the plant generator, null until that library sets it.
extern void (*VEGETAL_DRAW)(CVegetal* plant, CVector camera, CVector light);

// A new parameter set (new) from the first 18 words of a plant record (VEGETAL_RECORD_BYTES): the
// two counts truncated to int, the shared random source in place of the trunk length.
CVegetalParams* VegetalParams(const unsigned char* record);
