#include "common/SingleInstance.h"

#include <cstdint>
#include <cstdio>

std::string TSingleInstance::InstanceName(std::string_view Key) {
    // FNV-1a: stable across builds and platforms, unlike std::hash.
    std::uint64_t Hash = 14695981039346656037ULL;
    for (const char Character : Key) {
        Hash ^= static_cast<unsigned char>(Character);
        Hash *= 1099511628211ULL;
    }
    char Text[17];
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Hash));
    return "nudgekit-" + std::string(Text);
}

void TSingleInstance::SetKnockHandler(std::function<void()> NewHandler) {
    const std::lock_guard Guard(HandlerLock);
    Handler = std::move(NewHandler);
}

void TSingleInstance::Knocked() {
    const std::lock_guard Guard(HandlerLock);
    if (Handler)
        Handler();
}
