[VERTEXFORMAT]
	XYZ DIFFUSE TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX PROJ;
	PSVECTOR Tint;
	PSCONST Half=0.5,0.5,0.5,1.0;
[TECHNIQUE]
[PASS0]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[PSFUNCTIONS]
		vec4 dim(vec4 a)
		{
			b = a * Half;
			b;
		};
	[SHADER]
		t = sample(0,Tex0);
		t = dim(t);
		if (t.a < 0.5) discard;
		Out = t * Diffuse;
		Out = mix(Out, Tint, 0.5);
	[RENDER_STATE]
		Texture[0] Tex
[PASS1]
	[POSITION]
		oPos = iPos *4 PROJ;
	[DIFFUSE]
		oDiffuse = iDiffuse;
	[SHADER]
		Out = Diffuse * Tint;
[END]
