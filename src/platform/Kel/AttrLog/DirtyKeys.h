#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Kel::NboAttrLog {

/// The keys whose records a collection owes, each once, in the order of their first change.
class DirtyKeys {
 public:
  bool empty() const { return order_.empty(); }
  std::size_t size() const { return order_.size(); }
  bool contains(std::string_view key) const { return places_.contains(key); }

  void insert(const std::string& key) {
    if (contains(key)) return;
    const auto place = order_.insert(order_.end(), key);
    places_.emplace(*place, place);
  }

  void erase(std::string_view key) {
    if (const auto node = places_.extract(key)) order_.erase(node.mapped());
  }

  std::string takeOldest() {
    std::string key = order_.front();
    erase(key);
    return key;
  }

 private:
  std::list<std::string> order_;
  std::unordered_map<std::string_view, std::list<std::string>::iterator> places_;  // Into order_.
};

}  // namespace Kel::NboAttrLog
