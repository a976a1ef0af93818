#pragma once

#include <memory>

namespace Pelko {

/// Tells a member function whether its object survived a callback that it made:
///
///     const auto life = lifeline_.watch();
///     callback();
///     if (life.expired()) return;
class Lifeline {
 public:
  using Watch = std::weak_ptr<const void>;

  Watch watch() const { return token_; }
  /// Expires the watches handed out so far, as destruction would.
  void renew() { token_ = std::make_shared<char>(); }

 private:
  std::shared_ptr<const void> token_ = std::make_shared<char>();
};

}  // namespace Pelko
