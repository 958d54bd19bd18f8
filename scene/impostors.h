// Impostor groups of the added objects of Scene: the added objects whose mesh is identical to a
// source object are replaced by 0.5 cubes (placeholders) whose attribute text names the source
// ("IMPOSTORNAME \"name\""), so that FSM_Execute links them to it (their ImpostorIndex); restoring
// turns placeholders back into full copies of their source. Main thread.
#pragma once

class CObject3D;

// True when the two meshes are identical: equal env flags, vertex and face counts, face vertex
// indices and texture numbers, and local vertex positions exactly equal as floats. Name,
// placement and attribute text play no part.
bool OBJ_Compare(CObject3D* a, CObject3D* b);

// Replaces added object i by a placeholder (texture number t on every face) for the selected added
// object, or for added object source: named "TAG" + the source's name, with the source's name in
// its IMPOSTORNAME line, keeping i's position, rotation and status bits. The slot's other tables
// are left as they are. Out-of-range or empty slots do nothing.
void ReplaceAdddedWithTag(int i, int t);
void ReplaceAdddedWithTag(int source, int i, int t);

// Groups the added objects identical to the selected added object around it (the source's name
// gets its index appended), or around added object n (the source is renamed "BASEIMP<n>"). A
// source that is itself an impostor, or without identical partners, leaves the scene unchanged.
void ImpostorsGrouping(int);
void ImpostorsGroupingBase(int n);
// Groups the whole scene, each added object that is neither an impostor nor a source (nor, with
// multiple selection, selected) becoming the source of its identical objects in index order.
void ImpostorsGroupingAll();
// Selects (multiple selection) the added objects identical to the selected one.
void ImpostorsGroupingSelect();
// Turns the impostors (of the multiple selection when it is on) back into full copies of their
// source at their own position and rotation; "There is nothing to do with your selection." when
// none was restored.
void RestoreImpostors();
