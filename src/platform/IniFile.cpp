#include "platform/IniFile.h"

#include "platform/WholeFile.h"

#include <optional>
#include <stdexcept>
#include <utility>

TIniDocument ReadIniFile(std::string Path) {
    const std::optional<std::string> Bytes = ReadWholeFile(Path);
    return TIniDocument::FromBytes(std::move(Path), Bytes.value_or(std::string()));
}

void UpdateIniFile(TIniDocument& Document) {
    const std::string Bytes = Document.ToBytes();
    // The reader refuses such a file, so writing it would only move the failure to the next start.
    if (Bytes.size() > MaxWholeFileBytes)
        throw std::runtime_error(CreateFileErrorMessage(
            Document.FilePath(), "It would be larger than " +
                                     std::to_string(MaxWholeFileBytes / (1024 * 1024)) +
                                     " MiB, more than the program reads back"));
    WriteWholeFileAtomically(Document.FilePath(), Bytes);
    Document.MarkSaved();
}
