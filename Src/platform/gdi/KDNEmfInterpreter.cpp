// The reading of a metafile's records and the drawing state they keep.
#include "gdi/KDNEmfInterpreter.h"

#include <cmath>

#include "rtl/CodePages.h"

namespace kdn {

namespace {

// Offsets in these helpers count from the start of the record, with its type and size included, so
// the first body field is at 8.
TKDNRectI RectAt(const TKDNEmfRecord &R, size_t AOffset) {
  return {R.S32(AOffset), R.S32(AOffset + 4), R.S32(AOffset + 8), R.S32(AOffset + 12)};
}

TKDNPointI PointAt(const TKDNEmfRecord &R, size_t AOffset) {
  return {R.S32(AOffset), R.S32(AOffset + 4)};
}

// Six floats, 24 bytes in all. In EMR_MODIFYWORLDTRANSFORM they start at 8, which puts the mode at
// 32.
TKDNXForm XFormAt(const TKDNEmfRecord &R, size_t AOffset) {
  return {R.F32(AOffset),      R.F32(AOffset + 4),  R.F32(AOffset + 8),
          R.F32(AOffset + 12), R.F32(AOffset + 16), R.F32(AOffset + 20)};
}

// a first, then b.
TKDNXForm Multiply(const TKDNXForm &a, const TKDNXForm &b) {
  // Points are row vectors (x' = x * eM11 + y * eM21 + eDx), so a's offset goes through b's matrix
  // before b's own offset is added. If a moves by 10 across and b doubles, eDx is 10 * 2 + 0 = 20,
  // and x = 5 ends at 30.
  return {a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
          a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
          a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

}  // namespace

// ---- record views

TKDNEmfPoints::TKDNEmfPoints(const TKDNEmfRecord &R, size_t AOffset, uint32_t ACount, bool AShort)
    : FData(R.Bytes(AOffset, ACount, AShort ? 4 : 8)), FShort(AShort), FCount(ACount) {}

// The index is not checked here, so i must be below Count(); the constructor has asked the record
// for that many points. Short coordinates pass through int16_t to keep their sign: 0xFFFF becomes
// -1, not 65535.
TKDNPointI TKDNEmfPoints::operator[](size_t i) const {
  if (FShort) return {int16_t(KDNGetU16LE(FData + 4 * i)), int16_t(KDNGetU16LE(FData + 4 * i + 2))};
  return {static_cast<int32_t>(KDNGetU32LE(FData + 8 * i)), static_cast<int32_t>(KDNGetU32LE(FData + 8 * i + 4))};
}

std::vector<TKDNRectI> TKDNEmfRegion::Rects() const {
  // A 32-byte header (its rectangle count at 8), then the rectangles.
  const uint32_t n = FRecord.U32(FOffset + 8);
  // The record is asked for all n rectangles before the vector is sized, so the count is held
  // against the record before it decides an allocation.
  const uint8_t *q = FRecord.Bytes(FOffset + 32, n, 16);
  std::vector<TKDNRectI> out(n);
  for (uint32_t i = 0; i < n; ++i, q += 16)
    out[i] = {static_cast<int32_t>(KDNGetU32LE(q)), static_cast<int32_t>(KDNGetU32LE(q + 4)),
              static_cast<int32_t>(KDNGetU32LE(q + 8)), static_cast<int32_t>(KDNGetU32LE(q + 12))};
  return out;
}

std::vector<int32_t> TKDNEmfText::Advances() const {
  // With the vertical-advance option every character has two entries.
  const size_t step = (Options & 0x2000) ? 2 : 1;
  // The offset is used as it stands, so HasAdvances must be asked first. With pairs, both entries
  // have to fit but only the first of each is returned: three characters take 24 bytes, read at 0,
  // 8 and 16. The count is widened to 64 bits so that doubling it cannot wrap.
  const uint8_t *p = Record->Bytes(FOffDx, uint64_t(Text.size()) * step, 4);
  std::vector<int32_t> out(Text.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int32_t>(KDNGetU32LE(p + 4 * i * step));
  return out;
}

TKDNRasterImage TKDNEmfBlit::Decode() const {
  const uint8_t *info = Info(), *bits = Bits();
  // Twelve bytes is the size of the smallest bitmap header, the core header.
  if (CbBmi < 12) Record->Fail("bitmap information cut short");
  try {
    return KDNDecodeDIB(info, CbBmi, bits, CbBits);
  } catch (const EKDNEmfError &) {
    // Caught ahead of the general handler so that an error already of this type passes unchanged.
    // Other exceptions become a failure of this record, which leaves callers one type to handle.
    throw;
  } catch (const Exception &e) {
    Record->Fail(e.what());
  }
}

// The mesh follows the vertices directly: with four vertices (16 bytes each) it starts at 36 + 64
// = 100. An item is three 32-bit indices for a triangle and two for a rectangle. The view keeps
// pointers and a reference, so it must not outlive the record.
TKDNEmfGradient::TKDNEmfGradient(const TKDNEmfRecord &R, uint32_t AVertices, uint32_t AItems, uint32_t AMode)
    : FRecord(R), FCount(AVertices), FItems(AItems), FMode(AMode) {
  FVertices = R.Bytes(36, AVertices, 16);
  FMesh = R.Bytes(36 + size_t(AVertices) * 16, AItems, AMode == 2 ? 12 : 8);
}

TKDNEmfGradient::TVertex TKDNEmfGradient::Vertex(uint32_t AItem, int ACorner) const {
  const size_t item = FMode == 2 ? 12 : 8;
  // Only the index read from the mesh is checked. The caller keeps AItem below Items() and ACorner
  // below 3 for triangles, below 2 for rectangles.
  const uint32_t i = KDNGetU32LE(FMesh + item * AItem + 4 * size_t(ACorner));
  if (i >= FCount) FRecord.Fail("gradient vertex out of range");
  const uint8_t *q = FVertices + 16 * size_t(i);
  return {static_cast<int32_t>(KDNGetU32LE(q)), static_cast<int32_t>(KDNGetU32LE(q + 4)), KDNGetU16LE(q + 8),
          KDNGetU16LE(q + 10), KDNGetU16LE(q + 12)};
}

// ---- TKDNEmfInterpreter

TKDNEmfInterpreter::TKDNEmfInterpreter(TKDNEmfBackEnd &ABackEnd) : B(ABackEnd) {
  // The state in force is the last element, so the vector must never become empty; State() relies
  // on it.
  FStates.emplace_back();
}

// The handle table is set up before any record can create or select an object. The state stack and
// the path flag are not reset, so a second call continues from the state the first one left.
void TKDNEmfInterpreter::Play(TKDNEmfReader &AReader) {
  FObjects.Reset(AReader.Handles());
  B.Header(AReader);
  TKDNEmfRecord r;
  while (AReader.Next(r)) Record(r);
}

void TKDNEmfInterpreter::SaveDC() {
  // The count includes the state in force. An ignored save is not reported either, which keeps a
  // back end's own stack level with this one.
  if (FStates.size() >= size_t(KDNEmfMaxStates)) return;
  FStates.push_back(FStates.back());
  B.Saved();
}

void TKDNEmfInterpreter::RestoreDC(int32_t ARelative) {
  // The result has to lie between 0 and Saved(), or the resize would drop the state in force. With
  // three saved states and a result of 2, four entries shrink to two and one saved state remains.
  const int levels = KDNEmfRestoreLevels(ARelative, Saved());
  FStates.resize(FStates.size() - size_t(levels));
  // Both calls come after the resize, so the back end already reads the restored state, and they
  // come even when no level was dropped.
  B.Restored(levels);
  B.MappingChanged();
}

void TKDNEmfInterpreter::Transform(const TKDNXForm &x, int32_t AMode) {
  TKDNXForm &w = State().World;
  bool finite = true;
  // The comparison is negated on purpose: a NaN fails every comparison, so it is caught here
  // together with infinities and huge values.
  for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
    if (!(std::fabs(v) <= 1e7f)) finite = false;
  if (finite) {
    // Mode 2 puts the new transform before the current one, mode 3 after it. In a world that
    // doubles, a move by 10 takes 5 to 30 in mode 2 and to 20 in mode 3. Other modes leave the
    // world as it is.
    if (AMode == 1)
      w = TKDNXForm{};
    else if (AMode == 2)
      w = Multiply(x, w);
    else if (AMode == 3)
      w = Multiply(w, x);
    else if (AMode == 4)
      w = x;
  }
  B.MappingChanged();
}

void TKDNEmfInterpreter::Text(const TKDNEmfRecord &R, bool AWide) {
  TKDNEmfText t;
  t.Record = &R;
  const uint32_t nChars = R.U32(44);
  // Leaves before the offsets are used, so a back end never receives an empty run.
  if (nChars == 0) return;
  t.Bounds = RectAt(R, 8);
  t.Ref = PointAt(R, 36);
  const uint32_t offString = R.U32(48);
  t.Options = R.U32(52);
  t.Rect = RectAt(R, 56);
  t.FOffDx = R.U32(72);
  if (AWide) {
    const uint8_t *p = R.Bytes(offString, nChars, 2);
    t.Text.resize(nChars);
    for (uint32_t i = 0; i < nChars; ++i) t.Text[i] = KDNGetU16LE(p + 2 * i);
  } else {
    // 8-bit text in the system code page.
    const uint8_t *p = R.Bytes(offString, nChars, 1);
    // One character is added for each byte, which keeps the text as long as the advance array that
    // Advances reads by its size.
    for (uint32_t i = 0; i < nChars; ++i) t.Text += AnsiCharToChar(p[i]);
  }
  B.Text(t);
}

void TKDNEmfInterpreter::Record(const TKDNEmfRecord &R) {
  // This reference points into FStates and a save may reallocate it, so s must not be used once
  // SaveDC or RestoreDC has run.
  TKDNEmfState &s = State();
  const uint32_t type = R.Type;
  // Relies on the 16-bit point records having consecutive type numbers, from EMR_POLYBEZIER16 to
  // EMR_POLYDRAW16.
  const bool small = type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16;
  auto poly = [&](TKDNEmfPolyKind AKind) {
    const TKDNEmfPoints p(R, 28, R.U32(24), small);
    B.Poly(AKind, p);
    // Only the To kinds move the current position, and only after the call, because the back end
    // starts the figure from the old one. Last() needs at least one point.
    if ((AKind == epPolylineTo || AKind == epPolyBezierTo) && p.Count()) State().Position = p.Last();
  };
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
      poly(epPolyBezier);
      break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
      poly(epPolygon);
      break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
      poly(epPolyline);
      break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
      poly(epPolyBezierTo);
      break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
      poly(epPolylineTo);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: {
      const uint32_t nPolys = R.U32(24), total = R.U32(28);
      const uint8_t *counts = R.Bytes(32, nPolys, 4);
      // The points follow the counts: with two figures the counts are at 32 and 36 and the points
      // start at 40.
      const TKDNEmfPoints p(R, 32 + size_t(nPolys) * 4, total, small);
      std::vector<uint32_t> n(nPolys);
      uint64_t sum = 0;
      // The sum has 64 bits so that large counts cannot wrap round to a small total and pass the
      // test below.
      for (uint32_t i = 0; i < nPolys; ++i) sum += n[i] = KDNGetU32LE(counts + 4 * i);
      if (sum > total) R.Fail("more points in the figures than in the record");
      B.PolyPoly(type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16, n, p);
      break;
    }
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      const uint32_t n = R.U32(24);
      const TKDNEmfPoints p(R, 28, n, small);
      // One type byte a point follows the points: three short points fill 28 to 39, so their types
      // start at 40.
      const uint8_t *types = R.Bytes(28 + size_t(n) * (small ? 4 : 8), n, 1);
      if (n == 0) break;
      B.PolyDraw(p, types);
      State().Position = p.Last();
      break;
    }
    case EMR_SETWINDOWEXTEX:
      s.WindowExt = PointAt(R, 8);
      B.MappingChanged();
      break;
    case EMR_SETWINDOWORGEX:
      s.WindowOrg = PointAt(R, 8);
      B.MappingChanged();
      break;
    case EMR_SETVIEWPORTEXTEX:
      s.ViewportExt = PointAt(R, 8);
      B.MappingChanged();
      break;
    case EMR_SETVIEWPORTORGEX:
      s.ViewportOrg = PointAt(R, 8);
      B.MappingChanged();
      break;
    case EMR_SETMAPMODE:
      s.MapMode = R.S32(8);
      B.MappingChanged();
      break;
    // This mode and the attributes after it are only stored; the back end is not told and finds
    // them in State() when it draws.
    case EMR_SETBKMODE:
      s.BkMode = R.S32(8);
      break;
    case EMR_SETPOLYFILLMODE:
      s.PolyFillMode = R.S32(8);
      break;
    case EMR_SETSTRETCHBLTMODE:
      s.StretchBltMode = R.S32(8);
      break;
    case EMR_SETTEXTALIGN:
      s.TextAlign = R.U32(8);
      break;
    case EMR_SETTEXTCOLOR:
      s.TextColor = R.U32(8) & 0xFFFFFF;
      break;
    case EMR_SETBKCOLOR:
      s.BkColor = R.U32(8) & 0xFFFFFF;
      break;
    case EMR_SETARCDIRECTION:
      s.ArcDirection = R.S32(8);
      break;
    case EMR_SETMITERLIMIT: {
      // Below one a miter limit means nothing.
      const float v = R.F32(8);
      // A NaN fails both comparisons, so it is ignored as well.
      if (v >= 1 && v < 1e6f) B.MiterLimit(v);
      break;
    }
    case EMR_SETPIXELV:
      B.SetPixel(PointAt(R, 8), R.U32(16) & 0xFFFFFF);
      break;
    case EMR_MOVETOEX:
      s.Position = PointAt(R, 8);
      B.MoveTo(s.Position);
      break;
    case EMR_LINETO: {
      const TKDNPointI p = PointAt(R, 8);
      // The position is still the line's start during the call and moves to its end afterwards.
      B.LineTo(p);
      State().Position = p;
      break;
    }
    case EMR_RECTANGLE:
      B.Rectangle(RectAt(R, 8));
      break;
    case EMR_ELLIPSE:
      B.Ellipse(RectAt(R, 8));
      break;
    case EMR_ROUNDRECT:
      B.RoundRect(RectAt(R, 8), R.S32(24), R.S32(28));
      break;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
      const TKDNEmfArcKind kind = type == EMR_ARC     ? eaArc
                                  : type == EMR_ARCTO ? eaArcTo
                                  : type == EMR_CHORD ? eaChord
                                                      : eaPie;
      // Start and end give directions from the centre of the box and need not lie on the ellipse.
      // Where an EMR_ARCTO ends is therefore not known here, and Position is left alone.
      B.Arc(kind, RectAt(R, 8), PointAt(R, 24), PointAt(R, 32));
      break;
    }
    case EMR_BEGINPATH:
      B.BeginPath();
      // The flag changes after the call, so InPath() is still false inside BeginPath and still
      // true inside EndPath and AbortPath.
      FInPath = true;
      break;
    case EMR_ENDPATH:
      B.EndPath();
      FInPath = false;
      break;
    case EMR_CLOSEFIGURE:
      B.CloseFigure();
      break;
    case EMR_ABORTPATH:
      B.AbortPath();
      FInPath = false;
      break;
    case EMR_FILLPATH:
      B.DrawPath(eoFill);
      break;
    case EMR_STROKEPATH:
      B.DrawPath(eoStroke);
      break;
    case EMR_STROKEANDFILLPATH:
      B.DrawPath(eoStrokeAndFill);
      break;
    case EMR_SELECTCLIPPATH:
      B.SelectClipPath(R.S32(8));
      break;
    case EMR_INTERSECTCLIPRECT:
      B.IntersectClipRect(RectAt(R, 8));
      break;
    case EMR_EXCLUDECLIPRECT:
      B.ExcludeClipRect(RectAt(R, 8));
      break;
    case EMR_EXTSELECTCLIPRGN:
      // The region may be absent (size 0), so the back end should ask Present() before it reads
      // the rectangles.
      B.SelectClipRegion(R.S32(12), TKDNEmfRegion(R, 16, R.U32(8)));
      break;
    case EMR_SETMETARGN:
      B.SetMetaRegion();
      break;
    // A handle that is not in the table, is no brush or is a null brush draws nothing, and the
    // region is then not read.
    case EMR_FILLRGN:
      // The region's rectangles in the record's brush, which stays unselected.
      if (const TKDNEmfObject *o = FObjects.Find(R.U32(28)); o && o->Kind == TKDNEmfObject::okBrush && !o->Brush.Null)
        B.FillRegion(o->Brush, TKDNEmfRegion(R, 32, R.U32(24)));
      break;
    case EMR_SAVEDC:
      SaveDC();
      break;
    case EMR_RESTOREDC:
      RestoreDC(R.S32(8));
      break;
    case EMR_SETWORLDTRANSFORM:
      Transform(XFormAt(R, 8), 4);
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      Transform(XFormAt(R, 8), R.S32(32));
      break;
    case EMR_SELECTOBJECT: {
      const uint32_t handle = R.U32(8);
      // A copy, because Select changes s.Sel in place and the back end is given the selection from
      // before.
      const TKDNEmfSelection before = s.Sel;
      if (const TKDNEmfObject::TKind kind = FObjects.Select(handle, s.Sel); kind != TKDNEmfObject::okNone)
        B.Selected(kind, handle, before);
      break;
    }
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_DELETEOBJECT:
      // Creating and deleting concern the table alone; a back end first hears of an object when it
      // is selected.
      FObjects.Record(R);
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      Text(R, type == EMR_EXTTEXTOUTW);
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
      TKDNEmfBlit b;
      b.Record = &R;
      b.Type = type;
      const bool blt = type == EMR_BITBLT || type == EMR_STRETCHBLT;
      // A blit without a bitmap, such as a plain pattern fill, still needs its destination and
      // raster operation, so these are read before the bitmap test.
      if (blt) {
        b.X = R.S32(24), b.Y = R.S32(28), b.Cx = R.S32(32), b.Cy = R.S32(36);
        b.Rop = R.U32(40);
      }
      b.OffBmi = R.U32(84), b.CbBmi = R.U32(88), b.OffBits = R.U32(92), b.CbBits = R.U32(96);
      if (b.HasBitmap()) {
        b.X = R.S32(24), b.Y = R.S32(28), b.Cx = R.S32(32), b.Cy = R.S32(36);
        b.Rop = R.U32(40);
        b.SrcX = R.S32(44), b.SrcY = R.S32(48);
        b.SrcXForm = XFormAt(R, 52);
        // EMR_BITBLT has no source size fields, since it does not stretch; the source is as large
        // as the destination.
        b.SrcCx = type == EMR_BITBLT ? b.Cx : R.S32(100);
        b.SrcCy = type == EMR_BITBLT ? b.Cy : R.S32(104);
      }
      B.Blit(b);
      break;
    }
    case EMR_STRETCHDIBITS: {
      TKDNEmfBlit b;
      b.Record = &R;
      b.Type = type;
      b.OffBmi = R.U32(48), b.CbBmi = R.U32(52), b.OffBits = R.U32(56), b.CbBits = R.U32(60);
      if (!b.HasBitmap()) break;
      // The destination size stands apart from its origin, at 72 and 76, behind the source and
      // bitmap fields.
      b.X = R.S32(24), b.Y = R.S32(28), b.Cx = R.S32(72), b.Cy = R.S32(76);
      b.SrcX = R.S32(32), b.SrcY = R.S32(36), b.SrcCx = R.S32(40), b.SrcCy = R.S32(44);
      B.Blit(b);
      break;
    }
    case EMR_SETDIBITSTODEVICE: {
      // Bitmap pixels one to one on logical units: a stretch of the source onto its own size.
      TKDNEmfBlit b;
      b.Record = &R;
      // Passed on under the stretch type, so a back end needs no separate case for this record.
      b.Type = EMR_STRETCHDIBITS;
      b.OffBmi = R.U32(48), b.CbBmi = R.U32(52), b.OffBits = R.U32(56), b.CbBits = R.U32(60);
      if (!b.HasBitmap()) break;
      b.X = R.S32(24), b.Y = R.S32(28);
      b.SrcX = R.S32(32), b.SrcY = R.S32(36), b.SrcCx = R.S32(40), b.SrcCy = R.S32(44);
      b.Cx = b.SrcCx, b.Cy = b.SrcCy;
      B.Blit(b);
      break;
    }
    case EMR_GRADIENTFILL: {
      // The mode is tested before the view is made, as its constructor would measure the mesh of
      // any mode other than 2 as rectangles.
      const uint32_t nVer = R.U32(24), nItems = R.U32(28), mode = R.U32(32);
      // Modes beyond rectangles and triangles draw nothing.
      if (nVer == 0 || mode > 2) break;
      B.Gradient(TKDNEmfGradient(R, nVer, nItems, mode));
      break;
    }
    case EMR_GDICOMMENT: {
      const uint32_t cb = R.U32(8);
      // The back end gets the bytes after the size field, with the stated size checked against the
      // record.
      B.Comment(R.Bytes(12, cb, 1), cb);
      break;
    }
    default:
      // Records that change nothing a back end draws, and unknown ones.
      break;
  }
}

}  // namespace kdn
