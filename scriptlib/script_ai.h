// Entries of the waypoint and learning built-ins (ai/waypoints.h, ai/perceptron.h). Waypoint
// entries raise no error: -1 marks no point, no path or a refused index. Learning entries name
// their input (and target) arrays by variable name: a name that is no float array holding what
// the set's networks need raises "Parameter is not a float array." (or "Second parameter ...")
// and returns -1, or returns 0 keeping a message already pending; a set number outside 0..255 or
// a refused shape returns -1.
#pragma once

class Variable;

int script_astar_register_point(Variable* a);
int script_astar_register_point_v(Variable* a);
int script_astar_clear_points(Variable* a);
int script_astar_register_link(Variable* a);
int script_astar_clear_links(Variable* a);
int script_astar_nb_points(Variable* a);
int script_astar_nb_links(Variable* a);
int script_astar_get_point(Variable* a);
int script_astar_link_a(Variable* a);
int script_astar_link_b(Variable* a);
int script_astar_closest(Variable* a);
int script_astar_solve(Variable* a);
int script_astar_normalize(Variable* a);
int script_astar_normalize_coef(Variable* a);
int script_astar_push_bank(Variable* a);
int script_astar_pop_bank(Variable* a);

// Patterns: patternRegister binds the two vector arrays named (a name that names none leaves its
// binding as it was); the others answer -1 for refused indices, counts past 256 or past the
// registered arrays, unregistered arrays or a string without room.
int script_pattern_register(Variable* a);
int script_pattern_calculate(Variable* a);
int script_pattern_compare(Variable* a);
int script_pattern_get(Variable* a);
int script_pattern_set_affect(Variable* a);
int script_pattern_get_affect(Variable* a);
int script_pattern_has_intersections(Variable* a);
int script_pattern_setting(Variable* a);
// Writes the sample headers into the current scene's folder (str_directory_zor).
int script_pattern_save_shape(Variable* a);
int script_pattern_set_numbers(Variable* a);
int script_pattern_drawlines(Variable* a);

// Symbols: the text into the string variable named (one character per symbol), with the format
// "AZ" or the one given; -1 for a name that is no string variable or refused counts.
int script_pattern_compare_alphanum(Variable* a);
int script_pattern_compare_formatted_alphanum(Variable* a);
int script_pattern_delete_last_symbol(Variable* a);
int script_pattern_alphanum_single_start(Variable* a);
int script_pattern_alphanum_single_end(Variable* a);
int script_pattern_alphanum_proba(Variable* a);

// Strokes and circles in screen pixels (nothing drawn without a render device).
int script_draw_line_strength(Variable* a);
int script_draw_line_strength_two(Variable* a);
int script_draw_line_strength_texture(Variable* a);
int script_draw_line_strength_texture_cw(Variable* a);
int script_draw_line_strength_texture_r(Variable* a);
int script_draw_line_strength_texture_rcw(Variable* a);
int script_draw_circle(Variable* a);
int script_draw_circle_solid(Variable* a);

int script_init_mlp(Variable* a);
int script_free_mlp(Variable* a);
int script_train_mlp(Variable* a);
int script_train_mlp_multiple(Variable* a);
int script_train_mlp_single(Variable* a);
int script_fix_mlp(Variable* a);
int script_fixn_mlp(Variable* a);
int script_is_mlp(Variable* a);
int script_isn_mlp(Variable* a);
int script_isnk_mlp(Variable* a);
int script_cst_mlp(Variable* a);
// Sets read from and written to the script's open files (scriptlib/script_files.h): an empty
// handle raises "Problem accessing file."; a damaged set, or writing to a file stored inside the
// scene, returns -1 (a refused set is left empty).
int script_file_read_mlp(Variable* a);
int script_file_write_mlp(Variable* a);
