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

# Code page 936, as on the users' Chinese systems: Wine takes the ANSI code
# page from the locale, and file names to the host's file system in that
# locale's charset, so it must exist with UTF-8 or every Chinese name fails.
# It is compiled into the build folder (glibc's localedef from the sources of
# package locales; LOCPATH points there), so no system locale is needed.
add_test(NAME wine_locale_zh_cn
  COMMAND sh -c "mkdir -p \"$1\" && localedef -i zh_CN -f UTF-8 \"$1/zh_CN.UTF-8\"" sh
          ${CMAKE_BINARY_DIR}/locale)
set_tests_properties(wine_locale_zh_cn PROPERTIES FIXTURES_SETUP wine_locale TIMEOUT 120)

# folvex_use_code_page_936(TEST): the test program runs in that locale.
function(folvex_use_code_page_936 test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "LOCPATH=${CMAKE_BINARY_DIR}/locale" "LC_ALL=zh_CN.UTF-8")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_locale)
endfunction()

# A function sees its caller's variables, not this file's: the environment
# is made again from the build folder.
function(folvex_add_windows_test target)
  add_test(NAME ${target} COMMAND ${target} ${ARGN})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED wine_server TIMEOUT 600
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDEBUG=-all")
endfunction()
