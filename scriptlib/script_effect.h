// The effects the built-ins draw with from this program's own texts (the upscaling, exposure,
// bubble, smoke, shock-wave and height-map effects): compiled on the render device at their first
// use and kept. Main thread.
#pragma once

class CVertexBuffer;

// fx, compiled from source at its first use. Without a started render device, or when the text
// does not compile on it (the compiler's message on standard error, naming the effect), fx stays
// null, the built-in fn (when not null) stops the script with "No render device to draw with."
// or "The NAME effect does not compile.", and null is given: the next call tries again.
CVertexBuffer* ScriptOwnEffect(CVertexBuffer*& fx, const char* source, const char* name, const char* fn);
