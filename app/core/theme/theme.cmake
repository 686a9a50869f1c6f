# The desktop's colour-scheme setting is read over D-Bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
target_link_libraries(quillon-app PUBLIC Qt6::DBus)
