// Loading a scene file into the current editor tab (LOAD_ZOR), in replace mode (the file's scene
// takes the edited one's place) or in add mode (the scene's ImportMode: the file's objects are
// appended, moved to the selected object and selected), with the small functions around it: the
// thumbnail of the file opened last, the mini-play stop, the timed-command pair, the secondary
// scenes freed, the current tab saved and the scene's embedded files refreshed from disk.
//
// The load is all or nothing: the file is read and checked whole before anything changes; a file
// that cannot be read or is damaged shows the reader's reason ("Error file ...") and leaves the
// scene, the tab and the editor as they were (LoadZORFailed then holds the reason). Main thread.
#pragma once

#include "image/image.h"

#include <string>

extern char NameOfZOR[1024], PreviousNameOfZOR[1024];
// 1 after every load.
extern int ZOR_LOADED_ACT;
// The thumbnail of the scene file opened last (16 x 16 transparent black when it has none).
extern IMAGE_DATAS imthumb_zor;
// Seconds of the monotonic clock at the start and end of a timed command.
extern double STP_starttime, STP_endtime;
// The viewer's two pad switches a scene's comment asks for ("SPLITPAD", "SPECIALPAD").
extern int SPLITVIEWPAD, SPECIALPAD;
// Why the last LOAD_ZOR loaded nothing (empty after a load).
extern std::string LoadZORFailed;
// 1 (the window): the textures are decoded by workers after the load, each slot showing its
// average colour until then; 0 (headless runs, whose frames must show the scene as it is): during
// the load.
extern int LOAD_ZOR_DEFERRED_TEXTURES;

void LOAD_ZOR(const char* path);
// The scene reader's progress while LOAD_ZOR reads a file: text as the bar's caption, the bar at
// 0.7 x fraction.
void fnct_progress_loadzor(const char* text, float fraction);
// The open action (41) posted with path and the frame's posted work run, as the load dialog
// does; false with LoadZORFailed when nothing was loaded.
bool LoadSceneAction(const char* path);
// Reads the header and thumbnail of a scene file; the PNG bytes also go to "thumb_temp.png" in
// the user data folder. A file without thumbnail, a short header or a thumbnail length past the
// file's end gives the placeholder and writes nothing.
void GetThumbNailZOR(const char* path);
void StopMiniPlay();
void StartTimeProcess();
// "LABEL in 1.2345s" into the status text.
void EndTimeProcess(const char* label);
// Every secondary scene freed and the scene's list of them emptied.
void CleanSecondariesFromMain();
// From tab 0's saved table, the secondary scenes opened from path (only when the current tab is
// another).
void CleanCacheSecondaries(const char* path);
void UpdateSceneFilesBar();
// The scene's embedded files linked to a disk file read again when the file changed.
void UpdateZORFiles();
