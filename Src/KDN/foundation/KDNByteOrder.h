#pragma once
// Integers written as bytes in a fixed order: little-endian into a buffer or onto the end of a
// byte container (zip, compound files, BMP, EMF), big-endian onto the end of one (font tables).
// The low 16 bits are what a 16-bit writer takes.
#include <cstdint>

namespace kdn {

inline void Put16(uint8_t *AAt, uint32_t AValue) {
  AAt[0] = static_cast<uint8_t>(AValue);
  AAt[1] = static_cast<uint8_t>(AValue >> 8);
}

inline void Put32(uint8_t *AAt, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AAt[i] = static_cast<uint8_t>(AValue >> (8 * i));
}

// Appended little-endian to a container of bytes (std::vector<uint8_t>, TBytes).
template <class TBytesOut>
void Append16(TBytesOut &AOut, uint32_t AValue) {
  AOut.push_back(static_cast<typename TBytesOut::value_type>(AValue & 255));
  AOut.push_back(static_cast<typename TBytesOut::value_type>(AValue >> 8 & 255));
}

template <class TBytesOut>
void Append32(TBytesOut &AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<typename TBytesOut::value_type>(AValue >> (8 * i) & 255));
}

// Appended big-endian (std::string as bytes).
template <class TBytesOut>
void Append16BE(TBytesOut &AOut, uint32_t AValue) {
  AOut.push_back(static_cast<typename TBytesOut::value_type>(AValue >> 8 & 255));
  AOut.push_back(static_cast<typename TBytesOut::value_type>(AValue & 255));
}

template <class TBytesOut>
void Append32BE(TBytesOut &AOut, uint32_t AValue) {
  Append16BE(AOut, AValue >> 16);
  Append16BE(AOut, AValue & 0xFFFF);
}

}  // namespace kdn
