#include "JsonOracle.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "RecordJson.h"

namespace AC::tools::test {
namespace {

using Reference = nlohmann::ordered_json;

enum class Verdict { kAccepted, kMalformed, kTooDeep };

const char* Name(Verdict verdict) {
  switch (verdict) {
    case Verdict::kAccepted:
      return "accepted";
    case Verdict::kMalformed:
      return "refused as malformed";
    case Verdict::kTooDeep:
      return "refused as nested too deep";
  }
  return "?";
}

// Follows the library's parser through its events, stopping it at the first array
// or object beyond the limit, so that its first fault is found in the order the
// reader meets faults.
struct DepthProbe : nlohmann::json_sax<Reference> {
  explicit DepthProbe(int maxNesting) : limit(maxNesting) {}
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return --depth, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    verdict = Verdict::kMalformed;
    return false;
  }
  bool Open() {
    if (++depth <= limit) return true;
    verdict = Verdict::kTooDeep;
    return false;
  }

  const int limit;
  int depth = 0;
  Verdict verdict = Verdict::kAccepted;
};

void WriteTyped(const Reference& value, std::string& out) {
  switch (value.type()) {
    case Reference::value_t::object:
      out += '{';
      for (const auto& [name, member] : value.items()) {
        out += Reference(name).dump(-1, ' ', true) + ':';
        WriteTyped(member, out);
        out += ',';
      }
      out += '}';
      return;
    case Reference::value_t::array:
      out += '[';
      for (const Reference& element : value) {
        WriteTyped(element, out);
        out += ',';
      }
      out += ']';
      return;
    case Reference::value_t::number_integer:
      out += "i" + value.dump();
      return;
    case Reference::value_t::number_unsigned:
      out += "u" + value.dump();
      return;
    case Reference::value_t::number_float: {
      char bits[24];
      std::snprintf(bits, sizeof bits, "f%016llx",
                    static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value.get<double>())));
      out += bits;
      return;
    }
    default:
      // null, booleans and strings print as themselves; strings with their bytes
      // escaped so that a difference shows.
      out += value.dump(-1, ' ', true);
      return;
  }
}

}  // namespace

std::string TypedForm(const nlohmann::ordered_json& value) {
  std::string out;
  WriteTyped(value, out);
  return out;
}

std::string DifferenceFromLibrary(std::string_view text, int maxNesting) {
  DepthProbe probe(maxNesting);
  Reference::sax_parse(text, &probe);
  Reference expected;
  if (probe.verdict == Verdict::kAccepted) expected = Reference::parse(text);
  // The library takes a NUL byte for the end of the text and ignores what follows,
  // as if it read a C string: a complete value, a NUL and anything at all pass. The
  // reader refuses text after the value whatever it is.
  if (probe.verdict == Verdict::kAccepted && text.find('\0') != std::string_view::npos) {
    probe.verdict = Verdict::kMalformed;
  }

  Verdict verdict = Verdict::kAccepted;
  Json read;
  try {
    read = ParseJson(text, maxNesting);
  } catch (const JsonInputError& error) {
    const bool tooDeep = std::string_view(error.what()).find("nested deeper") != std::string_view::npos;
    verdict = tooDeep ? Verdict::kTooDeep : Verdict::kMalformed;
  }
  if (verdict != probe.verdict) {
    return std::string("the reader ") + Name(verdict) + ", the library " + Name(probe.verdict);
  }
  if (verdict != Verdict::kAccepted) return "";
  const std::string want = TypedForm(expected), got = TypedForm(read);
  if (want == got) return "";
  return "the reader read " + got.substr(0, 400) + ", the library " + want.substr(0, 400);
}

}  // namespace AC::tools::test
