/*
 * Connects the script's media built-ins to the functions that carry them out: video, GIF, Ogg,
 * sound, music and the beat follower. Each wrapper takes the script's arguments as an array of
 * Variable, picks the field that fits each parameter by position, and returns the callee's result
 * unchanged. No state is kept here. The array must hold at least as many elements as the wrapper
 * indexes, and a wrapper without arguments never touches the pointer.
 */
#include "media/script_media.h"

#include "core/vector.h"
#include "media/decompose.h"
#include "media/giftexture.h"
#include "media/sound3d.h"
#include "media/movie.h"
#include "media/music.h"
#include "media/soundbank.h"
#include "media/videotexture.h"
#include "script/variable.h"

namespace {

// A text argument; an unset string variable reads as the empty text.
const char* text(const Variable& v) { return v.text ? v.text : ""; }

// A pixel argument (x, y); an unset one reads as (0, 0).
CVector2 pixel(const Variable& v) {
    CVector2 p;
    // A non-null floatData must hold at least two floats, as only the pointer is tested.
    p.Init(v.floatData ? v.floatData[0] : 0.0f, v.floatData ? v.floatData[1] : 0.0f);
    return p;
}

}  // namespace

// Both thresholds are read as integers, in the order val1, val2 that goldSynchroParams declares.
int script_gold_synchro_params(Variable* args) {
    return goldSynchroParams(args[0].intValue, args[1].intValue);
}
int script_gold_synchro(Variable*) { return goldSynchro(); }
int script_gold_synchro_cord1(Variable*) { return goldSynchroCord1(); }
int script_gold_synchro_cord2(Variable*) { return goldSynchroCord2(); }
int script_gold_synchro_cord3(Variable*) { return goldSynchroCord3(); }
int script_gold_synchro_cord4(Variable*) { return goldSynchroCord4(); }
int script_gold_synchro_cord5(Variable*) { return goldSynchroCord5(); }
int script_gold_synchro_beat(Variable*) { return goldSynchroBeat(); }
int script_gold_synchro_beat_time(Variable*) { return goldSynchroBeatTime(); }
// Returns float, unlike the other wrappers here; an int result would cut off the oscillator's
// fraction.
float script_gold_synchro_osc(Variable*) { return goldSynchroOsc(); }
int script_get_track_pattern(Variable*) { return getTrackPattern(); }
int script_get_track_row(Variable*) { return getTrackRow(); }
// The number is handed on as it stands, with no range check at this level.
int script_free_video(Variable* args) { return freeVideo(args[0].intValue); }
int script_free_all_videos(Variable*) { return freeAllVideos(); }
// text() hands over the variable's own buffer, not a copy, and turns a null into "", so loadVideo
// gets a valid pointer either way.
int script_load_video(Variable* args) { return loadVideo(args[0].intValue, text(args[1])); }
int script_frame_video(Variable* args) {
    return frameVideo(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_frame_video_direct(Variable* args) {
    return frameVideoDirect(args[0].intValue, args[1].intValue, args[2].intValue);
}
// The third argument comes from floatValue, where script_frame_video_direct takes intValue. The
// script's declared parameter types have to agree with the field read here.
int script_frame_video_direct_interpolate(Variable* args) {
    return frameVideoDirectInterpolate(args[0].intValue, args[1].intValue, args[2].floatValue);
}
int script_frame_video_direct_interpolate8x16y(Variable* args) {
    return frameVideoDirectInterpolate8x16y(args[0].intValue, args[1].intValue, args[2].floatValue);
}
int script_nb_frames_video(Variable* args) { return nbFramesVideo(args[0].intValue); }
int script_frame_video_mip_map(Variable* args) { return frameVideoMipMap(args[0].intValue); }
int script_frame_video_precalc(Variable* args) {
    return frameVideoPrecalc(args[0].intValue, args[1].intValue);
}
int script_frame_clear(Variable* args) { return frameClear(args[0].intValue); }
// Seven arguments: three integers at 0 to 2, then four pixels at 3 to 6. An unset pixel becomes
// (0, 0) on its own, without affecting the other three.
int script_frame_video_map(Variable* args) {
    return frameVideoMap(args[0].intValue, args[1].intValue, args[2].intValue, pixel(args[3]),
                         pixel(args[4]), pixel(args[5]), pixel(args[6]));
}
// Same argument layout as script_frame_video_map; just the function called differs, so a change to
// one layout usually concerns both.
int script_frame_video_map_floats(Variable* args) {
    return frameVideoMapFloats(args[0].intValue, args[1].intValue, args[2].intValue, pixel(args[3]),
                               pixel(args[4]), pixel(args[5]), pixel(args[6]));
}
int script_quad_merge8x16y(Variable* args) {
    return quadMerge8x16y(args[0].intValue, args[1].intValue, args[2].floatValue);
}
int script_free_gif(Variable* args) { return freeGIF(args[0].intValue); }
int script_free_all_gi_fs(Variable*) { return freeAllGIFs(); }
int script_load_gif(Variable* args) { return loadGIF(args[0].intValue, text(args[1])); }
int script_frame_gif(Variable* args) {
    return frameGIF(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_frame_alpha_dark_gif(Variable* args) {
    return frameAlphaDarkGIF(args[0].intValue, args[1].intValue, args[2].intValue);
}
// Takes the three integers of script_frame_gif plus a float at index 3.
int script_frame_gif_alpha(Variable* args) {
    return frameGIFAlpha(args[0].intValue, args[1].intValue, args[2].intValue, args[3].floatValue);
}
int script_frame_gif_bump(Variable* args) {
    return frameGIFBump(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_numframe_gif(Variable* args) { return numframeGIF(args[0].intValue, args[1].floatValue); }
// Eight arguments: the layout of the video version with one more integer at index 7, after the
// four pixels.
int script_frame_gif_map(Variable* args) {
    return frameGIFMap(args[0].intValue, args[1].intValue, args[2].intValue, pixel(args[3]),
                       pixel(args[4]), pixel(args[5]), pixel(args[6]), args[7].intValue);
}
int script_frame_gif_map_floats(Variable* args) {
    return frameGIFMapFloats(args[0].intValue, args[1].intValue, args[2].intValue, pixel(args[3]),
                             pixel(args[4]), pixel(args[5]), pixel(args[6]), args[7].intValue);
}
// The file name is at index 0 here, not at 1 as in the other loaders, because there is a single
// background stream and so no number to choose. The integer follows at index 1.
int script_load_ogg(Variable* args) { return loadOGG(text(args[0]), args[1].intValue); }
int script_stop_ogg(Variable*) { return stopOGG(); }
int script_volume_ogg(Variable* args) { return volumeOGG(args[0].floatValue); }
int script_load_sound(Variable* args) { return loadSound(args[0].intValue, text(args[1])); }
int script_free_sound(Variable* args) { return freeSound(args[0].intValue); }
int script_free_all_sounds(Variable*) { return freeAllSounds(); }
int script_play_sound(Variable* args) { return playSound(args[0].intValue, args[1].intValue); }
int script_is_playing_sound(Variable* args) { return isPlayingSound(args[0].intValue); }
int script_stop_sound(Variable* args) { return stopSound(args[0].intValue); }
// The sound number is an integer and the level a float, so the two arguments are read from
// different fields; script_set_pan_sound does the same.
int script_set_volume_sound(Variable* args) { return setVolumeSound(args[0].intValue, args[1].floatValue); }
int script_set_pan_sound(Variable* args) { return setPanSound(args[0].intValue, args[1].floatValue); }
int script_init_sound(Variable*) { return initSound(); }
int script_kill_sound(Variable*) { return killSound(); }
int script_init_music_player(Variable*) { return initMusicPlayer(); }
int script_kill_music_player(Variable*) { return killMusicPlayer(); }
int script_load_music(Variable* args) { return loadMusic(args[0].intValue, text(args[1])); }
int script_play_music(Variable* args) { return playMusic(args[0].intValue); }
int script_set_music_volume(Variable* args) { return setMusicVolume(args[0].floatValue); }
// The order is number, file name, pattern, seconds. The last two are both integers, so swapping
// them would still compile and render the wrong part of the song.
int script_create_sample_music(Variable* args) {
    return createSampleMusic(args[0].intValue, text(args[1]), args[2].intValue, args[3].intValue);
}
int script_create_sample_music_interval(Variable* args) {
    return createSampleMusicInterval(args[0].intValue, text(args[1]), args[2].intValue, args[3].intValue);
}
int script_create_sound(Variable* args) {
    return createSound(args[0].intValue, text(args[1]), args[2].intValue);
}
// The position is one argument with three floats, copied into a CVector before the call. An unset
// vector places the sound at (0, 0, 0); a set one must hold all three components, since only the
// pointer is tested.
int script_set3d_sound(Variable* args) {
    const float* v = args[1].floatData;
    CVector pos;
    pos.Init(v ? v[0] : 0.0f, v ? v[1] : 0.0f, v ? v[2] : 0.0f);
    return set3DSound(args[0].intValue, pos, args[2].floatValue);
}
int script_load_wav_memory(Variable* args) {
    return loadWavMemory(args[0].intValue, text(args[1]), args[2].intValue);
}
int script_free_wav_memory(Variable* args) { return freeWavMemory(args[0].intValue); }
// Both arguments are floats and there is no sound number, whereas the interval version below takes
// four integers.
int script_set_silence_plages(Variable* args) { return setSilencePlages(args[0].floatValue, args[1].floatValue); }
int script_set_silence_plages_interval(Variable* args) {
    return setSilencePlagesInterval(args[0].intValue, args[1].intValue, args[2].intValue, args[3].intValue);
}
int script_get_num_plages(Variable* args) { return getNumPlages(args[0].intValue); }
// The text comes last, at index 3, after three integers; script_compose_sound_factor keeps this
// order and adds a float at index 4.
int script_compose_sound(Variable* args) {
    return composeSound(args[0].intValue, args[1].intValue, args[2].intValue, text(args[3]));
}
int script_compose_sound_factor(Variable* args) {
    return composeSoundFactor(args[0].intValue, args[1].intValue, args[2].intValue, text(args[3]), args[4].floatValue);
}
int script_get_music_number_samples(Variable*) { return getMusicNumberSamples(); }
// The buffer is passed directly instead of through text(), because getMusicSampleString writes
// into it and the "" that text() substitutes is a constant that must not be written.
// args[1].length goes along as the capacity; a full name takes 23 bytes, 22 characters and the
// terminating zero.
int script_get_music_sample_string(Variable* args) {
    return getMusicSampleString(args[0].intValue, args[1].text, args[1].length);
}
int script_get_music_pattern(Variable*) { return getMusicPattern(); }
int script_get_music_row(Variable*) { return getMusicRow(); }
int script_get_music_voices(Variable*) { return getMusicVoices(); }
// The order is voice, pattern, row, shared by the six cell readers here. All three are integers,
// so the compiler would not notice a swap: arguments 2, 5, 10 mean voice 2, pattern 5, row 10.
int script_get_music_sample_at(Variable* args) {
    return getMusicSampleAt(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_get_music_note_at(Variable* args) {
    return getMusicNoteAt(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_get_music_note_period_at(Variable* args) {
    return getMusicNotePeriodAt(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_get_music_effect_at(Variable* args) {
    return getMusicEffectAt(args[0].intValue, args[1].intValue, args[2].intValue);
}
int script_get_music_effect_param_at(Variable* args) {
    return getMusicEffectParamAt(args[0].intValue, args[1].intValue, args[2].intValue);
}
// Reads the volume of the same cell that the note, sample, period and effect wrappers address with
// these three arguments.
int script_get_music_volum_at(Variable* args) {
    return getMusicVolumAt(args[0].intValue, args[1].intValue, args[2].intValue);
}
