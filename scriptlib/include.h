// The include-file service of the script readers.
#pragma once

// Fills buffer (PROGRAM_INCLUDE_BUFFER bytes) with CR LF, the whole text of the include file
// `name` and a zero; every '$' outside quoted text becomes '"' and a line feed alone CR LF. The
// file is read from the current folder (path separators normalised) and never from outside it: an
// absolute name or one with a ".." part is refused (IncludeNameAllowed). False when it is refused,
// cannot be read or does not fit.
bool methodGetDataInclude(const char* name, char* buffer);
