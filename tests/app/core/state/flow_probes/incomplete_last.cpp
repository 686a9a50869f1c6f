// Refused: the same two files in the other order.
#include "parts/late_defined.cpp"
#include "parts/late_named.cpp"
