/*
 * Defines the hook pointers, null from static initialisation, so no later initialiser overwrites a
 * set hook.
 */
#include "modelling/pointcloudhooks.h"

CMatrix (*ICP_FIT_VERTICESSEL)(CObject3D* a, CObject3D* b) = nullptr;
CObject3D* (*ReModelizeObjectTriangulate)(CObject3D* obj, int a, int b, int c) = nullptr;
CObject3D* (*ModelizePointCloud)(CObject3D* obj, int a, int b) = nullptr;
