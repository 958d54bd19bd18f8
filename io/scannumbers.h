// Numbers of the text model readers, read exactly as the C library's "%f", "%lf" and "%d"
// conversions read them (blanks skipped first; a number ends where the conversion would stop),
// without the set-up each scanf call pays: the plain decimal forms every exporter writes are
// converted in place, anything else (hexadecimal, infinities, a dangling exponent, out of range)
// goes through the C library itself, so the values and the text consumed never differ.
#pragma once

// Each returns the position after the number, or null when the conversion fails there (nothing
// but blanks left, or text that is not a number); `v` is only written on success.
const char* ScanFloat(const char* s, float& v);
const char* ScanDouble(const char* s, double& v);
const char* ScanInt(const char* s, int& v);

// The plain decimal number standing at s (no blanks before it) when the exact case converts it,
// with the value ScanDouble gives; null, with nothing read, for any other text. The fast path of
// number lists.
const char* ScanPlainDouble(const char* s, double& v);
// The same for a float, with the value ScanFloat gives.
const char* ScanPlainFloat(const char* s, float& v);

// A blank as the conversions skip it (the C locale's space characters).
inline bool ScanBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
