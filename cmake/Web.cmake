# The browser build, with Debian's emscripten (emcmake cmake): the four programs as
# WebAssembly modules in one static folder, `site/`, with the page of web/ and the ship
# to fly. Nothing is downloaded: no emscripten ports, so no window host, and neither the
# tests nor the benchmarks (they run on the native build).
set(MODE13_WINDOW OFF CACHE STRING "The window host" FORCE)
set(MODE13_TESTS OFF CACHE STRING "The tests in tests/" FORCE)
set(MODE13_BENCHMARKS OFF CACHE STRING "The benchmarks in bench/" FORCE)

set(MODE13_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${MODE13_SITE_DIR})

# -O2: as fast here as -O3, smaller, and quicker to build.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# The programs throw and catch (a bad setting, a file that cannot be written). The
# WebAssembly features every current browser has: a fifth less time a frame.
set(MODE13_WEB_OPTIONS -fexceptions -msimd128 -mnontrapping-fptoint -mbulk-memory -msign-ext)
add_compile_options(${MODE13_WEB_OPTIONS})
add_link_options(${MODE13_WEB_OPTIONS})
# Debian's emscripten has libc++ 13, without std::bit_cast.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/platform/hosts/web/libcxx13_bit_cast.h)

foreach(file index.html mode13.css mode13.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/${file} ${MODE13_SITE_DIR}/${file} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/shipfly/ship.bmp ${MODE13_SITE_DIR}/ship.bmp COPYONLY)
