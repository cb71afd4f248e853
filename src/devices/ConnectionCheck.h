#pragma once

#include <string>

// What asking a service about a shocker's credentials found.
struct TConnectionCheckResult {
    // True when the service accepted the credentials and, where it tells, knows the shocker.
    bool Works = false;
    // One finished sentence for the user, free of the secret.
    std::string Sentence;
};

// Asks a shocker's service whether its credentials work, without sending any stimulus. Run blocks the
// calling (worker) thread until the service answered or a deadline passed; Abandon, from any other thread,
// ends a Run under way soon after.
class IConnectionCheck {
public:
    virtual ~IConnectionCheck() = default;

    // Every outcome is a result; nothing is raised. May be called once.
    virtual TConnectionCheckResult Run() = 0;
    virtual void Abandon() noexcept = 0;
};

// The sentence after an Abandon; nobody is meant to read it, but a result has one.
inline constexpr const char* ConnectionCheckStoppedText = "The check was stopped.";

// Text as a finished sentence: a full stop added unless it ends with one (or "?" or "!").
std::string FinishedSentence(std::string Text);
