/*
 * Scans the table from its start and stops at the first exact match or at the entry without a
 * family.
 */
#include "gui/builtinimages.h"

#include <cstring>

int file_family_manager(const char* family, const char* name, const unsigned char** bytes) {
    if (!family || !name || !bytes) return 0;
    for (const BuiltinImage* i = BUILTIN_IMAGES; i->family; i++)
        if (std::strcmp(i->family, family) == 0 && std::strcmp(i->name, name) == 0) {
            *bytes = i->data;
            return i->size;
        }
    return 0;
}
