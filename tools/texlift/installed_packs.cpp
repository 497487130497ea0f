#include "installed_packs.h"

#include <sstream>

#include "command.h"
#include "paths.h"

namespace tool {
namespace {

constexpr const char* kFirstLine = "texlift-packs 1";

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(unescaped(line.substr(start, tab - start)));
  }
  fields.push_back(unescaped(line.substr(start)));
  return fields;
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool number(const std::string& text, int base, std::uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : base;
    if (digit >= base) return false;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  return true;
}

}  // namespace

const InstalledPack* InstalledPacks::find(const std::string& name) const {
  for (const InstalledPack& pack : packs) {
    if (lowerCase(pack.name) == lowerCase(name)) return &pack;
  }
  return nullptr;
}

bool InstalledPacks::madeHere(const std::string& name) const {
  for (const std::string& what : made) {
    if (what == name) return true;
  }
  return false;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    std::uint64_t byte = 0;
    if (next == 't') out += '\t';
    else if (next == 'r') out += '\r';
    else if (next == 'n') out += '\n';
    else if (next == 'x' && i + 2 <= text.size() && number(text.substr(i + 1, 2), 16, byte)) {
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

bool readInstalledPacks(const std::string& textures, InstalledPacks& packs, std::string& reason) {
  packs = {};
  const std::string path = joined(textures, kRecordName);
  if (kindOf(path) == platform::FileKind::missing) return true;
  std::vector<unsigned char> bytes;
  if (!readFile(path, bytes, reason, 16u << 20)) {
    reason = path + " " + reason;
    return false;
  }
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::string line;
  unsigned number_ = 0;
  const auto broken = [&](const char* why) {
    reason = path + ":" + std::to_string(number_) + ": " + why +
             "; texlift install writes this file, and nothing else should";
    return false;
  };
  while (std::getline(lines, line)) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number_ == 1) {
      if (line != kFirstLine) return broken("not a record of texlift install");
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    const std::vector<std::string> fields = fieldsOf(line);
    const std::string& kind = fields[0];
    if (kind == "made" && fields.size() == 2) {
      packs.made.push_back(fields[1]);
    } else if (kind == "pack" && fields.size() == 3) {
      packs.packs.push_back({fields[1], fields[2], {}, {}});
    } else if (kind == "file" && fields.size() == 4 && !packs.packs.empty()) {
      std::uint64_t size = 0, crc = 0;
      if (!number(fields[2], 10, size) || !number(fields[3], 16, crc) || crc > 0xFFFFFFFFu) {
        return broken("a file's size or CRC is no number");
      }
      packs.packs.back().files.push_back({fields[1], size, static_cast<std::uint32_t>(crc)});
    } else if (kind == "folder" && fields.size() == 2 && !packs.packs.empty()) {
      packs.packs.back().folders.push_back(fields[1]);
    } else {
      return broken("a line of no known kind");
    }
  }
  if (number_ == 0) return broken("empty");
  return true;
}

std::string recordText(const InstalledPacks& packs) {
  std::string text = std::string(kFirstLine) +
                     "\r\n; texlift install's record of the packs it put here: texlift list shows "
                     "them, texlift uninstall NAME takes one out.\r\n";
  const auto line = [&](std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& field : fields) {
      text += (first ? "" : "\t") + (first ? field : escaped(field.c_str()));
      first = false;
    }
    text += "\r\n";
  };
  for (const std::string& made : packs.made) line({"made", made});
  for (const InstalledPack& pack : packs.packs) {
    line({"pack", pack.name, pack.source});
    for (const std::string& folder : pack.folders) line({"folder", folder});
    for (const InstalledFile& file : pack.files) {
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", file.crc);
      line({"file", file.path, std::to_string(file.size), crc});
    }
  }
  return text;
}

}  // namespace tool
