#include "Codec/MessageTextScreen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XercesVersion.hpp>

#include "AC/ACMessageLimits.h"
#include "kiln/TextScan.h"

namespace AC {
namespace {

using Text = std::u16string_view;

// Xerces-C 3.2 keeps the names of a document in two tables hashed with
// XMLString::hash, which has no seed:
// - the DOM document pools every element and attribute name in 257 chains, a number
//   that never grows;
// - the scanner (no DTD, no namespaces) looks the name of every start tag up among
//   the element names met so far, in a table of 29 chains that grows to 2n + 1
//   chains whenever an insertion finds it three quarters full.
// A look-up walks its name's chain, so a name costs as much as its chain is long,
// and the first uses of n distinct names in one chain cost n * n / 2. Ordinary names
// spread out: with as many names as the limits allow, pool chains average 65 and
// reach about 90 for random names, and element chains stay under 20. Chains longer
// than these can only come from names chosen to collide.
//
// These figures are the library's internals, not its interface: another version
// may size or grow its tables differently, and the screen would then guard chains
// that no longer exist while the real ones go unguarded. A build against another
// version stops here until the figures are checked against its sources.
static_assert(XERCES_VERSION_MAJOR == 3 && XERCES_VERSION_MINOR == 2,
              "MessageTextScreen copies the name-table sizes of Xerces-C 3.2: check kPoolChains, "
              "kFirstElementChains and the growth rule in AddElementName against this version, then widen this check");
constexpr std::size_t kPoolChains = 257;
constexpr std::size_t kMaxPoolChain = 192;
constexpr std::size_t kFirstElementChains = 29;
constexpr std::size_t kMaxElementChain = 64;

// Within those chains, long names that agree up to their last characters make
// every comparison on the way read them whole. The look-ups of a text may read at
// most this many characters per code unit of the text, beyond an allowance that
// no text of a few hundred kilobytes with ordinary names reaches.
constexpr std::size_t kMaxWorkPerCodeUnit = 16;
constexpr std::size_t kWorkAllowance = std::size_t{4} << 20;

// The characters XMLString::equals reads of a and b before it decides, plus one
// for the link that led to a.
std::size_t Compared(const std::u16string& a, Text b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i + 2;
}

enum class Role { kElement, kProperty, kAttribute };

std::string At(std::size_t position) { return " (at code unit " + std::to_string(position) + ")"; }

// The distinct names of one text, in the two tables as the parser will fill them.
// Memory and the work of one look-up are bounded by the limits, which it refuses
// to go beyond.
class NameTables {
 public:
  explicit NameTables(std::size_t textLength)
      : mElementChains(kFirstElementChains), mMaxWork(kWorkAllowance + kMaxWorkPerCodeUnit * textLength) {}

  // Records one use of a name; the reason for refusing the text, or empty.
  std::string Use(Text name, Role role, std::size_t position) {
    mKey.assign(name);
    std::vector<std::uint32_t>& chain = mPool[xercesc::XMLString::hash(mKey.c_str(), kPoolChains)];
    // The pool compares lengths first, and walks in the order of insertion.
    Entry* entry = nullptr;
    for (const std::uint32_t index : chain) {
      ++mWork;
      if (mEntries[index].name.size() != name.size()) continue;
      mWork += Compared(mEntries[index].name, name);
      if (mEntries[index].name == name) {
        entry = &mEntries[index];
        break;
      }
    }
    if (!entry) {
      if (chain.size() == kMaxPoolChain) {
        return "names chosen to collide: more than " + std::to_string(kMaxPoolChain) +
               " distinct names fall into one chain of the parser's name pool" + At(position);
      }
      chain.push_back(static_cast<std::uint32_t>(mEntries.size()));
      entry = &mEntries.emplace_back(Entry{mKey});
    }
    if (role == Role::kProperty) {
      if (!entry->property && ++mProperties > kMaxNamespacePropertyNames) {
        return "more than " + std::to_string(kMaxNamespacePropertyNames) + " distinct namespace property names" +
               At(position);
      }
      entry->property = true;
    } else {
      if (!entry->outside && ++mOthers > kMaxMessageNames) {
        return "more than " + std::to_string(kMaxMessageNames) +
               " distinct element and attribute names outside namespace properties" + At(position);
      }
      entry->outside = true;
    }
    if (role == Role::kAttribute) return Within(position);
    const auto index = static_cast<std::uint32_t>(entry - mEntries.data());
    if (!entry->element) {
      entry->element = true;
      if (std::string why = AddElementName(index, position); !why.empty()) return why;
    }
    // The scanner compares whole names; its order within a chain is not followed
    // here, so the whole chain counts.
    for (const std::uint32_t other : mElementChains[ElementChain(index)]) {
      mWork += Compared(mEntries[other].name, name);
    }
    return Within(position);
  }

 private:
  struct Entry {
    std::u16string name;  // with its terminating NUL, for XMLString::hash
    bool element = false;
    bool property = false;
    bool outside = false;
  };

  std::size_t ElementChain(std::uint32_t index) const {
    return xercesc::XMLString::hash(mEntries[index].name.c_str(), mElementChains.size());
  }

  std::string Within(std::size_t position) const {
    if (mWork <= mMaxWork) return {};
    return "names chosen to collide: looking them up would read more than " + std::to_string(kMaxWorkPerCodeUnit) +
           " characters per code unit of the text" + At(position);
  }

  std::string AddElementName(std::uint32_t index, std::size_t position) {
    if (mElementNames.size() >= mElementChains.size() * 3 / 4) {
      mElementChains.assign(mElementChains.size() * 2 + 1, {});
      for (const std::uint32_t name : mElementNames) mElementChains[ElementChain(name)].push_back(name);
    }
    mElementNames.push_back(index);
    std::vector<std::uint32_t>& chain = mElementChains[ElementChain(index)];
    chain.push_back(index);
    if (chain.size() > kMaxElementChain) {
      return "names chosen to collide: more than " + std::to_string(kMaxElementChain) +
             " distinct element names fall into one chain of the parser's element table" + At(position);
    }
    return {};
  }

  std::vector<Entry> mEntries;
  std::array<std::vector<std::uint32_t>, kPoolChains> mPool;  // indices into mEntries
  std::vector<std::uint32_t> mElementNames;                   // in the order the scanner meets them
  std::vector<std::vector<std::uint32_t>> mElementChains;     // indices into mEntries
  std::size_t mWork = 0;                                      // characters the parser's look-ups read
  std::size_t mMaxWork;
  int mProperties = 0;
  int mOthers = 0;
  std::u16string mKey;
};

// Where the request's properties stand: root, customMetadata, minimumMetadata,
// namespace, one level each, from the root down.
enum class Context : std::uint8_t { kOther, kRoot, kCustomMetadata, kMinimumMetadata, kNamespace };

Context ContextOf(std::size_t depth, Context parent, Text name) {
  if (depth == 1) return Context::kRoot;
  if (parent == Context::kRoot && name == u"customMetadata") return Context::kCustomMetadata;
  if (parent == Context::kCustomMetadata && name == u"minimumMetadata") return Context::kMinimumMetadata;
  if (parent == Context::kMinimumMetadata && name == u"namespace") return Context::kNamespace;
  return Context::kOther;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Where a name that starts at from ends; the parser judges whether it is one.
std::size_t NameEnd(Text text, std::size_t from) {
  while (from < text.size()) {
    const char16_t c = text[from];
    if (IsSpace(c) || c == u'/' || c == u'>' || c == u'=' || c == u'<' || c == u'"' || c == u'\'') break;
    ++from;
  }
  return from;
}

std::size_t SkipSpace(Text text, std::size_t from) {
  while (from < text.size() && IsSpace(text[from])) ++from;
  return from;
}

// Just past the first end at or after from, or the end of the text.
std::size_t After(Text text, std::size_t from, Text end) {
  const std::size_t at = kiln::Find(text, from, end);
  return at == Text::npos ? text.size() : at + end.size();
}

}  // namespace

std::string ScreenMessageText(Text text) {
  if (text.size() > kMaxMessageTextLength) {
    return "the text is " + std::to_string(text.size()) + " code units long, more than the limit of " +
           std::to_string(kMaxMessageTextLength);
  }
  if (const std::size_t nul = kiln::Find(text, 0, u'\0'); nul != Text::npos) return "a NUL character" + At(nul);

  NameTables names(text.size());
  // The contexts of the open elements down to the namespace level; deeper ones
  // are all kOther.
  std::array<Context, 5> open{};
  std::size_t depth = 0;
  std::size_t i = 0;
  while ((i = kiln::Find(text, i, u'<')) != Text::npos) {
    const std::size_t tag = i++;
    const Text rest = text.substr(i);
    if (rest.starts_with(u"!--")) {
      i = After(text, i + 3, u"-->");
    } else if (rest.starts_with(u"![CDATA[")) {
      i = After(text, i + 8, u"]]>");
    } else if (rest.starts_with(u"?")) {
      i = After(text, i + 1, u"?>");
    } else if (rest.starts_with(u"!")) {
      i = After(text, i + 1, u">");  // a document type, which the parser refuses
    } else if (rest.starts_with(u"/")) {
      if (depth > 0) --depth;
      i = After(text, i + 1, u">");
    } else {
      const std::size_t nameEnd = NameEnd(text, i);
      if (nameEnd == i) continue;
      const Text name = text.substr(i, nameEnd - i);
      const Context parent = depth > 0 && depth < open.size() ? open[depth] : Context::kOther;
      const Role role = parent == Context::kNamespace ? Role::kProperty : Role::kElement;
      if (std::string why = names.Use(name, role, tag); !why.empty()) return why;
      i = nameEnd;
      int attributes = 0;
      bool empty = false;
      while ((i = SkipSpace(text, i)) < text.size()) {
        const char16_t c = text[i];
        if (c == u'>' || c == u'/') {
          empty = c == u'/';
          ++i;
          break;
        }
        const std::size_t attributeEnd = NameEnd(text, i);
        if (attributeEnd == i) {
          ++i;  // not a name; the parser refuses the text
          continue;
        }
        if (++attributes > kMaxAttributesPerElement) {
          return "an element with more than " + std::to_string(kMaxAttributesPerElement) + " attributes" + At(tag);
        }
        if (std::string why = names.Use(text.substr(i, attributeEnd - i), Role::kAttribute, i); !why.empty()) {
          return why;
        }
        i = SkipSpace(text, attributeEnd);
        if (i < text.size() && text[i] == u'=') i = SkipSpace(text, i + 1);
        if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
          const std::size_t close = kiln::Find(text, i + 1, text[i]);
          i = close == Text::npos ? text.size() : close + 1;
        }
      }
      if (!empty) {
        ++depth;
        if (depth < open.size()) open[depth] = ContextOf(depth, parent, name);
      }
    }
  }
  return {};
}

}  // namespace AC
