// Brush images of the mesh brushing tool (the PNG files of the Brushes folder under the data
// folder, read on first use into an RGBA and a grey image, the selected one made into render
// texture 1028) and the tool's queries on the brushed object.
#pragma once

#include "core/maths.h"

#include <cstdint>

class CObject3D;

struct brush {
    char path[1024];
    unsigned char* rgba;  // width x height x 4 bytes, null until loaded (malloc, owned)
    unsigned char* grey;  // width x height bytes (malloc, owned)
    int32_t width;
    int32_t height;

    // Reads the image once; an unreadable file leaves the record unloaded.
    void load();
};

extern brush Brushes[256];
extern int nBrushes;
extern int selectedBrushes;

// Appends the Brushes folder's PNG files in byte order of their names, selects brush 0, loads it
// and makes texture 1028 from it (when a render device holds textures and the brush is loaded).
// Names beyond 2,048, records beyond 256 and paths of 1,024 characters or more are skipped.
void LoadBrushes();
// LoadBrushes while the table is empty, when the folder (its path, presence or modification time)
// differs from what the last listing saw: the brush tool asks every frame while it has no brush,
// and a directory walk a frame costs a slow home folder dearly.
void LoadBrushesWhenChanged();
// The Brushes folder listings made so far.
int BrushFolderScans();
// The record at selectedBrushes loaded (once) and texture 1028 made again from it (the old one
// freed first; nothing when no render device holds textures). Nothing for an index outside the
// records in use.
void LoadSelectedBrush();
// Frees the pixel buffers of every record and empties the table.
void FreeBrushes();

// Tags the untagged faces lying behind at least three tagged faces along direction (world
// positions), then tags exactly the vertices of the tagged faces. Returns the face count.
int SingleOccurent(CObject3D* o, CVector& point, CVector& direction, float size);
// Grows from face seed over untagged faces whose bounding spheres touch, outward from the seed's
// centre; the untagged faces not reached get tag 1, and the vertices of no kept face tag 1.
void DissociateFacesSpheres(CObject3D* o, int seed, float size);
// Clears the tags of the vertices lying above the lowest face centre along the mean normal of the
// untagged faces within 0.6 x size of face seed.
void aaDissociateFacesSpheres(CObject3D* o, int seed, float size);
// Places o by scale, rotation (degrees) and position into its world positions and returns the
// largest distance from point - 100 direction at which the segment point -/+ 100 direction
// crosses a face; 0 when it crosses none.
float GetDistanceReplicateMax(CVector point, CObject3D* o, CVector position, CVector direction, CVector rotation,
                              CVector scale);
