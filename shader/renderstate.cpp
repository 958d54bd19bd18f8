#include "shader/renderstate.h"

void RS_Reset(vpRenderState* record) {
    record->BLEND = record->SRCBLEND = record->DSTBLEND = 500;
    record->ZBUFFER = record->ZBUFFERWRITE = record->ZBIAS = 500;
    record->SHADEMODE = record->ZFUNC = 500;
    record->ALPHATEST = record->ALPHAREF = record->ALPHAFUNC = 500;
    record->DITHER = record->CULL = 500;
    record->RENDERTARGET = record->STENCIL = 500;
}
