#include "devices/ConnectionCheck.h"

std::string FinishedSentence(std::string Text) {
    if (Text.empty() || (Text.back() != '.' && Text.back() != '?' && Text.back() != '!'))
        Text += '.';
    return Text;
}
