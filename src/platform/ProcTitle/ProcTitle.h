#pragma once

#include <cstddef>

inline constexpr std::size_t kProcTitleSize = 256;

/// Writes the title that a process has by default, its program's file name, into a buffer of
/// kProcTitleSize bytes.
void createAgentProcTitle(int argc, const char* const* argv, char* buffer);

/// The title by which other processes know this one; empty until it is set.
const char* externalProcTitle();
void externalProcTitleIs(const char* title);

/// Renames the process. `shortTitle` becomes its name in the kernel (15 characters at most), and
/// `programName` the name in the C library's messages. If `argv` is main()'s own, `title` takes the
/// place of the program's path in the visible command line, as far as there is room; argv[0] then
/// points to a copy of that path, and the other arguments stay where they are.
void procTitleIs(int argc, char** argv, const char* shortTitle, const char* title,
                 const char* programName);
