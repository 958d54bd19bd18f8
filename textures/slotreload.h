// Re-upload of one slot after a tool rewrote its pixels, on the main thread.
#pragma once

// Reloads colour slot `slot` from a copy of its kept RGBA pixels (opacity 100, no glow): the
// compressed copy and the render texture are made anew. Nothing for a slot without pixels.
void ReloadTexture11(int slot);
// The same, and the slot's bump map built again (its prepared normal map and glow copy dropped
// first) when it is in use.
void ReloadTexture22(int slot);
