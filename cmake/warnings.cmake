# The project's own targets compile with a strict set of warnings, as errors. They are set on each
# target of this source tree (not globally), so that sources from outside it, such as GoogleTest
# built from /usr/src by the cross build, keep their own settings.

# -Wconversion and -Wsign-conversion catch sizes and byte values narrowed or turned signed without
# a cast, the kind of fault a file of any length or bytes above 0x7F would show.
set(TERVANE_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wimplicit-fallthrough -Wundef)

option(TERVANE_WARNINGS_AS_ERRORS "Make the strict warnings errors" ON)

# Sets the warnings on every buildable target defined in dir and below it, from this source tree.
function(tervane_strict_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source_dir}" NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    if(NOT MSVC)
      target_compile_options(${target} PRIVATE ${TERVANE_WARNINGS})
    endif()
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${TERVANE_WARNINGS_AS_ERRORS})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tervane_strict_warnings(${subdir})
  endforeach()
endfunction()
