# Read by cpack before it makes the Debian package: its Depends, from the libraries the
# built programs link, as dpkg-shlibdeps (package dpkg-dev) finds them in the libraries
# of the package's architecture. (CPack's own way to it runs the `file` program on every
# file of the package, which a system need not have.) Wants MODE13_PACKAGE_ARCHITECTURE
# and MODE13_BUILT_PROGRAMS.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(MODE13_SHLIBDEPS dpkg-shlibdeps)
if(NOT MODE13_SHLIBDEPS)
  message(FATAL_ERROR "mode13: the package's dependencies are read by dpkg-shlibdeps, which "
    "is not installed: install the package dpkg-dev (apt-get install dpkg-dev)")
endif()
if(MODE13_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${MODE13_PACKAGE_ARCHITECTURE})
endif()
# dpkg-shlibdeps wants a source package's folder, with a debian/control, even an empty
# one: a temporary one, so that whoever makes the package needs no right to the build.
execute_process(COMMAND mktemp -d --tmpdir mode13-depends-XXXXXX
                OUTPUT_VARIABLE work_dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${work_dir}/debian/control "")
execute_process(COMMAND ${MODE13_SHLIBDEPS} -O ${MODE13_BUILT_PROGRAMS}
                WORKING_DIRECTORY ${work_dir}
                OUTPUT_VARIABLE depends ERROR_VARIABLE errors RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work_dir})
if(NOT result EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "mode13: dpkg-shlibdeps could not read the programs' dependencies:\n"
    "${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
