// The skimming flag, beside the clock that every effect reads already.
#include "core/skim.h"

bool skimming = false;
