# The engine link: the RPC stack, the engine's API clients and the threads
# their calls run on. A library of its own, which the app library opens when
# it first sets the engine up, so the app library's load, before the window
# shows, does not bring in gRPC and protobuf with their some 70 objects.
file(GLOB QUILLON_CORE_LINK_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.hpp)
add_library(quillon-core-link SHARED ${QUILLON_CORE_LINK_SOURCES})
set_target_properties(quillon-core-link PROPERTIES OUTPUT_NAME quillon-core-link)
# It calls back into whichever app library opened it (the engine's, or the
# one a test links), so it takes the app library's headers and definitions
# but no link to either: the symbols resolve when it is opened.
target_include_directories(quillon-core-link PRIVATE
  $<TARGET_PROPERTY:quillon-app,INCLUDE_DIRECTORIES>)
target_compile_definitions(quillon-core-link PRIVATE
  $<TARGET_PROPERTY:quillon-app,COMPILE_DEFINITIONS>)
target_link_libraries(quillon-core-link PUBLIC quillon-proto
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json
  Threads::Threads)
quillon_strict(quillon-core-link)
target_link_options(quillon-core-link PRIVATE -Wl,-Bsymbolic-functions)
quillon_use_pch(quillon-core-link quillon-pch)
