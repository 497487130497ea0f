// File names as the module passes them to Windows: byte for byte, behind "textures\".
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "pack_checks.h"

namespace tool {
namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where it has no character. From 0xA0 up its bytes are
// the code points themselves.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, which is enough here: the table's codes and the bytes from 0xA0 up
// stay below 0x10000. 0xE4 becomes C3 A4 and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// escaped takes a zero-terminated text, so the byte gets a terminator of its own.
std::string visibleByte(unsigned char byte) {
  const char text[2] = {static_cast<char>(byte), '\0'};
  return escaped(text);
}

std::string asWindows1252(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // 0 marks both plain ASCII and the bytes without a character, such as 0x81; these go out
    // through visibleByte instead of as UTF-8.
    const char32_t code = byte < 0x80 ? 0 : byte < 0xA0 ? kWindows1252[byte - 0x80] : byte;
    if (code == 0) out += visibleByte(byte);
    else appendUtf8(out, code);
  }
  return out;
}

// The name read as UTF-8, or empty when it is not UTF-8.
std::string asUtf8(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // The lead byte's top bits give the length: 110 for two bytes, 1110 for three, 11110 for four.
    // A stray continuation byte such as 0x80 fits none of them and gives 0, which rejects the
    // whole name.
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3
                                                : (byte >> 3) == 30 ? 4 : 0;
    // Tested before the inner loop, so that a character cut short by the end of the name is not
    // read past it.
    if (length == 0 || i + length > name.size()) return "";
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(name[i + k]) >> 6) != 2) return "";
    }
    if (length == 1) out += visibleByte(byte);
    else out.append(name, i, length);
    i += length;
  }
  return out;
}

// True when the name climbs above the folder it is inside.
bool leavesFolder(const std::string& name) {
  if (name.find(':') != std::string::npos) return true;  // a drive: c:\pack\wall.bmp
  // Counts the folders between the start and the current part. In a\..\..\b it runs 1, 0, -1 and
  // the name leaves the folder, while a\..\b never drops below 0.
  int depth = 0;
  std::size_t start = 0;
  // The bound takes in the size itself: a name that ends in a separator has an empty last part
  // there, and the step past it ends the loop.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part == "..") --depth;
    else if (!part.empty() && part != ".") ++depth;
    // Tested after each part, because a later part going down again would hide the climb in ..\a.
    if (depth < 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string readableName(const std::string& name) {
  const std::string utf8 = asUtf8(name);
  // An empty reading means the bytes are not UTF-8, except for an empty name, which stays empty.
  return utf8.empty() && !name.empty() ? asWindows1252(name) : utf8;
}

std::vector<Finding> nameFindings(const std::string& name) {
  std::vector<Finding> findings;
  // Made only for a finding: check says nothing of most of a large pack's names.
  const auto shownName = [&name] { return "file name '" + escaped(name.c_str()) + "'"; };
  std::vector<std::string> faults;
  if (!name.empty() && name.front() == '\t') faults.push_back("begins with a tab");
  if (!name.empty()) {
    const char last = name.back();
    if (last == ' ') faults.push_back("ends with a blank, which Windows drops when it opens the file");
    if (last == '\t') faults.push_back("ends with a tab");
    if (last == '\r') faults.push_back("ends with CR (a lone CR line end)");
  }
  if (const std::size_t cr = name.find('\r'); cr != std::string::npos && cr + 1 < name.size()) {
    faults.push_back("holds a CR, which the module does not take for a line end");
  }
  if (!faults.empty()) {
    std::string text;
    for (const std::string& fault : faults) text += (text.empty() ? "" : ", ") + fault;
    findings.push_back({Severity::warning, shownName() + " " + text + "; the module keeps it as it stands"});
  }
  if (leavesFolder(name)) {
    findings.push_back({Severity::warning,
                        shownName() + " leads out of the pack's folder: the game finds that file only "
                                "where it happens to be, and a copy of the pack leaves it behind"});
  }
  std::string bytes;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x80) continue;
    char hex[4];
    std::snprintf(hex, sizeof hex, "%s%02x", bytes.empty() ? "" : " ", static_cast<unsigned char>(c));
    bytes += hex;
  }
  if (!bytes.empty()) {
    std::string readings = "in Windows-1252 '" + asWindows1252(name) + "'";
    if (const std::string utf8 = asUtf8(name); !utf8.empty()) readings += ", in UTF-8 '" + utf8 + "'";
    findings.push_back({Severity::warning,
                        shownName() + " is not ASCII: the module asks Windows for the bytes " + bytes +
                            " as they stand, and the name they spell depends on the game's code "
                            "page (" + readings + "); an ASCII name works everywhere"});
  }
  return findings;
}

}  // namespace tool
