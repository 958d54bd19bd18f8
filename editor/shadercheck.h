// The check of a saved shader text as the shader of a scene's slot (the frame's Command + S in
// the shader editor runs it for the first slot of each loaded scene that uses the file), and three
// scene queries. Main thread, on the render device's GL context.
#pragma once

#include "scriptlib/script_shaders.h"  // ShaderKindHeader

class ZOR;

// True when the text compiles as the shader of the slot (behind its kind's header, on a scratch
// buffer of a unit cube, the kind as the compiler's selector). CheckErrorShader's target
// (editor/framekeys.h). ShaderChecksCompiled counts the compiles (for tests).
bool CheckErrorShaderEditor(ZOR* scene, int slot, const char* text);
extern int ShaderChecksCompiled;
// Every slot of the scene named `name` compiled again in place from filename_shader (the
// scene's inside file of that name first), keeping its parameters, texture associations and
// sharpening levels; the scene's objects, materials, built-in replacements and quad override
// move to the new effect. A slot that no longer compiles is left empty, what referred to it
// falls back to the built-in effects, and the playback stops. Whenever no playback runs after
// it, the playback state is reset (the edited scene's display flags, the script run stopped,
// clocks, the animation panel's play switch and key sliders, the keyframes' start state).
void UpdateShader(ZOR* scene, const char* name);
// The first used slot of the scene named `name`, -1 none.
int WitchShaderName(ZOR* scene, const char* name);
// A face of the edited scene uses texture n (an added object's second textures too when it has
// them).
bool SceneTextureUsed(int n);
