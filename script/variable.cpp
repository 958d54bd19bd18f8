#include "script/variable.h"

#include <cstdlib>

void Variable::releaseNoName() {
    if (ownsData) {
        if (floatData && (void*)floatData != (void*)intData) free(floatData);
        free(intData);
    }
    intData = nullptr;
    floatData = nullptr;
    // (a reference is another's, unless it was given a block of its own)
    if (type == VAR_STRING && length > 0 && (!textByReference || ownBlock)) free(text);
    ownBlock = 0;
    text = nullptr;
    length = -1;
    count = 0;
    name = nullptr;
    initialData = nullptr;
}

void Variable::release() {
    free(name);
    free(initialData);
    releaseNoName();
}
