#pragma once

namespace Dravo {

/// Where a trace or an assertion stands.
struct SourcePosition {
  const char* file;
  int line;
  const char* function;
};

}  // namespace Dravo

#define DRAVO_HERE (::Dravo::SourcePosition{__FILE__, __LINE__, __func__})
