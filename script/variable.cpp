#include "script/variable.h"

#include <cstdlib>

void Variable::releaseNoName() {
    if (ownsData) {
        if (floatData && (void*)floatData != (void*)intData) free(floatData);
        free(intData);
    }
    intData = nullptr;
    floatData = nullptr;
    if (type == VAR_STRING && length > 0 && !textByReference) free(text);  // (a reference is another's)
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
