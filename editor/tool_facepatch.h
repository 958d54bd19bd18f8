// The face patch tool (the Modes panel's "Pigne;Bosse", ADD_PET_ON_FACE): a click on a face of the
// current object turns it into a small pyramid, then the tool switches itself off. Main thread,
// from the view's tool previews.
#pragma once

// Each frame: the cursor spot on the face under the mouse; on a click over the view, one undo
// record (-666), then the clicked face replaced by nine: three strips from its corners to three
// new corners drawn towards them around the clicked point ((100 + rand() mod 17) x 0.00125 of the
// object's radius away, or on the face corner when nearer) and a three-sided pyramid on them,
// whose apex lies 0.125 radius x 0.3 against the face normal ("Pigne", 1) or along it ("Bosse",
// 2; the sides swap on a world object of non-zero kind). The clicked face's texture and mapping
// carry over; the four new vertices are the selection. ADD_PET_ON_FACE is then 0.
void AddPetOnFace();
