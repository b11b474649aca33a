# The one part of platform/ that uses Qt: the seam every modal window and
# shell request passes through, the program's drawn pictures, and the
# system's quit signals brought onto the event loop.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/gui/DialogSeam.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Icons.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/QuitSignals.cpp
)
