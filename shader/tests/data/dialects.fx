[VERTEXFORMAT]
	XYZ NORMAL DIFFUSE TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR Tint;
	PSVECTOR Gain;
[TECHNIQUE]
[PASS0]
	[POSITION]
		p = iPos *4 WORLD;
		oPos = p *4 VIEWPROJ;
	[DIFFUSE]
		n = iNorm *3 WORLD;
		n = normalize(n);
		d = n | Light;
		c = d * Tint;
		oDiffuse = max(c, iDiffuse);
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = Diffuse * Gain;
[END]
