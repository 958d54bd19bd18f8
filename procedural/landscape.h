// Terrain from a grey height image: the heights are eroded by random rain stamps, an optional
// colour map eight times larger is painted from them, and an adaptive quadtree meshes the height
// field, each leaf a fan around its centre that follows its smaller neighbours' corners so the
// mesh has no cracks. Faces take a texture number by altitude band.
#pragma once

#include "image/image.h"

#include <vector>

class CObject3D;

// The two erosion stamps built into the program: 256 x 256 grey PNG images.
extern const unsigned char DATA_ERODE1_PNG[];
extern const int DATA_ERODE1_PNG_size;
extern const unsigned char DATA_ERODE2_PNG[];
extern const int DATA_ERODE2_PNG_size;

// A new zeroed image of 2w x 2h four-byte pixels whose first bytes double the first bytes of
// image (w x h, four bytes a pixel); the caller frees it with delete[].
unsigned char* doublecheese(unsigned char* image, int w, int h);

class landscape_generator {
public:
    // One leaf of the quadtree: columns x0 to x1 - 1, rows y0 to y1 - 1.
    struct Quad {
        int x0, y0, x1, y1, w, h, done;
    };

    // Filled by the caller: RGBA pixels whose first byte is the height; overwritten by generate
    // (eroded, then painted by leaves).
    IMAGE_DATAS image{};
    int threshold = 10;
    int leaves = 0;
    std::vector<int> indices;     // (w + 1) x (h + 1), -1 where no vertex was made
    std::vector<float> vertices;  // x, y, z in pixels
    std::vector<int> faces;       // three vertex indices a face
    int nVertices = 0, nFaces = 0;
    std::vector<Quad> quads;
    int nQuads = 0;
    std::vector<int> quadmap;  // w x h: the leaf covering each pixel
    IMAGE_DATAS stamps[2]{};   // strong, weak
    // With generate's colourmap: 8w x 8h RGBA pixels (malloc, the caller frees them).
    IMAGE_DATAS colourmap{};

    // The terrain, textured ground, grass and rocks by altitude (under 30, under 80, above); with
    // colourmap non-zero the colour map is painted too. Null for an image without pixels.
    CObject3D* generate(int ground, int grass, int rocks, int colourmap);
    void do_rain(unsigned char* heights, int x, int y, int strength, IMAGE_DATAS* stamp);
    void genmap(unsigned char* heights);
    float evalue(int x0, int y0, int x1, int y1);
    void recurstree(int x0, int y0, int x1, int y1);
    void recursquadies(int x0, int y0, int x1, int y1);
    void createvertexindices();
    void linkwithadjacents(int x, int y, int size);
    void paste(int x0, int y0, int x1, int y1);
    // The mesh of already eroded heights (RGBA, first byte): the quadtree over the height image
    // and the object, as generate's last steps.
    CObject3D* mesh(const unsigned char* eroded, int ground, int grass, int rocks, int colourmap);

private:
    int height(int x, int y) const { return image.data[4 * ((size_t)y * image.X + x)]; }
    int vertexAt(int x, int y) const { return indices[(size_t)y * (image.X + 1) + x]; }
    std::vector<int> stops(const Quad& q, bool vertical, int at) const;
    template <class Leaf>
    void subdivide(int x0, int y0, int x1, int y1, const Leaf& leaf);
    void face(int c, int s, int e);
};
