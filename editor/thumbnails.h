// Two small panels floating in the middle of the 3D view with thumbnails of four objects each:
// "Bank Objects" (the four object banks Bank_Object, kept in "%s/bank%d.tmp" files) and
// "Replicates Added" (the four replicate objects). A title bar with a "Clean" button that
// discards the four objects; a click on the thumbnails closes the panel, any other click is
// swallowed; Escape closes it. Clicks count only 100 frames after the thumbnails were built.
// Main thread, inside the frame.
#pragma once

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
// The object's buffer drawn whole into secondary surface 0 (texture -1), in front of a camera at
// its radius.
void QuickDrawSecondary(CObject3D* object, CVertexBuffer* vb);
// The four object banks read from their files (start-up) and written to them (shutdown).
void LoadBanks();
void SaveBanks();
