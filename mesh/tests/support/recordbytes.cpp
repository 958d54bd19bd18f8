#include "mesh/tests/recordbytes.h"

#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"

namespace testsupport {

std::vector<char> RecordBytes(CObject3D* o)
{
    CDataContainer c;
    o->store(&c);
    // One getData: each call replaces the joined copy the last one gave.
    const char* data = c.getData();
    return std::vector<char>(data, data + c.getLength());
}

}  // namespace testsupport
