# The library reaches the host only through the embedding layer.
target_link_libraries(quillon-app PUBLIC quillon-ui-engine)
