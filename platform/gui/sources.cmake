# The framework layer of the window: the one part of platform/ that uses Qt.
target_sources(folvex_gui PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/gui/ControlWidgets.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Controls.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/DataExchange.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Dialog.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/DialogSeam.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/DialogTemplate.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Gdi.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Icons.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/PropertyPage.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/PropertySheet.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/WinApp.cpp
  ${PROJECT_SOURCE_DIR}/platform/gui/Wnd.cpp
)
