// New vertex buffers for edited added objects while the scene renders in its enhanced mode, the
// instances of an edited base sharing the base's new buffers. Main thread (render device).
#pragma once

// With the scene's enhanced-rendering switch on: every added object whose changed flag is set
// has it cleared; a base (ImpostorIndex negative) gets its buffers released and rebuilt, and the
// added objects that are instances of it get copies of its three render entries (main buffer,
// edge buffer, diffuse buffer). An edited instance only has its flag cleared.
void UpdateAddedSuperRendu();
