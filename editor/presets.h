// Lighting colour presets: four named sets of the scene's ambient, interior (second ambient) and
// daylight colours and daylight vector (PRESET, editor/onglet.h), kept in the user data folder's
// "color_vector_presets.cfg", and the two remembered states "Color Default" (DEFAULTCOLOR, index
// -1) and "Color at Loading" (LOADCOLOR, index -666). Main thread.
//
// The file: 20 lines, per preset "PRESET%d", then "AMBIENT", "INTERIOR", "DAYLIGHT" and
// "DAYLIGHTVECTOR" each with three "%3.4f" numbers (alphas are not kept). It is read by position:
// per preset one token skipped, then four times a keyword skipped and three numbers read; a file
// ending early repeats its last token into the values left; tokens are read whole but kept to
// their first 1,023 bytes.
#pragma once

struct LightingValues;
class ZOR;

// The file's path in the user data folder (ExecutablePath); false when it does not fit.
bool PresetsPath(char* out, int room);
// All four presets from the scene's present values.
void InitPresets();
// The four presets from the file; false (nothing changed) when it cannot be opened.
bool LoadPresets();
// The four presets to the file, through a temporary file and a rename; a file that cannot be
// written is left as it was, silently.
void SavePresets();
// Applies preset n (0 to 3, the file read first or written when missing; -1 the default colours,
// -666 those at loading): the three colours always, the daylight vector while left Shift is held.
void LoadPreset(int n);
// Stores the scene's values into preset n (the file read first, then rewritten) or into the
// remembered states (-1, -666; the file untouched).
void SavePreset(int n);
// The scene's values from a record (the vector too when withVector).
void ApplyLightingValues(ZOR& scene, const LightingValues& v, bool withVector);
