// The by-value copy of a whole scene that the editor's scene tabs keep. The copy takes the
// source's bytes: every pointer (objects, textures, buffers, tables, script texts) is shared, not
// duplicated, and belongs to whichever copy is live; the previous pointers of the destination are
// forgotten, not freed (they belong to the copy they were taken from). The members whose type
// manages its own storage cannot be shared so: the lists and texts are copied by value (each copy
// owns its own), the lightmap work in progress and the compression threads stay where they are
// (the destination keeps its own), and the effect registry's entries, which point into the scene
// itself, follow the copy. Main thread; the source's worker threads are waited for first.
#pragma once

class ZOR;

void CopySceneState(ZOR& dst, ZOR& src);
// The same into a scene that owns its content (one never copied over): that content is freed
// first, as the scene's destructor frees it.
void ReplaceSceneWithCopy(ZOR& dst, ZOR& src);
// The same into storage that holds no scene (one ended by DestroySharedSceneCopy).
void CopySceneIntoStorage(ZOR& storage, ZOR& src);
// True when the two scenes hold the same content (one is the copy of the other): the same tables.
bool SceneSharesContent(const ZOR& a, const ZOR& b);
// Ends a copy that shares its content with another scene: only what the copy owns by value is
// destroyed (the shared content stays with the other). The storage is left unusable as a scene.
void DestroySharedSceneCopy(ZOR& z);
// The names of the members the copy handles by value or keeps in place, ended by a null entry
// (a test checks that every member of such a type in scene/zor.h is listed).
extern const char* const SCENE_COPY_SPECIAL_MEMBERS[];
