// The mesh brushing tool: the current object reshaped by painting on it with a brush image, whose
// grey levels weigh how far each point under the disc moves (modelling/brushing.h does the
// geometry). Command 57275 switches the mode (BrushingCommands, editor/commands.h); the frame
// function calls Zozizuzaze once a frame while BRUSH_MANIA is non-zero, right after it loads the
// view matrix, and the mode-exit step ManageZozizUzaze in every frame. The inflate brush
// (DrawInflate) swells or dents the current object under the mouse on each click; the view's tool
// previews call it with the placing switch on in placing mode 5. Main thread.
#pragma once

class CVertexBuffer;

extern int PREV_BRUSH_MANIA;       // BRUSH_MANIA of the previous frame, -1 at start
extern float* LengthZozizUzaze;    // released by the mode-exit step; never filled by the tool
extern CVertexBuffer* vb_brush;    // the preview's buffer, made and released within one frame

// One frame of the tool: the brush list, the keys, the brush choice by a click on the icon, the
// cursor spot and preview of the brush on the object under the mouse, the stroke while the left
// button is down, and the heads-up display (the brush icon, force and scale).
void Zozizuzaze();
// The mode-exit step: LengthZozizUzaze released on the frame after the mode went off, then
// PREV_BRUSH_MANIA kept. Returns BRUSH_MANIA.
int ManageZozizUzaze();
// One frame of the inflate brush: Page Up and Page Down change RADIUS_IMPOSTORS_PATCH, the sphere
// and the spot show on the picked point of the current object, a click (once a press) takes an
// undo step and pushes the vertices inside the sphere out (in with left Shift; the other way for
// a world object of non-zero volume kind).
void DrawInflate();
