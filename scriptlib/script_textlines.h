// The scripts' animated text lines (list_text, scriptlib/runservices.h): a text with colour and
// scale, a resting position, key-framed movements and zooms on the scene's animation clock, drawn
// centred with the default font; the same records' bone and morph tracks, played on world and
// added objects; and the built-ins that place objects and attach free texts to them. Main thread.
#pragma once

class Variable;

// The colour and scale the next added text takes (1 at start).
extern float TMP_r, TMP_g, TMP_b, TMP_scale;

// A key code: a key that is not negative stands; -100 is 0, -101 the animation's last frame,
// -102 half of it; other negative codes leave *key as it was.
void TextKeyCode(int code, int* key);
// Line or track n drawn (or played) at the clock's current time.
void PlayTextAnim(int n, int anim);

int script_set_color(Variable* a);
int script_set_scale(Variable* a);
int script_add_text(Variable* a);
int script_set_text_state(Variable* a);
int script_set_text_pos(Variable* a);
int script_set_text_off_pos(Variable* a);
int script_set_text_off_zoom(Variable* a);
int script_set_anim_speed(Variable* a);
int script_set_zanim_speed(Variable* a);
int script_set_text_anim(Variable* a);
int script_set_text_zoom_anim(Variable* a);
int script_set_text_anim_multiple(Variable* a);
int script_set_text_zoom_anim_multiple(Variable* a);
int script_play_text_anim(Variable* a);
int script_set_anim_speed_full(Variable* a);
int script_set_object_position(Variable* a);
int script_set_object_rotation(Variable* a);
int script_set_object_added_position(Variable* a);
int script_set_object_added_rotation(Variable* a);
int script_set_object_added_position_added(Variable* a);
int script_set_object_start_position(Variable* a);
int script_set_object_added_start_position(Variable* a);
int script_set_object_text(Variable* a);
int script_set_object_added_text(Variable* a);
