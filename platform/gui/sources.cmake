# The one part of platform/ that uses Qt: the seam every modal window and
# shell request passes through, and the program's drawn pictures.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/gui/DialogSeam.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Icons.cpp
)
