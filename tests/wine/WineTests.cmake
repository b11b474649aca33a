# Windows test programs under Wine, for a cross build (CMAKE_CROSSCOMPILING_EMULATOR
# is wine, from cmake/mingw-w64.cmake).
#
# Wine starts in about five seconds when no server runs, so every test
# program of the build shares one: the test wine_server_start (a CTest
# fixture) starts a persistent wineserver with the prefix in the build
# folder and warms it, wine_server_stop ends it, and each program runs once,
# all its cases in one process (its main, support/CheckedMain.cpp, fails a
# run in which no case passed).
#
# A test program joins with folvex_add_windows_test(TARGET [ARGS...]): the
# programs made by folvex_add_test do so already; a program with a main of
# its own (the window's tests in win32app/tests) calls it after
# add_executable. Wine takes the display of the caller: the window's tests
# make windows and need one (./dev test runs CTest under xvfb-run -a); the
# other programs make none.

set(FOLVEX_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(FOLVEX_WINE_ENVIRONMENT "WINEPREFIX=${FOLVEX_WINEPREFIX}" "WINEDEBUG=-all")

add_test(NAME wine_server_start COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wineserver.sh start)
add_test(NAME wine_server_stop COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wineserver.sh stop)
set_tests_properties(wine_server_start PROPERTIES
  FIXTURES_SETUP wine_server TIMEOUT 300 ENVIRONMENT "${FOLVEX_WINE_ENVIRONMENT}")
set_tests_properties(wine_server_stop PROPERTIES
  FIXTURES_CLEANUP wine_server TIMEOUT 60 ENVIRONMENT "${FOLVEX_WINE_ENVIRONMENT}")

# A function sees its caller's variables, not this file's: the environment
# is made again from the build folder.
function(folvex_add_windows_test target)
  add_test(NAME ${target} COMMAND ${target} ${ARGN})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED wine_server TIMEOUT 600
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDEBUG=-all")
endfunction()
