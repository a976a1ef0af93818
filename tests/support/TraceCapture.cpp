/*
 * Sends trace output to a file while it lives, and searches that file's text for the test.
 */
#include "support/TraceCapture.h"

#include <sstream>

#include <gtest/gtest.h>

#include "base/DebugHandler.h"
#include "base/File.h"

TraceCapture::TraceCapture(const std::string& setting) : setting_(std::in_place, "TRACE", setting) {
  Dravo::Platform::readTraceEnvironment();
  EXPECT_TRUE(Dravo::Platform::traceFileIs(file_));
}

// TRACE must have its old value back before the environment is read again, or the captured setting
// would stay in force.
TraceCapture::~TraceCapture() {
  setting_.reset();
  Dravo::Platform::readTraceEnvironment();
  EXPECT_TRUE(Dravo::Platform::traceFileIs(""));
}

std::string TraceCapture::text() const { return Dravo::readFile(file_).value(); }

int TraceCapture::count(std::string_view part) const {
  const std::string all = text();
  int found = 0;
  // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
  for (std::size_t at = all.find(part); at != all.npos; at = all.find(part, at + 1)) ++found;
  return found;
}

std::vector<std::string> TraceCapture::messages(std::string_view handle, int level) const {
  const std::string head = " " + std::string(handle) + " " + std::to_string(level) + " ";
  constexpr std::string_view kTail = "  [";
  std::vector<std::string> texts;
  std::istringstream lines(text());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(head);
    if (at == line.npos) continue;
    const std::size_t start = at + head.size();
    // Cuts at the last tail, so a message that itself contains "  [" stays whole.
    texts.push_back(line.substr(start, line.rfind(kTail) - start));
  }
  return texts;
}
