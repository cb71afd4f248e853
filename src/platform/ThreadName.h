#pragma once

// Names the calling thread for debuggers, profilers and the system's process lists ("nk-pishock"), so the
// program's threads can be told apart. Keep names to 15 characters: Linux cuts longer ones. Does nothing
// where the system offers no way to do it.
void SetCurrentThreadName(const char* Name) noexcept;
