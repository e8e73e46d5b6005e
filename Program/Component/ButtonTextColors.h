// The text colours of a skinned button from the skin's preferences: the three
// button states and the disabled grey, twice (normal, then checked).
#pragma once

#include "Outside/Quillon/Quillon.h"

TEXT_COLOR GetSkinButtonTextColors();
// Black for the three states of both halves, with the same greys.
TEXT_COLOR GetSelectedButtonTextColors();
