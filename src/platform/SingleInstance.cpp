#include "platform/SingleInstance.h"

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

std::string TSingleInstance::NotRespondingMessage() {
#ifdef _WIN32
    const char* HowToEnd = "end \"nudgekit.exe\" in the Task Manager";
#else
    const char* HowToEnd = "end the \"nudgekit\" process in your system monitor";
#endif
    return std::string(
               "Nudgekit is already running, but it does not respond. Wait a moment and start it again; "
               "if it still does not respond, ") +
           HowToEnd + " (or sign out and in again) and then start Nudgekit.";
}

void TSingleInstance::SetKnockHandler(std::function<void(TAnswer)> NewHandler) {
    const std::lock_guard Guard(HandlerLock);
    Handler = std::move(NewHandler);
}

void TSingleInstance::Knocked(TAnswer Answer) {
    const std::lock_guard Guard(HandlerLock);
    if (Handler)
        Handler(std::move(Answer));
}
