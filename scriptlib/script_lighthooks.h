// The scripts' hooks into the light passes: the functions the shadow-map, stencil and dynamic
// light passes run before and after each light, what those passes publish of the light in hand,
// and which pass draws now (globalActualLight). Main thread.
#pragma once

class ZOR;
class Variable;

// Every light hook of the scene cleared (the script's start and stop: the functions belong to
// the program that goes).
void ResetLightHooks(ZOR* scene);

// setPreShaderExterior, setPreShaderLighting, setPreShaderDynamic, setPreShaderAfterClones,
// setPreShaderAfterTime, setAfterShaderLighting, setAfterShaderExterior and
// setAfterShaderDynamic("function"): the running scene's hook becomes the running script's
// function of that name ("" clears it); "Function not referenced." and -1 for a name the script
// does not define, "Invalid parameter." for another record. resetPreShader() clears the six hooks
// of the shadow-mapped and stencil light passes (the dynamic pair stays), resetAfterShader() their
// two after-hooks. 0.
int script_set_preshader_exterior(Variable* a);
int script_set_preshader_lighting(Variable* a);
int script_set_preshader_dynamic(Variable* a);
int script_set_preshader_after_clones(Variable* a);
int script_set_preshader_after_time(Variable* a);
int script_set_aftershader_lighting(Variable* a);
int script_set_aftershader_exterior(Variable* a);
int script_set_aftershader_dynamic(Variable* a);
int script_reset_preshader(Variable* a);
int script_reset_aftershader(Variable* a);
// getPreShaderLightIndex, getPreShaderShadowing, getPreShaderLightType, getPreShaderDetails():
// what the pass published for the hook that runs (light index, -666 the day light; 1 drawn with
// a shadow map; 0 the day light, 1 a light; details).
int script_get_preshader_light_index(Variable* a);
int script_get_preshader_shadowing(Variable* a);
int script_get_preshader_light_type(Variable* a);
int script_get_preshader_details(Variable* a);
// isWhileDrawingDynamicLight(), isWhileDrawingDynamicLightSecondary(), isWhileDrawingSpot(),
// isWhileDrawingSpotMap(): 1 while a point light of the scene, one carried by a secondary scene's
// object, a spot or a spot map is drawn (and in the after-hook that follows it), else 0.
int script_is_drawing_dynamic_light(Variable* a);
int script_is_drawing_dynamic_light_secondary(Variable* a);
int script_is_drawing_spot(Variable* a);
int script_is_drawing_spot_map(Variable* a);
