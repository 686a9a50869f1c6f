// Refused: a batch in which a coroutine named the holder before it was
// complete, then the holder.
#include "parts/late_named.cpp"
#include "parts/late_defined.cpp"
