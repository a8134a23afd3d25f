/*
 * Checks CFieldValue, a typed field whose setters record how each new value compares with the
 * previous one through the has-value, went-down, unchanged and compared flags. The table-driven
 * test applies earlier setters and then a last one to a fresh field, and checks the resulting
 * flags. Further tests cover blob storage, Assign choosing its slot by the target's type, the
 * ordering comparisons, the makers and choice lists.
 */
#include "engine/values/FieldValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr unsigned HAS = FIELD_FLAG_HAS_VALUE;
constexpr unsigned DOWN = FIELD_FLAG_WENT_DOWN;
constexpr unsigned SAME = FIELD_FLAG_UNCHANGED;
constexpr unsigned CMP = FIELD_FLAG_COMPARED;

using Step = std::function<void(CFieldValue&)>;

// before runs in order, then last. expected is the whole flag set afterwards.
struct SetterCase {
  const char* what;
  int type;
  std::vector<Step> before;  // setters applied first, oldest first
  Step last;
  unsigned expected;
};

Step Int(int v) { return [v](CFieldValue& f) { f.SetInt(v); }; }
Step Dbl(double v) { return [v](CFieldValue& f) { f.SetDouble(v); }; }
Step Bool(bool v) { return [v](CFieldValue& f) { f.SetBool(v); }; }
Step Str(const char16_t* v) { return [v](CFieldValue& f) { f.SetString(v); }; }
// The closure holds its own copy of the vector, so the pointer it passes is still valid when the
// step runs.
Step Bytes(std::vector<std::uint8_t> v) {
  return [v](CFieldValue& f) { f.SetBlob(v.data(), v.size()); };
}

// The first set of any type gives only HAS. Doubles count as equal within an absolute bound near
// 2^-52: a gap of 1e-16 is inside it, while 3e-16 and 1e-15 are outside. In the bool case the int
// setters set went-down, and the bool slot they did not touch compares equal.
TEST(FieldValueSetterTest, RecordsHowEachNewValueComparesWithTheOldOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SetterCase cases[] = {
      {"first int sets only has-value", FIELD_TYPE_INT, {}, Int(5), HAS},
      {"same int", FIELD_TYPE_INT, {Int(5)}, Int(5), HAS | SAME | CMP},
      {"smaller int", FIELD_TYPE_INT, {Int(5)}, Int(4), HAS | DOWN | CMP},
      {"larger int", FIELD_TYPE_INT, {Int(4)}, Int(5), HAS | CMP},
      {"rise after a fall clears went-down", FIELD_TYPE_INT, {Int(5), Int(4)}, Int(6), HAS | CMP},
      {"same int after a fall clears went-down", FIELD_TYPE_INT, {Int(5), Int(4)}, Int(4), HAS | SAME | CMP},
      {"first double", FIELD_TYPE_DOUBLE, {}, Dbl(1.0), HAS},
      {"double within 2^-52", FIELD_TYPE_DOUBLE, {Dbl(1.0 + 1e-16)}, Dbl(1.0), HAS | SAME | CMP},
      {"double 1e-15 above", FIELD_TYPE_DOUBLE, {Dbl(1.0 + 1e-15)}, Dbl(1.0), HAS | DOWN | CMP},
      // The bound is absolute: a tiny fall still counts as a fall, yet as the same value.
      {"tiny fall near zero", FIELD_TYPE_DOUBLE, {Dbl(1e-16)}, Dbl(0.0), HAS | DOWN | SAME | CMP},
      {"fall just past the bound", FIELD_TYPE_DOUBLE, {Dbl(3e-16)}, Dbl(0.0), HAS | DOWN | CMP},
      {"not relative: 1e-10 on a million", FIELD_TYPE_DOUBLE, {Dbl(1e6)}, Dbl(1e6 + 1e-10), HAS | CMP},
      {"NaN never equals", FIELD_TYPE_DOUBLE, {Dbl(nan)}, Dbl(nan), HAS | CMP},
      {"first bool", FIELD_TYPE_BOOL, {}, Bool(true), HAS},
      {"same bool", FIELD_TYPE_BOOL, {Bool(true)}, Bool(true), HAS | SAME | CMP},
      {"bool true to false is not a fall", FIELD_TYPE_BOOL, {Bool(true)}, Bool(false), HAS | CMP},
      {"bool keeps an earlier went-down", FIELD_TYPE_BOOL, {Int(5), Int(4)}, Bool(false), HAS | DOWN | SAME | CMP},
      {"first string", FIELD_TYPE_STRING, {}, Str(u"abc"), HAS},
      {"same string", FIELD_TYPE_STRING, {Str(u"abc")}, Str(u"abc"), HAS | SAME | CMP},
      {"string keeps case", FIELD_TYPE_STRING, {Str(u"ABC")}, Str(u"abc"), HAS | CMP},
      {"null string over empty", FIELD_TYPE_STRING, {Str(u"")}, Str(nullptr), HAS | SAME | CMP},
      {"first blob", FIELD_TYPE_BLOB, {}, Bytes({1, 2}), HAS},
      {"same blob", FIELD_TYPE_BLOB, {Bytes({1, 2, 3})}, Bytes({1, 2, 3}), HAS | SAME | CMP},
      {"shorter blob", FIELD_TYPE_BLOB, {Bytes({1, 2, 3, 4, 5})}, Bytes({1, 2, 3}), HAS | CMP},
      {"empty over empty counts as changed", FIELD_TYPE_BLOB, {Bytes({})}, Bytes({}), HAS | CMP},
  };
  // Each case builds its own field, so no flags carry over.
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFieldValue value(u"Last", nullptr, c.type, 0);
    for (const Step& step : c.before) {
      step(value);
    }
    c.last(value);
    EXPECT_EQ(value.Flags(), c.expected);
  }
}

// The second call keeps only the first three bytes. Emptying the blob counts as a change: HAS and
// CMP, without SAME.
TEST(FieldValueSetterTest, BlobTakesExactlyTheGivenBytes) {
  CFieldValue value(u"Data", nullptr, FIELD_TYPE_BLOB, 0);
  const std::uint8_t five[] = {9, 8, 7, 6, 5};
  value.SetBlob(five, 5);
  value.SetBlob(five, 3);
  EXPECT_EQ(value.Blob(), (std::vector<std::uint8_t>{9, 8, 7}));
  value.SetBlob(nullptr, 4);  // a null source cannot be read: it stores nothing
  EXPECT_TRUE(value.Blob().empty());
  EXPECT_EQ(value.Flags(), HAS | CMP);
}

// Assign reads the slot matching the target's type, so the same source gives 9, text and 2.5. The
// double target gets only HAS because it had nothing to compare with.
TEST(FieldValueAssignTest, FollowsTheTargetsOwnType) {
  CFieldValue source(u"Source", nullptr, FIELD_TYPE_DOUBLE, 0);
  source.SetDouble(2.5);
  source.SetInt(9);  // setters do not check the type: the int slot holds 9 as well
  source.SetString(u"text");

  CFieldValue asInt(u"Int", nullptr, FIELD_TYPE_INT, 0);
  EXPECT_EQ(asInt.Assign(source), 1);
  EXPECT_EQ(asInt.IntValue(), 9);
  CFieldValue asString(u"Str", nullptr, FIELD_TYPE_STRING, 0);
  asString.Assign(source);
  EXPECT_EQ(asString.Text(), u"text");
  CFieldValue asDouble(u"Dbl", nullptr, FIELD_TYPE_DOUBLE, 0);
  asDouble.Assign(source);
  EXPECT_EQ(asDouble.DoubleValue(), 2.5);
  EXPECT_EQ(asDouble.Flags(), HAS);
}

// A choice target copies only the current index, 2, and gains no flags. A field of type 0 refuses
// with 0.
TEST(FieldValueAssignTest, ChoiceTakesTheIndexAloneAndUnknownTypeRefuses) {
  const char16_t* const names[] = {u"Close", u"Open", u"High", nullptr};
  CFieldValue source = MakeChoiceValue(u"Price", nullptr, MakeChoiceList(names, 2));
  CFieldValue target = MakeChoiceValue(u"Price", nullptr, MakeChoiceList(names, 0));
  EXPECT_EQ(target.Assign(source), 1);
  EXPECT_EQ(target.Choices().Current(), 2);
  EXPECT_EQ(target.Flags(), 0u);

  CFieldValue untyped(u"None", nullptr, 0, 0);
  EXPECT_EQ(untyped.Assign(source), 0);
  EXPECT_EQ(untyped.Flags(), 0u);
}

// A comparison reads the other field's slot for the asking field's type. So 3 against d's int slot
// 0 is greater, and 100 against i's double slot 0 is greater too. NaN fails all three tests.
TEST(FieldValueCompareTest, FollowsTheTypeOfTheValueAsked) {
  CFieldValue i = MakeIntValue(u"I", nullptr, 3);
  CFieldValue d = MakeDoubleValue(u"D", nullptr, 100.0);  // its int slot holds 0
  EXPECT_FALSE(i.IsLess(d));
  EXPECT_TRUE(i.IsGreater(d));
  EXPECT_TRUE(d.IsGreater(i));  // reads i's double slot, 0.0

  CFieldValue nan = MakeDoubleValue(u"N", nullptr, std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(nan.IsLess(nan));
  EXPECT_FALSE(nan.IsGreater(nan));
  EXPECT_FALSE(nan.IsEqual(nan));

  CFieldValue ab(u"S", nullptr, FIELD_TYPE_STRING, 0);
  CFieldValue abc(u"S", nullptr, FIELD_TYPE_STRING, 0);
  CFieldValue upper(u"S", nullptr, FIELD_TYPE_STRING, 0);
  ab.SetString(u"ab");
  abc.SetString(u"abc");
  upper.SetString(u"ABC");
  EXPECT_TRUE(ab.IsLess(abc));       // a prefix comes first
  EXPECT_TRUE(upper.IsLess(ab));     // code units, not case-folded: 'A' < 'a'
  EXPECT_TRUE(abc.IsEqual(abc));
  EXPECT_FALSE(abc.IsEqual(upper));

  CFieldValue b1 = MakeBoolValue(u"B", nullptr, true);
  EXPECT_FALSE(b1.IsEqual(b1));  // bools do not compare
}

// Makers set type, format and value but no flags, and leave the choice index at -1.
TEST(FieldValueMakerTest, DefaultsCarryNoFlags) {
  const CFieldValue made = MakeDoubleValue(u"Rate", u"Interest rate", 5.25, DISPLAY_FORMAT_PERCENT);
  EXPECT_EQ(made.Type(), FIELD_TYPE_DOUBLE);
  EXPECT_EQ(made.Format(), DISPLAY_FORMAT_PERCENT);
  EXPECT_EQ(made.DoubleValue(), 5.25);
  EXPECT_EQ(made.Flags(), 0u);
  EXPECT_EQ(made.Choices().Current(), -1);
  EXPECT_EQ(MakeBoolValue(u"B", nullptr, true).Format(), 0);
}

// The count comes from the null-terminated names, 3 here. A default outside 0 to 2 leaves the
// index at -1 and the current name null, and null names give a count of 0.
TEST(ChoiceListTest, DefaultIndexMustLieInsideTheList) {
  const char16_t* const names[] = {u"Close", u"Open", u"High", nullptr};
  struct Case {
    int defaultIndex;
    int current;
    const char16_t* name;
  };
  const Case cases[] = {{0, 0, u"Close"}, {2, 2, u"High"}, {3, -1, nullptr}, {5, -1, nullptr}, {-2, -1, nullptr}};
  for (const Case& c : cases) {
    const CChoiceList list = MakeChoiceList(names, c.defaultIndex);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Current(), c.current) << "default " << c.defaultIndex;
    EXPECT_EQ(list.GetCurrent(), c.name) << "default " << c.defaultIndex;
  }
  EXPECT_EQ(MakeChoiceList(nullptr, 0).Count(), 0);
}

}  // namespace
