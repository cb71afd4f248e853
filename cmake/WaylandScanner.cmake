# Client bindings of Wayland protocols, generated at build time by wayland-scanner from the protocols' XML.
# The XML comes from Debian's packages, found by a search rather than a path with a version in it. Included
# from the top folder: the generated code is C, and the C compiler must be known to every target linking it.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(NUDGEKIT_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT NUDGEKIT_WAYLAND_SCANNER)
    message(FATAL_ERROR "wayland-scanner was not found through pkg-config: install libwayland-dev.")
endif()

# nudgekit_wayland_protocol(<target> <xml>): adds a static library <target> holding the generated client
# code of <xml>, with its header (named after the XML, ending -client-protocol.h) on the include path.
function(nudgekit_wayland_protocol Target Xml)
    get_filename_component(Base ${Xml} NAME_WE)
    set(Dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
    set(Header ${Dir}/${Base}-client-protocol.h)
    set(Code ${Dir}/${Base}-protocol.c)
    add_custom_command(
        OUTPUT ${Header} ${Code}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${Dir}
        COMMAND ${NUDGEKIT_WAYLAND_SCANNER} client-header ${Xml} ${Header}
        COMMAND ${NUDGEKIT_WAYLAND_SCANNER} private-code ${Xml} ${Code}
        DEPENDS ${Xml}
        COMMENT "Generating the Wayland client code of ${Base}"
        VERBATIM)
    # Generated code: left out of our warnings, as third-party code.
    add_library(${Target} STATIC ${Code} ${Header})
    target_include_directories(${Target} PUBLIC ${Dir})
    target_link_libraries(${Target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
