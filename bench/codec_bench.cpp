// The message codec beside plain Xerces doing the same work, in the same run.
//
// - Decode/N: DecodeXMLString of a request holding N media infos (1.5 KB XMP each)
//   and N asset items, beside a bare Xerces DOM parse of the same text with a fresh
//   parser. The counter "ratio" is codec time over baseline time; the two run
//   alternately in each iteration.
// - Encode/N: EncoderACMessage of the same record, beside building the same DOM with
//   plain Xerces calls and serialising it with the Xerces DOMLSSerializer
//   ("ratio"), and with the project model's own writer ("ratio_own_writer", the
//   share of the encoder's own work).
// - Namespace/P: decoding a namespace element of P properties; "ns_per_property".
// - NamespaceEncode/P: encoding a record of one namespace of P properties, beside
//   the same elements built with plain Xerces calls and written by the project
//   model's writer.
// - Memory/N: peak heap of one decode (and of one bare parse) over the UTF-16 size
//   of the text, from a counting operator new (Xerces allocates through it).
// - Hostile/K: decoding a 2 MiB text made to hold the parser (kind K, named in the
//   label; "oversize" is one code unit beyond the limit), beside decoding a
//   well-formed 2 MiB request ("ratio": hostile over well-formed). The decoder
//   refuses them all; the target is no more than twice the request.
// - Validate/N: the schema check of `ac-host serve --validate` (RequestValidator) of
//   the same request as UTF-8, as a panel sends it, beside decoding it ("ratio": the
//   check over the decode; the target is at most 0.3 for N=1).
// - ValidateCold/1: the same check and decode, each after other work has filled the
//   caches (a decode and an encode of a larger request, a sweep over 4 MiB), as the
//   rest of a round trip of the live bridge fills them between two requests; the
//   round trip bench sees the check at about this ratio, not the warm one.
// - ScanFloor/N: the floor of any check over a parse of its own, Xerces'
//   well-formedness scanner alone over the same text (no validation, no handlers,
//   the parser kept from one parse to the next, as the check keeps its own), beside
//   decoding it.
// After the run a summary prints the scaling ratios the figures imply.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/dom/DOMConfiguration.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "AC/ACMessageDecoder.h"
#include "AC/ACMessageEncoder.h"
#include "AC/ACMessageLimits.h"
#include "BenchMain.h"
#include "BenchRequest.h"
#if defined(AC_SCHEMA_DIR)  // built with the tools
#include "RequestValidator.h"
#endif
#include "Deck/XMLUtilities.h"
#include "Relay/StringUtils.h"
#include "kiln/UTFConversion.h"

// --- Counting allocator ----------------------------------------------------------

namespace {
std::size_t sLiveBytes = 0;
std::size_t sPeakBytes = 0;

void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  sLiveBytes += malloc_usable_size(p);
  if (sLiveBytes > sPeakBytes) sPeakBytes = sLiveBytes;
  return p;
}

void Release(void* p) {
  if (!p) return;
  sLiveBytes -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using Clock = std::chrono::steady_clock;
using bench::MakeMessage;
using bench::RequestText;
using kiln::UTF16String;

std::map<std::string, double> sRatios;
std::map<std::string, double> sCodecMicroseconds;

void BareParse(const UTF16String& text) {
  xercesc::XercesDOMParser parser;
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size() * sizeof(char16_t),
                                    u"bench", false);
  source.setEncoding(xercesc::XMLUni::fgXMLChEncodingString);
  parser.parse(source);
  benchmark::DoNotOptimize(parser.getDocument());
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs codec and baseline alternately; the benchmark's time is the codec's.
template <class Codec, class Baseline>
void Compare(benchmark::State& state, const std::string& key, Codec codec, Baseline baseline) {
  const bench::AlternateSeconds seconds = bench::RunAlternately(state, codec, baseline);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = seconds.Ratio();
  state.counters["baseline_us"] = seconds.baseline * 1e6 / iterations;
  sRatios[key] = seconds.Ratio();
  sCodecMicroseconds[key] = seconds.measured * 1e6 / iterations;
}

void Decode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const UTF16String text = RequestText(n);
  Compare(
      state, "decode/" + std::to_string(n),
      [&] {
        AC::ACMessage message;
        if (!AC::ACMessageDecoder::DecodeXMLString(text, message)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(message.assetItemList.size());
      },
      [&] { BareParse(text); });
  state.counters["text_KB"] = static_cast<double>(text.size() * 2) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// The same elements as the encoder writes for MakeMessage, with plain Xerces calls.
xercesc::DOMDocument* BuildPlainDOM(const AC::ACMessage& message) {
  xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
  xercesc::DOMDocument* document = implementation->createDocument();
  xercesc::DOMElement* root = document->createElement(u"browserMessage");
  document->appendChild(root);
  auto add = [&](xercesc::DOMElement* parent, const XMLCh* name, const XMLCh* text = nullptr) {
    xercesc::DOMElement* element = document->createElement(name);
    if (text) element->appendChild(document->createTextNode(text));
    parent->appendChild(element);
    return element;
  };
  auto attribute = [&](xercesc::DOMElement* parent, const XMLCh* name, const XMLCh* key, const UTF16String& value) {
    add(parent, name)->setAttribute(key, value.c_str());
  };
  auto number = [](long long value) { return kiln::utility::UTF8to16(std::to_string(value)); };
  attribute(root, u"browserID", u"ID", message.browserID);
  attribute(root, u"msgID", u"ID", message.msgID.AsString());
  attribute(root, u"taskID", u"ID", message.taskID.AsString());
  xercesc::DOMElement* infos = add(root, u"assetMediaInfoList");
  for (const auto& info : message.assetMediaInfoList) {
    xercesc::DOMElement* entry = add(infos, u"assetMediaInfo");
    attribute(entry, u"filePath", u"path", info->GetMediaPath());
    attribute(entry, u"aliasName", u"name", info->GetAliasName());
    attribute(entry, u"assetID", u"ID", info->GetAssetMediaInfoGUID().AsString());
    add(entry, u"type", u"masterClip");
    xercesc::DOMElement* metadata = add(entry, u"fileMetadata");
    add(metadata, u"xmp", (u"<![CDATA[" + Relay::MakeString(*info->GetXMPString()) + u"]]>").c_str());
    xercesc::DOMElement* rate = add(entry, u"rate");
    add(rate, u"timebase", info->GetRateTimeBase().c_str());
    add(rate, u"ntsc", info->GetRateNtsc().c_str());
    xercesc::DOMElement* times = add(entry, u"libraryMetadata");
    add(times, u"fileLastModificationTime", info->GetLastModifyTime().c_str());
    add(times, u"fileCreationTime", info->GetCreateTime().c_str());
  }
  xercesc::DOMElement* items = add(root, u"assetItemList");
  int order = 1;
  for (const auto& item : message.assetItemList) {
    xercesc::DOMElement* entry = add(items, u"assetItem");
    entry->setAttribute(u"order", number(order++).c_str());
    attribute(entry, u"filePath", u"path", item->GetMediaPath());
    attribute(entry, u"mediaInfoID", u"ID", item->GetAssetMediaInfoGUID().AsString());
    attribute(entry, u"parentAssetID", u"ID", item->GetParentGUID().AsString());
    attribute(entry, u"assetID", u"ID", item->GetAssetGUID().AsString());
    add(entry, u"startTime", number(item->GetInPoint().GetTicks()).c_str());
    add(entry, u"duration", number(item->GetDuration().GetTicks()).c_str());
    add(entry, u"frameRate", u"f254016000000");
    add(entry, u"name", item->GetAssetName().c_str());
    add(entry, u"type", u"subClip");
    attribute(entry, u"relativePath", u"path", item->GetRelativePath());
  }
  add(root, u"mediaUseLocalFile", u"false");
  return document;
}

UTF16String SerialiseWithXerces(const xercesc::DOMDocument* document) {
  xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
  xercesc::DOMLSSerializer* serializer = implementation->createLSSerializer();
  serializer->getDomConfig()->setParameter(xercesc::XMLUni::fgDOMXMLDeclaration, false);
  XMLCh* text = serializer->writeToString(document);
  UTF16String result(text);
  xercesc::XMLString::release(&text);
  serializer->release();
  return result;
}

void Encode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const AC::ACMessage message = MakeMessage(n);
  const std::size_t size = AC::ACMessageEncoder::EncoderACMessage(message, AC::kMessageRoot).size();
  {
    // The baseline writes the same document, or the comparison means nothing.
    DK::DOMDocumentPtr plain(BuildPlainDOM(message));
    if (DK::XMLUtilities::ConvertDomToXMLString(plain.get()) !=
        AC::ACMessageEncoder::EncoderACMessage(message, AC::kMessageRoot)) {
      state.SkipWithError("the plain DOM differs from the encoder's");
      return;
    }
  }
  double codecSeconds = 0, xercesSeconds = 0, ownWriterSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(AC::ACMessageEncoder::EncoderACMessage(message, AC::kMessageRoot));
    const auto t1 = Clock::now();
    {
      DK::DOMDocumentPtr document(BuildPlainDOM(message));
      benchmark::DoNotOptimize(SerialiseWithXerces(document.get()));
    }
    const auto t2 = Clock::now();
    {
      DK::DOMDocumentPtr document(BuildPlainDOM(message));
      benchmark::DoNotOptimize(DK::XMLUtilities::ConvertDomToXMLString(document.get()));
    }
    const auto t3 = Clock::now();
    codecSeconds += Seconds(t1 - t0);
    xercesSeconds += Seconds(t2 - t1);
    ownWriterSeconds += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = codecSeconds / xercesSeconds;
  state.counters["ratio_own_writer"] = codecSeconds / ownWriterSeconds;
  state.counters["baseline_us"] = xercesSeconds * 1e6 / iterations;
  state.counters["own_writer_us"] = ownWriterSeconds * 1e6 / iterations;
  sRatios["encode/" + std::to_string(n)] = codecSeconds / xercesSeconds;
  sRatios["encode-own-writer/" + std::to_string(n)] = codecSeconds / ownWriterSeconds;
  state.counters["text_KB"] = static_cast<double>(size * 2) / 1024.0;
}

UTF16String NamespaceText(int properties) {
  UTF16String text = u"<browserMessage><customMetadata><minimumMetadata><namespace URI='http://ns/' prefix='p'>";
  for (int i = 0; i < properties; ++i) {
    const UTF16String name = u"property" + kiln::utility::UTF8to16(std::to_string(i));
    text += u"<" + name + u">value " + kiln::utility::UTF8to16(std::to_string(i)) + u"</" + name + u">";
  }
  return text + u"</namespace></minimumMetadata></customMetadata></browserMessage>";
}

void Namespace(benchmark::State& state) {
  const int properties = static_cast<int>(state.range(0));
  const UTF16String text = NamespaceText(properties);
  Compare(
      state, "namespace/" + std::to_string(properties),
      [&] {
        AC::ACMessage message;
        AC::ACMessageDecoder::DecodeXMLString(text, message);
        benchmark::DoNotOptimize(message.customMetadata.minimumMetadata.namespaces.size());
      },
      [&] { BareParse(text); });
  state.counters["ns_per_property"] = benchmark::Counter(
      static_cast<double>(properties), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A record with one namespace of the given number of properties, as NamespaceText.
AC::ACMessage NamespaceRecord(int properties) {
  AC::ACMessage message;
  auto space = boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata());
  space->uri = u"http://ns/";
  space->prefix = u"p";
  for (int i = 0; i < properties; ++i) {
    const UTF16String number = kiln::utility::UTF8to16(std::to_string(i));
    space->properties.emplace(u"property" + number, u"value " + number);
  }
  message.customMetadata.minimumMetadata.namespaces.push_back(space);
  return message;
}

// The encoder on that record, beside the same elements built with plain Xerces calls
// and written by the project model's writer.
void NamespaceEncode(benchmark::State& state) {
  const int properties = static_cast<int>(state.range(0));
  const AC::ACMessage message = NamespaceRecord(properties);
  const auto space = message.customMetadata.minimumMetadata.namespaces.front();
  Compare(
      state, "namespace-encode/" + std::to_string(properties),
      [&] { benchmark::DoNotOptimize(AC::ACMessageEncoder::EncoderACMessage(message, AC::kMessageRoot)); },
      [&] {
        DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
        xercesc::DOMElement* root = document->createElement(u"browserMessage");
        document->appendChild(root);
        xercesc::DOMElement* custom = document->createElement(u"customMetadata");
        root->appendChild(custom);
        xercesc::DOMElement* minimum = document->createElement(u"minimumMetadata");
        custom->appendChild(minimum);
        xercesc::DOMElement* element = document->createElement(u"namespace");
        element->setAttribute(u"URI", space->uri.c_str());
        element->setAttribute(u"prefix", space->prefix.c_str());
        minimum->appendChild(element);
        for (const auto& [name, value] : space->properties) {
          xercesc::DOMElement* property = document->createElement(name.c_str());
          property->appendChild(document->createTextNode(value.c_str()));
          element->appendChild(property);
        }
        benchmark::DoNotOptimize(DK::XMLUtilities::ConvertDomToXMLString(document.get()));
      });
  state.counters["ns_per_property"] = benchmark::Counter(
      static_cast<double>(properties), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Memory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const UTF16String text = RequestText(n);
  const double textBytes = static_cast<double>(text.size() * sizeof(char16_t));
  double decodePeak = 0, parsePeak = 0;
  for (auto _ : state) {
    sPeakBytes = sLiveBytes;
    std::size_t start = sLiveBytes;
    {
      AC::ACMessage message;
      AC::ACMessageDecoder::DecodeXMLString(text, message);
    }
    decodePeak = static_cast<double>(sPeakBytes - start);
    sPeakBytes = sLiveBytes;
    start = sLiveBytes;
    BareParse(text);
    parsePeak = static_cast<double>(sPeakBytes - start);
  }
  state.counters["decode_peak_over_text"] = decodePeak / textBytes;
  state.counters["parse_peak_over_text"] = parsePeak / textBytes;
  sRatios["memory-decode/" + std::to_string(n)] = decodePeak / textBytes;
  sRatios["memory-parse/" + std::to_string(n)] = parsePeak / textBytes;
}

// --- Hostile texts -----------------------------------------------------------------

constexpr std::size_t kHostileLength = std::size_t{2} << 20;

UTF16String Wide(const std::string& text) { return kiln::utility::UTF8to16(text); }

// head, then units made by unit(i) for i = 0, 1, ... while the text is shorter than
// kHostileLength, then tail.
template <class Unit>
UTF16String Filled(UTF16String head, Unit unit, const UTF16String& tail) {
  head.reserve(kHostileLength + tail.size() + 256);
  for (int i = 0; head.size() + tail.size() < kHostileLength; ++i) head += unit(i);
  return head + tail;
}

// A well-formed request of about kHostileLength code units.
const UTF16String& WellFormedRequest() {
  static const UTF16String text = [] {
    const std::size_t perItem = RequestText(100).size() / 100;
    return RequestText(static_cast<int>(kHostileLength / perItem));
  }();
  return text;
}

// Distinct names whose XMLString::hash modulo chains is target: they share one
// chain of a table of that many chains in the parser.
std::vector<UTF16String> CollidingNames(std::size_t count, std::size_t chains, std::size_t target,
                                        const std::string& prefix) {
  std::vector<UTF16String> names;
  for (std::size_t i = 0; names.size() < count; ++i) {
    UTF16String name(prefix.begin(), prefix.end());
    for (const char digit : std::to_string(i)) name.push_back(static_cast<char16_t>(digit));
    if (xercesc::XMLString::hash(name.c_str(), chains) == target) names.push_back(std::move(name));
  }
  return names;
}

const UTF16String kOpenNamespace =
    u"<browserMessage><customMetadata><minimumMetadata><namespace URI='http://ns/' prefix='p'>";
const UTF16String kCloseNamespace = u"</namespace></minimumMetadata></customMetadata></browserMessage>";

// Names that crowd the parser's hash tables as far as the limits on chains allow:
// 64 element names in one chain of the scanner's element table (119 chains at
// this number of names) and of the DOM's name pool (257 chains), and attribute
// names filling that pool chain to 192; then the element that walks the most of
// both, again and again, until the look-ups would read too much.
UTF16String CrowdedNames() {
  const std::vector<UTF16String> elements = CollidingNames(64, 119 * 257, 7, "e");
  std::vector<UTF16String> attributes = CollidingNames(128, 257, 7 % 257, "a");
  UTF16String head = u"<browserMessage>";
  for (const UTF16String& name : elements) head += u"<" + name + u"/>";
  for (std::size_t i = 0; i < attributes.size(); i += 32) {
    head += u"<x";
    for (std::size_t j = i; j < i + 32 && j < attributes.size(); ++j) head += u" " + attributes[j] + u"=''";
    head += u"/>";
  }
  // The scanner puts new names first in a chain, the pool last.
  const UTF16String unit = u"<" + elements.front() + u" " + attributes.back() + u"=''/>";
  return Filled(
      head, [&](int) { return unit; }, u"</browserMessage>");
}

struct HostileKind {
  const char* name;
  UTF16String (*text)();
};

const HostileKind kHostileKinds[] = {
    {"distinct-element-names",
     [] {
       return Filled(
           u"<browserMessage>", [](int i) { return u"<n" + Wide(std::to_string(i)) + u"/>"; }, u"</browserMessage>");
     }},
    {"attributes-on-one-element",
     [] {
       return Filled(
           u"<browserMessage><x", [](int i) { return u" a" + Wide(std::to_string(i)) + u"=''"; },
           u"/></browserMessage>");
     }},
    {"distinct-attribute-names",
     [] {
       return Filled(
           u"<browserMessage>", [](int i) { return u"<x a" + Wide(std::to_string(i)) + u"=''/>"; },
           u"</browserMessage>");
     }},
    {"distinct-property-names",
     [] {
       return Filled(
           kOpenNamespace, [](int i) { return u"<p" + Wide(std::to_string(i)) + u"/>"; }, kCloseNamespace);
     }},
    // 2,000 property names in one chain of the element table once it has grown to
    // 3839 chains, then the deepest of them again and again.
    {"colliding-property-names",
     [] {
       const std::vector<UTF16String> names = CollidingNames(2000, 3839, 0, "p");
       UTF16String head = kOpenNamespace;
       for (const UTF16String& name : names) head += u"<" + name + u"/>";
       const UTF16String unit = u"<" + names.front() + u"/>";
       return Filled(
           head, [&](int) { return unit; }, kCloseNamespace);
     }},
    {"nul-after-the-root",
     [] {
       UTF16String text = WellFormedRequest();
       text.push_back(u'\0');
       return text + u"<!DOCTYPE browserMessage [<!ENTITY e 'x'>]><browserMessage/>";
     }},
    {"oversize", [] { return UTF16String(AC::kMaxMessageTextLength + 1, u' '); }},
    {"crowded-names", [] { return CrowdedNames(); }},
};

// Made once: the benchmark calls Hostile several times per kind.
const UTF16String& HostileText(std::size_t kind) {
  static std::map<std::size_t, UTF16String> texts;
  auto it = texts.find(kind);
  if (it == texts.end()) it = texts.emplace(kind, kHostileKinds[kind].text()).first;
  return it->second;
}

void Hostile(benchmark::State& state) {
  const HostileKind& kind = kHostileKinds[state.range(0)];
  const UTF16String& text = HostileText(static_cast<std::size_t>(state.range(0)));
  const UTF16String& request = WellFormedRequest();
  Compare(
      state, std::string("hostile/") + kind.name,
      [&] {
        AC::ACMessage message;
        if (AC::ACMessageDecoder::DecodeXMLString(text, message)) state.SkipWithError("the text decoded");
      },
      [&] {
        AC::ACMessage message;
        AC::ACMessageDecoder::DecodeXMLString(request, message);
        benchmark::DoNotOptimize(message.assetItemList.size());
      });
  state.SetLabel(kind.name);
  state.counters["text_KB"] = static_cast<double>(text.size() * 2) / 1024.0;
  state.counters["request_KB"] = static_cast<double>(request.size() * 2) / 1024.0;
}

#if defined(AC_SCHEMA_DIR)
// The request of N items (the benchmark's argument) as UTF-8 and as UTF-16, and the
// check of the repository's schema; no check when the schema does not load or
// refuses the request: a refused request would measure the check stopping early.
struct CheckedRequest {
  int n = 0;
  UTF16String text;
  std::string payload;
  std::unique_ptr<AC::tools::RequestValidator> validator;
};

CheckedRequest CheckedRequestOf(benchmark::State& state) {
  CheckedRequest request;
  request.n = static_cast<int>(state.range(0));
  request.text = RequestText(request.n);
  request.payload = kiln::utility::UTF16to8(request.text);
  try {
    request.validator = std::make_unique<AC::tools::RequestValidator>(AC_SCHEMA_DIR "/browserMessage.xsd");
  } catch (const std::runtime_error& e) {
    state.SkipWithError(e.what());
    return request;
  }
  if (const auto finding = request.validator->Check(request.payload); !finding.valid) {
    state.SkipWithError(("the schema refuses the request: " + finding.message).c_str());
    request.validator.reset();
  }
  return request;
}

void Validate(benchmark::State& state) {
  const CheckedRequest request = CheckedRequestOf(state);
  if (!request.validator) return;
  const auto& [n, text, payload, validator] = request;
  Compare(
      state, "validate/" + std::to_string(n), [&] { benchmark::DoNotOptimize(validator->Check(payload).valid); },
      [&] {
        AC::ACMessage message;
        AC::ACMessageDecoder::DecodeXMLString(text, message);
        benchmark::DoNotOptimize(message.assetItemList.size());
      });
  state.counters["payload_KB"] = static_cast<double>(payload.size()) / 1024.0;
}

void ValidateCold(benchmark::State& state) {
  const CheckedRequest request = CheckedRequestOf(state);
  if (!request.validator) return;
  const auto& [n, text, payload, validator] = request;
  const UTF16String other = RequestText(n + 2);
  std::vector<unsigned char> sweep(std::size_t{4} << 20);
  const auto fillCaches = [&] {
    AC::ACMessage message;
    AC::ACMessageDecoder::DecodeXMLString(other, message);
    benchmark::DoNotOptimize(AC::ACMessageEncoder::EncoderACMessage(message, AC::kMessageRoot).size());
    for (std::size_t i = 0; i < sweep.size(); i += 64) ++sweep[i];
    benchmark::ClobberMemory();
  };
  double check = 0, decode = 0;
  for (auto _ : state) {
    fillCaches();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(validator->Check(payload).valid);
    const auto t1 = Clock::now();
    fillCaches();
    const auto t2 = Clock::now();
    AC::ACMessage message;
    AC::ACMessageDecoder::DecodeXMLString(text, message);
    benchmark::DoNotOptimize(message.assetItemList.size());
    const auto t3 = Clock::now();
    check += Seconds(t1 - t0);
    decode += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["ratio"] = check / decode;
  state.counters["baseline_us"] = decode * 1e6 / static_cast<double>(state.iterations());
  sRatios["validate-cold/" + std::to_string(n)] = check / decode;
}
#endif

void ScanFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const UTF16String text = RequestText(n);
  xercesc::SAXParser parser;
  parser.useScanner(xercesc::XMLUni::fgWFXMLScanner);
  parser.setDoNamespaces(true);
  Compare(
      state, "scan-floor/" + std::to_string(n),
      [&] {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size() * sizeof(char16_t),
                                          u"floor", false);
        source.setEncoding(xercesc::XMLUni::fgXMLChEncodingString);
        source.setCopyBufToStream(false);
        parser.parse(source);
        if (parser.getErrorCount()) state.SkipWithError("the request is not well-formed");
      },
      [&] {
        AC::ACMessage message;
        AC::ACMessageDecoder::DecodeXMLString(text, message);
        benchmark::DoNotOptimize(message.assetItemList.size());
      });
}

BENCHMARK(Decode)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Encode)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Namespace)->Arg(100)->Arg(4000)->Arg(10000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NamespaceEncode)->Arg(100)->Arg(4000)->Arg(10000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ScanFloor)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Memory)->Arg(1)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
#if defined(AC_SCHEMA_DIR)
BENCHMARK(Validate)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ValidateCold)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
#endif
// A fixed count: a text refused at once would otherwise need millions of
// iterations, each with a decode of the request beside it.
BENCHMARK(Hostile)
    ->DenseRange(0, static_cast<int>(std::size(kHostileKinds)) - 1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void PrintSummary() {
  auto get = [](const std::string& key) {
    auto it = sRatios.find(key);
    return it == sRatios.end() ? 0.0 : it->second;
  };
  std::printf("\nSummary (codec over baseline; limits from the issue in brackets)\n");
  for (const char* n : {"1", "10", "100", "1000"}) {
    std::printf("  N=%-5s decode %.2f [<=1.5 for N>=10]  encode %.2f [<=1.3]  encode/own-writer %.2f\n", n,
                get(std::string("decode/") + n), get(std::string("encode/") + n),
                get(std::string("encode-own-writer/") + n));
  }
  if (get("decode/100") > 0 && get("encode/100") > 0) {
    std::printf("  scaling N=1000 over N=100: decode %.2f, encode %.2f [<=1.3]\n",
                get("decode/1000") / get("decode/100"), get("encode/1000") / get("encode/100"));
  }
  if (get("decode/1") > 0 || get("decode/1000") > 0) {
    double worst = 0;
    for (const char* n : {"1", "10", "100", "1000"}) worst = std::max(worst, get(std::string("decode/") + n));
    std::printf("  decode over a bare fresh parse, worst of N=1..1000: %.2f [<=1.15]\n", worst);
  }
  if (sCodecMicroseconds.count("namespace/100") && sCodecMicroseconds.count("namespace/10000")) {
    std::printf("  namespace per-property cost, 10000 over 100 properties: decode %.2f [<=2], bare parse %.2f\n",
                (sCodecMicroseconds["namespace/10000"] / 10000) / (sCodecMicroseconds["namespace/100"] / 100),
                (sCodecMicroseconds["namespace/10000"] / get("namespace/10000") / 10000) /
                    (sCodecMicroseconds["namespace/100"] / get("namespace/100") / 100));
  }
  // Up to the cap on property names every property costs alike: 4x the properties, 4x the time.
  const auto perProperty = [&](const std::string& kind, const char* many, const char* few) {
    const std::string manyKey = kind + "/" + many, fewKey = kind + "/" + few;
    if (!sCodecMicroseconds.count(manyKey) || !sCodecMicroseconds.count(fewKey)) return 0.0;
    return (sCodecMicroseconds[manyKey] / std::stod(many)) / (sCodecMicroseconds[fewKey] / std::stod(few));
  };
  if (sCodecMicroseconds.count("namespace/16000") || sCodecMicroseconds.count("namespace-encode/16000")) {
    std::printf("  namespace per-property cost, 16000 over 4000 properties: decode %.2f, encode %.2f [<=1.3]\n",
                perProperty("namespace", "16000", "4000"), perProperty("namespace-encode", "16000", "4000"));
  }
  for (const char* n : {"1", "100"}) {
    const std::string key = std::string("validate/") + n;
    if (sRatios.count(key)) std::printf("  N=%-5s --validate check over decode: %.2f [<=0.3 for N=1]\n", n, get(key));
  }
  if (sRatios.count("validate-cold/1")) {
    std::printf("  N=1     --validate check over decode, both after other work: %.2f\n", get("validate-cold/1"));
  }
  for (const char* n : {"1", "100"}) {
    const std::string key = std::string("scan-floor/") + n;
    if (sRatios.count(key)) {
      std::printf("  N=%-5s bare well-formedness scan over decode (the floor of a check's own parse): %.2f\n", n,
                  get(key));
    }
  }
  for (const char* n : {"1", "100", "1000"}) {
    std::printf("  N=%-5s peak heap over UTF-16 text: decode %.2f [<=5], bare parse %.2f\n", n,
                get(std::string("memory-decode/") + n), get(std::string("memory-parse/") + n));
  }
  for (const HostileKind& kind : kHostileKinds) {
    const std::string key = std::string("hostile/") + kind.name;
    if (sRatios.count(key)) {
      std::printf("  %-28s over a well-formed 2 MiB request: %.2f [<=2]\n", kind.name, get(key));
    }
  }
}

const int kSummary = bench::AfterRun(PrintSummary);

}  // namespace
