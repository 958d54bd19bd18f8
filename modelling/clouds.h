// The clouds object: a grey field made by recursive midpoint displacement over the fixed random
// table, reshaped into a band and made tileable on request, turned into a height field of quads.
// Main thread (it reads and moves the fixed random table's position).
#pragma once

class CObject3D;

struct CloudsSettings {
    int width = 64, height = 64;  // field cells
    int min = 70, max = 130;      // the band
    int seed = 666;               // random values skipped before generating
    int repeat = 0;               // mirror the field so that it tiles
    int frame = 1;                // map the values through the band
};

// Fills the cells still 0 of the rectangle between the corner cells (x0, y0) and (x1, y1) of a
// field `width` cells wide by midpoint displacement over the fixed random table: each edge
// midpoint the mean of its corners, the centre the mean of the four, each displaced by the next
// random value and kept within 0 to 255, then the four quarters. Only the x extent decides when
// it stops, so the rows past it of a field taller than wide stay 0.
void sc_genereclouds(unsigned char* field, int width, int x0, int y0, int x1, int y1);
// The generated field, width x height bytes row by row (malloc; the caller frees it), mirrored
// when repeat is set; the random table restarts first. Null when a side is below 1 or the field
// is larger than 16,384 x 16,384.
unsigned char* CloudsField(const CloudsSettings& s);
// The band value of one field value: 0 at or outside the band, rising to 255 at its middle and
// falling back to 0 (integers); the value itself while frame is off.
int CloudsBand(const CloudsSettings& s, int value);
// The clouds mesh of a field made with the same settings (new heap object, centred on its box,
// normals computed; no face where a cell and its two lower neighbours are 0). The field is
// mapped through the band first when frame is on.
CObject3D* CloudsMesh(const CloudsSettings& s, unsigned char* field);
