// Builds: the holder of the two incomplete-name rows alone, so what those
// rows refuse is the coroutine that named it early.
#include "parts/late_defined.cpp"
