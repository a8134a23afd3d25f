/*
 * Checks CFieldValueList, an ordered list of fields looked up by position or by name regardless of
 * case. Read lookups that miss return the shared g_UnknownReturn, whose defaults are checked here,
 * while mutable lookups that miss return null. HasChanged reads the setters' comparison flags
 * across the list. AssignValues copies values by position into fields that keep their own names,
 * types and formats.
 */
#include "engine/values/FieldValueList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

static_assert(std::is_same_v<decltype(std::declval<CFieldValueList&>().GetAt(0)), const CFieldValue&>,
              "a missed lookup must not hand out the shared value for writing");

class FieldValueListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.Add(CFieldValue(u"ABC", nullptr, FIELD_TYPE_INT, 0));
    list.Add(CFieldValue(u"Price", nullptr, FIELD_TYPE_DOUBLE, 0));
  }
  CFieldValueList list;
};

// A null name matches the first field of a non-empty list. On an empty list it misses like any
// other name.
TEST_F(FieldValueListTest, LooksUpByPositionAndByNameIgnoringCase) {
  EXPECT_EQ(&list.GetAt(1), &*(list.begin() + 1));
  EXPECT_EQ(&list.FindByName(u"abc"), &*list.begin());
  EXPECT_EQ(&list.FindByName(u"PRICE"), &list.GetAt(1));
  EXPECT_EQ(&list.FindByName(nullptr), &list.GetAt(0));
  EXPECT_EQ(list.MutableByName(u"price"), &*(list.begin() + 1));
  EXPECT_EQ(list.MutableAt(0), &*list.begin());
}

// Every miss, whether a negative index, an index equal to the size, or an unknown name, gets the
// same answer: the shared value for reads and null for writes.
TEST_F(FieldValueListTest, MissesAnswerTheUnknownReturnOrNull) {
  EXPECT_EQ(&list.GetAt(-1), &g_UnknownReturn);
  EXPECT_EQ(&list.GetAt(2), &g_UnknownReturn);
  EXPECT_EQ(&list.FindByName(u"ABCD"), &g_UnknownReturn);
  EXPECT_EQ(&CFieldValueList().FindByName(nullptr), &g_UnknownReturn);
  EXPECT_EQ(list.MutableAt(-1), nullptr);
  EXPECT_EQ(list.MutableAt(2), nullptr);
  EXPECT_EQ(list.MutableByName(u"Volume"), nullptr);
  EXPECT_EQ(CFieldValueList().MutableByName(nullptr), nullptr);

  EXPECT_EQ(std::u16string(g_UnknownReturn.Name()), u"Unknown return");
  EXPECT_EQ(g_UnknownReturn.Type(), 0);
  EXPECT_EQ(g_UnknownReturn.Flags(), 0u);
  EXPECT_EQ(g_UnknownReturn.IntValue(), 0);
  EXPECT_EQ(g_UnknownReturn.Choices().Current(), -1);
}

// An empty list reports no change. Otherwise it reports a change unless every field's last set
// compared unchanged. A choice field always counts as changed, even when assigned from itself.
TEST_F(FieldValueListTest, HasChangedUnlessEveryValueWasSetUnchanged) {
  EXPECT_FALSE(CFieldValueList().HasChanged());
  EXPECT_TRUE(list.HasChanged());  // never set
  list.MutableAt(0)->SetInt(1);
  list.MutableAt(1)->SetDouble(2.0);
  EXPECT_TRUE(list.HasChanged());  // first values compare with nothing
  list.MutableAt(0)->SetInt(1);
  list.MutableAt(1)->SetDouble(2.0);
  EXPECT_FALSE(list.HasChanged());
  list.MutableAt(1)->SetDouble(2.5);
  EXPECT_TRUE(list.HasChanged());

  const char16_t* const names[] = {u"Close", nullptr};
  CFieldValueList withChoice;
  withChoice.Add(MakeChoiceValue(u"Price", nullptr, MakeChoiceList(names, 0)));
  withChoice.AssignValues(withChoice);
  EXPECT_TRUE(withChoice.HasChanged());  // a choice never reports itself unchanged
}

// The source has one field, so field 0 takes its int slot, 7. The other six fields are assigned
// from g_UnknownReturn's zero values. Level falls from 5 to 0 and Price from 2.5 to 0.0, so both
// record went-down, and the choice's index becomes -1.
TEST(FieldValueListAssignTest, ShorterSourceZeroesTheTrailingValues) {
  const char16_t* const names[] = {u"Close", u"Open", nullptr};
  CFieldValueList target;
  target.Add(CFieldValue(u"Count", nullptr, FIELD_TYPE_INT, 0));
  target.Add(CFieldValue(u"Level", nullptr, FIELD_TYPE_INT, 0));
  target.Add(CFieldValue(u"Price", nullptr, FIELD_TYPE_DOUBLE, DISPLAY_FORMAT_CURRENCY));
  target.Add(CFieldValue(u"Name", nullptr, FIELD_TYPE_STRING, 0));
  target.Add(CFieldValue(u"On", nullptr, FIELD_TYPE_BOOL, 0));
  target.Add(CFieldValue(u"Data", nullptr, FIELD_TYPE_BLOB, 0));
  target.Add(MakeChoiceValue(u"Field", nullptr, MakeChoiceList(names, 1)));
  const std::uint8_t bytes[] = {1, 2};
  target.MutableAt(0)->SetInt(2);
  target.MutableAt(1)->SetInt(5);
  target.MutableAt(2)->SetDouble(2.5);
  target.MutableAt(3)->SetString(u"x");
  target.MutableAt(4)->SetBool(true);
  target.MutableAt(5)->SetBlob(bytes, 2);

  CFieldValueList source;
  source.Add(MakeDoubleValue(u"Other", nullptr, 7.5));
  source.MutableAt(0)->SetInt(7);  // the int slot, which an int target reads

  target.AssignValues(source);

  ASSERT_EQ(target.Size(), 7);
  EXPECT_EQ(target.GetAt(0).IntValue(), 7);
  EXPECT_EQ(target.GetAt(0).Flags(), FIELD_FLAG_HAS_VALUE | FIELD_FLAG_COMPARED);
  EXPECT_EQ(target.GetAt(1).IntValue(), 0);
  EXPECT_EQ(target.GetAt(1).Flags(), FIELD_FLAG_HAS_VALUE | FIELD_FLAG_WENT_DOWN | FIELD_FLAG_COMPARED);
  EXPECT_EQ(target.GetAt(2).DoubleValue(), 0.0);
  EXPECT_TRUE(target.GetAt(2).HasFlag(FIELD_FLAG_WENT_DOWN));
  EXPECT_EQ(target.GetAt(3).Text(), u"");
  EXPECT_FALSE(target.GetAt(4).BoolValue());
  EXPECT_TRUE(target.GetAt(5).Blob().empty());
  EXPECT_EQ(target.GetAt(6).Choices().Current(), -1);
  // The list keeps its own names, types and formats.
  EXPECT_EQ(std::u16string(target.GetAt(0).Name()), u"Count");
  EXPECT_EQ(target.GetAt(0).Type(), FIELD_TYPE_INT);
  EXPECT_EQ(target.GetAt(2).Format(), DISPLAY_FORMAT_CURRENCY);
  // The shared value the trailing elements were assigned from is untouched.
  EXPECT_EQ(g_UnknownReturn.Flags(), 0u);
  EXPECT_EQ(g_UnknownReturn.Type(), 0);
}

}  // namespace
