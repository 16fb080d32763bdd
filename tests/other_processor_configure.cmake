# Configures the tree with clang building for 64-bit ARM, compiling only (no ARM libraries
# are needed for that): configure must stop, saying why. Run with -DSOURCE, -DBINARY (a
# folder it may replace) and -DCLANG.
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_CXX_COMPILER=${CLANG}
          -DCMAKE_CXX_COMPILER_TARGET=aarch64-linux-gnu
          -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${BINARY})
if(result EQUAL 0)
  message(FATAL_ERROR "configure went on for aarch64:\n${output}")
endif()
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
set(why "builds only for x86-64: the renderers' arithmetic needs the x87's extended precision")
if(NOT errors MATCHES "${why}")
  message(FATAL_ERROR "configure stopped without saying why:\n${errors}")
endif()
