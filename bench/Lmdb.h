// The reference table: LMDB on the same file system, one write transaction per change and a renewed
// read transaction per lookup, which copies the value out.

#pragma once

#include <lmdb.h>

#include <string>

#include "Bench.h"

namespace Bench {

class Lmdb {
 public:
  /// A new, empty database in `directory`, which must exist.
  explicit Lmdb(const std::string& directory);
  Lmdb(const Lmdb&) = delete;
  Lmdb& operator=(const Lmdb&) = delete;
  ~Lmdb();

  /// Inserts or replaces.
  void put(const Entry& entry);
  void remove(U64 key);
  /// Copies the value out; false if the key is absent.
  bool get(U64 key, Entry& out);
  /// Visits every entry in one read transaction; gives their number.
  std::size_t iterate(Entry& out);
  /// Branch, leaf and overflow pages in use, in bytes.
  double bytesInUse();

 private:
  void check(int result, const char* what) const;

  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
  MDB_txn* reader_ = nullptr;  // Reset between lookups.
};

}  // namespace Bench
