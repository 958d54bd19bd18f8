// Bone trees in bytes: the CTree members Save, Load, Store, Read, ValidZor and Sanitize are
// declared with the tree (tree.h); this header holds their helpers.
#pragma once

#include "animation/bones/tree.h"

#include <cstdint>

// Bytes of a tree of N nodes in the current layout: 49,184 + 53,896 N.
int64_t TreeStoredSize(int N);

// Reads one tree of a layout version (0, 1001 to 1007) from length bytes, as CTree::Load reads
// it from a stream: the bytes it took, or -1 when they hold no valid tree (the tree left empty).
int64_t TreeLoadBytes(CTree* tree, const char* buffer, int64_t length, int version);

// Copies size x count bytes from src + *pos to dst (memread) or from src to dst + *pos (memwrite)
// and advances *pos; returns the destination buffer.
void* memread(void* dst, int size, int count, const char* src, int* pos);
void* memwrite(const void* src, int size, int count, char* dst, int* pos);
