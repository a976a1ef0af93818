/*
 * Gives a table its memory, either private to this process or mapped from a file. New blocks are
 * taken over by adopt(), which changes base_ and size_ only on success, so a failed resize leaves
 * both describing the old block. Before a writer maps more of a file, provide() reserves the added
 * range, which it counts from size_; so size_ must still hold the old size at that moment.
 * Failures end in fail(), which keeps errno for the caller.
 */
#include "platform/Mem/Mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/Assert.h"

namespace Mem {
namespace {

constexpr U64 kHeapGuard = 0xA5C3'5A3C'A5C3'5A3C;

U32 systemPageSize;

// The first priority open to programs: this runs before the constructors of static objects.
[[gnu::constructor(101)]] void readPageSize() { systemPageSize = ::getpagesize(); }

}  // namespace

// Bound at compile time, so the constructor of a static object in another file can already read
// through it.
constinit const U32& pageSize_ = systemPageSize;

std::size_t multiplyOverflowCheck(std::size_t count, std::size_t size) {
  std::size_t product;
  if (__builtin_mul_overflow(count, size, &product)) {
    Dravo::MemoryResourceException::throwException("Mem::multiplyOverflowCheck() ", count, " * ",
                                                   size, " overflows");
  }
  return product;
}

bool validateFile(Dravo::Platform::DebugHandler& handler, const std::string& path, U64 size) {
  if (path == Local::HEAP || path == Local::ANONYMOUS) return true;
  // lstat() does not follow links, so a symbolic link fails the test even if its target is long
  // enough.
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<U64>(status.st_size) >= size) {
    return true;
  }
  DRAVO_TRACE(handler, 0, "Mem::validateFile() ", path, " is missing or shorter than ", size);
  return false;
}

void* Mapping::adopt(void* base, std::size_t size) {
  if (base == MAP_FAILED) return fail("cannot map");
  size_ = size;
  return base_ = base;
}

void* Mapping::fail(const char* action) {
  // Building the text can change errno, so it is saved first and put back for the caller.
  const int error = errno;
  errorText_ = Dravo::concat(action, ": ", std::strerror(error));
  errno = error;
  return nullptr;
}

// release() chooses between free() and munmap() by useHeap_, so the kind must not change while a
// block is held.
void Local::useHeapIs(bool useHeap) {
  DRAVO_ASSERT(!base_, "Mem::Local::useHeapIs() while attached");
  useHeap_ = useHeap;
}

void Local::enableHeapCheck() {
  DRAVO_ASSERT(!base_, "Mem::Local::enableHeapCheck() while attached");
  heapCheck_ = true;
}

void* Local::attach(std::size_t size, Mode) {
  // With nothing held, resize() allocates anew, and a size_ of 0 makes resizeHeap() clear the
  // block from its first byte.
  detach();
  return resize(size);
}

void* Local::resize(std::size_t size) {
  if (size == 0) {
    detach();
    return nullptr;
  }
  if (useHeap_) return resizeHeap(size);
  if (base_) return adopt(::mremap(base_, size_, size, MREMAP_MAYMOVE), size);
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  return adopt(::mmap(nullptr, size, PROT_READ | PROT_WRITE, kFlags, -1, 0), size);
}

void* Local::resizeHeap(std::size_t size) {
  checkGuard();
  const std::size_t guardSize = heapCheck_ ? sizeof kHeapGuard : 0;
  auto* const block = static_cast<char*>(std::realloc(base_, size + guardSize));
  if (!block) return fail("cannot allocate");
  // Growing from 100 to 160 bytes clears bytes 100 to 159, which also wipes the old guard that
  // began at byte 100.
  if (size > size_) std::memset(block + size_, 0, size - size_);
  std::memcpy(block + size, &kHeapGuard, guardSize);
  return adopt(block, size);
}

void Local::checkGuard() const {
  if (!base_ || !useHeap_ || !heapCheck_) return;
  // Compared as bytes, because a block of 13 bytes, for example, leaves the guard unaligned.
  DRAVO_ASSERT(std::memcmp(static_cast<char*>(base_) + size_, &kHeapGuard, sizeof kHeapGuard) == 0,
               "Mem::Local heap block of ", size_, " bytes was overrun");
}

void Local::detach() {
  checkGuard();
  release();
}

// The destructor comes straight here, so the guard is not checked then.
void Local::release() {
  if (useHeap_) {
    std::free(base_);
  } else if (base_) {
    ::munmap(base_, size_);
  }
  base_ = nullptr;
  size_ = 0;
}

Shared::Shared(Dravo::Platform::DebugHandler& handler, const RootPath& root, std::string name)
    : Debuggable(handler), root_(root), name_(std::move(name)) {}

U64 Shared::memSize() const {
  if (!file_) return root_.fileSize(name_);
  struct stat status;
  return ::fstat(file_.get(), &status) == 0 ? status.st_size : 0;
}

void* Shared::attach(std::size_t size, Mode mode) {
  detach();
  // provide() goes by mode_, and detach() has set size_ to 0, so a writer reserves the file from
  // its start.
  mode_ = mode;
  const bool writable = mode == Mode::readWrite;
  file_ = root_.openFile(name_, writable ? O_RDWR | O_CREAT : O_RDONLY);
  if (!file_) return fail("cannot open");

  const int access = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  if (provide(size) && adopt(::mmap(nullptr, size, access, MAP_SHARED, file_.get(), 0), size)) {
    // The core dump setting belongs to a mapping, so a new one has to be given it again.
    dumpToCoreIs(dumpToCore_);
  } else {
    file_.reset();
  }
  return base_;
}

void* Shared::resize(std::size_t size) {
  if (!base_ || size == 0) {
    errno = EINVAL;
    return fail("cannot resize");
  }
  const std::size_t oldSize = size_;
  if (size > oldSize && !provide(size)) return nullptr;
  if (!adopt(::mremap(base_, oldSize, size, MREMAP_MAYMOVE), size)) return nullptr;
  if (mode_ == Mode::readWrite && size > oldSize) prefault(oldSize);
  // Only after mremap() has succeeded: a failed shrink must not have cost the old mapping its
  // tail.
  if (mode_ == Mode::readWrite && size < oldSize) giveBackTail();
  return base_;
}

// Sees to it that the file's pages up to `size` can be touched.
bool Shared::provide(std::size_t size) {
  if (mode_ == Mode::readOnly) {
    // The rest of the file's last page can be read, as zeros.
    if (size <= roundUpToPage(memSize())) return true;
    // With pages of 4096 bytes and a file of 5000, a reader may map up to 8192 bytes; 8193 ends
    // here.
    errno = ENXIO;
    return fail("file too short");
  }
  do {
    // The call returns its error instead of setting errno. Growing from 4096 to 10000 reserves
    // 5904 bytes at offset 4096.
    errno = ::posix_fallocate(file_.get(), size_, size - size_);
  } while (errno == EINTR);
  return errno == 0 || fail("cannot reserve space");
}

// A writer grows a file in order to fill it, and one call is cheaper than a fault for each page.
void Shared::prefault([[maybe_unused]] std::size_t from) {
#ifdef MADV_POPULATE_WRITE
  // Growing from 5000 to 20000 starts at 8192, as the page with the old end was mapped before. The
  // result of madvise() is ignored, since a page left out is faulted in when touched.
  from = roundUpToPage(from);
  if (from < size_) ::madvise(static_cast<char*>(base_) + from, size_ - from, MADV_POPULATE_WRITE);
#endif
}

void Shared::giveBackTail() {
  // Shrinking a file of 10000 bytes to 5000 punches out 8192 to 12288. Bytes 5000 to 8191 share a
  // page with live data and stay as they are.
  const U64 from = roundUpToPage(size_);
  const U64 to = roundUpToPage(memSize());
  if (from < to &&
      ::fallocate(file_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) != 0) {
    DRAVO_TRACE(debugHandler(), 1, "Mem::Shared::resize() cannot release the pages of ", name_,
                ": ", std::strerror(errno));
  }
}

void Shared::detach() {
  if (base_) ::munmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
  file_.reset();
}

void Shared::dumpToCoreIs(bool dump) {
  dumpToCore_ = dump;
  if (base_) ::madvise(base_, size_, dump ? MADV_DODUMP : MADV_DONTDUMP);
}

}  // namespace Mem
