// Drawing one built-in text on the test's headless context: its GLSL program with the parameters
// set by name, textures on units, and a quad or points read back.
#pragma once

#include <string>
#include <vector>

class FxDraw {
public:
    explicit FxDraw(const char* text);
    ~FxDraw();
    bool ok() const { return program != 0; }
    std::string error;

    // Parameters by name (matrices not set stay as GL leaves them: zero; Identity sets one).
    void Identity(const char* name);
    void Matrix(const char* name, const float m[16]);
    void Vector(const char* name, float x, float y, float z, float w);
    // A 2 x 2 texture of one colour (0 to 255 per channel) on the unit, wrapping, nearest.
    void Texture(const char* sampler, int unit, unsigned char r, unsigned char g, unsigned char b, unsigned char a);

    // A quad over the window (clip x, y from -1 to 1 at depth z) with texture coordinates from
    // (u0, v0) to (u1, v1), normal (0, 0, -1), white vertex colour.
    void Quad(float z = 0.0f, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f);

    // One point of size 1 at (x, y, z) with the texture coordinate (u, 0) and the normal given.
    void Point(float x, float y, float z, float u, float nx, float ny, float nz);

    unsigned program = 0;

private:
    unsigned vs = 0, fs = 0;
    std::vector<unsigned> textures;
};

// RGBA of the window pixel.
std::vector<unsigned char> Pixel(int x, int y);
