# Warnings and sanitizers for every target of the project, applied through one interface library so
# third-party code found by find_package is left alone.
add_library(nudgekit_options INTERFACE)
target_compile_options(nudgekit_options INTERFACE -Wall -Wextra -Wpedantic)
# g++ 12 takes Asio's recycling allocator of coroutine frames for a mismatched new/delete pair when it
# inlines them (-O2); the pair is matched, so the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(nudgekit_options INTERFACE -Wno-mismatched-new-delete)
endif()
# g++ 12 at -O3 (a Release build) sees an overlapping copy in "c" + std::to_string(...) that cannot happen
# (a known false positive of its -Wrestrict in std::string's insert).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(nudgekit_options INTERFACE -Wno-restrict)
endif()
if(NUDGEKIT_WARNINGS_AS_ERRORS)
    target_compile_options(nudgekit_options INTERFACE -Werror)
endif()
if(NUDGEKIT_SANITIZE)
    target_compile_options(nudgekit_options INTERFACE -fsanitize=${NUDGEKIT_SANITIZE} -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=all)
    target_link_options(nudgekit_options INTERFACE -fsanitize=${NUDGEKIT_SANITIZE})
endif()
if(NUDGEKIT_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 warns that ThreadSanitizer does not model atomic_thread_fence, which Asio puts around handler
    # calls; every io_context of ours is run by one thread, so the warning says nothing about our code.
    target_compile_options(nudgekit_options INTERFACE -Wno-tsan)
endif()
if(NUDGEKIT_BUILD_FUZZ)
    # Coverage feedback for libFuzzer in all of our code; the fuzz targets link the fuzzer's own main.
    target_compile_options(nudgekit_options INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(nudgekit_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
