// Refused: a batch in which a coroutine named the holder before it was
// complete, then the holder's plain-task member.
#include "parts/late_named.cpp"
#include "parts/late_defined.cpp"
