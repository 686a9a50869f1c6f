// Refused: a holder's member that returns a plain task, alone in its unit.
#include "parts/late_defined.cpp"
