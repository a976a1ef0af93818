/*
 * Keeps entries in one LMDB environment, where each change begins and commits a write transaction
 * of its own. Lookups, iteration and the page count share a single read transaction, renewed
 * before use and reset after, so these calls must not overlap. Error codes that pass through check
 * become exceptions.
 */
#include "Lmdb.h"

#include <stdexcept>

namespace Bench {
namespace {

constexpr std::size_t kMapSize = std::size_t{4} << 30;

// Points at the caller's variable, which must outlive the LMDB call. LMDB compares these keys as
// bytes, so on a little-endian machine 256 comes before 1.
MDB_val keyOf(U64& key) { return {sizeof key, &key}; }

}  // namespace

Lmdb::Lmdb(const std::string& directory) {
  check(mdb_env_create(&env_), "mdb_env_create");
  check(mdb_env_set_mapsize(env_, kMapSize), "mdb_env_set_mapsize");
  check(mdb_env_open(env_, directory.c_str(), MDB_NOSYNC | MDB_WRITEMAP, 0600), "mdb_env_open");
  MDB_txn* txn;
  check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
  check(mdb_dbi_open(txn, nullptr, 0, &dbi_), "mdb_dbi_open");
  check(mdb_txn_commit(txn), "mdb_txn_commit");
  check(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_), "mdb_txn_begin");
  // Resetting lets go of the snapshot but keeps the handle for renewal. A snapshot held between
  // calls would stop writers from reusing freed pages.
  mdb_txn_reset(reader_);
}

Lmdb::~Lmdb() {
  mdb_txn_abort(reader_);
  mdb_env_close(env_);
}

void Lmdb::check(int result, const char* what) const {
  if (result != MDB_SUCCESS)
    throw std::runtime_error(std::string(what) + ": " + mdb_strerror(result));
}

void Lmdb::put(const Entry& entry) {
  U64 key = entry.key();
  MDB_val k = keyOf(key);
  MDB_val v{kValueSize, const_cast<std::byte*>(entry.value())};
  MDB_txn* txn;
  check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
  check(mdb_put(txn, dbi_, &k, &v, 0), "mdb_put");
  check(mdb_txn_commit(txn), "mdb_txn_commit");
}

void Lmdb::remove(U64 key) {
  MDB_val k = keyOf(key);
  MDB_txn* txn;
  check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
  // An absent key throws here, since mdb_del answers MDB_NOTFOUND.
  check(mdb_del(txn, dbi_, &k, nullptr), "mdb_del");
  check(mdb_txn_commit(txn), "mdb_txn_commit");
}

bool Lmdb::get(U64 key, Entry& out) {
  MDB_val k = keyOf(key);
  MDB_val v;
  check(mdb_txn_renew(reader_), "mdb_txn_renew");
  const int result = mdb_get(reader_, dbi_, &k, &v);
  const bool found = result == MDB_SUCCESS;
  if (found) {
    out = Entry(key);
    // The pointer leads into LMDB's map and is good only until the reset, so the copy comes first.
    std::memcpy(out.value(), v.mv_data, kValueSize);
  }
  mdb_txn_reset(reader_);
  return found;
}

std::size_t Lmdb::iterate(Entry& out) {
  check(mdb_txn_renew(reader_), "mdb_txn_renew");
  MDB_cursor* cursor;
  check(mdb_cursor_open(reader_, dbi_, &cursor), "mdb_cursor_open");
  std::size_t count = 0;
  MDB_val k, v;
  for (int op = MDB_FIRST; mdb_cursor_get(cursor, &k, &v, static_cast<MDB_cursor_op>(op)) == 0;
       op = MDB_NEXT) {
    U64 key;
    std::memcpy(&key, k.mv_data, sizeof key);
    out = Entry(key);
    std::memcpy(out.value(), v.mv_data, kValueSize);
    ++count;
  }
  mdb_cursor_close(cursor);
  mdb_txn_reset(reader_);
  return count;
}

double Lmdb::bytesInUse() {
  MDB_stat stat;
  check(mdb_txn_renew(reader_), "mdb_txn_renew");
  check(mdb_stat(reader_, dbi_, &stat), "mdb_stat");
  mdb_txn_reset(reader_);
  // Free pages are left out: 1 branch and 9 leaf pages of 4096 bytes give 40960.
  return static_cast<double>(stat.ms_branch_pages + stat.ms_leaf_pages + stat.ms_overflow_pages) *
         stat.ms_psize;
}

}  // namespace Bench
