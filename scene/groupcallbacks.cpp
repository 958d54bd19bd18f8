/*
 * Answers, group by group, which textures a pass sets, whether the group is drawn and which
 * lightmap page it uses, so that one buffer can serve passes that leave out a light. The results
 * depend on the group's numbers alone, except that the texture setters read TAG_SMOOTH_DECALNT at
 * each call, so a pass must set that base before it draws. The page functions rely on a nonzero
 * lightmap number being the page of exactly the group's tag, and move it within its chart block.
 */
#include "scene/groupcallbacks.h"

#include "render/vertexbuffer.h"
#include "scene/zor.h"

int TAG_SMOOTH_DECALNT = 0;

namespace {

void textures(CVertexBuffer* effect, int texture, bool bump) {
    effect->setTexture("Tex", TAG_SMOOTH_DECALNT + texture);
    if (bump) effect->setTexture("Bump", texture + TEXTURE_BUMP);
}

bool lit(CVertexBuffer* effect, int texture, int tag, int bit) {
    if (!(tag & bit)) return false;
    textures(effect, texture, true);
    return true;
}

// Offset of the page of light mask t from its chart block's start.
int pageOffset(int t) { return t == 1 ? 0 : t; }

// The page a of tag t without light k; `none` when no light is left.
int withoutLight(int a, int t, int k, int none) {
    const int bit = 1 << k;
    if (!(t & bit)) return a;
    // With a block starting at page 10, tag 7 is on page 17; without light 0 the rest is 6, giving
    // 17 - 7 + 6 = 16. Tag 3 on page 13 without light 1 leaves 1, giving page 10.
    const int rest = t & ~bit;
    if (rest == 0) return none;
    return a - pageOffset(t) + pageOffset(rest);
}

// Removes light 0, then light 1. The second step needs the tag already without bit 0, since the
// page it starts from belongs to that tag: page 17 with tag 7 becomes 16, then with tag 6 becomes
// 14.
int withoutLights01(int a, int t, int none, bool stopAtNone) {
    int n = withoutLight(a, t & 7, 0, none);
    if (stopAtNone && (n == 0 || n == 3)) return 3;
    if (n == none) return n;
    return withoutLight(n, (t & 7) & ~1, 1, none);
}

}  // namespace

bool smoothing_set00(CVertexBuffer* e, int texture, int, int) {
    textures(e, texture, true);
    return true;
}
bool smoothing_settex(CVertexBuffer* e, int texture, int, int) {
    textures(e, texture, false);
    return true;
}
bool smoothing_set_ambient(CVertexBuffer* e, int texture, int, int) {
    textures(e, texture, true);
    return true;
}
bool smoothing_set1(CVertexBuffer* e, int texture, int, int tag) { return lit(e, texture, tag, 1); }
bool smoothing_set2(CVertexBuffer* e, int texture, int, int tag) { return lit(e, texture, tag, 2); }
bool smoothing_set4(CVertexBuffer* e, int texture, int, int tag) { return lit(e, texture, tag, 4); }

int envmapping_shadow(int, int, int, int, int) { return 1024; }
int worldpart_test_draw0(int, int, int, int, int tag) { return tag & 1; }
int worldpart_test_draw1(int, int, int, int, int tag) { return (tag >> 1) & 1; }
int worldpart_test_draw2(int, int, int, int, int tag) { return (tag >> 2) & 1; }

int worldpart_without_light_0(int, int, int a, int, int t) { return a == 0 ? 0 : withoutLight(a, t & 7, 0, 0); }
int worldpart_without_light_1(int, int, int a, int, int t) { return a == 0 ? 0 : withoutLight(a, t & 7, 1, 0); }
int worldpart_without_light_2(int, int, int a, int, int t) { return a == 0 ? 0 : withoutLight(a, t & 7, 2, 0); }
int worldpart_without_light_01(int, int, int a, int, int t) { return a == 0 ? 0 : withoutLights01(a, t, 0, false); }

int worldpart_without_light_0a(int, int, int a, int, int t) {
    return a == 0 || a == 3 ? 3 : withoutLight(a, t & 7, 0, 3);
}
int worldpart_without_light_1a(int, int, int a, int, int t) {
    if (a == 0 || a == 3) return 3;
    const int n = withoutLight(a, t & 7, 1, 3);
    return n == 0 ? 3 : n;
}
int worldpart_without_light_2a(int, int, int a, int, int t) {
    if (a == 0 || a == 3) return 3;
    const int n = withoutLight(a, t & 7, 2, 3);
    return n == 0 ? 3 : n;
}
int worldpart_without_light_01a(int, int, int a, int, int t) {
    if (a == 0 || a == 3) return 3;
    const int n = withoutLights01(a, t, 3, true);
    return n == 0 ? 3 : n;
}
