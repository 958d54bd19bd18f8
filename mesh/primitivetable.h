// The primitive builders by name, for the command line and the scripts that build shapes from
// words: each entry takes its numeric arguments in the builder's order (integer arguments are
// truncated from the given numbers; a vector argument is three numbers).
#pragma once

class CObject3D;

struct PrimitiveBuilder {
    const char* name;
    int nArgs;
    void (*build)(CObject3D* o, const float* a);
};

// Ended by an entry whose name is null. A name may appear twice with different argument counts.
extern const PrimitiveBuilder PRIMITIVE_BUILDERS[];

// The entry of that name and argument count, null when there is none.
const PrimitiveBuilder* FindPrimitiveBuilder(const char* name, int nArgs);
