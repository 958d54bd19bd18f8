// The scripts' probes and environment maps: the probe cross `probic` made and freed, the view of
// each face, rendered secondary surfaces copied into its tiles, the latitude-longitude map read
// into a script buffer, surfaces read back, the editor's one-call probe and reflection textures
// and realtime probes, the four-map probe surface, the mirrored-pass question and the packing of
// floats into colour bytes; and the one fog layer a script draws. Main thread.
#pragma once

class Variable;

int script_init_probe(Variable* a);
int script_free_probe(Variable* a);
float script_set_view_with_probe(Variable* a);
// 0 for a surface outside 50038 to 50061, a tile outside the 3 x 4 grid, no cross or a surface
// of another size than the tiles.
int script_set_data_secondary_to_probe(Variable* a);
// 0 without a cross, for a size below 2 or a buffer smaller than the map.
int script_create_envmap_from_probe(Variable* a);
int script_create_envmap_from_probe_flip(Variable* a);
int script_get_data_secondary(Variable* a);
int script_modify_texture_with_probe(Variable* a);
int script_create_texture_with_probe(Variable* a);
int script_modify_texture_with_probe_owner(Variable* a);
int script_create_texture_with_probe_owner(Variable* a);
int script_modify_texture_with_reflection(Variable* a);
int script_create_texture_with_reflection(Variable* a);
int script_modify_texture_with_reflection_owner(Variable* a);
int script_create_texture_with_reflection_owner(Variable* a);
int script_realtime_secondary_probe(Variable* a);
int script_realtime_secondary_probe_owner(Variable* a);
int script_realtime_secondary_tetra_probe(Variable* a);
int script_realtime_secondary_tetra_probe_owner(Variable* a);
int script_activate_fourty_probe(Variable* a);
int script_is_reflection(Variable* a);
float script_rgb_to_value(Variable* a);
float script_rgb_to_value16(Variable* a);
int script_value_to_rgb(Variable* a);
int script_value16_to_rgb(Variable* a);
int script_render_brouillard(Variable* a);
