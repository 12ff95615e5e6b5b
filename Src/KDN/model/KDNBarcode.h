#pragma once
// One-dimensional barcodes: validates a text, adds check characters and describes the bars as a
// module string, which expands to module columns for painting. QR codes are drawn elsewhere.
#include <array>
#include <cstdint>
#include <vector>

#include "rtl/Types.h"

namespace kdn {

enum TKDNBarcodeType : uint8_t {
  abctUnknown,
  abct2_5_interleaved,
  abct2_5_industrial,
  abct2_5_matrix,
  abct39,
  abct39Extended,
  abct128A,
  abct128B,
  abct128C,
  abct93,
  abct93Extended,
  abctMSI,
  abctPostNet,
  abctCodabar,
  abctEAN8,
  abctEAN13,
  abctUPC_A,
  abctUPC_E0,
  abctUPC_E1,
  abctUPC_Supp2,
  abctUPC_Supp5,
  abctEAN128A,
  abctEAN128B,
  abctEAN128C,
  abctQR
};

struct TKDNBarcodeName {
  const char16_t *Name;
  bool Digits;  // the text must consist of digits
};

extern const TKDNBarcodeName KDNBarcodeNames[25];
extern const double KDNBarcodeTextWidthAdjust[25];

enum TfrxCheckSumMethod : uint8_t { csmNone, csmModulo10 };
enum TfrxBarLineType : uint8_t { white, black, black_half };

// The type whose name equals AName without regard to case; abctUnknown when none does.
TKDNBarcodeType KDNBarcodeTypeByName(const String &AName);

class TKDNBarcode {
 public:
  TKDNBarcode();
  virtual ~TKDNBarcode() = default;
  void Assign(const TKDNBarcode &ASource);

  void SetText(const String &AText);
  const String &Text() const { return FText; }
  // The text with its check digit, for the symbologies that compute one.
  const String &TextCS() const { return FTextCS; }

  // The module string of the text; FValid tells whether the text could be encoded.
  String MakeData();
  // The width of the whole code in device units.
  int32_t GetWidth();
  // One entry per width unit: 0 white, 255 black, 127 a bar of reduced height; one 0 more at the end.
  void DoLines(const String &AData, std::vector<int32_t> &ALines) const;
  void OneBarProps(Char ACode, int32_t &AWidth, TfrxBarLineType &ALineType) const;
  void MakeModules();
  bool DoChecksum(int ALength);
  String DoCheckSumming(const String &AText) const;

  bool FCheckSum = true;
  TfrxCheckSumMethod FCheckSumMethod = csmModulo10;
  int32_t FModul = 1;
  double FRatio = 2.0;
  String FText;
  String FTextCS;
  TKDNBarcodeType FType = abctEAN13;
  std::array<int32_t, 4> FModules{};
  bool FValid = false;

 private:
  String Code_2_5_interleaved();
  String Code_2_5_industrial();
  String Code_2_5_matrix();
  String Code_39(const String &AText);
  String Code_39Extended();
  String Code_93(const String &AText);
  String Code_93Extended();
  String Code_128();
  String Code_MSI();
  String Code_PostNet();
  String Code_Codabar();
  String Code_EAN8();
  String Code_EAN13();
  String Code_UPC_A();
  String Code_UPC_E(bool AE1);
  String Code_Supp2();
  String Code_Supp5();
};

}  // namespace kdn
