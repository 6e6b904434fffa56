#include "Codec/MessageTextScreen.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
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

constexpr std::uint32_t kNone = UINT32_MAX;

// The characters XMLString::equals reads of a and b before it decides, plus one
// for the link that led to a.
std::size_t Compared(Text a, Text b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i + 2;
}

// The screen's own tables are keyed once per process at random: the names come
// from the panel, and an unkeyed hash could be made to crowd these tables as the
// parser's are crowded. Names hash as polynomials modulo a prime at a random point
// (two names collide with a chance of about their length over 2^61), integer keys
// by a random odd multiplier.
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

struct TableKeys {
  std::uint64_t point;       // in [2, kPrime)
  std::uint64_t multiplier;  // odd
};

const TableKeys& Keys() {
  static const TableKeys keys = [] {
    std::uint64_t a = 0, b = 0;
    try {
      std::random_device device;
      a = (std::uint64_t{device()} << 32) ^ device();
      b = (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
      // No source of randomness: the clock still keeps the keys from being known
      // in advance.
      a = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      b = a * 0x9E3779B97F4A7C15u + reinterpret_cast<std::uintptr_t>(&a);
    }
    return TableKeys{a % (kPrime - 2) + 2, b | 1};
  }();
  return keys;
}

// a * b modulo kPrime, for a < 2^62 and b < kPrime.
std::uint64_t MultiplyModPrime(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  std::uint64_t r = (static_cast<std::uint64_t>(product) & kPrime) + static_cast<std::uint64_t>(product >> 61);
  r = (r & kPrime) + (r >> 61);
  return r >= kPrime ? r - kPrime : r;
}

// Two code units at a time; no code unit is NUL, so names of different lengths
// are different polynomials.
std::uint64_t NameHash(Text name, std::uint64_t point) {
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 1 < name.size(); i += 2) {
    h = MultiplyModPrime(h + (std::uint64_t{name[i]} | std::uint64_t{name[i + 1]} << 16), point);
  }
  if (i < name.size()) h = MultiplyModPrime(h + name[i], point);
  return h;
}

// Non-zero 64-bit keys to node numbers, open addressing with linear probing.
class NodeTable {
 public:
  // Empties the table; its storage stays for the next text.
  void Reset(std::size_t& steps) {
    mSteps = &steps;
    mBits = kFirstBits;
    mSlots.assign(std::size_t{1} << mBits, Entry{});
    mMask = mSlots.size() - 1;
    mCount = 0;
  }

  // Lets go of storage that only a text of many names needed.
  void Trim() {
    if (mSlots.capacity() <= kKeptSlots) return;
    std::vector<Entry>().swap(mSlots);
    std::vector<Entry>().swap(mMoved);
  }

  // Where the node of key goes: its slot, or the empty one that it takes. Valid
  // until the next call.
  std::uint32_t& Slot(std::uint64_t key) {
    if (2 * (mCount + 1) > mSlots.size()) Grow();
    std::size_t i = Home(key);
    for (;; i = (i + 1) & mMask) {
      ++*mSteps;
      if (mSlots[i].key == key) return mSlots[i].node;
      if (mSlots[i].key == 0) break;
    }
    ++mCount;
    mSlots[i] = {key, kNone};
    return mSlots[i].node;
  }

 private:
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t node = kNone;
  };

  static constexpr unsigned kFirstBits = 5;
  static constexpr std::size_t kKeptSlots = std::size_t{1} << 12;

  std::size_t Home(std::uint64_t key) const { return (key * mMultiplier) >> (64 - mBits); }

  void Grow() {
    mMoved.clear();
    for (const Entry& entry : mSlots) {
      if (entry.key != 0) mMoved.push_back(entry);
    }
    ++mBits;
    mSlots.assign(std::size_t{1} << mBits, Entry{});
    mMask = mSlots.size() - 1;
    for (const Entry& entry : mMoved) {
      std::size_t i = Home(entry.key);
      while (mSlots[i].key != 0) i = (i + 1) & mMask;
      mSlots[i] = entry;
      ++*mSteps;
    }
  }

  const std::uint64_t mMultiplier = Keys().multiplier;
  std::vector<Entry> mSlots;
  std::vector<Entry> mMoved;  // while the table grows
  unsigned mBits = 0;
  std::size_t mMask = 0;
  std::size_t mCount = 0;
  std::size_t* mSteps = nullptr;
};

enum class Role { kElement, kProperty, kAttribute };

std::string At(std::size_t position) { return " (at code unit " + std::to_string(position) + ")"; }

// The distinct names of one text, and what the parser's two tables will cost as it
// fills them. Memory and the work of one look-up are bounded by the limits, which
// it refuses to go beyond. One serves a thread's texts one after another, keeping
// its storage, so that a text of a few dozen names allocates nothing.
class NameTables {
 public:
  NameTables() { mRecent.fill(kNone); }

  // Ready for a text of the given length, with nothing in the tables.
  void Reset(std::size_t textLength, std::size_t& steps) {
    mWork = 0;
    mMaxWork = kWorkAllowance + kMaxWorkPerCodeUnit * textLength;
    mSteps = &steps;
    mEntries.clear();
    mNameBits = kFirstNameBits;
    mNameSlots.assign(std::size_t{1} << mNameBits, kNone);
    mPoolChainSizes.fill(0);
    mNodes.Reset(steps);
    mTrie.clear();
    mElementNames.clear();
    mElementHeads.assign(kFirstElementChains, kNone);
    mElementSizes.assign(kFirstElementChains, 0);
    mElementStamp = 1;
    mProperties = 0;
    mOthers = 0;
  }

  // Lets go of storage that only a text of many names needed.
  void Trim() {
    mNodes.Trim();
    if (mEntries.capacity() <= kKeptNames) return;
    std::vector<Entry>().swap(mEntries);
    std::vector<std::uint32_t>().swap(mNameSlots);
    std::vector<TrieNode>().swap(mTrie);
    std::vector<std::uint32_t>().swap(mElementNames);
    std::vector<std::uint32_t>().swap(mElementHeads);
    std::vector<std::uint32_t>().swap(mElementSizes);
  }

  std::size_t Work() const { return mWork; }

  // Records one use of a name; the reason for refusing the text, or empty.
  std::string Use(Text name, Role role, std::size_t position) {
    // A request uses a few dozen names again and again, so the name last met in
    // its slot here is usually the one: found without a hash. Any index below the
    // count of entries may be taken, as the names are compared.
    std::uint32_t& recent = mRecent[RecentSlot(name)];
    std::uint32_t index = recent;
    *mSteps += name.size() + 1;
    if (index < mEntries.size() && mEntries[index].name == name) {
      mWork += mEntries[index].poolWork;
    } else {
      const std::uint64_t hash = NameHash(name, mPoint);
      *mSteps += name.size();
      std::uint32_t& slot = NameSlot(name, hash);
      index = slot;
      if (index != kNone) {
        mWork += mEntries[index].poolWork;
      } else {
        if (std::string why = AddName(name, hash, position); !why.empty()) return why;
        index = slot = static_cast<std::uint32_t>(mEntries.size() - 1);
        if (2 * mEntries.size() > mNameSlots.size()) GrowNameSlots();
      }
      recent = index;
    }
    Entry& entry = mEntries[index];
    if (role == Role::kProperty) {
      if (!entry.property && ++mProperties > kMaxNamespacePropertyNames) {
        return "more than " + std::to_string(kMaxNamespacePropertyNames) + " distinct namespace property names" +
               At(position);
      }
      entry.property = true;
    } else {
      if (!entry.outside && ++mOthers > kMaxMessageNames) {
        return "more than " + std::to_string(kMaxMessageNames) +
               " distinct element and attribute names outside namespace properties" + At(position);
      }
      entry.outside = true;
    }
    if (role == Role::kAttribute) return Within(position);
    if (!entry.element) {
      entry.element = true;
      if (std::string why = AddElementName(index, position); !why.empty()) return why;
    }
    // The scanner compares whole names; its order within a chain is not followed
    // here, so the whole chain counts. The sum holds until an element name is added.
    if (entry.elementStamp != mElementStamp) {
      entry.elementWork = 0;
      for (std::uint32_t other = mElementHeads[entry.elementChain]; other != kNone;
           other = mEntries[other].nextInElementChain) {
        const std::size_t compared = Compared(mEntries[other].name, name);
        entry.elementWork += compared;
        *mSteps += compared;
      }
      entry.elementStamp = mElementStamp;
    }
    mWork += entry.elementWork;
    return Within(position);
  }

 private:
  struct Entry {
    Text name;
    std::uint64_t hash = 0;          // the screen's own
    std::size_t poolWork = 0;        // what a look-up in the pool costs, which stays as it is
    std::size_t elementWork = 0;     // what a look-up in the element table costs, while
    std::size_t elementStamp = 0;    // the table is as it was at this stamp
    std::uint32_t elementChain = 0;  // when an element name
    std::uint32_t nextInElementChain = kNone;
    bool element = false;
    bool property = false;
    bool outside = false;
  };

  // A node of the compact trie of the names of one length in one pool chain: the
  // names below it agree on their first depth code units, those of entry among them.
  struct TrieNode {
    std::uint32_t count;
    std::uint32_t depth;
    std::uint32_t entry;
  };

  // The slot of the name among the distinct names: its entry, or kNone where it
  // goes. Valid until an entry is added.
  std::uint32_t& NameSlot(Text name, std::uint64_t hash) {
    const std::size_t mask = mNameSlots.size() - 1;
    for (std::size_t i = NameHome(hash);; i = (i + 1) & mask) {
      ++*mSteps;
      std::uint32_t& slot = mNameSlots[i];
      if (slot == kNone) return slot;
      const Entry& entry = mEntries[slot];
      if (entry.hash == hash && entry.name == name) {
        *mSteps += name.size();
        return slot;
      }
    }
  }

  std::size_t NameHome(std::uint64_t hash) const { return (hash * mMultiplier) >> (64 - mNameBits); }

  void GrowNameSlots() {
    ++mNameBits;
    mNameSlots.assign(std::size_t{1} << mNameBits, kNone);
    const std::size_t mask = mNameSlots.size() - 1;
    for (std::uint32_t index = 0; index < mEntries.size(); ++index) {
      std::size_t i = NameHome(mEntries[index].hash);
      while (mNameSlots[i] != kNone) i = (i + 1) & mask;
      mNameSlots[i] = index;
      ++*mSteps;
    }
  }

  // The pool's look-up of a new name, which adds it. The pool walks a chain in the
  // order of insertion, taking a link per name and comparing names of the same
  // length, so the cost of finding a name is settled once it is in: names added
  // later go after it.
  std::string AddName(Text name, std::uint64_t hash, std::size_t position) {
    mKey.assign(name);
    *mSteps += name.size();
    const auto chain = static_cast<std::uint32_t>(xercesc::XMLString::hash(mKey.c_str(), kPoolChains));
    const auto index = static_cast<std::uint32_t>(mEntries.size());
    mEntries.push_back(Entry{name, hash});
    std::size_t sameLength = 0;
    const std::size_t agreeing = AddToTrie(chain, index, sameLength);
    // A link for every name of the chain, and for each of the same length the
    // characters the two agree on, and two.
    const std::size_t work = mPoolChainSizes[chain] + 2 * sameLength + agreeing;
    mWork += work;
    if (mPoolChainSizes[chain] == kMaxPoolChain) {
      return "names chosen to collide: more than " + std::to_string(kMaxPoolChain) +
             " distinct names fall into one chain of the parser's name pool" + At(position);
    }
    ++mPoolChainSizes[chain];
    // The next look-up passes the same names, then compares this one whole.
    mEntries.back().poolWork = work + 1 + Compared(name, name);
    return {};
  }

  // Adds the entry to the trie of its chain and length; sameLength is the number
  // of names there before it. Returns the code units it agrees on with them, the
  // sum over them of their common prefixes: what comparing it with each reads.
  std::size_t AddToTrie(std::uint32_t chain, std::uint32_t index, std::size_t& sameLength) {
    const Text name = mEntries[index].name;
    // Roots are keyed apart from edges by the top bit; an edge's key is its node,
    // one up, and the code unit that leads from it.
    std::uint32_t& rootSlot = mNodes.Slot(std::uint64_t{1} << 63 | std::uint64_t{name.size()} << 9 | chain);
    if (rootSlot == kNone) {
      // Most names are alone in their chain and length: the trie branches only when
      // a second one comes.
      rootSlot = NewNode(1, 0, index);
      sameLength = 0;
      return 0;
    }
    std::uint32_t node = rootSlot;
    sameLength = mTrie[node].count++;
    if (sameLength == 1) {
      const std::uint32_t first = mTrie[node].entry;
      mNodes.Slot(EdgeKey(node, mEntries[first].name[0])) = NewNode(1, static_cast<std::uint32_t>(name.size()), first);
    }
    std::size_t agreeing = 0;
    for (;;) {
      const std::uint32_t depth = mTrie[node].depth;
      if (depth >= name.size()) break;  // not reached: the name is new, and of the same length
      std::uint32_t& edge = mNodes.Slot(EdgeKey(node, name[depth]));
      if (edge == kNone) {
        edge = NewNode(1, static_cast<std::uint32_t>(name.size()), index);
        break;
      }
      const std::uint32_t child = edge;
      const TrieNode below = mTrie[child];
      const Text other = mEntries[below.entry].name;
      std::uint32_t agree = depth + 1;
      while (agree < below.depth && name[agree] == other[agree]) ++agree;
      *mSteps += agree - depth;
      agreeing += std::size_t{below.count} * (agree - depth);
      if (agree < below.depth) {
        // The name leaves the edge part way: a node where the two part.
        const std::uint32_t fork = NewNode(below.count + 1, agree, below.entry);
        edge = fork;
        mNodes.Slot(EdgeKey(fork, other[agree])) = child;
        const std::uint32_t leaf = NewNode(1, static_cast<std::uint32_t>(name.size()), index);
        mNodes.Slot(EdgeKey(fork, name[agree])) = leaf;
        break;
      }
      ++mTrie[child].count;
      node = child;
    }
    return agreeing;
  }

  static std::uint64_t EdgeKey(std::uint32_t node, char16_t c) { return (std::uint64_t{node} + 1) << 16 | c; }

  std::uint32_t NewNode(std::uint32_t count, std::uint32_t depth, std::uint32_t entry) {
    mTrie.push_back({count, depth, entry});
    return static_cast<std::uint32_t>(mTrie.size() - 1);
  }

  std::uint32_t ElementChain(Text name) {
    mKey.assign(name);
    *mSteps += name.size();
    return static_cast<std::uint32_t>(xercesc::XMLString::hash(mKey.c_str(), mElementHeads.size()));
  }

  void Link(std::uint32_t index) {
    Entry& entry = mEntries[index];
    entry.elementChain = ElementChain(entry.name);
    entry.nextInElementChain = mElementHeads[entry.elementChain];
    mElementHeads[entry.elementChain] = index;
    ++mElementSizes[entry.elementChain];
  }

  std::string Within(std::size_t position) const { return mWork <= mMaxWork ? std::string() : TooMuchWork(position); }

  std::string TooMuchWork(std::size_t position) const {
    return "names chosen to collide: looking them up would read more than " + std::to_string(kMaxWorkPerCodeUnit) +
           " characters per code unit of the text" + At(position);
  }

  std::string AddElementName(std::uint32_t index, std::size_t position) {
    ++mElementStamp;
    if (mElementNames.size() >= mElementHeads.size() * 3 / 4) {
      const std::size_t chains = mElementHeads.size() * 2 + 1;
      mElementHeads.assign(chains, kNone);
      mElementSizes.assign(chains, 0);
      for (const std::uint32_t name : mElementNames) Link(name);
    }
    mElementNames.push_back(index);
    Link(index);
    if (mElementSizes[mEntries[index].elementChain] > kMaxElementChain) {
      return "names chosen to collide: more than " + std::to_string(kMaxElementChain) +
             " distinct element names fall into one chain of the parser's element table" + At(position);
    }
    return {};
  }

  static constexpr unsigned kFirstNameBits = 5;
  static constexpr std::size_t kKeptNames = 1024;
  static constexpr std::size_t kRecentSlots = 256;

  // Cheap, and unkeyed: names that share a slot only cost a hash.
  static std::size_t RecentSlot(Text name) {
    const std::size_t n = name.size();
    return (n * 31 + name[0] * 7 + name[n / 2] * 3 + name[n - 1]) & (kRecentSlots - 1);
  }

  const std::uint64_t mPoint = Keys().point;
  const std::uint64_t mMultiplier = Keys().multiplier;
  std::size_t mWork = 0;  // characters the parser's look-ups read
  std::size_t mMaxWork = 0;
  std::size_t* mSteps = nullptr;
  std::vector<Entry> mEntries;
  std::array<std::uint32_t, kRecentSlots> mRecent;  // indices into mEntries, perhaps of another text
  unsigned mNameBits = kFirstNameBits;
  std::vector<std::uint32_t> mNameSlots;  // indices into mEntries, or none
  std::array<std::uint32_t, kPoolChains> mPoolChainSizes{};
  NodeTable mNodes;  // roots and edges of the tries
  std::vector<TrieNode> mTrie;
  std::vector<std::uint32_t> mElementNames;  // in the order the scanner meets them
  std::vector<std::uint32_t> mElementHeads;  // of each chain of the element table: an index into mEntries, or none
  std::vector<std::uint32_t> mElementSizes;
  std::size_t mElementStamp = 1;  // changes with every element name added
  int mProperties = 0;
  int mOthers = 0;
  std::u16string mKey;  // a name with its terminating NUL, for XMLString::hash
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

// The code units that end a name: space, the markup around names and the quotes.
constexpr std::array<bool, 128> kEndsName = [] {
  std::array<bool, 128> ends{};
  for (const char c : {' ', '\t', '\n', '\r', '/', '>', '=', '<', '"', '\''})
    ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();

// Where a name that starts at from ends; the parser judges whether it is one.
std::size_t NameEnd(Text text, std::size_t from) {
  while (from < text.size() && !(text[from] < kEndsName.size() && kEndsName[text[from]])) ++from;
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

// The names of the markup, met in the order the parser meets them.
std::string ScreenMarkup(Text text, NameTables& names) {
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

}  // namespace

std::string ScreenMessageText(Text text) {
  ScreenCost cost;
  return ScreenMessageText(text, cost);
}

std::string ScreenMessageText(Text text, ScreenCost& cost) {
  if (text.size() > kMaxMessageTextLength) {
    return "the text is " + std::to_string(text.size()) + " code units long, more than the limit of " +
           std::to_string(kMaxMessageTextLength);
  }
  if (const std::size_t nul = kiln::Find(text, 0, u'\0'); nul != Text::npos) return "a NUL character" + At(nul);
  thread_local NameTables names;
  names.Reset(text.size(), cost.steps);
  std::string why = ScreenMarkup(text, names);
  cost.work += names.Work();
  names.Trim();
  return why;
}

}  // namespace AC
