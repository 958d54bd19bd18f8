// The creation commands: primitives built from the accepted generation parameters with the
// optional bevel, copies of bank and replicate objects, clouds and metaball markers, and the tag
// and texture clean-ups every new object receives. Main thread.
#pragma once

class CObject3D;

// The object the clouds dialog built on OK (owned; the clouds command takes it over and clears it).
extern CObject3D* obj_generated;
// The clouds dialog, set by the editor: shows it and returns at once; the dialog sets
// RETURNOFTHEREVENANT to 1 on OK, 2 on Cancel. Without a dialog the command ends as a Cancel.
extern void (*CloudsC)();

// True, with a message, when the world array holds 8192 objects.
bool WorldObjectsFull();
// Appends o to the world objects (the caller checked the room) with the scene's scene id: it
// becomes the current object, the former current object the previous one; the camera zoom (the
// scene's view distance) goes to 10.
void AppendWorldObject(CObject3D* o);
// Runs creation command id (the primitive ids below; bank copies 40100 to 40103; replicate copy
// 15320; clouds 678; metaballs 345 and 459): the new object goes to the end of the world objects
// and becomes current, the added-object mode ends, Decalage goes to zero; an empty bank, no
// replicate object, a cancelled clouds dialog or a full world array create nothing. True for its
// own ids; false for any other. Both mouse buttons are cleared on every call; param is unused.
bool CreateObjectWorldFunction(int id, int param);

// The bevelled (ApplyBevel2 of the width), welded and simplified copy of o, which is released
// (o itself when the weld leaves no face), with rotation zero and the given kind; null when the
// bevel fails.
CObject3D* BevelledObject(CObject3D* o, float width, int kind);

// Name given to new objects ("OBJ" at start; the name dialog replaces it).
extern char ObjectBaseName[128];

// Clears each vertex's tag and selection value and each face's tag, selection mark and flag byte.
void ResetRefTag(CObject3D* o);
// Texture numbers 0..447 naming a scene texture slot that is not in use become 0 (both numbers of
// every face); other values are left. Returns o.
CObject3D* VerifTextures(CObject3D* o);
// The new object of primitive creation command id (cube 40069, cylinder 40070, tunnel 40071,
// stairs 40072 and 40073, sphere 40074, prism 40170, grid 40203, arc 40212, sphere of triangles
// 342, torus 592, half pipe 593, cone 626, environment sphere 15110, disk 16616, dome 16708) from
// PGActif's sizes, bevelled when PGEdit's style is 1 and the primitive bevels; rotation zero,
// kind as the command sets it, named after ObjectBaseName, tags reset. Null for other ids.
CObject3D* CreatePrimitiveObject(int id);

// The numbers of a primitive's macro line ("ADD CUBE" a b c ...): its floats and its ints, each in
// the order the line gives them. Index: the line's key in script_strings, 1 ("ADD CUBE") to 16
// ("ADD DOME").
struct PrimitiveArguments {
    float f[6];
    int n[2];
};
// The numbers the command of primitive index records from PGActif (the tunnel's flag is the bevel
// style, which makes its steps whole).
PrimitiveArguments PrimitiveArgumentsOf(int index);
// The primitive that a line of the index builds from its numbers, bevelled when bevel is set and
// the primitive bevels (not the tunnel nor the environment sphere); kind, rotation, name and tags
// as the command gives them. The command builds its object through it from PrimitiveArgumentsOf,
// so a recorded line replays to the command's object. Null for another index.
CObject3D* CreatePrimitiveFromLine(int index, const PrimitiveArguments& a, bool bevel);
