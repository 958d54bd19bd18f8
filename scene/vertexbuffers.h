// Vertex formats and helpers of the scene's object buffers: world objects (with their lights'
// shadows baked into the face tags), their mirror, shadow-caster and morph buffers, added objects,
// boned objects and the shadow-volume edge buffers. Bits are those of CVertexBuffer
// (render/vertexbuffer.h); the other bits are grouping options of CreateMultiGroupFrom.
#pragma once

#include <cstdint>

class CObject3D;

constexpr uint32_t VB_WORLD_LIT = 0x200687;           // smoothing 0; mirror buffers
constexpr uint32_t VB_WORLD_LIT_DISPLACEMENT = 0x40008;  // added to VB_WORLD_LIT with Displacement
constexpr uint32_t VB_WORLD_SMOOTH = 0x20008d;        // smoothing other than 0 and their mirrors
constexpr uint32_t VB_WORLD_CASTER = 0xa0008d;        // shadow-caster buffers
constexpr uint32_t VB_WORLD_MORPH = 0x1a9008d;        // world objects with morph keys
constexpr uint32_t VB_EDGES_MORPH = 0x128000d;        // edge buffer of an object with morph keys
constexpr uint32_t VB_ADDED = 0xa1008d;
constexpr uint32_t VB_ADDED_LOCAL = 0xa1808d;
constexpr uint32_t VB_ADDED_MORPH = 0x1a9008d;
constexpr uint32_t VB_ADDED_REF = 0xa0008d;
constexpr uint32_t VB_ADDED_REF_MORPH = 0x1a8008d;
constexpr uint32_t VB_POINT_TRIANGLES = 0x108000cf;
constexpr uint32_t VB_SPLAT_QUADS = 0x10a000cf;
constexpr uint32_t VB_EDGES_STATIC = 0x20100d;
constexpr uint32_t VB_EDGES_SCENE = 0x300d;
constexpr uint32_t VB_BONES = 0x21808d;
constexpr uint32_t VB_EDGES_BONES = 0x900d;

constexpr int BONE_PALETTE_LIMIT = 192;    // bone entries the skinned effects hold

// Open-edge marks: every vertex's tag becomes 1 when it lies on a face edge that no other face
// shares (faces touching by position count as sharing it), else 0.
void EdgesSelect(CObject3D* object);

// Tile-border normal matching, for objects whose attribute text holds "QUARTER NORMALS": each
// vertex of an open edge near the left/right (x) or front/back (z) border of the object takes the
// normal of its nearest partner on the opposite border, so tiles laid side by side shade without
// seams. Other objects are left alone. Leaves the open-edge vertices that found no partner tagged.
void TestAndNormalize(CObject3D* obj);

class ZOR;
// The texture number of the first face of o, in face order, whose slot is in use as an animated
// texture (kind 1) and whose attribute byte is 0; -1 when there is none.
int DetectFacesTextureAnimated(const ZOR& z, const CObject3D* o);
// The main and mirror buffers of world object n built from its first copy without the faces of
// texture t (an animated texture, drawn apart); none when every face has it.
void BuffersWithoutAnimatedTexture(ZOR& z, int n, int t);

// Lends src's effects to dst as the whole-scene edge-buffer build does: every slot UpdateShadersOf
// lends except the spot-light families, SHADOWMAPPINGS (plain, morph, tree) and the depth of field.
void LendEdgeEffects(ZOR* dst, ZOR* src);
