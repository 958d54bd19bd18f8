#include "collision/pob.h"

// The tree builders live beside the record; the record itself needs no code yet.
