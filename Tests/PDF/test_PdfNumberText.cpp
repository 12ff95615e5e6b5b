// The writer's numbers against the C library's "%.2f" (the form pages were always written in), over
// values of every magnitude a page holds, halves of a hundredth that binary holds exactly and
// those it holds just above or below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "PDF/KDNPdfEngine.h"
#include "rtl/Streams.h"

namespace kdn {
namespace {

// "%.2f" with its trailing zeros (and a point left bare) dropped; "-0" is 0. A whole number past
// the 32-bit range keeps ".0".
std::string Expected(double AValue) {
  char buf[400];
  std::string s(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.2f", AValue)));
  const bool huge = std::fabs(AValue) >= 2147483648.0;
  if (s.ends_with(".00"))
    s.erase(s.size() - (huge ? 1 : 3));
  else if (s.ends_with("0"))
    s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string Written(double AValue, bool ASpace) {
  TMemoryStream m;
  TPdfWrite w(nullptr, &m);
  if (ASpace)
    w.AddWithSpace(AValue);
  else
    w.Add(AValue);
  return w.ToPDFString();
}

TEST(PdfNumberText, NumbersAreWrittenAsTheCLibraryRoundsThem) {
  std::vector<double> values = {0.125,
                                0.375,
                                -0.125,
                                2.675,
                                1.005,
                                -1.005,
                                0.005,
                                -0.005,
                                0.015,
                                1234.565,
                                0.0,
                                -0.0,
                                99.995,
                                -99.995,
                                2147483647.995,
                                2147483648.0,
                                -2147483648.0,
                                1e15,
                                -3.4e38,
                                1e-300,
                                5e-3,
                                0.0049999999999999,
                                12.5,
                                7.25,
                                -7.25,
                                123456.785,
                                1073741823.875};
  std::mt19937_64 random(20261216);
  // Exact ties: odd multiples of 1/8 and 1/32 are halves of a hundredth only where binary says so.
  for (int i = -4000; i <= 4000; ++i) values.push_back(i / 8.0 + 0.0625 * (i % 3));
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-4, 10)(random));
    double v = std::uniform_real_distribution<double>(-magnitude, magnitude)(random);
    // Near a half of a hundredth: the nearest doubles on both sides of it.
    if (i % 4 == 0) v = std::nextafter((std::floor(v * 100) + 0.5) / 100, i % 8 == 0 ? 1e300 : -1e300);
    values.push_back(v);
  }
  int differing = 0;
  for (const double v : values) {
    const std::string expected = Expected(v);
    const std::string trimmed = Written(v, false);
    const std::string spaced = Written(v, true);
    const bool same = trimmed == expected && spaced == (std::fabs(v) < 0.01 ? "0" : expected) + " ";
    if (!same && ++differing <= 10) {
      char exact[64];
      std::snprintf(exact, sizeof exact, "%.17g", v);
      ADD_FAILURE() << exact << ": " << trimmed << " / " << spaced << ", not " << expected;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace kdn
