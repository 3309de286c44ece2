# copy_swapper.exe: overwrites the temporary copies of the uninstaller, for the tests.
add_executable(copy_swapper ${CMAKE_SOURCE_DIR}/testkit/copy_swapper.cpp)
target_compile_options(copy_swapper PRIVATE ${GLT_WARNINGS})
target_link_options(copy_swapper PRIVATE -municode)
set_target_properties(copy_swapper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit copy_swapper)
