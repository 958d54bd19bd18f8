// The primitive builders by name, for the command line and the scripts that build shapes from
// words: each entry takes its numeric arguments in the builder's order (integer arguments are
// truncated from the given numbers; a vector argument is three numbers).
#pragma once

class CObject3D;

// Vertex and face counts of a built primitive (doubles: the counts of absurd arguments are
// computed without overflow).
struct PrimitiveSize {
    double vertices, faces;
};

struct PrimitiveBuilder {
    const char* name;
    int nArgs;
    // Parameter names in order, separated by spaces: a size (above 0) ends with '+', a count (a
    // whole number from 1) with '#'; the others (coordinates, angles, flags) take any value.
    const char* params;
    void (*build)(CObject3D* o, const float* a);
    // The counts the builder makes from these arguments (for counts below the builder's minimum,
    // which it raises, the counts may be smaller than the built ones).
    PrimitiveSize (*size)(const float* a);
};

// Largest vertex or face count a primitive built by name may have: a bigger one is refused
// before anything is allocated (one million of each is some 250 MB of mesh).
constexpr double PRIMITIVE_MAX_ELEMENTS = 1000000;

// Ended by an entry whose name is null. A name may appear twice with different argument counts.
extern const PrimitiveBuilder PRIMITIVE_BUILDERS[];

// The entry of that name and argument count, null when there is none.
const PrimitiveBuilder* FindPrimitiveBuilder(const char* name, int nArgs);
