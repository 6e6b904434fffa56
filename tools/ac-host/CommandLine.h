// The arguments of one ac-host command, read the same way for every command: each
// option is a row (its name, whether it takes a value, how the value is read and
// stored), and the operands follow in order.
//
//   CommandLine line("serve", kServeUsage);
//   line.Flag("--pretty", options.pretty);
//   line.Number("--port", options.port, 65535, "a port number (0: a free one)");
//   line.Operand("SCENARIO", scenario, CommandLine::kRequired);
//   if (!line.Parse(args, err)) return 2;
//
// An argument that starts with "--" names an option; any other ("-" included) is an
// operand. An option may be given more than once; the last value stands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace AC::tools {

class CommandLine {
 public:
  enum Presence { kOptional, kRequired };

  // `command` names it in messages ("ac-host serve: ..."); `usage` ("ac-host serve
  // [--port N] ...", lines after the first indented by seven more) is printed after
  // "usage: " below a message about an argument that does not read.
  CommandLine(std::string command, std::string usage);

  void Flag(const std::string& name, bool& out);
  void Text(const std::string& name, std::string& out);
  // A decimal integer from 0 to max; `needs` completes "NAME needs ..." when it is not.
  void Number(const std::string& name, std::optional<std::uint64_t>& out, std::uint64_t max, const std::string& needs);
  void Number(const std::string& name, unsigned short& out, std::uint64_t max, const std::string& needs);
  // A number of seconds above 0 and at most max.
  void Seconds(const std::string& name, std::optional<double>& out, double max);
  // The next operand, in the order of declaration. A required one must be given.
  void Operand(const std::string& name, std::string& out, Presence presence);

  // Reads the arguments into the destinations. False, with a message on err,
  // when one is unknown, lacks its value, its value does not read, or an operand is
  // missing or one too many; destinations filled before the fault keep their values.
  bool Parse(const std::vector<std::string>& args, std::ostream& err) const;

 private:
  struct Option {
    std::string name;
    bool takesValue;
    // Stores the value; false when it does not read.
    std::function<bool(const std::string&)> store;
    std::string needs;
  };
  struct Positional {
    std::string name;
    std::string* out;
    Presence presence;
  };

  void Add(Option option);
  const Option* Find(const std::string& name) const;

  std::string mCommand;
  std::string mUsage;
  std::vector<Option> mOptions;
  std::vector<Positional> mOperands;
};

}  // namespace AC::tools
