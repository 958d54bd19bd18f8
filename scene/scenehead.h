// The start of a scene file read without the scene: its 360-byte header, the comment (the
// 4,096-byte block that header flag 12 announces) and the thumbnail's PNG bytes (flag 15: an
// int32 length, then the bytes), from a stream or from bytes in memory (a file stored inside a
// scene). Every length is checked against what the input holds before anything is allocated.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct SceneFileHead {
    bool headerRead = false;      // the 360 bytes of header were there
    char header[360] = {};
    std::string comment;          // up to its first zero; empty without the block
    std::vector<char> thumbnail;  // the PNG bytes; empty without the block
};

// True when the header and every block it announces were read whole. False when the input
// ends first or the thumbnail's length passes what is left (headerRead tells whether the header
// itself was there; the comment and thumbnail are then left empty).
bool ReadSceneFileHead(FILE* f, SceneFileHead* head);
bool ReadSceneFileHead(const char* data, long size, SceneFileHead* head);
