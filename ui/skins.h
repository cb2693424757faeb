#pragma once

// Gives every window of the process the look of skin `number`; numbers without a skin of ours
// give the plain look.
void apply_skin(int number);
