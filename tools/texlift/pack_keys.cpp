// Catalogue keys against the key texts the module looks up: 1 to 8 lower-case hexadecimal
// digits, no leading zeros, no prefix.
#include <string>
#include <vector>

#include "pack_checks.h"

namespace tool {
namespace {

// Counted after leading zeros are gone; eight hexadecimal digits are 32 bits.
constexpr std::size_t kKeyTextDigits = 8;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

// Takes the token apart fault by fault and returns the fault texts with the key that was meant, or
// an empty key when none can be made out. The order counts: a byte-order mark would hide a 0x
// prefix, the tail from the equals sign on must go before the digits are tested, and zeros are
// stripped before the length is judged. "0x00AB=wall" gives four faults and the key ab.
KeyVerdict judgeKey(const std::string& token) {
  std::vector<std::string> faults;
  std::string meant = token;
  if (meant.rfind(kByteOrderMark, 0) == 0) {
    faults.push_back("a UTF-8 byte-order mark in front");
    // sizeof counts the closing zero as well, so one less is the mark's three bytes.
    meant.erase(0, sizeof kByteOrderMark - 1);
  }
  if (const std::size_t equals = meant.find('='); equals != std::string::npos) {
    faults.push_back("no blank before the equals sign");
    meant.resize(equals);
  }
  if (meant.size() >= 2 && meant[0] == '0' && (meant[1] == 'x' || meant[1] == 'X')) {
    faults.push_back("a 0x prefix");
    meant.erase(0, 2);
  }
  bool hex = !meant.empty();
  for (const char c : meant) hex = hex && isHex(c);
  if (!hex) {
    faults.push_back(meant.empty() ? "no key in front of the equals sign" : "not hexadecimal");
    return {joined(faults), ""};
  }
  bool upper = false;
  for (char& c : meant) {
    if (c >= 'A' && c <= 'F') {
      upper = true;
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (upper) faults.push_back("upper case");
  const std::size_t digits = meant.find_first_not_of('0');
  if (meant.size() > 1 && digits != 0) {
    faults.push_back("leading zeros");
    // "000" holds no other digit, so two characters go and a single 0 stays; "00ab" becomes ab.
    meant.erase(0, digits == std::string::npos ? meant.size() - 1 : digits);
  }
  if (meant.size() > kKeyTextDigits) {
    faults.push_back("longer than 8 digits");
    meant.clear();
  }
  if (faults.empty()) return {};
  return {joined(faults), meant};
}

}  // namespace tool
