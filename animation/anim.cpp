/*
 * Defines the one global animation record that its header declares.
 */
#include "animation/anim.h"

anim_class Anim;
