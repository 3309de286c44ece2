# list_squatter.exe: holds the instance list's mutex or makes its section too small, for the tests.
add_executable(list_squatter ${CMAKE_SOURCE_DIR}/testkit/list_squatter.cpp)
target_compile_options(list_squatter PRIVATE ${GLT_WARNINGS})
target_link_options(list_squatter PRIVATE -municode)
target_link_libraries(list_squatter PRIVATE glintsetup)
set_target_properties(list_squatter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit list_squatter)
