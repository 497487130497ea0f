#include "floors.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 32 adds a block, each waiting for the one before; the loop's own count runs beside them.
std::uint32_t dependentAdds(std::uint32_t x, std::int32_t blocks) {
  asm volatile(
      "1:\n\t"
      ".rept 32\n\t"
      "add $1, %[x]\n\t"
      ".endr\n\t"
      "dec %[n]\n\t"
      "jnz 1b"
      : [x] "+r"(x), [n] "+r"(blocks)
      :
      : "cc");
  return x;
}

constexpr int kSide = 256;
constexpr int kPitch = 2048;
// A row's bytes as the compiler cannot know them, so that a copy of them is the C runtime's.
volatile std::size_t copyBytes = kPitch;

// One source row of 256 pixels, each twice, twice: the first of its four destination rows.
void widenRow(const unsigned char* source, unsigned char* destination) {
#if defined(__SSE2__)
  for (int x = 0; x < kSide * 2; x += 16) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i low = _mm_unpacklo_epi16(eight, eight);
    const __m128i high = _mm_unpackhi_epi16(eight, eight);
    auto* out = reinterpret_cast<__m128i*>(destination + 4 * x);
    _mm_storeu_si128(out, _mm_unpacklo_epi32(low, low));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(low, low));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(high, high));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(high, high));
  }
#else
  for (int x = 0; x < kSide * 2; x += 4) {
    std::uint32_t two;
    std::memcpy(&two, source + x, sizeof two);
    const std::uint32_t left = (two & 0xFFFFu) | (two << 16);
    const std::uint32_t right = (two >> 16) | (two & 0xFFFF0000u);
    std::memcpy(destination + 4 * x, &left, sizeof left);
    std::memcpy(destination + 4 * x + 4, &left, sizeof left);
    std::memcpy(destination + 4 * x + 8, &right, sizeof right);
    std::memcpy(destination + 4 * x + 12, &right, sizeof right);
  }
#endif
}

// Two sets of channels, every other one, each with room above its channels for a sum of
// four; the rounding, 2 at the lowest bit of each channel of a set.
constexpr std::uint32_t halvesOf(std::uint32_t set) {
  std::uint32_t halves = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if ((set >> bit & 1) != 0 && (bit == 0 || (set >> (bit - 1) & 1) == 0)) halves |= 2u << bit;
  }
  return halves;
}

std::uint32_t load32(const unsigned char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

template <std::uint32_t Even, std::uint32_t Odd>
void halve16(const unsigned char* above, long abovePitch, unsigned char* level, long levelPitch,
             int side) {
  constexpr std::uint32_t kEvenHalf = halvesOf(Even);
  constexpr std::uint32_t kOddHalf = halvesOf(Odd);
  for (int y = 0; y < side; ++y) {
    const unsigned char* top = above + 2 * y * abovePitch;
    const unsigned char* bottom = top + abovePitch;
    unsigned char* out = level + y * levelPitch;
    for (int x = 0; x < side; ++x) {
      const std::uint32_t t = load32(top + 4 * x), b = load32(bottom + 4 * x);
      const std::uint32_t th = t >> 16, bh = b >> 16;
      const std::uint32_t even = (t & Even) + (th & Even) + (b & Even) + (bh & Even) + kEvenHalf;
      const std::uint32_t odd = (t & Odd) + (th & Odd) + (b & Odd) + (bh & Odd) + kOddHalf;
      const auto pixel = static_cast<std::uint16_t>(((even >> 2) & Even) | ((odd >> 2) & Odd));
      std::memcpy(out + 2 * x, &pixel, 2);
    }
  }
}

void halve8888(const unsigned char* above, long abovePitch, unsigned char* level, long levelPitch,
               int side) {
  constexpr std::uint32_t kSet = 0x00FF00FF;
  constexpr std::uint32_t kHalf = 0x00020002;
  for (int y = 0; y < side; ++y) {
    const unsigned char* top = above + 2 * y * abovePitch;
    const unsigned char* bottom = top + abovePitch;
    unsigned char* out = level + y * levelPitch;
    for (int x = 0; x < side; ++x) {
      const std::uint32_t a = load32(top + 8 * x), b = load32(top + 8 * x + 4);
      const std::uint32_t c = load32(bottom + 8 * x), d = load32(bottom + 8 * x + 4);
      const std::uint32_t even = (a & kSet) + (b & kSet) + (c & kSet) + (d & kSet) + kHalf;
      const std::uint32_t odd =
          (a >> 8 & kSet) + (b >> 8 & kSet) + (c >> 8 & kSet) + (d >> 8 & kSet) + kHalf;
      const std::uint32_t pixel = ((even >> 2) & kSet) | (((odd >> 2) & kSet) << 8);
      std::memcpy(out + 4 * x, &pixel, 4);
    }
  }
}

}  // namespace

void halveFloor(FloorFormat format, const void* above, long abovePitch, void* level,
                long levelPitch, int side) {
  const auto* from = static_cast<const unsigned char*>(above);
  auto* to = static_cast<unsigned char*>(level);
  switch (format) {
    case FloorFormat::rgb565:
      return halve16<0xF81F, 0x07E0>(from, abovePitch, to, levelPitch, side);
    case FloorFormat::argb1555:
      return halve16<0x7C1F, 0x83E0>(from, abovePitch, to, levelPitch, side);
    case FloorFormat::argb8888: return halve8888(from, abovePitch, to, levelPitch, side);
  }
}

double secondsPerCycle() {
  using Clock = std::chrono::steady_clock;
  constexpr std::int32_t kBlocks = 1 << 15;  // a million adds, about 0.3 ms
  double best = 1e9;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    dependentAdds(static_cast<std::uint32_t>(run), kBlocks);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best / (32.0 * kBlocks);
}

std::uint32_t registerChain(std::uint32_t h, std::uint32_t w, std::int32_t steps) {
  if (steps <= 0 || steps % 4 != 0) return h;
  // Each step: h >> 29 plus the word plus h >> 17, XOR h << 3. The path from one h to the
  // next is a shift, two adds and the XOR; the other two shifts run beside it.
  std::uint32_t a, b;
  asm volatile(
      "1:\n\t"
      ".rept 4\n\t"
      "mov %[h], %[a]\n\t"
      "mov %[h], %[b]\n\t"
      "shr $29, %[a]\n\t"
      "shr $17, %[b]\n\t"
      "add %[w], %[a]\n\t"
      "shl $3, %[h]\n\t"
      "add %[b], %[a]\n\t"
      "xor %[a], %[h]\n\t"
      ".endr\n\t"
      "sub $4, %[n]\n\t"
      "jnz 1b"
      : [h] "+r"(h), [n] "+r"(steps), [a] "=&r"(a), [b] "=&r"(b)
      : [w] "r"(w)
      : "cc");
  return h;
}

std::uint32_t zeroChain(std::uint32_t h, std::int32_t steps) {
  if (steps <= 0 || steps % 4 != 0) return h;
  // A word of zero adds nothing: the path from one h to the next is a shift, one add and
  // the XOR.
  std::uint32_t a, b;
  asm volatile(
      "1:\n\t"
      ".rept 4\n\t"
      "mov %[h], %[a]\n\t"
      "mov %[h], %[b]\n\t"
      "shr $29, %[a]\n\t"
      "shr $17, %[b]\n\t"
      "shl $3, %[h]\n\t"
      "add %[b], %[a]\n\t"
      "xor %[a], %[h]\n\t"
      ".endr\n\t"
      "sub $4, %[n]\n\t"
      "jnz 1b"
      : [h] "+r"(h), [n] "+r"(steps), [a] "=&r"(a), [b] "=&r"(b)
      :
      : "cc");
  return h;
}

std::uint32_t memoryChain(const void* words, std::int32_t steps) {
  if (steps <= 0 || steps % 4 != 0) return 0;
  const auto* word = static_cast<const std::uint32_t*>(words);
  const std::uint32_t* const end = word + steps;
  std::uint32_t h = 0;
  std::uint32_t a, b;
  asm volatile(
      "1:\n\t"
      ".irp at, 0, 4, 8, 12\n\t"
      "mov %[h], %[a]\n\t"
      "mov %[h], %[b]\n\t"
      "shr $29, %[a]\n\t"
      "shr $17, %[b]\n\t"
      "add \\at(%[word]), %[a]\n\t"
      "shl $3, %[h]\n\t"
      "add %[b], %[a]\n\t"
      "xor %[a], %[h]\n\t"
      ".endr\n\t"
      "add $16, %[word]\n\t"
      "cmp %[end], %[word]\n\t"
      "jne 1b"
      : [h] "+r"(h), [word] "+r"(word), [a] "=&r"(a), [b] "=&r"(b)
      : [end] "r"(end)
      : "cc", "memory");
  return h;
}

std::size_t readFloor(const char* path, std::uint32_t at, void* destination, std::size_t bytes) {
#if defined(_WIN32)
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD read = 0;
  if (SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN) == at) {
    ReadFile(file, destination, static_cast<DWORD>(bytes), &read, nullptr);
  }
  CloseHandle(file);
  return read;
#else
  const int file = open(path, O_RDONLY);
  if (file < 0) return 0;
  const ssize_t read = pread(file, destination, bytes, at);
  close(file);
  return read < 0 ? 0 : static_cast<std::size_t>(read);
#endif
}

void* freshMemory(std::size_t bytes) {
#if defined(_WIN32)
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
#endif
}

void releaseFresh(void* memory, std::size_t bytes) {
  if (memory == nullptr) return;
#if defined(_WIN32)
  (void)bytes;
  VirtualFree(memory, 0, MEM_RELEASE);
#else
  munmap(memory, bytes);
#endif
}

void enlargeFloor(void* pixels) {
  auto* surface = static_cast<unsigned char*>(pixels);
  // Bottom up, in place: a row's four destinations lie at or below it, where only rows
  // already used lie.
  for (int row = kSide - 1; row >= 0; --row) {
    unsigned char source[kSide * 2];
    std::memcpy(source, surface + row * kPitch, sizeof source);
    unsigned char* first = surface + 4 * row * kPitch;
    widenRow(source, first);
    for (int copy = 1; copy < 4; ++copy) std::memcpy(first + copy * kPitch, first, kPitch);
  }
}

void enlargeFloor(const void* picture, long pitch, void* texture) {
  const auto* from = static_cast<const unsigned char*>(picture);
  auto* surface = static_cast<unsigned char*>(texture);
  // Top down, at rising addresses, which the hardware's prefetch follows. The three copies
  // of each row go to the C runtime's memcpy: with the texture out of the cache, as in a game
  // of many textures, a quarter faster than the compiler's inline copy (under Wine), and
  // within a tenth of it when the texture is in the cache.
  const std::size_t rowBytes = copyBytes;
  for (int row = 0; row < kSide; ++row) {
    unsigned char* first = surface + 4 * row * kPitch;
    widenRow(from + row * pitch, first);
    for (int copy = 1; copy < 4; ++copy) std::memcpy(first + copy * kPitch, first, rowBytes);
  }
}

std::size_t countLineEnds(const char* bytes, std::size_t size) {
  // A machine word at a time, each byte's "is LF" bit summed in the word's own bytes, 255
  // words at most before they are added up. Twice as fast as a byte loop in both flavors,
  // and memchr, line by line, slower still.
  using Word = std::uintptr_t;
  constexpr Word kOnes = ~Word{0} / 0xFF;
  constexpr Word kLow7 = kOnes * 0x7F;
  std::size_t lines = 0;
  std::size_t at = 0;
  const std::size_t words = size - size % sizeof(Word);
  while (at < words) {
    Word sums = 0;
    const std::size_t stop = std::min(words, at + 255 * sizeof(Word));
    for (; at < stop; at += sizeof(Word)) {
      Word word;
      std::memcpy(&word, bytes + at, sizeof word);
      word ^= kOnes * '\n';
      sums += ~(((word & kLow7) + kLow7) | word | kLow7) >> 7;  // 1 in each byte that was LF
    }
    for (std::size_t byte = 0; byte < sizeof(Word); ++byte) lines += (sums >> (8 * byte)) & 0xFF;
  }
  for (; at < size; ++at) lines += bytes[at] == '\n';
  return lines;
}

std::uint32_t tableReadFloor(const std::uint32_t* table, std::uint32_t size, std::uint32_t key) {
  return table[(key * 0x9E3779B1u) & (size - 1)];
}
