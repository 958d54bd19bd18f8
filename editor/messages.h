// The editor's small shared services: fixed messages shown in the information window, the wait
// cursor, the two tooltip channels, the screen zones under the mouse, the scratch-string pool,
// file-name helpers, the animation panel reset and the textures of the strip and panels.
#pragma once

// Fixed messages: each copies its text into str_Attention and shows it (DialogInfos); off the
// main thread it posts it instead (DEFER), for the next frame.
void POK_NOTADDED();
void POK_ANIM();
void POK_FACESOPS();
void POK_CANNOTVERTICES();
void POK_CANNOT();
void POK_CANNOTPROCESS();
void POK_CANNOT_FORMAT();
void POK_UNBELIEVE();
void POK_CANNOTRENDERING();
void POK_CANNOT_HIERARCHICAL();
void POK_CANNOT_HIERARCHICAL2();
void POK_HIERARCHICAL();
void POK_HIERARCHICAL2();
void POK_SR();
void POK_CUBIC();
void POK_INVALID();
void POK_CANNOTS();
void POK_CANNOTLINK();
void POK_SAVED();
void POK_NOTHINGBANK();
void POK_USAGE();
// "Animation Script has been compiled." (in **Debug** mode with SCRIPT_PROG_USE_BYTECODE_FOR_DEBUG).
void POK_SCRIPT();
// What str_Attention holds already (a script error report the caller put there).
void POK_ERRORINSCRIPT();
// The text kept in str_Attention (cut to 1,023 bytes) for the frame to show on its next pass.
void DEFER_INFOS(const char* text);
// The given text, cut to the 1,023 bytes str_Attention holds.
void POK_ERRORMESSAGE(const char* text);
// The information window bridge of core/messages.h: POK_ERRORMESSAGE.
void POK_INFO_Editor(const char* text);
// Marks the calling thread as the one that shows messages (the editor's start-up does).
void SetMessagesThread();

// The wait cursor on and off (the busy cursor hook of core/editorhooks.h is EditorPOK_WAIT);
// nothing on the command worker, whose wait keeps the busy cursor on the main thread.
void EditorPOK_WAIT();
void POK_ENDWAIT();

// Tooltips: the text (cut to 4,095 bytes) for the next frame, shown for 50, 140 and 50 frames;
// Act uses the second channel. CreateToolTipDynamicInfo shows str_context_help_warning at once
// for 70 frames; UpdateTooltipOnTheFly shows the posted texts at once.
void TooltipMessageEditor(const char* text);
void TooltipMessageWait(const char* text);
void TooltipMessageAct(const char* text);
void CreateToolTipDynamicInfo();
void CreateToolTipDynamicInfoProcess();
void UpdateTooltipOnTheFly();

// 3 over the texture strip, 2 over the panel column, 1 over the 3D view or an open tool window
// (which sets WINDOWS_LAYER), 0 elsewhere.
int WhereIsItTheMouse();

// Scratch strings freed all together: at most MEMORY_STR_BLOCKS between two resets. A request
// past that is refused: null, with a message on stderr.
constexpr int MEMORY_STR_BLOCKS = 16384;
extern char* MemoryStr[MEMORY_STR_BLOCKS];
extern int MemoryStrPos;
char* GetMemoryStr(int size);
void MemoryStrReset();
void MemoryStrInit(int);
void MemoryStrFree();
void SetMemoryOptim(int);

// File names: setExt overwrites the three characters after the last '.' (the first three of a
// name without one) with the first three of ext, without a terminator; str_parse_slash turns
// every '\' into '/' and returns the length; str_cleanstuff cuts at the first CR or LF;
// SetNameFile clears the window title and keeps the path as ZOR_FILENAME (empty for null).
void setExt(char* path, const char* ext);
int str_parse_slash(char* text);
void str_cleanstuff(char* text);
void SetNameFile(const char* path);

// Scene: every object's buffers to rebuild; the empty hook of the games; the animation panel and
// record reset. (A slot's flat bump map, BumpMapZero, is in scene/texturefill.h.)
void Touch();
void GAMES_ACTIVATE_PROC(bool, bool);
void RESETANIM();

// Texture 2040 (16 x 16 of (245, 246, 247)); the texture strip's list rebuilt (returns its
// entries); the same with the strip's textures 2031 to 2033.
void AddTexturePanels();
// The panel textures (2010 white, 2011 light, 2012 the column's background: "panels.png" of the
// working folder when it reads, else a flat colour) and the panel fonts; with resetIcons the
// panels' icons made again. In dark mode texture 2012 follows the window frame's colour.
void InitRenderUserOptions(int resetIcons);
void ReloadTextureColorRightMenus();
int InitTRenderTexturesEditor();
int InitTRenderTexturesStart();

// The row of code `code` of the panel titled `title` (the first in row order), null when the panel
// or the row does not exist.
class WItem;
WItem* PanelRow(const char* title, int code);
