#pragma once
// The shape the pnx commands' arguments share: options, some taking the
// argument after them as their value, and one FILE.
#include <cstddef>
#include <string>
#include <vector>

// The value after the option at args[i], moving i onto it. A missing value
// throws CUsageError(missing); so does an empty one, unless emptyAllowed.
const std::string& OptionValue(const std::vector<std::string>& args, std::size_t& i,
                               const std::string& missing, bool emptyAllowed = false);

// -o OUT at args[i]: the file to write, given once.
void OutputOption(const std::vector<std::string>& args, std::size_t& i, std::string& out);

// An argument that none of the command's options claimed: an unknown option
// is refused, anything else is the command's one FILE.
void FileArgument(const std::string& arg, std::string& path);

// Throws CUsageError when no FILE was given.
void RequireFile(const std::string& path);
