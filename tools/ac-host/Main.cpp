// ac-host: the reference host. It plays the application around the plug-in so that
// a person can watch every exchange without the real application.
//
// Its commands are the rows of kCommands below; each reads its arguments through
// CommandLine.
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AC/ACMessageDecoder.h"
#include "AC/ACMessageEncoder.h"
#include "CommandLine.h"
#include "Deck/XMLUtilities.h"
#include "Describe.h"
#include "RecordJson.h"
#include "Scenario.h"
#include "Serve.h"
#include "kiln/UTFConversion.h"

namespace {

// Each usage text ends in a newline, and its second line is indented under the command, so
// PrintUsage can print the rows one after another as a single block.
constexpr const char* kRunUsage =
    "ac-host run [--pretty] [--seed N] [--workdir DIR] SCENARIO\n"
    "         Plays a scenario (JSON Lines) and prints a trace of everything the plug-in did.\n";
constexpr const char* kDecodeUsage =
    "ac-host decode [FILE|-]\n"
    "         Decodes a message document (UTF-8) and prints the record as JSON.\n";
constexpr const char* kEncodeUsage =
    "ac-host encode [--root NAME] [FILE|-]\n"
    "         Encodes a record given as JSON and prints the document (root hostNotification).\n";
constexpr const char* kDescribeUsage =
    "ac-host describe\n"
    "         Prints the protocol's records, requests, notifications and operations as JSON.\n";

// Xerces is the host's to initialise, once, before the plug-in runs.
struct XercesSession {
  // Each command builds one of these only where it needs Xerces, after its arguments are read, so
  // a usage error returns without initialising it; the destructor terminates Xerces on every way
  // out, thrown exceptions included.
  XercesSession() { xercesc::XMLPlatformUtils::Initialize(); }
  ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
};

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  AC::tools::ScenarioOptions options;
  std::string scenario;
  AC::tools::CommandLine line("run", kRunUsage);
  line.Flag("--pretty", options.pretty);
  // UINT64_MAX is the largest seed accepted.
  line.Number("--seed", options.seed, UINT64_MAX, "a decimal number");
  line.Text("--workdir", options.workDirectory);
  line.Operand("SCENARIO", scenario, AC::tools::CommandLine::kRequired);
  // Exit status 2 means a bad command line; otherwise the status is whatever RunScenario returns.
  if (!line.Parse(args, err)) return 2;
  XercesSession xerces;
  return AC::tools::RunScenario(scenario, options, out, err);
}

// The whole of a file, or of standard input for "-" or no name.
bool ReadInput(const std::string& name, std::string& bytes) {
  // An empty name counts as "-", so a command whose FILE operand is absent reads standard input.
  if (name.empty() || name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  // Binary mode keeps the bytes exactly as stored, with no line-ending translation; the function
  // returns false only when the file cannot be opened.
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  bytes = buffer.str();
  return true;
}

int Decode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file = "-";
  AC::tools::CommandLine line("decode", kDecodeUsage);
  line.Operand("FILE", file, AC::tools::CommandLine::kOptional);
  if (!line.Parse(args, err)) return 2;
  std::string bytes;
  if (!ReadInput(file, bytes)) {
    err << "ac-host: cannot read " << file << '\n';
    return 2;
  }
  XercesSession xerces;
  const kiln::UTF16String text = kiln::utility::UTF8to16(bytes);
  AC::ACMessage message;
  // This is the reason printed unless the decoder writes another into it through the pointer.
  std::string why = "the document has no root element";
  if (!AC::ACMessageDecoder::DecodeXMLString(text, message, &why)) {
    err << "ac-host: not a message document: " << why << '\n';
    return 1;
  }
  // Indent 2, ensure_ascii off, and the replace handler: invalid UTF-8 in the record is written as
  // U+FFFD instead of making dump throw.
  out << AC::tools::ToJson(message).dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) << '\n';
  return 0;
}

int Encode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string rootName;
  std::string file = "-";
  AC::tools::CommandLine line("encode", kEncodeUsage);
  line.Text("--root", rootName);
  line.Operand("FILE", file, AC::tools::CommandLine::kOptional);
  if (!line.Parse(args, err)) return 2;
  // With no --root, the document gets the notification root named in the usage text.
  const kiln::UTF16String root = rootName.empty() ? AC::kNotificationRoot : kiln::utility::UTF8to16(rootName);
  std::string bytes;
  if (!ReadInput(file, bytes)) {
    err << "ac-host: cannot read " << file << '\n';
    return 2;
  }
  AC::ACMessage message;
  // Bad JSON and bad fields both exit 2, like usage errors; only a failure of the encoder itself
  // exits 1.
  try {
    AC::tools::FromJson(AC::tools::ParseJson(bytes, AC::tools::kMaxRecordJsonNesting), "record", message);
  } catch (const AC::tools::JsonInputError& e) {
    err << "ac-host: " << e.what() << '\n';
    return 2;
  } catch (const AC::tools::JsonFieldError& e) {
    err << "ac-host: field \"" << e.Field() << "\": " << e.Message() << '\n';
    return 2;
  }
  // Xerces is started only once the record has been read, because only the encoder needs it.
  XercesSession xerces;
  try {
    out << kiln::utility::UTF16to8(AC::ACMessageEncoder::EncoderACMessage(message, root)) << '\n';
  } catch (const std::exception& e) {
    err << "ac-host: cannot encode: " << e.what() << '\n';
    return 1;
  } catch (const xercesc::DOMException& e) {
    // The DOM's own errors (a name that is no XML name) are no std::exception.
    err << "ac-host: cannot encode: DOM error " << e.code << ": "
        << kiln::utility::UTF16to8(e.getMessage() ? e.getMessage() : u"") << '\n';
    return 1;
  }
  return 0;
}

// Describe takes no operands; the CommandLine still parses the arguments and rejects a bad command
// line with status 2.
int Describe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  AC::tools::CommandLine line("describe", kDescribeUsage);
  if (!line.Parse(args, err)) return 2;
  out << AC::tools::Describe().dump(2) << '\n';
  return 0;
}

int Serve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Unlike the other commands, Xerces is initialised before any argument is read, since
  // AC::tools::Serve parses its own arguments.
  XercesSession xerces;
  return AC::tools::Serve(args, out, err);
}

// The commands: a new one is one more row, its usage printed with the others.
struct Command {
  const char* name;
  const char* usage;
  // The function receives the arguments that follow the command name, plus the two streams to
  // write to.
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

const Command kCommands[] = {
    {"run", kRunUsage, Run},
    {"decode", kDecodeUsage, Decode},
    {"encode", kEncodeUsage, Encode},
    {"describe", kDescribeUsage, Describe},
    {"serve", AC::tools::kServeUsage, Serve},
};

// The first row gets "usage: " and every later row gets seven spaces, so all the command names
// line up: "usage: ac-host run ..." then "       ac-host decode ...".
void PrintUsage(std::ostream& out) {
  const char* lead = "usage: ";
  for (const Command& command : kCommands) {
    out << lead << command.usage;
    lead = "       ";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments, the usage goes to standard error with status 2; an explicit --help or -h
  // sends it to standard output with status 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 2 : 0;
  }
  // The first row whose name matches args[0] exactly runs; an exception derived from
  // std::exception that escapes it is printed and gives status 1.
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    try {
      return command.run({args.begin() + 1, args.end()}, std::cout, std::cerr);
    } catch (const std::exception& e) {
      std::cerr << "ac-host: " << e.what() << '\n';
      return 1;
    }
  }
  // An unknown command is treated as a usage error: status 2, followed by the full usage.
  std::cerr << "ac-host: " << args[0] << ": no such command\n";
  PrintUsage(std::cerr);
  return 2;
}
