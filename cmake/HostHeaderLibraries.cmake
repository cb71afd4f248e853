# Boost.Beast/Asio and nlohmann/json are header-only and platform-neutral, so a cross build takes them from
# the build machine's Debian packages. Only their own folders are put on the include path: the rest of
# /usr/include is the build machine's C library, which must never shadow mingw's.
set(NudgekitHostHeaders ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${NudgekitHostHeaders})
foreach(Folder boost nlohmann)
    if(NOT EXISTS /usr/include/${Folder})
        message(FATAL_ERROR "/usr/include/${Folder} is missing: install the Debian packages scripts/deps.sh lists.")
    endif()
    file(CREATE_LINK /usr/include/${Folder} ${NudgekitHostHeaders}/${Folder} SYMBOLIC)
endforeach()

add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
target_include_directories(Boost::headers SYSTEM INTERFACE ${NudgekitHostHeaders})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${NudgekitHostHeaders})
