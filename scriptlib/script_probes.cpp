/*
 * Serves the script calls around the probe cross, a grid of square tiles, three across and four
 * down, held in `probic` with the tile size in size_probic. The cross has to be made first;
 * rendered secondary surfaces are then copied into its tiles, and the whole is read out as an
 * environment map. The view set-up, one-call textures, realtime probes and fog go through editor
 * function pointers that may be null, so each is checked before its call and raises a script error
 * when absent. The colour packing works on its arguments alone and touches no shared state.
 */
#include "scriptlib/script_probes.h"

#include "core/editorhooks.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/probecross.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/script_settings.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int pr_whole(Variable* a, int i) { return ScriptWhole(a[i]); }
float pr_num(Variable* a, int i) { return ScriptNumber(a[i]); }
// An argument that is not a string, or has no text, reads as an empty text, so faceOf and the
// owner lookup can use the pointer without a test.
const char* pr_text(Variable* a, int i) { return a[i].type == VAR_STRING && a[i].text ? a[i].text : ""; }

bool isSurface(int ns) { return ns >= 50038 && ns <= 50061; }

// The editor's draw, or the built-in's failure without it.
bool editorThere(const char* fn, bool there) {
    // A caller has to return at once on false, because the pointer it asked about is null.
    if (there) return true;
    EditorServiceLogLine(std::string("probe ") + fn);
    ScriptRuntimeError(fn, "No editor to draw the scene.");
    return false;
}

// The face of an orientation text: "+x" 2, "+y" 4, other "+" 0; "-z" 1, "-x" 3, "-y" 5; else 0.
int faceOf(const char* o) {
    // Setting bit 0x20 lowers a letter, so "+X" and "+x" choose the same face. The second
    // character is read only when there is a first.
    const char c = o[0] ? (char)(o[1] | 0x20) : 0;
    if (o[0] == '+') return c == 'x' ? 2 : c == 'y' ? 4 : 0;
    if (o[0] == '-') return c == 'z' ? 1 : c == 'x' ? 3 : c == 'y' ? 5 : 0;
    return 0;
}

// The map of the cross into the named buffer, as it is or transposed; its size, or 0.
int envMap(Variable* a, bool flip) {
    const int size = pr_whole(a, 0);
    if (size < 2 || size > 65536) return 0;
    // The cast comes before the first multiplication because the byte count outgrows an int: a
    // size of 65536 needs 17,179,869,184 bytes.
    unsigned char* dst = ScriptStringBuffer(ScriptNamedVariable(a[1]), (size_t)size * size * 4);
    if (!dst) return 0;
    // Asked for only once the script's buffer is known to be large enough. The returned block
    // belongs to this function and is freed after the copy.
    unsigned char* map = CalculateEnvMapFromProbe(size);
    if (!map) return 0;
    if (!flip) {
        std::memcpy(dst, map, (size_t)size * size * 4);
    } else {
        for (int i = 0; i < size; i++)
            for (int j = 0; j < size; j++) {
                // Row i, column j takes the map's row j, column i, which transposes the picture
                // and does not mirror it: row 0, column 3 comes from row 3, column 0. Alpha
                // becomes 255 here, while the plain copy keeps the map's own.
                unsigned char* d = dst + 4 * ((size_t)i * size + j);
                std::memcpy(d, map + 4 * ((size_t)j * size + i), 3);
                d[3] = 255;
            }
    }
    std::free(map);
    return size;
}

Fonction* ownerFunction(Variable* a, int i) { return RunningScriptFunction(pr_text(a, i)); }

// The create calls pass -1 as the slot and the modify calls the script's number; a null hook means
// a call without an owner function.
int probeTexture(const char* fn, int slot, CVector p, Fonction* hook) {
    if (!editorThere(fn, SCRIPT_CREATE_TEXTURE_PROBE != nullptr)) return -1;
    return SCRIPT_CREATE_TEXTURE_PROBE(slot, p, hook);
}

int reflectionTexture(const char* fn, int slot, CVector p, CVector n, Fonction* hook) {
    if (!editorThere(fn, SCRIPT_CREATE_TEXTURE_REFLECTION != nullptr)) return -1;
    return SCRIPT_CREATE_TEXTURE_REFLECTION(slot, p, n, hook, 0);
}

int realtime(const char* fn, bool four, Variable* a, Fonction* hook) {
    // Both draws take the same arguments, so one check and one call serve the plain and the tetra
    // probe.
    auto draw = four ? SCRIPT_DRAW_SECONDARY_PROBE4 : SCRIPT_DRAW_SECONDARY_PROBE;
    if (!editorThere(fn, draw != nullptr)) return -1;
    return draw(pr_whole(a, 0), pr_whole(a, 1), ScriptReadVector(a[2]), hook);
}

}  // namespace

int script_init_probe(Variable* a) {
    const int b = pr_whole(a, 0);
    // A refused size returns before the free, so the present cross stays as it is.
    if (b < 1 || b > 8192) return 0;
    std::free(probic.data);
    // 48 x b x b is twelve tiles of b x b pixels at four bytes each: b = 256 gives 3,145,728 bytes
    // for an image of 768 x 1024. The block starts zeroed.
    probic = {(unsigned char*)std::calloc((size_t)48 * b * b, 1), 3 * b, 4 * b, 0, 0};
    // After a failed allocation the dimensions and size_probic all become 0, so the tile copy sees
    // that there is no cross.
    if (!probic.data) probic.X = probic.Y = 0;
    size_probic = probic.data ? b : 0;
    return 0;
}

int script_free_probe(Variable*) {
    std::free(probic.data);
    // size_probic keeps its last value, which is why the tile copy tests probic.data as well.
    probic = {nullptr, 0, 0, 0, 0};
    return 0;
}

float script_set_view_with_probe(Variable* a) {
    if (!editorThere("setViewWithProbe", SCRIPT_PROBE_PARAMS != nullptr)) return -1.0f;
    const CVector pos = ScriptReadVector(a[0]);
    CMatrix view;
    int col, row, mx, my;
    CVector cam, targ;
    SCRIPT_PROBE_PARAMS(pos, &view, faceOf(pr_text(a, 1)), &col, &row, &mx, &my, &cam, &targ);
    // The matrix is written only when the argument offers a block for it; the camera and target
    // are written in either case.
    if (float* m = ScriptBlock(a[2], 1)) ScriptMatrixToScript(view, m);
    ScriptWriteVector(a[3], cam);
    ScriptWriteVector(a[4], targ);
    // Without this flag the script only receives the numbers, and the device, camera and roll stay
    // as they were.
    if (pr_whole(a, 5) != 0) {
        C3DAPIBASE& R = ScriptRenderDevice();
        const int w = ScriptSurfaceWidth(R), h = ScriptSurfaceHeight(R);
        R.SetViewport(0, 0, w, h);
        // A focal length of half the height opens the view by 90 degrees from top to bottom, as
        // one face of a cube needs: for a height of 512 it is 256, and the half angle has a
        // tangent of 1.
        R.Focal = (float)(h / 2);
        R.SetProjection(w, h);
        Camera = cam;
        Target = targ;
        Scene.SetCamera(cam, targ);
        ROLL = 0;
        // The device gets the very matrix the editor computed, while Camera, Target and Scene
        // carry the same eye for code that reads those.
        R.LoadViewMatrix(view);
    }
    return 0.0f;
}

int script_set_data_secondary_to_probe(Variable* a) {
    const int ns = pr_whole(a, 0), x = pr_whole(a, 1), y = pr_whole(a, 2);
    const int b = size_probic;
    // The cross's dimensions must agree with size_probic, because the loop derives its write
    // positions from b and a mismatch could reach outside the block.
    if (!isSurface(ns) || x < 0 || x > 2 || y < 0 || y > 3 || !probic.data || b < 1 || probic.X != 3 * b ||
        probic.Y != 4 * b)
        return 0;
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ScriptRenderDevice().GetDataSecondary(ns, &px, &w, &h);
    const bool fits = px && w == b && h == b;
    if (fits) {
        const bool fx = pr_whole(a, 3) != 0, fy = pr_whole(a, 4) != 0;
        for (int i = 0; i < b; i++)
            for (int k = 0; k < b; k++) {
                // A flip mirrors within the tile and never leaves it: with b = 4, x = 1 and k = 0
                // the target column is 4, or 7 when flipped.
                const int X = fx ? (x + 1) * b - 1 - k : x * b + k, Y = fy ? (y + 1) * b - 1 - i : y * b + i;
                unsigned char* d = probic.data + 4 * ((size_t)Y * probic.X + X);
                std::memcpy(d, px + 4 * ((size_t)i * b + k), 3);
                d[3] = 255;
            }
    }
    // Freed on both outcomes, since a surface of the wrong size has been handed over too.
    std::free(px);
    return fits ? 1 : 0;
}

int script_create_envmap_from_probe(Variable* a) { return envMap(a, false); }
int script_create_envmap_from_probe_flip(Variable* a) { return envMap(a, true); }

int script_get_data_secondary(Variable* a) {
    const int ns = pr_whole(a, 0);
    if (!isSurface(ns)) return 0;
    Variable* v = ScriptNamedVariable(a[1]);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ScriptRenderDevice().GetDataSecondary(ns, &px, &w, &h);
    // Read back into the buffer only when the buffer holds the whole surface.
    unsigned char* dst = px ? ScriptStringBuffer(v, (size_t)w * h * 4) : nullptr;
    if (dst) std::memcpy(dst, px, (size_t)w * h * 4);
    std::free(px);
    return dst ? 1 : 0;
}

int script_modify_texture_with_probe(Variable* a) {
    // The modify calls drop the editor's result and answer 0, so without an editor the raised
    // error is the only sign of failure. The create calls return the result.
    probeTexture("modifyTextureWithProbe", pr_whole(a, 0), ScriptReadVector(a[1]), nullptr);
    return 0;
}
int script_create_texture_with_probe(Variable* a) {
    return probeTexture("createTextureWithProbe", -1, ScriptReadVector(a[0]), nullptr);
}
int script_modify_texture_with_probe_owner(Variable* a) {
    probeTexture("modifyTextureWithProbeOwner", pr_whole(a, 0), ScriptReadVector(a[1]), ownerFunction(a, 2));
    return 0;
}
int script_create_texture_with_probe_owner(Variable* a) {
    return probeTexture("createTextureWithProbeOwner", -1, ScriptReadVector(a[0]), ownerFunction(a, 1));
}
int script_modify_texture_with_reflection(Variable* a) {
    reflectionTexture("modifyTextureWithReflection", pr_whole(a, 0), ScriptReadVector(a[1]), ScriptReadVector(a[2]), nullptr);
    return 0;
}
int script_create_texture_with_reflection(Variable* a) {
    return reflectionTexture("createTextureWithReflection", -1, ScriptReadVector(a[0]), ScriptReadVector(a[1]), nullptr);
}
int script_modify_texture_with_reflection_owner(Variable* a) {
    reflectionTexture("modifyTextureWithReflectionOwner", pr_whole(a, 0), ScriptReadVector(a[1]), ScriptReadVector(a[2]),
                      ownerFunction(a, 3));
    return 0;
}
int script_create_texture_with_reflection_owner(Variable* a) {
    return reflectionTexture("createTextureWithReflectionOwner", -1, ScriptReadVector(a[0]), ScriptReadVector(a[1]),
                             ownerFunction(a, 2));
}
int script_realtime_secondary_probe(Variable* a) { return realtime("realtimeSecondaryProbe", false, a, nullptr); }
int script_realtime_secondary_probe_owner(Variable* a) {
    return realtime("realtimeSecondaryProbeOwner", false, a, ownerFunction(a, 3));
}
int script_realtime_secondary_tetra_probe(Variable* a) { return realtime("realtimeSecondaryTetraProbe", true, a, nullptr); }
int script_realtime_secondary_tetra_probe_owner(Variable* a) {
    return realtime("realtimeSecondaryTetraProbeOwner", true, a, ownerFunction(a, 3));
}

int script_activate_fourty_probe(Variable* a) {
    const int s = pr_whole(a, 0);
    // A negative surface number is stored as 0.
    ScriptRunScene().FourtyProbeSurface = s < 0 ? 0 : s;
    return 0;
}

int script_is_reflection(Variable*) { return ScriptRunScene().InverseCulling ? 1 : 0; }

float script_rgb_to_value(Variable* a) {
    // The last argument weighs most and each one before it 256 times less: (0, 0, 0.5, 0.25) gives
    // 0.25 + 0.5 / 256 = 0.251953125.
    return pr_num(a, 3) + pr_num(a, 2) / 256.0f + pr_num(a, 1) / 65536.0f + pr_num(a, 0) / 16777216.0f;
}

float script_rgb_to_value16(Variable* a) { return pr_num(a, 1) + pr_num(a, 0) / 256.0f; }

int script_value_to_rgb(Variable* a) {
    // The kinds are checked before anything is written, so the vector's block is used below
    // without a test for null.
    if (!ScriptArgKinds("ValueToRGB", a, "fv")) return -1;
    // The vector's block holds the four floats the packing writes.
    float* o = ScriptBlock(a[1], 0);
    const float v = pr_num(a, 0);
    // Goes from the finest channel to the coarsest, because each step subtracts what the one
    // before already carries. For 0.251953125 the results are 0, 0, 0.5 and 0.25, which
    // script_rgb_to_value adds up to the same value.
    o[0] = ScriptFrc(16777216.0f * v);
    o[1] = ScriptFrc(65536.0f * v) - o[0] / 256.0f;
    o[2] = ScriptFrc(256.0f * v) - o[1] / 256.0f;
    // The fourth float is written only into a block long enough for four, so a three-float vector
    // is not overrun.
    if (a[1].length >= 16) o[3] = ScriptFrc(v) - o[2] / 256.0f;
    return 0;
}

int script_value16_to_rgb(Variable* a) {
    if (!ScriptArgKinds("Value16ToRGB", a, "fv")) return -1;
    float* o = ScriptBlock(a[1], 0);
    const float v = pr_num(a, 0);
    o[0] = ScriptFrc(256.0f * v);
    // Truncation removes the part o[0] already holds: 0.251953125 x 256 is 64.5, so o[0] is 0.5
    // and o[1] is 64 / 256 = 0.25.
    o[1] = std::trunc(256.0f * v) / 256.0f;
    o[2] = 0.0f;
    if (a[1].length >= 16) o[3] = 0.0f;
    return 0;
}

int script_render_brouillard(Variable* a) {
    if (!editorThere("drawBrouillard", SCRIPT_DRAW_BROUILLARD != nullptr)) return -1;
    C3DAPIBASE& R = ScriptRenderDevice();
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    // The order differs from the script's: argument 5 goes in directly after argument 0, ahead of
    // arguments 1 to 4.
    SCRIPT_DRAW_BROUILLARD((float)R.GetWidth(), (float)R.GetHeight(), pr_num(a, 0), pr_whole(a, 5), pr_num(a, 1), pr_num(a, 2),
                           pr_num(a, 3), pr_num(a, 4));
    R.Flush();
    return 0;
}
