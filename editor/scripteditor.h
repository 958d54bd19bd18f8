// The script editor pane: Edit::draw on TextEditor once a frame below the files bar and left of
// the panel column, with the frame's input snapshot. Main thread, inside the frame.
#pragma once

// The pane at an opacity; the editor's answer goes to MAINSEL.
void DrawScriptEditor(float fade);
// The editor font's line height times the device's and the editor's text scales.
float TextEditorLineHeight();
