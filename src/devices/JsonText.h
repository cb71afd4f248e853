#pragma once

#include <concepts>
#include <string>
#include <string_view>

// Writes the JSON text form the shocker services receive, in one line: an object is "{ ", its members
// separated by ", ", then " }"; a member is "\"name\" : value"; an array is "[", its elements separated by
// ", ", then "]" with no space inside the brackets. Values are rendered as they are added, so members come
// out in the order they were added and a nested object is copied in as finished text.
class TJsonArray;

class TJsonObject {
public:
    TJsonObject& Add(std::string_view Name, std::string_view Value);
    TJsonObject& Add(std::string_view Name, const std::string& Value) {
        return Add(Name, std::string_view(Value));
    }
    // Without this a string literal would pick the bool overload.
    TJsonObject& Add(std::string_view Name, const char* Value) { return Add(Name, std::string_view(Value)); }
    TJsonObject& Add(std::string_view Name, bool Value) {
        return AddRendered(Name, Value ? "true" : "false");
    }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TJsonObject& Add(std::string_view Name,
                                                                                T Value) {
        return AddRendered(Name, std::to_string(Value));
    }
    TJsonObject& Add(std::string_view Name, const TJsonObject& Value);
    TJsonObject& Add(std::string_view Name, const TJsonArray& Value);

    std::string Text() const;

private:
    TJsonObject& AddRendered(std::string_view Name, std::string_view RenderedValue);

    std::string Members;
};

class TJsonArray {
public:
    TJsonArray& Add(std::string_view Value);
    TJsonArray& Add(const std::string& Value) { return Add(std::string_view(Value)); }
    TJsonArray& Add(const char* Value) { return Add(std::string_view(Value)); }
    TJsonArray& Add(bool Value) { return AddRendered(Value ? "true" : "false"); }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TJsonArray& Add(T Value) {
        return AddRendered(std::to_string(Value));
    }
    TJsonArray& Add(const TJsonObject& Value) { return AddRendered(Value.Text()); }
    TJsonArray& Add(const TJsonArray& Value) { return AddRendered(Value.Text()); }

    std::string Text() const { return "[" + Elements + "]"; }

private:
    TJsonArray& AddRendered(std::string_view RenderedValue);

    std::string Elements;
};

// Value in double quotes, with what JSON requires escaped: the quote, the backslash and control
// characters. Other bytes, UTF-8 included, pass through unchanged.
std::string JsonQuoted(std::string_view Value);
