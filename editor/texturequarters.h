// The quarters of the texture slots as PNG files of their own, and the alpha keying of one
// quarter on the colour at its centre. Main thread (reads and writes the scene's slots).
#pragma once

// Every slot from 1 to 447 in use writes its top-left, top-right, bottom-left and bottom-right
// quarters (W / 2 x H / 2 pixels, integer halves) as current_path/img%d.png, numbered from 0 in
// slot order; the number of files written. A path that does not fit stops the export there.
int ExportTextureQuarters();
// One quarter of a slot's pixels (width x height RGBA) from (x, y) written as img<number>.png in
// current_path (PNG filter Up, RGBA); false, with a message, when the path does not fit its
// buffer.
bool blocpngjae(unsigned char* pixels, int x, int y, int width, int height, int number);
// The quarter of slot `slot` at (bx, by) made transparent around its edges: pixels whose local
// hue (9 x 9 average) matches the hue at the quarter's centre fade from opaque at the centre to
// transparent at a third of the quarter's half-diagonal; others become transparent. Colours are
// kept. A quarter under 4 pixels a side (radius 0) becomes wholly transparent.
void BlocTexturesRemapAlpha(int slot, int bx, int by);
