#include "devices/JsonText.h"

#include <cstdio>

TJsonObject& TJsonObject::Add(std::string_view Name, std::string_view Value) {
    return AddRendered(Name, JsonQuoted(Value));
}

TJsonObject& TJsonObject::Add(std::string_view Name, const TJsonObject& Value) {
    return AddRendered(Name, Value.Text());
}

TJsonObject& TJsonObject::Add(std::string_view Name, const TJsonArray& Value) {
    return AddRendered(Name, Value.Text());
}

TJsonObject& TJsonObject::AddRendered(std::string_view Name, std::string_view RenderedValue) {
    if (!Members.empty())
        Members += ", ";
    Members += JsonQuoted(Name);
    Members += " : ";
    Members += RenderedValue;
    return *this;
}

std::string TJsonObject::Text() const {
    // "{  }" would follow from the separators alone; an empty object reads better closed up.
    if (Members.empty())
        return "{}";
    return "{ " + Members + " }";
}

TJsonArray& TJsonArray::Add(std::string_view Value) {
    return AddRendered(JsonQuoted(Value));
}

TJsonArray& TJsonArray::AddRendered(std::string_view RenderedValue) {
    if (!Elements.empty())
        Elements += ", ";
    Elements += RenderedValue;
    return *this;
}

std::string JsonQuoted(std::string_view Value) {
    std::string Quoted;
    Quoted.reserve(Value.size() + 2);
    Quoted += '"';
    for (const char C : Value) {
        switch (C) {
        case '"':
            Quoted += "\\\"";
            break;
        case '\\':
            Quoted += "\\\\";
            break;
        case '\b':
            Quoted += "\\b";
            break;
        case '\f':
            Quoted += "\\f";
            break;
        case '\n':
            Quoted += "\\n";
            break;
        case '\r':
            Quoted += "\\r";
            break;
        case '\t':
            Quoted += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(C) < 0x20) {
                char Escape[8];
                std::snprintf(Escape, sizeof Escape, "\\u%04x", static_cast<unsigned>(C));
                Quoted += Escape;
            } else {
                Quoted += C;
            }
        }
    }
    Quoted += '"';
    return Quoted;
}
