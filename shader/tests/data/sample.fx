[VERTEXFORMAT]
    XYZ DIFFUSE TEX0
[DEFINES]
    TEXTURE Tex;
    MATRIX PROJ;
    CONST Half = 0.5,0.5,0.5,1;
    DWORD Flags;
    MATRIX PALETTE[300];
[TECHNIQUE]
[PASS0]
    [POSITION]
        oPos = iPos *4 PROJ;
    [DIFFUSE]
        oDiffuse = iDiffuse;
    [MAPPING0]
        oTexture0.xy = iTexture0.xy;
    [SHADER]
        if (Out.a > 0.5) { Out += Diffuse; } else Out = Tex0;
        Out = sample(0,Tex0);
        Out = Out * Diffuse;
    [RENDER_STATE]
        Texture[0] Tex
        Blend False
        AlphaRef Var
[END]
