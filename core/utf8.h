// Text cut to a fixed number of bytes (an object's 128-byte name, a file's fixed name field)
// without splitting a UTF-8 character: a cut through one left a lead byte without its
// continuation bytes, shown as garbage and written so to files.
#pragma once

#include <cstddef>

// The length of the longest start of the NUL-terminated s of at most max bytes that does not end
// inside a UTF-8 character. Bytes that form no UTF-8 character (Latin-1 text) are cut at max as
// they stand.
size_t Utf8Fit(const char* s, size_t max);
// src into dst of size bytes (size at least 1): its longest start that fits beside the NUL and
// does not end inside a character, then the NUL.
void CopyUtf8(char* dst, size_t size, const char* src);
