# tervane_add_import_test(<target> <allowed-list-file>)
#
# Adds the test "<target>.imports": the functions the built Windows program <target> imports from
# DLLs (read from its import table with the MinGW objdump, on the building machine) must be exactly
# those in the list, one "dll!Function" per line, "#" starting a comment. The list holds only
# functions of system DLLs that Windows 7 SP1 has, so that a program that would not load there
# fails this test, and a new import is a decision someone wrote down. The test names every import
# that is new or no longer there.
set(TERVANE_CHECK_IMPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_imports.cmake)

function(tervane_add_import_test target allowed_list)
  if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "tervane_add_import_test: no objdump for the target's files was found")
  endif()
  add_test(NAME ${target}.imports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${target}>
      -DALLOWED=${allowed_list} -P ${TERVANE_CHECK_IMPORTS_SCRIPT})
endfunction()
