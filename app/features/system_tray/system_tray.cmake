# The tray's four icons, embedded under ":/assets/images/".
qt_add_resources(quillon-app quillon_tray_icons
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}
  FILES
    ${PROJECT_SOURCE_DIR}/assets/images/tray_icon.png
    ${PROJECT_SOURCE_DIR}/assets/images/tray_icon_dark.png
    ${PROJECT_SOURCE_DIR}/assets/images/tray_icon_disconnected.png
    ${PROJECT_SOURCE_DIR}/assets/images/tray_icon_connected.png)
