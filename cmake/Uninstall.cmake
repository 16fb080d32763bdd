# Removes what `cmake --install` of this build put in, as its install manifest lists it:
#   cmake -P BUILD_DIR/uninstall.cmake
# every file, then each of the programs' own folders (share/mode13, share/doc/mode13) that
# is left empty. Folders others share, bin/ and share/man/man1/ among them, stay.
set(manifest ${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt)
if(NOT EXISTS ${manifest})
  message(FATAL_ERROR "uninstall: ${manifest} is missing: this build was not installed")
endif()
file(STRINGS ${manifest} installed)
set(folders "")
foreach(file IN LISTS installed)
  if(EXISTS ${file} OR IS_SYMLINK ${file})
    file(REMOVE ${file})
  endif()
  cmake_path(GET file PARENT_PATH folder)
  cmake_path(GET folder FILENAME name)
  if(name STREQUAL "mode13")
    list(APPEND folders ${folder})
  endif()
endforeach()
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  # rmdir removes a folder only when it is empty: anything else put there stays.
  execute_process(COMMAND rmdir ${folder} ERROR_QUIET)
endforeach()
