# Run at install time: makes the man pages from docs/man/*.1.in and the sections every
# program shares, with the data folder of this installation written into them, and
# installs them compressed as Debian wants them (gzip -9, no name or time in the header).
# Wants MODE13_SOURCE_DIR, MODE13_BINARY_DIR, MODE13_VERSION, MODE13_MAN_DATE,
# MODE13_MANDIR and MODE13_DATADIR (both relative to the prefix, or absolute).
foreach(section display-keys environment exit-status files)
  string(TOUPPER "MODE13_MAN_${section}" variable)
  string(REPLACE "-" "_" variable ${variable})
  file(READ ${MODE13_SOURCE_DIR}/docs/man/common/${section}.man ${variable})
  string(STRIP "${${variable}}" ${variable})
endforeach()
cmake_path(ABSOLUTE_PATH MODE13_DATADIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           OUTPUT_VARIABLE MODE13_MAN_DATA_DIR)
cmake_path(APPEND MODE13_MAN_DATA_DIR mode13)
cmake_path(ABSOLUTE_PATH MODE13_MANDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           OUTPUT_VARIABLE man_dir)

# Made in a folder of this installation's own, gone afterwards: an install through sudo
# leaves no page of root's in the build folder.
string(RANDOM LENGTH 8 suffix)
set(made ${MODE13_BINARY_DIR}/man-pages-${suffix})
foreach(page springlit springnormal chargen shipfly)
  # One page tells of both spring programs; each has it under its own name.
  string(REPLACE springnormal springlit source ${page})
  string(TOUPPER ${page} MODE13_MAN_TITLE)
  configure_file(${MODE13_SOURCE_DIR}/docs/man/${source}.1.in ${made}/${page}.1 @ONLY)
  execute_process(COMMAND gzip -9nc ${made}/${page}.1 OUTPUT_FILE ${made}/${page}.1.gz
                  COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL ${made}/${page}.1.gz DESTINATION ${man_dir}/man1)
endforeach()
file(REMOVE_RECURSE ${made})
