# sample_payload.exe: lays out a payload from the test kit, for the scenarios and the demo.
add_executable(sample_payload ${CMAKE_SOURCE_DIR}/testkit/sample_payload.cpp)
target_compile_options(sample_payload PRIVATE ${GLT_WARNINGS})
target_link_options(sample_payload PRIVATE -municode)
set_target_properties(sample_payload PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit sample_payload)
