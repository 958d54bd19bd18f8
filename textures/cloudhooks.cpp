#include "textures/cloudhooks.h"

void (*GenerateTextureFromVerticesColorRefTotal)(CObject3D*, CObject3D*, int) = nullptr;
void (*GenerateTextureFromStackColorRefTotal)(CObject3D*, CObject3D*, int, int, int) = nullptr;
CObject3D* (*ModelizePointCloudSLAMBasic)(CObject3D*) = nullptr;
