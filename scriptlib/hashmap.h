// The hash methods of script pixel variables bound to scene textures.
#pragma once

class Variable;

// Runs method `method` (1 Peek, 2 Poke, 3 Set, 4 Blt) of the hash variable `map`, bound to the
// scene texture of index map->initialInt, with the method's integer arguments a0 to a6. Returns
// -1 when the texture has no data, which is so for every texture until the scene model keeps
// texture slots.
int HashMap(Variable* map, int a0, int a1, int a2, int a3, int a4, int a5, int a6, int method);
