// Readers of the front end's table that are not built yet: each shows that it is missing, adds
// nothing and makes the front end refuse the file. A reader removes its stub here when it lands.
#include "io/readers.h"

#include "core/messages.h"
#include "io/basic3d.h"

#include <string>

bool ReaderNotBuilt = false;

void NotBuiltReader(const char* name) {
    POK_INFO(("Not implemented: " + std::string(name) + ".").c_str());
    ReaderNotBuilt = true;
}

void XYZUV_Load(const char*, BASIC3D*) { NotBuiltReader("XYZUV_Load"); }

int LOAD_SPLAT(const char*, BASIC3D*) {
    NotBuiltReader("LOAD_SPLAT");
    return 0;
}
int LOAD_SFM(const char*, BASIC3D*) {
    NotBuiltReader("LOAD_SFM");
    return 0;
}
