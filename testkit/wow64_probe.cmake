# wow64_probe.exe (32-bit build only): ./run test starts it before the 32-bit tests.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_executable(wow64_probe ${CMAKE_SOURCE_DIR}/testkit/wow64_probe.cpp)
    target_compile_options(wow64_probe PRIVATE ${GLT_WARNINGS})
    target_link_options(wow64_probe PRIVATE -municode)
    set_target_properties(wow64_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
    add_dependencies(testkit wow64_probe)
endif()
