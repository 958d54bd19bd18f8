// The environment image round the scene: texture 1100 the image as it is (reflections), texture
// 1101 its glow copy, in which only bright areas stay bright (each channel v becomes v^3 >> 16:
// 255 gives 253, 128 gives 32; alpha 255), both in texture group "ENVIRO"; the raytracer's
// `probe` (softrender/raytrace.h) shows one of them. At start-up the built-in environment (a
// 2,048 x 2,048 JPEG 2000 picture, editor/images/environment.jp2, drawn by
// scripts/draw-builtin-images) decodes on a thread of its own; the frame uploads it once it is
// ready (ENVHandOver). The decoded pixels are kept in the user's cache folder
// (core/usercache.h) as a record the next start reads instead of decoding when every field
// (version, the file's length and hash, the size, the pixels' hash) matches. A script's load-environment built-in replaces it from a file or from
// bytes, then recreates the two textures itself.
//
// The start-up's glow copy is made at its first read (the probe's first ray, texture 1101's first
// bind), once: a run that renders nothing and never draws the sky never makes it.
//
// Threads: the decode thread writes ptr_enviro, then stores 1 into
// env_jp2_active (editor/globals.h) with release ordering; the main thread reads them only after
// loading 1 with acquire ordering. `probe`, which the raytracer reads at any time, is left to the
// main thread's hand-over. The thread is joined by the next start of a load and by the editor's
// end (ENVJoin).
#pragma once

#include "image/image.h"  // ENVGlowCopy

// The built-in environment file.
extern const unsigned char FILE_env_jp2[];
extern const int SIZE_env_jp2;

// The start-up's environment image (RGBA), owned here: a later load leaves the old block to
// whoever holds it (the textures are made from it once), the editor's end frees the last.
// A start-up image read from the cache record is that record mapped in place: FreeCachedPicture
// (core/usercache.h), never free, releases a start-up image.
extern char* ptr_enviro;

// Both loaders first wait for the start-up's decode, which writes the same globals.
// Reads the image file path; on success *image gets its pixels, *glow a new glow copy and probe
// the image itself (1). A file that does not read or decode keeps everything as it was and logs
// why (0). The ints are not read (callers pass 1024 and 128).
int ENVLoadTexture(int, const char* path, int, char** image, char** glow);
// The same for an image held in memory (size bytes at data), decoded by the upper-cased
// extension of name: "JP2" or "J2K" (JPEG 2000, alpha 255 for three components) or "PNG"
// (alpha 255). Another extension or undecodable bytes: 0, nothing changed, the reason logged.
int ENVLoadTextureMem(int, const char* name, int, char** image, char** glow, const char* data, int size);
// Starts the decode of the built-in environment on its thread (joining one started before):
// env_jp2_active 0 now, 1 once *image is set. Returns at once. With ENVWaitForDecode
// set, the decode is left to the first ENVJoin (the first hand-over's wait), on the caller's
// thread, so that a run that draws no frame (a macro run) does not decode at all.
void ENVLoadTexture2(int, int, char** image);
// Headless runs (shots, macro runs, script plays) set it before the start-up's ENVLoadTexture2:
// the first hand-over waits for the decode, so that every frame they draw shows the environment
// whatever the thread's pace.
extern bool ENVWaitForDecode;
// The frame's hand-over: when env_jp2_active is 1, probe shows the decoded image's glow copy
// (its maker's: the copy is made at the first ray that reads it), textures
// 1100 and 1101 are placed at the decoded image's size, made from the image and the glow copy
// when a draw first binds them (never when a new decode or the end comes first), and the flag
// becomes 2 (when a script's load came in between, it alone becomes 2); otherwise nothing.
void ENVHandOver();
// A script's environment (loadEnvironment, restoreEnvironment through scriptlib/editorhooks.h):
// the start-up's hand-over done first (its textures cannot replace the script's afterwards), then
// the file at path (data null) or the size bytes at data named name decoded as the loaders above
// do, and textures 1100 and 1101 made from it at its own size in group "ENVIRO", the probe showing
// it; the blocks are kept until the next script load, the restore or the end. false when it does
// not decode: nothing changed. The restore makes both textures again from the start-up's
// environment, the probe showing its glow copy as after the hand-over.
bool ENVScriptLoad(const char* path, const char* name, const char* data, int size);
void ENVScriptRestore();
// Waits for the decode thread, if one was started; runs a decode left for it (ENVWaitForDecode).
void ENVJoin();
// The end of the environment: the thread joined (a decode not started yet is dropped),
// ptr_enviro and the glow copy freed, probe emptied (the editor's kill function, and the
// program's end whether or not the editor started).
void ENVRelease();
// Copies a w x h block of RGBA pixels from src at (sx, sy) into dst at (dx, dy), rows dstWidth
// and srcWidth pixels long: mode 1 mirrors it across, flip 1 upside down (both: turned by 180
// degrees). The unnamed ints (the heights) are not read.
void ENVPatch(char* dst, int dx, int dy, const char* src, int sx, int sy, int w, int h, int dstWidth, int,
              int srcWidth, int, int mode, int flip);
