// The information label of the current object: on request (TAG_DRAW_TOOLTIP) the view frame
// writes a multi-line description of the current world or added object into
// str_context_help_warning (lines separated by CR LF) and shows it as the view's tooltip.
#pragma once

// Builds the label when one is asked for and no animation is being rendered out.
void InformationLabel();
