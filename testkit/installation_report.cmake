# installation_report.exe: what an installation left on the machine, in plain words (the demo).
add_executable(installation_report ${CMAKE_SOURCE_DIR}/testkit/installation_report.cpp)
target_compile_options(installation_report PRIVATE ${GLT_WARNINGS})
target_link_options(installation_report PRIVATE -municode)
target_link_libraries(installation_report PRIVATE ole32 uuid shell32)
set_target_properties(installation_report PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit installation_report)
