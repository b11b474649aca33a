# Installation and the Debian package. Included at the end of the root
# CMakeLists.txt, after every target exists.
#
#   bin/                                 Folvex, FolvexCatalog, folvex-list, folvex-catalog
#   share/applications/                  the desktop entries
#   share/icons/hicolor/*/apps/          the icon, SVG and PNG
#   share/metainfo/                      AppStream data
#   share/man/man1/                      manual pages
#   share/bash-completion/completions/   folvex-list's and folvex-catalog's completion
#   share/doc/folvex/                    the user manual, README, licence
#
# The program finds its installation by this layout (platform/ProgramFiles):
# an executable in the bin folder of a prefix whose doc folder exists keeps
# its settings per user and reads the manual from the doc folder.

include(GNUInstallDirs)
# The documentation folder is named after the package, not the project,
# unless it was chosen.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/folvex")
endif()

set(FOLVEX_APP_ID org.folvex.Folvex)

set_property(SOURCE platform/ProgramFiles.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  FOLVEX_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
  FOLVEX_INSTALL_DOCDIR="${CMAKE_INSTALL_DOCDIR}")

# folvex-list and Folvex install themselves into the bin folder
# (cli/CMakeLists.txt, app/CMakeLists.txt).

# Manual pages, compressed as Debian wants them; man reads both forms.
find_program(FOLVEX_GZIP gzip)
set(FOLVEX_MAN_PAGES folvex-list.1)
if(TARGET folvex-catalog)
  list(APPEND FOLVEX_MAN_PAGES folvex-catalog.1)
endif()
if(TARGET Folvex)
  list(APPEND FOLVEX_MAN_PAGES Folvex.1)
endif()
if(TARGET FolvexCatalog)
  list(APPEND FOLVEX_MAN_PAGES FolvexCatalog.1)
endif()
foreach(page IN LISTS FOLVEX_MAN_PAGES)
  set(source "${PROJECT_SOURCE_DIR}/docs/man/${page}")
  if(FOLVEX_GZIP)
    set(target "${PROJECT_BINARY_DIR}/man/${page}.gz")
    add_custom_command(OUTPUT "${target}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/man"
      COMMAND ${FOLVEX_GZIP} -9 -n -c "${source}" > "${target}"
      DEPENDS "${source}"
      VERBATIM)
    list(APPEND FOLVEX_MAN_OUTPUTS "${target}")
    install(FILES "${target}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  else()
    install(FILES "${source}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  endif()
endforeach()
add_custom_target(folvex_man_pages ALL DEPENDS ${FOLVEX_MAN_OUTPUTS})

install(FILES res/completion/folvex-list
  DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
if(TARGET folvex-catalog)
  install(FILES res/completion/folvex-catalog
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
endif()

install(FILES "docs/User Manual.htm" README.md LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# What only a desktop uses comes with the window.
if(TARGET Folvex)
  install(FILES res/desktop/${FOLVEX_APP_ID}.desktop
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES res/desktop/${FOLVEX_APP_ID}.metainfo.xml
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  install(FILES res/icons/${FOLVEX_APP_ID}.svg
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  foreach(size 16 32 48 64 128 256)
    install(FILES res/icons/${FOLVEX_APP_ID}-${size}.png
      DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
      RENAME ${FOLVEX_APP_ID}.png)
  endforeach()
endif()

# The catalog window has a desktop entry and AppStream data of its own,
# with Folvex's icon.
if(TARGET FolvexCatalog)
  install(FILES res/desktop/org.folvex.FolvexCatalog.desktop
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES res/desktop/org.folvex.FolvexCatalog.metainfo.xml
    DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endif()

# The Debian package: ./dev package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folvex)
set(CPACK_PACKAGE_VENDOR "Folvex developers")
set(CPACK_PACKAGE_CONTACT "Folvex developers <developers@folvex.org>")
set(CPACK_PACKAGE_VERSION "1.0~beta3")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw a folder's structure into a text file")
set(CPACK_PACKAGE_DESCRIPTION [=[
Folvex writes a tree list file: a plain text file that draws the folder
structure of a drive or folder, one line per folder or file, with
box-drawing characters in front of each name and a header with the date,
the rule and the depth. Rules list every entry, folders only, or the files
with chosen extensions; the depth can be limited.
.
The package holds the window Folvex and the command folvex-list, which
makes the same lists from a terminal or a script.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://folvex.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Debian wants the licence as doc/<package>/copyright and a compressed
# changelog beside it; both go into the package only.
set(FOLVEX_DEB_DOCS "${PROJECT_BINARY_DIR}/deb-docs")
file(MAKE_DIRECTORY "${FOLVEX_DEB_DOCS}")
configure_file(LICENSE "${FOLVEX_DEB_DOCS}/copyright" COPYONLY)
configure_file(cmake/changelog.in "${FOLVEX_DEB_DOCS}/changelog" @ONLY)
if(FOLVEX_GZIP)
  execute_process(COMMAND ${FOLVEX_GZIP} -9 -n -f "${FOLVEX_DEB_DOCS}/changelog")
endif()
configure_file(cmake/DebianDocs.cmake.in "${PROJECT_BINARY_DIR}/DebianDocs.cmake" @ONLY)
set(CPACK_INSTALL_SCRIPTS "${PROJECT_BINARY_DIR}/DebianDocs.cmake")
include(CPack)
