// The standard security handler: RC4 with MD5-derived keys, 40 and 128 bits.
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstring>

#include "PDF/KDNPdfEngine.h"
#include "rtl/CodePages.h"
#include "rtl/SysUtils.h"

namespace kdn {

namespace {

const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Bit positions counted from 1, in the order of TPdfEncryptionPermission. Position 3 is the flag 1
// shifted left by 2, which is 4.
const int kPermissionBits[8] = {3, 4, 5, 6, 9, 10, 11, 12};

// Takes at most 32 bytes of the password and fills up with the start of the padding. A password of
// 5 bytes is followed by 27 padding bytes; an empty one becomes the whole padding.
void PadPassword(const String &APassword, uint8_t (&AOut)[32]) {
  std::string b = StringToAnsi(APassword, 1252);
  size_t n = b.size() < 32 ? b.size() : 32;
  std::memcpy(AOut, b.data(), n);
  std::memcpy(AOut + n, kPadding, 32 - n);
}

struct Md5 {
  md5_ctx ctx;
  Md5() { md5_init(&ctx); }
  Md5 &Add(const void *p, size_t n) {
    md5_update(&ctx, n, static_cast<const uint8_t *>(p));
    return *this;
  }
  // Nettle resets the context after a digest, and the callers here use a fresh object for each
  // hash.
  void Digest(uint8_t (&out)[16]) { md5_digest(&ctx, 16, out); }
};

// RC4 is its own inverse, and input and output may be the same buffer, which the repeated rounds
// below rely on.
void Rc4(const uint8_t *AKey, size_t AKeyLen, const uint8_t *AIn, uint8_t *AOut, size_t ACount) {
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, AKeyLen, AKey);
  arcfour_crypt(&ctx, ACount, AOut, AIn);
}

}  // namespace

TPdfEncryption::TPdfEncryption(TPdfEncryptionLevel aLevel, TPdfEncryptionPermissions aPermissions,
                               const String &aUserPassword, const String &aOwnerPassword)
    : fLevel(aLevel), fPermissions(aPermissions), fUserPassword(aUserPassword), fOwnerPassword(aOwnerPassword) {}

std::unique_ptr<TPdfEncryption> TPdfEncryption::New(TPdfEncryptionLevel aLevel, const String &aUserPassword,
                                                    const String &aOwnerPassword,
                                                    TPdfEncryptionPermissions aPermissions) {
  // No encryption is expressed by a null pointer, which the document tests before it attaches a
  // handler.
  if (aLevel == elNone) return nullptr;
  return std::make_unique<TPdfEncryptionRC4MD5>(aLevel, aPermissions, aUserPassword, aOwnerPassword);
}

TPdfEncryptionRC4MD5::TPdfEncryptionRC4MD5(TPdfEncryptionLevel aLevel, TPdfEncryptionPermissions aPermissions,
                                           const String &aUserPassword, const String &aOwnerPassword)
    : TPdfEncryption(aLevel, aPermissions, aUserPassword, aOwnerPassword) {
  if (aOwnerPassword.empty())
    throw EPdfInvalidOperation(Format(u"%s expect a non void owner password", {u"TPdfEncryptionRC4MD5"}));
}

// Derives the owner value, the file key and the user value, in that order, because each later
// value uses an earlier one. The document's file identifier must exist before the call, since it
// enters the file key.
void TPdfEncryptionRC4MD5::AttachDocument(TPdfDocument *aDoc) {
  TPdfEncryption::AttachDocument(aDoc);
  // A new document has a new identifier, hence new keys.
  fHaveKey = false;
  bool is128 = fLevel == elRC4_128;
  size_t keyLen = is128 ? 16 : 5;
  // Both start values leave the bits for printing, changing, copying and annotating clear. The
  // 128-bit one also clears bits 9 to 12, which the older revision does not use and keeps set.
  fFlags = is128 ? Integer(0xFFFFF0C0) : Integer(0xFFFFFFC0);
  for (int i = 0; i < 8; ++i)
    if (fPermissions.Contains(static_cast<TPdfEncryptionPermission>(i)))
      fFlags |= Integer(1u << (kPermissionBits[i] - 1));
  aDoc->RaiseFileFormat(pdf14);
  uint8_t pu[32], po[32];
  PadPassword(fUserPassword, pu);
  PadPassword(fOwnerPassword, po);

  // The owner value: the padded user password under a key from the owner password.
  uint8_t d[16];
  Md5().Add(po, 32).Digest(d);
  // Revision 3 hashes the digest fifty more times.
  if (is128)
    for (int i = 0; i < 50; ++i) Md5().Add(d, 16).Digest(d);
  uint8_t k[16];
  std::memcpy(k, d, keyLen);
  Rc4(k, keyLen, pu, fOwnerPass, 32);
  if (is128)
    for (int i = 1; i <= 19; ++i) {
      uint8_t ki[16];
      // Each round uses the key with every byte XORed with the round number, and the output of one
      // round is the input of the next.
      for (size_t j = 0; j < keyLen; ++j) ki[j] = uint8_t(k[j] ^ i);
      Rc4(ki, keyLen, fOwnerPass, fOwnerPass, 32);
    }

  // The file key.
  uint8_t p[4] = {uint8_t(fFlags), uint8_t(fFlags >> 8), uint8_t(fFlags >> 16), uint8_t(uint32_t(fFlags) >> 24)};
  Md5().Add(pu, 32).Add(fOwnerPass, 32).Add(p, 4).Add(aDoc->FileID(), 16).Digest(d);
  if (is128)
    for (int i = 0; i < 50; ++i) Md5().Add(d, 16).Digest(d);
  fInternalKey.assign(d, d + keyLen);

  // The user value.
  if (!is128) {
    Rc4(fInternalKey.data(), keyLen, kPadding, fUserPass, 32);
  } else {
    Md5().Add(kPadding, 32).Add(aDoc->FileID(), 16).Digest(d);
    // Starts at 0, where the XOR changes nothing, so this loop covers the plain pass and the 19
    // altered ones that the owner value does separately.
    for (int i = 0; i <= 19; ++i) {
      uint8_t ki[16];
      for (size_t j = 0; j < keyLen; ++j) ki[j] = uint8_t(fInternalKey[j] ^ i);
      Rc4(ki, keyLen, d, d, 16);
    }
    std::memcpy(fUserPass, d, 16);
    // Readers compare the first 16 bytes for this revision. The rest is filled so that the entry
    // has its 32 bytes.
    std::memcpy(fUserPass + 16, d, 16);
  }

  // An existing encryption dictionary is used again rather than adding a second one.
  TPdfDictionary *e = aDoc->EncryptionObject();
  if (!e) {
    e = aDoc->Trailer()->Attributes()->AddItem("Encrypt", std::make_unique<TPdfDictionary>(aDoc->Xref()));
    aDoc->SetEncryptionObject(e);
  }
  e->AddItem("Filter", "Standard");
  e->AddItem("V", is128 ? 2 : 1);
  e->AddItem("R", is128 ? 3 : 2);
  e->AddItem("Length", is128 ? 128 : 40);
  e->AddItem("P", fFlags);
  e->AddItem("O", std::make_unique<TPdfClearText>(fOwnerPass, 32));
  e->AddItem("U", std::make_unique<TPdfClearText>(fUserPass, 32));
}

void TPdfEncryptionRC4MD5::EncodeBuffer(const void *BufIn, void *BufOut, size_t Count) {
  if (!fDoc || Count == 0) {
    if (BufIn != BufOut && Count) std::memmove(BufOut, BufIn, Count);
    return;
  }
  Integer num = fDoc->CurrentObjectNumber(), gen = fDoc->CurrentGenerationNumber();
  // The object key is kept until the object or generation number changes, because one object may
  // hold many strings.
  if (!fHaveKey || num != fLastObjectNumber || gen != fLastGenerationNumber) {
    uint8_t extra[5] = {uint8_t(num), uint8_t(num >> 8), uint8_t(num >> 16), uint8_t(gen), uint8_t(gen >> 8)};
    uint8_t d[16];
    Md5().Add(fInternalKey.data(), fInternalKey.size()).Add(extra, 5).Digest(d);
    // The key is the file key length plus 5 bytes, at most 16: 5 plus 5 gives 10, and 16 plus 5 is
    // cut to 16.
    fLastRC4KeyLen = fLevel == elRC4_128 ? 16 : 10;
    std::memcpy(fLastRC4Key, d, fLastRC4KeyLen);
    fLastObjectNumber = num;
    fLastGenerationNumber = gen;
    fHaveKey = true;
  }
  // Every string and stream starts the cipher afresh.
  Rc4(fLastRC4Key, fLastRC4KeyLen, static_cast<const uint8_t *>(BufIn), static_cast<uint8_t *>(BufOut), Count);
}

}  // namespace kdn
