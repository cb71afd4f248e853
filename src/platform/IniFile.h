#pragma once

#include "common/IniDocument.h"

#include <string>

// An INI document on disk, read and written whole.

// The document in the file at Path; a missing file gives an empty document bound to Path. Raises "Unable to
// open file "<path>": <reason>" when the file exists but ReadWholeFile refuses it, or when its bytes do not
// decode as the text they claim to be.
TIniDocument ReadIniFile(std::string Path);

// Writes the whole document to its file, atomically, and marks it saved; see WriteWholeFileAtomically for
// the errors. Raises "Unable to create file ..." instead when the bytes would be more than the reader
// accepts.
void UpdateIniFile(TIniDocument& Document);
