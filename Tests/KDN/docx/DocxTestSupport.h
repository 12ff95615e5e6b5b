#pragma once
// Helpers shared by the package tests: streams from text, whole-stream reads, expected messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "rtl/Exception.h"
#include "rtl/Streams.h"

namespace kdn::test {

inline std::unique_ptr<TMemoryStream> Mem(const std::string &s) {
  auto m = std::make_unique<TMemoryStream>();
  m->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
  m->SetPosition(0);
  return m;
}

// Everything from the stream's position to the end, as long as reads deliver.
inline std::string ReadAll(TStream &s) {
  std::string r;
  char buf[999];
  for (int64_t n; (n = s.Read(buf, sizeof buf)) > 0;) r.append(buf, static_cast<size_t>(n));
  return r;
}

inline void ExpectMessage(const std::function<void()> &f, const std::string &message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const Exception &e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace kdn::test
