/*
 * Wraps glslang's process-wide setup, the parse of a single shader stage and the teardown;
 * GlslangStart must run before the first GlslangParse and GlslangEnd after the last.
 */
#include "peer_glslang.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

void GlslangStart() { glslang::InitializeProcess(); }

void GlslangEnd() { glslang::FinalizeProcess(); }

bool GlslangParse(const char* text, bool fragment, std::string* log)
{
    glslang::TShader shader(fragment ? EShLangFragment : EShLangVertex);
    shader.setStrings(&text, 1);
    const bool ok = shader.parse(GetDefaultResources(), 110, ECompatibilityProfile, false, false, EShMsgDefault);
    if (!ok && log) *log = shader.getInfoLog();
    return ok;
}
