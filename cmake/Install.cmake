# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it:
# the four programs, a man page for each, and the ship to fly with what makes pictures;
# `cmake -P uninstall.cmake` in the build folder removes what was installed.
include(GNUInstallDirs)

set(MODE13_VERSION 1.0.0)
# The release's time, 2026-12-22 00:00 UTC in seconds since 1970: the date of the man
# pages and of the changelog.
set(MODE13_RELEASE_TIME 1797897600)
set(MODE13_MAINTAINER "mode13 developers <mode13@example.org>" CACHE STRING
    "Who makes the package, as \"name <address>\"")
set(MODE13_DATA_DIR ${CMAKE_INSTALL_DATADIR}/mode13)

set(installed_programs springlit springnormal chargen shipfly)
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's, or cmake --install --strip) drops the compilers'
# notes in .comment too, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    set(bin_dir \"${CMAKE_INSTALL_BINDIR}\")
    cmake_path(ABSOLUTE_PATH bin_dir BASE_DIRECTORY \${CMAKE_INSTALL_PREFIX})
    foreach(program ${installed_programs})
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${bin_dir}/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES ${PROJECT_SOURCE_DIR}/shipfly/ship.bmp ${PROJECT_SOURCE_DIR}/shipfly/default-palette-clut.png
        DESTINATION ${MODE13_DATA_DIR})

# The programs carry a font derived from Terminus Font, whose notice and licence must go
# with them: they are taken from the comment of the generated font file.
file(STRINGS ${PROJECT_SOURCE_DIR}/platform/pc/builtin_font.cpp font_notice REGEX "^//(   |$)")
list(TRANSFORM font_notice REPLACE "^//(   )?" "")
list(JOIN font_notice "\n" font_notice)
string(STRIP "${font_notice}" font_notice)
file(WRITE ${PROJECT_BINARY_DIR}/copyright
  "The programs' built-in 8x16 text font is derived from Terminus Font.\n"
  "Its notice and licence:\n\n${font_notice}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The dates, from the release's time (string(TIMESTAMP) reads it from SOURCE_DATE_EPOCH).
set(build_time "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${MODE13_RELEASE_TIME})
string(TIMESTAMP MODE13_MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${build_time}")

# The changelog, in Debian's form, compressed as Debian wants it: gzip -9 without a name
# or time in its header, so that the same source makes the same file.
file(WRITE ${PROJECT_BINARY_DIR}/changelog
  "mode13 (${MODE13_VERSION}) unstable; urgency=medium\n\n"
  "  * First release: springlit, springnormal, chargen and shipfly.\n\n"
  " -- ${MODE13_MAINTAINER}  ${changelog_date}\n")
execute_process(COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man pages name the installed data folder: they are made when installed, since a
# package is installed under a prefix of its own.
install(CODE "
  set(MODE13_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(MODE13_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(MODE13_VERSION ${MODE13_VERSION})
  set(MODE13_MAN_DATE ${MODE13_MAN_DATE})
  set(MODE13_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(MODE13_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDocs.cmake\")")

configure_file(${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake ${PROJECT_BINARY_DIR}/uninstall.cmake COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mode13)
set(CPACK_PACKAGE_VERSION ${MODE13_VERSION})
set(CPACK_PACKAGE_CONTACT "${MODE13_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four DOS and VGA era programs on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "springlit and springnormal draw a lit spring in software, chargen loads a\n\
raw text font, shipfly flies a bitmap spaceship over a random background:\n\
exact to the bit, on an emulated PC shown in a window, in a terminal, or\n\
nowhere for recordings.")
# Graphics demonstrations, not games: their place is /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package is of the Debian architecture the compiler builds for, which may be another
# machine's; dpkg-shlibdeps reads the libraries of that architecture, with its objdump.
find_program(MODE13_DPKG_ARCHITECTURE dpkg-architecture)
if(MODE13_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND ${MODE13_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
# Depends is read from the libraries the built programs link when the package is made
# (cmake/PackageDepends.cmake, with dpkg-shlibdeps of package dpkg-dev).
list(TRANSFORM installed_programs PREPEND ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ OUTPUT_VARIABLE built_programs)
file(WRITE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
  "set(MODE13_PACKAGE_ARCHITECTURE \"${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}\")\n"
  "set(MODE13_BUILT_PROGRAMS \"${built_programs}\")\n"
  "include(\"${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_STRIP_FILES ON)
include(CPack)
