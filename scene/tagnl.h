// Numbering of the connected face groups of an object for the lighting and the cutting tools.
#pragma once

class CObject3D;

// Builds the edge neighbours through shared positions (SetF012Near) and writes into every face's
// nL the number of its connected group, from 1 in the order of each group's lowest face; the
// face tags are left at 0.
void tagNL(CObject3D* obj);
