// Text reports of the edited scene: the scene report (each scene's world and added objects with
// their textures, the texture slots with their sizes and an estimate of texture memory) and the
// include report (the files the scripts quote that exist beside the scene; in release mode also
// copied, with the scene as "gameprod.zor" and the secondary scene files, into the folder
// "Release" beside the scene). Secondary scenes are taken from SCENES as the last run left them.
//
// Quoted names come from scripts, which are not trusted: a name with a ".." part or an absolute
// path is listed but never copied, a name longer than 255 characters is skipped, sub-folders of
// "Release" are made as names need them, and every copy goes through a temporary file renamed
// over its destination. Main thread.
#pragma once

#include "core/list.h"

#include <cstdio>
#include <string>
#include <vector>

class CObject3D;
class ZOR;

// One quoted file: kind -1 to -4 for script slots 0 to 3 of the edited scene, else the
// secondary-scene slot; the name as written.
struct namefileinside {
    int kind = 0;
    char name[256] = "";
};

// The shared text that the padding, strsizexy, strsized and tabs write (valid until the next
// call of any of them).
extern char stmpsize[1024];

// Bytes of a full mipmap chain of w x h RGBA pixels (sides halved by integer division until both
// are 1 or less); 0 for sides of 0 or less.
double mip(int w, int h);
// "ONE/CHAIN": the one-level size and the chain, "%3.1fMo" above 1,000,000 bytes, else "%3.1fKo".
const char* strsizexy(int w, int h);
// "%3.2fGo" above 10^9 bytes, "%3.2fMo" above 10^6, else "%3.2fKo" (powers of 1024).
const char* strsized(double bytes);
// 4 x n - length(s) spaces (empty when none).
const char* tabs(int unused, int n, const char* s);
// The text after the last '/' or '\' of path (the first character never counts as one), or path.
const char* getstrfilename(const char* path);
// The distinct texture numbers 0 to 447 of the object's faces.
int NumberOfTextures(CObject3D* obj);

// The whole file src into dst through a temporary file beside dst renamed over it; false with
// the reason in why (dst untouched).
bool cpyfile(const char* src, const char* dst, std::string* why = nullptr);
// Every quoted name of text (at least 2 and at most 255 characters) that names a file readable
// under current_path, appended with kind; how many were appended.
int FilesAllFromScript(const char* text, CList<namefileinside>& list, int kind);

// One scene's block.
void LogScene(FILE* f, ZOR* scene, const char* name);
// The scene report into "%s.txt" of ZOR_FILENAME (path when none): the edited scene, then every
// secondary scene with a scene object in slot order. False when the report cannot be written.
bool LogScene(const char* path);

// What the last include report did: the report's path, the files copied, the names listed but
// not copied with why ("'NAME' leads outside Release", "'NAME' passes through a link": a copy
// never reads through a link in the scene's folder nor writes through one in Release), the
// failures (a report or copy that could not be written, a Release that is a link).
struct IncludeReport {
    std::string path;
    int copied = 0;
    std::vector<std::string> refused;
    std::vector<std::string> failures;
};
extern IncludeReport LastIncludeReport;
// The path of the last scene report and, when it failed, why.
extern std::string LastSceneReport, LastSceneReportError;

// The include report into "%s.files.txt" of ZOR_FILENAME (path when none); release non-zero also
// copies into "Release". False when the report or any copy failed (LastIncludeReport says which).
bool LogSceneIncludes(const char* path, int release);

// The debugging dump "objects_log.txt" in the working folder: for each world object its vertices
// and faces, and those of its world part when the scene keeps one. False when it cannot be
// written (an older dump is then left as it was).
bool LogObjects();
