# The shell's navigation icons.
qt_add_resources(quillon-app quillon_nav_icons
  PREFIX /images/nav
  BASE ${PROJECT_SOURCE_DIR}/assets/images/nav
  FILES ${PROJECT_SOURCE_DIR}/assets/images/nav/power.svg ${PROJECT_SOURCE_DIR}/assets/images/nav/settings.svg)
