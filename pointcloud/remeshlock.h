// The remeshers keep their state in globals (tuning values, the colour-projection buffer, the
// ball-pivoting flags): each entry point holds this lock for its whole run, so that two threads
// remeshing get the results each would get alone. Recursive: remeshers call one another.
#pragma once

#include <mutex>

std::recursive_mutex& RemeshLock();
