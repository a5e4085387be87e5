// The few things the command line asks of the operating system, kept apart from the
// host headers (the system's own headers declare some of the same names).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The running program's file, or fallback when the system does not say.
std::string ExecutablePath(const char* fallback);
// Renames from over to, replacing a file there in one step. False on failure (errno set).
bool RenameReplacing(const std::string& from, const std::string& to);
int ProcessId();
bool StderrIsTerminal();
// True for a character device (/dev/zero, a terminal): it has no size, only bytes to read.
bool IsCharacterDevice(const std::string& path);
// fseek with a 64-bit position, for files past 2 GB where long is 32 bits.
int SeekFile(std::FILE* file, int64_t position, int whence);
