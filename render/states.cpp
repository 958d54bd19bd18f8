// The render-state vocabulary: SetParams(group, value) issues the GL calls of an engine code and
// records the outcome in the numbered render states; glSetRenderState applies an effect pass's
// compiled states. Depth, culling winding, blending and polygon offset are cached so that a
// repeated request issues no GL call.
#include "render/3d_api_base.h"

#include "render/gl.h"
#include "shader/renderstate.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// The numbered states.

CStatement::~CStatement() { clear(); }

// Zeroes value, saved copy and set mark together, so getState answers -666 for any number until an
// add marks it again.
void CStatement::clear() { std::memset(States, 0, sizeof(States)); }

// Marks the state as known but leaves its value alone: one that already holds 1 keeps 1, and one
// untouched since clear reads 0 instead of -666.
void CStatement::add(unsigned char n) { States[n].set = 1; }

// Writes the saved copy as well, so a restore with no save in between brings back this value and
// not an older one.
void CStatement::add(unsigned char n, int v) {
    States[n].value = v;
    States[n].saved = v;
    States[n].set = 1;
}

// Changes a state only if some add has marked it; otherwise the write is dropped without notice.
// Stating therefore has to run before SetParams can record anything here. The saved copy stays as
// it was, which is what lets restore undo the change.
void CStatement::set(unsigned char n, int v) {
    if (States[n].set) States[n].value = v;
}

// The result -666 means "not marked". It is nonzero, so a caller testing for nonzero must rule it
// out or add the state first, as stencilOperation does.
int CStatement::getState(unsigned char n) const { return States[n].set ? States[n].value : -666; }

// There is one saved copy per state, so a second save overwrites the first and pairs of save and
// restore cannot be nested.
void CStatement::save() {
    for (CState& s : States)
        if (s.set) s.saved = s.value;
}

// Puts back the recorded numbers only and issues no GL call. Code that needs GL to match must send
// the matching requests itself.
void CStatement::restore() {
    for (CState& s : States)
        if (s.set) s.value = s.saved;
}

// Marks the listed states and gives them their starting values. Because set ignores unmarked
// numbers, a state missing from this table stays unrecorded unless an add elsewhere marks it. No
// GL call is made here.
void C3DAPIBASE::Stating() {
    static const struct {
        unsigned char state;
        int value;
    } INITIAL[] = {
        {65, 0},  {66, 1},  {68, 256}, {69, 1},  {70, 0},  {71, 0},   {72, 1},   {73, 0},  {74, 13},
        {75, 1},  {76, 1},  {77, 1},   {78, 0},  {79, 0},  {80, 0},   {81, 1},   {82, 1},  {83, 0},
        {84, 0},  {85, 0},  {86, 1},   {87, 0},  {88, 0},  {89, 0},   {90, 0},   {97, 0},  {98, 0},
        {99, 0},  {100, 1}, {101, 1},  {102, 1}, {103, 0}, {104, 20}, {105, 0},  {106, 0},
    };
    for (const auto& s : INITIAL) States.add(s.state, s.value);
    // The Effect fields are what glSetRenderState compares each pass with. A pass whose field is
    // also 500 matches the cache at first and changes nothing, while any other value counts as a
    // change.
    EffectBlend = EffectSrcBlend = EffectDstBlend = 500;
    EffectZBuffer = EffectZWrite = EffectZBias = 500;
    EffectCull = EffectRenderTarget = EffectStencil = 500;
}

// ---------------------------------------------------------------------------------------------
// SetParams.

void C3DAPIBASE::selectStage(int n) {
    // Relies on the texture unit constants being consecutive, so n = 2 selects GL_TEXTURE0_ARB +
    // 2. Without Multitexture the call does nothing and the active unit stays the same.
    if (Multitexture) glActiveTextureARB(GL_TEXTURE0_ARB + n);
}

// Flush runs before any GL change, so whatever it submits is still drawn under the old depth
// settings. State 81 records the last request of any kind, comparison codes included, so it cannot
// be read as an on/off flag; DepthTestOn and DepthWriteOn serve for that.
void C3DAPIBASE::depthGroup(int value) {
    Flush();
    States.set(81, value);
    if (value == 0 || value == 265) {
        if (DepthTestOn) {
            DepthWriteOn = 0;
            DepthTestOn = 0;
            glDepthMask(GL_FALSE);
            glDisable(GL_DEPTH_TEST);
        }
    } else if (value == 1 || value == 264) {
        // Checks both flags, because code 17 may have switched off writing alone. After 17 the
        // test is on and the write off, so code 1 still has to issue its calls.
        if (!(DepthTestOn && DepthWriteOn)) {
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            DepthTestOn = DepthWriteOn = 1;
        }
    } else if (value == 17) {
        if (DepthWriteOn) {
            glDepthMask(GL_FALSE);
            DepthWriteOn = 0;
        }
    } else if (value >= 256 && value <= 262) {
        // The table follows the code order from 256: 256 gives GL_LESS and 259 gives GL_LEQUAL.
        // The comparison is not cached, so it is sent on each request.
        static const GLenum FUNCS[7] = {GL_LESS, GL_GREATER, GL_ALWAYS, GL_LEQUAL, GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL};
        glDepthFunc(FUNCS[value - 256]);
    } else if (value == 266) {
        glDepthFunc(GL_LEQUAL);
    }
}

void C3DAPIBASE::cullGroup(int value) {
    Flush();
    switch (value) {
    case 0:
        glDisable(GL_CULL_FACE);
        // Switching culling on or off sets the recorded winding to -1, which matches neither 0 nor
        // 1. The next code 4 or 5 then issues glFrontFace whatever was set before.
        States.set(80, -1);
        break;
    case 1:
        glEnable(GL_CULL_FACE);
        States.set(80, -1);
        break;
    case 4:
        if (States.getState(80) != 0) {
            Flush();
            States.set(80, 0);
            glFrontFace(GL_CCW);
        }
        break;
    case 5:
        if (States.getState(80) != 1) {
            Flush();
            States.set(80, 1);
            glFrontFace(GL_CW);
        }
        break;
    default: break;
    }
}

// Looks the code up in MODES and records the small mode number in state 78, not the code: 62 is
// recorded as 4 and 71 as 3. A mode already recorded returns before the Flush, and a code not in
// the table changes nothing.
void C3DAPIBASE::blendGroup(int value) {
    static const struct {
        int value, mode;
        GLenum src, dst;
    } MODES[] = {
        {0, 0, 0, 0},
        {1, 1, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {18, 2, GL_SRC_ALPHA, GL_ONE},
        {62, 4, GL_DST_COLOR, GL_ZERO},
        {71, 3, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
        {104, 5, GL_ONE, GL_ONE},
    };
    if (value == 106) {
        Flush();
        // Flips state 105 between 0 and 1. Using add rather than set also overwrites the saved
        // copy, so a later restore keeps the flipped value.
        States.add(105, 1 - (States.getState(105) & 1));
        return;
    }
    for (const auto& m : MODES) {
        if (m.value != value) continue;
        if (States.getState(78) == m.mode) return;
        Flush();
        if (m.mode == 0) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(m.src, m.dst);
        }
        States.set(78, m.mode);
        return;
    }
}

// Viewport scales and shifts by half the size, taking -1..1 to 0..width: at width 800, -1 gives 0
// and 1 gives 800. Screen2D has no x or y shift, so it expects coordinates measured from the
// centre: x = 400 gives 1. Its depth row takes 0..1 to -1..1. For the window y is negated, so it
// grows downwards. Both sides are divisors and must not be 0.
void C3DAPIBASE::surfaceMatrices(int width, int height, bool window) {
    Viewport.Id();
    Viewport.m[0][0] = Viewport.m[3][0] = (float)width / 2.0f;
    Viewport.m[1][1] = Viewport.m[3][1] = (float)height / 2.0f;
    Viewport.m[2][2] = 1.0f;
    Viewport.m[3][2] = 0.0f;
    std::memset(&Screen2D, 0, sizeof(Screen2D));
    Screen2D.m[0][0] = 2.0f / (float)width;
    Screen2D.m[1][1] = (window ? -2.0f : 2.0f) / (float)height;
    Screen2D.m[2][2] = 2.0f;
    Screen2D.m[3][2] = -1.0f;
    Screen2D.m[3][3] = 1.0f;
}

void C3DAPIBASE::windowSurface() {
    States.set(74, SURFACE_WINDOW);
    // SecondaryActive is -1 while the window is the current surface, so no framebuffer has to be
    // bound then. Coming back from a secondary surface, framebuffer 0 is bound only under
    // RenderTextures, the same condition under which secondarySurface binds its own.
    if (SecondaryActive == -1) {
        glViewport(0, 0, WindowWidth, WindowHeight);
        glScissor(0, 0, WindowWidth, WindowHeight);
    } else if (RenderTextures) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, WindowWidth, WindowHeight);
        glScissor(0, 0, WindowWidth, WindowHeight);
    }
    SecondaryActive = -1;
    surfaceMatrices(WindowWidth, WindowHeight, true);
    // Depth test and writing are switched on directly, so both flags are set by hand to keep
    // depthGroup's cache in step with GL.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    DepthWriteOn = DepthTestOn = 1;
}

// Makes secondary surface k current; k is an index from 0 that surfaceGroup has already checked.
// Without RenderTextures the framebuffer and viewport stay as they are, but the matrices still
// take the surface's size.
void C3DAPIBASE::secondarySurface(int k) {
    States.set(74, SURFACE_SECONDARY + k);
    SecondaryActive = k;
    if (RenderTextures) {
        // Runs before the bind and the viewport call, which read this surface's framebuffer and
        // size.
        SecondaryStorage(k);
        glBindFramebuffer(GL_FRAMEBUFFER, SecondaryFBO[k]);
        glViewport(0, 0, SecondaryWidth[k], SecondaryHeight[k]);
    }
    glDisable(GL_SCISSOR_TEST);
    surfaceMatrices(SecondaryWidth[k], SecondaryHeight[k], false);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    DepthWriteOn = DepthTestOn = 1;
}

// Surface codes are handled first; the remaining codes set up kinds of pass and leave their number
// in state 104. Codes 19 and 34 return before recording anything when there is no stencil, while
// 21 and 70 are recorded and mask off colour instead, so such a pass leaves the colour buffer
// untouched.
void C3DAPIBASE::surfaceGroup(int value) {
    Flush();
    if (value == SURFACE_WINDOW) {
        windowSurface();
        return;
    }
    if (value >= SURFACE_SECONDARY && value < SURFACE_SECONDARY + SECONDARY_SURFACES) {
        secondarySurface(value - SURFACE_SECONDARY);
        return;
    }
    switch (value) {
    case 19:
        if (!StencilAvailable) return;
        States.set(104, 19);
        glStencilMask(0xFFFFFFFF);
        glEnable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glShadeModel(GL_FLAT);
        // State 85 at 0 tells later stencilOperation calls to keep the stencil where the depth
        // test fails. Here too 1 is written only where the depth test passes.
        States.set(85, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
        break;
    case 20:
        States.set(78, 0);
        glDisable(GL_BLEND);
        States.set(104, 20);
        glStencilFunc(GL_ALWAYS, 1, 0xFFFFFFFF);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        if (StencilAvailable) glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDepthMask(GL_TRUE);
        break;
    // Draws colour through the stencil without changing stencil or depth. The comparison is not
    // set here: the one last given, for example by group 12, decides which pixels pass.
    case 21:
        States.set(104, 21);
        if (StencilAvailable) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glEnable(GL_STENCIL_TEST);
            glShadeModel(GL_SMOOTH);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        } else {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        }
        break;
    case 34:
        if (!StencilAvailable) return;
        States.set(104, 34);
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glShadeModel(GL_FLAT);
        // With state 85 at 1 the depth-fail operation replaces as well, so this pass writes 1
        // wherever geometry covers a pixel, hidden or not.
        States.set(85, 1);
        glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
        glStencilFunc(GL_ALWAYS, 1, 1);
        break;
    // A depth-only pass: colour is masked off, depth is written and the stencil keeps its
    // contents.
    case 35:
        States.set(104, 35);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        if (StencilAvailable) glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        break;
    case 70:
        States.set(104, 70);
        if (StencilAvailable) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glEnable(GL_STENCIL_TEST);
            glShadeModel(GL_SMOOTH);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
        } else {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        }
        break;
    default: break;
    }
}

// Slope factor and constant units both grow by -0.2 per level, so level 3 gives -0.6 for each;
// negative offsets make the depth values smaller. This method submits nothing itself, so callers
// run pushLines first.
void C3DAPIBASE::polygonOffset(int level) {
    if (level == PolygonOffset) return;
    PolygonOffset = level;
    if (level == 0) {
        glDisable(GL_POLYGON_OFFSET_FILL);
    } else {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset((float)level * -0.2f, (float)level * -0.2f);
    }
}

// The stencil operation with z: the depth-fail operation replaces too while state 85 says so.
void C3DAPIBASE::stencilOperation(unsigned int z) {
    // Marks state 85 without changing it. Were it unmarked, getState would give -666, which the
    // nonzero test below would take as a request to replace on depth failure.
    States.add(85);
    if (States.getState(85) != 0) glStencilOp(GL_KEEP, GL_REPLACE, z);
    else glStencilOp(GL_KEEP, GL_KEEP, z);
}

// The func helper also enables the stencil test, so every code that uses it leaves the test on;
// 258 is the one that turns it off. Several codes set just the comparison and keep the current
// operation. Without a stencil buffer nothing happens.
void C3DAPIBASE::stencilGroup(int value) {
    if (!StencilAvailable) return;
    auto func = [](GLenum f, int ref, GLuint mask) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(f, ref, mask);
    };
    const GLuint ALL = 0xFFFFFFFF;
    // The reference value is carried in the code: 1007 writes 7 where the depth test passes, and
    // 2007 then draws only where the stencil holds 7. The value 2000 belongs to the writing range,
    // so the lowest equality code here is 2001; testing for 0 is code 25.
    if (value >= 1000 && value <= 2000) {
        func(GL_ALWAYS, value - 1000, ALL);
        stencilOperation(GL_REPLACE);
        return;
    }
    if (value > 2000) {
        func(GL_EQUAL, value - 2000, ALL);
        return;
    }
    switch (value) {
    // The wrapping operations let a count drop below 0 and return, whatever order the faces come
    // in. Codes 32 and 33 use the clamping forms, which stop at 0 and at the largest value.
    case 22: func(GL_ALWAYS, 1, ALL); stencilOperation(GL_INCR_WRAP); break;
    case 23: func(GL_ALWAYS, 1, ALL); stencilOperation(GL_DECR_WRAP); break;
    case 24:
    case 78: func(GL_ALWAYS, 1, 1); stencilOperation(GL_REPLACE); break;
    case 25: func(GL_EQUAL, 0, ALL); break;
    case 26: func(GL_EQUAL, 1, ALL); break;
    case 28: func(GL_NOTEQUAL, 1, ALL); break;
    case 29:
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        func(GL_NOTEQUAL, 0, ALL);
        break;
    // GL puts the reference on the left of the comparison: code 30 passes where 1 <= stencil, and
    // code 31 where 1 >= stencil, that is, where it holds 0 or 1.
    case 30: func(GL_LEQUAL, 1, ALL); break;
    case 31: func(GL_GEQUAL, 1, ALL); break;
    case 32: func(GL_ALWAYS, 1, ALL); stencilOperation(GL_INCR); break;
    case 33: func(GL_ALWAYS, 1, ALL); stencilOperation(GL_DECR); break;
    // Passes where the stencil is nonzero and replaces it with the reference 0, so a marked pixel
    // is drawn once and then unmarked. Where the depth test fails the mark stays.
    case 90:
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        func(GL_NOTEQUAL, 0, ALL);
        break;
    case 91:
        func(GL_EQUAL, 0, ALL);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        break;
    case 258:
        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, ALL);
        break;
    default: break;
    }
}

// Runs pushLines before looking at the group, ahead of any state change. Many groups only record a
// number for other code to read; unknown groups and most unknown values are ignored.
void C3DAPIBASE::SetParams(int group, int value) {
    pushLines();
    switch (group) {
    case 1: depthGroup(value); break;
    case 4: cullGroup(value); break;
    case 5:
        switch (value) {
        case 0:
            selectStage(0);
            glDisable(GL_TEXTURE_2D);
            if (Multitexture) {
                selectStage(1);
                glDisable(GL_TEXTURE_2D);
                // ExtraStages is one past the highest extra unit: with 4, units 2 and 3 are
                // switched off. Setting it to 0 afterwards makes a repeated request skip the loop.
                for (int s = 2; s < ExtraStages; s++) {
                    selectStage(s);
                    glDisable(GL_TEXTURE_2D);
                }
                ExtraStages = 0;
            }
            break;
        case 1:
            selectStage(0);
            glEnable(GL_TEXTURE_2D);
            break;
        case 6:
        case 96:
            TexEnvMode[0] = value == 6 ? GL_MODULATE : GL_ADD;
            glDisable(GL_BLEND);
            selectStage(0);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, TexEnvMode[0]);
            break;
        case 7:
            glEnable(GL_BLEND);
            selectStage(0);
            // GL_BLEND is used in two senses here: above as the framebuffer blending switch, in
            // this line as the texture environment mode that mixes towards TexEnvColor.
            // SetColorBlend must have stored that colour beforehand.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, TexEnvColor);
            break;
        default: break;
        }
        break;
    case 14:
        switch (value) {
        case 0:
            selectStage(1);
            glDisable(GL_TEXTURE_2D);
            break;
        case 1:
            selectStage(1);
            glEnable(GL_TEXTURE_2D);
            break;
        case 6:
        case 96:
            TexEnvMode[1] = value == 6 ? GL_MODULATE : GL_ADD;
            glDisable(GL_BLEND);
            selectStage(1);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, TexEnvMode[1]);
            break;
        default: break;
        }
        break;
    case 6: blendGroup(value); break;
    case 7:
        switch (value) {
        case 8: States.set(89, 1); break;
        case 9: States.set(89, 0); break;
        case 11: States.set(90, 1); break;
        case 12: States.set(90, 0); break;
        case 15: States.set(88, 1); break;
        case 16: States.set(88, 0); break;
        case 79: States.set(87, 0); break;
        case 80: States.set(87, 1); break;
        default: break;
        }
        break;
    case 8:
        if (value == 0) {
            RenderTextures = 0;
        } else if (value == 1) {
            RenderTextures = 1;
            NumberOfSecondary = 1;
        } else if (value >= SURFACE_SECONDARY && value < SURFACE_SECONDARY + SECONDARY_SURFACES) {
            // The code names the last surface wanted, so the count is its index plus one:
            // SURFACE_SECONDARY + 2 gives 3.
            NumberOfSecondary = value - SURFACE_SECONDARY + 1;
            RenderTextures = 1;
        } else if (value == 36) {
            States.set(77, 1);
        } else if (value == 37) {
            States.set(77, 0);
        }
        break;
    case 9: surfaceGroup(value); break;
    case 10: VertexLighting = value == 1; break;
    case 11: polygonOffset(value); break;
    case 12: stencilGroup(value); break;
    case 15:
        if (value == 0) SpecularLighting = 0;
        else if (value == 1) SpecularLighting = 1;
        else if (value == 67) SpecularLighting = VertexLighting = 1;
        break;
    case 16:
        if (value == 63) States.set(75, 0);
        else if (value == 64) States.set(75, 1);
        break;
    case 17:
        if (value == 65) States.set(69, 1);
        else if (value == 66) States.set(69, 0);
        break;
    case 18:
        if (value == 65) States.set(100, 1);
        else if (value == 67) States.set(100, 2);
        else if (value == 66) States.set(100, 0);
        break;
    case 19: States.set(101, value == 68 ? 1 : 0); break;
    case 20: BumpOffset = value; break;
    // The value is taken as it comes, with no range check.
    case 21:
        if (value == 265) {
            AlphaTest = 0;
            AlphaRef = 0.0f;
        } else if (value == 264) {
            AlphaTest = 1;
        } else if (value < 256) {
            // Scales a byte to 0..1 by 1/255, so 128 gives about 0.502. Setting the reference does
            // not switch the test on, which takes 264; 265 switches it off and also resets the
            // reference to 0.
            AlphaRef = (float)value * 0.003921569f;
        }
        break;
    case 22:
        if (value == 0) States.set(82, 0);
        else if (value == 1) States.set(82, 1);
        break;
    case 24:
        switch (value) {
        case 76: States.set(70, 1); break;
        case 77: States.set(70, 2); break;
        // Codes 88 and 105 both put state 70 at 0 and differ in the shadow volume program flag.
        // Codes 76 and 77 leave that flag alone. glSetRenderState reads state 70 to choose where
        // the stencil counts.
        case 88:
            States.set(70, 0);
            G_VertexProgram_ShadowVolume = 0;
            break;
        case 105:
            States.set(70, 0);
            G_VertexProgram_ShadowVolume = 1;
            break;
        case 94: States.set(72, 1); break;
        case 95: States.set(72, 0); break;
        default: break;
        }
        break;
    case 28:
        if (value == 81) States.set(76, 1);
        else if (value == 82) States.set(76, 0);
        else if (value == 83) States.set(76, 2);
        else if (value == 84) States.set(76, 3);
        break;
    case 29:
        if (value == 87) States.set(86, 0);
        else if (value == 86) States.set(86, 1);
        break;
    case 30:
        if (value == 0) States.set(103, 0);
        else if (value == 1) States.set(103, 1);
        break;
    case 33:
        if (value == 93) States.set(73, 0);
        else if (value == 92) States.set(73, 1);
        break;
    // A value outside 1..15 falls back to 1 instead of being ignored.
    case 35: States.set(66, value >= 1 && value <= 15 ? value : 1); break;
    case 36:
        if (value == 265) States.set(102, 0);
        else if (value == 264) States.set(102, 1);
        break;
    default: break;
    }
}

// Stores the colour without a GL call; it takes effect at the next SetParams(5, 7).
void C3DAPIBASE::SetColorBlend(float r, float g, float b, float a) {
    TexEnvColor[0] = r;
    TexEnvColor[1] = g;
    TexEnvColor[2] = b;
    TexEnvColor[3] = a;
}

// Copies the stage texture records only, not the numbered states, which have their own save and
// restore. A second call overwrites the first copy.
void C3DAPIBASE::SaveStates() { std::memcpy(SavedStageTextures, StageTextures, sizeof(StageTextures)); }

void C3DAPIBASE::ReloadStates() { std::memcpy(StageTextures, SavedStageTextures, sizeof(StageTextures)); }

// ---------------------------------------------------------------------------------------------
// An effect pass's render states.

namespace {

// Blend factors 517 to 526. A factor the effect did not give takes the compiler's default
// completion of a blend: source SrcAlpha, destination InvSrcAlpha.
GLenum blendFactor(int code, GLenum otherwise) {
    // Ordered by code from 517: 517 gives GL_ZERO, 521 GL_SRC_COLOR and 526
    // GL_ONE_MINUS_DST_COLOR.
    static const GLenum FACTORS[10] = {GL_ZERO,      GL_ONE,           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                       GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                       GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    return code >= 517 && code <= 526 ? FACTORS[code - 517] : otherwise;
}

}  // namespace

// Compares each field of the pass with the value last applied and acts on the differences; the
// render target is the exception. In the on/off fields 508 switches on and 509 off. A null state
// is accepted and changes nothing, but api must be valid.
void glSetRenderState(vpRenderState* state, C3DAPIBASE* api) {
    if (!state) return;
    api->BlendSignature = state->BLEND + state->SRCBLEND + state->DSTBLEND;

    // The two depth fields are compared together because the depth mask depends on both: a change
    // in either means choosing the combination again.
    if (state->ZBUFFER != api->EffectZBuffer || state->ZBUFFERWRITE != api->EffectZWrite) {
        api->EffectZBuffer = state->ZBUFFER;
        api->EffectZWrite = state->ZBUFFERWRITE;
        if (state->ZBUFFERWRITE == 509) {
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        } else if (state->ZBUFFER == 509) {
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
        } else if (state->ZBUFFER == 508) {  // not after a write switched off: that one holds
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
        }
    }

    if (state->ZBIAS != api->EffectZBias) {
        api->EffectZBias = state->ZBIAS;
        api->pushLines();
        // Codes 549 to 556 become levels 0 to 7, so 552 gives level 3; any other code removes the
        // offset.
        api->polygonOffset(state->ZBIAS >= 549 && state->ZBIAS <= 556 ? state->ZBIAS - 549 : 0);
    }

    if (state->BLEND != api->EffectBlend) {
        api->EffectBlend = state->BLEND;
        if (state->BLEND == 509) {
            glDisable(GL_BLEND);
        } else if (state->BLEND == 508) {
            glEnable(GL_BLEND);
            glBlendFunc(blendFactor(state->SRCBLEND, GL_SRC_ALPHA),
                        blendFactor(state->DSTBLEND, GL_ONE_MINUS_SRC_ALPHA));
        }
    }
    if (state->SRCBLEND != api->EffectSrcBlend) api->EffectSrcBlend = state->SRCBLEND;
    if (state->DSTBLEND != api->EffectDstBlend) api->EffectDstBlend = state->DSTBLEND;

    if (state->CULL != api->EffectCull) {
        api->EffectCull = state->CULL;
        if (state->CULL == 514) {
            api->SetParams(4, 0);
        } else if (state->CULL == 515) {
            // Culling is switched on first because that resets the recorded winding, so the
            // request for code 4 that follows is sure to reach glFrontFace.
            api->SetParams(4, 1);
            api->SetParams(4, 4);
        } else if (state->CULL == 516) {
            api->SetParams(4, 1);
            api->SetParams(4, 5);
        }
    }

    // Not compared with the last value: a pass that names a target sets it up again even if the
    // previous pass named the same one. 500 means that none was given.
    if (state->RENDERTARGET != 500) {
        api->EffectRenderTarget = state->RENDERTARGET;
        switch (state->RENDERTARGET) {
        case 530: api->SetParams(9, 19); break;
        case 531: api->SetParams(9, 20); break;
        case 532: api->SetParams(9, 21); break;
        case 534: api->SetParams(9, 35); break;
        case 573: api->SetParams(9, 70); break;
        // Counts both faces of a volume in one draw. Code 19 masks off colour, the two depth
        // requests leave the test on and writing off, and culling is disabled so that front and
        // back faces both arrive. Front faces add and back faces subtract with wrapping, so a back
        // face drawn first takes 0 to 255 and its front face brings it back to 0.
        case 666: {
            api->SetParams(9, 19);
            api->SetParams(1, 1);
            api->SetParams(1, 17);
            api->SetParams(4, 0);
            if (!api->StencilAvailable) break;
            glStencilMaskSeparate(GL_FRONT_AND_BACK, 255);
            glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 1, 255);
            int s85 = api->States.getState(85);
            GLenum R = s85 != -666 && s85 != 0 ? GL_REPLACE : GL_KEEP;
            // The last three arguments are stencil fail, depth fail and depth pass. State 70 at 1
            // puts the counting on depth failure; otherwise it happens on depth pass, and R fills
            // the other place.
            if (api->States.getState(70) == 1) {
                glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_INCR_WRAP, R);
                glStencilOpSeparate(GL_BACK, GL_KEEP, GL_DECR_WRAP, R);
            } else {
                glStencilOpSeparate(GL_FRONT, GL_KEEP, R, GL_INCR_WRAP);
                glStencilOpSeparate(GL_BACK, GL_KEEP, R, GL_DECR_WRAP);
            }
            break;
        }
        default: break;
        }
    }

    if (state->STENCIL != api->EffectStencil) {
        api->EffectStencil = state->STENCIL;
        // Translates codes 535 to 544 into those of stencilGroup by position: 535 becomes 22 and
        // 540 becomes 258, the code that switches the test off.
        static const int GROUP12[10] = {22, 23, 24, 25, 26, 258, 28, 29, 30, 31};
        if (state->STENCIL >= 535 && state->STENCIL <= 544) {
            // stencilGroup is called directly rather than through SetParams, so pushLines has to
            // be run here, before the stencil state changes.
            api->pushLines();
            if (state->STENCIL == 540) glDisable(GL_STENCIL_TEST);
            else glEnable(GL_STENCIL_TEST);
            api->stencilGroup(GROUP12[state->STENCIL - 535]);
        }
    }
}
