#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, with nullopt, removes) an environment variable for the life of the object, then puts back what
// was there. POSIX only.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* Name, std::optional<std::string> Value) : Name(Name) {
        if (const char* Old = std::getenv(Name))
            OldValue = Old;
        Set(Value);
    }
    ~TEnvironmentVariable() { Set(OldValue); }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    void Set(const std::optional<std::string>& Value) {
        if (Value)
            setenv(Name, Value->c_str(), 1);
        else
            unsetenv(Name);
    }

    const char* Name;
    std::optional<std::string> OldValue;
};
