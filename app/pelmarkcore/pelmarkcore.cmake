# The engine link: the generated API stubs and the run-time loader.
target_link_libraries(quillon-app PUBLIC quillon-proto ${CMAKE_DL_LIBS})
