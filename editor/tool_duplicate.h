// The duplication key (left Shift, left Command and D, from the frame's key block): the selected
// faces of the current object (face selection mode) or its selected vertices (vertex selection
// mode) copied in place and made the selection, else the selected objects or the current object
// duplicated in place, the copy of the current one made current. Main thread.
#pragma once

class CObject3D;

// Face mode: "You must select Faces." without a selected face, "Too much faces selected." with
// every face selected; otherwise the selected faces copied into the object (tooltip "DUPLICATE
// FACE(S)"), the copies selected and the sources not. Vertex mode: "You must select Vertices."
// without a selected vertex; otherwise each selected vertex copied (loose, at its place), the
// copies the selection. Object mode (tooltip "DUPLICATE"): each selected object (multi-selection)
// or the current object appended to its list where it stands, its face marks reset; the copy of
// the current one becomes current, the source the previous object, and the view's orbit distance
// 10; a skinned world object's bones are first numbered without gaps and the copy gets its own
// tree. Every object is then shown.
void ActDuplcate();
// How many distinct texture numbers (0 to 447) the object's faces use; 0 for null.
int numberTex(CObject3D* obj);
