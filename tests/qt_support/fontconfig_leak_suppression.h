#pragma once

// For a test program that holds the whole program, included once in it.
#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its font patterns behind encoded offsets that the leak checker cannot follow;
// the program's ending checks for leaks while Qt still holds fontconfig.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
