// The scripts' own effects: the 64 shader slots of the running scene (ZOR::UserShaders with their
// names and kinds) made from the scene's files or from texts, freed, and quickly recompiled for
// the shader editor; their parameters, textures and matrices set by name and remembered in the
// effect's parameter records so that a recompile can put them back; the publishing of values and
// script globals to the editor's table. Main thread.
#pragma once

class Variable;
class ZOR;
class CVertexBuffer;

// Sharpening levels every script effect created afterwards is compiled with (FSRShader); both 0
// at each script start.
extern int FSRSampleLevel0, FSRSampleLevel1;
// File effects whose compiled program was shared with an earlier identical source, since the last
// shaderSystemClonedNumber.
extern int last_shader_cloned;
// The last "Can not compile shader: %s" message (the compiler's first line, cut to fit).
extern char debug_str_shader_compilation[2048];
// The plain value setters publish what they set too (activatePublicVariables); 0 at start.
extern int PUBLIC_VARIABLES;

// The vertex format header a slot text of kind `kind` is compiled behind: kind 0 normal, 1 morph,
// 2 skinned, 55 quads; "" for -1 (the text declares its own) and any other kind.
const char* ShaderKindHeader(int kind);
// The effect of the running scene's slot n, or null after "Error not a shader." (outside 0 to 63)
// or "Error shader not loaded." (an empty slot) raised for fn.
CVertexBuffer* ScriptSlotEffect(const char* fn, int n);

// Slot `slot` of `scene` compiled again from the scene's inside file of the slot's name, else
// from the file at `path`, with the slot's recorded kind and the sharpening levels now in
// FSRSampleLevel0/1: 1 when the slot holds the new effect (declared constants zero, name and kind
// unchanged), 0 when the file cannot be read or does not compile (the slot is then left empty).
// The caller has released the old effect; ReapplyShaderElements puts its remembered values back.
int ShaderQuickCompile(ZOR* scene, int slot, const char* path);
// The remembered parameter records of `from` (kinds 1 to 12) set again on `to`.
void ReapplyShaderElements(CVertexBuffer* to, CVertexBuffer* from);

int script_create_shader(Variable* a);
int script_create_shader_normal(Variable* a);
int script_create_shader_morph(Variable* a);
int script_create_shader_tree(Variable* a);
int script_create_shader_quads(Variable* a);
int script_create_shader_from_str(Variable* a);
int script_create_shader_from_str_normal(Variable* a);
int script_create_shader_from_str_morph(Variable* a);
int script_create_shader_from_str_tree(Variable* a);
int script_create_shader_from_str_quads(Variable* a);
int script_free_shader(Variable* a);
int script_free_all_shaders(Variable* a);
int script_shader_cloned_number(Variable* a);
int script_fsr_shader(Variable* a);
int script_fsr_shader_sharpness(Variable* a);
int script_shader_sample_bumpy(Variable* a);

int script_set_float(Variable* a);
int script_set_float_public(Variable* a);
int script_set_vector(Variable* a);
int script_set_vector_public(Variable* a);
int script_set_vector_xyz(Variable* a);
int script_set_vector_xyz_public(Variable* a);
int script_set_vector_xyzw(Variable* a);
int script_set_vector_xyzw_public(Variable* a);
int script_set_array_vector(Variable* a);
int script_set_shader_texture(Variable* a);
int script_set_shader_depth_texture(Variable* a);
int script_set_shader_texture_shadowmap(Variable* a);
int script_set_vertex_shader_texture(Variable* a);
int script_activate_public_variables(Variable* a);
int script_set_public_int(Variable* a);
int script_set_public_float(Variable* a);
int script_set_public_vector(Variable* a);

int script_set_matrix(Variable* a);
int script_set_array_matrix(Variable* a);
int script_set_ortho_proj(Variable* a);
int script_set_world_view_proj(Variable* a);
int script_set_world(Variable* a);
int script_set_view_proj(Variable* a);
int script_set_view_proj_tex(Variable* a);
int script_set_view(Variable* a);
int script_set_inverse_view(Variable* a);
int script_set_inverse_view_proj(Variable* a);
int script_set_viewport(Variable* a);
int script_set_reflection(Variable* a);
int script_set_process_reflection(Variable* a);
int script_set_aspect(Variable* a);
