// OpenGL for the render layer: the compatibility profile with its ARB and EXT entry points, which
// libGL exports (link -lGL; GLVND's -lOpenGL lacks them), and GLU for mipmap chains.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
