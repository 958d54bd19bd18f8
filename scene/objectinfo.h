// The attribute panel's info text about the selected object of Scene (an added object in added
// mode, else a world object) with three memory estimates, and its three small edits (the env and
// attribute edits record their macro lines through ADDSCRIPT_LINE).
#pragma once

class CObject3D;

extern char AttrString[4096];
extern char ss_mem_VB[128], ss_mem_TEX[128], ss_mem_BUMP[128];

// text (4,096 bytes) gets the info text and name (1,024 bytes) the object's name; "" and
// "(null)" without a selected object.
void SetTextForSelectedWorldObject(char* text, char* name);
void GetAttributesInfos(char* name);
void ModifySelectedWOName(const char* name);
void ModifySelectedWOEnv(bool env);
void ModifySelectedWOAttributes(int a);
// "%3.3fGo", "%3.3fMo", "%3.3fKo" above 2^30, 2^20, 2^10 bytes, else "%do".
void printMOKOGO(char* out, int bytes);
char* sizeVBKO(CObject3D* obj);
int sizetex(int w, int h);
char* sizeVBTEX(CObject3D* obj);
char* sizeVBBUMP(CObject3D* obj);
