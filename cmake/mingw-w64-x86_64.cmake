# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, whose
# std::thread and std::mutex the worker pool uses), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# GoogleTest's project enables C as well.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Debian's MinGW libraries, and the Windows Qt and curl where CMAKE_PREFIX_PATH names them
# (scripts/windows-deps builds them outside this root).
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that carry their C++ runtime and thread library, so Wine needs no MinGW DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The test programs run under Wine: in the prefix WINEPREFIX names, else in one of this build
# folder of its own (made on the first start), without its debug output and without a display, finding the DLLs of the MinGW
# runtime and of the Windows builds of Qt and curl (scripts/windows-deps) where they are. A small
# script of the build folder sets that up: a Windows search path holds semicolons, which a CMake
# list would split.
set(qinghe_wine_path "Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib")
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  string(APPEND qinghe_wine_path ";Z:${prefix}/bin")
endforeach()
file(WRITE "${CMAKE_BINARY_DIR}/run-under-wine"
  "#!/bin/sh\n"
  "exec /usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY \"WINEPREFIX=\${WINEPREFIX:-${CMAKE_BINARY_DIR}/wine-prefix}\" "
  "WINEDEBUG=-all WINEPATH='${qinghe_wine_path}' /usr/lib/wine/wine64 \"$@\"\n")
file(CHMOD "${CMAKE_BINARY_DIR}/run-under-wine"
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/run-under-wine")
