// Refused: a coroutine takes a class that this unit never completes, which
// may be a holder.
#include "parts/late_named.cpp"
