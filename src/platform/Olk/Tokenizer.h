#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"

namespace Olk {

/// The items of a text, without empty ones: `for (const auto& name : Tokenizer(text, " ,"))`.
class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::string_view separators) {
    while (!text.empty()) {
      const std::string_view item = Dravo::takeItem(text, separators);
      if (!item.empty()) items_.emplace_back(item);
    }
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::string> items_;
};

}  // namespace Olk
