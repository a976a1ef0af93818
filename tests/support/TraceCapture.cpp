#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include "base/DebugHandler.h"
#include "base/File.h"

TraceCapture::TraceCapture(const std::string& setting) : setting_(std::in_place, "TRACE", setting) {
  Dravo::Platform::readTraceEnvironment();
  EXPECT_TRUE(Dravo::Platform::traceFileIs(file_));
}

TraceCapture::~TraceCapture() {
  setting_.reset();
  Dravo::Platform::readTraceEnvironment();
  EXPECT_TRUE(Dravo::Platform::traceFileIs(""));
}

std::string TraceCapture::text() const { return Dravo::readFile(file_).value(); }

int TraceCapture::count(std::string_view part) const {
  const std::string all = text();
  int found = 0;
  for (std::size_t at = all.find(part); at != all.npos; at = all.find(part, at + 1)) ++found;
  return found;
}
