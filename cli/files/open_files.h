// What the command line asks the system about files it opens: descriptors and the
// streams over them, modes, renames, the temporary folder, the terminal. Kept apart
// from the host headers (the system's own headers declare some of the same names).
#pragma once

#include <cstdio>
#include <string>

// A second descriptor of the file open at fd; -1 with errno set.
int DuplicateDescriptor(int fd);
// A stream over the open descriptor fd, which it then owns; null with errno set.
std::FILE* StreamOn(int fd, const char* mode);
void CloseDescriptor(int fd);
// Standard input or output set to carry bytes as they are (Windows turns line ends).
void SetBinary(std::FILE* file);
bool StderrIsTerminal();

// Gives the new file fd the mode of the existing file at modeOf (and, run as root, its
// owner), or, for a null modeOf, a new file's (0666 less the umask). False with errno
// set on failure. Nothing to do on Windows.
bool TakeModeOf(int fd, const std::string* modeOf);
// Renames from to to. replace: a file there is replaced in one step (on Windows, the
// rename written through to the disk before this returns); else the rename fails with
// EEXIST where to exists. False on failure (errno set).
bool RenameFile(const std::string& from, const std::string& to, bool replace);

// The system's folder for temporary files ($TMPDIR, /tmp; Windows' own).
std::string TemporaryFolder();
// Where TemporaryFolder() came from, for a message that names it: " (TMPDIR)" when that
// variable named it, else empty.
std::string TemporaryFolderSource();
// Whether the regular file open at fd is one the system makes as it is read (the files
// of /proc and sysfs): its size says nothing of what it holds, or it has none.
bool SizeIsUnknown(int fd);
// On Linux, a new unnamed temporary file in folder, open for reading and writing: it is
// gone with the process whatever ends it. Null where the system or the folder's file
// system makes none.
std::FILE* OpenUnnamedTemporaryFile(const std::string& folder);
