# The home screen's pictures, original art of our own, under ":/assets/images/".
set(QUILLON_IMAGES_DIR ${PROJECT_SOURCE_DIR}/assets/images)
file(GLOB QUILLON_HOME_ICONS CONFIGURE_DEPENDS ${QUILLON_IMAGES_DIR}/icons/*.svg)
qt_add_resources(quillon-app quillon_home_assets
  PREFIX /
  BASE ${PROJECT_SOURCE_DIR}
  FILES ${QUILLON_IMAGES_DIR}/logo.svg ${QUILLON_IMAGES_DIR}/world_map.png ${QUILLON_HOME_ICONS})
