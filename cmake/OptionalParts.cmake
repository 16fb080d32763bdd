# The window host, the tests and the benchmarks need packages a user of the programs may
# do without (a recording server has no use for a window): each is ON (built, its
# packages required), OFF, or AUTO (the default: built where its packages are found).
# After this file, MODE13_WINDOW, MODE13_TESTS and MODE13_BENCHMARKS are ON or OFF.
function(mode13_optional_part part description package)
  set(MODE13_${part} AUTO CACHE STRING "${description}: ON, OFF or AUTO (where ${package} is found)")
  set_property(CACHE MODE13_${part} PROPERTY STRINGS ON OFF AUTO)
  set(wanted ${MODE13_${part}})
  if(wanted STREQUAL "AUTO")
    find_package(${package} QUIET)
    if(${package}_FOUND)
      set(wanted ON)
    else()
      message(STATUS "${description}: not built, ${package} was not found")
      set(wanted OFF)
    endif()
  endif()
  set(MODE13_${part} ${wanted} PARENT_SCOPE)
endfunction()

mode13_optional_part(WINDOW "The window host" SDL2)
mode13_optional_part(TESTS "The tests in tests/" GTest)
mode13_optional_part(BENCHMARKS "The benchmarks in bench/" benchmark)
