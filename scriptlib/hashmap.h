// The hash methods of script pixel variables bound to scene textures.
#pragma once

class Variable;

// Runs method op (1 read, 2 write, 3 fill, 4 combine with slot a by b) of the hash variable var,
// bound to slot var->initialInt of the texture scene ActualTextureScene: its texture (map 0, one
// channel of RGBA texels) or its height map (map 1, one byte a pixel), marking it changed so the
// next frame uploads it. Positions and rectangles outside the picture touch nothing. Returns the
// byte read (op 1), else -1; -1 for a slot without pixels or an op outside 1 to 4.
int HashMap(Variable* var, int map, int x0, int y0, int x1, int y1, int a, int b, int op);
