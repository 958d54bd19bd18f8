/*
 * Defines the hook pointers, which start null, so callers must test them first.
 */
#include "textures/cloudhooks.h"

int (*GenerateTextureFromVerticesColorRefTotal)(CObject3D*, CObject3D*, int) = nullptr;
int (*GenerateTextureFromStackColorRefTotal)(CObject3D*, CObject3D*, int, int, int) = nullptr;
CObject3D* (*ModelizePointCloudSLAMBasic)(CObject3D*) = nullptr;
