// A coverage library that says what it is asked to do, and shows that it stays loaded meanwhile.

#include <cstdio>

static int calls = 0;

extern "C" void wy_do_gcov_flush() { std::fprintf(stderr, "coverage call %d: flush\n", ++calls); }
extern "C" void wy_do_gcov_clear() { std::fprintf(stderr, "coverage call %d: clear\n", ++calls); }
