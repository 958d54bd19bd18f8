// Developer diagnostics: one-line log writers, silent hooks and the line splitter `aaa`.
// Every writer opens its file per call, writes one line and closes it, so a crash loses nothing.
#pragma once

// Not 0 until the first Logg/LL call (which truncates log.txt); likewise firsty for
// aaLogging/FCCLog.
extern unsigned char firstg;
extern unsigned char firsty;

// Tag byte stored with each line by aaa, and aaa's line list (released before aaa returns,
// only the count remains).
extern int tag_value_aaa;
extern char* array_str[8192];
extern unsigned char value_array_str[8192];
extern int n_array_str;

// Read by the writers below and set by the editor: ANIM is not 0 while the scene animation
// plays (LL writes only then); ExecutablePath is the base folder of the work folders, set to the
// user data folder at start (FCCLog's folder; empty: the current folder).
extern int ANIM;
extern char ExecutablePath[1024];

// Silent hooks: call sites keep them so tracing can be switched on in one place.
void NewLog();
void AddLog(const char* text);
void Log(const char* text);
void aaLog(const char* text);
void ccLog(const char* text);
void LoG(const char* text);
void LOGGING(const char* text);
void LOGTRI(const char* text);
void fAddLog(const char* text);

void Logg(const char* tag, const char* text);
void LL(const char* text);
void aaLogging(const char* text);
void ZOB(const char* text);
void FCCLog(const char* text);

void aaa(const char* format, ...);
