// The scripts' detail-texture streaming on ActualScene: the streamable slots (status bit 0) of
// the added objects' faces are raised to their full-size images near a point and lowered to their
// 512 x 512 copies away from it. A slot whose full-size pixels are not in memory is decoded from
// its compressed copy on a worker thread of its own; the worker only decodes, into its job, and
// announces the end by an atomic flag. The main thread hands the pixels to the slot and moves the
// slot's state from -1 (decoding) to 1 (waiting for its upload) at the next built-in of the
// family, and the poll uploads them. One worker per half of a slot at a time: a raise is asked
// only in state 0 and sets -1 first. FREE_IMAGES joins the workers (ScriptDetailsJoin). The
// states are the scene's TextureDetailState (textures) and BumpDetailState (bump maps); each added
// object keeps its own list (DetailTextureList, DetailTextureCount).
#pragma once

class ZOR;
class Variable;

// Raises (state 1) or lowers (any other) the streamable slots of added object n; 1 when it did or
// started anything. The object's list is built first when it is not yet.
int ObjectDynamicallyTexturesDetails(ZOR* scene, int n, int state);
// Raises or lowers slot's texture (texture true) and bump map (bump true); see the built-ins.
int TextureDynamicallyTexturesDetails(ZOR* scene, int slot, int state, bool texture, bool bump);
// Waits for every decode still running and hands them over (also the run's end, FREE_IMAGES).
void ScriptDetailsJoin();
// The decodes started and not yet handed to their slots.
int ScriptDetailsPending();

int script_reset_added_textures_details(Variable* a);
int script_poll_added_textures_details(Variable* a);
int script_set_added_textures_details(Variable* a);
int script_set_textures_details(Variable* a);
int script_set_texture_bump_details(Variable* a);
int script_get_texture_details(Variable* a);
int script_get_bump_details(Variable* a);
int script_process_added_textures_details(Variable* a);
int script_process_clones_textures_details(Variable* a);
