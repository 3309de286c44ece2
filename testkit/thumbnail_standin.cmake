# GltThumbStandIn.dll: the stand-in thumbnail handler, which records its registration.
add_library(thumbnail_standin SHARED ${CMAKE_SOURCE_DIR}/testkit/thumbnail_standin.cpp
    ${CMAKE_SOURCE_DIR}/testkit/thumbnail_standin.def)
target_compile_options(thumbnail_standin PRIVATE ${GLT_WARNINGS})
# The .def file names the exports undecorated; in a 32-bit build they are found through the
# stdcall names, which the linker would otherwise mention each time.
target_link_options(thumbnail_standin PRIVATE -Wl,--enable-stdcall-fixup)
set_target_properties(thumbnail_standin PROPERTIES OUTPUT_NAME GltThumbStandIn PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit)
add_dependencies(testkit thumbnail_standin)

# x64\GltThumbStandIn.dll: the 64-bit handler that a payload installs as x64\ThumbDgl64.dll. The
# 32-bit build takes it from the 64-bit build's test kit (GLT_PRODUCT_KIT).
if(GLT_PRODUCT_KIT)
    set(GLT_THUMB64_SOURCE ${GLT_PRODUCT_KIT}/GltThumbStandIn.dll)
else()
    set(GLT_THUMB64_SOURCE $<TARGET_FILE:thumbnail_standin>)
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/testkit/x64/GltThumbStandIn.dll
    DEPENDS ${GLT_THUMB64_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E copy ${GLT_THUMB64_SOURCE} ${CMAKE_BINARY_DIR}/testkit/x64/GltThumbStandIn.dll
    COMMENT "The 64-bit stand-in thumbnail handler")
add_custom_target(thumbnail_standin_x64 DEPENDS ${CMAKE_BINARY_DIR}/testkit/x64/GltThumbStandIn.dll)
add_dependencies(testkit thumbnail_standin_x64)
