# Configures the tree with clang building for other processors, compiling only (no
# libraries of theirs are needed for that): for 64-bit ARM, configure goes on with the
# portable extended precision forced on; for AVR, whose double is binary32, it stops,
# saying why. Run with
# -DSOURCE, -DBINARY (a folder it may replace) and -DCLANG.

function(configure_for target)
  file(REMOVE_RECURSE ${BINARY})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_CXX_COMPILER=${CLANG}
            -DCMAKE_CXX_COMPILER_TARGET=${target} -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
            -DMODE13_TESTS=OFF -DMODE13_BENCHMARKS=OFF
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(EXISTS ${BINARY}/CMakeCache.txt)
    file(STRINGS ${BINARY}/CMakeCache.txt portable REGEX "^MODE13_PORTABLE_EXTENDED:")
  endif()
  file(REMOVE_RECURSE ${BINARY})
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(result ${result} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
  set(portable "${portable}" PARENT_SCOPE)
endfunction()

configure_for(aarch64-linux-gnu)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure stopped for aarch64:\n${errors}")
endif()
if(NOT output MATCHES "processor other than x86-64: .*MODE13_PORTABLE_EXTENDED forced ON")
  message(FATAL_ERROR "configure for aarch64 did not say the portable code is forced:\n${output}")
endif()
if(NOT portable STREQUAL "MODE13_PORTABLE_EXTENDED:BOOL=ON")
  message(FATAL_ERROR "configure for aarch64 left ${portable}")
endif()

configure_for(avr)
if(result EQUAL 0)
  message(FATAL_ERROR "configure went on for AVR, whose double is binary32:\n${output}")
endif()
if(NOT errors MATCHES "needs float and double to be IEEE binary32 and binary64, .* where they are not")
  message(FATAL_ERROR "configure for AVR stopped without saying why:\n${errors}")
endif()
