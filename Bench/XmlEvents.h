#pragma once
// A part's elements as writer calls, recorded once by the reader and written again: the bare
// writer that the benchmarks of writing compare with.
#include <string>
#include <utility>
#include <vector>

#include "foundation/xsbKDNPXML.h"
#include "rtl/Streams.h"

namespace kdn::bench {

struct TXmlEvent {
  int Kind;  // 0 start tag, 1 end tag, 2 element without children
  std::string Name, Text;
  std::vector<std::pair<std::string, std::string>> Attrs;
};

// The events of APart; with ALocal, names without their prefixes (the writer is given one).
inline std::vector<TXmlEvent> RecordXmlEvents(const std::string &APart, bool ALocal) {
  struct TRecord : TXsbReadXML {
    bool Local = false;
    std::vector<TXmlEvent> Events;
    std::string Name() { return Local ? Tag() : QName(); }
    void BeginTag() override {
      TXmlEvent e{0, Name(), HasText() ? Text() : std::string(), {}};
      for (int i = 0; i < Attributes()->Count(); ++i) {
        std::string n = Attributes()->GetAttributes(i);
        const size_t c = n.find(':');
        if (Local && c != std::string::npos) n.erase(0, c + 1);
        e.Attrs.emplace_back(std::move(n), Attributes()->GetValues(i));
      }
      Events.push_back(std::move(e));
    }
    void EndTag() override {
      if (!Events.empty() && Events.back().Kind == 0 && Events.back().Name == Name())
        Events.back().Kind = 2;
      else
        Events.push_back(TXmlEvent{1, {}, {}, {}});
    }
  } rec;
  rec.Local = ALocal;
  TStringStream s(APart);
  rec.LoadFromStream(&s);
  return std::move(rec.Events);
}

// Writes AEvents through AWriter, element by element.
inline void WriteXmlEvents(TXsbWriteXML &AWriter, const std::vector<TXmlEvent> &AEvents) {
  for (const TXmlEvent &e : AEvents) {
    if (e.Kind == 1) {
      AWriter.EndTag();
      continue;
    }
    for (const auto &a : e.Attrs) AWriter.AddAttribute(a.first, a.second);
    if (e.Kind == 2) {
      AWriter.SetText(e.Text);
      AWriter.SimpleTag(e.Name);
    } else {
      AWriter.BeginTag(e.Name);
    }
  }
}

}  // namespace kdn::bench
