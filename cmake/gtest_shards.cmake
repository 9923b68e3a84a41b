# Registers a GoogleTest program with CTest as a few tests, each running its share of the program's
# tests in one process (GoogleTest's own sharding), rather than one process per test: a process
# start costs about a second under the sanitizers and under Wine, far more than most tests take.
# The shards run side by side where CTest runs tests in parallel; a failure names the shard, and its
# output names the GoogleTest tests that failed. To run one test:
#   build/native/tests/engine_tests --gtest_filter='Suite.Name'
#
#   tervane_add_gtest(TARGET [NAME name] [SHARDS n] [FILTER gtest-filter] [TIMEOUT seconds]
#                     [ENVIRONMENT VAR=value...] [PROPERTIES name value...])
# The tests are named NAME.K-of-N (NAME is TARGET and N is 2 when not given); TIMEOUT (600 s when
# not given) holds for each shard.
function(tervane_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;SHARDS;FILTER;TIMEOUT" "ENVIRONMENT;PROPERTIES")
  if(NOT arg_NAME)
    set(arg_NAME ${target})
  endif()
  if(NOT arg_SHARDS)
    set(arg_SHARDS 2)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(filter)
  if(arg_FILTER)
    set(filter "--gtest_filter=${arg_FILTER}")
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${arg_NAME}.${number}-of-${arg_SHARDS}")
    add_test(NAME ${name} COMMAND ${target} ${filter})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index};${arg_ENVIRONMENT}"
      TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
  endforeach()
endfunction()
