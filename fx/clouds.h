// Cloud layers: a static system of puffs scattered over a square where a grey-level map is
// bright, made in one call.
#pragma once

#include "fx/particles.h"

constexpr int CLOUD_PUFFS = 4096;
constexpr int CLOUD_MAP = 256;

// Adds CLOUD_PUFFS puffs of radius 35 at height high over -8 dim..8 dim in x and z, each where
// the 256 x 256 map (one grey byte a pixel) holds 231 or more, drawn from the fixed random
// table; a search that meets no such pixel in the table's 32,768 pairs ends the puffs.
void cloudPuffs(particules& s, const unsigned char* map, int nt, float dim, float high);
// Makes a cloud system from the image named fileName (read as grey levels; no puffs when it
// cannot be read, is not 256 x 256 or its folder is none a script may use, scene/scriptpaths.h),
// bakes it and stores it in slot cnt of the current bank. False for a slot outside 0..127.
bool createClouds(int cnt, const char* fileName, int nt, float dim, float high);
