// Font files of the user data folder's "Fonts" folder.
#pragma once

#include <cstddef>

// Room of a font path: the user data folder (at most 1,023 bytes) and a file name.
constexpr size_t FONT_PATH_SIZE = 1300;
// The typeface a font name the fonts folder lacks resolves to.
constexpr const char* FONT_STAND_IN = "DejaVuSans.ttf";

// parentdir followed by /Fonts, into a buffer of FONT_PATH_SIZE bytes.
void GetDirectoryFonts(char* buffer);
// The path of the font file `name` in the fonts folder; when the folder lacks it, the folder's
// DejaVuSans.ttf (said once per name on stderr).
void GetFontFile(char* path, const char* name);
