/*
 * The check reads the archive's names into a map, then goes over it twice: first for relationship
 * parts whose source part is absent, then for targets and ids. It finds tags and attributes by
 * plain text search, with the helpers in package_check pulling out an attribute's value and
 * turning a target into a package name. Faults gather in one string in the map's order, so the
 * same package gives the same text each time.
 */
#pragma once
// The one package check of every DOCX the tests write: each relationship id a part uses stands in
// that part's own relationships, and each relationship's target inside the package exists. Read
// with the library's zip reader only (no XML parser of the library), so that a writer's fault is
// not hidden by a reader that shares it.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/KDNReadWriteZIP5.h"
#include "foundation/KDNZip5.h"
#include "rtl/Streams.h"
#include "rtl/Unicode.h"

namespace kdn::test {

namespace package_check {

// An entry for which OpenStream gives null and an entry without data both come back as an empty
// string.
inline std::string EntryBytes(TPruvZipArchiveIntf &AZip, const String &AName) {
  std::string r;
  auto s = AZip.OpenStream(AName);
  if (!s) return r;
  char buf[8192];
  for (int64_t n; (n = s->Read(buf, sizeof buf)) > 0;) r.append(buf, static_cast<size_t>(n));
  return r;
}

// The value of attribute AName in the start tag ATag; false when it has none.
inline bool Attribute(const std::string &ATag, const std::string &AName, std::string &AValue) {
  for (size_t at = ATag.find(AName + "="); at != std::string::npos; at = ATag.find(AName + "=", at + 1)) {
    // The name must start after white space, or Id would also be found at the end of r:Id.
    if (at > 0 && ATag[at - 1] != ' ' && ATag[at - 1] != '\t' && ATag[at - 1] != '\n' && ATag[at - 1] != '\r') continue;
    const size_t q = at + AName.size() + 1;
    if (q >= ATag.size() || (ATag[q] != '"' && ATag[q] != '\'')) continue;
    // The closing quote must be the same character as the opening one, so the other kind may stand
    // inside the value.
    const size_t end = ATag.find(ATag[q], q + 1);
    if (end == std::string::npos) return false;
    AValue = ATag.substr(q + 1, end - q - 1);
    return true;
  }
  return false;
}

// A package name from ATarget, relative to the folder of ASource (a part's name, "" for the package).
inline std::string Resolve(const std::string &ASource, const std::string &ATarget) {
  // With source word/document.xml, ../media/a.png becomes word/../media/a.png and then
  // media/a.png; a target that starts with a slash skips the folder and counts from the package's
  // root.
  std::string path = ATarget;
  if (const size_t hash = path.find('#'); hash != std::string::npos) path.erase(hash);
  std::vector<std::string> parts;
  if (path.empty() || path[0] != '/') {
    const size_t slash = ASource.rfind('/');
    if (slash != std::string::npos) path = ASource.substr(0, slash + 1) + path;
  }
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string piece = path.substr(at, end - at);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    at = end + 1;
  }
  std::string name;
  for (const std::string &p : parts) name += (name.empty() ? "" : "/") + p;
  return name;
}

// Case-blind: package names compare so.
inline std::string Lower(std::string AText) {
  // Only ASCII letters change, so UTF-8 bytes and the length stay the same, and positions found in
  // the lowered name hold for the stored one.
  for (char &c : AText)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return AText;
}

}  // namespace package_check

// The faults of the package APackage (its bytes), one a line; empty when it passes.
inline std::string DocxPackageFaults(const std::string &APackage) {
  using namespace package_check;
  TMemoryStream m;
  m.WriteBuffer(APackage.data(), static_cast<int64_t>(APackage.size()));
  m.SetPosition(0);
  auto zip = CreateZipArchiveIntf(true);
  try {
    zip->LoadFromStream(&m);
  } catch (const std::exception &e) {
    return std::string("not a zip archive: ") + e.what() + "\n";
  }
  std::map<std::string, std::string> names;  // lower-cased → as stored
  for (int i = 0; i < zip->Count(); ++i) {
    const std::string name = StringToUTF8(zip->Zip()->GetItems(i)->Name());
    // emplace keeps the first of names that differ only in case.
    names.emplace(Lower(name), name);
  }
  std::string faults;
  for (const auto &[lower, name] : names) {
    // Relationships of a part: <folder>/_rels/<file>.rels.
    const size_t rels = lower.rfind("_rels/");
    if (rels == std::string::npos || lower.size() < 5 || lower.compare(lower.size() - 5, 5, ".rels") != 0) continue;
    const std::string folder = name.substr(0, rels);
    // From word/_rels/document.xml.rels this makes word/document.xml; 6 is the length of _rels/
    // and 5 that of .rels.
    const std::string source = folder + name.substr(rels + 6, name.size() - rels - 6 - 5);
    // _rels/.rels gives an empty source, the package itself, which has no part to look for.
    if (!source.empty() && !names.count(Lower(source)))
      faults += name + ": relationships of a part that is not there\n";
  }
  for (const auto &[lower, name] : names) {
    const bool isRels = lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".rels") == 0;
    const bool isXml = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".xml") == 0;
    if (!isRels && !isXml) continue;
    if (isRels) {
      // Every internal target exists.
      const std::string text = EntryBytes(*zip, UTF8ToString(name));
      const size_t rels = name.rfind("_rels/");
      const std::string source = rels == std::string::npos
                                     ? std::string()
                                     : name.substr(0, rels) + name.substr(rels + 6, name.size() - rels - 11);
      // The space after the name keeps the enclosing Relationships tag from matching.
      for (size_t at = text.find("<Relationship "); at != std::string::npos; at = text.find("<Relationship ", at + 1)) {
        const std::string tag = text.substr(at, text.find('>', at) - at);
        std::string target, mode;
        if (!Attribute(tag, "Target", target)) continue;
        if (Attribute(tag, "TargetMode", mode) && mode == "External") continue;
        const std::string resolved = Resolve(source, target);
        if (!names.count(Lower(resolved)))
          faults += name + ": target " + target + " (" + resolved + ") is not in the package\n";
      }
      continue;
    }
    // Every id the part uses under the relationships namespace's prefix (and VML's o:relid)
    // stands in the part's own relationships.
    const std::string text = EntryBytes(*zip, UTF8ToString(name));
    std::set<std::string> prefixes;
    // The closing quote belongs to the constant, so a longer namespace that begins the same does
    // not match.
    static const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    for (size_t at = text.find("xmlns:"); at != std::string::npos; at = text.find("xmlns:", at + 1)) {
      const size_t eq = text.find('=', at);
      if (eq == std::string::npos) break;
      // eq + 2 steps over the equals sign and the opening quote, and at + 6 over xmlns:, so
      // xmlns:r gives r.
      if (text.compare(eq + 2, kRelNs.size(), kRelNs) == 0) prefixes.insert(text.substr(at + 6, eq - at - 6));
    }
    std::vector<std::string> used;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
      if (at + 1 >= text.size() || text[at + 1] == '/' || text[at + 1] == '?' || text[at + 1] == '!') continue;
      const size_t end = text.find('>', at);
      if (end == std::string::npos) break;
      const std::string tag = text.substr(at, end - at);
      // Each space is tried as the start of an attribute. One inside a value, as in a="x y"
      // r:id="rId1", gives the name y" r:id, whose prefix is not a declared one, and the next
      // space then finds r:id.
      for (size_t sp = tag.find(' '); sp != std::string::npos; sp = tag.find(' ', sp + 1)) {
        const size_t eq = tag.find('=', sp);
        if (eq == std::string::npos) break;
        const std::string attr = tag.substr(sp + 1, eq - sp - 1);
        const size_t colon = attr.find(':');
        const bool rel =
            (colon != std::string::npos && prefixes.count(attr.substr(0, colon)) && attr.substr(0, colon) != "xmlns") ||
            attr == "o:relid";
        if (!rel) continue;
        std::string value;
        // The search starts at this attribute's own space, so Attribute finds this one. An empty
        // value names no relationship and is not counted.
        if (Attribute(tag.substr(sp), attr, value) && !value.empty()) used.push_back(value);
      }
    }
    if (used.empty()) continue;
    const size_t slash = name.rfind('/');
    const std::string relsName = slash == std::string::npos
                                     ? "_rels/" + name + ".rels"
                                     : name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels";
    std::set<std::string> ids;
    // With no relationships part, ids stays empty and each id used is then reported.
    if (auto it = names.find(Lower(relsName)); it != names.end()) {
      const std::string rels = EntryBytes(*zip, UTF8ToString(it->second));
      for (size_t at = rels.find("<Relationship "); at != std::string::npos; at = rels.find("<Relationship ", at + 1)) {
        std::string id;
        if (Attribute(rels.substr(at, rels.find('>', at) - at), "Id", id)) ids.insert(id);
      }
    }
    std::sort(used.begin(), used.end());
    // unique drops only neighbours, hence the sort; an id used many times is reported once per
    // part.
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (const std::string &id : used)
      if (!ids.count(id)) faults += name + ": relationship id " + id + " is not in " + relsName + "\n";
  }
  return faults;
}

inline std::string DocxPackageFaults(TStream &APackage) {
  // The position is put back after reading, so the caller can go on with the stream where it was.
  const int64_t was = APackage.Position();
  APackage.SetPosition(0);
  std::string bytes(static_cast<size_t>(APackage.Size()), '\0');
  if (!bytes.empty()) APackage.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  APackage.SetPosition(was);
  return DocxPackageFaults(bytes);
}

}  // namespace kdn::test
