# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it:
# the four programs, a man page for each, and the ship to fly with what makes pictures.
include(GNUInstallDirs)

set(MODE13_VERSION 1.0.0)
set(MODE13_DATA_DIR ${CMAKE_INSTALL_DATADIR}/mode13)

install(TARGETS springlit springnormal chargen shipfly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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

# The man pages name the installed data folder: they are made when installed, since a
# package is installed under a prefix of its own.
install(CODE "
  set(MODE13_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(MODE13_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(MODE13_VERSION ${MODE13_VERSION})
  set(MODE13_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(MODE13_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallManPages.cmake\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mode13)
set(CPACK_PACKAGE_VERSION ${MODE13_VERSION})
set(CPACK_PACKAGE_CONTACT "mode13 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four DOS and VGA era programs on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "springlit and springnormal draw a lit spring in software, chargen loads a raw text\n\
font, shipfly flies a bitmap spaceship over a random background: exact to the bit, on\n\
an emulated PC shown in a window, in a terminal, or nowhere for recordings.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the programs link (dpkg-shlibdeps, package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package is of the Debian architecture the compiler builds for, which may be another
# machine's; dpkg-shlibdeps reads the libraries of that architecture, with its objdump.
find_program(MODE13_DPKG_ARCHITECTURE dpkg-architecture)
if(MODE13_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND ${MODE13_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(WRITE ${PROJECT_BINARY_DIR}/CPackHostArchitecture.cmake
       "set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})\n")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackHostArchitecture.cmake)
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
