// Small system services of the scene scripts: the fixed random table and the time-seeded
// generator, the clipboard, the noise texture table, the flood fills of character grids, the
// program resets, the inverse trigonometry, the animation clock and the frame timer, the logs and
// the play-view toggles. Each entry takes the call's argument records and returns the call's value;
// a failure is a pending run-time error (script/runtime_error.h). Main thread (the script's),
// except the table reads, whose position is one atomic.
#pragma once

#include <cstdint>

class Variable;

// The fixed random table (core/random.h), read one value a call; ranges of 32,768 and more take
// two values (v + 32768 w).
int script_rand(Variable* a);        // rand(range): 0 .. range - 1; range 0: 0, nothing read
int script_randsign(Variable* a);    // randsign(range): -range .. range - 1; 0 and INT_MIN: 0
float script_floatrand(Variable* a);       // v / 32767
float script_floatrand2(Variable* a);      // v / 32767 * sc
float script_floatrand3(Variable* a);      // 2 v / 32767 * sc - sc
int script_getrandom(Variable* a);   // the C library's generator, seeded once with the time

// The clipboard: bufferclip (32,768 bytes, longer texts cut) handed whole to SetClip after every
// change; in line mode a text is written as a line of a string literal ("\t\"%s\\n\"\n").
constexpr int CLIPBOARD_BYTES = 32768;
extern char bufferclip[CLIPBOARD_BYTES];
extern int clipboardln;
int script_setclip(Variable* a);           // setClipBoard(var name)
int script_toggleclip(Variable* a);        // toggleClipBoardln(onoff)
int script_setstringclip(Variable* a);     // setStringClipBoard(s)
int script_addstringclip(Variable* a);     // addStringClipBoard(s)
int script_addstringclipln(Variable* a);   // addStringClipBoardln(s)

// The noise texture table (modelling/randomtexture.h): texel coordinates wrap at 256.
int script_texture_rand(Variable* a);              // randomTextureUpdate: texture 999 from the table
int script_reset_rand(Variable* a);                // randomReset
int script_shake_rand(Variable* a);                // randomShake(N)
int script_get_prime_rand_texture1(Variable* a);   // randomTexture1(x, y): byte 0
int script_get_prime_rand_texture2(Variable* a);   // randomTexture2(x, y): byte 1
int script_ofs_rand(Variable* a);                  // randomOffset: pos_RAND
int script_raz_rand(Variable* a);                  // randomRAZ: pos_RAND = 0
int script_get_recentmodible(Variable* a);         // isRecentPlatform: 1
// Non-zero (1 at start, and after a scene is loaded): the quad built-ins set their render states
// around each quad; 0: the script sets them and draws the batch itself. Kept by each scene tab.
extern int MACHINE_STATE;
extern int VALUE_MEMORY_RECENT_ANDROID;

// Flood fills of a w x h grid held in a string: the region of the start cell's character, four or
// eight neighbours, recoloured in place or made the grid's mask; the region's size. A start cell
// outside the grid, or a grid larger than the string's storage: 0, nothing written.
int BFS(char* grid, int w, int h, int x, int y, char c, int mask, int diagonal);
int script_bfs1(Variable* a);    // strFill
int script_bfs2(Variable* a);    // strMask
int script_bfs1b(Variable* a);   // strFillDiag
int script_bfs2b(Variable* a);   // strMaskDiag

// The running program's variables; maths; the clocks.
int script_reinit(Variable* a);             // ResetProgram
int script_cleanup_funcs(Variable* a);      // cleanAllFuncs
int script_cleanup_mainfuncs(Variable* a);  // cleanMainFuncs
int script_cleanup_var(Variable* a);        // cleanVariable(name)
float script_acos(Variable* a);
float script_asin(Variable* a);
float script_atan(Variable* a);
float script_atan2(Variable* a);            // atan2f(x, y)
int script_setanimdt(Variable* a);          // setDT(value): ANIM_DT
float script_getanimdt(Variable* a);        // getDT
int script_timeinit(Variable* a);           // resetTimer: TimeInit, LEVELEDIT_TIME_DT = 1
int script_reset_timer(Variable* a);        // resetTIMEDT: the same restart of the frame timer
int script_toggle_restart(Variable* a);     // restartEnable(toggle)
extern int RESTART_ENABLE;

// Logs and the play-view toggles.
int script_logstr(Variable* a);    // LOG: nothing
int script_logstri(Variable* a);   // LOGi: nothing
int script_logstrf(Variable* a);   // LOGf: nothing
int script_fn_log(Variable* a);    // logs(text): a render-log line while LOGING is on
int script_fn_logi(Variable* a);   // logi(n): "(%d)"
int script_fn_logi8(Variable* a);  // logi8(8 values): "|xo......|"
int script_param_state(Variable* a);     // setParam(n, state)
int script_set_depth_env(Variable* a);   // setDepthEnv(n): NITER_ENVPHYSIC

// Progress, render states and the lights kept with objects.
int script_progress(Variable* a);              // DrawProgress: the bar (SetValueProgressBar) follows the function
int script_progress_custom(Variable* a);       // DrawCustomProgress(name): that function draws it
int script_set_matrix_world_id(Variable* a);   // setMatrixWorldId
int script_set_shaders_reset(Variable* a);     // setNewAssociation(n): -1 outside 0 to 63
int script_set_textureoff(Variable* a);        // setTextureOff
int script_set_texture(Variable* a);           // setTexture(stage, nt): 50038 to 50058 the secondary surfaces
int script_get_light_world(Variable* a);       // getLightWorld(wo, n): -1 outside
int script_get_light_added(Variable* a);       // getLightAdded(add, n): -666 in no world object
int script_set_matrix_view(Variable* a);       // setCameraTargetView: MVIEW as the view matrix
int script_set_texture_filter(Variable* a);    // setTextureFilter(onoff): linear or nearest, bound texture

// Display switches: TIME_MACHINE, the shadow switch of an object (its first carried light's
// Shadows), the scene's self-shadowed-clones switch. An object number outside its table reports
// the number fault and changes nothing; each returns 0.
int script_set_time_machine(Variable* a);      // setTimeMachine(onoff)
int script_set_added_shadow(Variable* a);      // setAddedShadow(add, on)
int script_set_world_shadowed(Variable* a);    // setWorldShadowed(wo, on)
int script_set_self_shadows(Variable* a);      // setSelfShadowedClones(on)

// getGFLOPS: the drawing throughput, 8091 / the milliseconds of 1,504 draws of 16 quads over
// secondary surface 0 with two heavy pixel effects, the best of four passes (0 when a pass takes
// longer; a pass stops drawing once it has, and the passes after it are left out). Leaves depth
// testing off, blending on and the window surface selected. Between the frame's begin and end.
int script_get_gflops(Variable* a);
extern const char* const shader_hll_quad_for_gflops;
extern const char* const shader_hll_quad_for_gflops2;
extern float progress_value;
