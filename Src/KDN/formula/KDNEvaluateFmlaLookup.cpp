// Lookup, reference, text and information functions of the formula engine.
#include <algorithm>
#include <cmath>

#include "formula/KDNEvaluateFmla.h"
#include "formula/KDNFormulaLocale.h"
#include "formula/KDNFormulaText.h"
#include "formula/KDNMask.h"
#include "foundation/KDNUtils.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

int CompareLookupText(StringView a, StringView b) {
  return CompareText(a, b);
}

// The cell at an offset of an area, or the value itself for a plain value or a single cell.
TPruvFormulaValue CellAt(const TPruvFormulaValue &V, int32_t ACol, int32_t ARow) {
  // Only an area is indexed. A single cell or plain value comes back whatever the offsets are, so
  // the caller must check its own bounds first.
  if (V.RefType != xfrtArea) return V;
  TPruvFormulaValue cell;
  TValueStack::GetCellValue(V.Cells, V.Col1 + ACol, V.Row1 + ARow, cell);
  return cell;
}

// Column bounds are inclusive, so Col1 = 2 and Col2 = 4 give 3. Anything that is not an area
// counts as one column, and Height treats rows the same way.
int32_t Width(const TPruvFormulaValue &V) {
  return V.RefType == xfrtArea ? V.Col2 - V.Col1 + 1 : 1;
}
int32_t Height(const TPruvFormulaValue &V) {
  return V.RefType == xfrtArea ? V.Row2 - V.Row1 + 1 : 1;
}

// Cells of an area past the store's used range are all empty: no need to visit them.
int32_t UsedLimit(const TPruvFormulaValue &V, bool ARows) {
  // The store's last used row or column is an absolute index, so the start of the area is taken
  // off: an area from row 5 with the last used row 9 gives 9 - 5 + 1 = 5. An area that starts past
  // the used range gives a negative number, which the clamp turns into 0, and the search loops
  // then do not run.
  int32_t n = ARows ? Height(V) : Width(V);
  if (V.RefType != xfrtArea || !V.Cells) return n;
  int32_t last = ARows ? V.Cells->FDimension.Row2 - V.Row1 + 1 : V.Cells->FDimension.Col2 - V.Col1 + 1;
  return std::max(0, std::min(n, last));
}

// Approximate match: the item is not above the value (same kinds only).
bool NotAbove(const TPruvFormulaValue &item, const TPruvFormulaValue &value) {
  // Kinds are not ordered against each other, so a number cell is never "not above" a text value.
  // Empty cells fall to the default branch and cannot become the match either.
  if (item.ValType != value.ValType) return false;
  switch (item.ValType) {
    case xfvtFloat:
      return item.vFloat <= value.vFloat;
    case xfvtBoolean:
      return item.vBool <= value.vBool;
    case xfvtError:
      return item.vErr == value.vErr;
    case xfvtString:
      return CompareLookupText(item.vStr, value.vStr) <= 0;
    default:
      return false;
  }
}

// Exact match: equal, texts without regard to case and with wildcards.
bool Matches(const TPruvFormulaValue &item, const TPruvFormulaValue &value) {
  // Rejecting the unknown kind means that an empty lookup value finds nothing, not even an empty
  // cell.
  if (item.ValType != value.ValType || item.ValType == xfvtUnknown) return false;
  return CompareFVValue(&item, &value, xdcoEQ);
}

}  // namespace

// ---- Lookup and reference ---------------------------------------------------------------------

// VLOOKUP (AVertical) and HLOOKUP.
static void TableLookup(TValueStack &S, int32_t ACount, bool AVertical) {
  // The arguments come off the stack last one first: match mode, index, table, value. A match mode
  // that is left out means approximate. When a typed pop returns false the function ends without a
  // push of its own.
  bool approx = true;
  if (ACount == 4 && !S.PopResBoolean(approx)) return;
  int32_t index;
  if (!S.PopResInt(index)) return;
  TPruvFormulaValue table, value;
  S.PopRes(table);
  S.PopRes(value);
  if (table.RefType == xfrtNone && table.ValType == xfvtError) {
    S.Push(table.vErr);
    return;
  }
  // The table must be a reference. A single cell is accepted and acts as a table of one row and
  // one column.
  if (table.RefType == xfrtNone || index < 1) {
    S.Push(errValue);
    return;
  }
  if (value.RefType == xfrtArea && !S.MakeIntersect(value)) {
    S.Push(errNA);
    return;
  }
  if (value.ValType == xfvtError) {
    S.Push(value.vErr);
    return;
  }
  // The index is checked against the full size of the table, not its used part, and before the
  // search. Index 3 in a table two columns wide gives errRef even when the value is not there.
  if (index > (AVertical ? Width(table) : Height(table))) {
    S.Push(errRef);
    return;
  }
  const int32_t count = UsedLimit(table, AVertical);
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    TPruvFormulaValue item = AVertical ? CellAt(table, 0, i) : CellAt(table, i, 0);
    // The last item not above the value is kept. With keys 10, 20, 30 and the value 25, found
    // becomes 0, then 1, and 30 ends the loop. A larger item met before any match does not stop
    // the walk, and items of another kind are passed over.
    if (approx) {
      if (NotAbove(item, value))
        found = i;
      else if (item.ValType == value.ValType && found >= 0)
        break;  // sorted data: the first larger item ends the search
    } else if (Matches(item, value)) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    S.Push(errNA);
    return;
  }
  // The index counts from 1 and the cell offsets from 0. The first column or row of the table is
  // the searched one, so index 1 returns the matched key itself.
  TPruvFormulaValue r = AVertical ? CellAt(table, index - 1, found) : CellAt(table, found, index - 1);
  if (r.ValType == xfvtUnknown) r.SetFloat(0);
  // A table of one cell comes back from CellAt with its reference still set. Clearing it makes the
  // result a plain value.
  r.RefType = xfrtNone;
  S.Push(r);
}

void TValueStack::DoVLookup(int32_t ACount) {
  TableLookup(*this, ACount, true);
}
void TValueStack::DoHLookup(int32_t ACount) {
  TableLookup(*this, ACount, false);
}

void TValueStack::DoLookup(int32_t ACount) {
  TPruvFormulaValue result, vector, value;
  if (ACount == 3) PopRes(result);
  PopRes(vector);
  PopRes(value);
  // With three arguments the result range must be a single row, a single column or one cell, since
  // found is used as an offset along one direction.
  if (ACount == 3 && result.RefType == xfrtArea && !IsVector(result) && AreaCellCount(result) != 1) {
    Push(errNA);
    return;
  }
  if (ACount == 3 && result.RefType == xfrtNone && result.ValType == xfvtError) {
    Push(result.vErr);
    return;
  }
  if (value.RefType == xfrtArea && !MakeIntersect(value)) {
    Push(errNA);
    return;
  }
  if (value.ValType == xfvtError) {
    Push(value.vErr);
    return;
  }
  if (ACount == 2) {
    // In the two-argument form one range serves as both the searched and the answering side. The
    // copy has to be taken before MakeVector changes either of them, and the opposite flags keep
    // the two sides apart.
    result = vector;
    if (vector.RefType == xfrtArea) {
      MakeVector(result, false);
      MakeVector(vector, true);
    }
  }
  const bool down = Height(vector) >= Width(vector);
  const int32_t count = UsedLimit(vector, down);
  int32_t found = -1;
  for (int32_t i = 0; i < count; ++i) {
    TPruvFormulaValue item = down ? CellAt(vector, 0, i) : CellAt(vector, i, 0);
    // Unlike TableLookup this walk has no early end, so the last item not above the value wins.
    // For 10, 40, 20 and the value 25 it is index 2, where TableLookup would stop at 40 and keep
    // index 0.
    if (NotAbove(item, value)) found = i;
  }
  if (found < 0) {
    Push(errNA);
    return;
  }
  // The direction of the result range is worked out on its own, so a value found in a column can
  // be answered from a row.
  const bool resultDown = Height(result) >= Width(result);
  TPruvFormulaValue r = resultDown ? CellAt(result, 0, found) : CellAt(result, found, 0);
  // The result range may be shorter than the searched one. With 5 keys, 3 results and found = 3
  // there is no matching result, and the answer is errNA.
  if (found >= (resultDown ? Height(result) : Width(result))) {
    Push(errNA);
    return;
  }
  if (r.ValType == xfvtUnknown) r.SetFloat(0);
  r.RefType = xfrtNone;
  Push(r);
}

void TValueStack::DoMatch(int32_t ACount) {
  // Only the sign of the type matters: above 0 expects ascending items, below 0 descending items,
  // and 0 looks for an exact match in any order.
  int32_t type = 1;
  if (ACount == 3 && !PopResInt(type)) return;
  TPruvFormulaValue vector, value;
  PopRes(vector);
  PopRes(value);
  if (vector.RefType == xfrtNone && vector.ValType == xfvtError) {
    Push(vector.vErr);
    return;
  }
  if (value.RefType == xfrtArea && !MakeIntersect(value)) {
    Push(errNA);
    return;
  }
  if (value.ValType == xfvtError) {
    Push(value.vErr);
    return;
  }
  if (vector.RefType == xfrtArea && Width(vector) > 1 && Height(vector) > 1) {
    Push(errNA);
    return;
  }
  // On equal sides, which here means one cell, the walk goes down. The same choice is used for
  // both the limit and the reading of items.
  const bool down = Height(vector) >= Width(vector);
  const int32_t count = UsedLimit(vector, down);
  int32_t last = -1;
  for (int32_t i = 0; i < count; ++i) {
    TPruvFormulaValue item = down ? CellAt(vector, 0, i) : CellAt(vector, i, 0);
    // Items of another kind are skipped but still advance i, so the answer stays a position within
    // the whole vector.
    if (item.ValType != value.ValType || item.ValType == xfvtUnknown) continue;
    item.RefType = xfrtNone;
    if (type == 0) {
      if (Matches(item, value)) {
        Push(double(i + 1));
        return;
      }
      continue;
    }
    // An item that Matches accepts counts as neither greater nor less, so it is stored in last and
    // the walk goes on. For 10, 20, 20, 30 and the value 20 in ascending mode the answer is
    // therefore 3, the last of the equal items.
    const bool greater = CompareFVValue(&item, &value, xdcoGT) && !Matches(item, value);
    const bool less = CompareFVValue(&item, &value, xdcoLT) && !Matches(item, value);
    // The first item on the wrong side ends the search with the position before it: 10, 20, 30
    // with the value 25 gives 2. If no comparable item came earlier there is nothing to answer and
    // errNA is pushed.
    if ((type > 0 && greater) || (type < 0 && less)) {
      if (last < 0)
        Push(errNA);
      else
        Push(double(last + 1));
      return;
    }
    last = i;
  }
  // An exact search that reaches this point found nothing. The other modes ran out of items, so
  // the last comparable one is the answer.
  if (type != 0 && last >= 0)
    Push(double(last + 1));
  else
    Push(errNA);
}

void TValueStack::DoChoose(int32_t ACount) {
  std::vector<TPruvFormulaValue> args = PopResAll(ACount);
  double f;
  TSpxCellError err;
  bool has = GetAsFloat(args[0], f, err);
  if (err != errUnknown) {
    Push(err);
    return;
  }
  // The fraction is cut, so 2.9 selects the second choice. A first argument that gives no number
  // becomes 0 and fails the range check below.
  int64_t index = has ? static_cast<int64_t>(std::trunc(f)) : 0;
  // args[0] is the index itself and the choices start at args[1], so the index can be used
  // directly and the highest valid one is ACount - 1.
  if (index < 1 || index >= ACount) {
    Push(errValue);
    return;
  }
  Push(args[static_cast<size_t>(index)]);
}

void TValueStack::DoOffset(int32_t ACount) {
  std::vector<TPruvFormulaValue> args = PopResAll(ACount);
  const TPruvFormulaValue &ref = args[0];
  if (ref.RefType == xfrtNone) {
    Push(ref.ValType == xfvtError ? ref.vErr : errValue);
    return;
  }
  // The defaults are no shift and the size of the reference. The loop below overwrites them by
  // position, argument i going to n[i - 1].
  double n[4] = {0, 0, double(Height(ref)), double(Width(ref))};
  for (int32_t i = 1; i < ACount; ++i) {
    if (args[static_cast<size_t>(i)].ValType == xfvtUnknown && i >= 3) continue;  // left out: the size of the reference
    TSpxCellError err;
    GetAsFloat(args[static_cast<size_t>(i)], n[i - 1], err);
    if (err != errUnknown) {
      Push(err);
      return;
    }
  }
  // The sums are kept in 64 bits so that a corner beyond the int32 range can still be compared
  // with the sheet limits before it is narrowed.
  int64_t rows = static_cast<int64_t>(std::trunc(n[0])), cols = static_cast<int64_t>(std::trunc(n[1]));
  int64_t height = static_cast<int64_t>(std::trunc(n[2])), width = static_cast<int64_t>(std::trunc(n[3]));
  if (height == 0 || width == 0) {
    Push(errRef);
    return;
  }
  int64_t r1 = ref.Row1 + rows, c1 = ref.Col1 + cols;
  int64_t r2 = height > 0 ? r1 + height - 1 : r1, c2 = width > 0 ? c1 + width - 1 : c1;
  // A negative size extends up or left from the shifted corner, which stays part of the area. Row
  // 10 with height -3 gives r2 = 10 and r1 = 10 - 3 + 1 = 8. The far edge must be computed first,
  // because r1 and c1 move here.
  if (height < 0) r1 += height + 1;
  if (width < 0) c1 += width + 1;
  if (r1 < 0 || c1 < 0 || r2 > SpxMaxRow || c2 > SpxMaxCol) {
    Push(errRef);
    return;
  }
  // One cell is pushed as a cell reference and not as a 1 by 1 area, because other functions
  // branch on RefType.
  if (r1 == r2 && c1 == c2)
    PushRef(ref.Cells, static_cast<int32_t>(c1), static_cast<int32_t>(r1));
  else
    PushArea(ref.Cells, static_cast<int32_t>(c1), static_cast<int32_t>(r1), static_cast<int32_t>(c2),
             static_cast<int32_t>(r2));
}

void TValueStack::DoAddress(int32_t ACount) {
  String sheet;
  bool a1 = true;
  int32_t abs = 1;
  if (ACount == 5 && !PopResStr(sheet, true)) return;
  if (ACount >= 4 && !PopResBoolean(a1)) return;
  if (ACount >= 3 && !PopResInt(abs)) return;
  int32_t col, row;
  if (!PopResInt(col) || !PopResInt(row)) return;
  // SpxMaxRow and SpxMaxCol are the highest zero-based indexes, while row and col count from 1
  // here, hence the + 1.
  if (row < 1 || row > SpxMaxRow + 1 || col < 1 || col > SpxMaxCol + 1 || abs < 1 || abs > 4) {
    Push(errValue);
    return;
  }
  // Mode 1 fixes both parts, 2 only the row, 3 only the column and 4 neither.
  const bool colAbs = abs == 1 || abs == 3, rowAbs = abs == 1 || abs == 2;
  String text;
  if (a1) {
    text = ColRowToRefStr(col - 1, row - 1, colAbs, rowAbs);
  } else {
    // In this notation a relative part is put in brackets. Row 3, column 2 and mode 2 give R3C[2].
    auto part = [](Char letter, int32_t n, bool isAbs) {
      String s(1, letter);
      String num = SpxFloatToStr(double(n));
      return isAbs ? s + num : s + u"[" + num + u"]";
    };
    text = part(u'R', row, rowAbs) + part(u'C', col, colAbs);
  }
  if (!sheet.empty()) {
    // The sheet name is quoted as soon as one character is not an ASCII letter, a digit or an
    // underscore: Data_1 stays bare, Data 1 gets quotes.
    bool plain = true;
    for (Char c : sheet)
      if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
        plain = false;
    text = (plain ? sheet : u"'" + sheet + u"'") + u"!" + text;
  }
  Push(text);
}

void TValueStack::DoRowsColumns(int32_t AId) {
  TPruvFormulaValue v;
  PopRes(v);
  if (v.RefType == xfrtNone && v.ValType == xfvtError)
    Push(v.vErr);
  else
    Push(double(AId == fnROWS ? Height(v) : Width(v)));
}

void TValueStack::DoAreas() {
  TPruvFormulaValue v;
  PopRes(v);
  if (v.RefType == xfrtNone)
    Push(errValue);
  else
    Push(1.0);
}

void TValueStack::DoHyperlink(int32_t ACount) {
  String name, link;
  if (ACount == 2 && !PopResStr(name, true)) return;
  // The link is popped even when the name is the answer, so a link that cannot be read as text
  // still ends the call.
  if (!PopResStr(link, true)) return;
  Push(ACount == 2 ? name : link);
}

// ---- Text -------------------------------------------------------------------------------------

void TValueStack::DoConcatenate(int32_t ACount) {
  String out;
  for (const TPruvFormulaValue &v : PopResAll(ACount)) {
    String s;
    TSpxCellError err = GetAsString(v, s);
    if (err != errUnknown) {
      Push(err);
      return;
    }
    out += s;
    // The length is tested after each part, so joining stops at the first part that passes 32767
    // and later arguments are not converted.
    if (out.size() > 32767) {
      Push(errValue);
      return;
    }
  }
  Push(out);
}

void TValueStack::DoClean() {
  String text;
  if (!PopResStr(text, true)) return;
  String out;
  for (Char c : text)
    if (c >= 32) out.push_back(c);
  Push(out);
}

void TValueStack::DoReplace() {
  String repl, old;
  int32_t count, start;
  if (!PopResStr(repl, true) || !PopResPosInt(count, 0) || !PopResPosInt(start, 1) || !PopResStr(old, true)) return;
  // Both ends are clamped to the text. For abcdef, start 3 and count 2, s = 2 and e = 4, which
  // keeps ab and ef. A start past the end appends the replacement.
  size_t s = std::min(static_cast<size_t>(start - 1), old.size());
  size_t e = std::min(s + static_cast<size_t>(count), old.size());
  Push(old.substr(0, s) + repl + old.substr(e));
}

void TValueStack::DoSubstitute(int32_t ACount) {
  int32_t instance = 0;
  if (ACount == 4 && !PopResPosInt(instance, 1)) return;
  String repl, old, text;
  if (!PopResStr(repl, true) || !PopResStr(old, true) || !PopResStr(text, true)) return;
  // An empty search text would be found at every position without moving pos forward, and the loop
  // below would not end.
  if (old.empty()) {
    Push(text);
    return;
  }
  String out;
  int32_t seen = 0;
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(old, pos);
    if (hit == String::npos) break;
    ++seen;
    // Without an instance number every hit is replaced. With one, earlier hits are copied
    // unchanged: a-a-a with instance 2 and + for - gives a-a+a. The search resumes after the old
    // text, so replacements are not searched again.
    if (ACount < 4 || seen == instance) {
      out += text.substr(pos, hit - pos) + repl;
      pos = hit + old.size();
      if (ACount == 4) break;
    } else {
      out += text.substr(pos, hit + old.size() - pos);
      pos = hit + old.size();
    }
  }
  out += text.substr(pos);
  Push(out);
}

// Wildcard search without regard to case: "*" any run, "?" one character, "~" escapes.
static size_t WildSearch(StringView within, StringView find, size_t from) {
  // Tells whether the pattern from f on matches the text starting at w. The match may end before
  // the text does, which makes this a search and not a full comparison. The lambda calls itself,
  // so it needs a named std::function.
  std::function<bool(size_t, size_t)> at = [&](size_t w, size_t f) -> bool {
    if (f == find.size()) return true;
    Char c = find[f];
    // The character after the tilde is taken literally. A tilde at the very end of the pattern has
    // nothing to escape and is compared as an ordinary character.
    if (c == u'~' && f + 1 < find.size()) {
      return w < within.size() && SpxUpperCase(String(1, within[w])) == SpxUpperCase(String(1, find[f + 1])) &&
             at(w + 1, f + 2);
    }
    // Each possible length of the run is tried, starting with none, until the rest of the pattern
    // fits. The bound includes the end of the text so that a closing star can match nothing.
    if (c == u'*') {
      for (size_t k = w; k <= within.size(); ++k)
        if (at(k, f + 1)) return true;
      return false;
    }
    if (w >= within.size()) return false;
    if (c != u'?' && SpxUpperCase(String(1, within[w])) != SpxUpperCase(String(1, c))) return false;
    return at(w + 1, f + 1);
  };
  for (size_t i = from; i < within.size(); ++i)
    if (at(i, 0)) return i;
  return StringView::npos;
}

void TValueStack::DoSearch(int32_t ACount, bool ACaseSensitive) {
  int32_t start = 1;
  if (ACount == 3 && !PopResInt(start)) return;
  String within, find;
  if (!PopResStr(within, true) || !PopResStr(find, true)) return;
  // A start just past the last character is accepted, but the searches then find nothing.
  if (start < 1 || static_cast<size_t>(start) > within.size() + 1) {
    Push(errValue);
    return;
  }
  if (find.empty()) {
    Push(errValue);
    return;
  }
  size_t hit;
  // The case-sensitive search takes * and ? as ordinary characters. The other one goes through
  // WildSearch, and there a pattern longer than 255 characters counts as not found.
  if (ACaseSensitive)
    hit = within.find(find, static_cast<size_t>(start - 1));
  else if (find.size() > 255)
    hit = StringView::npos;
  else
    hit = WildSearch(within, find, static_cast<size_t>(start - 1));
  if (hit == String::npos)
    Push(errValue);
  else
    Push(double(hit + 1));
}

void TValueStack::DoRoman(int32_t ACount) {
  int32_t form = 0;
  if (ACount == 2 && !PopResInt(form)) return;
  int32_t n;
  if (!PopResPosInt(n, 0)) return;
  if (form < 0 || form > 4 || n >= 4000) {
    Push(errValue);
    return;
  }
  Push(IntToRoman(n));
}

void TValueStack::DoValue() {
  TPruvFormulaValue v;
  PopRes(v);
  if (v.RefType == xfrtArea && !MakeIntersect(v)) {
    Push(errValue);
    return;
  }
  switch (v.ValType) {
    case xfvtFloat:
      Push(v.vFloat);
      return;
    case xfvtError:
      Push(v.vErr);
      return;
    case xfvtUnknown:
      Push(0.0);
      return;
    case xfvtBoolean:
      Push(errValue);
      return;
    default:
      break;
  }
  String text = v.vStr;
  double f;
  // A percent sign divides by 100.
  String trimmed = SpxTrim(text);
  // 12% is read as 12 and gives 0.12. If the part before the sign is not a number, the text goes
  // on to the other readings.
  if (!trimmed.empty() && trimmed.back() == u'%') {
    if (SpxTryStrToFloat(SpxTrim(trimmed.substr(0, trimmed.size() - 1)), f)) {
      Push(f / 100);
      return;
    }
  }
  // The readings are tried in order, number, date, then currency, and the first that succeeds
  // supplies f.
  if (SpxTryStrToFloat(trimmed, f) || SpxTryStrToDateTime(trimmed, f) || TryCurrencyStrToFloat(trimmed, f)) {
    Push(f);
    return;
  }
  // Thousands separators are allowed in numbers and amounts.
  String plain;
  for (Char c : trimmed)
    if (c != FormulaLocale().ThousandSeparator) plain.push_back(c);
  // The second try runs only if removing separators changed the text. With a comma as separator
  // 1,234 becomes 1234. Dates are not tried again.
  if (plain != trimmed && (SpxTryStrToFloat(plain, f) || TryCurrencyStrToFloat(plain, f)))
    Push(f);
  else
    Push(errValue);
}

void TValueStack::DoText() {
  String mask;
  if (!PopResStr(mask, true)) return;
  TPruvFormulaValue v;
  PopRes(v);
  if (v.RefType == xfrtArea && !MakeIntersect(v)) {
    Push(errValue);
    return;
  }
  double x;
  if (v.ValType == xfvtError) {
    Push(v.vErr);
    return;
  }
  // A text that reads as a number or a date is not returned here: it goes on to be formatted like
  // any number.
  if (v.ValType == xfvtString && !SpxTryStrToFloat(v.vStr, x) && !SpxTryStrToDateTime(v.vStr, x)) {
    Push(v.vStr);  // texts are not numbers: they come back as they are
    return;
  }
  if (v.ValType == xfvtBoolean) {
    Push(String(v.vBool ? u"TRUE" : u"FALSE"));
    return;
  }
  TSpxCellError err;
  GetAsFloat(v, x, err);
  TExcelMask m;
  // SetMask reports a mask it cannot use by throwing, and that becomes an error value of the cell.
  try {
    m.SetMask(mask);
  } catch (const Exception &) {
    Push(errValue);
    return;
  }
  Push(m.FormatNumber(x));
}

void TValueStack::DoPhonetic() {
  String text;
  if (PopResStr(text, true)) Push(text);
}

// ---- Logical and information ------------------------------------------------------------------

void TValueStack::DoBoolean(int32_t ACount, bool AAnd) {
  // The start value is the neutral one for the operation, true for AND and false for OR. The flag
  // any records whether a usable value was met, since the start value alone is no answer.
  bool any = false, result = AAnd;
  for (const TPruvFormulaValue &v : PopResAll(ACount)) {
    const bool plain = v.RefType == xfrtNone;
    TSpxCellError err = errUnknown;
    auto item = [&](const TPruvFormulaValue &i) {
      if (i.ValType == xfvtUnknown) return true;
      if (i.ValType == xfvtString && !plain) return true;  // texts in cells are passed over
      bool b;
      // An error is kept in err outside the lambda, and the false return stops the walk over an
      // area. A result that is already decided does not stop it, so an error after a FALSE still
      // comes through.
      err = GetAsBoolean(i, b);
      if (err != errUnknown) return false;
      any = true;
      result = AAnd ? (result && b) : (result || b);
      return true;
    };
    if (v.RefType == xfrtArea) {
      TValStackIterator it(this);
      it.BeginIterate(v, false);
      while (it.Next())
        if (!item(it.Result())) break;
    } else {
      item(v);
    }
    if (err != errUnknown) {
      Push(err);
      return;
    }
  }
  if (!any)
    Push(errValue);
  else
    Push(result);
}

void TValueStack::DoIferror() {
  TPruvFormulaValue alt, v;
  PopRes(alt);
  PopRes(v);
  if (v.ValType == xfvtError)
    Push(alt.RefType == xfrtNone && alt.ValType == xfvtUnknown ? TPruvFormulaValue() : alt);
  else
    Push(v);
}

void TValueStack::DoError_Type() {
  TPruvFormulaValue v;
  PopRes(v);
  // The numeric value of the error enum is the answer itself, so renumbering TSpxCellError would
  // change what formulas return.
  if (v.RefType != xfrtArea && v.ValType == xfvtError && v.vErr != errUnknown)
    Push(double(v.vErr));
  else
    Push(errNA);
}

void TValueStack::DoType() {
  TPruvFormulaValue v;
  PopRes(v);
  if (v.RefType == xfrtArea && !MakeIntersect(v)) {
    Push(16.0);
    return;
  }
  // An empty cell answers 1 like a number. Errors, and any kind not named here, answer 16.
  switch (v.ValType) {
    case xfvtFloat:
    case xfvtUnknown:
      Push(1.0);
      break;
    case xfvtString:
      Push(2.0);
      break;
    case xfvtBoolean:
      Push(4.0);
      break;
    default:
      Push(16.0);
      break;
  }
}

void TValueStack::DoInfo() {
  String text;
  if (!PopResStr(text, false)) return;
  if (SpxLowerCase(text) == u"pig")
    Push(String(u"Oink!"));
  else
    Push(errNA);
}

}  // namespace kdn
