// lib3ds 1.3 reading 3DS bytes held in memory, guarded against what its reader does with damaged
// data. lib3ds walks a chunk's children by their lengths, so a child of length 0 makes it read the
// same header forever; a material-group chunk writes to the face named by each of its indices
// without a bound; a key track allocates as many keys as its count says; and an element
// (material, mesh, camera, light, keyframe node) or key whose reading fails is neither freed nor
// kept.
//
// The guard gives lib3ds a stream that never fails (zeros past the end), and first checks the
// file the way lib3ds would read it: the same containers, the same data before each one's
// children, the same 32-bit cursor arithmetic. It refuses what would make a reader fail (a child
// shorter than a chunk header, a string longer than its buffer), hang (a child of length 0 or one
// that wraps the cursor, a key count the file cannot hold, more elements or nodes than lib3ds
// lists in reasonable time) or read and write out of bounds (a face point or material-group
// index past its list). lib3ds also keeps a nesting level in a fixed global that each failed
// reader leaves one step deeper: after a few dozen failures it would overflow, so lib3ds is only
// ever given a file it reads without failing.
#pragma once

#include <cstddef>

struct Lib3dsFile;

// The parsed file (release it with lib3ds_file_free), ready for lib3ds_file_eval at frame 0 (a
// repeating track that lib3ds would wrap out of its keys there is evaluated without repeating),
// or null when lib3ds refuses the bytes or the guard refuses them for lib3ds.
Lib3dsFile* Read3DSBytes(const unsigned char* data, size_t size);
