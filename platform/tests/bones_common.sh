# Sourced by the tests that rig libcgal-demo's man through `kestomar macro run` ($kestomar set,
# fail defined): man_scene writes the man as man.zor in the working folder; bones_lines prints the
# macro lines that give world object 0 a skeleton of 1 + 2 + 4 bones (the "Bones Edit" presses of
# New Pivot, the automatic pivots and links, the nearest-node attribution, Dump and Convert to Tree).
man_scene() {
  tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence data/meshes/man.off || fail "no libcgal-demo archive"
  "$kestomar" model convert data/meshes/man.off man.zor >/dev/null || fail "man.off did not convert"
}
bones_lines() {
  cat <<'MAC'
@select world 0
@command 15678
@panel "Bones Edit" 2305
@set SELECTED_TEMP_NODE 0
@panel "Bones Edit" 16897
@panel "Bones Edit" 17152
@panel "Bones Edit" 14082
@panel "Bones Edit" 12289
@panel "Bones Edit" 4096
MAC
}
