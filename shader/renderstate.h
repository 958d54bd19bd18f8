// The compiled render states of one effect pass, filled from the pass's [RENDER_STATE] section.
// Each state holds the number of its value word (508 "True", 509 "False", 514 "None", 515 "Cw",
// 516 "Ccw", 517 to 526 the blend factors "Zero" to "invDestColor", 530 to 534, 573 and 666 the
// render targets, 535 to 544 the stencil kinds, 549 to 556 "OFFSET_0" to "OFFSET_7"), or 500
// (UNDEFINED) when the section did not set it. The render layer applies them before each pass.
#pragma once

#include <cstdint>

class vpRenderState {
public:
    int32_t BLEND, SRCBLEND, DSTBLEND;  // blend switch and factors
    int32_t ZBUFFER, ZBUFFERWRITE, ZBIAS;
    int32_t SHADEMODE, ZFUNC;
    int32_t ALPHATEST, ALPHAREF, ALPHAFUNC;
    int32_t DITHER, CULL;
    int32_t RENDERTARGET, STENCIL;  // the two composite switches of stencil work
};

// Every state 500 (UNDEFINED).
void RS_Reset(vpRenderState* record);
