// The archive's readers and the collections that load from it, on damaged copies of an archive that
// holds one of each: thousands of seeded changes. Every read either takes its value or raises the
// archive error and leaves what it was reading into as it was; nothing else is thrown, and under
// AddressSanitizer no read strays.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "uikit/docview/Archive.h"
#include "uikit/docview/Collections.h"
#include "tests/support/SeededMutations.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An element of an object list: a number and a name.
class Item final : public CObject {
 public:
  Item() = default;
  Item(std::int32_t number, std::string name) : number(number), name(std::move(name)) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << number << name;
    else
      ar >> number >> name;
  }
  std::int32_t number = 0;
  std::string name;
};

std::vector<std::pair<std::int32_t, std::string>> ItemsOf(const CObList& list) {
  std::vector<std::pair<std::int32_t, std::string>> items;
  for (const auto& object : list.Items()) {
    const auto& item = static_cast<const Item&>(*object);
    items.emplace_back(item.number, item.name);
  }
  return items;
}

// One of everything the archive reads, filled with a value no sample holds before reading.
struct Targets {
  Targets() {
    strings.Add("before");
    list.AddTail("before");
    bytes.Add(0xEE);
    words.Add(0xEEEE);
    dwords.Add(0xEEEEEEEE);
    objects.AddTail(std::make_unique<Item>(-9, "before"));
  }
  std::string shortText = "before", longText = "before", wideText = "before";
  CStringArray strings;
  CStringList list;
  CByteArray bytes;
  CWordArray words;
  CDWordArray dwords;
  CObList objects{[] { return std::make_unique<Item>(); }};
  std::int32_t number = -7;
  double real = -7.5;
  float single = -7.25f;
  std::uint16_t word = 0x7777;
};

// The sample: each value stored the way its writer stores it (the UTF-16 string form by hand).
Bytes Sample() {
  Targets values;
  values.strings = CStringArray();
  for (const char* text : {"Last", "Bid", "", "Model Price"}) values.strings.Add(text);
  values.list.RemoveAll();
  values.list.AddTail("A");
  values.list.AddTail("BB");
  values.bytes = CByteArray();
  for (std::uint8_t b : {1, 2, 3}) values.bytes.Add(b);
  values.words = CWordArray();
  values.words.Add(0x0102);
  values.words.Add(0xFFFF);
  values.dwords = CDWordArray();
  values.dwords.Add(5);
  values.dwords.Add(0xFFFFFFFF);
  values.objects.RemoveAll();
  for (int i = 0; i < 3; ++i) values.objects.AddTail(std::make_unique<Item>(i * 1000, std::string(i * 7, 'o')));

  CMemFile file;
  CArchive ar(file, CArchive::store);
  ar << std::string("IBM") << std::string(300, 'x');
  const Bytes wide = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xAC, 0x20, 0xE5, 0x65};
  ar.Write(wide.data(), wide.size());
  values.strings.Serialize(ar);
  values.list.Serialize(ar);
  values.bytes.Serialize(ar);
  values.words.Serialize(ar);
  values.dwords.Serialize(ar);
  values.objects.Serialize(ar);
  ar << std::int32_t{-2} << 1.5 << 0.25f << std::uint16_t{0x1234};
  return file.Bytes();
}

struct Step {
  const char* what;
  std::function<void(CArchive&, Targets&)> read;
  std::function<bool(const Targets&, const Targets&)> same;  // the target against its value before
};

// A value read with the archive's operator.
template <typename T>
Step ValueStep(const char* what, T Targets::*member) {
  return {what, [member](CArchive& ar, Targets& t) { ar >> t.*member; },
          [member](const Targets& a, const Targets& b) { return a.*member == b.*member; }};
}

// A collection that loads itself.
template <typename Collection>
Step CollectionStep(const char* what, Collection Targets::*member) {
  return {what, [member](CArchive& ar, Targets& t) { (t.*member).Serialize(ar); },
          [member](const Targets& a, const Targets& b) { return (a.*member).Items() == (b.*member).Items(); }};
}

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      ValueStep("short string", &Targets::shortText),
      ValueStep("long string", &Targets::longText),
      ValueStep("UTF-16 string", &Targets::wideText),
      CollectionStep("string array", &Targets::strings),
      CollectionStep("string list", &Targets::list),
      CollectionStep("byte array", &Targets::bytes),
      CollectionStep("word array", &Targets::words),
      CollectionStep("DWORD array", &Targets::dwords),
      {"object list", [](CArchive& ar, Targets& t) { t.objects.Serialize(ar); },
       [](const Targets& a, const Targets& b) { return ItemsOf(a.objects) == ItemsOf(b.objects); }},
      ValueStep("int32", &Targets::number),
      ValueStep("double", &Targets::real),
      ValueStep("float", &Targets::single),
      ValueStep("16-bit word", &Targets::word),
  };
  return steps;
}

TEST(ArchiveMutation, EveryReadTakesItsValueOrRaisesTheArchiveErrorLeavingItsTargetAsItWas) {
  const Bytes sample = Sample();
  {
    // The undamaged sample reads back whole.
    CMemFile file(sample);
    CArchive ar(file, CArchive::load);
    Targets read;
    for (const Step& step : Steps()) step.read(ar, read);
    EXPECT_EQ(read.wideText, "a\xE2\x82\xAC\xE6\x97\xA5");
    EXPECT_EQ(ItemsOf(read.objects).back(), (std::pair<std::int32_t, std::string>{2000, std::string(14, 'o')}));
    EXPECT_EQ(read.word, 0x1234);
    EXPECT_EQ(ar.BytesLeft(), 0u);
  }
  const Targets before;
  int completed = 0, refused = 0;
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    SCOPED_TRACE(seed);
    CMemFile file(SeededMutator(seed).Mutate(sample));
    CArchive ar(file, CArchive::load);
    Targets read;
    bool whole = true;
    for (const Step& step : Steps()) {
      try {
        step.read(ar, read);
      } catch (const CArchiveException&) {
        EXPECT_TRUE(step.same(read, before)) << step.what << " changed by a read that failed";
        whole = false;
        break;
      }
    }
    whole ? ++completed : ++refused;
  }
  EXPECT_GT(completed, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
