/*
 * Prints the broken property to stderr, then aborts, so control never returns.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzInput.h"

namespace fuzz {

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
