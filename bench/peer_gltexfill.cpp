/*
 * Sets up a fixed-function GL pipeline once in GlTexFillStart, then draws the caller's interleaved
 * triangles with it in each GlTexFillDraw. The texture stays bound between calls, so a draw sets
 * only its clear colour and vertex arrays.
 */
#include "peer_gltexfill.h"

#include "platform/headless/headless.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

GLuint texture = 0;
int target = 0;

}  // namespace

bool GlTexFillStart(int side, const unsigned char* rgba, int width, int height)
{
    if (!CreateHeadlessContext(side, side, false)) return false;
    target = side;
    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left.
    glOrtho(0, side, 0, side, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return glGetError() == GL_NO_ERROR;
}

void GlTexFillDraw(const float* corners, int triangles)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The stride is a whole corner, 16 bytes, and u, v start two floats in.
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), corners);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), corners + 2);
    glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // GL may queue the draw; waiting here brings the rasterising itself into the caller's timing.
    glFinish();
}

void GlTexFillStop()
{
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
    (void)target;
}
