#pragma once

#include <string>

// One answer of the broker. Only two members of a reply are ever read; anything that is not an object with
// a boolean "IsError" counts as an error whose message is the whole text.
struct TReply {
    bool IsError = true;
    std::string Message;
};

// The reply that one message of the broker makes: "IsError" when it is a boolean, "Message" when it is a
// string, the defaults above otherwise. Text that is not JSON raises the JSON reader's parse error.
TReply ReadBrokerReply(const std::string& Text);
