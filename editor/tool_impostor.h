// The impostor patch brushes of the placing tools (the Modes panel's "Sponge Texture",
// POZADDED_SELECTMODE 2, and "Flat Texture", 3): a textured patch follows the mouse on the current
// object and a left click sticks it on as new faces carrying the selected texture (1022 without
// one). Main thread, from the view's tool previews, with their state in the shared globals
// (RADIUS_IMPOSTORS_PATCH, ANGLE_IMPOSTORS_PATCH, "Group Single").
#pragma once

// Both: Page Up and Page Down change the radius R by 0.01 a frame (kept within 0.2 to 32), the
// left and right arrows the angle by 5 degrees; nothing without a current object or a face of it
// under the mouse; the yellow ring on the hit point.
// A copy of the object's faces within 2 R of the hit point, lifted 0.01 off the surface, mapped
// planar about it (a square of side 4 R, turned by half the angle) and faded with the distance;
// a click (undo record 40222) appends it to the object.
void DrawImpostor();
// A square of side 2 R on the tangent plane at the hit point, turned by the angle, lifted 0.01;
// left Shift or Control cuts it to the connected part of the mesh around the hit face, left
// Control also carries it over onto the near separate pieces facing the camera. Faces already of
// the patch texture are not picked, so squares stack on the surface. A click (not one another
// function claimed) appends it to the object (40222), or with "Group Single" to the collecting
// added object "SINGLE" (-666666), which the first click makes (-555) at the object's placement.
void DrawImpostorQuad();
