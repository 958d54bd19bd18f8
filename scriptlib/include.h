// The include-file service of the script readers.
#pragma once

// Fills buffer (PROGRAM_INCLUDE_BUFFER bytes) with CR LF, the whole text of the include file
// `name` and a zero; every '$' outside quoted text becomes '"' and a line feed alone CR LF. The
// file is the edited scene's inside file of that name, else the file of the current folder
// (current_path, path separators normalised), opened through the file built-ins' guard
// (ScriptOpen, scene/scriptpaths.h: a regular file inside the folders a script may read, by its
// real path); never one outside them: an absolute name or one with a ".." part is refused
// (IncludeNameAllowed), and so is a link or a linked folder that leads out, a pipe or a device.
// False when it is refused, cannot be read or does not fit (the reader then records "Error
// include file").
bool methodGetDataInclude(const char* name, char* buffer);
// The dollar rule in place: a '$' outside double and single quotes becomes '"' (a quote after a
// backslash opens or closes nothing); the text's length.
int formatdollar(char* text);
