// The render-state switches scripts set on the render device between their passes (depth,
// blending, alpha test, culling, stencil, polygon offset, drawing surface, clears), the clone
// culling mode of the scene being run, two machine switches, the array shake and the paired sorts
// that order script draw lists, and the mirrored pass into a secondary surface. Each answers 0
// unless said otherwise. Main thread.
#pragma once

class Variable;

// NO_FULL_GPU_SHADOWS: stored by forceTreeStencilShadows; nothing reads it.
extern int NO_FULL_GPU_SHADOWS;

int script_clear_stencil(Variable* a);
int script_clear_zbuffer(Variable* a);
int script_both(Variable* a);
int script_set_zbias(Variable* a);
int script_render(Variable* a);
int script_clear_render(Variable* a);
int script_clear_render_rgba(Variable* a);
int script_flush(Variable* a);
int script_set_alpha_blending(Variable* a);
int script_set_alpha_test(Variable* a);
int script_set_zbuffer(Variable* a);
int script_set_render(Variable* a);
int script_set_stencil(Variable* a);
int script_set_cull_off(Variable* a);
int script_set_ccw(Variable* a);
int script_set_cw(Variable* a);
// The scene's ActualCloneCull, which a clone's draw resets before its pre-shader function runs:
// 3 no culling, 2 counter-clockwise faces culled, 1 clockwise faces culled.
int script_actual_clone_cull_off(Variable* a);
int script_actual_clone_cull_ccw(Variable* a);
int script_actual_clone_cull_cw(Variable* a);
int script_set_machine_state(Variable* a);
int script_force_tree_stencil_shadows(Variable* a);
// arrayShake(name, nb, pc): for each pair (i, j) of the first nb elements, a draw of the fixed
// random table mod 100 above pc exchanges them. -1 when no variable has the name. Integer and
// float arrays and blocks of structures; at most the array's own elements are touched.
int script_array_shake(Variable* a);
// arrayMaxSort / arrayMinSort(inds, vals, nb): the first nb values of the float array vals sorted
// in decreasing / increasing order, every exchange applied to the integer array inds. -1 unless
// inds names an integer array and vals a float array; at most the shorter array's elements.
int script_array_max_sort(Variable* a);
int script_array_min_sort(Variable* a);
// The scene mirrored in the plane a x + b y + c z + d = 0 drawn into secondary surface surf; the
// previous surface comes back with surf's texture selected.
int script_render_reflection_surface(Variable* a);

// The texture code that selects secondary surface surf's picture: -1 for 50038 to -21 for 50058,
// -666 for any other number.
int ReflectionSurfaceTexture(int surf);
