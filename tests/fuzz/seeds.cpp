// fuzz_seeds DIR: writes the seed inputs too large to keep in the tree into DIR/texture and
// DIR/catalogue. Texture seeds are whole files, so that the fuzzer reaches the end of the
// pixel area and every header test at full size; catalogue seeds run past the reader's
// first blocks, with line ends, long lines and a Ctrl-Z at a block's edge.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "replace/texture_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

void put32(Bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

Bytes goodTexture() {
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header);
  Bytes file(header, header + sizeof header);
  for (std::size_t i = 0; i < kTextureBytes; ++i) file.push_back(static_cast<unsigned char>(i * 31 + (i >> 10)));
  return file;
}

Bytes with32(Bytes file, std::size_t at, std::uint32_t value) {
  put32(file, at, value);
  return file;
}

std::string catalogueText(std::size_t lines, const char* lineEnd) {
  std::string text = "; seed" + std::string(lineEnd);
  for (std::size_t i = 0; i < lines; ++i) {
    if (i % 7 == 0) text += "; comment " + std::to_string(i) + lineEnd;
    text += std::to_string(i % 500) + " = file_" + std::to_string(i) + ".bmp" + lineEnd;
  }
  return text;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `text` cut or padded with comments so that `tail` starts at byte `at`.
std::string placedAt(std::string text, std::size_t at, const std::string& tail) {
  if (text.size() > at) text.resize(at);
  while (text.size() < at) text += text.size() + 1 == at ? "\n" : ";";
  if (!text.empty()) text.back() = '\n';
  return text + tail;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path root = argv[1];
  std::filesystem::create_directories(root / "texture");
  std::filesystem::create_directories(root / "catalogue");

  const Bytes good = goodTexture();
  Bytes longer = good;
  longer.resize(good.size() + 4096, 0x5A);
  Bytes shorter = good;
  shorter.resize(good.size() - 1);
  const std::pair<const char*, Bytes> textures[] = {
      {"whole", good},
      {"bytes_after_the_pixels", longer},
      {"one_byte_short", shorter},
      {"plain_rgb", with32(good, 30, 0)},
      {"bits_24", with32(good, 28, 24)},
      {"width_512", with32(good, 18, 512)},
      {"top_row_first", with32(good, 22, static_cast<std::uint32_t>(-1024))},
  };

  const std::size_t block = kCatalogueBlockBytes;
  const std::string lf = catalogueText(block / 20, "\n");
  const std::string crLf = catalogueText(block / 20, "\r\n");
  const std::string after = "y = y.bmp\nk = again.bmp\n";
  const std::pair<const char*, Bytes> catalogues[] = {
      {"blocks_lf", bytesOf(lf)},
      {"blocks_crlf", bytesOf(crLf)},
      {"cr_lf_across_a_block", bytesOf(placedAt(crLf, block - 1 - 9, "k = a.bmp\r\n" + after))},
      {"long_line_across_a_block",
       bytesOf(placedAt(lf, block - 100, "k = " + std::string(400, 'n') + "\n" + after))},
      {"ctrl_z_after_a_block", bytesOf(placedAt(lf, block + 10, "\x1A" "z = z.bmp\n"))},
  };

  bool written = true;
  for (const auto& [name, bytes] : textures) written &= writeFile(root / "texture" / name, bytes);
  for (const auto& [name, bytes] : catalogues) written &= writeFile(root / "catalogue" / name, bytes);
  return written ? 0 : 1;
}
