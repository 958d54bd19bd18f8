// Editor modules played: a scene file whose script runs as a tool beside the edited scene (a
// bump-map maker, a leaves generator...). The module gets a scene object, a script program and,
// unless it works on the current tab's textures, texture containers of its own, all held in the
// SecondaryScene SCENEMODULE (scene/secondary.h), which is none of the 8192 slots of scripts.
// The frame function plays it once per frame and stops it when load_another_zor is 777 (the
// frame sets it back to 0). Between frames the render device uses its default containers; the
// module's are selected only inside these operations. While a module plays the edited scene
// keeps its data: only its camera and its shadow-method words are saved and put back. Main
// thread.
#pragma once

// The module text is wrapped as "{\n%s\n}\n" in a buffer of this many bytes (the terminator
// included): a longer script is refused, never cut.
constexpr int MODULE_SCRIPT_BUFFER = 131072;

// The edited scene's shadow-method word saved at load and put back at stop; its two orbit
// angles and its zoom.
extern int scenerendering;
extern int xxDep, yyDep;
extern float zzZoom;

// Loads the module `name` from the scene file `path` and runs its OPEN. `shared` non-zero: it
// works on the current tab's textures (no textures of its own, no 1022 and 1023). Refused, with a
// message and nothing changed, while a module plays ("Only one module can be loaded at a time."),
// while the animation plays ("Modules can not be loaded in this render mode."), when the file
// does not load (the loader's reason) and when its script does not fit the module buffer or does
// not compile.
void LoadZORModule(const char* name, const char* path, int shared);
// One frame of the module (its camera orbit, the grid, LOOP); only while SCENEMODULE is set.
void PlayZORModule();
// Runs the module's CLOSE and frees it; the edited scene's camera and shadow methods come back.
void StopZORModule();
// Makes the module band white (nothing in the editor calls it: the band is black).
void getColorWindow();

// The module's spot texture (number 1022): 128 x 128 RGBA, grey v = 1 - min(1, d / 64) where d
// is the pixel's distance to (64, 64), alpha v squared, both times 255 truncated.
void ModuleSpotPixels(unsigned char* rgba);
