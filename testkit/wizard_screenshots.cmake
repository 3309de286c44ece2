# wizard_screenshots.exe: the wizard's pages and looks as BMP files, for the demo and for review.
add_executable(wizard_screenshots WIN32
    ${CMAKE_SOURCE_DIR}/testkit/wizard_screenshots.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/test_process_objects.cpp
    $<TARGET_OBJECTS:glt_resources>)
target_compile_options(wizard_screenshots PRIVATE ${GLT_WARNINGS})
target_link_options(wizard_screenshots PRIVATE -municode)
target_link_libraries(wizard_screenshots PRIVATE testsupport)
set_target_properties(wizard_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit wizard_screenshots)
