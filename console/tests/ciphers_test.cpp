/*
 * Checks the MD5, DES and hexadecimal helpers against fixed results, which pin the exact output
 * other programs may have to match, and then against each other: piecewise against whole hashing,
 * and decryption against encryption.
 */
#include <gtest/gtest.h>

#include "DES.h"
#include "MD5.h"
#include "base/Error.h"

TEST(MD5, KnownDigests) {
  struct Case {
    std::string input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Encrypt(c.input), c.digest) << c.input.size();
}

TEST(MD5, WideTextIsHashedInTheAnsiCodePage) {
  // The expected digest belongs to the bytes of one particular ANSI code page, so the result
  // depends on the system's setting.
  EXPECT_EQ(MD5Encrypt(std::wstring_view(L"中文")), "bcce109775e8e1972e9f5fcda3e12895");
}

TEST(MD5, UpdateInPiecesEqualsOneUpdate) {
  const std::string text(200, 'x');
  MD5Context ctx;
  MD5Init(ctx);
  // Pieces of 37 bytes do not line up with MD5's 64-byte blocks: five full pieces make 185, and
  // the last one has 15.
  for (size_t at = 0; at < text.size(); at += 37) MD5Update(ctx, text.data() + at, std::min<size_t>(37, text.size() - at));
  MD5Digest digest;
  MD5Final(ctx, digest);
  EXPECT_EQ(ViewMD5(digest), MD5Encrypt(text));
}

TEST(DES, StandardVectorsAndPadding) {
  struct Case {
    std::string plain, key, hex;
  } cases[] = {
      {HexToStr("0123456789ABCDEF"), HexToStr("133457799BBCDFF1"), "85E813540F0AB405"},
      {"admin123", "Rw3Kq9Tz", "304E277B6F189C30"},
      {"password1", "Rw3Kq9Tz", "69AEB8434A02D12761DEC62B171A99B4"},  // 9 bytes: two blocks
      {HexToStr("d6d0cec4c3dcc2eb"), "abcde", "FE59DB456C2A2968"},      // short key: NUL-padded
  };
  for (const auto& c : cases) {
    // Each 8-byte block gives 16 hexadecimal digits, so nine bytes give 32; decrypting must return
    // the text without its padding.
    EXPECT_EQ(DESEncrypt(c.plain, c.key), c.hex);
    EXPECT_EQ(DESDecrypt(c.hex, c.key), c.plain);
  }
}

TEST(DES, OnlyTheFirstEightKeyBytesCount) {
  EXPECT_EQ(DESEncrypt("secret", "Rw3Kq9TzEXTRA"), DESEncrypt("secret", "Rw3Kq9Tz"));
  EXPECT_EQ(DESEncrypt("secret", "abcde"), DESEncrypt("secret", std::string("abcde\0\0\0", 8)));
}

TEST(DES, EdgeCases) {
  EXPECT_EQ(EncryStr("", "k"), "");
  // Text that ends in NUL is refused, not encrypted.
  EXPECT_THROW(EncryStr(std::string("ab\0", 3), "k"), base::Error);
  // A trailing partial block is ignored when decrypting.
  const std::string cipher = EncryStr("12345678", "k");
  EXPECT_EQ(DecryStr(cipher + "xyz", "k"), "12345678");
}

TEST(Hex, RoundTripAndErrors) {
  EXPECT_EQ(StrToHex("\x0A\xFF"), "0AFF");
  EXPECT_EQ(HexToStr("0aff"), "\x0A\xFF");
  // The second argument counts hexadecimal digits, so 2 yields one byte.
  EXPECT_EQ(HexToStr("0aff", 2), "\x0A");
  // An odd number of digits and a non-hexadecimal character both raise an error.
  EXPECT_THROW(HexToStr("abc"), base::Error);
  EXPECT_THROW(HexToStr("zz"), base::Error);
}
