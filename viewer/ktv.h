// KTV, the sprite-sheet animation viewer: its entry, and the naming rule by
// which the host finds the sheet the viewer opens.
#pragma once

#include "viewer/picture_name.h"

// The program's entry, with its own command line.
int ktv_main(int argc, char** argv);
