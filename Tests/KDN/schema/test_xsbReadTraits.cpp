// What a generated class tells once for all its objects (whether they keep text,
// whether BeforeTag or AfterTag does anything) must be what the objects would answer themselves:
// reading and writing no longer ask them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "schema/wordprocessingml/xsbKDNDOCX.h"
#include "xsbgen/dml.h"
#include "xsbgen/vml.h"
#include "xsbgen/wp.h"

using namespace kdn;

TEST(XsbReadTraits, GeneratedClassesTellWhatTheirObjectsWouldAnswer) {
  struct Case {
    const char *name;
    std::function<TXSBBase *()> make;
    bool keepsText, tagHooks;
  } cases[] = {
      {"text", [] { return wml::TCT_Text::New(nullptr); }, true, false},
      {"run", [] { return wml::TCT_R::New(nullptr); }, false, false},
      {"sparse run properties", [] { return wml::TCT_RPr::New(nullptr); }, false, false},
      // Kept content switches the reader's prefixes in BeforeTag and back in AfterTag.
      {"kept picture", [] { return wml::TCT_Picture::New(nullptr); }, false, true},
      // Hand-written BeforeTag and AfterTag.
      {"drawing", [] { return wp::TCT_WordDrawing::New(nullptr); }, false, true},
      {"text box", [] { return vml::TCT_Textbox::New(nullptr); }, false, true},
  };
  for (const Case &c : cases) {
    std::unique_ptr<TXSBBase> o(c.make());
    EXPECT_EQ(o->TraitKeepsText(), c.keepsText) << c.name;
    EXPECT_EQ(o->TraitKeepsText(), o->KeepsText()) << c.name;
    EXPECT_EQ(o->TraitTagHooks(), c.tagHooks) << c.name;
  }
  // Other objects are asked.
  TXSBAnyElement any(nullptr);
  EXPECT_FALSE(any.TraitKeepsText());
  EXPECT_TRUE(any.TraitTagHooks());
}

// The reader reads elements and attributes into an object of a generated class with that
// class's reading inline: a class with reading of its own must say so, or it would be skipped.
TEST(XsbReadTraits, ClassesWithReadingOfTheirOwnAreAskedForIt) {
  const auto generic = [](TXSBBase *AObject) {
    std::unique_ptr<TXSBBase> o(AObject);
    return (o->FReadTraits & TXSBBase::xrtGenericRead) != 0;
  };
  EXPECT_TRUE(generic(wml::TCT_R::New(nullptr)));
  EXPECT_TRUE(generic(wml::TCT_Text::New(nullptr)));
  EXPECT_TRUE(generic(wml::TCT_RPr::New(nullptr)));
  EXPECT_FALSE(generic(wml::T__ROOT__::New(nullptr)));
  EXPECT_FALSE(generic(dml::TCT_EffectContainer::New(nullptr)));
  TXSBAnyElement any(nullptr);
  EXPECT_EQ(any.FReadTraits & TXSBBase::xrtGenericRead, 0);
}
