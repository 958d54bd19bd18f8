// The attribute text of an object: a free text, lines separated by line feeds, owned by the object
// (CObject3D::KeyNames, malloc). For added objects it is a keyword language that FSM_Execute
// interprets (two object lights, drawing and collision switches, impostor base, LOD distance,
// scale, and the virtual object that shows an object of another scene file); for every object it
// is also a store of named numbers (GetField*, SetField*).
//
// Keywords match case-sensitively anywhere in a line. The number after a keyword is read from the
// first decimal digit that follows it on the line, so a sign or a leading point is not seen: a
// stored "-2" reads as 2 and ".5" as 5. Stored texts rely on this, so it stays. Lines are read with
// str_parse_rl: a line longer than 256 characters ends the text for the reader.
#pragma once

#include <cstddef>
#include <string>

class ZOR;
class CObject3D;

constexpr int ATTRIBUTE_TEXT_MAX = 8192;   // bytes SetFieldf/SetFieldi rebuild a text into
constexpr int ATTRIBUTE_SCENE_NAME = 1024; // room of a secondary-scene name, NUL included
constexpr int ATTRIBUTE_NAME = 256;        // room of a referent or shader name, NUL included
constexpr size_t ATTRIBUTE_LINE_MAX = 256; // characters of the longest line the readers take

// Editor step run for the object at the start of each interpretation (its texture compression
// processing); null until the editor sets it.
extern void (*ProcessCompressTextures)(int added);

// Every non-empty line kept, each followed by one line feed; the result (malloc) replaces text
// (freed) only when it is shorter, else text is returned as it was. Null or empty: null.
char* ConvertAnimString(char* text);
// Interprets added object i's text into its fields and creates, rescales or deletes its virtual
// object. flags is ignored.
void FSM_Execute(ZOR* scene, int i, int flags);
// True when a line of added object i's text contains key.
bool FSM_Cmp(ZOR* scene, int i, const char* key);
// The number after key on the first line holding it; 0 when no line does, when no digit follows
// or when the object has no text. The object keeps its normalised text.
float GetFieldf(CObject3D* obj, const char* key);
int GetFieldi(CObject3D* obj, const char* key);
// The same readers on a text of its own (null: no field): the number after key on the first line
// holding it, and the text between that line's first two double quotes (\n becomes a carriage
// return and a line feed, \t a tab; \" and \' keep their backslash and end nothing); GetFields
// is false, value unchanged, when no line holds key or that line has no complete quoted text.
float GetFieldf(const char* text, const char* key);
int GetFieldi(const char* text, const char* key);
bool GetFields(const char* text, const char* key, std::string* value);
// Every line of text holding key becomes replacement (a line of its own, "key value\n"), every
// other line gets its line feed; a line longer than ATTRIBUTE_LINE_MAX and the text after it stay
// as they stand. False, text unchanged, when the result would not fit in max bytes with its
// terminator.
bool SetFieldText(std::string* text, const char* key, const std::string& replacement, size_t max);
// Every line holding key becomes "key value" ("%s %3.3f" / "%s %d"); a key no line holds is not
// added. A rebuilt text that would not fit in ATTRIBUTE_TEXT_MAX bytes leaves the text unchanged.
void SetFieldf(CObject3D* obj, const char* key, float v);
void SetFieldi(CObject3D* obj, const char* key, int v);
// Index just after the first occurrence of key in text; -1 when absent or text is shorter.
int str_icmp_match(const char* text, const char* key);
// "%f" / "%d" from the first decimal digit of text; the sscanf result (0 when there is no digit).
int str_get_float(const char* text, float* v);
int str_get_int(const char* text, int* v);
