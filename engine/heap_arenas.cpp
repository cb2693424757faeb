#include "engine/heap_arenas.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void use_one_heap_arena()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}
