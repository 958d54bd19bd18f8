// The object list: a column at the right edge of the 3D view listing the world objects (upper
// half, "WORLD OBJECTS") and the added objects (lower half, "ADDITIONNALS") with a few flags
// each. A click makes an object current (and switches between the two lists), left Control and
// Shift extend a multi-selection, a double click brings the camera to the object, the wheel and
// the scroll strip move the lists. Main thread, from the frame function while toggle_list is on.
#pragma once

// The list's slide (above 0 sliding in, below 0 sliding out), the first visible row of each
// section, the current index as the list last saw it, the double-click counter and its result, and
// the camera re-aim that a click leaves for the end of the double-click window.
extern int scroll_toggle_list, worldlist, addedlist, sceneselectedwo;
extern int COUNTDOUBLECLICWALS, DOUBLECLICWALS, ACT_REPLACE_CAMERA;
// Height of the scene tab bar above the panel (0 while no tab bar is drawn).
extern int SIZE_FILEBAR_H;

// The geometry of one frame's panel: row height r, panel width W, the world section's rows Rw
// (title included) and the added title's top L, the visible rows of each section.
struct ObjectListLayout {
    float u, r, W, Hp, a, L, Ha;
    int Rw, visibleWorld, visibleAdded;
};
ObjectListLayout ObjectListGeometry();
// The number of distinct texture numbers (0 to 447) among the object's faces.
class CObject3D;
int DistinctTextures(const CObject3D* object);

void WorldAddedListSelect();
// Leaves the light-bulb mode (nothing when it is off).
void ToggleAmpoules();
// The object nearest the camera target among those with a face of texture n becomes current (ties
// keep the first found, world objects before added ones); tooltip "SELECT FROM TEXTURE".
void SelectObjectwithTexture(int n);
