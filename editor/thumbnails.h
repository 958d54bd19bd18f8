// Two small panels floating in the middle of the 3D view with thumbnails of four objects each:
// "Bank Objects" (the four object banks Bank_Object, kept in "%s/bank%d.tmp" files) and
// "Replicates Added" (the four replicate objects). A title bar with a "Clean" button that
// discards the four objects; a click on the thumbnails closes the panel, any other click is
// swallowed; Escape closes it. Clicks count only 100 frames after the thumbnails were built.
// Main thread, inside the frame.
#pragma once

#include "core/vector.h"

class CObject3D;
class CVertexBuffer;

// The thumbnails' buffers, shared by both panels (null when not built), and the frames left
// before clicks count.
extern CVertexBuffer* vbsshow[4];
extern int wait_draw_rep_bank;

// Each true when its panel is to be closed.
bool ViewBankObjects();
bool ViewReplicatesAdded();
// The thumbnails' buffers released (also when a panel closes by Escape or with nothing to show,
// so the other panel never shows stale pictures).
void ReleaseThumbnails();
// The object's preview in secondary surface 0 (drawn back as texture -1): the buffer vb (the
// caller's) drawn framed by the object's local bounds and stored radius, turned about the vertical
// axis by the view's angle and lit by one light over half ambient; afterwards the device draws on
// the primary surface with the view's viewport, projection and view matrix MVIEW, blending off
// and no effect. An object without vertices, or no buffer, leaves the surface cleared.
void QuickDrawSecondary(CObject3D* object, CVertexBuffer* vb);
// The previews' camera for an object of vertices (its stored radius read): half a unit above its
// vertical centre, on +z at half of (0.8333333 radius + half its height + its horizontal diagonal,
// at least 2), looking at that centre.
void PreviewCamera(const CObject3D* object, CVector& eye, CVector& target);
// The same with a buffer made for the occasion and released; the object's stored radius is
// computed first.
void ReplicateDrawSecondary(CObject3D* object);
// The four object banks read from their files (start-up) and written to them (shutdown).
void LoadBanks();
void SaveBanks();
