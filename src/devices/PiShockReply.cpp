#include "devices/PiShockReply.h"

#include <nlohmann/json.hpp>

TReply ReadBrokerReply(const std::string& Text) {
    TReply Reply{true, Text};
    const nlohmann::json Value = nlohmann::json::parse(Text);
    if (Value.is_object()) {
        if (const auto It = Value.find("IsError"); It != Value.end() && It->is_boolean())
            Reply.IsError = It->get<bool>();
        if (const auto It = Value.find("Message"); It != Value.end() && It->is_string())
            Reply.Message = It->get<std::string>();
    }
    return Reply;
}
