# planted.exe and planted.dll: what an attacker plants; each leaves "<its path>.ran" when its
# code runs (tests of the setup's rights copy them under the names the attacks use).
add_executable(planted_program ${CMAKE_SOURCE_DIR}/testkit/planted.cpp)
target_compile_options(planted_program PRIVATE ${GLT_WARNINGS})
target_link_options(planted_program PRIVATE -municode)
set_target_properties(planted_program PROPERTIES OUTPUT_NAME planted RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit planted_program)

add_library(planted_library SHARED ${CMAKE_SOURCE_DIR}/testkit/planted.cpp ${CMAKE_SOURCE_DIR}/testkit/planted.def)
target_compile_options(planted_library PRIVATE ${GLT_WARNINGS})
target_link_options(planted_library PRIVATE -Wl,--enable-stdcall-fixup)
target_compile_definitions(planted_library PRIVATE GLT_PLANTED_LIBRARY)
set_target_properties(planted_library PROPERTIES OUTPUT_NAME planted PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit planted_library)
