#pragma once
// The text types the program logic is written in: counted strings of 8-bit
// characters (Windows-1252 bytes) and ordered lists of them.
#include <string>
#include <vector>

using CString = std::string;
using CStringList = std::vector<std::string>;
