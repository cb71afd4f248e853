#include "platform/ThreadName.h"

#include <pthread.h>

#include <cstring>

void SetCurrentThreadName(const char* Name) noexcept {
    // Linux refuses names over 15 characters outright, so a longer one is cut rather than lost.
    char Short[16] = {};
    std::strncpy(Short, Name, sizeof Short - 1);
    pthread_setname_np(pthread_self(), Short);
}
