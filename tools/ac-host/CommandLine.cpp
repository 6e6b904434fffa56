/*
 * Declares the options and operands of one ac-host command as rows, then reads an argument list
 * into destinations the caller owns. Add and Find keep option names unique and starting with "--".
 * Flag, Text, Number and Seconds each build a row whose store function holds a reference to its
 * destination, so every destination must outlive Parse. Parse walks the arguments once: a "--"
 * argument goes to its row's store function, and any other goes to the next declared operand. At
 * the end, Parse checks that each required operand was given.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace AC::tools {
namespace {

// Digits only: strtoull alone takes a sign and leading blanks.
std::optional<std::uint64_t> ReadDecimal(const std::string& text, std::uint64_t max) {
  // The digit check turns away "-1", "+5" and " 7" before strtoull sees them; an empty value fails
  // as well.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  // A value past 64 bits sets ERANGE. A value that merely exceeds max fails too: with max 65535,
  // "65536" is refused.
  if (errno == ERANGE || value > max) return std::nullopt;
  return value;
}

// Stores a decimal of at most max into out, which the caller keeps alive.
template <class T>
std::function<bool(const std::string&)> StoreNumber(T& out, std::uint64_t max) {
  return [&out, max](const std::string& value) {
    const auto read = ReadDecimal(value, max);
    if (!read) return false;
    // The unsigned short overload already caps max at 65535, so this cast keeps the value whole;
    // the optional destination takes it unchanged.
    if constexpr (std::is_integral_v<T>) {
      out = static_cast<T>(*read);
    } else {
      out = *read;
    }
    return true;
  };
}

}  // namespace

CommandLine::CommandLine(std::string command, std::string usage)
    : mCommand(std::move(command)), mUsage(std::move(usage)) {}

void CommandLine::Add(Option option) {
  // Find scans linearly. A duplicate name, or one without the leading "--", is an error in the
  // code that declares the options, so it throws rather than returning.
  if (option.name.rfind("--", 0) != 0 || Find(option.name)) {
    throw std::logic_error("ac-host " + mCommand + ": option " + option.name + " declared twice or without --");
  }
  mOptions.push_back(std::move(option));
}

const CommandLine::Option* CommandLine::Find(const std::string& name) const {
  for (const Option& option : mOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

void CommandLine::Flag(const std::string& name, bool& out) {
  // The flag ignores its value. Assigning true also yields true, which counts as a successful
  // read.
  Add({name, false, [&out](const std::string&) { return out = true; }, ""});
}

void CommandLine::Text(const std::string& name, std::string& out) {
  Add({name, true,
       [&out](const std::string& value) {
         out = value;
         return true;
       },
       "a value"});
}

void CommandLine::Number(const std::string& name, std::optional<std::uint64_t>& out, std::uint64_t max,
                         const std::string& needs) {
  Add({name, true, StoreNumber(out, max), needs});
}

void CommandLine::Number(const std::string& name, unsigned short& out, std::uint64_t max, const std::string& needs) {
  if (max > 0xFFFF) throw std::logic_error("ac-host " + mCommand + ": " + name + " holds no more than 65535");
  Add({name, true, StoreNumber(out, max), needs});
}

void CommandLine::Seconds(const std::string& name, std::optional<double>& out, double max) {
  Add({name, true,
       [&out, max](const std::string& value) {
         char* end = nullptr;
         const double seconds = std::strtod(value.c_str(), &end);
         // Both bounds are written as negated comparisons, so NaN fails both. A trailing character
         // such as "2s" leaves end on it and fails, and so does "0".
         if (value.empty() || *end != '\0' || !(seconds > 0) || !(seconds <= max)) return false;
         out = seconds;
         return true;
       },
       "a positive number of seconds"});
}

void CommandLine::Operand(const std::string& name, std::string& out, Presence presence) {
  mOperands.push_back({name, &out, presence});
}

bool CommandLine::Parse(const std::vector<std::string>& args, std::ostream& err) const {
  const std::string prefix = "ac-host " + mCommand + ": ";
  const auto fault = [&](const std::string& message) {
    err << prefix << message << '\n' << "usage: " << mUsage;
    return false;
  };
  std::size_t operand = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      // Example: with only SCENARIO declared, "a b" fills SCENARIO with "a", and "b" ends the
      // parse with "one argument too many".
      if (operand == mOperands.size()) return fault(arg + ": one argument too many");
      *mOperands[operand++].out = arg;
      continue;
    }
    const Option* option = Find(arg);
    if (!option) return fault(arg + ": unknown option");
    if (!option->takesValue) {
      // Flags take no value, so the next argument is read as its own option or operand.
      option->store(std::string());
      continue;
    }
    // A value-taking option at the very end, such as a trailing "--port", gets the same message as
    // an unreadable value.
    if (i + 1 >= args.size()) return fault(arg + " needs " + option->needs);
    if (!option->store(args[++i])) return fault(arg + " needs " + option->needs);
  }
  // Operands left unfilled keep what the caller put in them; only the required ones make the parse
  // fail.
  for (; operand < mOperands.size(); ++operand) {
    if (mOperands[operand].presence == kRequired) return fault("no " + mOperands[operand].name + " given");
  }
  return true;
}

}  // namespace AC::tools
