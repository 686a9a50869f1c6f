# The screens' icons and the application logo.
file(GLOB QUILLON_SCREEN_ICONS ${PROJECT_SOURCE_DIR}/assets/images/icons/*.svg)
qt_add_resources(quillon-app quillon_screen_icons
  PREFIX /images
  BASE ${PROJECT_SOURCE_DIR}/assets/images
  FILES ${QUILLON_SCREEN_ICONS} ${PROJECT_SOURCE_DIR}/assets/images/logo.svg)
