/*
 * Steps for a command's argument loop that pick up option values and the single file name, with an
 * empty string meaning not yet given and CUsageError thrown on misuse.
 */
#include "Arguments.h"

#include "Commands.h"

const std::string& OptionValue(const std::vector<std::string>& args, std::size_t& i,
                               const std::string& missing, bool emptyAllowed) {
    if (i + 1 >= args.size() || (!emptyAllowed && args[i + 1].empty()))
        throw CUsageError(missing);
    // Leaves i on the value, so a loop's own increment moves past it; the reference points into
    // args.
    return args[++i];
}

void OutputOption(const std::vector<std::string>& args, std::size_t& i, std::string& out) {
    const std::string& value = OptionValue(args, i, "-o needs a file name");
    if (!out.empty())
        throw CUsageError("-o given twice");
    out = value;
}

void FileArgument(const std::string& arg, std::string& path) {
    if (!arg.empty() && arg[0] == '-')
        throw CUsageError("unknown option '" + arg + "'");
    if (!path.empty() || arg.empty())
        throw CUsageError("expects exactly one FILE");
    path = arg;
}

void RequireFile(const std::string& path) {
    if (path.empty())
        throw CUsageError("expects exactly one FILE");
}
