// The group callbacks of the draw passes. A world object draws from one grouped buffer whose
// groups carry (texture, second texture, lightmap, second lightmap, tag); for world objects the tag
// is a light mask (1, 2, 4: lit by the object's first, second, third light). Instead of rebuilding
// buffers per pass, the passes install these stateless callbacks: the context callbacks into an
// effect context (CContextEffectParameters::setContextFunction: set the group's textures, false
// skips the group), the fixed-context callbacks into the render device
// (C3DAPIBASE::SetFixedContextParameters: slot -1 the group test, slot 0 the lightmap number).
#pragma once

class CVertexBuffer;

// Texture-number base of the scene being drawn: "Tex" is this plus the group's texture. The
// passes set it before drawing world objects.
extern int TAG_SMOOTH_DECALNT;

// Context callbacks (effect, texture, second texture, tag): "Tex" = TAG_SMOOTH_DECALNT + texture,
// "Bump" = texture + 448 (the bump map of that texture slot).
bool smoothing_set00(CVertexBuffer* effect, int texture, int second, int tag);
bool smoothing_settex(CVertexBuffer* effect, int texture, int second, int tag);  // "Tex" only
bool smoothing_set_ambient(CVertexBuffer* effect, int texture, int second, int tag);
// Only the groups lit by the first (1), second (2) or third (4) light; nothing is set for a
// skipped group.
bool smoothing_set1(CVertexBuffer* effect, int texture, int second, int tag);
bool smoothing_set2(CVertexBuffer* effect, int texture, int second, int tag);
bool smoothing_set4(CVertexBuffer* effect, int texture, int second, int tag);

// Fixed-context callbacks (texture, second, lightmap, second lightmap, tag).
int envmapping_shadow(int texture, int second, int lightmap, int lightmap2, int tag);  // 1024
// Slot -1: bit 0, 1 or 2 of the tag.
int worldpart_test_draw0(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_test_draw1(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_test_draw2(int texture, int second, int lightmap, int lightmap2, int tag);
// Slot 0: the group's lightmap page without light 0, 1, 2, or lights 0 and 1. A chart's block
// holds the page of light mask m at offset 0 for m = 1 and at offset m for m = 2 to 7 (offset 1 is
// the direction map), and a group's lightmap number is the page of its own tag: removing a light
// moves to the page of the tag without that bit, or to no lightmap (0) when no bit is left. A
// group without lightmap (0) keeps 0.
int worldpart_without_light_0(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_without_light_1(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_without_light_2(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_without_light_01(int texture, int second, int lightmap, int lightmap2, int tag);
// The same with 3 standing for no lightmap (a group with lightmap 0 or 3 gives 3); the 1, 2 and 01
// variants also give 3 for a computed 0, and 01 as soon as its first step gives 0 or 3.
int worldpart_without_light_0a(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_without_light_1a(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_without_light_2a(int texture, int second, int lightmap, int lightmap2, int tag);
int worldpart_without_light_01a(int texture, int second, int lightmap, int lightmap2, int tag);
