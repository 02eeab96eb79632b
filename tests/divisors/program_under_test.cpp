// The divisors program's main routine as a function the tests call over the
// scripted host. Its headers come first so that the renaming reaches only the
// routine itself.
#include <array>
#include <cmath>
#include <cstdint>

#include <console/console>

#define main divisors_main
#include "programs/divisors/main.cpp"
