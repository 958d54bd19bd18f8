// An object's stored record as bytes: what a save or a scene digest reads of it, for tests that
// compare an object before and after a command. Compiled in the test-support library cgalmeshes
// (mesh/tests/support/recordbytes.cpp): a test program that includes this links it.
#pragma once

#include <vector>

class CObject3D;

namespace testsupport {

std::vector<char> RecordBytes(CObject3D* o);

}  // namespace testsupport
