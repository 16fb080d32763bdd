# The programs are built hardened as Debian builds its own packages: fortified string and
# memory functions, a stack protector, stack clash and control-flow protection where the
# compiler has them for this processor, and relocations made read-only and bound at
# start. Not in the sanitizer and fuzzing builds, whose own instrumentation checks more
# (the fortified functions would bypass the address sanitizer's), nor for a system other
# than Linux. MODE13_HARDENING=OFF builds without (to measure what it costs, say). After
# this file MODE13_HARDENED is ON or OFF.
include(CheckCXXCompilerFlag)

option(MODE13_HARDENING "Build hardened as Debian builds its own packages (Linux)" ON)
set(MODE13_HARDENED OFF)
if(MODE13_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MODE13_SANITIZE AND NOT MODE13_FUZZ)
  set(MODE13_HARDENED ON)
  # Fortification needs the optimizer; without it the C library warns.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "MODE13_HAS${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
