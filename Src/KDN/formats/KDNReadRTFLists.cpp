// The RTF reader's lists: the list table and its override table, the list a paragraph names
// (\ls, \ilvl), and the older numbering of \pn groups. Lists become the document's own lists, so
// that the labels are counted like those of any other document.
#include <algorithm>

#include "formats/KDNReadRTFPriv.h"
#include "layout/KDNLogEditor.h"
#include "model/KDNLogParas.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

String LevelPlaceholder(int AIndex) {
  String s(1, u'%');
  s += IntToStr(AIndex + 1);
  return s;
}

// A level's text as written (its length, then characters with a level's number as its index) as
// the model's pattern ("%1.").
String LevelPattern(const String &AText) {
  String out;
  if (AText.empty()) return out;
  const size_t n = std::min<size_t>(AText[0], AText.size() - 1);
  for (size_t i = 1; i <= n; ++i) {
    const Char c = AText[i];
    if (c < 9)
      out += LevelPlaceholder(c);
    else
      out += c;
  }
  return out;
}

// Fresh list ids, past those of lists the document already holds (an append or a paste).
int32_t NewListId(TKDNNumberings *ALists) {
  int32_t id = 0;
  for (int i = 0; i < ALists->Count(); ++i) id = std::max(id, ALists->GetItems(i)->FId + 1);
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list tables
// ---------------------------------------------------------------------------------------------

void TRtfDestLists::ParseChar(TRtfRIS, uint8_t AByte) {
  if (FTextGroup >= 0) FReader->DecodeByte(AByte, FLevel.Text);
}

void TRtfDestLists::ParseUnicode(Char AChar) {
  if (FTextGroup >= 0) FLevel.Text.push_back(AChar);
}

void TRtfDestLists::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropList:
      FListGroup = FGroupLevel;
      FList = TRtfListDef();
      FListId = 0;
      break;
    case ipropListOverride:
      FOverrideGroup = FGroupLevel;
      FOverride = TRtfListOverride();
      FLs = 0;
      FLfo = 0;
      break;
    case ipropLfoLevel:
      if (FOverrideGroup >= 0) FLfoGroup = FGroupLevel;
      break;
    case ipropListId:
      if (FOverrideGroup >= 0)
        FOverride.ListId = AValue;
      else if (FListGroup >= 0)
        FListId = AValue;
      break;
    case ipropLs:
      if (FOverrideGroup >= 0) FLs = AValue;
      break;
    case ipropListLevel:
      // A level of a list, or the format an override gives one of its levels.
      if (FListGroup >= 0 || (FLfoGroup >= 0 && FLfo < 9)) {
        FLevelGroup = FGroupLevel;
        FLevel = TRtfListLevelDef();
      }
      break;
    case ipropLevelText:
      if (FLevelGroup >= 0) {
        FTextGroup = FGroupLevel;
        FLevel.Text.clear();
      }
      break;
    case ipropLevelStartAt:
      if (FLevelGroup >= 0)
        FLevel.Start = AValue;
      else if (FOverrideGroup >= 0 && FLfo < 9)
        FOverride.Start[FLfo] = AValue;
      break;
    case ipropLevelNfc:
      if (FLevelGroup >= 0) FLevel.Nfc = AValue;
      break;
    case ipropLevelJc:
      if (FLevelGroup >= 0) FLevel.Jc = AValue;
      break;
    case ipropLevelFollow:
      if (FLevelGroup >= 0) FLevel.Follow = AValue;
      break;
    default:
      // The level's indents and the label's character properties.
      if (FLevelGroup >= 0 && FTextGroup < 0) FLevel.Words.emplace_back(AProp, AValue);
      break;
  }
}

void TRtfDestLists::EndGroup() {
  if (FGroupLevel == FTextGroup) FTextGroup = -1;
  if (FGroupLevel == FLevelGroup) {
    FLevelGroup = -1;
    if (FListGroup < 0 && FLfoGroup >= 0 && FLfo < 9)
      FOverride.Formats[FLfo] = std::move(FLevel);
    else if (FList.Levels.size() < 9)
      FList.Levels.push_back(std::move(FLevel));
  }
  if (FGroupLevel == FListGroup) {
    FListGroup = -1;
    // The first list of an id is the one paragraphs find.
    FReader->FListDefs.try_emplace(FListId, std::move(FList));
  }
  if (FGroupLevel == FLfoGroup) {
    FLfoGroup = -1;
    ++FLfo;
  }
  if (FGroupLevel == FOverrideGroup) {
    FOverrideGroup = -1;
    if (FLs != 0) FReader->FListOverrides.try_emplace(FLs, FOverride);
  }
  TRtfDestination::EndGroup();
}

TKDNNumberingsList *TRtfReader::MakeList(const TRtfListDef &ADef) {
  TKDNNumberings *lists = FDoc->Numberings();
  if (!lists || ADef.Levels.empty()) return nullptr;
  const int32_t id = NewListId(lists);
  lists->Add(id, static_cast<int>(ADef.Levels.size()) - 1);
  TKDNNumberingsList *list = lists->FindList(id);
  if (!list) return nullptr;
  for (int i = 0; i < list->Count() && i < static_cast<int>(ADef.Levels.size()); ++i) {
    const TRtfListLevelDef &def = ADef.Levels[i];
    TKDNNumbering *level = list->GetItems(i);
    level->FStyle = KDNNumberingStyleOfNfc(def.Nfc);
    level->FStyleEx = anstxNone;
    level->FText = LevelPattern(def.Text);
    level->FStartVal = def.Start;
    level->FSuffix = std::clamp(def.Follow, 0, 2);
    level->FAlign = def.Jc == 1 ? kdptaCenter : def.Jc == 2 ? kdptaRight : kdptaLeft;
    for (const auto &[prop, value] : def.Words)
      if (!ApplyParaKeyword(level->FPAPX.get(), prop, value)) ApplyCharKeyword(level->FCHPX.get(), prop, value);
  }
  return list;
}

TKDNNumbering *TRtfReader::ListLevel(int32_t ALs, int32_t AIlvl) {
  auto over = FListOverrides.find(ALs);
  if (over == FListOverrides.end()) return nullptr;
  TRtfListOverride &entry = over->second;
  if (!entry.Model) {
    auto def = FListDefs.find(entry.ListId);
    if (def == FListDefs.end()) return nullptr;
    const bool restarts = std::any_of(entry.Start.begin(), entry.Start.end(),
                                      [](int32_t AStart) { return AStart != TRtfListOverride::KNoStart; });
    if (restarts) {
      // A list that starts anew counts on its own.
      entry.Model = MakeList(def->second);
      if (entry.Model)
        for (int i = 0; i < entry.Model->Count() && i < 9; ++i)
          if (entry.Start[i] != TRtfListOverride::KNoStart) entry.Model->GetItems(i)->FStartVal = entry.Start[i];
    } else {
      // The numbers that name the same list go on counting it, in formats of their own where the
      // override gives them.
      if (!def->second.Model) def->second.Model = MakeList(def->second);
      entry.Model = def->second.Model;
      const bool formats = std::any_of(entry.Formats.begin(), entry.Formats.end(),
                                       [](const auto &AFormat) { return AFormat.has_value(); });
      if (formats && entry.Model) {
        TRtfListDef own;
        own.Levels = def->second.Levels;
        for (size_t i = 0; i < own.Levels.size() && i < entry.Formats.size(); ++i)
          if (entry.Formats[i]) own.Levels[i] = *entry.Formats[i];
        if (TKDNNumberingsList *list = MakeList(own)) {
          list->FCountsWithId = entry.Model->FId;
          entry.Model = list;
        }
      }
    }
    if (!entry.Model) return nullptr;
  }
  return entry.Model->GetItems(std::clamp(AIlvl, 0, entry.Model->Count() - 1));
}

namespace {

// The list level a paragraph style gives, its own or its bases'; nil for none.
TKDNNumbering *StyleNumbering(TKDNStyle *AStyle) {
  for (TKDNStyle *s = AStyle; s; s = s->FBasedOn)
    if (auto *ps = dynamic_cast<TKDNParaStyle *>(s); ps && ps->FPAPX && ps->FPAPX->Find(kdpiNumbering) >= 0)
      return ps->FPAPX->GetNumbering();
  return nullptr;
}

}  // namespace

void TRtfReader::UpdateListNumbering() {
  if (FListGiven & 1) {
    if (FLs != 0) {
      if (TKDNNumbering *level = ListLevel(FLs, FIlvl))
        FPAP->SetNumbering(level);
      else
        FPAP->Remove(kdpiNumbering);
    } else if (StyleNumbering(FPAP->GetStyle())) {
      // \ls0 ends the list of the paragraph's style: an empty entry stands over the style's.
      FPAP->SetAsObject(kdpiNumbering, nullptr);
    } else {
      FPAP->Remove(kdpiNumbering);
    }
    return;
  }
  // A level alone: that level of the list of the paragraph's style.
  if (FListGiven & 2)
    if (TKDNNumbering *own = StyleNumbering(FPAP->GetStyle()); own && own->FNumList && own->FNumList->Count() > 0)
      FPAP->SetNumbering(own->FNumList->GetItems(std::clamp(FIlvl, 0, own->FNumList->Count() - 1)));
}

void TRtfReader::ResolveStyleLists() {
  for (TRtfStyleList &list : FStyleLists) {
    if (list.Done) continue;
    auto *ps = dynamic_cast<TKDNParaStyle *>(list.Style);
    if (!ps) {
      list.Done = true;
      continue;
    }
    // A level alone names a level of the list of the style's base.
    int32_t ls = list.Ls;
    bool hasLs = (list.Given & 1) != 0;
    for (TKDNStyle *base = list.Style->FBasedOn; !hasLs && base; base = base->FBasedOn)
      for (const TRtfStyleList &other : FStyleLists)
        if (other.Style == base && (other.Given & 1)) {
          ls = other.Ls;
          hasLs = true;
        }
    if (!hasLs) continue;
    if (!ps->FPAPX) ps->FPAPX = std::make_unique<TKDNPAPX>(FDoc->GetMasterPAP());
    if (ls == 0) {
      ps->FPAPX->SetAsObject(kdpiNumbering, nullptr);
      list.Done = true;
    } else if (TKDNNumbering *level = ListLevel(ls, (list.Given & 2) ? list.Ilvl : 0)) {
      ps->FPAPX->SetNumbering(level);
      list.Done = true;
    }
  }
}

void TRtfDestLists::EndDest() {
  TRtfDestination::EndDest();
  FReader->ResolveStyleLists();
}

// ---------------------------------------------------------------------------------------------
// The older numbering
// ---------------------------------------------------------------------------------------------

void TRtfDestListText::ParseChar(TRtfRIS, uint8_t AByte) {
  if (FTextTo) FReader->DecodeByte(AByte, *FTextTo);
}

void TRtfDestListText::ParseUnicode(Char AChar) {
  if (FTextTo) FTextTo->push_back(AChar);
}

void TRtfDestListText::ApplyKeyword(TRtfIPROP AProp, int32_t AValue) {
  switch (AProp) {
    case ipropLs:
      FHasList = true;
      break;
    case ipropPnLevel:
      FLevel = std::clamp(AValue, 0, 9);
      break;
    case ipropPnBullet:
      FBullet = true;
      break;
    case ipropPnStyle:
      FStyle = static_cast<TKDNNumberingStyleType>(AValue);
      break;
    case ipropPnStart:
      FStart = AValue;
      break;
    case ipropPnTextAfter:
    case ipropPnTextBefore:
      FTextTo = AProp == ipropPnTextAfter ? &FAfter : &FBefore;
      FTextTo->clear();
      FTextGroup = FGroupLevel;
      break;
    default:
      break;
  }
}

void TRtfDestListText::EndGroup() {
  if (FGroupLevel == FTextGroup) {
    FTextTo = nullptr;
    FTextGroup = -1;
  }
  TRtfDestination::EndGroup();
}

void TRtfDestListText::EndDest() {
  FReader->SetOlderNumbering(*this);
  TRtfDestination::EndDest();
}

void TRtfReader::SetOlderNumbering(const TRtfDestListText &AGroup) {
  // A paragraph that names a list of the list tables is numbered by them.
  if (AGroup.FHasList || FLs != 0) return;
  if (AGroup.FLevel == 0) {
    FPAP->Remove(kdpiNumbering);
    return;
  }
  TKDNNumberings *lists = FDoc->Numberings();
  if (!lists) return;
  // Paragraphs numbered alike count on in one list.
  const TKDNNumberingStyleType style = AGroup.FBullet ? anstBullet : AGroup.FStyle;
  String key = IntToStr(style) + u"|" + IntToStr(AGroup.FStart) + u"|" + AGroup.FBefore + u"|" + AGroup.FAfter;
  TKDNNumberingsList *&list = FOlderLists[key];
  if (!list) {
    const int32_t id = NewListId(lists);
    lists->Add(id, 8);
    list = lists->FindList(id);
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) {
      TKDNNumbering *level = list->GetItems(i);
      level->FStyle = style;
      level->FStyleEx = anstxNone;
      level->FText = style == anstBullet ? AGroup.FBefore : AGroup.FBefore + LevelPlaceholder(i) + AGroup.FAfter;
      level->FStartVal = AGroup.FStart;
    }
  }
  FPAP->SetNumbering(list->GetItems(std::clamp(AGroup.FLevel - 1, 0, list->Count() - 1)));
}

}  // namespace kdn
