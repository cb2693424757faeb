# Header-only libraries from Debian (RapidJSON, cpp-httplib, nlohmann-json) are the same for every
# target, so the cross build takes the host's headers too, through a folder that holds only them:
# the host's own C headers must stay out of the cross compiler's search path.
#
#   qinghe_host_headers(<target> <PRIVATE|PUBLIC> <path below the include folder>)
function(qinghe_host_headers target scope header_path)
  string(MAKE_C_IDENTIFIER "${header_path}" id)
  find_path(QINGHE_HOST_${id} "${header_path}" NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  if(NOT CMAKE_CROSSCOMPILING)
    target_include_directories(${target} SYSTEM ${scope} "${QINGHE_HOST_${id}}")
    return()
  endif()
  # The first folder of the path (or the header itself) is linked into a folder of its own.
  string(REGEX REPLACE "/.*$" "" top "${header_path}")
  set(only "${CMAKE_BINARY_DIR}/host-headers/${id}")
  file(MAKE_DIRECTORY "${only}")
  if(NOT EXISTS "${only}/${top}")
    file(CREATE_LINK "${QINGHE_HOST_${id}}/${top}" "${only}/${top}" SYMBOLIC)
  endif()
  target_include_directories(${target} SYSTEM ${scope} "${only}")
endfunction()
