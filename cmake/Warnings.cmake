# Warnings and sanitizers for every target of the project, applied through one interface library so
# third-party code found by find_package is left alone.
add_library(nudgekit_options INTERFACE)
target_compile_options(nudgekit_options INTERFACE -Wall -Wextra -Wpedantic)
if(NUDGEKIT_WARNINGS_AS_ERRORS)
    target_compile_options(nudgekit_options INTERFACE -Werror)
endif()
if(NUDGEKIT_SANITIZE)
    target_compile_options(nudgekit_options INTERFACE -fsanitize=${NUDGEKIT_SANITIZE} -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=all)
    target_link_options(nudgekit_options INTERFACE -fsanitize=${NUDGEKIT_SANITIZE})
endif()
