// Script object buffers: world and added objects as byte strings in string variables (to send
// or keep), rebuilt later as new objects or in place of others; int and float values at byte
// offsets of a string; a table of 1,024 shared text buffers. They act on `ActualScene`.
//
// Every offset, length, index and object number is checked against what it addresses: out of
// range gives -1 (-1.0 for floats) and touches nothing.
#pragma once

class Variable;

constexpr int BUFFER_STACK = 1024;
extern char* bufferstackptr[BUFFER_STACK];
extern int texture_offset_unpack;

void initbufferstackptr();
int bufferStoreObjectAdded(int add, const char* svar);
int bufferStoreObjectWorld(int wo, const char* svar);
// Rebuilds an object from bytes ofs .. ofs + len - 1 of the variable: appended (place -1) or in
// place of object `place` (0 to 8191). Returns its number (1 for an added object in place), 0
// when the variable is not a string, -1 when it is missing or the bytes are refused.
int bufferReadObject(const char* svar, int ofs, int len, bool world, int place);
int bufferGetInt(const char* svar, int ofs);
float bufferGetFloat(const char* svar, int ofs);
int bufferSetInt(const char* svar, int ofs, int value);
int bufferSetFloat(const char* svar, int ofs, float value);
int bufferSetObjectTextureOffset(int ofs);
int bufferSetCharPtr(int ndx, const char* svar);
int bufferGetCharPtr(int ndx, const char* svar);

int script_buffer_store_object_world(Variable* args);
int script_buffer_read_object_world(Variable* args);
int script_buffer_read_object_world_num(Variable* args);
int script_buffer_store_object_added(Variable* args);
int script_buffer_read_object_added(Variable* args);
int script_buffer_read_object_added_num(Variable* args);
int script_buffer_get_int(Variable* args);
float script_buffer_get_float(Variable* args);
int script_buffer_set_int(Variable* args);
int script_buffer_set_float(Variable* args);
int script_buffer_set_object_texture_offset(Variable* args);
int script_buffer_set_char_ptr(Variable* args);
int script_buffer_get_char_ptr(Variable* args);
