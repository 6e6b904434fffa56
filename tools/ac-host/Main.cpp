// ac-host: the reference host. It plays the application around the plug-in so that
// a person can watch every exchange without the real application.
//
//   ac-host run [--pretty] [--seed N] [--workdir DIR] SCENARIO
//   ac-host serve [--port N] [--panel DIR] [--workdir DIR] [--seed N] [--record FILE] [--trace FILE] [--max-seconds S]
//   ac-host decode [FILE|-]
//   ac-host encode [--root NAME] [FILE|-]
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
#include "Deck/XMLUtilities.h"
#include "RecordJson.h"
#include "Scenario.h"
#include "Serve.h"
#include "kiln/UTFConversion.h"

namespace {

constexpr const char* kUsage =
    "usage: ac-host run [--pretty] [--seed N] [--workdir DIR] SCENARIO\n"
    "         Plays a scenario (JSON Lines) and prints a trace of everything the plug-in did.\n"
    "       ac-host decode [FILE|-]\n"
    "         Decodes a message document (UTF-8) and prints the record as JSON.\n"
    "       ac-host encode [--root NAME] [FILE|-]\n"
    "         Encodes a record given as JSON and prints the document (root hostNotification).\n";

// Xerces is the host's to initialise, once, before the plug-in runs.
struct XercesSession {
  XercesSession() { xercesc::XMLPlatformUtils::Initialize(); }
  ~XercesSession() { xercesc::XMLPlatformUtils::Terminate(); }
};

int Run(const std::vector<std::string>& args) {
  AC::tools::ScenarioOptions options;
  std::string scenario;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--pretty") {
      options.pretty = true;
    } else if ((arg == "--seed" || arg == "--workdir") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (arg == "--workdir") {
        options.workDirectory = value;
        continue;
      }
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0') {
        std::cerr << "ac-host: --seed needs a decimal number\n";
        return 2;
      }
      options.seed = seed;
    } else if (scenario.empty() && !arg.empty() && arg[0] != '-') {
      scenario = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (scenario.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  XercesSession xerces;
  return AC::tools::RunScenario(scenario, options, std::cout, std::cerr);
}

// The whole of a file, or of standard input for "-" or no name.
bool ReadInput(const std::string& name, std::string& bytes) {
  if (name.empty() || name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  bytes = buffer.str();
  return true;
}

int Decode(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    std::cerr << kUsage;
    return 2;
  }
  std::string bytes;
  if (!ReadInput(args.empty() ? "-" : args[0], bytes)) {
    std::cerr << "ac-host: cannot read " << args[0] << '\n';
    return 2;
  }
  XercesSession xerces;
  const kiln::UTF16String text = kiln::utility::UTF8to16(bytes);
  AC::ACMessage message;
  if (!AC::ACMessageDecoder::DecodeXMLString(text, message)) {
    // Parse once more, only to say why.
    std::string why = "the document has no root element";
    {
      DK::HardenedDOMParser parser(static_cast<std::size_t>(AC::kMaxMessageElementDepth));
      xercesc::DOMDocument* document = nullptr;
      DK::XMLUtilities::GetDOMDocument(parser, text, &document, &why);
    }
    std::cerr << "ac-host: not a message document: " << why << '\n';
    return 1;
  }
  std::cout << AC::tools::ToJson(message).dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) << '\n';
  return 0;
}

int Encode(const std::vector<std::string>& args) {
  kiln::UTF16String root = AC::kNotificationRoot;
  std::string file = "-";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--root" && i + 1 < args.size()) {
      root = kiln::utility::UTF8to16(args[++i]);
    } else if (file == "-" && (args[i] == "-" || args[i].rfind("--", 0) != 0)) {
      file = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  std::string bytes;
  if (!ReadInput(file, bytes)) {
    std::cerr << "ac-host: cannot read " << file << '\n';
    return 2;
  }
  AC::ACMessage message;
  try {
    AC::tools::FromJson(AC::tools::Json::parse(bytes), "record", message);
  } catch (const AC::tools::Json::parse_error& e) {
    std::cerr << "ac-host: malformed JSON: " << e.what() << '\n';
    return 2;
  } catch (const AC::tools::JsonFieldError& e) {
    std::cerr << "ac-host: field \"" << e.Field() << "\": " << e.Message() << '\n';
    return 2;
  }
  XercesSession xerces;
  try {
    std::cout << kiln::utility::UTF16to8(AC::ACMessageEncoder::EncoderACMessage(message, root)) << '\n';
  } catch (const std::exception& e) {
    std::cerr << "ac-host: cannot encode: " << e.what() << '\n';
    return 1;
  } catch (const xercesc::DOMException& e) {
    // The DOM's own errors (a name that is no XML name) are no std::exception.
    std::cerr << "ac-host: cannot encode: DOM error " << e.code << ": "
              << kiln::utility::UTF16to8(e.getMessage() ? e.getMessage() : u"") << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage << AC::tools::kServeUsage;
    return args.empty() ? 2 : 0;
  }
  try {
    if (args[0] == "run") return Run({args.begin() + 1, args.end()});
    if (args[0] == "serve") {
      XercesSession xerces;
      return AC::tools::Serve({args.begin() + 1, args.end()}, std::cout, std::cerr);
    }
    if (args[0] == "decode") return Decode({args.begin() + 1, args.end()});
    if (args[0] == "encode") return Encode({args.begin() + 1, args.end()});
  } catch (const std::exception& e) {
    std::cerr << "ac-host: " << e.what() << '\n';
    return 1;
  }
  std::cerr << kUsage << AC::tools::kServeUsage;
  return 2;
}
