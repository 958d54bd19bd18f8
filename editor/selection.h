// The selection effects: eleven effects in the system's effect language with which the 3D view
// draws what is selected (translucent highlights, flat silhouettes, the halo and black edges).
// Made once by the editor initialisation, each compiled at its first use (the render device's
// deferred effects), released at shutdown. Main thread (the GL context).
#pragma once

class CVertexBuffer;

extern CVertexBuffer *eff_dof, *eff_dof2, *eff_edges, *eff_sel_added, *eff_sel_addedN, *eff_sel, *eff_sel2,
    *eff_sel_ts, *eff_selN, *eff_sel2N, *eff_sel_tsN;
extern unsigned char varInitShadersSelection;

// The effect texts, in creation order, with their names.
struct SelectionEffectText {
    const char* name;
    const char* text;
    CVertexBuffer** effect;
};
extern const SelectionEffectText SELECTION_EFFECTS[11];

// Creates the eleven effects once, their compiles deferred (a second call does nothing).
void InitShadersSelection();
// Releases and deletes them when they were made and clears the pointers (the flag stays).
void KillShadersSelection();
