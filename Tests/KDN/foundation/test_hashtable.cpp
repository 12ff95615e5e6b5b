// Comparable keys, the chained hash table with its fail-fast iterators, and the integer and string tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "foundation/comparable.h"
#include "foundation/hashtable.h"
#include "foundation/integerhash.h"
#include "foundation/stringhash.h"
#include "rtl/Unicode.h"

namespace kdn {
namespace {

// Pins down how keys hash and compare, then how the chained table, its iterators and the integer
// and string wrappers behave on top of those rules. The key tests come first because the table
// picks a bucket from hashCode and then matches keys by equality, so a change there also shows up
// further down. The table tests follow who frees keys and values, and the iterator tests walk from
// the first entry with next. Ownership of values is watched through g_values, a shared count of
// live Value objects that a test sets to zero before relying on exact numbers.
int g_values = 0;
struct Value : TObject {
  // Paired with the destructor, this keeps g_values at the number of live objects: a value freed
  // too early lowers the count, and a second free could take it below zero.
  explicit Value(int id = 0) : Id(id) { ++g_values; }
  ~Value() override { --g_values; }
  int Id;
};

// ---- Keys ----

TEST(Comparable, HashCodes) {
  // These integer cases fit one rule: a negative number hashes to itself and any other number to
  // itself plus one. So 0 gives 1, 4 gives 5, and the largest int wraps to the smallest.
  EXPECT_EQ(tInteger(-5).hashCode(), -5);
  EXPECT_EQ(tInteger(4).hashCode(), 5);
  EXPECT_EQ(tInteger(0).hashCode(), 1);
  EXPECT_EQ(tInteger(std::numeric_limits<int>::max()).hashCode(), std::numeric_limits<int>::min());  // wraps
  EXPECT_EQ(tString(u"").hashCode(), 0);
  // The hash runs from left to right as hash * 31 + character: 97 for 'a', then 97 * 31 + 98 =
  // 3105.
  EXPECT_EQ(tString(u"ab").hashCode(), 97 * 31 + 98);
  EXPECT_EQ(tString(u"hello").hashCode(), 99162322);
  EXPECT_EQ(tString(u"a much longer key that wraps round").hashCode(),
            tString(u"a much longer key that wraps round").hashCode());
  // Keys that are equal apart from case must share a hash, or a lookup would search the wrong
  // bucket. The next check shows that folding goes to lower case, because the lower-case spelling
  // hashes alike in both classes.
  EXPECT_EQ(tStringNoCase(u"Font").hashCode(), tStringNoCase(u"FONT").hashCode());
  EXPECT_EQ(tStringNoCase(u"font").hashCode(), tString(u"font").hashCode());
  EXPECT_NE(tString(u"Font").hashCode(), tString(u"FONT").hashCode());
}

TEST(Comparable, DoubleHashesEndAndAgreeForEqualValues) {
  // The value is scaled by powers of ten until it fits an int: 1.5 becomes 1500000000, while 3e20
  // stops at 300000000 because 3000000000 would exceed 2147483647.
  EXPECT_EQ(tDouble(1.5).hashCode(), 1500000000);
  EXPECT_EQ(tDouble(3e20).hashCode(), 300000000);
  struct Case {
    double A, B;  // equal values
  } equal[] = {{0.0, -0.0}, {-2.5, -2.5}, {1e300, 1e300}, {5e-324, 5e-324}, {-1e-300, -1e-300}};
  // Equal keys need equal hashes. Zero is the telling case: 0.0 == -0.0 although their bits
  // differ, so the raw bits alone cannot serve as the hash.
  for (const auto &c : equal) EXPECT_EQ(tDouble(c.A).hashCode(), tDouble(c.B).hashCode()) << c.A;
  double specials[] = {0.0,
                       -0.0,
                       -1.0,
                       -123.456,
                       std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(),
                       std::nan(""),
                       std::numeric_limits<double>::denorm_min(),
                       std::numeric_limits<double>::max(),
                       -std::numeric_limits<double>::max()};
  // Multiplying or dividing by ten never brings zero, an infinity or NaN into a fixed range, so a
  // scaling loop without an exit for them would hang here.
  for (double d : specials) tDouble(d).hashCode();  // each of these ends
  EXPECT_NE(tDouble(-2.5).hashCode(), tDouble(2.5).hashCode());
  tDouble d(1);
  // A hash worked out once in the constructor would still describe 1 after this call.
  d.setValue(2);
  EXPECT_EQ(d.hashCode(), tDouble(2).hashCode());
}

TEST(Comparable, Comparisons) {
  tInteger one(1), two(2);
  tDouble oneD(1.0), half(0.5);
  tString a(u"a"), b(u"b"), upperA(u"A");
  tStringNoCase na(u"a"), nUpperA(u"A");
  EXPECT_EQ(one.compareTo(&two), -1);
  EXPECT_EQ(two.compareTo(&one), 1);
  EXPECT_EQ(one.compareTo(&oneD), 0);  // numbers compare by value across classes
  EXPECT_EQ(half.compareTo(&one), -1);
  EXPECT_EQ(one.compareTo(nullptr), -1);
  EXPECT_LT(a.compareTo(&b), 0);
  EXPECT_GT(a.compareTo(&upperA), 0);
  EXPECT_EQ(nUpperA.compareTo(&na), 0);
  // The object that is asked decides whether case matters: the case-blind "a" matches a plain "A",
  // while the plain "a" above sorts after it.
  EXPECT_EQ(na.compareTo(&upperA), 0);

  // comp_equal wants the same class as well as the same value, so it is stricter than compareTo: 1
  // and 1.0 compare as 0 yet are different keys. Two nulls are equal, and a null does not equal an
  // object.
  EXPECT_TRUE(comp_equal(nullptr, nullptr));
  EXPECT_TRUE(comp_equal(&a, &a));
  EXPECT_FALSE(comp_equal(nullptr, &a));
  EXPECT_FALSE(comp_equal(&a, nullptr));
  EXPECT_FALSE(comp_equal(&one, &oneD));  // equal value, other class
  EXPECT_FALSE(comp_equal(&a, &na));
  EXPECT_TRUE(comp_equal(&na, &nUpperA));
  tInteger anotherOne(1);
  EXPECT_TRUE(comp_equal(&one, &anotherOne));

  EXPECT_EQ(compare(nullptr, nullptr), 0);
  EXPECT_EQ(compare(nullptr, &a), -1);
  // With a single null the answer is -1 on either side, so the sign gives no order between a null
  // and a key.
  EXPECT_EQ(compare(&a, nullptr), -1);
  EXPECT_EQ(compare(&two, &one), 1);
}

TEST(Comparable, IncompatibleClassesRaise) {
  tInteger one(1);
  tString s(u"x");
  tStringNoCase n(u"x");
  struct Case {
    const tComparable *A, *B;
    StringView Message;
  } cases[] = {
      {&one, &s, u"tNumeric cannot be compared with tString"},
      {&s, &one, u"tString cannot be compared with tInteger"},
      {&n, &one, u"tString cannot be compared with tInteger"},
  };
  // The message names the family of the object that is asked, tNumeric or tString even for the
  // case-blind class, but the exact class of the argument.
  for (const auto &c : cases) {
    try {
      c.A->compareObjects(c.B);
      ADD_FAILURE() << StringToUTF8(c.Message);
    } catch (const ECompareException &e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  tHashEntry e1(nullptr, nullptr);
  EXPECT_THROW(e1.compareObjects(&one), ECompareException);
}

// ---- Table ----

class OpenTable : public tHashTable {
 public:
  using tHashTable::BucketOf;
  using tHashTable::tHashTable;
};

TEST(tHashTable, BucketsAreNeverNegative) {
  // With ten buckets the arithmetic is easy to follow: -5 hashes to -5 and 4 hashes to 5, and both
  // land in bucket 5 once the sign is dropped.
  OpenTable t(10, 0.75, nullptr, true);
  tInteger minus5(-5), four(4), minInt(std::numeric_limits<int>::min());
  EXPECT_EQ(t.BucketOf(&minus5), 5);
  EXPECT_EQ(t.BucketOf(&four), 5);
  // The smallest int has no positive counterpart in its own type, so plain negation could leave a
  // negative index, which would point outside the bucket array.
  EXPECT_GE(t.BucketOf(&minInt), 0);
  EXPECT_EQ(t.BucketOf(nullptr), 0);
}

TEST(tHashTable, GrowsPastTheThreshold) {
  tIntegerHash h(10);
  // Three quarters of 10 is 7.5, which rounds to 8; after growth, three quarters of 21 is 15.75,
  // which rounds to 16.
  EXPECT_EQ(h.table().threshold(), 8);
  for (int k = 1; k <= 9; ++k) EXPECT_TRUE(h.setValue(k, nullptr));
  EXPECT_EQ(h.table().capacity(), 10);
  // Growth depends on the count before the insertion. The ninth key finds 8 entries, which is not
  // past the threshold of 8; the tenth finds 9, so the capacity goes to 2 * 10 + 1 = 21.
  EXPECT_TRUE(h.setValue(10, nullptr));
  EXPECT_EQ(h.table().capacity(), 21);
  EXPECT_EQ(h.table().threshold(), 16);
  EXPECT_FALSE(h.setValue(5, nullptr));  // existing key
  EXPECT_EQ(h.getCount(), 10);
  // The eighteenth key finds 17 entries, past the threshold of 16, and the capacity goes to 2 * 21
  // + 1 = 43.
  for (int k = 11; k <= 18; ++k) h.setValue(k, nullptr);
  EXPECT_EQ(h.table().capacity(), 43);
  // Keys 1 to 18 are already stored, so a count of 401 also shows that they were replaced and not
  // added again.
  for (int k = -200; k <= 200; ++k) h.setValue(k, nullptr);
  EXPECT_EQ(h.getCount(), 401);
  for (int k = -200; k <= 200; ++k) ASSERT_TRUE(h.containsKey(k)) << k;
  EXPECT_FALSE(h.containsKey(201));
}

TEST(tHashTable, ValuesLookupsAndRemoval) {
  g_values = 0;
  Value a(1), b(2);
  tIntegerHash h(10);
  h.setValue(1, &a);
  h.setValue(2, &b);
  EXPECT_EQ(h.getValue(1), &a);
  // A null answer can mean a missing key or a stored null; containsKey tells the two apart.
  EXPECT_EQ(h.getValue(3), nullptr);
  EXPECT_FALSE(h.setValue(1, &b));  // replaces
  EXPECT_EQ(h.getValue(1), &b);
  EXPECT_EQ(h.remove(3), nullptr);  // a miss leaves the count
  EXPECT_EQ(h.getCount(), 2);
  EXPECT_EQ(h.remove(1), &b);
  EXPECT_EQ(h.getCount(), 1);
  EXPECT_FALSE(h.containsKey(1));
  EXPECT_EQ(h.remove(1), nullptr);
  EXPECT_EQ(g_values, 2);  // values belong to the caller
}

// The table never frees a key it did not take, and never frees the key object it keeps.
TEST(tHashTable, KeyOwnership) {
  tHashTable t(4, 0.75, nullptr, true);
  // release gives the key to the table, which was built with true as its last argument and so
  // frees its keys.
  auto *stored = std::make_unique<tInteger>(7).release();
  t.setValue(stored, nullptr);
  Value v;
  EXPECT_FALSE(t.setValue(stored, &v));  // the same key object again: kept
  EXPECT_EQ(t.getValue(stored), &v);
  EXPECT_FALSE(
      t.setValue(std::make_unique<tInteger>(7).release(), nullptr));  // an equal key object: freed by the table
  tInteger missing(8);
  EXPECT_EQ(t.remove(&missing), nullptr);  // a miss does not touch the caller's key
  EXPECT_EQ(missing.hashCode(), 9);
  tInteger seven(7);
  EXPECT_EQ(t.remove(&seven), nullptr);  // the stored value is nil; the stored key is freed
  EXPECT_EQ(t.getCount(), 0);
  EXPECT_EQ(seven.hashCode(), 8);  // the caller's key is untouched

  // A table that does not own its keys frees none of them.
  tInteger k1(1), k2(1);
  // Both keys are local objects, so a delete by the table would hit stack memory. k2 equals k1 and
  // therefore finds, and later removes, the entry made for k1.
  tHashTable notOwning(4, 0.75, nullptr, false);
  notOwning.setValue(&k1, nullptr);
  notOwning.setValue(&k2, nullptr);
  notOwning.remove(&k2);
  notOwning.setValue(&k1, nullptr);
  notOwning.clear();
}

TEST(tHashTable, ContainsValue) {
  Value plain;
  tIntegerHash h(10);
  h.setValue(1, &plain);
  auto number = std::make_unique<tInteger>(42);
  h.setValue(2, number.get());
  EXPECT_TRUE(h.containsValue(&plain));  // the very object
  Value other;
  // Value is not comparable, so only the same object counts as a match; tInteger values below also
  // match by equality.
  EXPECT_FALSE(h.containsValue(&other));
  tInteger fortyTwo(42), fortyThree(43);
  EXPECT_TRUE(h.containsValue(&fortyTwo));  // an equal comparable value
  EXPECT_FALSE(h.containsValue(&fortyThree));
  // Null is searched for like any other value: it is absent until an entry actually stores it.
  EXPECT_FALSE(h.containsValue(nullptr));
  h.setValue(3, nullptr);
  EXPECT_TRUE(h.containsValue(nullptr));
  // number is declared after h and so is destroyed first. Taking its entry out now keeps the table
  // from holding a pointer to a freed object.
  h.remove(2);
}

TEST(tHashTable, ClearAndDeleteAll) {
  g_values = 0;
  {
    tIntegerHash h(10);
    auto kept = std::make_unique<Value>();
    h.setValue(1, kept.get());
    h.setValue(2, kept.get());
    h.clear();
    EXPECT_EQ(h.getCount(), 0);
    EXPECT_EQ(g_values, 1);  // clear leaves values to their owner
    kept.reset();
    auto *shared = std::make_unique<Value>().release();
    h.setValue(1, std::make_unique<Value>().release());
    h.setValue(2, shared);
    h.setValue(3, shared);  // one value under two keys is freed once
    h.setValue(4, nullptr);
    // Two live objects stand behind four entries: one under key 1, one shared by keys 2 and 3, and
    // a null under key 4.
    EXPECT_EQ(g_values, 2);
    // Unlike clear, deleteAll frees the values too. It has to spot the shared pointer, since
    // deleting once per entry would free that object twice.
    h.deleteAll();
    EXPECT_EQ(h.getCount(), 0);
    EXPECT_EQ(g_values, 0);
    EXPECT_FALSE(h.containsKey(1));
    h.setValue(5, nullptr);  // usable after clearing
    EXPECT_EQ(h.getCount(), 1);
  }
  tHashTable tiny(0, 0.75, nullptr, true);  // no buckets asked for: one is made
  tiny.setValue(std::make_unique<tInteger>(1).release(), nullptr);
  tiny.setValue(std::make_unique<tInteger>(2).release(), nullptr);
  EXPECT_EQ(tiny.getCount(), 2);
}

// A table makes its entries through its factory.
TEST(tHashTable, EntryFactory) {
  struct Tagged : tHashEntry {
    using tHashEntry::tHashEntry;
  };
  struct Factory : tHashEntryFactory {
    int Made = 0;
    tHashEntry *getEntry(tComparable *AKey, TObject *AValue) override {
      ++Made;
      return std::make_unique<Tagged>(AKey, AValue).release();
    }
  };
  // The test gives up ownership here and keeps a plain pointer only to read Made while the table
  // is still alive.
  auto *factory = std::make_unique<Factory>().release();
  tHashTable t(4, 0.75, factory, true);
  for (int k = 0; k < 10; ++k) t.setValue(std::make_unique<tInteger>(k).release(), nullptr);
  t.setValue(std::make_unique<tInteger>(3).release(), nullptr);  // an existing key makes no entry
  // Ten keys outgrow a capacity of 4, so a count of exactly 10 also shows that growing moves the
  // existing entries and does not ask the factory for new ones.
  EXPECT_EQ(factory->Made, 10);
  tInteger three(3);
  EXPECT_TRUE(t.containsKey(&three));
}

// ---- Iterators ----

std::multiset<int> WalkKeys(tIntegerHash &h) {
  // A multiset keeps repeats, so an entry visited twice makes the result differ from the expected
  // keys.
  std::multiset<int> keys;
  auto it = h.getIterator();
  // A new iterator already stands on the first entry, if there is one, so the key is read before
  // next is called.
  while (it->validEntry()) {
    keys.insert(it->getIntKey());
    it->next();
  }
  return keys;
}

TEST(tHashTableIterator, VisitsEveryEntryOnce) {
  tIntegerHash h(3);
  EXPECT_TRUE(WalkKeys(h).empty());
  std::multiset<int> expected;
  // This stores 34 keys, from -30 to 69, in a table that starts with 3 buckets, so the walk is
  // tested after several rounds of growth.
  for (int k = -30; k < 70; k += 3) {
    h.setValue(k, nullptr);
    expected.insert(k);
  }
  EXPECT_EQ(WalkKeys(h), expected);

  auto it = h.getIterator();
  int steps = 0;
  // hasNext looks beyond the current entry, so this loop stops on the last one after 33 steps. A
  // loop that must handle every entry tests validEntry.
  while (it->hasNext()) {
    it->next();
    ++steps;
  }
  EXPECT_EQ(steps, h.getCount() - 1);
  EXPECT_TRUE(it->validEntry());  // the last entry
  it->next();
  EXPECT_FALSE(it->validEntry());
  EXPECT_EQ(it->getKey(), nullptr);
  EXPECT_EQ(it->getValue(), nullptr);
  it->next();  // past the end: nothing happens
  EXPECT_FALSE(it->validEntry());
  try {
    // Past the end, reads answer null, but a write has no entry to go to and raises.
    it->setValue(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"The entry is not valid");
  }
}

TEST(tHashTableIterator, RemovingDuringAWalkVisitsTheRestOnce) {
  // Different starting capacities give different bucket layouts, so removals fall at different
  // places in the walk.
  for (int capacity : {1, 5, 10, 64}) {
    tIntegerHash h(capacity);
    for (int k = 0; k < 50; ++k) h.setValue(k, nullptr);
    std::multiset<int> visited;
    auto it = h.getIterator();
    while (it->validEntry()) {
      int k = it->getIntKey();
      visited.insert(k);
      if (k % 2 == 0) {
        // remove leaves the iterator between entries: validEntry turns false and the key is null,
        // but isValid stays true because the iterator made the change itself. The next call then
        // moves on without skipping an entry.
        it->remove();
        EXPECT_FALSE(it->validEntry());
        EXPECT_EQ(it->getKey(), nullptr);
        EXPECT_TRUE(it->isValid());
      }
      it->next();
    }
    std::multiset<int> all;
    for (int k = 0; k < 50; ++k) all.insert(k);
    EXPECT_EQ(visited, all) << capacity;
    EXPECT_EQ(h.getCount(), 25);
    std::multiset<int> odd;
    for (int k = 1; k < 50; k += 2) odd.insert(k);
    EXPECT_EQ(WalkKeys(h), odd);
  }
}

TEST(tHashTableIterator, RemoveEverythingAndSetValues) {
  tIntegerHash h(4);
  Value v1(1), v2(2);
  for (int k = 0; k < 6; ++k) h.setValue(k, &v1);
  auto it = h.getIterator();
  it->setValue(&v2);  // replacing a value keeps the iterator valid
  EXPECT_EQ(h.getValue(it->getIntKey()), &v2);
  it->remove();
  it->remove();  // a second remove without next does nothing
  EXPECT_EQ(h.getCount(), 5);
  // Even with its current entry gone, the iterator still knows what follows, which the removal
  // loop below depends on.
  EXPECT_TRUE(it->hasNext());
  it->next();
  while (it->validEntry()) {
    it->remove();
    it->next();
  }
  EXPECT_EQ(h.getCount(), 0);
}

TEST(tHashTableIterator, FailsFastAfterOutsideChanges) {
  struct Change {
    const char *Name;
    void (*Apply)(tIntegerHash &);
    bool Invalidates;
  } changes[] = {
      {"new key", [](tIntegerHash &h) { h.setValue(100, nullptr); }, true},
      {"replaced value", [](tIntegerHash &h) { h.setValue(1, nullptr); }, false},
      {"removal", [](tIntegerHash &h) { h.remove(1); }, true},
      {"missed removal", [](tIntegerHash &h) { h.remove(12345); }, false},
      {"clear", [](tIntegerHash &h) { h.clear(); }, true},
      {"deleteAll", [](tIntegerHash &h) { h.deleteAll(); }, true},
      {"growth", [](tIntegerHash &h) { h.table().rehash(); }, true},
  };
  // Changes to the set of entries or to the bucket layout end an iterator. Replacing a value or
  // missing a removal alters neither, so the iterator carries on.
  for (const auto &c : changes) {
    SCOPED_TRACE(c.Name);
    tIntegerHash h(10);
    for (int k = 0; k < 5; ++k) h.setValue(k, nullptr);
    auto it = h.getIterator();
    c.Apply(h);
    EXPECT_EQ(it->isValid(), !c.Invalidates);
    if (c.Invalidates) {
      // isValid reports the outside change without raising, while the other calls tried here
      // raise, so a stale iterator cannot quietly return old data.
      try {
        it->next();
        ADD_FAILURE() << "no exception";
      } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Iterator no longer valid");
      }
      EXPECT_THROW(it->getKey(), Exception);
      EXPECT_THROW(it->hasNext(), Exception);
      EXPECT_THROW(it->remove(), Exception);
      EXPECT_THROW(it->validEntry(), Exception);
    } else {
      EXPECT_NO_THROW(it->next());
    }
  }
}

TEST(tHashTableIterator, WrappersAnswerPlainKeysOrRaise) {
  tIntegerHash ints(4);
  // table() reaches the inner table, which accepts any comparable key, so the wrapper's iterator
  // has to check the class before it returns a plain int.
  ints.table().setValue(std::make_unique<tString>(u"odd").release(), nullptr);
  auto it = ints.getIterator();
  try {
    it->getIntKey();
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Wrong type. Expecting tInteger, got tString");
  }
  tStringHash strs(true, 4);
  strs.table().setValue(std::make_unique<tInteger>(3).release(), nullptr);
  auto sit = strs.getIterator();
  try {
    sit->getStringKey();
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), u"Wrong type. Expecting tString, got tInteger");
  }
  tIntegerHash empty(4);
  // getKey can answer null when there is no entry, but no int is free to mean that, so getIntKey
  // raises.
  EXPECT_THROW(empty.getIterator()->getIntKey(), Exception);
}

// ---- String table ----

TEST(tStringHash, CaseSensitivity) {
  struct Case {
    bool CaseSensitive;
    StringView Stored, Asked;
    bool Found;
  } cases[] = {
      {false, u"Font", u"FONT", true}, {true, u"Font", u"FONT", false},
      {true, u"Font", u"Font", true},  {false, u"\u00C4", u"\u00E4", false},  // only A to Z fold
      {false, u"", u"", true},
  };
  for (const auto &c : cases) {
    tStringHash h(c.CaseSensitive, 10);
    Value v;
    h.setValue(String(c.Stored), &v);
    EXPECT_EQ(h.containsKey(String(c.Asked)), c.Found) << StringToUTF8(c.Asked);
    EXPECT_EQ(h.getValue(String(c.Asked)), c.Found ? &v : nullptr);
    EXPECT_EQ(h.remove(String(c.Asked)), c.Found ? &v : nullptr);
    // A lookup that misses must also leave the stored entry alone, so the count stays at 1.
    EXPECT_EQ(h.getCount(), c.Found ? 0 : 1);
  }
  tStringHash h(false, 10);
  EXPECT_TRUE(h.setValue(u"Times", nullptr));
  EXPECT_FALSE(h.setValue(u"TIMES", nullptr));
  EXPECT_EQ(h.getIterator()->getStringKey(), u"Times");  // the first spelling stays
}

TEST(tStringHash, ManyKeys) {
  tStringHash h(true, 10);
  std::map<String, int> expected;
  for (int i = 0; i < 500; ++i) {
    // The letter, the run of x and the digit repeat together only after 910 steps, the least
    // common multiple of 26, 7 and 10, so these 500 keys all differ. For example, i = 27 gives
    // "keybxxxxxx7".
    String key = u"key" + String(1, Char(u'a' + i % 26)) + String(size_t(i % 7), u'x') + Char(u'0' + i % 10);
    auto v = std::make_unique<Value>(i);
    // The value a key had before is the test's to free.
    if (expected.count(key)) {
      const std::unique_ptr<Value> replaced(static_cast<Value *>(h.getValue(key)));
    }
    h.setValue(key, v.release());
    expected[key] = i;
  }
  EXPECT_EQ(h.getCount(), int(expected.size()));
  for (const auto &[key, id] : expected) ASSERT_EQ(static_cast<Value *>(h.getValue(key))->Id, id);
  std::map<String, int> walked;
  // Walk order follows the buckets, so the entries are gathered in a sorted map before they are
  // compared.
  for (auto it = h.getIterator(); it->validEntry(); it->next())
    walked[it->getStringKey()] = static_cast<Value *>(it->getValue())->Id;
  EXPECT_EQ(walked, expected);
  // The values were released into the table and nothing else owns them, so they must be freed
  // here.
  h.deleteAll();
}

}  // namespace
}  // namespace kdn
