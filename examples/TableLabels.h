// The table that table-writer publishes and table-reader follows: short texts under short names.

#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "Pelko/PelkoMap.h"
#include "base/Hash.h"

namespace Guide {

/// A key is plain data, read straight from the table's files. This one is a name of up to eight
/// characters, padded with zeros, so that equal names have equal bytes.
struct Name {
  static constexpr std::size_t kMaxLength = 8;

  static Name of(std::string_view text) {
    Name name;
    text.substr(0, kMaxLength).copy(name.chars.data(), kMaxLength);
    return name;
  }
  std::string text() const { return {chars.data(), strnlen(chars.data(), kMaxLength)}; }

  /// The same in every process: it chooses where the key lies in the shared files.
  U32 hash() const { return Dravo::Util::hash(chars.data(), chars.size()); }
  bool operator<(const Name& other) const { return chars < other.chars; }

  std::array<char, kMaxLength> chars{};
};

inline std::ostream& operator<<(std::ostream& out, const Name& name) { return out << name.text(); }

/// A value. Its stored form begins with its key, as every value's must, and goes on with the
/// length of its text and the text.
class Label {
 public:
  static constexpr U32 kMaxText = 48;
  static constexpr U32 kHeaderSize = sizeof(Name) + 1;
  static constexpr U32 kMaxSerializedSize = kHeaderSize + kMaxText;

  /// `Label(Name{})` is what a lookup returns for an absent name.
  explicit Label(Name name = {}, std::string_view text = {})
      : name_(name), length_(static_cast<U8>(std::min<std::size_t>(text.size(), kMaxText))) {
    text.copy(text_.data(), length_);
  }

  Name key() const { return name_; }
  std::string text() const { return {text_.data(), length_}; }

  U32 serializeLen() const { return kHeaderSize + length_; }
  void serialize(void* out) const {
    auto* bytes = static_cast<char*>(out);
    std::memcpy(bytes, &name_, sizeof name_);
    bytes[sizeof name_] = static_cast<char>(length_);
    std::memcpy(bytes + kHeaderSize, text_.data(), length_);
  }
  /// The bytes come from another process's files: 0 refuses any that deserialize() could not read
  /// within `length`.
  U32 deserializeLen(const void* in, U32 length) const {
    if (length < kHeaderSize) return 0;
    const auto textLength = static_cast<U8>(static_cast<const char*>(in)[sizeof(Name)]);
    return textLength <= kMaxText && length == kHeaderSize + textLength ? length : 0;
  }
  void deserialize(const void* in, U32) {
    const auto* bytes = static_cast<const char*>(in);
    std::memcpy(&name_, bytes, sizeof name_);
    length_ = static_cast<U8>(bytes[sizeof name_]);
    std::memcpy(text_.data(), bytes + kHeaderSize, length_);
  }

 private:
  Name name_;
  U8 length_;
  std::array<char, kMaxText> text_{};
};

using Labels = Pelko::PelkoMap<Name, Label>;

/// Its files are in $VANTREL_RUN_DIR/tables/Guide/labels.
inline constexpr char kLabelsTable[] = "Guide/labels";

/// "name=text ...", by name; "(none)" for an empty table.
inline std::string show(const std::map<std::string, std::string>& labels) {
  std::string line;
  for (const auto& [name, text] : labels) line += (line.empty() ? "" : " ") + name + "=" + text;
  return line.empty() ? "(none)" : line;
}

/// What the table holds now.
inline std::map<std::string, std::string> contents(const Labels& labels) {
  std::map<std::string, std::string> seen;
  for (Labels::IteratorConst entry(&labels); entry; ++entry) {
    seen[entry.key().text()] = entry->text();
  }
  return seen;
}

}  // namespace Guide
