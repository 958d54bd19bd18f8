// The occupancy grid of the painting charts: n x n bytes, row r and column c at r * n + c,
// 0 free and 1 used.
#pragma once

// (r << 16) | c of the first free cell on the lattice of the given column and row steps, in
// row-major order; -1 when none is free or n <= 0. Only the top-left byte of a block is tested.
int seekTEX(unsigned char* grid, int columnStep, int rowStep, int n);

// Marks the size x size block at column x, row y (size 4, 2 or 1; another size marks nothing),
// rows stride bytes apart. The block is clipped to the stride x stride grid.
void setTEX(unsigned char* grid, int x, int y, int size, int unused, int stride);
