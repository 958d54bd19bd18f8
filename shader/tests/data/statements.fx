// The declarations every statement table of the tests may use.
[VERTEXFORMAT]
    XYZ NORMAL DIFFUSE SPECULAR TEX0 TEX1 TEX2 TEX3 BLEND
[DEFINES]
    TEXTURE Tex;
    TEXTURE Tex1;
    TEXTUREVS Height;
    MATRIX M;
    MATRIX PALETTE[20];
    VECTOR a; VECTOR b; VECTOR c; VECTOR d; VECTOR e; VECTOR f; VECTOR g; VECTOR h;
    VECTOR Range;
    PSVECTOR pa; PSVECTOR pb; PSVECTOR pc; PSVECTOR pd; PSVECTOR pe; PSVECTOR pf; PSVECTOR pg; PSVECTOR ph;
    PSVECTOR SIZETEX; PSVECTOR SIZEDEST;
    MATRIXPS PM;
[TECHNIQUE] TILED
[PASS0]
    [RENDER_STATE]
        Texture[0] Tex
        Texture[1] Tex1
        TextureVS[0] Height
    [MACROS]
        twice(r5) { r6 = r5 + r5; r6; }
        sum(r5,r6) { r7 = r5 + r6; r7; }
    [PSFUNCTIONS]
        vec4 shade(vec4 col, float k)
        {
            col.x = col.x * k;
            col;
        };
        vec4 FSRSample(vec2 m)
        {
            c = sample(0,m);
            c;
        };
        vec4 FSRGatherRed(vec2 m)
        {
            c = gatherRed(0,m);
            c;
        };
        vec4 FSRGatherGreen(vec2 m)
        {
            c = gatherGreen(0,m);
            c;
        };
        vec4 FSRGatherBlue(vec2 m)
        {
            c = gatherBlue(0,m);
            c;
        };
[END]
