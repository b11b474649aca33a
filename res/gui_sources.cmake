# The pictures (drawn by res/images/make_images.py) as Qt resources named
# ":/<kind>/<number>". The object library that this makes for a static
# library is linked into every program that links folvex_gui, so the
# pictures are found without any call.
set(FOLVEX_PICTURES icon/145=icon145.xpm icon/147=icon147.xpm bitmap/151=anim151.xpm
                    cursor/134=hand134.xpm)
set(FOLVEX_PICTURE_FILES)
foreach(picture IN LISTS FOLVEX_PICTURES)
  string(REPLACE "=" ";" parts ${picture})
  list(GET parts 0 alias)
  list(GET parts 1 file)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/res/images/${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
  list(APPEND FOLVEX_PICTURE_FILES ${PROJECT_SOURCE_DIR}/res/images/${file})
endforeach()
qt_add_resources(folvex_gui folvex_pictures PREFIX "/" FILES ${FOLVEX_PICTURE_FILES})
