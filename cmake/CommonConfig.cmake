# Warnings and defines shared by every target of ours; third-party headers stay quiet.
add_library(qinghe_common INTERFACE)
if(MSVC)
  # The sources hold Chinese text in UTF-8, and the Qt-free code expects UTF-8 literals: /utf-8
  # makes both the source and the execution character set UTF-8.
  target_compile_options(qinghe_common INTERFACE /W4 /WX /utf-8)
else()
  target_compile_options(qinghe_common INTERFACE -Wall -Wextra -Werror
    # GCC 12 reports string concatenations as overlapping copies at -O3 (GCC bug 105651).
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endif()
target_compile_definitions(qinghe_common INTERFACE
  QINGHE_VERSION="${PROJECT_VERSION}"
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
  $<$<CONFIG:Debug>:QT_FORCE_ASSERTS>)
target_include_directories(qinghe_common INTERFACE ${PROJECT_SOURCE_DIR})

if(QINGHE_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QINGHE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QINGHE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QINGHE_SANITIZE must be '', 'address' or 'thread'")
endif()
