// The table through which an instrumented build has its coverage data written on request. Each
// instrumented module adds its flush function when it is loaded: `global_fp[cur_fp++] = flush;`.

#pragma once

inline constexpr unsigned kMaxCoverageFlushers = 1024;

extern "C" {
extern void (*global_fp[kMaxCoverageFlushers])();
extern unsigned cur_fp;
}
