# version_sample.exe: file version 7.300.65535.1024, product version 9.8.7.6; imports VERSION.dll.
add_executable(version_sample ${CMAKE_SOURCE_DIR}/testkit/version_sample.cpp ${CMAKE_SOURCE_DIR}/testkit/version_sample.rc)
target_compile_options(version_sample PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GLT_WARNINGS}>)
target_compile_definitions(version_sample PRIVATE UNICODE _UNICODE)
target_link_options(version_sample PRIVATE -municode)
target_link_libraries(version_sample PRIVATE version)
set_target_properties(version_sample PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit version_sample)
