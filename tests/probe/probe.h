// The probe: a small program over the hardware-shaped calls and the display
// library that shows its input on the screen, for the host's tests.
#pragma once

// With no argument: mode 13h, its own keyboard handler and the mouse, one
// frame presented per retrace until Esc. With "text": three characters read
// through DOS and their codes printed.
int probe_main(int argc, char** argv);
