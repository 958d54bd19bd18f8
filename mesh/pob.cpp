/*
 * Fills a box node straight from given sizes, fitting no mesh.
 */
#include "mesh/pob.h"

void CPOB::InitCube(float a, float b, float c)
{
    axis1.Init(1, 0, 0);
    axis2.Init(0, 1, 0);
    axis3.Init(0, 0, 1);
    centre.Init(0, 0, 0);
    // Full sizes are halved: a = 4 gives upper 2, lower -2.
    upper[0] = a / 2;
    upper[1] = b / 2;
    upper[2] = c / 2;
    lower[0] = -a / 2;
    lower[1] = -b / 2;
    lower[2] = -c / 2;
    child1 = nullptr;
    child2 = nullptr;
    type = 2;
}
