#pragma once

#include <cstdlib>

// random(n) of the whole program: the C library's generator (seeded once at start-up) taken
// modulo n; 0 when n is not positive. New setups, Randomize, the start-up colour and the colour
// chooser's custom colours all draw from it, in the order they are made.
inline int randomBelow(int n) {
    return n > 0 ? std::rand() % n : 0;
}
