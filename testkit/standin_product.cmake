# The stand-in product "Glintr7.exe": what the product program must do for the setup.
# glt_standin_product(<target> <folder below testkit> <version as a,b,c,d>)
function(glt_standin_product target folder version)
    add_executable(${target} WIN32
        ${CMAKE_SOURCE_DIR}/testkit/standin_product.cpp
        ${CMAKE_SOURCE_DIR}/testkit/standin_product.rc)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GLT_WARNINGS}>)
    target_link_options(${target} PRIVATE -municode)
    target_link_libraries(${target} PRIVATE glintsetup)
    target_compile_definitions(${target} PRIVATE GLT_STANDIN_VERSION=${version})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME Glintr7
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testkit/${folder})
    add_dependencies(testkit ${target})
endfunction()

# The 32-bit build tests the shipping setup as it runs on 64-bit Windows, where the product is
# 64-bit: its stand-ins are the 64-bit build's, copied (GLT_PRODUCT_KIT names that test kit).
function(glt_product_from_kit target folder)
    set(from ${GLT_PRODUCT_KIT}/${folder}/Glintr7.exe)
    set(to ${CMAKE_BINARY_DIR}/testkit/${folder}/Glintr7.exe)
    add_custom_command(OUTPUT ${to} DEPENDS ${from}
        COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to}
        COMMENT "The 64-bit stand-in product ${folder}/Glintr7.exe")
    add_custom_target(${target} DEPENDS ${to})
    add_dependencies(testkit ${target})
endfunction()

# The default version, then others for updates, downgrades and a damaged payload.
set(GLT_PRODUCT_VERSIONS
    standin_product "." "${GLT_STANDIN_VERSION}"
    standin_product_older "v7.1.2.2" "7,1,2,2"
    standin_product_newer "v7.1.2.4" "7,1,2,4"
    standin_product_major0 "v0.9.0.0" "0,9,0,0")
while(GLT_PRODUCT_VERSIONS)
    list(POP_FRONT GLT_PRODUCT_VERSIONS target folder version)
    if(GLT_PRODUCT_KIT)
        glt_product_from_kit(${target} ${folder})
    else()
        glt_standin_product(${target} ${folder} ${version})
    endif()
endwhile()
