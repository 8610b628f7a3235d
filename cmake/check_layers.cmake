# The include check of the layer rule, run by ctest (test `layer_includes`):
#   cmake -DSOURCE_DIR=<checkout> -DLAYERS=<build>/layers.txt -P cmake/check_layers.cmake
# Every quoted #include "<folder>/..." in src/<lib>/, tests/<lib>/ and the
# bench/ and fuzz/ programs named <lib>_* must name <lib> itself or a library in
# <lib>'s dependency closure. Prints each closure, then every violation as
# file:line; fails if there is any.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LAYERS} layer_lines)
set(libs)
foreach(line IN LISTS layer_lines)
  string(REGEX MATCH "^([a-z_]+):(.*)$" _ "${line}")
  set(lib ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" deps)
  separate_arguments(deps)
  list(APPEND libs ${lib})
  set(allowed_${lib} ${lib} ${deps})
  message(STATUS "layer ${lib} uses:${CMAKE_MATCH_2}")
  if(lib IN_LIST deps)
    message(FATAL_ERROR "layer rule: `${lib}` is in its own dependency closure")
  endif()
endforeach()

set(violations 0)
function(check_file path owner)
  file(STRINGS ${path} lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/")
      set(target ${CMAKE_MATCH_1})
      if(target IN_LIST libs AND NOT target IN_LIST allowed_${owner})
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
        string(REPLACE ";" " " allowed "${allowed_${owner}}")
        message("${rel}:${n}: includes a header of `${target}`, but the layer rule lets `${owner}` use only: "
                "${allowed}")
        math(EXPR count "${violations} + 1")
        set(violations ${count} PARENT_SCOPE)
      endif()
    endif()
  endforeach()
endfunction()

foreach(lib IN LISTS libs)
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${lib}/*.h ${SOURCE_DIR}/src/${lib}/*.cc ${SOURCE_DIR}/tests/${lib}/*.h
       ${SOURCE_DIR}/tests/${lib}/*.cc ${SOURCE_DIR}/bench/${lib}_*.cc ${SOURCE_DIR}/fuzz/${lib}_*.cc)
  foreach(path IN LISTS files)
    check_file(${path} ${lib})
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "layer rule: ${violations} include(s) climb to a library that is not a dependency")
endif()
message(STATUS "layer rule: every include stays within its library's dependencies")
