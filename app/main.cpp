/*
 * Calls use_one_heap_arena first, then returns run_application's result as exit code.
 */
#include "app/application.h"
#include "engine/heap_arenas.h"

int main(int argc, char** argv)
{
    use_one_heap_arena();
    return run_application(argc, argv);
}
