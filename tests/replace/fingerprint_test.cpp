#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "replace/fingerprint.h"
#include "replace/texture_constants.h"

namespace {

std::string keyText(std::uint32_t fingerprint) {
  char text[kKeyTextSize];
  writeKeyText(fingerprint, text);
  return std::string(text, sizeof text);
}

std::string padded(const std::string& text) {
  return text + std::string(kKeyTextSize - text.size(), '\0');
}

std::vector<unsigned char> repeated(std::initializer_list<unsigned char> pattern,
                                    std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = pattern.begin()[i % pattern.size()];
  return bytes;
}

struct WorkedExample {
  const char* input;
  std::vector<unsigned char> bytes;
  std::int32_t byteCount;
  const char* key;
};

TEST(TextureFingerprint, GivesTheKeysOfTheWorkedExamples) {
  const std::string letters = "abcdefghijkl";
  const std::vector<unsigned char> abc(letters.begin(), letters.end());
  const WorkedExample examples[] = {
      {"abcdefgh", abc, 8, "4b7c8b91"},
      {"abcdefghij: the last two ignored", abc, 10, "4b7c8b91"},
      {"abcdefghijkl", abc, 12, "378fcca1"},
      {"eight 0xFF", repeated({0xFF}, 8), 8, "ffff7ffd"},
      {"four 0xFF, four zero", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 8, "ffff7ffe"},
      {"kTextureBytes zero", repeated({0}, kTextureBytes), kTextureBytes, "0"},
      {"kTextureBytes 0xFF", repeated({0xFF}, kTextureBytes), kTextureBytes, "e4672f75"},
      {"pixels 0x7FFF", repeated({0xFF, 0x7F}, kTextureBytes), kTextureBytes, "cc004021"},
  };
  for (const WorkedExample& example : examples) {
    SCOPED_TRACE(example.input);
    EXPECT_EQ(keyText(textureFingerprint(example.bytes.data(), example.byteCount)),
              padded(example.key));
  }
}

TEST(TextureFingerprint, NullAddressGivesZeroAndReadsNothing) {
  for (std::int32_t count : {0, 4, 8, kTextureBytes, -4}) {
    EXPECT_EQ(textureFingerprint(nullptr, count), 0u) << count;
  }
}

TEST(TextureFingerprint, CountsBelowTwoWordsGiveWordZero) {
  const unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE};
  for (std::int32_t count : {-100, -1, 0, 1, 3, 4, 5, 7}) {
    EXPECT_EQ(textureFingerprint(bytes, count), 0x12345678u) << count;
  }
}

TEST(TextureFingerprint, RemainderBytesAreNeverRead) {
  // The bytes behind the last whole word differ; the fingerprint must not.
  std::vector<unsigned char> a = repeated({1, 2, 3, 4, 5, 6, 7}, 64);
  std::vector<unsigned char> b = a;
  for (std::size_t i = 60; i < 64; ++i) b[i] ^= 0xFF;
  for (std::int32_t count : {61, 62, 63}) {
    EXPECT_EQ(textureFingerprint(a.data(), count), textureFingerprint(a.data(), 60)) << count;
    EXPECT_EQ(textureFingerprint(b.data(), count), textureFingerprint(a.data(), count)) << count;
  }
}

// The rule as plain code, step by step: the reference for the assembly of the Windows build.
std::uint32_t referenceFingerprint(const unsigned char* bytes, std::int32_t byteCount) {
  const auto word = [&](std::int32_t i) {
    const unsigned char* at = bytes + 4 * static_cast<std::size_t>(i);
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
  };
  std::uint32_t h = word(0);
  for (std::int32_t i = 1; i < byteCount / 4; ++i) h = ((word(i) + (h >> 29)) + (h >> 17)) ^ (h << 3);
  return h;
}

std::vector<unsigned char> randomBytes(std::mt19937& random, std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; i += 4) {
    const auto word = static_cast<std::uint32_t>(random());
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(4, size - i));
  }
  return bytes;
}

TEST(TextureFingerprint, GivesThePlainLoopsKeyForEveryCount) {
  std::mt19937 random(20261223);
  std::vector<std::int32_t> counts = {INT_MIN, INT_MIN + 3, -9, kTextureBytes - 12, kTextureBytes - 5,
                                      kTextureBytes - 1, kTextureBytes, kTextureBytes + 4};
  // Every remainder of every loop the fingerprint may take its words in.
  for (std::int32_t count = -4; count <= 140; ++count) counts.push_back(count);
  for (std::int32_t count : counts) {
    // Exactly as many bytes as the count asks for, so that the sanitizers see any read past.
    const auto bytes = randomBytes(random, static_cast<std::size_t>(std::max(count, 4)));
    EXPECT_EQ(textureFingerprint(bytes.data(), count), referenceFingerprint(bytes.data(), count))
        << "byteCount " << count;
  }
}

TEST(TextureFingerprint, GivesThePlainLoopsKeyForRandomSurfaces) {
  std::mt19937 random(7);
  for (int surface = 0; surface < 4; ++surface) {
    auto bytes = randomBytes(random, kTextureBytes);
    // Runs of one value too, as a game's flat colours give them.
    if (surface % 2 == 1) std::fill(bytes.begin() + 4096, bytes.begin() + 600000, bytes[4096]);
    EXPECT_EQ(textureFingerprint(bytes.data(), kTextureBytes),
              referenceFingerprint(bytes.data(), kTextureBytes))
        << "surface " << surface;
  }
}

// Two pages, the second unreadable: a read past the bytes below it faults.
class PageBeforeAGap {
 public:
  PageBeforeAGap() {
#ifdef _WIN32
    page_ = 4096;
    base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT,
                                                     PAGE_READWRITE));
    DWORD previous;
    VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &previous);
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = memory == MAP_FAILED ? nullptr : static_cast<unsigned char*>(memory);
    if (base_ != nullptr) mprotect(base_ + page_, page_, PROT_NONE);
#endif
  }
  ~PageBeforeAGap() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_ != nullptr) munmap(base_, 2 * page_);
#endif
  }
  PageBeforeAGap(const PageBeforeAGap&) = delete;
  PageBeforeAGap& operator=(const PageBeforeAGap&) = delete;

  unsigned char* gap() const { return base_ == nullptr ? nullptr : base_ + page_; }
  std::size_t page() const { return page_; }

 private:
  unsigned char* base_ = nullptr;
  std::size_t page_ = 0;
};

TEST(TextureFingerprint, ReadsNothingPastTheLastWholeWord) {
  const PageBeforeAGap memory;
  ASSERT_NE(memory.gap(), nullptr);
  std::mt19937 random(11);
  for (std::int32_t count = 0; count <= 200; ++count) {
    // The last whole word (word 0 at least) ends at the gap; a remainder would lie in it.
    const std::size_t read = 4 * static_cast<std::size_t>(std::max(count / 4, 1));
    unsigned char* bytes = memory.gap() - read;
    for (std::size_t i = 0; i < read; ++i) bytes[i] = static_cast<unsigned char>(random());
    EXPECT_EQ(textureFingerprint(bytes, count), referenceFingerprint(bytes, count)) << count;
  }
}

TEST(KeyText, IsLowerCaseHexadecimalWithoutLeadingZeros) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0"},          {0x9, "9"},         {0xA, "a"},        {0x10, "10"},
      {0x0ABCDEF, "abcdef"}, {0x0FFFFFFF, "fffffff"}, {0x10000000, "10000000"},
      {0xFFFFFFFF, "ffffffff"}, {0x80000001, "80000001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(keyText(value), padded(text)) << text;
}

// The key of the game's picture is the plain fingerprint of a fresh 1024x1024 surface of its
// format that holds the picture in its corner, read flat, whatever the picture's own pitch.
struct PictureCase {
  const char* name;
  int bytesPerPixel;
  int padding;  // bytes beyond each of the picture's rows, which the key never reads
};

TEST(PictureKey, IsTheKeyOfAFreshSurfaceHoldingThePictureInItsCorner) {
  const PictureCase cases[] = {
      {"16-bit, packed rows", 2, 0},
      {"16-bit, rows with a gap", 2, 24},
      {"24-bit", 3, 0},
      {"32-bit", 4, 8},
  };
  for (const PictureCase& c : cases) {
    std::mt19937 random(7);
    const long rowBytes = kSourceSide * c.bytesPerPixel;
    const long pitch = rowBytes + c.padding;
    std::vector<unsigned char> picture(static_cast<std::size_t>(pitch) * kSourceSide);
    for (unsigned char& byte : picture) byte = static_cast<unsigned char>(random());
    const long texturePitch = kTextureSide * c.bytesPerPixel;
    std::vector<unsigned char> fresh(static_cast<std::size_t>(texturePitch) * kTextureSide, 0);
    for (int row = 0; row < kSourceSide; ++row) {
      std::memcpy(&fresh[static_cast<std::size_t>(row * texturePitch)],
                  &picture[static_cast<std::size_t>(row * pitch)], static_cast<std::size_t>(rowBytes));
    }
    EXPECT_EQ(pictureKey(picture.data(), static_cast<std::int32_t>(pitch), kSourceSide, c.bytesPerPixel),
              textureFingerprint(fresh.data(), kTextureBytes))
        << c.name;
  }
}

// One pass gives the surface's fingerprint and whether all beyond its corner is zero; a
// single word anywhere beyond it, even in the last row, is seen.
TEST(TextureScan, TellsTheFingerprintAndWhetherAllBeyondTheCornerIsZero) {
  std::vector<unsigned char> surface(kTextureBytes, 0);
  std::mt19937 random(5);
  for (int row = 0; row < kSourceSide; ++row) {
    for (int x = 0; x < kSourceSide * 2; ++x) {
      surface[static_cast<std::size_t>(row) * kTexturePitch + x] = static_cast<unsigned char>(random());
    }
  }
  TextureScan scan = scanTexture(surface.data());
  EXPECT_EQ(scan.all, textureFingerprint(surface.data(), kTextureBytes));
  EXPECT_TRUE(scan.outsideIsZero);
  for (const std::size_t at : {std::size_t{kSourceSide * 2}, std::size_t{kTexturePitch * kSourceSide},
                               std::size_t{kTextureBytes - 1}}) {
    std::vector<unsigned char> drawn = surface;
    drawn[at] = 1;
    scan = scanTexture(drawn.data());
    EXPECT_EQ(scan.all, textureFingerprint(drawn.data(), kTextureBytes)) << at;
    EXPECT_FALSE(scan.outsideIsZero) << "a byte at " << at;
  }
}

}  // namespace
