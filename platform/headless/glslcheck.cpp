/*
 * Each judge parses one in-memory stage with glslang; the GLSL one stops there, while the HLSL one
 * also links the stage alone under Vulkan and SPIR-V rules, generating no SPIR-V.
 */
#include "platform/headless/glslcheck.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <mutex>

namespace {

void Start() {
    // Concurrent first callers wait here until initialization finishes, so no parse starts before
    // it.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

}  // namespace

bool GlslAccepts(const std::string& text, bool fragment, std::string* log) {
    Start();
    glslang::TShader shader(fragment ? EShLangFragment : EShLangVertex);
    const char* s = text.c_str();
    shader.setStrings(&s, 1);
    // 110 is only the default: a #version line in the text overrides it, as forcing is off.
    const bool ok = shader.parse(GetDefaultResources(), 110, ECompatibilityProfile, false, false, EShMsgDefault);
    if (!ok && log) *log = shader.getInfoLog();
    return ok;
}

bool HlslAccepts(const std::string& text, const char* entry, bool fragment, std::string* log) {
    Start();
    const EShLanguage stage = fragment ? EShLangFragment : EShLangVertex;
    glslang::TShader shader(stage);
    const char* s = text.c_str();
    shader.setStrings(&s, 1);
    shader.setEntryPoint(entry);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    const EShMessages messages = (EShMessages)(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules);
    bool ok = shader.parse(GetDefaultResources(), 100, false, messages);
    if (ok) {
        // Declared after the shader, so destroyed before it, as glslang requires of a linked
        // program.
        glslang::TProgram program;
        program.addShader(&shader);
        ok = program.link(messages);
        // Link errors land in the program's log, not the shader's.
        if (!ok && log) *log = program.getInfoLog();
    } else if (log) {
        *log = shader.getInfoLog();
    }
    return ok;
}
