#include "platform/Coverage/Coverage.h"

void (*global_fp[kMaxCoverageFlushers])();
unsigned cur_fp;
