// The two kinds of memory that a table can live in: a file shared with other processes, and memory
// of this process alone. They offer the same operations and keep the same rules:
//
// 1. attach() and resize() give the base address, or null with errno and errorText() set.
// 2. A resize may move the base. One that fails leaves the old mapping as it was.
// 3. Memory that was never written reads as zero.

#pragma once

#include <cstddef>
#include <string>

#include "base/DebugHandler.h"
#include "base/FileDescriptor.h"
#include "platform/Mem/RootPath.h"

namespace Mem {

enum class Mode { readWrite = 0, readOnly = 1 };

/// In bytes. Set before any static object is constructed.
extern const U32& pageSize_;

inline std::size_t roundUpToPage(std::size_t size) {
  return (size + pageSize_ - 1) & ~std::size_t{pageSize_ - 1};
}

/// Throws MemoryResourceException if the product does not fit.
std::size_t multiplyOverflowCheck(std::size_t count, std::size_t size);

/// Whether the file at `path` has at least `size` bytes; traces at level 0 if not. The name of a
/// kind of local memory passes.
bool validateFile(Dravo::Platform::DebugHandler& handler, const std::string& path, U64 size);

/// What both kinds of memory know of themselves.
class Mapping {
 public:
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  /// Null while detached.
  void* base() const { return base_; }
  /// The size last attached or resized to; 0 while detached.
  std::size_t mappedSize() const { return size_; }
  /// Why the last attach() or resize() failed.
  const std::string& errorText() const { return errorText_; }

 protected:
  Mapping() = default;
  ~Mapping() = default;

  /// Takes the result of mmap() or mremap().
  void* adopt(void* base, std::size_t size);
  /// Records errno as the reason why `action` failed, and returns null.
  [[gnu::cold]] void* fail(const char* action);

  void* base_ = nullptr;
  std::size_t size_ = 0;

 private:
  std::string errorText_;
};

/// Memory of this process: anonymous pages, or a block of the heap.
class Local : public Mapping {
 public:
  static constexpr char HEAP[] = "<heap>";
  static constexpr char ANONYMOUS[] = "<anonymous>";

  Local() = default;
  ~Local() { release(); }

  /// Only while detached.
  void useHeapIs(bool useHeap);
  bool useHeap() const { return useHeap_; }
  /// Only while detached. Puts a guard word behind a heap block; resize() and detach() fail an
  /// assertion if it has been overwritten.
  void enableHeapCheck();

  /// HEAP or ANONYMOUS.
  const char* getFilename() const { return useHeap_ ? HEAP : ANONYMOUS; }
  std::size_t memSize() const { return size_; }

  /// Fresh memory, in place of any held before.
  void* attach(std::size_t size, Mode mode = Mode::readWrite);
  /// Also attaches if detached. A size of 0 detaches, and gives null.
  void* resize(std::size_t size);
  void detach();

  template <class T>
  T* attachAs(std::size_t count) {
    return static_cast<T*>(attach(multiplyOverflowCheck(count, sizeof(T))));
  }

 private:
  void* resizeHeap(std::size_t size);
  void checkGuard() const;
  void release();

  bool useHeap_ = false;
  bool heapCheck_ = false;
};

/// The start of one file under a root path.
///
/// Touching a page beyond the end of a file, or one for which the file system has no room, raises
/// SIGBUS. So a file never gets shorter, its length is only an upper bound of what is in use, the
/// writer reserves every page before mapping it, and a reader maps no page that is not there.
class Shared : public Mapping, public Dravo::Debuggable {
 public:
  Shared(Dravo::Platform::DebugHandler& handler, const RootPath& root, std::string name);
  ~Shared() { detach(); }

  /// The file's path.
  std::string getFilename() const { return root_.pathOf(name_); }

  /// The length of the file that is mapped, even if another has taken its name; while detached, of
  /// the file that has the name, or 0.
  U64 memSize() const;
  U64 fileSize() const { return memSize(); }

  /// Maps `size` bytes, in place of any earlier mapping. Mode::readWrite creates and lengthens the
  /// file as needed; Mode::readOnly changes nothing.
  void* attach(std::size_t size, Mode mode);

  /// When the writer shrinks, the pages beyond `size` go back to the file system and read as zero
  /// to those who still map them. Shrinking cannot fail.
  void* resize(std::size_t size);

  void detach();

  /// Takes the name away. Whoever has the file mapped keeps it as it is.
  void removeFile() const { root_.removeFile(name_); }

  /// Mappings are left out of core dumps unless marked.
  void dumpToCoreIs(bool dump);

 private:
  bool provide(std::size_t size);
  void prefault(std::size_t from);
  void giveBackTail();

  RootPath root_;
  std::string name_;
  Dravo::FileDescriptor file_;
  Mode mode_ = Mode::readOnly;
  bool dumpToCore_ = false;
};

}  // namespace Mem
