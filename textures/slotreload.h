// Re-upload of one colour slot after a tool rewrote its pixels, on the main thread.
#pragma once

// Reloads colour slot `slot` from a copy of its kept RGBA pixels (opacity 100, no glow): the
// compressed copy and the render texture are made anew. Nothing for a slot without pixels.
void ReloadTexture11(int slot);
