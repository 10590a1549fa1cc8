// The working text of one attribute: label and value, built on the stack and moved to the heap
// only when a value outgrows the usual 256 bytes, so that no text is ever cut.
#pragma once

#include <cstddef>
#include <cstring>

#include "record/ac_record.h"

namespace exifac {

class LabelBuffer {
 public:
  LabelBuffer() { inline_[0] = '\0'; }
  LabelBuffer(const LabelBuffer&) = delete;
  LabelBuffer& operator=(const LabelBuffer&) = delete;
  ~LabelBuffer();

  void append(const char* bytes, std::size_t length) {
    if (failed_ || length_ + length >= capacity_) return appendGrowing(bytes, length);
    std::memcpy(text_ + length_, bytes, length);
    length_ += length;
    text_[length_] = '\0';
  }
  void append(const char* text) { append(text, std::strlen(text)); }
  // The zero-terminated text, or null when memory ran out while it grew.
  const char* text() const { return failed_ ? nullptr : text_; }
  // Its bytes, all of them: a text's length only when no zero byte was appended.
  std::size_t length() const { return length_; }

 private:
  void appendGrowing(const char* bytes, std::size_t length);
  bool reserve(std::size_t length);

  char inline_[256];
  char* text_ = inline_;
  std::size_t length_ = 0;
  std::size_t capacity_ = sizeof(inline_);
  bool failed_ = false;
};

// For a text built with no zero byte inside. Adds it as an attribute under `catPath` and as a
// comment line, or as a line alone; a text that found no memory adds nothing.
void addAttributeAndLine(AC& ac, const LabelBuffer& label, const char* catPath);
void addLine(AC& ac, const LabelBuffer& label);

}  // namespace exifac
