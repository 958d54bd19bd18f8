// The include-file service of the script readers.
#pragma once

// Fills buffer (PROGRAM_INCLUDE_BUFFER bytes) with CR LF, the whole text of the include file
// `name` and a zero; every '$' outside quoted text becomes '"'. The file is read from the
// current folder (path separators normalised); false when it cannot be read or does not fit.
bool methodGetDataInclude(const char* name, char* buffer);
